// The document commands in a real folder: a scanned document deleted with
// its file gives its number back only when it was the folder's last one,
// and only to its own folder; no program-wide pointer keeps a deleted
// document; the rescan target reaches the services of the document's
// project.
#include "mero/projects/folder_document_services.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/documents/dokumentendatei_dialog.h"
#include "mero/framework/document.h"
#include "mero/projects/folder_test_support.h"
#include "mero/projects/form_pages_test_support.h"
#include "mero/projects/scan_state.h"
#include "platform/ui/prompt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

CDokumentendatei* AddScan(CFolderFixture& f, COrdner* folder, const QString& name) {
  QFile file(folder->GetFolderPath() + name);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
  auto* document = new CDokumentendatei;
  document->SetDateiname(name);
  document->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
  document->AttachToDocument(&f.document);
  return document;
}

TEST(FolderDocumentServices, DeletingTheLastScanGivesItsNumberBackToItsFolderOnly) {
  CFolderFixture f;
  ui::CScriptedPrompt prompt;
  g_Options.SetKeineRuckfrageBeimLoschenMitBilddatei(1);
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/Mai")));
  COrdner* akten = f.AddFolder(QStringLiteral("Akten"));
  akten->ScanOnce();
  COrdner* mai = FolderAt(akten->GetOrdner(), 0);
  ASSERT_NE(mai, nullptr);
  for (COrdner* folder : {akten, mai}) {
    folder->SetDateibezeichnung(QStringLiteral("Scan"));
    folder->SetAnzahlStellen(4);
    folder->SetNaechsteId(3);
  }
  mai->SetPfad(QStringLiteral("Mai"));
  // Pages 1 to 3 of the folder "Mai".
  CDokumentendatei* first = AddScan(f, mai, QStringLiteral("Scan0001.TIF"));
  AddScan(f, mai, QStringLiteral("Scan0002.TIF"));
  CDokumentendatei* last = AddScan(f, mai, QStringLiteral("Scan0003.TIF"));
  const QString lastFile = f.Path(QStringLiteral("Akten/Mai/Scan0003.TIF"));
  ASSERT_TRUE(QFileInfo::exists(lastFile));

  // An earlier page: the number after it is still taken.
  g_pLastShownDocument = first;
  g_pMultiPageFirstDocument = first;
  EXPECT_TRUE(first->DeleteWithFile());
  EXPECT_EQ(mai->GetNaechsteId(), 3);
  EXPECT_EQ(g_pLastShownDocument, nullptr);
  EXPECT_EQ(g_pMultiPageFirstDocument, nullptr);

  // The last page: its folder takes the number back, the folder above
  // keeps its own.
  g_pLastShownDocument = last;
  EXPECT_TRUE(last->DeleteWithFile());
  EXPECT_FALSE(QFileInfo::exists(lastFile));
  EXPECT_EQ(mai->GetNaechsteId(), 2);
  EXPECT_EQ(akten->GetNaechsteId(), 3);
  EXPECT_EQ(g_pLastShownDocument, nullptr);
  EXPECT_EQ(FileNames(mai->GetDokumentendatei()), QStringList{QStringLiteral("Scan0002.TIF")});
  CJobQueue::Instance().Clear();
}

TEST(FolderDocumentServices, RescanTargetsTheDocumentsFile) {
  struct CRescanRecorder : CFolderDocumentServices {
    QStringList targets;
    void SetRescanTarget(const QString& path) override { targets << path; }
  } services;
  CFolderFixture f;
  f.document.SetDocumentServices(&services);
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* akten = f.AddFolder(QStringLiteral("Akten"));
  CDokumentendatei* page = AddScan(f, akten, QStringLiteral("Scan0001.TIF"));
  EXPECT_TRUE(page->OnCommand(CDokumentendatei::kCmdRescanPage, 0, &f.document));
  EXPECT_EQ(services.targets, QStringList{f.Path(QStringLiteral("Akten/Scan0001.TIF"))});
  CJobQueue::Instance().Clear();
}

}  // namespace

namespace {

// A document selected in the project tree shows its own page there, whose
// edits reach the entry when the tree commits them.
class DocumentPageInTreeTest : public FormPagesTest {};

TEST_F(DocumentPageInTreeTest, TheTreeShowsTheDocumentsPageAndCommitsItsEdits) {
  QDir().mkpath(folder.Q("daten/Akten"));
  directory->SetVerzeichnis(folder.Q("daten"));
  COrdner* akten = AppendFolderForDirectory(directory, directory->ListRef(CVerzeichnis::kOrdner),
                                            QStringLiteral("Akten"), true);
  akten->AttachToDocument(doc.get());
  auto* page = new CDokumentendatei;
  page->SetDateiname(QStringLiteral("Scan0001.TIF"));
  page->SetBezeichnung(QStringLiteral("Mietvertrag"));
  page->SetKommentar(QStringLiteral("unterschrieben"));
  page->InsertChildAt(akten->ListRef(COrdner::kDokumentendatei), akten, TRUE, 0);
  CDokumentendatei_Dialog::ResetRememberedTab();
  Select(page);
  auto* form = dynamic_cast<CDokumentendatei_Dialog*>(Page());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetDlgItemText(CDokumentendatei_Dialog::kIdBezeichnung),
            QStringLiteral("Mietvertrag"));
  EXPECT_TRUE(form->GetDlgItem(CDokumentendatei_Dialog::kIdFlaeche)->isEnabled());
  Grab(QStringLiteral("dokumentendatei_im_projekt"));

  form->SetDlgItemText(CDokumentendatei_Dialog::kIdKeywort, QStringLiteral("Miete"));
  form->PostUpdateDocument();
  Pump();
  EXPECT_EQ(page->GetKeywort(), QStringLiteral("Miete"));
  CJobQueue::Instance().Clear();
}

}  // namespace
