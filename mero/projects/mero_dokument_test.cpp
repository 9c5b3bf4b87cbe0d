#include "mero/projects/mero_dokument.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/job.h"
#include "mero/framework/requests.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/pane_services.h"
#include "mero/projects/projects_test_support.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/options.h"
#include "platform/mfc/archive.h"
#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

CVerzeichnis* FirstDirectory(CMero_Dokument& doc) {
  CObArray* list = doc.GetProjekt()->GetVerzeichnis();
  return list && !list->IsEmpty() ? static_cast<CVerzeichnis*>(list->GetAt(0)) : nullptr;
}

void FixStamps(CTreeEntry* entry) {
  const COleDateTime day1(1.0);  // 31 December 1899
  CDataNote* note = entry->GetDataNote();
  ASSERT_NE(note, nullptr);
  note->SetStamp1(day1);
  note->SetStamp2(day1);
  note->SetStamp3(day1);
  note->SetStamp4(day1);
}

TEST(MeroDokument, NewProjectFileHasTheGoldenBytes) {
  ProjectsTestFolder folder;
  CMero_Dokument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  CVerzeichnis* dir = FirstDirectory(doc);
  ASSERT_NE(dir, nullptr);
  dir->SetVerzeichnis(QStringLiteral("/d/MERODATA"));
  FixStamps(doc.GetProjekt());
  FixStamps(dir);
  ASSERT_EQ(doc.GetProjekt()->GetDataNote()->GetId(), 1);
  ASSERT_EQ(dir->GetDataNote()->GetId(), 2);

  const QString path = folder.Q("neu.qrf");
  ASSERT_TRUE(doc.OnSaveDocument(path));

#define STAMP 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F  // status valid, day 1.0
  // clang-format off
  const std::vector<std::uint8_t> expected = {
      1, 0, 0, 0,                          // document version 1
      2, 0, 0, 0,                          // project record, version 2
      0xFF, 0xFF, 1, 0, 9, 0,              // new class, schema 1, name of 9 bytes
      'C', 'D', 'a', 't', 'a', 'N', 'o', 't', 'e',  // (class 1, note object 2)
      1, 0, 0, 0,                          //   note version 1
      1, 0, 0, 0,                          //   id 1
      0, 0, 0, 0,                          //   value 0
      0,                                   //   text ""
      STAMP, STAMP, STAMP, STAMP,          //   four date stamps
      7, 'P', 'r', 'o', 'j', 'e', 'k', 't',  // type text
      4, 'M', 'e', 'r', 'o',               // Bezeichnung
      0, 0, 0, 0,                          // Publizieren 0
      0, 0, 0,                             // Pfad, Vorlagenpfad, Themenvorlage ""
      0xFF, 0xFF, 0, 0, 8, 0,              // list "Verzeichnis": new class CObArray
      'C', 'O', 'b', 'A', 'r', 'r', 'a', 'y',  // (class 3, array object 4)
      1, 0,                                //   count 1
      0xFF, 0xFF, 1, 0, 12, 0,             //   new class CVerzeichnis, schema 1
      'C', 'V', 'e', 'r', 'z', 'e', 'i', 'c', 'h', 'n', 'i', 's',  // (class 5, object 6)
      3, 0, 0, 0,                          //   directory record, version 3
      0x01, 0x80,                          //   known class 1 (CDataNote), note object 7
      1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0,  // note version 1, id 2, value 0, text ""
      STAMP, STAMP, STAMP, STAMP,
      11, 'V', 'e', 'r', 'z', 'e', 'i', 'c', 'h', 'n', 'i', 's',
      9, 'D', 'o', 'k', 'u', 'm', 'e', 'n', 't', 'e',  // Bezeichnung
      11, '/', 'd', '/', 'M', 'E', 'R', 'O', 'D', 'A', 'T', 'A',  // _Verzeichnis
      0,                                   //   Memo ""
      4, 'B', 'i', 'l', 'd',               //   Dateibezeichnung
      4, 0, 0, 0,                          //   Anzahl Stellen 4
      0, 0, 0, 0,                          //   nächste ID 0
      0, 0, 0, 0,                          //   Schnelltaste Strg- 0
      1, 0, 0, 0,                          //   sofort auf Dokumente untersuchen 1
      0x03, 0x80, 0, 0,                    //   list "Mappe": known class 3, count 0
      0x03, 0x80, 0, 0,                    //   list "Dokumentendatei": empty
      0x03, 0x80, 0, 0,                    // list "Automatische Indizierung": empty
  };
#undef STAMP
  // clang-format on
  const QByteArray bytes = ReadFileBytes(path);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(expected.data()),
                       static_cast<qsizetype>(expected.size()))
                .toHex(' '),
            bytes.toHex(' '));
}

