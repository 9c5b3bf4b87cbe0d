#include <gtest/gtest.h>

#include "mero/documents/document_passes.h"
#include "mero/documents/document_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/services/options.h"
#include "platform/mfc/qstring_test_support.h"

namespace {

class DocumentSearch : public DocumentTreeTest {
 protected:
  // The file names of the result rows of one search over the whole tree.
  std::vector<QString> Search(int mode, const QString& text = QString()) {
    services.results.clear();
    CSearchRequest request;
    request.SetSearchKind(mode);
    request.SetSearchText(text.toUpper());
    request.SetPopup(&popup);
    request.SetResults(&services);
    RunDocumentPass(*tree.Root(), request, popup);
    found = request.GetFound();
    std::vector<QString> names;
    for (const auto& row : services.results) names.push_back(row.fileName);
    return names;
  }

  CSilentProgressPopup popup;
  int found = 0;
};

TEST_F(DocumentSearch, EachModeListsItsDocuments) {
  lieferschein->SetUeberprueft(TRUE);
  leer->SetLoeschen(TRUE);
  brief->SetNochMalUeberpruefen(TRUE);
  struct Case {
    int mode;
    const char* text;
    std::vector<QString> rows;
  };
  const Case cases[] = {
      // Designation, then keywords.
      {0, "rechnung", {"Bild0001.tif"}},
      {0, "müller", {"Bild0001.tif"}},
      {0, "Lieferschein Nr", {}},
      // The recognised texts as well ("bild0002.txt" in small letters).
      {1, "lieferschein nr. 17", {"Bild0002.TIF"}},
      {1, "FIRMA", {"Bild0001.tif"}},
      // Image names neither verified nor to delete.
      {2, "", {"Bild0001.tif", "Fehlt.tif", "Brief.jpg"}},
      {3, "", {"Brief.jpg"}},
      {4, "", {"Bild0003.tif"}},
      // TIF and JPG pages without their text.
      {5, "", {"Bild0003.tif", "Brief.jpg", "Fehlt.tif"}},
      {6, "", {"Fehlt.tif"}},
      {7, "", {}},
  };
  for (const Case& c : cases) {
    std::vector<QString> expected = c.rows;
    std::vector<QString> rows = Search(c.mode, QString::fromUtf8(c.text));
    std::sort(expected.begin(), expected.end());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, expected) << "mode " << c.mode << " " << c.text;
    EXPECT_EQ(popup.GetText(), QString::number(5) + QStringLiteral(" untersuchte Dokumente, ") +
                                   QString::number(c.rows.size()) +
                                   QStringLiteral(" Dokumente gefunden."));
    EXPECT_EQ(popup.GetPos(), 5);
  }
}

TEST_F(DocumentSearch, ResultRowNamesTheFolder) {
  ASSERT_EQ(Search(0, QStringLiteral("Brief")).size(), 1u);
  EXPECT_EQ(services.results[0].text, QStringLiteral("Archiv, Eingang, Brief an Meier"));
  EXPECT_EQ(services.results[0].entry, brief);
}

TEST_F(DocumentSearch, FullTextListsADocumentOnce) {
  rechnung->SetKeywort(QStringLiteral("Firma"));
  EXPECT_EQ(Search(1, QStringLiteral("firma")), std::vector<QString>{"Bild0001.tif"});
  EXPECT_EQ(found, 1);
}

TEST_F(DocumentSearch, ControlModeForgetsAVerifiedDocument) {
  ASSERT_EQ(Search(2).size(), 5u);
  CDocumentOkRequest ok;
  rechnung->HandleRequest(&ok);
  const std::vector<QString> rows = Search(2);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), QStringLiteral("Bild0001.tif")), 0);
  EXPECT_EQ(rows.size(), 4u);
}

TEST_F(DocumentSearch, AlternativeDocumentsFolder) {
  g_Options.SetDokumentenverzeichnis(disk.Q(QStringLiteral("eingang")));
  g_Options.SetAlternativesDokumentverzeichnis(disk.Q(QStringLiteral("kopie")));
  // The missing file lies in the alternative folder; the text of page 3
  // only there.
  ASSERT_TRUE(disk.Write(QStringLiteral("kopie/Fehlt.tif"), "tif"));
  ASSERT_TRUE(disk.Write(QStringLiteral("kopie/Bild0003.txt"), "Text"));
  EXPECT_TRUE(Search(6).empty());
  std::vector<QString> rows = Search(5);
  std::sort(rows.begin(), rows.end());
  // A text only below the alternative folder does not count as missing.
  EXPECT_EQ(rows, (std::vector<QString>{"Brief.jpg", "Fehlt.tif"}));
}

TEST_F(DocumentSearch, CancelStopsTheMatching) {
  CCancellingPopup cancelling(3);
  CSearchRequest request;
  request.SetSearchKind(6);
  request.SetPopup(&cancelling);
  request.SetResults(&services);
  RunDocumentPass(*tree.Root(), request, cancelling);
  // The third document is examined as the user cancels; the missing file
  // (the fifth) is never reached.
  EXPECT_EQ(request.GetExamined(), 3);
  EXPECT_EQ(request.GetFound(), 0);
  EXPECT_TRUE(services.results.empty());
  EXPECT_EQ(cancelling.GetText(), QStringLiteral("3 untersuchte Dokumente, 0 Dokumente gefunden."));
}

}  // namespace
