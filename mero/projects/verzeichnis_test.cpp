/*
 * Tests the directory entry CVerzeichnis through its outward forms: the archive record, fields by
 * name, the requests it answers and its XML element. Tests of a lone directory call it directly or
 * pass a request to HandleRequestUp. The others build TwoDirectories, send a request from the
 * document's root and look at what comes back in the request, the view or the panes. NOUPDATE,
 * g_Options, the image indexes and the scan state are shared by the whole process, so a value set
 * in one test is still there in the next unless it is put back.
 */
#include "mero/projects/verzeichnis.h"

#include "mero/framework/hint.h"
#include "mero/framework/requests.h"
#include "mero/framework/stored_version.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/pane_services.h"
#include "mero/projects/projects_test_support.h"
#include "mero/projects/projekt.h"
#include "mero/projects/scan_state.h"
#include "mero/services/options.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

#include <memory>
#include <vector>

namespace {

// The version is set on the directory itself, before Serialize, and stays set after the call.
QByteArray Store(CVerzeichnis& directory, int version) {
  directory.SetWriteVersion(version);
  CArchive ar = CArchive::ForStoring();
  directory.Serialize(ar);
  return ar.TakeData();
}

// Serialize works in both directions; the archive's mode decides that this call reads.
void Load(CVerzeichnis& directory, const QByteArray& bytes) {
  CArchive ar = CArchive::ForLoading(bytes);
  directory.Serialize(ar);
}

// A project with two directories below its root, attached to a document.
struct TwoDirectories {
  // The order matters: the new directory is put at index 0, so the first one has to be fetched
  // before NewDocumentDirectory runs. The same GetAt(0) then yields a different entry. The view
  // joins last and so records nothing of the setup.
  TwoDirectories() {
    doc.OnNewDocument();
    first = static_cast<CVerzeichnis*>(doc.GetProjekt()->GetVerzeichnis()->GetAt(0));
    doc.GetProjekt()->NewDocumentDirectory();
    second = static_cast<CVerzeichnis*>(doc.GetProjekt()->GetVerzeichnis()->GetAt(0));
    // A folder of its own: the first one mirrors the default.
    second->SetVerzeichnis(folder.Q("plaene"));
    first->SetBezeichnung(QStringLiteral("Akten"));
    second->SetBezeichnung(QStringLiteral("Pläne"));
    doc.AddView(&view);
  }
  // This body runs before the members are destroyed, so the job queue is emptied while the
  // document and its directories still exist.
  ~TwoDirectories() { CJobQueue::Instance().Clear(); }
  struct View : CView {
    std::vector<CTreeEntry*> shown;
    void OnUpdate(CView*, LPARAM hint, CObject* object) override {
      // The cast holds only for this hint; other hints may carry another object or none.
      if (hint == kHintShowEntry) shown.push_back(static_cast<CHintShowEntry*>(object)->GetEntry());
    }
  } view;
  ProjectsTestFolder folder;
  // Declared after the view and the folder, so it is destroyed before them and its pointer to the
  // view stays valid throughout its life.
  CMero_Dokument doc;
  CVerzeichnis* first = nullptr;
  CVerzeichnis* second = nullptr;
};

TEST(Verzeichnis, Defaults) {
  RegisterProjectClasses();
  CVerzeichnis directory;
  EXPECT_EQ(directory.GetBezeichnung(), QStringLiteral("Dokumente"));
  EXPECT_TRUE(directory.GetVerzeichnis().endsWith(QStringLiteral("/MERODATA")))
      << directory.GetVerzeichnis().toStdString();
  EXPECT_EQ(directory.GetDateibezeichnung(), QStringLiteral("Bild"));
  EXPECT_EQ(directory.GetAnzahlStellen(), 4);
  EXPECT_TRUE(directory.GetSofortUntersuchen());
  EXPECT_FALSE(directory.GetLookupGeschickt());
  EXPECT_TRUE(directory.HasChildren());
}

// Version 1 carries the folder list; versions 1 and 2 lack the scan flag,
// which then stays on. Storing writes version 3 unless "NOUPDATE" keeps the
// version read.
TEST(Verzeichnis, RecordVersions) {
  ProjectsTestFolder folder;
  CMero_Dokument doc;
  struct Case {
    int version;
    BOOL scanAfterLoad;
  };
  const Case cases[] = {{1, TRUE}, {2, TRUE}, {3, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    CVerzeichnis directory;
    directory.AttachToDocument(&doc);
    directory.SetBezeichnung(QStringLiteral("Alt"));
    directory.SetNaechsteId(41);
    // The opposite of the default TRUE. A loaded TRUE therefore shows that the record lacked the
    // flag, and a loaded FALSE that it was read.
    directory.SetSofortUntersuchen(FALSE);
    const QByteArray bytes = Store(directory, c.version);
    // The record opens with the version as four bytes, lowest first: version 2 gives 02 00 00 00.
    EXPECT_EQ(bytes.left(4), QByteArray(1, char(c.version)) + QByteArray(3, '\0'));
    // Three object arrays in version 1, two later.
    EXPECT_EQ(bytes.count(QByteArray::fromHex("0380")), c.version == 1 ? 2 : 1);
    for (BOOL keep : {FALSE, TRUE}) {
      NOUPDATE = keep;
      // A fresh object for each pass, because a field missing from the record keeps the value the
      // constructor gave it.
      CVerzeichnis loaded;
      Load(loaded, bytes);
      EXPECT_EQ(loaded.GetBezeichnung(), QStringLiteral("Alt"));
      EXPECT_EQ(loaded.GetNaechsteId(), 41);
      EXPECT_EQ(loaded.GetSofortUntersuchen(), c.scanAfterLoad);
      EXPECT_FALSE(loaded.GetLookupGeschickt());
      // A version 1 record loaded with NOUPDATE off will be stored as 3; with it on, as 1 again.
      EXPECT_EQ(loaded.GetWriteVersion(), keep ? c.version : 3);
    }
    // Put back for the tests that follow, which share this global.
    NOUPDATE = FALSE;
  }
}

TEST(Verzeichnis, FieldsByName) {
  RegisterProjectClasses();
  CVerzeichnis directory;
  struct Set {
    const char* name;
    const char* text;
    BOOL accepted;
    const char* readBack;
  };
  // The rows run in order on one directory and build on each other: "Key Memo" refuses "anders"
  // and reads back the "Notiz" that the "Memo" row stored. Number fields take the leading digits,
  // so "6 Stellen" becomes 6 and "x" becomes 0.
  const Set cases[] = {
      {"Anzahl Stellen", "6 Stellen", TRUE, "6"},
      {"nächste ID", "x", TRUE, "0"},
      {"Schnelltaste Strg-", "26", TRUE, "26"},
      {"sofort auf Dokumente untersuchen", "nein", TRUE, "Nein"},
      {"Lookup geschickt", "J", TRUE, "Ja"},
      {"Memo", "Notiz", TRUE, "Notiz"},
      {"Key Memo", "anders", FALSE, "Notiz"},
      {"DataNoteId", "7", FALSE, "-"},
      {"Unbekannt", "x", FALSE, ""},
  };
  for (const Set& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(directory.SetFieldValue(name, QString::fromUtf8(c.text)), c.accepted);
    EXPECT_EQ(directory.GetFieldValue(name), QString::fromUtf8(c.readBack));
  }
  // The text is expanded in place from the state the table left: the names still have their
  // defaults "Dokumente" and "Bild", the number of digits is 6 and the next id 0.
  QString text = QStringLiteral("[Bezeichnung]/[Dateibezeichnung][Anzahl Stellen]/[nächste ID]");
  directory.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Dokumente/Bild6/0"));
}

TEST(Verzeichnis, FolderPathNameAndCaption) {
  RegisterProjectClasses();
  // Set before the cases, since the relative folder is resolved against it: "/home/u/Dokumente"
  // and "MERODATA" give "/home/u/Dokumente/MERODATA/".
  g_Options.SetDokumentenverzeichnis(QStringLiteral("/home/u/Dokumente"));
  struct Case {
    const char* folder;
    const char* path;
  };
  const Case cases[] = {
      {"/daten/akten", "/daten/akten/"},
      {"MERODATA", "/home/u/Dokumente/MERODATA/"},  // relative: below the option
      {"\\\\server\\share", "\\\\server\\share/"},  // a network path stays as it is
  };
  for (const Case& c : cases) {
    CVerzeichnis directory;
    directory.SetVerzeichnis(QString::fromUtf8(c.folder));
    CFolderPathRequest path;
    directory.HandleRequestUp(&path);
    EXPECT_EQ(path.GetPath(), QString::fromUtf8(c.path)) << c.folder;
  }
  CVerzeichnis directory;
  directory.SetBezeichnung(QStringLiteral("Akten"));
  CFolderNameRequest name;
  directory.HandleRequestUp(&name);
  EXPECT_EQ(name.GetText(), QStringLiteral("Akten"));
  CFolderCaptionRequest caption;
  // The caption request arrives with a text, and the directory puts its own name and ", " in front
  // instead of replacing it.
  caption.SetText(QStringLiteral("2026, März"));
  directory.HandleRequestUp(&caption);
  EXPECT_EQ(caption.GetText(), QStringLiteral("Akten, 2026, März"));
}

TEST(Verzeichnis, ShortcutShowsTheFirstMatchOnly) {
  TwoDirectories t;
  t.first->SetSchnelltaste(3);
  t.second->SetSchnelltaste(3);
  {
    CShortcutRequest none;
    none.SetShortcut(0);  // 0 stands for no shortcut: it matches no directory
    t.doc.SendToRoot(&none);
    EXPECT_EQ(none.GetFound(), 0);
  }
  // With the second directory out of the way, key 3 can only be answered by the first; the other
  // 25 keys find nothing.
  t.second->SetSchnelltaste(0);
  for (int key = 1; key <= 26; ++key) {
    CShortcutRequest request;
    request.SetShortcut(key);
    t.doc.SendToRoot(&request);
    EXPECT_EQ(request.GetFound(), key == 3 ? 1 : 0) << key;
  }
  t.second->SetSchnelltaste(3);
  // The loop above already showed the first directory for key 3; that entry must go before the
  // single hit is counted.
  t.view.shown.clear();
  CShortcutRequest request;
  request.SetShortcut(3);
  t.doc.SendToRoot(&request);
  ASSERT_EQ(t.view.shown.size(), 1u);
  EXPECT_EQ(t.view.shown[0], t.second);  // the new directory stands first
  // Letters count from 1, so 3 is "C" and 26 would be the last, "Z".
  EXPECT_EQ(CVerzeichnis::ShortcutLetter(3), QStringLiteral("C"));
  EXPECT_EQ(CVerzeichnis::ShortcutLetter(0), QString());
}

TEST(Verzeichnis, FolderSearchListsMatchingDirectories) {
  TwoDirectories t;
  t.second->SetSchnelltaste(1);
  struct Panes : IPaneServices {
    QStringList rows;
    void AddFolderListRow(const QString& a, const QString& b, CTreeEntry*) override {
      // One row becomes "letter|name"; a directory without a shortcut leaves the left side blank.
      rows << a + QLatin1Char('|') + b;
    }
  } panes;
  t.doc.SetPanes(&panes);
  struct Case {
    const char* text;
    QStringList rows;
  };
  // A match ignores case ("plä" finds "Pläne") and may lie inside the name ("kte" finds "Akten").
  // The rows are compared in order, the newer directory first.
  const Case cases[] = {
      {"", {QStringLiteral("A|Pläne"), QStringLiteral("|Akten")}},
      {"plä", {QStringLiteral("A|Pläne")}},
      {"kte", {QStringLiteral("|Akten")}},
      {"nichts", {}},
  };
  for (const Case& c : cases) {
    panes.rows.clear();
    CFolderSearchRequest search;
    search.SetText(QString::fromUtf8(c.text));
    t.doc.SendToRoot(&search);
    EXPECT_EQ(panes.rows, c.rows) << c.text;
  }
}

TEST(Verzeichnis, ScanRunsOnceAndNeverWithoutFolder) {
  TwoDirectories t;
  t.first->SetVerzeichnis(QString());
  // Both flags are cleared so that a TRUE afterwards can only come from the startup request.
  t.first->SetLookupGeschickt(FALSE);
  t.second->SetLookupGeschickt(FALSE);
  // Static, so it holds for all directories: 11 is expected while the flag is off, 12 once it is
  // on.
  CVerzeichnis::SetImageIndexes(11, 12);
  CDirectoryStartupRequest startup;
  t.doc.SendToRoot(&startup);
  EXPECT_FALSE(t.first->GetLookupGeschickt());
  EXPECT_EQ(t.first->GetImageIndex(), 11);
  EXPECT_TRUE(t.second->GetLookupGeschickt());
  EXPECT_EQ(t.second->GetImageIndex(), 12);
  // Showing the page also clears the scan state of the capture commands.
  g_bMultiPageScan = TRUE;
  g_nMultiPageCount = 4;
  t.first->OnShowForm();
  EXPECT_FALSE(g_bMultiPageScan);
  EXPECT_EQ(g_nMultiPageCount, 0);
}

TEST(Verzeichnis, XmlForm) {
  RegisterProjectClasses();
  CVerzeichnis directory;
  directory.SetBezeichnung(QString());
  directory.SetAnzahlStellen(6);
  directory.SetSofortUntersuchen(FALSE);
  // Differs from the default FALSE, so its absence below shows that the flag is left out on
  // purpose and not as a default.
  directory.SetLookupGeschickt(TRUE);
  TiXmlDocument xml;
  ASSERT_TRUE(directory.WriteXml(&xml, QStringLiteral("Verzeichnis")));
  const TiXmlElement* element = xml.FirstChildElement("Verzeichnis");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Verzeichnis");
  // Two different reasons for a missing element: this name is empty, while "Dateibezeichnung"
  // still has its default.
  EXPECT_EQ(element->FirstChildElement("Bezeichnung"), nullptr);
  EXPECT_EQ(element->FirstChildElement("Dateibezeichnung"), nullptr);
  EXPECT_NE(element->FirstChildElement("_Verzeichnis"), nullptr);
  EXPECT_STREQ(element->Attribute("Anzahl_Stellen"), "6");
  EXPECT_STREQ(element->Attribute("sofort_auf_Dokumente_untersuchen"), "N");
  EXPECT_EQ(element->Attribute("nachste_ID"), nullptr);
  EXPECT_EQ(element->Attribute("Lookup_geschickt"), nullptr);

  CVerzeichnis read;
  ASSERT_TRUE(read.ReadXml(element));
  // Reading treats the two missing elements differently: the name comes back empty and not as the
  // default "Dokumente", while the file name falls back to "Bild".
  EXPECT_EQ(read.GetBezeichnung(), QString());
  EXPECT_EQ(read.GetDateibezeichnung(), QStringLiteral("Bild"));
  EXPECT_EQ(read.GetVerzeichnis(), directory.GetVerzeichnis());
  EXPECT_EQ(read.GetAnzahlStellen(), 6);
  EXPECT_FALSE(read.GetSofortUntersuchen());
}

}  // namespace
