#include "mero/projects/document_view_host.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/scan_state.h"

#include <gtest/gtest.h>

namespace {

class DocumentViewHost : public ::testing::Test {
 protected:
  void SetUp() override {
    page = new CDokumentendatei;
    page->AddChild(first.ListRef(CDokumentendatei::kFolgeseiten), &first, FALSE);
  }
  void TearDown() override {
    ClearMultiPageScanState();
    g_pLastShownDocument = nullptr;
    SetDocumentViewHost(nullptr);
  }
  void StartCollection() {
    g_bMultiPageScan = TRUE;
    g_pMultiPageFirstDocument = &first;
    g_nMultiPageCount = 2;
  }
  CProjectDocumentViewHost& host = InstallProjectDocumentViewHost();
  CDokumentendatei first;
  CDokumentendatei other;
  CDokumentendatei* page = nullptr;
};

TEST_F(DocumentViewHost, SelectingTheCollectedDocumentOrItsPagesKeepsTheCollection) {
  StartCollection();
  first.OnShowForm();
  page->OnShowForm();
  EXPECT_TRUE(g_bMultiPageScan);
  EXPECT_EQ(g_pMultiPageFirstDocument, &first);
  EXPECT_EQ(g_nMultiPageCount, 2);
  EXPECT_EQ(g_pLastShownDocument, page);
}

TEST_F(DocumentViewHost, SelectingAnotherDocumentEndsTheCollection) {
  StartCollection();
  other.OnShowForm();
  EXPECT_FALSE(g_bMultiPageScan);
  EXPECT_EQ(g_pMultiPageFirstDocument, nullptr);
  EXPECT_EQ(g_nMultiPageCount, 0);
  EXPECT_EQ(g_pLastShownDocument, &other);
}

TEST_F(DocumentViewHost, ThePanesGetThePreviewAndThePendingFile) {
  QStringList seen;
  host.previewPane = [&](const QString& text) { seen << "preview " + text; };
  host.queueShowFile = [&](const QString& path) { seen << "show " + path; };
  other.SetBezeichnung(QStringLiteral("Brief"));
  other.SetDateiname(QStringLiteral("/daten/brief.pdf"));
  other.OnShowForm();
  EXPECT_EQ(seen,
            (QStringList{"preview \r\nDateiname: /daten/brief.pdf", "show /daten/brief.pdf"}));
  EXPECT_EQ(host.GetPendingFile(), QStringLiteral("/daten/brief.pdf"));
  host.previewPane = nullptr;
  host.queueShowFile = nullptr;
}

}  // namespace
