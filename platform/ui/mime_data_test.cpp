/*
 * Checks how clipboard format names map to MIME types, how data is stored in and read from a
 * QMimeData under such a name, and how registered format names get their numbers.
 */
#include "platform/ui/mime_data.h"

#include <gtest/gtest.h>

#include <QMimeData>

#include "platform/ui/commands.h"

namespace {

TEST(MimeData, FormatNamesBecomeMimeTypes) {
  struct Case {
    const char* name;
    const char* vendor;
    const char* mime;
  } cases[] = {
      {"VantoProjekt", "Vanto", "application/x-vanto-projekt"},
      {"VantoVerzeichnis", "Vanto", "application/x-vanto-verzeichnis"},
      {"VantoProjekt", "", "application/x-vantoprojekt"},
      {"Vanto", "Vanto", "application/x-vanto"},  // the prefix alone is a name
      {"Shell IDList Array", "Vanto", "application/x-shell idlist array"},
      {"Rich Text Format", "Vanto", "text/rtf"},
      {"Text", "", "text/plain"},
      {"CF_UNICODETEXT", "", "text/plain"},
      {"text/uri-list", "Vanto", "text/uri-list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ui::MimeTypeForFormat(QString::fromUtf8(c.name), QString::fromUtf8(c.vendor)),
              QString::fromUtf8(c.mime));
  }
}

TEST(MimeData, DataTravelsUnderItsFormat) {
  QMimeData data;
  // The length is given because the last byte is zero; without it QByteArray would stop there and
  // hold three bytes.
  const QByteArray bytes("\xff\xff\x01\x00", 4);
  ui::SetFormatData(&data, u"VantoProjekt", bytes, u"Vanto");
  ui::SetFormatData(&data, u"Text", QByteArray("Grüße"));
  EXPECT_TRUE(data.hasFormat("application/x-vanto-projekt"));
  EXPECT_TRUE(ui::HasFormat(&data, u"VantoProjekt", u"Vanto"));
  EXPECT_FALSE(ui::HasFormat(&data, u"VantoVerzeichnis", u"Vanto"));
  EXPECT_EQ(ui::GetFormatData(&data, u"VantoProjekt", u"Vanto"), bytes);
  EXPECT_EQ(data.text(), QString::fromUtf8("Grüße"));
  EXPECT_TRUE(ui::GetFormatData(&data, u"VantoVerzeichnis", u"Vanto").isEmpty());
  EXPECT_FALSE(ui::HasFormat(nullptr, u"Text"));
}

TEST(MimeData, RegisteredFormatsShareTheMessageIds) {
  const unsigned id = ui::RegisterClipboardFormat(u"VantoOrdner");
  // 0xC000 is where Windows starts the numbers of registered formats and messages.
  EXPECT_GE(id, 0xC000u);
  // Case does not matter for the lookup, and the name read back below keeps the spelling
  // registered first.
  EXPECT_EQ(ui::RegisterClipboardFormat(u"VANTOORDNER"), id);
  EXPECT_EQ(ui::RegisterWindowMessage(u"VantoOrdner"), id);
  EXPECT_EQ(ui::ClipboardFormatName(id), "VantoOrdner");
}

}  // namespace