TEST(MeroDokument, SavedProjectOpensWithTheSameTree) {
  ProjectsTestFolder folder;
  const QString path = folder.Q("projekt.qrf");
  QStringList before;
  QByteArray storedBefore;
  {
    CMero_Dokument doc;
    ASSERT_TRUE(doc.OnNewDocument());
    CProjekt* project = doc.GetProjekt();
    project->SetBezeichnung(QStringLiteral("Bauakten Süd"));
    project->SetPublizieren(TRUE);
    project->SetPfad(folder.Q("web"));
    project->NewDocumentDirectory();
    CVerzeichnis* dir = FirstDirectory(doc);
    dir->SetBezeichnung(QStringLiteral("Pläne"));
    dir->SetVerzeichnis(folder.Q("plaene"));
    dir->SetMemo(QStringLiteral("Zeile 1\nZeile 2"));
    dir->SetNaechsteId(17);
    dir->SetSchnelltaste(3);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    before = DumpTree(project);
    storedBefore = project->StoredBytes(QString());
  }
  CMero_Dokument reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  EXPECT_EQ(DumpTree(reopened.GetProjekt()), before);
  EXPECT_EQ(reopened.GetProjekt()->StoredBytes(QString()).toHex(), storedBefore.toHex());
  EXPECT_EQ(reopened.GetProjekt()->GetVerzeichnis()->GetSize(), 2);
  EXPECT_FALSE(reopened.IsModified());
  // Each entry is found by its number again.
  EXPECT_EQ(reopened.FindEntryById(FirstDirectory(reopened)->GetDataNote()->GetId()),
            FirstDirectory(reopened));
}

// A file that is not a project file of this version is refused with a
// message and stays untouched: no empty project that a save would write
// over it.
TEST(MeroDokument, WrongFileIsRefusedAndLeftUntouched) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;
  };
  const Case cases[] = {
      {"version 2", QByteArray::fromHex("0200000002000000"), "keine Projektdatei dieser Version"},
      {"version 0", QByteArray::fromHex("00000000"), "keine Projektdatei dieser Version"},
      {"version -1", QByteArray::fromHex("ffffffff0000"), "keine Projektdatei dieser Version"},
      {"text file", QByteArray("Hallo Welt\r\n"), "keine Projektdatei dieser Version"},
      {"cut short", QByteArray::fromHex("0100000002"), "Dateiende"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectsTestFolder folder;
    RecordingPrompt prompt;
    const QString path = folder.Q("fremd.qrf");
    ASSERT_TRUE(WriteFileBytes(path, c.bytes));
    CMero_Dokument doc;
    doc.OnNewDocument();
    doc.GetProjekt()->SetBezeichnung(QStringLiteral("vorher"));
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(prompt.errors.size(), 1);
    EXPECT_TRUE(prompt.errors[0].contains(QString::fromUtf8(c.message)))
        << prompt.errors[0].toStdString();
    // The document is empty and has no path: saving cannot reach the file.
    EXPECT_EQ(doc.GetProjekt()->GetBezeichnung(), QStringLiteral("Mero"));
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    EXPECT_FALSE(doc.DoFileSave());
    EXPECT_EQ(ReadFileBytes(path), c.bytes);
  }
}

TEST(MeroDokument, CommitMarksModifiedAndCloseAsksToSave) {
  ProjectsTestFolder folder;
  const QString path = folder.Q("p.qrf");
  CMero_Dokument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  ASSERT_TRUE(doc.OnSaveDocument(path));
  doc.SetPathName(path);
  EXPECT_FALSE(doc.IsModified());
  {
    RecordingPrompt prompt;
    EXPECT_TRUE(doc.SaveModified());  // nothing changed: nothing asked
    EXPECT_TRUE(prompt.asked.isEmpty());
  }

  doc.GetProjekt()->SetBezeichnung(QStringLiteral("Neu"));
  doc.GetProjekt()->CommitChange();
  EXPECT_TRUE(doc.IsModified());

  struct Case {
    PromptAnswer answer;
    BOOL result;
    bool saved;
  };
  const Case cases[] = {{PromptAnswer::Cancel, FALSE, false},
                        {PromptAnswer::No, TRUE, false},
                        {PromptAnswer::Yes, TRUE, true}};
  for (const Case& c : cases) {
    RecordingPrompt prompt;
    prompt.answer = c.answer;
    EXPECT_EQ(doc.SaveModified(), c.result);
    ASSERT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(prompt.asked[0], QStringLiteral("Änderungen in %1 speichern?").arg(path));
    EXPECT_EQ(ReadFileBytes(path).contains("\x03Neu"), c.saved);
  }
  EXPECT_FALSE(doc.IsModified());

  // A new document directory is a change too.
  doc.GetProjekt()->NewDocumentDirectory();
  EXPECT_TRUE(doc.IsModified());
}

