/*
 * Shows documents through OnShowForm and checks what arrives at the host held by their document's
 * services. The first two tests watch the scan collection, which is global state, and the last
 * shown document. The others connect lambdas in place of the panes and record what they are given,
 * for one host and then for two side by side.
 */
#include "mero/projects/document_view_host.h"

#include "mero/documents/document_services_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/projects/folder_document_services.h"
#include "mero/projects/scan_state.h"

#include <gtest/gtest.h>

namespace {

class DocumentViewHost : public ::testing::Test {
 protected:
  void SetUp() override {
    document.SetDocumentServices(&services);
    first.AttachToDocument(&document);
    other.AttachToDocument(&document);
    // Made with new because the list of sequel pages it joins owns it.
    page = new CDokumentendatei;
    page->AddChild(first.ListRef(CDokumentendatei::kFolgeseiten), &first, FALSE);
  }
  void TearDown() override {
    // The globals may point at this fixture's members, which are gone before the next test starts.
    ClearMultiPageScanState();
    g_pLastShownDocument = nullptr;
  }
  void StartCollection() {
    g_bMultiPageScan = TRUE;
    g_pMultiPageFirstDocument = &first;
    // Any count but 0 would do: it lets the tests tell a kept collection from a cleared one.
    g_nMultiPageCount = 2;
  }
  // Declared before the document that is given its address, so it is destroyed after it. The host
  // reference below also needs it to exist first.
  CFolderDocumentServices services;
  CProjectDocumentViewHost& host = services.ViewHost();
  CServicesTestDocument document;
  CDokumentendatei first;
  CDokumentendatei other;
  CDokumentendatei* page = nullptr;
};

TEST_F(DocumentViewHost, SelectingTheCollectedDocumentOrItsPagesKeepsTheCollection) {
  StartCollection();
  first.OnShowForm();
  // The page is not the collection's first document, but its parent is, and that keeps the
  // collection going.
  page->OnShowForm();
  EXPECT_TRUE(g_bMultiPageScan);
  EXPECT_EQ(g_pMultiPageFirstDocument, &first);
  EXPECT_EQ(g_nMultiPageCount, 2);
  EXPECT_EQ(g_pLastShownDocument, page);
}

TEST_F(DocumentViewHost, SelectingAnotherDocumentEndsTheCollection) {
  StartCollection();
  // Neither the first document nor a page of it, so the selection clears the flag, the pointer and
  // the count together.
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
  // One list records both panes, so the order is checked too: the preview comes before the request
  // to open the file.
  EXPECT_EQ(seen,
            (QStringList{"preview \r\nDateiname: /daten/brief.pdf", "show /daten/brief.pdf"}));
  EXPECT_EQ(host.GetPendingFile(), QStringLiteral("/daten/brief.pdf"));
}

// Each document's services hold their own host: showing a document of one
// reaches that host's panes alone, and a document outside any shows nothing.
TEST_F(DocumentViewHost, EachDocumentsServicesReachTheirOwnPanes) {
  CFolderDocumentServices otherServices;
  CServicesTestDocument otherDocument;
  otherDocument.SetDocumentServices(&otherServices);
  QStringList seen;
  QStringList otherSeen;
  host.queueShowFile = [&](const QString& path) { seen << path; };
  otherServices.ViewHost().queueShowFile = [&](const QString& path) { otherSeen << path; };
  CDokumentendatei elsewhere;
  elsewhere.SetDateiname(QStringLiteral("/daten/anderswo.tif"));
  elsewhere.AttachToDocument(&otherDocument);
  other.SetDateiname(QStringLiteral("/daten/brief.pdf"));
  other.OnShowForm();
  elsewhere.OnShowForm();
  // Showing the same document again queues its file again, hence two paths and a count of 2 for
  // this host.
  elsewhere.OnShowForm();
  EXPECT_EQ(seen, QStringList{QStringLiteral("/daten/brief.pdf")});
  EXPECT_EQ(otherSeen, (QStringList{QStringLiteral("/daten/anderswo.tif"),
                                    QStringLiteral("/daten/anderswo.tif")}));
  EXPECT_EQ(host.GetShowRequests(), 1);
  EXPECT_EQ(otherServices.ViewHost().GetShowRequests(), 2);
  // Attached to no document, it has no services to reach a host through: both records and the last
  // shown document stay as they were.
  CDokumentendatei loose;
  loose.SetDateiname(QStringLiteral("/daten/lose.tif"));
  loose.OnShowForm();
  EXPECT_EQ(seen.size(), 1);
  EXPECT_EQ(otherSeen.size(), 2);
  EXPECT_EQ(g_pLastShownDocument, &elsewhere);
  // The pointer names a local of this test, which is destroyed before TearDown runs.
  g_pLastShownDocument = nullptr;
}

}  // namespace
