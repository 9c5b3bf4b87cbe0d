// The local files of a "text/uri-list" drag from the desktop's file
// manager: file URIs in their order, percent-encoded names decoded,
// comments and other schemes left out.
#include "mero/framework/entry_clipboard.h"

#include <gtest/gtest.h>

namespace {

TEST(EntryClipboard, LocalFilesOfAUriListAreTheFileUrisInOrder) {
  CEntryMimeData data;
  data.SetData(kUriListMimeType,
               "# from the file manager\r\n"
               "file:///tmp/Akten/Brief%20M%C3%A4rz.pdf\r\n"
               "https://example.org/x.pdf\r\n"
               "\r\n"
               "file:///tmp/Plan;1.tif\n");
  EXPECT_EQ(LocalFilesOfData(data), QStringList({QStringLiteral("/tmp/Akten/Brief März.pdf"),
                                                 QStringLiteral("/tmp/Plan;1.tif")}));
  CEntryMimeData none;
  none.SetData(kPlainTextMimeType, "file:///tmp/x");
  EXPECT_TRUE(LocalFilesOfData(none).isEmpty());
}

}  // namespace