TEST(MeroDokument, NewProjectGetsOneDefaultDirectoryAndQueuesTheRefresh) {
  ProjectsTestFolder folder;
  CJobQueue::Instance().Clear();
  CMero_Dokument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  ASSERT_NE(doc.GetProjekt()->GetVerzeichnis(), nullptr);
  EXPECT_EQ(doc.GetProjekt()->GetVerzeichnis()->GetSize(), 1);
  EXPECT_EQ(FirstDirectory(doc)->GetBezeichnung(), QStringLiteral("Dokumente"));
  // The start-up request reached the directory: it scanned its folder.
  EXPECT_TRUE(FirstDirectory(doc)->GetLookupGeschickt());
  EXPECT_FALSE(doc.IsModified());
  EXPECT_NE(CJobQueue::Instance().FindJob(QStringLiteral("jbAktualisieren")), nullptr);

  // A second new project starts empty again.
  FirstDirectory(doc)->SetBezeichnung(QStringLiteral("alt"));
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.GetProjekt()->GetVerzeichnis()->GetSize(), 1);
  EXPECT_EQ(FirstDirectory(doc)->GetBezeichnung(), QStringLiteral("Dokumente"));
  CJobQueue::Instance().Flush();
}

// A project file without a directory opens with the default directory
// "Dokumente" and is saved as it was, byte for byte, while that directory
// stays as it was added; once the user changes it or files something in
// it, it is saved with the project.
TEST(MeroDokument, TheDefaultDirectoryIsSavedOnlyOnceItIsChanged) {
  ProjectsTestFolder folder;
  const QString bare = folder.Q("ohne.qrf");
  {
    ScopedCommandLine line({QStringLiteral("/ohnevorgabe")});
    CMero_Dokument doc;
    ASSERT_TRUE(doc.OnNewDocument());
    doc.GetProjekt()->SetBezeichnung(QStringLiteral("Ablage"));
    ASSERT_TRUE(doc.OnSaveDocument(bare));
    CJobQueue::Instance().Flush();
  }
  const QByteArray bareBytes = ReadFileBytes(bare);
  ASSERT_FALSE(bareBytes.contains("CVerzeichnis"));

  const struct {
    const char* change;
    std::function<void(CMero_Dokument&, CVerzeichnis&)> apply;
    bool saved;
  } cases[] = {
      {"none", [](CMero_Dokument&, CVerzeichnis&) {}, false},
      {"looked through and given a number",
       [](CMero_Dokument&, CVerzeichnis& directory) {
         directory.SetLookupGeschickt(TRUE);
         CStringArray path;
         directory.BuildPath(path);
       },
       false},
      {"renamed",
       [](CMero_Dokument&, CVerzeichnis& directory) {
         directory.SetBezeichnung(QStringLiteral("Eingang"));
       },
       true},
      {"given a folder",
       [&](CMero_Dokument&, CVerzeichnis& directory) {
         directory.SetVerzeichnis(folder.Q("eingang"));
       },
       true},
      {"a document filed in it",
       [](CMero_Dokument&, CVerzeichnis& directory) {
         CTreeEntry* document = CreateEntryByType(QStringLiteral("Dokumentendatei"));
         ASSERT_NE(document, nullptr);
         document->AddChild(directory.ListRef(CVerzeichnis::kDokumentendatei), &directory, TRUE);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const QString copy = folder.Q("kopie.qrf");
    CMero_Dokument doc;
    ASSERT_TRUE(doc.OnOpenDocument(bare));
    CVerzeichnis* directory = FirstDirectory(doc);
    ASSERT_NE(directory, nullptr);
    EXPECT_EQ(directory->GetBezeichnung(), QStringLiteral("Dokumente"));
    c.apply(doc, *directory);
    ASSERT_TRUE(doc.OnSaveDocument(copy));
    const QByteArray bytes = ReadFileBytes(copy);
    if (c.saved) {
      EXPECT_TRUE(bytes.contains("CVerzeichnis"));
      EXPECT_GT(bytes.size(), bareBytes.size());
    } else {
      EXPECT_EQ(bytes.toHex().toStdString(), bareBytes.toHex().toStdString());
    }
    // The project in memory keeps its directory either way.
    ASSERT_EQ(doc.GetProjekt()->GetVerzeichnis()->GetSize(), 1);
    EXPECT_EQ(FirstDirectory(doc), directory);
    CMero_Dokument reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(copy));
    ASSERT_EQ(reopened.GetProjekt()->GetVerzeichnis()->GetSize(), 1);
    EXPECT_EQ(FirstDirectory(reopened)->GetBezeichnung(), directory->GetBezeichnung());
    CJobQueue::Instance().Flush();
  }
}

TEST(MeroDokument, WithoutDefaultSwitchANewProjectHasNoDirectory) {
  ProjectsTestFolder folder;
  ScopedCommandLine line({QStringLiteral("/ohnevorgabe")});
  CMero_Dokument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.GetProjekt()->GetVerzeichnis(), nullptr);
  EXPECT_TRUE(doc.GetProjekt()->HasChildren());
  CJobQueue::Instance().Flush();
}

