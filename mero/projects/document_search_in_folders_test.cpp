// The document passes over real folders: the full path and the caption of
// a document come from its folders and its document directory, and a
// folder kept out of the search keeps its documents out.
#include "mero/documents/document_passes.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/projects/folder_test_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace {

// The rows the search adds, with the file name as a row shows it.
class CResults : public ISearchResults {
 public:
  void AddSearchResult(const QString& text, const QString& fileName, CTreeEntry*) override {
    rows << text + QStringLiteral(" | ") + QFileInfo(fileName).fileName();
  }
  QStringList rows;
};

TEST(DocumentSearchInFolders, FullTextThroughTheFolders) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Bild0001.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/BILD0001.TXT"), "Mahnung vom Amt"));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Alt/Bild0002.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Alt/Bild0002.txt"), "Mahnung von 1999"));
  COrdner* akten = f.AddFolder(QStringLiteral("Akten"));
  CountingTree shown;
  akten->HasChildren();
  akten->InsertChildrenIntoTree(&shown, nullptr, FALSE);
  ASSERT_EQ(FileNames(akten->GetDokumentendatei()), QStringList{"Bild0001.tif"});
  COrdner* alt = FolderAt(akten->GetOrdner(), 0);
  ASSERT_NE(alt, nullptr);
  alt->HasChildren();
  alt->InsertChildrenIntoTree(&shown, nullptr, FALSE);
  ASSERT_EQ(FileNames(alt->GetDokumentendatei()), QStringList{"Bild0002.tif"});
  auto* document = static_cast<CDokumentendatei*>(akten->GetDokumentendatei()->GetAt(0));
  // The stored name has its extension in capitals; the path is the file's.
  EXPECT_EQ(document->GetFullPath(), f.Path(QStringLiteral("Akten/Bild0001.tif")));

  CResults results;
  const auto search = [&] {
    results.rows.clear();
    CSilentProgressPopup popup;
    CSearchRequest request;
    request.SetSearchKind(1);
    request.SetSearchText(QStringLiteral("MAHNUNG"));
    request.SetPopup(&popup);
    request.SetResults(&results);
    RunDocumentPass(*f.directory, request, popup);
    results.rows.sort();
    return results.rows;
  };
  const QString caption = f.directory->GetBezeichnung() + QStringLiteral(", ");
  EXPECT_EQ(search(), (QStringList{caption + "Akten, Alt, Bild0002 | Bild0002.tif",
                                   caption + "Akten, Bild0001 | Bild0001.tif"}));
  alt->SetNichtBeiSuche(TRUE);
  EXPECT_EQ(search(), QStringList{caption + "Akten, Bild0001 | Bild0001.tif"});
  // No document is without its file, none without its text.
  alt->SetNichtBeiSuche(FALSE);
  for (int mode : {5, 6}) {
    results.rows.clear();
    CSilentProgressPopup popup;
    CSearchRequest request;
    request.SetSearchKind(mode);
    request.SetPopup(&popup);
    request.SetResults(&results);
    RunDocumentPass(*f.directory, request, popup);
    EXPECT_EQ(results.rows, QStringList()) << mode;
    EXPECT_EQ(request.GetExamined(), 2);
  }
}

}  // namespace
