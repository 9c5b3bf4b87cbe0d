// The document commands in a real folder: a scanned document deleted with
// its file gives its number back only when it was the folder's last one,
// and only to its own folder; no program-wide pointer keeps a deleted
// document; the rescan target reaches the scan intake's values.
#include "mero/projects/folder_document_services.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/document.h"
#include "mero/projects/folder_test_support.h"
#include "mero/projects/scan_state.h"
#include "platform/ui/prompt.h"

#include <gtest/gtest.h>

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
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* akten = f.AddFolder(QStringLiteral("Akten"));
  CDokumentendatei* page = AddScan(f, akten, QStringLiteral("Scan0001.TIF"));
  g_nRescanFlag = 0;
  EXPECT_TRUE(page->OnCommand(CDokumentendatei::kCmdRescanPage, 0, &f.document));
  EXPECT_EQ(g_nRescanFlag, 1);
  EXPECT_EQ(g_strRescanFileName, f.Path(QStringLiteral("Akten/Scan0001.TIF")));
  g_nRescanFlag = 0;
  g_strRescanFileName.clear();
  CJobQueue::Instance().Clear();
}

}  // namespace