// Closing runs the jobs that must run on a flush (folder-file writes) and
// drops the others.
TEST(MeroDokument, CloseFlushesTheJobList) {
  ProjectsTestFolder folder;
  int written = 0;
  int dropped = 0;
  CMero_Dokument doc;
  doc.OnNewDocument();
  CJobQueue::Instance().AddJob(
      new CFunctionJob(QStringLiteral("SAVE x"), 100, TRUE, [&] { ++written; }));
  CJobQueue::Instance().AddJob(
      new CFunctionJob(QStringLiteral("other"), 100, FALSE, [&] { ++dropped; }));
  doc.PreCloseFrame(nullptr);
  EXPECT_EQ(written, 1);
  EXPECT_EQ(dropped, 0);
  EXPECT_TRUE(CJobQueue::Instance().IsEmpty());
  CJobQueue::Instance().AddJob(
      new CFunctionJob(QStringLiteral("SAVE y"), 100, TRUE, [&] { ++written; }));
  doc.OnCloseDocument();
  EXPECT_EQ(written, 2);
  EXPECT_TRUE(CJobQueue::Instance().IsEmpty());
}

TEST(MeroDokument, RootIsReplacedOnlyByAProject) {
  ProjectsTestFolder folder;
  CMero_Dokument doc;
  doc.OnNewDocument();
  auto* other = new CProjekt;
  other->SetBezeichnung(QStringLiteral("zweites"));
  doc.ReplaceRootEntry(other);
  EXPECT_EQ(doc.GetRootEntry(), other);
  EXPECT_EQ(other->GetDocument(), &doc);
  doc.SetRootEntry(new CVerzeichnis);  // not a project: ignored
  EXPECT_EQ(doc.GetRootEntry(), other);
  // Dragging follows the option, off by default.
  for (int allowed : {0, 1}) {
    g_Options.SetDragDropErlauben(allowed);
    EXPECT_EQ(doc.IsDragAllowed(), allowed);
  }
  g_Options.SetDragDropErlauben(0);
  CJobQueue::Instance().Flush();
}

namespace {

struct CRefreshPanes : IPaneServices {
  QStringList calls;
  void FillCalendarDays() override { calls << QStringLiteral("days"); }
  void RefreshCalendar() override { calls << QStringLiteral("calendar"); }
  void RefillTemplates() override { calls << QStringLiteral("templates"); }
};

}  // namespace

TEST(MeroDokument, RefreshJobReachesThePanes) {
  CRefreshPanes panes;
  jbAktualisieren job(panes);
  job.Execute();
  EXPECT_EQ(panes.calls, (QStringList{QStringLiteral("days"), QStringLiteral("calendar"),
                                      QStringLiteral("templates")}));
  EXPECT_FALSE(job.RunOnFlush());
  EXPECT_EQ(job.GetDelay(), 0u);
}

