/*
 * Tests what showing a document tells the view host, the preview and the folder above it. The
 * fixture hangs a test folder into a document whose services hand out a recording host, so a call
 * on an entry travels through the real lookup of the services. The tests then compare the recorded
 * calls, the preview text and the back side number that reached the folder. Files are written to a
 * temporary directory, as the recognised text is looked up on disk.
 */
#include "mero/documents/document_selection.h"

#include "mero/documents/document_services_test_support.h"
#include "mero/documents/document_tree_test_support.h"
#include "mero/documents/dokumentendatei.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Keeps the pending, show and selected calls in one list, so that their order can be compared. The
// last document and the preview are held apart, so the tests check their values but not when they
// were set.
class CRecordingHost : public IDocumentViewHost {
 public:
  void SetPendingFile(const QString& path) override { calls << "pending " + path; }
  void SetLastShownDocument(CDokumentendatei* document) override { last = document; }
  void SetPreviewText(const QString& text) override { preview = text; }
  void QueueShowPendingFile() override { calls << QStringLiteral("show"); }
  void OnDocumentSelected(CDokumentendatei*) override { calls << QStringLiteral("selected"); }
  QStringList calls;
  CDokumentendatei* last = nullptr;
  QString preview;
};

class DocumentSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    // A folder whose path holds ".tif" itself: only the file's own
    // extension is replaced.
    root = m_dir.path() + QStringLiteral("/scan.tif/");
    // The root ends in "/", so the expected paths are simply root + name.
    ASSERT_TRUE(QDir().mkpath(root));
    folder.folderPath = root;
    document.SetDocumentServices(&services);
    folder.AttachToDocument(&document);
  }
  CDokumentendatei* Add(const QString& name, const QString& title = QStringLiteral("Rechnung")) {
    auto* doc = new CDokumentendatei;
    doc->SetDateiname(name);
    doc->SetBezeichnung(title);
    return folder.Add(doc);
  }

  QTemporaryDir m_dir;
  QString root;
  CRecordingHost host;
  // The members' order matters: host must exist before services takes its address. Destruction
  // runs backwards, so the folder goes while its document, the services and the host still live.
  CViewHostServices services{&host};
  CServicesTestDocument document;
  CTestFolderEntry folder;
};

TEST_F(DocumentSelection, ShowingADocumentTellsTheViewAndShowsItsRecognisedText) {
  CDokumentendatei* doc = Add(QStringLiteral("Bild0012.tif"));
  ASSERT_TRUE(WriteFile(root + "Bild0012.tif", "II*"));
  // The recognised text's extension in lower case, its name in another
  // case than the image's.
  ASSERT_TRUE(WriteFile(root + "BILD0012.txt", "Miete M\xe4rz"));
  doc->OnShowForm();
  EXPECT_EQ(host.calls, (QStringList{"pending " + root + "Bild0012.tif", "show", "selected"}));
  EXPECT_EQ(host.last, doc);
  EXPECT_EQ(host.preview, "Akten\r\nDateiname: " + root + "Bild0012.tif\r\nMiete März");
  EXPECT_EQ(folder.backSide, -1);  // no back side
}

TEST_F(DocumentSelection, WithoutOrWithAnEmptyTextThePreviewShowsTheCaptionAndThePath) {
  CDokumentendatei* doc = Add(QStringLiteral("Plan.TIF"));
  doc->ShowTextInPreview();
  EXPECT_EQ(host.preview, "Akten\r\nDateiname: " + root + "Plan.TIF");
  // An existing but empty text file still adds the line break, which tells it apart from a missing
  // one.
  ASSERT_TRUE(WriteFile(root + "Plan.TXT", ""));
  doc->ShowTextInPreview();
  EXPECT_EQ(host.preview, "Akten\r\nDateiname: " + root + "Plan.TIF\r\n");
  // A name that has ".TIF" inside but another extension has no text.
  CDokumentendatei* other = Add(QStringLiteral("Plan.TIF.pdf"));
  // A decoy: it would be found if ".TIF" were replaced anywhere in the name instead of only at its
  // end.
  ASSERT_TRUE(WriteFile(root + "Plan.TXT.pdf", "falsch"));
  other->ShowTextInPreview();
  EXPECT_EQ(host.preview, "Akten\r\nDateiname: " + root + "Plan.TIF.pdf");
}

TEST_F(DocumentSelection, ABackSidePageSendsAllDigitsOfItsName) {
  const struct {
    const char* name;
    // "A12B7r" grows from 1 over 12 to 127, the letters between being skipped. In "12/Br.tif" the
    // digits belong to the folder and do not count.
    int number;
  } cases[] = {{"Bild0012r.tif", 12}, {"A12B7r.TIF", 127}, {"Bild0012.tif", -1},
               {"Bild0012R.tif", -1}, {"Seiter.tif", -1},  {"", -1},
               {"12/Br.tif", -1}};
  for (const auto& c : cases) {
    // Reset for each case, since a name without a number sends nothing and would leave the
    // previous case's value standing.
    folder.backSide = -1;
    Add(QString::fromUtf8(c.name))->OnShowForm();
    EXPECT_EQ(folder.backSide, c.number) << c.name;
    EXPECT_EQ(BackSideNumberOfFile(QString::fromUtf8(c.name)), c.number) << c.name;
  }
}

TEST_F(DocumentSelection, OpenedFromAPaneTheRequestGoesOnUp) {
  CDokumentendatei* doc = Add(QStringLiteral("Bild0012r.tif"));
  CPaneOpenRequest request;
  EXPECT_TRUE(doc->HandleRequestUp(&request));
  // No "selected" here, unlike when the form is shown.
  EXPECT_EQ(host.calls, (QStringList{"pending " + root + "Bild0012r.tif", "show"}));
  EXPECT_EQ(host.last, doc);
  EXPECT_EQ(folder.backSide, -1);  // no back side from a pane
}

TEST_F(DocumentSelection, TheCaptionIsTheFoldersThenTheDesignation) {
  EXPECT_EQ(Add(QStringLiteral("a.tif"))->GetCaption(), QStringLiteral("Akten, Rechnung"));
  // This entry hangs in no folder, so the caption request comes back empty and only the separator
  // precedes the designation.
  CDokumentendatei alone;
  alone.SetBezeichnung(QStringLiteral("frei"));
  EXPECT_EQ(alone.GetCaption(), QStringLiteral(", frei"));
}

}  // namespace
