// The import run into a folder of a project: the documents land in the
// folder entry, and its folder file keeps them.
#include "mero/import/import_run.h"

#include <gtest/gtest.h>

#include "mero/import/import_run_test_support.h"
#include "mero/projects/folder_test_support.h"

namespace {

TEST(ImportIntoProject, DocumentsOfAFolderAndItsFolderFile) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Eingang")));
  COrdner* folder = f.AddFolder(QStringLiteral("Eingang"));
  ASSERT_NE(folder, nullptr);
  folder->AddDocumentForFile(QStringLiteral("alt.tif"), QStringLiteral("Alt"));
  const QString path = f.temp.Q("liste.csv");
  QString error;
  ASSERT_TRUE(WriteCsvWithPython(path, R"([["Datei", "Titel"],
      ["neu.tif", "Größe; \"Maß\""], ["ALT.TIF", "Alt, geändert"]])",
                                 &error))
      << error.toStdString();
  // The folder holds no definitions itself: this one only hangs below it.
  CImport_aus_Textdatei definition;
  definition.SetParent(folder);
  definition.AttachToDocument(&f.document);
  definition.SetDateiname(path);
  definition.SetKopfzeile(TRUE);
  AddImportField(&definition, QStringLiteral("Dateiname"), 1);
  AddImportField(&definition, QStringLiteral("Bezeichnung"), 2);
  ASSERT_TRUE(definition.RunImport());
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()),
            QStringList({QStringLiteral("ALT.TIF"), QStringLiteral("neu.tif")}));
  EXPECT_EQ(Names(folder->GetDokumentendatei()).value(0), QStringLiteral("Alt, geändert"));
  EXPECT_TRUE(f.document.IsModified());
  // The folder knows the new file: a rescan adds no second document.
  folder->AddDocumentForFile(QStringLiteral("NEU.TIF"), QStringLiteral("doppelt"));
  EXPECT_EQ(folder->GetDokumentendatei()->GetSize(), 2);

  f.RunJobs();
  ASSERT_TRUE(QFile::exists(folder->GetFolderFilePath()))
      << folder->GetFolderFilePath().toStdString();
  COrdner again;
  again.SetParent(f.directory);
  again.SetPfad(QStringLiteral("Eingang"));
  ASSERT_TRUE(again.ReadFolderFile());
  EXPECT_EQ(Names(again.GetDokumentendatei()),
            QStringList({QStringLiteral("Alt, geändert"), QStringLiteral("Größe; \"Maß\"")}));
  EXPECT_TRUE(f.reports.empty());
}

}  // namespace