// The refresh a new project queues reaches the panes of that project's
// frame, and an entry of the project reaches the same panes; an entry
// outside any project meets the stand-in.
TEST(MeroDokument, TheProjectsRefreshAndEntriesReachItsOwnPanes) {
  ProjectsTestFolder folder;
  CManualTickClock clock{1000};
  CJobQueue::Instance().Clear();
  CJobQueue::Instance().SetClock(&clock);
  CRefreshPanes panes;
  CMero_Dokument doc;
  doc.SetPanes(&panes);
  ASSERT_TRUE(doc.OnNewDocument());
  clock.Advance(200);
  for (int i = 0; i < 100 && !CJobQueue::Instance().IsEmpty(); ++i) CJobQueue::Instance().Step();
  EXPECT_EQ(panes.calls, (QStringList{QStringLiteral("days"), QStringLiteral("calendar"),
                                      QStringLiteral("templates")}));
  EXPECT_EQ(&PaneServicesOf(FirstDirectory(doc)), &panes);
  CVerzeichnis loose;
  EXPECT_NE(&PaneServicesOf(&loose), &panes);
  EXPECT_NE(&PaneServicesOf(nullptr), &panes);
  CJobQueue::Instance().Clear();
  CJobQueue::Instance().SetClock(nullptr);
}

// Each project's entries reach the documents' services its frame gave it,
// a project without a frame the folders' own, and an entry outside any
// project the stand-in.
TEST(MeroDokument, EachProjectsEntriesReachItsOwnDocumentServices) {
  struct CPrintCounter : IDocumentServices {
    int printed = 0;
    void PrintShownDocument() override { ++printed; }
  };
  ProjectsTestFolder folder;
  CPrintCounter first;
  CPrintCounter second;
  CMero_Dokument one;
  CMero_Dokument two;
  CMero_Dokument alone;
  one.SetDocumentServices(&first);
  two.SetDocumentServices(&second);
  ASSERT_TRUE(one.OnNewDocument());
  ASSERT_TRUE(two.OnNewDocument());
  ASSERT_TRUE(alone.OnNewDocument());
  EXPECT_EQ(&DocumentServicesOf(FirstDirectory(one)), &first);
  EXPECT_EQ(&DocumentServicesOf(FirstDirectory(two)), &second);
  EXPECT_NE(dynamic_cast<CFolderDocumentServices*>(&DocumentServicesOf(FirstDirectory(alone))),
            nullptr);
  CDokumentendatei page;
  page.AttachToDocument(&two);
  page.Print();
  page.Print();
  page.AttachToDocument(&one);
  page.Print();
  page.AttachToDocument(nullptr);
  page.Print();
  EXPECT_EQ(first.printed, 1);
  EXPECT_EQ(second.printed, 2);
  CVerzeichnis loose;
  EXPECT_NE(&DocumentServicesOf(&loose), &first);
  EXPECT_EQ(dynamic_cast<CFolderDocumentServices*>(&DocumentServicesOf(&loose)), nullptr);
  EXPECT_EQ(&DocumentServicesOf(&loose), &DocumentServicesOf(nullptr));
  CJobQueue::Instance().Clear();
}

}  // namespace

namespace {

// A save that cannot be written is reported, leaves the last saved file as
// it was and keeps the changes marked.
TEST(MeroDokument, FailedSaveKeepsTheOldFileAndTheChanges) {
  ProjectsTestFolder folder;
  RecordingPrompt prompt;
  const QString path = folder.Q("p.qrf");
  CMero_Dokument doc;
  ASSERT_TRUE(doc.OnNewDocument());
  ASSERT_TRUE(doc.OnSaveDocument(path));
  const QByteArray saved = ReadFileBytes(path);
  doc.GetProjekt()->SetBezeichnung(QStringLiteral("geändert"));
  doc.GetProjekt()->CommitChange();
  const QString blocked = folder.Q("keinordner.txt");
  ASSERT_TRUE(WriteFileBytes(blocked, "x"));
  EXPECT_FALSE(doc.OnSaveDocument(blocked + QStringLiteral("/p.qrf")));
  EXPECT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(ReadFileBytes(path), saved);
  CJobQueue::Instance().Clear();
}

// The corpus of the fuzz entry (project files that the program stored,
// written by tools/make_entry_corpus) through the entry; each file opens as
// a project.
extern "C" int mero_dokument_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(MeroDokument, CorpusRunsThroughTheFuzzEntry) {
  test_support::RunCorpusFiles(
      test_support::FolderCorpus("project_files"),
      [](const std::filesystem::path& path, const uint8_t* data, size_t size) {
        CMero_Dokument document;
        CArchive ar = CArchive::ForLoading(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
            QString::fromStdString(path.string()));
        EXPECT_NO_THROW(document.Serialize(ar)) << path;
        EXPECT_EQ(mero_dokument_fuzz_FuzzOne(data, size), 0);
      });
}

}  // namespace
