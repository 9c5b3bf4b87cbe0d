/*
 * Checks the project entry from the outside: its fields by name, its stored record and versions,
 * the default directory, commands, publishing, report, clipboard, XML and tree. Most tests start
 * from NewProject, whose document already has a project with one directory, and the storing tests
 * pass records through StoreProject and LoadProject, which use archives in memory. Several tests
 * change state that belongs to the whole process, such as NOUPDATE, the popup factory, the current
 * folder and the entry clipboard. They reset it before they end, because later tests in the same
 * process would see it.
 */
#include "mero/projects/projekt.h"

#include "mero/framework/job.h"
#include "mero/framework/progress.h"
#include "mero/framework/stored_version.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/projects_test_support.h"
#include "mero/projects/report_request.h"
#include "mero/projects/verzeichnis.h"
#include "platform/mfc/archive.h"
#include "platform/ui/commands.h"

#include <gtest/gtest.h>

#include <QDir>

#include <tinyxml.h>

#include <memory>

namespace {

// A project document with a new project in it.
struct NewProject {
  NewProject() { doc.OnNewDocument(); }
  // The job queue is shared by the process. A destructor's body runs before the members are
  // destroyed, so jobs still waiting are dropped while the document and its entries exist.
  ~NewProject() { CJobQueue::Instance().Clear(); }
  CProjekt* project() { return doc.GetProjekt(); }
  // Declared before the document, so the folder is set up first and goes away last.
  ProjectsTestFolder folder;
  CMero_Dokument doc;
};

// Stores the project and returns the bytes. Without a name it is a full store; the name "." gives
// the memory copy, which leaves the lists out. The project is not const because a full store may
// change it: a project without directories has the default one afterwards.
QByteArray StoreProject(CProjekt& project, const QString& name = QString()) {
  CArchive ar = CArchive::ForStoring(name);
  project.Serialize(ar);
  return ar.TakeData();
}

// Reads into an object that already exists. A record that is refused comes out as a
// CArchiveException, which the caller has to expect.
void LoadProject(CProjekt& project, const QByteArray& bytes) {
  CArchive ar = CArchive::ForLoading(bytes);
  project.Serialize(ar);
}

TEST(Projekt, FieldsByName) {
  RegisterProjectClasses();
  CProjekt project;
  project.SetPfad(QStringLiteral("/web"));
  struct Get {
    const char* name;
    const char* value;
  };
  // Field names are case sensitive: "bezeichnung" gives empty text, just as an unknown name does.
  // "Key Pfad" reads the same value as "Pfad", and a project that stands in no document shows "-"
  // as its DataNoteId.
  const Get gets[] = {{"Publizieren", "Nein"}, {"Bezeichnung", "Mero"}, {"Key Bezeichnung", "Mero"},
                      {"Pfad", "/web"},        {"Key Pfad", "/web"},    {"DataNoteId", "-"},
                      {"bezeichnung", ""},     {"Unbekannt", ""}};
  for (const Get& g : gets)
    EXPECT_EQ(project.GetFieldValue(QString::fromUtf8(g.name)), QString::fromUtf8(g.value))
        << g.name;

  struct Set {
    const char* text;
    BOOL published;
  };
  // The expected values alternate between TRUE and FALSE, so a setter that accepted the text but
  // kept the old value would fail on the next row. Text that is no known word, such as "abc",
  // counts as no and is still accepted.
  const Set sets[] = {{"ja", TRUE},   {"nein", FALSE}, {"17", TRUE},
                      {"abc", FALSE}, {"Y", TRUE},     {"", FALSE}};
  for (const Set& s : sets) {
    EXPECT_TRUE(project.SetFieldValue(QStringLiteral("Publizieren"), QString::fromUtf8(s.text)));
    EXPECT_EQ(project.GetPublizieren(), s.published) << s.text;
  }
  // The "Key" names and DataNoteId can be read but not set: the call returns FALSE and the path
  // keeps its value.
  EXPECT_FALSE(project.SetFieldValue(QStringLiteral("Key Pfad"), QStringLiteral("x")));
  EXPECT_FALSE(project.SetFieldValue(QStringLiteral("DataNoteId"), QStringLiteral("5")));
  EXPECT_EQ(project.GetPfad(), QStringLiteral("/web"));

  // Only text fields are filled in here. The placeholder of the yes/no field stays as it was
  // written, although the field can be read by name.
  QString text = QStringLiteral("[Bezeichnung] in [Pfad] [Publizieren]");
  project.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Mero in /web [Publizieren]"));
}

// A project without directories gets "Dokumente" after storing and after
// loading; the stored record itself keeps the empty list.
TEST(Projekt, DefaultDirectoryAfterStoringAndLoading) {
  NewProject p;
  QByteArray withoutDirectory;
  {
    // The switch holds only inside this block. The project stored here never gets a default
    // directory, so its bytes serve as the yardstick for the next store and as the input for both
    // loads.
    ScopedCommandLine line({QStringLiteral("-OHNEVORGABE")});
    CProjekt bare;
    withoutDirectory = StoreProject(bare);
    EXPECT_EQ(bare.GetVerzeichnis()->GetSize(), 0);  // created empty for storing
  }
  CProjekt stored;
  const QByteArray bytes = StoreProject(stored);
  EXPECT_EQ(bytes, withoutDirectory);  // the record lacks the directory...
  ASSERT_NE(stored.GetVerzeichnis(), nullptr);
  EXPECT_EQ(stored.GetVerzeichnis()->GetSize(), 1);  // ...the project in memory has it

  CProjekt loaded;
  LoadProject(loaded, withoutDirectory);
  ASSERT_NE(loaded.GetVerzeichnis(), nullptr);
  ASSERT_EQ(loaded.GetVerzeichnis()->GetSize(), 1);
  auto* directory = static_cast<CVerzeichnis*>(loaded.GetVerzeichnis()->GetAt(0));
  EXPECT_EQ(directory->GetBezeichnung(), QStringLiteral("Dokumente"));
  EXPECT_EQ(directory->GetParent(), &loaded);
  EXPECT_EQ(directory->GetOwnerArray(), loaded.GetVerzeichnis());

  // The switch is recognised after "-" as well as "/", and in upper or mixed case. With it the
  // loaded list exists but stays empty, so a list that is missing and one that is empty have to be
  // told apart.
  ScopedCommandLine line({QStringLiteral("/OhneVorgabe")});
  CProjekt loadedWithSwitch;
  LoadProject(loadedWithSwitch, withoutDirectory);
  EXPECT_EQ(loadedWithSwitch.GetVerzeichnis()->GetSize(), 0);
}

TEST(Projekt, MemoryCopiesLeaveListsOutAndAddNothing) {
  NewProject p;
  p.project()->SetBezeichnung(QStringLiteral("Kopie"));
  // The name "." asks for the memory copy. Its bytes hold no directory class name, so the list was
  // left out as a whole.
  const QByteArray copy = StoreProject(*p.project(), QStringLiteral("."));
  const QByteArray full = StoreProject(*p.project());
  EXPECT_LT(copy.size(), full.size());
  EXPECT_FALSE(copy.contains("CVerzeichnis"));
  std::unique_ptr<CTreeEntry> snapshot(p.project()->Snapshot());
  auto* project = static_cast<CProjekt*>(snapshot.get());
  EXPECT_EQ(project->GetBezeichnung(), QStringLiteral("Kopie"));
  // Null rather than an empty list: the snapshot has no lists, and the default rule did not step
  // in. IsEqual still holds below, so the comparison does not count the lists.
  EXPECT_EQ(project->GetVerzeichnis(), nullptr);
  EXPECT_TRUE(p.project()->IsEqual(project));
}

// Version 1 has no indexing rules; it is written back as version 2 unless
// "NOUPDATE" keeps the version read.
TEST(Projekt, VersionOneRecord) {
  NewProject p;
  // Forcing the write version lets the test produce its own old record.
  p.project()->SetWriteVersion(1);
  const QByteArray v1 = StoreProject(*p.project());
  // The version is the first four bytes of the record, lowest byte first, so 1 appears as 01 00 00
  // 00.
  ASSERT_EQ(v1.left(4), QByteArray::fromHex("01000000"));
  for (BOOL keep : {FALSE, TRUE}) {
    NOUPDATE = keep;
    CProjekt loaded;
    LoadProject(loaded, v1);
    // The rule list stays null after loading, not empty, because a version 1 record has nothing to
    // fill it from.
    EXPECT_EQ(loaded.GetAutomatischeIndizierung(), nullptr);
    EXPECT_EQ(loaded.GetVerzeichnis()->GetSize(), 1);
    const QByteArray again = StoreProject(loaded);
    EXPECT_EQ(again.left(4),
              keep ? QByteArray::fromHex("01000000") : QByteArray::fromHex("02000000"));
  }
  // The last pass leaves the global on TRUE; without this line, later tests would keep old
  // versions when they store.
  NOUPDATE = FALSE;
}

TEST(Projekt, UnknownVersionIsRefused) {
  NewProject p;
  QByteArray bytes = StoreProject(*p.project());
  bytes[0] = 4;
  CProjekt loaded;
  EXPECT_THROW(LoadProject(loaded, bytes), CArchiveException);
}

// Export definitions are the project's own list; a project without any is
// stored as before (version 2), one with definitions as version 3.
TEST(Projekt, ExportDefinitionsAreKeptInVersionThree) {
  RegisterProjectClasses();
  NewProject p;
  EXPECT_EQ(StoreProject(*p.project()).left(4), QByteArray::fromHex("02000000"));
  EXPECT_TRUE(p.project()->OnCommand(CProjekt::kCmdNewExport, 0, &p.doc));
  ASSERT_TRUE(p.project()->GetExport());
  ASSERT_EQ(p.project()->GetExport()->GetSize(), 1);
  auto* definition = static_cast<CTreeEntry*>(p.project()->GetExport()->GetAt(0));
  EXPECT_EQ(definition->GetTypeName(), QStringLiteral("Export"));
  EXPECT_TRUE(p.doc.IsModified());
  // The definition is handled as a plain CTreeEntry and its field is set by name, so the test does
  // not depend on its class.
  definition->SetFieldValue(QStringLiteral("Dateiname"), QStringLiteral("/tmp/a.csv"));
  const QByteArray bytes = StoreProject(*p.project());
  EXPECT_EQ(bytes.left(4), QByteArray::fromHex("03000000"));
  CProjekt loaded;
  LoadProject(loaded, bytes);
  ASSERT_TRUE(loaded.GetExport());
  ASSERT_EQ(loaded.GetExport()->GetSize(), 1);
  // The file name in the display text shows that the definition's own fields came back, not merely
  // an entry of the right type.
  EXPECT_EQ(static_cast<CTreeEntry*>(loaded.GetExport()->GetAt(0))->GetDisplayName(),
            QStringLiteral("Export: /tmp/a.csv"));
}

TEST(Projekt, NewDocumentDirectoryGoesFirstAndIsChanged) {
  NewProject p;
  CObArray* list = p.project()->GetVerzeichnis();
  // Remembered by address, to show that the existing directory moves to index 1 and is not
  // replaced.
  CObject* old = list->GetAt(0);
  EXPECT_TRUE(p.project()->OnCommand(CProjekt::kCmdNewDirectory, 0, &p.doc));
  ASSERT_EQ(list->GetSize(), 2);
  EXPECT_EQ(list->GetAt(1), old);
  auto* added = static_cast<CVerzeichnis*>(list->GetAt(0));
  // Compared as a whole, not tested bit by bit: the changed flag must be the only one set.
  EXPECT_EQ(added->GetFlags(), CTreeEntry::kFlagChanged);
  EXPECT_EQ(added->GetDocument(), &p.doc);
  EXPECT_TRUE(p.doc.IsModified());
  // Each gets a name of its own.
  EXPECT_EQ(added->GetBezeichnung(), QStringLiteral("Dokumente 2"));
  // "Dokumente" and "Dokumente 2" are taken by now, so the next number is 3, and the newest
  // directory again stands at index 0.
  EXPECT_TRUE(p.project()->OnCommand(CProjekt::kCmdNewDirectory, 0, &p.doc));
  EXPECT_EQ(static_cast<CVerzeichnis*>(list->GetAt(0))->GetBezeichnung(),
            QStringLiteral("Dokumente 3"));
}

// A new directory takes the default data folder only while no directory of
// the project mirrors it; otherwise it waits for a folder of its own.
TEST(Projekt, ANewDirectoryNeverTakesAFolderAnotherDirectoryMirrors) {
  NewProject p;
  CObArray* list = p.project()->GetVerzeichnis();
  auto* documents = static_cast<CVerzeichnis*>(list->GetAt(0));
  // The test rests on this: the directory that is already there has the default folder, so the
  // command finds that folder taken.
  ASSERT_EQ(documents->GetVerzeichnis(), CVerzeichnis::DefaultFolder());
  EXPECT_TRUE(p.project()->OnCommand(CProjekt::kCmdNewDirectory, 0, &p.doc));
  auto* added = static_cast<CVerzeichnis*>(list->GetAt(0));
  EXPECT_TRUE(added->GetVerzeichnis().isEmpty());
  // Elsewhere it is the default again.
  documents->SetVerzeichnis(QStringLiteral("/srv/archiv"));
  added->SetVerzeichnis(QStringLiteral("/srv/eingang"));
  EXPECT_TRUE(p.project()->OnCommand(CProjekt::kCmdNewDirectory, 0, &p.doc));
  EXPECT_EQ(static_cast<CVerzeichnis*>(list->GetAt(0))->GetVerzeichnis(),
            CVerzeichnis::DefaultFolder());
}

// Folders overlap when they are one, or one lies inside the other; a
// common beginning of their names is no overlap.
TEST(Projekt, FoldersOverlapWhenOneHoldsTheOther) {
  // Paths are compared in cleaned form and by whole folder names: a slash at the end does not
  // matter, "/srv/a/../daten" becomes "/srv/daten", and "/srv/daten2" only shares letters with
  // "/srv/daten". The order of the two does not matter either, as the rows with the inner folder
  // first and second show. An empty path overlaps nothing, so a directory still waiting for its
  // folder blocks no other.
  const struct {
    const char* first;
    const char* second;
    bool overlap;
  } cases[] = {
      {"/srv/daten", "/srv/daten", true},
      {"/srv/daten/", "/srv/daten", true},
      {"/srv/daten/Akten", "/srv/daten", true},
      {"/srv", "/srv/daten/Akten", true},
      {"/srv/daten2", "/srv/daten", false},
      {"/srv/a/../daten", "/srv/daten", true},
      {"", "/srv/daten", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CVerzeichnis::FoldersOverlap(QString::fromUtf8(c.first), QString::fromUtf8(c.second)),
              c.overlap)
        << c.first << " " << c.second;
}

TEST(Projekt, CommandsAndMenu) {
  NewProject p;
  const UINT enabled[] = {CProjekt::kCmdPublish,    CProjekt::kCmdNewDirectory,
                          CProjekt::kCmdPrepareOcr, CProjekt::kCmdPasteDirectory,
                          CProjekt::kCmdNewExport,  CProjekt::kCmdNewFormularlayout,
                          ID_ENTRY_RESERVED_2 + 1,  ID_ENTRY_RESERVED_3 + 1};
  // Two separate answers are checked: the return value says that the project handles the id,
  // m_bEnabled that the command can be used now.
  for (UINT id : enabled) {
    ui::CCmdUI state(id);
    EXPECT_TRUE(p.project()->OnUpdateCommandUI(id, &state)) << id;
    EXPECT_TRUE(state.m_bEnabled);
  }
  // FALSE means that the project does not handle the id. Child type 5 lies just past the last one,
  // 4, and paste type 2 falls in the gap between directory (1) and export (3).
  for (UINT id : {ID_BEARBEITEN_LOESCHEN, ID_BEARBEITEN_KOPIEREN, ID_ENTRY_NEW_CHILD + 5,
                  ID_ENTRY_PASTE_CHILD + 2}) {
    ui::CCmdUI state(id);
    EXPECT_FALSE(p.project()->OnUpdateCommandUI(id, &state)) << id;
  }
  // The pattern's delete does not reach the root.
  EXPECT_FALSE(p.project()->OnCommand(ID_BEARBEITEN_LOESCHEN, 0, &p.doc));
  // The return value alone would not show that the project is still in place.
  EXPECT_EQ(p.doc.GetRootEntry(), p.project());
  CEntryMenu* menu = p.project()->GetContextMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->HasItem(CProjekt::kCmdNewDirectory));
  EXPECT_TRUE(menu->HasItem(CProjekt::kCmdPrepareOcr));
  EXPECT_TRUE(menu->HasItem(CProjekt::kCmdNewFormularlayout));
  // Pasting is left out of the menu although the command itself was reported as enabled above.
  EXPECT_FALSE(menu->HasItem(CProjekt::kCmdPasteDirectory));
}

TEST(Projekt, PastedDirectoryGoesFirst) {
  NewProject p;
  CVerzeichnis source;
  source.SetBezeichnung(QStringLiteral("Kopiert"));
  std::unique_ptr<CEntryMimeData> data = source.CreateDataSource();
  ASSERT_NE(data, nullptr);
  // With 0 as the second argument the call only answers whether the data would fit. It adds
  // nothing: after the real paste the list holds 2 directories, not 3.
  EXPECT_TRUE(p.project()->CreateFromDataObject(*data, 0));
  // The clipboard takes over the data object here, so the local pointer must not be used after
  // this line.
  GetEntryClipboard().SetData(std::move(data));
  EXPECT_TRUE(p.project()->OnCommand(CProjekt::kCmdPasteDirectory, 0, &p.doc));
  ASSERT_EQ(p.project()->GetVerzeichnis()->GetSize(), 2);
  auto* pasted = static_cast<CVerzeichnis*>(p.project()->GetVerzeichnis()->GetAt(0));
  EXPECT_EQ(pasted->GetBezeichnung(), QStringLiteral("Kopiert"));
  EXPECT_EQ(pasted->GetParent(), p.project());
  // The clipboard outlives the test, so the copied directory is taken out again.
  GetEntryClipboard().SetData(nullptr);
}

TEST(Projekt, PublishingFillsTheTemplates) {
  NewProject p;
  const QString templates = p.folder.Q("vorlagen");
  // mkpath makes the template folder along with the folder inside it.
  QDir().mkpath(templates + QStringLiteral("/unterordner"));
  ASSERT_TRUE(WriteFileBytes(templates + QStringLiteral("/index.htm"),
                             "<h1>[Projekt]</h1>\r\n<ul>[Inhalt]</ul>\r\n"));
  ASSERT_TRUE(WriteFileBytes(templates + QStringLiteral("/style.css"), "body{}\r\n"));
  ASSERT_TRUE(WriteFileBytes(templates + QStringLiteral("/unterordner/x.htm"), "x"));
  // Neither "web" nor "out" is created by the test, so publishing has to make the whole path
  // itself.
  const QString target = p.folder.Q("web/out");
  p.project()->SetBezeichnung(QStringLiteral("Akten"));
  p.project()->SetPfad(target);
  p.project()->SetVorlagenpfad(templates);
  p.project()->OnCommand(CProjekt::kCmdPublish, 0, &p.doc);
  // The project has no bundles, so "[Inhalt]" is replaced by nothing instead of being left
  // standing. The comparison is by bytes, so the line ends must come through as \r\n too.
  EXPECT_EQ(ReadFileBytes(target + QStringLiteral("/index.htm")),
            QByteArray("<h1>Akten</h1>\r\n<ul></ul>\r\n"));
  EXPECT_EQ(ReadFileBytes(target + QStringLiteral("/style.css")), QByteArray("body{}\r\n"));
  // Only files lying directly in the template folder are published; folders inside it are passed
  // over.
  EXPECT_FALSE(QDir(target + QStringLiteral("/unterordner")).exists());
}

// The bundles of the project write their pages from the bundle page
// template, and their lines, escaped, take the place of "[Inhalt]".
TEST(Projekt, PublishingListsTheBundlePages) {
  RegisterProjectClasses();
  NewProject p;
  const QString templates = p.folder.Q("vorlagen");
  QDir().mkpath(templates);
  ASSERT_TRUE(WriteFileBytes(templates + QStringLiteral("/index.htm"), "<ul>[Inhalt]</ul>\r\n"));
  // The bundle page template lies outside the template folder, so it is not published as a page of
  // its own.
  const QString theme = p.folder.Q("mappe.htm");
  ASSERT_TRUE(WriteFileBytes(theme, "<p>[Inhalt]</p>\r\n"));
  auto* directory = static_cast<CVerzeichnis*>(p.project()->GetVerzeichnis()->GetAt(0));
  CTreeEntry* bundle = CreateEntryByType(QStringLiteral("Mappe"));
  ASSERT_NE(bundle, nullptr);
  bundle->SetFieldValue(QStringLiteral("Bezeichnung"), QStringLiteral("Akte & Co"));
  bundle->AddChild(directory->ListRef(CVerzeichnis::kMappe), directory, FALSE);
  const QString target = p.folder.Q("web");
  p.project()->SetPfad(target);
  p.project()->SetVorlagenpfad(templates);
  p.project()->SetThemenvorlage(theme);
  p.project()->Publish();
  // The only bundle gets number 0 and with it the page T0.htm. Its line ends in \r\n and stands
  // where the placeholder was, with the "&" of the name written as "&amp;".
  EXPECT_EQ(ReadFileBytes(target + QStringLiteral("/index.htm")),
            QByteArray("<ul><li><a href=\"T0.htm\">Akte &amp; Co</a></li>\r\n</ul>\r\n"));
  // The bundle is empty, so the placeholder on its own page is replaced by nothing.
  EXPECT_EQ(ReadFileBytes(target + QStringLiteral("/T0.htm")), QByteArray("<p></p>\r\n"));
}

// Without a template folder publishing is skipped: nothing of the current
// folder is taken for a template.
TEST(Projekt, PublishingWithoutTemplateFolderDoesNothing) {
  NewProject p;
  const QString target = p.folder.Q("web");
  const QString cwd = QDir::currentPath();
  // QDir takes an empty path for the current folder. The test therefore makes a folder holding a
  // file with a placeholder the current one: if the empty template path were used as it is, this
  // file would be published and the target would appear.
  ASSERT_TRUE(QDir::setCurrent(p.folder.Q()));
  ASSERT_TRUE(WriteFileBytes(p.folder.Q("liegtimordner.htm"), "[Projekt]"));
  p.project()->SetPfad(target);
  p.project()->Publish();
  // Put back before the checks, because the current folder belongs to the whole process and the
  // test folder does not last.
  QDir::setCurrent(cwd);
  EXPECT_FALSE(QDir(target).exists());
  // And with no publishing folder at all, nothing either.
  p.project()->SetPfad(QString());
  p.project()->SetVorlagenpfad(p.folder.Q());
  p.project()->Publish();
  EXPECT_FALSE(QDir(target).exists());
}

TEST(Projekt, StatisticsGoIntoTheReport) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    NewProject p;
    // In the second pass the popup is already cancelled when it is handed over, so the count meets
    // the cancel without any timing involved.
    SetProgressPopupFactory([cancel](const QString&) {
      auto popup = std::make_unique<CSilentProgressPopup>();
      if (cancel) popup->Cancel();
      return popup;
    });
    RecordingReport report;
    CFillReportRequest fill;
    fill.SetReport(&report);
    // Sent up from a directory, it is answered by the project.
    auto* directory = static_cast<CVerzeichnis*>(p.project()->GetVerzeichnis()->GetAt(0));
    EXPECT_TRUE(directory->HandleRequestUp(&fill));
    // Takes the test's factory out again, so that later progress popups do not come from this
    // lambda.
    SetProgressPopupFactory(nullptr);
    const QString heading =
        cancel ? QStringLiteral("B:Achtung: Aktion wurde abgebrochen. Bisheriges Ergebnis  0,20,20")
               : QStringLiteral("B:Übersicht 0,20,20");
    // Comparing the whole list also shows that a cancelled run still writes its totals line, and
    // that nothing follows it. The document has no pages, so both passes count 0.
    EXPECT_EQ(
        report.lines,
        (QStringList{heading,
                     QStringLiteral("T:0 Dokumente mit einer Gesamtfläche von 0,00 qm 0,20,20")}));
  }
}

