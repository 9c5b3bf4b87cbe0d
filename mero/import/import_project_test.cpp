// Import definitions in a project: a folder keeps them in its folder file
// and a document directory in the project file, each only in the record
// version that holds them; the import run fills the folder's or the
// directory's documents, and definitions that import on opening do so once
// the opened project is shown.
#include "mero/import/import_run.h"

#include <gtest/gtest.h>

#include "mero/import/import_run_test_support.h"
#include "mero/projects/folder_test_support.h"

#include <cstring>

namespace {

// The record version: the first 32-bit integer of a stored entry.
int StoredVersion(CTreeEntry& entry) {
  const QByteArray bytes = StoreRecord(entry);
  qint32 version = 0;
  if (bytes.size() >= 4) std::memcpy(&version, bytes.constData(), 4);
  return version;
}

CImport_aus_Textdatei* DefinitionAt(CObArray* list, int index) {
  return list && index < list->GetSize() ? dynamic_cast<CImport_aus_Textdatei*>(list->GetAt(index))
                                         : nullptr;
}

TEST(ImportIntoProject, AFolderKeepsItsDefinitionsInItsFolderFile) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Eingang")));
  COrdner* folder = f.AddFolder(QStringLiteral("Eingang"));
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(StoredVersion(*folder), COrdner::kNewestVersion);

  // "Neuer Import aus Textdatei": a definition first in the folder's list,
  // and the folder file is due to be written.
  const auto& items = folder->GetContextMenu()->GetItems();
  EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const CEntryMenuItem& item) {
    return item.id == COrdner::kCmdNewImport &&
           item.text == QStringLiteral("Neuer &Import aus Textdatei");
  }));
  ASSERT_TRUE(folder->OnCommand(COrdner::kCmdNewImport, 0, &f.document));
  CImport_aus_Textdatei* definition = DefinitionAt(folder->GetImport(), 0);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->GetParent(), folder);
  EXPECT_TRUE(folder->IsWritePending());
  f.RunJobs();
  EXPECT_FALSE(folder->IsWritePending());

  // Editing the definition or one of its fields rewrites the folder file.
  const QString csv = f.temp.Q("liste.csv");
  definition->ChangeFields([&] {
    definition->SetDateiname(csv);
    definition->SetKopfzeile(TRUE);
  });
  EXPECT_TRUE(folder->IsWritePending());
  f.RunJobs();
  CImport_Feld* field = AddImportField(definition, QStringLiteral("Bezeichnung"), 0);
  field->ChangeFields([&] { field->SetSpalte(2); });
  EXPECT_TRUE(folder->IsWritePending());
  AddImportField(definition, QStringLiteral("Dateiname"), 1);
  EXPECT_EQ(StoredVersion(*folder), COrdner::kImportVersion);
  folder->MarkChanged();
  f.RunJobs();

  COrdner again;
  again.SetParent(f.directory);
  again.SetPfad(QStringLiteral("Eingang"));
  ASSERT_TRUE(again.ReadFolderFile());
  CImport_aus_Textdatei* read = DefinitionAt(again.GetImport(), 0);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetDateiname(), csv);
  EXPECT_TRUE(read->GetKopfzeile());
  ASSERT_NE(read->GetFieldList(), nullptr);
  EXPECT_EQ(read->GetFieldList()->GetSize(), 2);
  // A folder read with definitions is written as the version that holds
  // them; once they are gone, as the version older programs read.
  EXPECT_EQ(StoredVersion(again), COrdner::kImportVersion);
  ASSERT_TRUE(read->RemoveFromParent());
  EXPECT_EQ(StoredVersion(again), COrdner::kNewestVersion);

  // The definition imports into its folder.
  QString error;
  ASSERT_TRUE(WriteCsvWithPython(csv, R"([["Datei", "Titel"], ["neu.tif", "Größe"]])", &error))
      << error.toStdString();
  ASSERT_TRUE(definition->RunImport());
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), QStringList({QStringLiteral("neu.tif")}));
  EXPECT_EQ(Names(folder->GetDokumentendatei()), QStringList({QStringLiteral("Größe")}));
  EXPECT_TRUE(f.reports.empty());
}

TEST(ImportIntoProject, ADirectoryKeepsItsDefinitionsInTheProjectAndImportsOnOpening) {
  CFolderFixture f;
  EXPECT_EQ(StoredVersion(*f.directory), 3);
  ASSERT_TRUE(
      f.directory->OnCommand(ID_ENTRY_NEW_CHILD + CVerzeichnis::kChildImport, 0, &f.document));
  CImport_aus_Textdatei* definition = DefinitionAt(f.directory->GetImport(), 0);
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(StoredVersion(*f.directory), CVerzeichnis::kImportVersion);
  const QString csv = f.temp.Q("eingang.csv");
  QString error;
  ASSERT_TRUE(WriteCsvWithPython(csv, R"([["Datei", "Titel"], ["a.tif", "Rechnung"],
      ["b.tif", "Lieferschein; Kopie"]])",
                                 &error))
      << error.toStdString();
  definition->SetDateiname(csv);
  definition->SetKopfzeile(TRUE);
  definition->SetBeimOeffnenImportieren(TRUE);
  AddImportField(definition, QStringLiteral("Dateiname"), 1);
  AddImportField(definition, QStringLiteral("Bezeichnung"), 2);
  const QString project = f.temp.Q("projekt.qrf");
  ASSERT_TRUE(f.document.OnSaveDocument(project));
  EXPECT_EQ(f.directory->GetDokumentendatei() ? f.directory->GetDokumentendatei()->GetSize() : 0,
            0);

  // Opening the project imports once the project is shown (the job), not
  // while it is read.
  CMero_Dokument reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(project));
  auto* directory = static_cast<CVerzeichnis*>(reopened.GetProjekt()->GetVerzeichnis()->GetAt(0));
  ASSERT_NE(DefinitionAt(directory->GetImport(), 0), nullptr);
  EXPECT_FALSE(directory->GetDokumentendatei() && directory->GetDokumentendatei()->GetSize() > 0);
  ASSERT_NE(CJobQueue::Instance().FindJob(reopened.GetImportCheckJobName()), nullptr);
  f.RunJobs();
  EXPECT_EQ(FileNames(directory->GetDokumentendatei()),
            QStringList({QStringLiteral("a.tif"), QStringLiteral("b.tif")}));
  EXPECT_EQ(Names(directory->GetDokumentendatei()),
            QStringList({QStringLiteral("Rechnung"), QStringLiteral("Lieferschein; Kopie")}));
  EXPECT_TRUE(reopened.IsModified());
  EXPECT_TRUE(f.reports.empty());
}

TEST(ImportIntoProject, AClosedProjectLeavesNoImportCheckBehind) {
  CFolderFixture f;
  const QString project = f.temp.Q("projekt.qrf");
  ASSERT_TRUE(f.document.OnSaveDocument(project));
  QString job;
  {
    CMero_Dokument reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(project));
    job = reopened.GetImportCheckJobName();
    ASSERT_NE(CJobQueue::Instance().FindJob(job), nullptr);
  }
  EXPECT_EQ(CJobQueue::Instance().FindJob(job), nullptr);
  f.RunJobs();
}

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
