#include "mero/projects/ordner.h"

#include "mero/framework/hint.h"
#include "mero/projects/folder_test_support.h"
#include "mero/projects/scan_state.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <memory>

namespace {

TEST(Ordner, NewFolderDefaults) {
  RegisterProjectClasses();
  COrdner folder;
  EXPECT_EQ(folder.GetTypeName(), QStringLiteral("Ordner"));
  EXPECT_EQ(folder.GetImageFileName(), QStringLiteral("Ordner.jpg"));
  EXPECT_TRUE(folder.GetAktuell());
  EXPECT_EQ(folder.GetDateibezeichnung(), QStringLiteral("Bild"));
  EXPECT_EQ(folder.GetAnzahlStellen(), 4);
  EXPECT_EQ(folder.GetNaechsteId(), 0);
  EXPECT_EQ(folder.GetWriteVersion(), 14);
  EXPECT_EQ(folder.GetDataNote(), nullptr);
  EXPECT_EQ(folder.GetOrdner(), nullptr);
  EXPECT_EQ(folder.GetChildListName(folder.GetChildList(QStringLiteral("Mappe"))),
            QStringLiteral("Mappe"));
  EXPECT_EQ(folder.GetChildList(QStringLiteral("ordner")), nullptr);
}

// Field access by name: texts also under "Key ", flags as "Ja"/"Nein" and
// the flag words, numbers as their leading integer; "DataNoteId" is read
// only; unknown names give nothing.
TEST(Ordner, FieldsByName) {
  COrdner folder;
  EXPECT_TRUE(folder.SetFieldValue(QStringLiteral("Pfad"), QStringLiteral("Akten")));
  EXPECT_EQ(folder.GetFieldValue(QStringLiteral("Key Pfad")), QStringLiteral("Akten"));
  EXPECT_EQ(folder.GetFieldValue(QStringLiteral("Key aktuell")), QString());
  struct Case {
    const char* text;
    bool value;
  };
  for (const Case c : {Case{"nein", false}, Case{"n", false}, Case{"", false}, Case{"ja", true},
                       Case{"x", true}, Case{"2", true}, Case{"abc", false}, Case{"-1", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(folder.SetFieldValue(QStringLiteral("aktuell"), QString::fromUtf8(c.text)));
    EXPECT_EQ(folder.GetAktuell() != FALSE, c.value);
    EXPECT_EQ(folder.GetFieldValue(QStringLiteral("aktuell")),
              c.value ? QStringLiteral("Ja") : QStringLiteral("Nein"));
  }
  EXPECT_TRUE(folder.SetFieldValue(QStringLiteral("nächste ID"), QStringLiteral(" 12abc")));
  EXPECT_EQ(folder.GetNaechsteId(), 12);
  EXPECT_EQ(folder.GetFieldValue(QStringLiteral("nächste ID")), QStringLiteral("12"));
  EXPECT_FALSE(folder.SetFieldValue(QStringLiteral("DataNoteId"), QStringLiteral("5")));
  EXPECT_EQ(folder.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  EXPECT_EQ(folder.GetFieldValue(QStringLiteral("Unbekannt")), QString());
  QString text = QStringLiteral("[Pfad]/[nächste ID]/[aktuell]");
  folder.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Akten/12/[aktuell]"));
}

// The XML element: only fields away from their default, flags as "Y" or
// "N", the documented names; read back it gives the same folder, and a
// missing item reads as its default.
TEST(Ordner, XmlForm) {
  RegisterProjectClasses();
  COrdner fresh;
  TiXmlElement root("Wurzel");
  ASSERT_TRUE(fresh.WriteXml(&root, QStringLiteral("Ordner")));
  const TiXmlElement* element = root.FirstChildElement("Ordner");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Ordner");
  EXPECT_EQ(element->Attribute("aktuell"), nullptr);
  EXPECT_EQ(element->Attribute("Anzahl_Stellen"), nullptr);
  EXPECT_EQ(element->FirstChildElement("Dateibezeichnung"), nullptr);

  COrdner folder;
  folder.SetBezeichner(QStringLiteral("Akten & Co"));
  folder.SetAktuell(FALSE);
  folder.SetAnzahlStellen(6);
  folder.SetErfassenMit(TRUE);
  folder.SetSchnelltaste(2);
  folder.SetDateibezeichnung(QString());
  auto* document = new CDokumentendatei;
  document->AddChild(folder.ListRef(COrdner::kDokumentendatei), &folder, FALSE);
  document->SetDateiname(QStringLiteral("a.TIF"));
  TiXmlElement out("Wurzel");
  ASSERT_TRUE(folder.WriteXml(&out, QStringLiteral("Ordner")));
  const TiXmlElement* written = out.FirstChildElement("Ordner");
  EXPECT_STREQ(written->Attribute("aktuell"), "N");
  EXPECT_STREQ(written->Attribute("Anzahl_Stellen"), "6");
  EXPECT_STREQ(written->Attribute("Erfassen_mit___"), "Y");
  EXPECT_STREQ(written->Attribute("Schnelltaste_Strg_"), "2");
  EXPECT_EQ(written->Attribute("Struktur_speichern"), nullptr);
  EXPECT_NE(written->FirstChildElement("Dateibezeichnung"), nullptr);
  EXPECT_NE(written->FirstChildElement("Dokumentendatei"), nullptr);

  COrdner back;
  ASSERT_TRUE(back.ReadXml(written));
  EXPECT_EQ(back.GetBezeichner(), QStringLiteral("Akten & Co"));
  EXPECT_FALSE(back.GetAktuell());
  EXPECT_EQ(back.GetAnzahlStellen(), 6);
  EXPECT_TRUE(back.GetErfassenMit());
  EXPECT_EQ(back.GetDateibezeichnung(), QString());
  EXPECT_EQ(FileNames(back.GetDokumentendatei()), QStringList{QStringLiteral("a.TIF")});
  COrdner defaults;
  ASSERT_TRUE(defaults.ReadXml(element));
  EXPECT_TRUE(defaults.GetAktuell());
  EXPECT_EQ(defaults.GetDateibezeichnung(), QStringLiteral("Bild"));
  EXPECT_FALSE(defaults.ReadXml(nullptr));
}

// Storing or loading gives a folder with a name but no directory name the
// valid file name of its name; without a name "Pfad" stays empty.
TEST(Ordner, StoringGivesANamedFolderItsDirectoryName) {
  COrdner folder;
  folder.SetBezeichner(QStringLiteral("Briefe 2024"));
  folder.StoredBytes(QStringLiteral("."));
  EXPECT_EQ(folder.GetPfad(), QStringLiteral("Briefe_2024"));
  COrdner nameless;
  nameless.StoredBytes(QStringLiteral("."));
  EXPECT_TRUE(nameless.GetPfad().isEmpty());
}

// Without "Struktur speichern" the sub-folders are not in the record (an
// empty list stands there); a memory copy carries no lists at all.
TEST(Ordner, SubfoldersOnlyWithTheStructureFlag) {
  RegisterProjectClasses();
  COrdner folder;
  folder.SetPfad(QStringLiteral("Akten"));
  auto* sub = new COrdner;
  sub->AddChild(folder.ListRef(COrdner::kOrdner), &folder, FALSE);
  sub->SetPfad(QStringLiteral("Unter"));
  const QString file = QStringLiteral("/x/Ordner.inf");
  COrdner without;
  CArchive a = CArchive::ForLoading(folder.StoredBytes(file), file);
  without.Serialize(a);
  ASSERT_NE(without.GetOrdner(), nullptr);
  EXPECT_TRUE(without.GetOrdner()->IsEmpty());
  folder.SetStrukturSpeichern(TRUE);
  COrdner with;
  CArchive b = CArchive::ForLoading(folder.StoredBytes(file), file);
  with.Serialize(b);
  EXPECT_EQ(Names(with.GetOrdner()), QStringList{QStringLiteral("Unter")});
  EXPECT_LT(folder.StoredBytes(QStringLiteral(".")).size(), folder.StoredBytes(file).size());
}

// The requests that a folder ends, and those it lets through.
TEST(Ordner, RequestsGoingDown) {
  CFolderFixture f;
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  COrdner* sub = AppendFolderForDirectory(folder, folder->ListRef(COrdner::kOrdner),
                                          QStringLiteral("Unter"), true);
  auto* document = new CDokumentendatei;
  document->AddChild(sub->ListRef(COrdner::kDokumentendatei), sub, FALSE);
  document->SetDateiname(QStringLiteral("x.TIF"));
  // "&Inf-Dateien schreiben": every folder of the subtree queues its file,
  // except below one whose file holds its sub-folders.
  CJobQueue::Instance().Clear();
  CWriteInfFilesRequest write;
  f.directory->HandleRequest(&write);
  EXPECT_EQ(CJobQueue::Instance().GetCount(), 2);
  CJobQueue::Instance().Clear();
  folder->SetStrukturSpeichern(TRUE);
  f.directory->HandleRequest(&write);
  EXPECT_EQ(CJobQueue::Instance().GetCount(), 1);
  // The Ctrl shortcut shows the folder with that number.
  struct View : CView {
    void OnUpdate(CView*, LPARAM hint, CObject* object) override {
      if (hint == kHintShowEntry) shown = static_cast<CHintShowEntry*>(object)->GetEntry();
    }
    CTreeEntry* shown = nullptr;
  } view;
  f.document.AddView(&view);
  folder->SetStrukturSpeichern(FALSE);
  sub->SetSchnelltaste(5);
  CShortcutRequest shortcut;
  shortcut.SetShortcut(5);
  f.directory->HandleRequest(&shortcut);
  EXPECT_EQ(view.shown, sub);
  EXPECT_EQ(shortcut.GetFound(), 1);
  f.document.RemoveView(&view);
  CJobQueue::Instance().Clear();
}

TEST(Ordner, SearchStopsAtAnExcludedFolder) {
  CFolderFixture f;
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  folder->SetNichtBeiSuche(TRUE);
  CSearchRequest search;
  EXPECT_FALSE(folder->HandleRequest(&search));
  folder->SetNichtBeiSuche(FALSE);
  EXPECT_TRUE(folder->HandleRequest(&search));
}

// Up the tree: the path of a folder two levels deep, captions and names in
// order from the outside, capture options from the first folder that has
// its own, and the changed requests.
TEST(Ordner, RequestsGoingUp) {
  CFolderFixture f;
  COrdner* a = f.AddFolder(QStringLiteral("A"));
  a->SetBezeichner(QString());
  COrdner* b = AppendFolderForDirectory(a, a->ListRef(COrdner::kOrdner), QStringLiteral("B"), true);
  b->SetBezeichner(QStringLiteral("Bee"));
  EXPECT_EQ(b->GetFolderPath(), f.Root() + QStringLiteral("/A/B/"));
  CFolderCaptionRequest caption;
  b->HandleRequestUp(&caption);
  EXPECT_EQ(caption.GetText(), f.directory->GetBezeichnung() + QStringLiteral(", A, Bee"));
  CFolderNameRequest name;
  b->HandleRequestUp(&name);
  EXPECT_EQ(name.GetText(), f.directory->GetBezeichnung() + QStringLiteral(", A, B"));

  CCaptureOptionsRequest none;
  b->HandleRequestUp(&none);
  EXPECT_EQ(none.GetAnswered(), 0);
  a->SetErfassenMit(TRUE);
  a->SetObenEinfuegen(TRUE);
  CCaptureOptionsRequest capture;
  b->HandleRequestUp(&capture);
  EXPECT_EQ(capture.GetAnswered(), 1);
  EXPECT_EQ(capture.GetInsertAtTop(), 1);
  EXPECT_EQ(capture.GetTakeScanDate(), 0);

  // A folder-changed request marks every folder up to the directory, a
  // content-changed request only the nearest.
  CJobQueue::Instance().Clear();
  COrdnerChangedRequest changed;
  b->HandleRequestUp(&changed);
  EXPECT_EQ(CJobQueue::Instance().GetCount(), 2);
  CJobQueue::Instance().Clear();
  CContentChangedRequest content;
  b->HandleRequestUp(&content);
  EXPECT_EQ(CJobQueue::Instance().GetCount(), 1);
  EXPECT_NE(CJobQueue::Instance().FindJob(CFolderFileSaveJob::JobName(b->GetFolderFilePath())),
            nullptr);
  CJobQueue::Instance().Clear();

  // The back-side number goes to every folder on the way; a released scan
  // number lowers "nächste ID" of the folder that gave it out, as a change,
  // and of no folder above it, and only when it was the last number given.
  CBackSideNumberRequest back;
  back.SetNumber(7);
  b->HandleRequestUp(&back);
  EXPECT_EQ(a->GetRueckseite(), 7);
  EXPECT_EQ(b->GetRueckseite(), 7);
  b->SetDateibezeichnung(QStringLiteral("Bild"));
  b->SetAnzahlStellen(4);
  a->SetNaechsteId(9);
  const struct {
    const char* fileName;
    int next;
  } kReleases[] = {
      {"Bild0003.TIF", 4},  // an earlier number: the next one is still taken
      {"Bild0005.TIF", 4},  // a number the folder has not given
      {"Akte0004.TIF", 4},  // another naming
      {"", 4},              // no file name
      {"bild0004.tif", 3},  // the last number, in any case
      {"Bild0003.jpg", 2},  // and then the one before it
  };
  b->SetNaechsteId(4);
  for (const auto& release : kReleases) {
    CNumberReleasedRequest released;
    released.SetFileName(QString::fromUtf8(release.fileName));
    b->HandleRequestUp(&released);
    EXPECT_EQ(b->GetNaechsteId(), release.next) << release.fileName;
    EXPECT_EQ(a->GetNaechsteId(), 9) << release.fileName;
  }
  EXPECT_GE(CJobQueue::Instance().GetCount(), 1);
  CJobQueue::Instance().Clear();
}

// The map of file names loses a document that leaves, and is rebuilt on
// request.
TEST(Ordner, FileNameMapFollowsItsDocuments) {
  CFolderFixture f;
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  auto* document = new CDokumentendatei;
  document->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
  document->SetDateiname(QStringLiteral("Bild0001.tif"));
  CRebuildNameMapRequest rebuild;
  document->HandleRequestUp(&rebuild);
  EXPECT_TRUE(folder->GetFileNameMap().contains(QStringLiteral("BILD0001.TIF")));
  EXPECT_TRUE(document->RemoveAndDelete());
  EXPECT_TRUE(folder->GetFileNameMap().isEmpty());
  CJobQueue::Instance().Clear();
}

// Removal: a folder outside its owner list is left alone; showing a
// folder's page ends the capture modes.
TEST(Ordner, RemovalAndFormHooks) {
  CFolderFixture f;
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  COrdner loose;
  EXPECT_FALSE(loose.RemoveFromParent());
  g_bBackSideScan = TRUE;
  g_bMultiPageScan = TRUE;
  g_nMultiPageCount = 3;
  folder->OnShowForm();
  EXPECT_FALSE(g_bBackSideScan);
  EXPECT_FALSE(g_bMultiPageScan);
  EXPECT_EQ(g_nMultiPageCount, 0);
  g_pShownEntry = folder;
  EXPECT_TRUE(folder->RemoveFromParent());
  EXPECT_EQ(g_pShownEntry, nullptr);
  EXPECT_TRUE(f.directory->GetOrdner()->IsEmpty());
}

// Looks in the tree: the display name falls back to the directory name,
// and "nur aktuelle Ordner anzeigen" hides folders that are not current.
TEST(Ordner, TreeLooks) {
  COrdner folder;
  folder.SetPfad(QStringLiteral("Akten"));
  EXPECT_EQ(folder.GetDisplayName(), QStringLiteral("Akten"));
  folder.SetBezeichner(QStringLiteral("Akten 2024"));
  EXPECT_EQ(folder.GetDisplayName(), QStringLiteral("Akten 2024"));
  COrdner::SetImageIndexes(25, 22, 29);
  EXPECT_EQ(folder.GetImageIndex(), 25);
  folder.SetAktuell(FALSE);
  EXPECT_EQ(folder.GetImageIndex(), 22);
  EXPECT_TRUE(folder.IsShownInTree());
  g_Options.SetNurAktuelleOrdnerAnzeigen(1);
  EXPECT_FALSE(folder.IsShownInTree());
  g_Options.SetNurAktuelleOrdnerAnzeigen(0);
  COrdner::SetImageIndexes(0, 0, 0);
}

}  // namespace