TEST(Projekt, RecognitionRunPrefixIsAFileName) {
  // The date may come with the day or the month first, so both are accepted. The time stops at the
  // minutes: 20:45:10 ends in "20_45_", and the 10 seconds do not appear.
  const QString prefix = CProjekt::RecognitionRunPrefix(COleDateTime(2026, 12, 13, 20, 45, 10));
  EXPECT_TRUE(prefix == QStringLiteral("13_12_2026_20_45_") ||
              prefix == QStringLiteral("12_13_2026_20_45_"))
      << prefix.toStdString();
}

TEST(Projekt, XmlForm) {
  NewProject p;
  {
    // A plain project writes only its type, its number and its children.
    TiXmlDocument xml;
    // Fields that still have their starting value are left out, here the publishing flag and the
    // name, while the directory is written even though nobody touched it.
    ASSERT_TRUE(p.project()->WriteXml(&xml, QStringLiteral("Projekt")));
    const TiXmlElement* element = xml.FirstChildElement("Projekt");
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Attribute("TypeOf"), "Projekt");
    EXPECT_NE(element->Attribute("iID"), nullptr);
    EXPECT_EQ(element->Attribute("Publizieren"), nullptr);
    EXPECT_EQ(element->FirstChildElement("Bezeichnung"), nullptr);
    ASSERT_NE(element->FirstChildElement("Verzeichnis"), nullptr);
    EXPECT_STREQ(element->FirstChildElement("Verzeichnis")->Attribute("TypeOf"), "Verzeichnis");
  }
  p.project()->SetBezeichnung(QStringLiteral("Akten & <Pläne>"));
  p.project()->SetPublizieren(TRUE);
  p.project()->SetThemenvorlage(QStringLiteral("blau.htm"));
  TiXmlDocument xml;
  ASSERT_TRUE(p.project()->WriteXml(&xml, QStringLiteral("Projekt")));
  // A child of a type no class has is skipped.
  TiXmlElement unknown("Verzeichnis");
  unknown.SetAttribute("TypeOf", "Unbekannt");
  // TinyXML inserts a copy of the element, so the local one may go out of scope. It stands after
  // the real directory and must neither add an entry nor make the reading fail.
  xml.FirstChildElement("Projekt")->InsertEndChild(unknown);

  CMero_Dokument other;
  // Set before the second document is made new, so that it gets no default directory. The one
  // directory counted below can then only come from the XML.
  ScopedCommandLine line({QStringLiteral("/OHNEVORGABE")});
  other.OnNewDocument();
  CProjekt* read = other.GetProjekt();
  ASSERT_TRUE(read->ReadXml(xml.FirstChildElement("Projekt")));
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Akten & <Pläne>"));
  EXPECT_TRUE(read->GetPublizieren());
  EXPECT_EQ(read->GetThemenvorlage(), QStringLiteral("blau.htm"));
  EXPECT_EQ(read->GetPfad(), QString());
  ASSERT_EQ(read->GetVerzeichnis()->GetSize(), 1);
  // The directory must belong to the document that reads, not to the one that wrote it.
  EXPECT_EQ(static_cast<CVerzeichnis*>(read->GetVerzeichnis()->GetAt(0))->GetDocument(), &other);
  EXPECT_EQ(read->GetDataNote()->GetId(), p.project()->GetDataNote()->GetId());
  EXPECT_FALSE(read->ReadXml(nullptr));
}

