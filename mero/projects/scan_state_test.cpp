// The scan state's first document of a collection is never left pointing
// at an entry that is gone, whichever way the entry goes.
#include "mero/projects/scan_state.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/projects/folder_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(ScanState, TheFirstDocumentIsForgottenWhenItIsDestroyed) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  auto* first = new CDokumentendatei;
  auto* second = new CDokumentendatei;
  for (CDokumentendatei* document : {first, second}) {
    document->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
    document->AttachToDocument(&f.document);
  }

  // Moving on to another document lets go of the first one.
  g_pMultiPageFirstDocument = first;
  g_pMultiPageFirstDocument = second;
  EXPECT_EQ(first->GetBackRefList().GetRecordCount(), 0);
  g_pMultiPageFirstDocument = first;

  // Destroyed with its folder.
  EXPECT_TRUE(folder->RemoveAndDelete());
  EXPECT_EQ(g_pMultiPageFirstDocument, nullptr);

  // And an entry destroyed outside the tree's removal (a copy, a half-read
  // entry, the lists a folder reads anew).
  auto* loose = new CDokumentendatei;
  g_pMultiPageFirstDocument = loose;
  delete loose;
  EXPECT_EQ(g_pMultiPageFirstDocument, nullptr);
  ClearMultiPageScanState();
}

}  // namespace