// The tree gets the project with its children at once, the default
// directory included.
TEST(Projekt, TreeShowsTheProjectWithItsChildren) {
  struct Tree : IEntryTree {
    QStringList items;
    Item InsertItem(const QString& text, int, int, Item parent, CTreeEntry*) override {
      items << (parent ? QStringLiteral("  ") : QString()) + text;
      return reinterpret_cast<Item>(static_cast<quintptr>(items.size()));
    }
  } tree;
  ProjectsTestFolder folder;
  CMero_Dokument doc;  // not made new: no directory list yet
  doc.FillTree(&tree);
  // At least 2, since the test fixes only the first two lines and leaves room for further
  // children.
  ASSERT_GE(tree.items.size(), 2);
  EXPECT_EQ(tree.items[0], QStringLiteral("Mero"));
  EXPECT_EQ(tree.items[1], QStringLiteral("  Dokumente"));
}

}  // namespace

namespace {

TEST(Projekt, ClipboardCarriesRecordAndSummaries) {
  NewProject p;
  p.project()->SetBezeichnung(QStringLiteral("Akten Süd"));
  std::unique_ptr<CEntryMimeData> data = p.project()->CreateDataSource();
  ASSERT_NE(data, nullptr);
  // The text is UTF-8, with "ü" as c3 bc. The literal is split before the "d" because that is a
  // hex digit and would otherwise be read as part of the escape. With publishing off, the path and
  // template lines are missing.
  EXPECT_EQ(data->GetData(kPlainTextMimeType),
            QByteArray("Publizieren: nein\r\nBezeichnung:\tAkten S\xc3\xbc"
                       "d\r\n"));
  // The RTF uses code page 1252, as its header says, so the same "ü" is the single byte fc here.
  const QByteArray rtf = data->GetData(kRtfMimeType);
  EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
  EXPECT_TRUE(
      rtf.contains("{\\b Publizieren}:\\tab nein\\par {\\b Bezeichnung}:\\tab Akten S\xfc"
                   "d\\par "));
  EXPECT_TRUE(rtf.contains("Verzeichnis\\par \\pard\\li568\\tx3408 Dokumente\\par \\pard\\li0 "));
  EXPECT_TRUE(rtf.endsWith("\\par}"));

  // The own format reads back as a project with its directories.
  const QByteArray record = data->GetData(CProjekt::Info().GetMimeType());
  CProjekt copy;
  CArchive ar = CArchive::ForLoading(record);
  copy.Serialize(ar);
  EXPECT_EQ(copy.GetBezeichnung(), QStringLiteral("Akten Süd"));
  EXPECT_EQ(copy.GetVerzeichnis()->GetSize(), 1);

  // With publishing on, the path and the two template fields appear, even when they are empty, and
  // they stand before the name.
  p.project()->SetPublizieren(TRUE);
  p.project()->SetPfad(QStringLiteral("/web"));
  EXPECT_EQ(
      p.project()->GetProjectPlainText(),
      QStringLiteral("Publizieren: ja\r\nPfad:\t/web\r\nVorlagenpfad:\t\r\nThemenvorlage:\t\r\n"
                     "Bezeichnung:\tAkten Süd\r\n"));
}

}  // namespace
