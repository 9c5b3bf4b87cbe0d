// Two writers of one folder file: what one wrote since the other last read
// or wrote the file is merged, document by document and field by field;
// what both changed differently is refused and reported, never dropped.
// The writers are two folder entries of one directory in one process, and
// two processes made by fork that wait for each other through pipes.
#include "mero/projects/folder_test_support.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <functional>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace folder_merge_test {

CDokumentendatei* Add(COrdner* folder, const QString& file, const QString& comment = QString()) {
  auto* document = new CDokumentendatei;
  document->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
  document->SetBezeichnung(QFileInfo(file).completeBaseName());
  document->SetDateiname(file);
  document->SetKommentar(comment);
  return document;
}

CDokumentendatei* Find(COrdner* folder, const QString& file) {
  if (CObArray* list = folder->GetDokumentendatei())
    for (CObject* object : *list)
      if (auto* document = static_cast<CDokumentendatei*>(object);
          document && document->GetDateiname() == file)
        return document;
  return nullptr;
}

void Remove(COrdner* folder, const QString& file) {
  if (CDokumentendatei* document = Find(folder, file)) document->RemoveAndDelete();
}

// "file=comment" of each document, then the folder's memo and file naming.
QStringList Contents(COrdner* folder) {
  QStringList lines;
  if (CObArray* list = folder->GetDokumentendatei())
    for (CObject* object : *list) {
      auto* document = static_cast<CDokumentendatei*>(object);
      lines << document->GetDateiname() + u'=' + document->GetKommentar();
    }
  lines << QStringLiteral("Memo=") + folder->GetMemo()
        << QStringLiteral("Dateibezeichnung=") + folder->GetDateibezeichnung();
  return lines;
}

// What the folder file holds now, read on its own.
QStringList FileContents(const QString& path) {
  COrdner folder;
  CArchive ar = CArchive::ForFile(path, CArchive::load);
  folder.Serialize(ar);
  return Contents(&folder);
}

// A folder "Akten" whose file holds a.TIF, b.TIF and c.TIF.
class MergeFixture : public CFolderFixture {
 public:
  MergeFixture() {
    MakeDir(QStringLiteral("Akten"));
    COrdner* first = AddFolder(QStringLiteral("Akten"));
    for (const char* name : {"a.TIF", "b.TIF", "c.TIF"}) Add(first, QString::fromUtf8(name));
    written = first->WriteFolderFile();
  }
  QString File() const { return Path(QStringLiteral("Akten/Ordner.inf")); }
  bool written = false;
};

using Change = std::function<void(COrdner*)>;

struct MergeCase {
  const char* what;
  Change other;          // the other writer's change, written first
  Change own;            // this writer's change, written next
  QStringList expected;  // the file after both writes
};

QStringList Lines(std::initializer_list<const char*> lines) {
  QStringList list;
  for (const char* line : lines) list << QString::fromUtf8(line);
  return list;
}

}  // namespace folder_merge_test

using namespace folder_merge_test;

// Changes of different things by the two writers are both in the file, and
// the second writer shows the first one's too.
TEST(FolderFileMerge, ChangesOfDifferentThingsAreBothKept) {
  const MergeCase cases[] = {
      {"both add a document", [](COrdner* f) { Add(f, QStringLiteral("d.TIF"), "von dort"); },
       [](COrdner* f) { Add(f, QStringLiteral("e.TIF"), "von hier"); },
       Lines({"a.TIF=", "b.TIF=", "c.TIF=", "d.TIF=von dort", "e.TIF=von hier",
              "Memo=", "Dateibezeichnung=Bild"})},
      {"one adds a document first in the list",
       [](COrdner* f) {
         CDokumentendatei* first = Add(f, QStringLiteral("vorn.TIF"));
         f->GetDokumentendatei()->RemoveAt(f->GetDokumentendatei()->GetSize() - 1);
         f->GetDokumentendatei()->InsertAt(0, first);
       },
       [](COrdner* f) { Find(f, QStringLiteral("c.TIF"))->SetKommentar("hier"); },
       Lines({"vorn.TIF=", "a.TIF=", "b.TIF=", "c.TIF=hier", "Memo=", "Dateibezeichnung=Bild"})},
      {"each changes another document",
       [](COrdner* f) { Find(f, QStringLiteral("a.TIF"))->SetKommentar("dort"); },
       [](COrdner* f) { Find(f, QStringLiteral("b.TIF"))->SetKommentar("hier"); },
       Lines({"a.TIF=dort", "b.TIF=hier", "c.TIF=", "Memo=", "Dateibezeichnung=Bild"})},
      {"one removes a document, the other changes another",
       [](COrdner* f) { Remove(f, QStringLiteral("c.TIF")); },
       [](COrdner* f) { Find(f, QStringLiteral("a.TIF"))->SetKommentar("hier"); },
       Lines({"a.TIF=hier", "b.TIF=", "Memo=", "Dateibezeichnung=Bild"})},
      {"this one removes a document, the other changes another",
       [](COrdner* f) { Find(f, QStringLiteral("a.TIF"))->SetKommentar("dort"); },
       [](COrdner* f) { Remove(f, QStringLiteral("b.TIF")); },
       Lines({"a.TIF=dort", "c.TIF=", "Memo=", "Dateibezeichnung=Bild"})},
      {"both remove the same document", [](COrdner* f) { Remove(f, QStringLiteral("b.TIF")); },
       [](COrdner* f) { Remove(f, QStringLiteral("b.TIF")); },
       Lines({"a.TIF=", "c.TIF=", "Memo=", "Dateibezeichnung=Bild"})},
      {"each changes another field of the folder",
       [](COrdner* f) { f->SetMemo(QStringLiteral("dort")); },
       [](COrdner* f) { f->SetDateibezeichnung(QStringLiteral("Scan")); },
       Lines({"a.TIF=", "b.TIF=", "c.TIF=", "Memo=dort", "Dateibezeichnung=Scan"})},
      {"both make the same change",
       [](COrdner* f) { Find(f, QStringLiteral("a.TIF"))->SetKommentar("gleich"); },
       [](COrdner* f) { Find(f, QStringLiteral("a.TIF"))->SetKommentar("gleich"); },
       Lines({"a.TIF=gleich", "b.TIF=", "c.TIF=", "Memo=", "Dateibezeichnung=Bild"})},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    MergeFixture f;
    ASSERT_TRUE(f.written);
    COrdner* other = f.AddFolder(QStringLiteral("Akten"));
    COrdner* own = f.AddFolder(QStringLiteral("Akten"));
    f.document.SetModifiedFlag(FALSE);
    c.other(other);
    ASSERT_TRUE(other->WriteFolderFile());
    c.own(own);
    f.document.SetModifiedFlag(FALSE);
    ASSERT_TRUE(own->WriteFolderFile());
    EXPECT_EQ(FileContents(f.File()), c.expected);
    EXPECT_EQ(Contents(own), c.expected);
    // Taking the other's changes in is no change of this project, and
    // queues no further write.
    EXPECT_FALSE(f.document.CDocument::IsModified());
    EXPECT_TRUE(f.reports.empty());
    // A third write finds the file as this writer left it.
    const QByteArray bytes = ReadFileBytes(f.File());
    ASSERT_TRUE(own->WriteFolderFile());
    EXPECT_EQ(ReadFileBytes(f.File()), bytes);
  }
}

// The same thing changed differently by both: the second write is refused
// and said once, the file keeps the first writer's state, the second keeps
// its own in memory; once the two agree again the write goes through.
TEST(FolderFileMerge, DifferentChangesOfTheSameThingAreRefusedAndNamed) {
  struct ConflictCase {
    const char* what;
    Change other;
    Change own;
    const char* named;
    Change agree;  // makes this writer's state fit the other's
  };
  const ConflictCase cases[] = {
      {"a field of a document",
       [](COrdner* f) { Find(f, QStringLiteral("a.TIF"))->SetKommentar("dort"); },
       [](COrdner* f) { Find(f, QStringLiteral("a.TIF"))->SetKommentar("hier"); },
       "das Dokument „a.TIF“",
       [](COrdner* f) { Find(f, QStringLiteral("a.TIF"))->SetKommentar("dort"); }},
      {"a document removed there and changed here",
       [](COrdner* f) { Remove(f, QStringLiteral("a.TIF")); },
       [](COrdner* f) { Find(f, QStringLiteral("a.TIF"))->SetKommentar("hier"); },
       "das Dokument „a.TIF“", [](COrdner* f) { Remove(f, QStringLiteral("a.TIF")); }},
      {"a document added on both sides",
       [](COrdner* f) { Add(f, QStringLiteral("neu.TIF"), "dort"); },
       [](COrdner* f) { Add(f, QStringLiteral("neu.TIF"), "hier"); }, "das Dokument „neu.TIF“",
       [](COrdner* f) { Find(f, QStringLiteral("neu.TIF"))->SetKommentar("dort"); }},
      {"a field of the folder", [](COrdner* f) { f->SetMemo(QStringLiteral("dort")); },
       [](COrdner* f) { f->SetMemo(QStringLiteral("hier")); }, "das Feld „Memo“ des Ordners",
       [](COrdner* f) { f->SetMemo(QStringLiteral("dort")); }},
      {"two things",
       [](COrdner* f) {
         f->SetMemo(QStringLiteral("dort"));
         Find(f, QStringLiteral("c.TIF"))->SetKommentar("dort");
       },
       [](COrdner* f) {
         f->SetMemo(QStringLiteral("hier"));
         Find(f, QStringLiteral("c.TIF"))->SetKommentar("hier");
       },
       "das Feld „Memo“ des Ordners und das Dokument „c.TIF“ wurden dort und hier verschieden",
       [](COrdner* f) {
         f->SetMemo(QStringLiteral("dort"));
         Find(f, QStringLiteral("c.TIF"))->SetKommentar("dort");
       }},
  };
  for (const ConflictCase& c : cases) {
    SCOPED_TRACE(c.what);
    MergeFixture f;
    ASSERT_TRUE(f.written);
    COrdner* other = f.AddFolder(QStringLiteral("Akten"));
    COrdner* own = f.AddFolder(QStringLiteral("Akten"));
    c.other(other);
    ASSERT_TRUE(other->WriteFolderFile());
    const QByteArray theirs = ReadFileBytes(f.File());
    c.own(own);
    own->SetDateibezeichnung(QStringLiteral("Scan"));  // not in conflict, kept all the same
    const QStringList mine = Contents(own);
    EXPECT_FALSE(own->WriteFolderFileReported());
    EXPECT_EQ(ReadFileBytes(f.File()), theirs);
    EXPECT_EQ(Contents(own), mine);
    EXPECT_TRUE(own->IsWritePending());
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0].message, QStringLiteral("Ordner von einem anderen Programm geändert"));
    const QString& text = f.reports[0].description;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Der Ordner ") + f.File() +
                                QStringLiteral(" wurde inzwischen von einem anderen Programm "
                                               "geändert")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.named))) << text.toStdString();
    EXPECT_THROW(own->WriteFolderFile(), CFolderFileConflict);
    EXPECT_FALSE(own->WriteFolderFileReported());
    EXPECT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(ReadFileBytes(f.File()), theirs);
    // The last write before the project closes says it again.
    own->OnChanged(own);
    CJobQueue::Instance().Flush();
    EXPECT_EQ(f.reports.size(), 2u);
    EXPECT_EQ(ReadFileBytes(f.File()), theirs);

    c.agree(own);
    EXPECT_TRUE(own->WriteFolderFileReported());
    EXPECT_TRUE(FileContents(f.File()).contains(QStringLiteral("Dateibezeichnung=Scan")));
    EXPECT_EQ(FileContents(f.File()), Contents(own));
  }
}

// Two writers that both found no folder file: the second write merges
// with the file the first one made.
TEST(FolderFileMerge, AFileMadeMeanwhileIsMergedToo) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* other = f.AddFolder(QStringLiteral("Akten"));
  COrdner* own = f.AddFolder(QStringLiteral("Akten"));
  Add(other, QStringLiteral("dort.TIF"));
  ASSERT_TRUE(other->WriteFolderFile());
  Add(own, QStringLiteral("hier.TIF"));
  ASSERT_TRUE(own->WriteFolderFile());
  EXPECT_EQ(FileContents(f.Path(QStringLiteral("Akten/Ordner.inf"))),
            Lines({"dort.TIF=", "hier.TIF=", "Memo=", "Dateibezeichnung=Bild"}));
}

// A file that cannot be read at write time is left as it is, as a read
// leaves it: the folder shows as not loaded and writes no more.
TEST(FolderFileMerge, ADamagedFileAtWriteTimeIsLeftAlone) {
  MergeFixture f;
  ASSERT_TRUE(f.written);
  COrdner* own = f.AddFolder(QStringLiteral("Akten"));
  const QByteArray damaged("kein Ordner");
  ASSERT_TRUE(WriteFileBytes(f.File(), damaged));
  Add(own, QStringLiteral("neu.TIF"));
  EXPECT_FALSE(own->WriteFolderFileReported());
  EXPECT_EQ(ReadFileBytes(f.File()), damaged);
  EXPECT_TRUE(own->IsLoadFailed());
  EXPECT_EQ(own->GetDisplayName(), QStringLiteral("Akten (nicht geladen)"));
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].message, QStringLiteral("Ordner nicht geladen"));
  EXPECT_FALSE(own->WriteFolderFile());
  EXPECT_EQ(ReadFileBytes(f.File()), damaged);
}

namespace folder_merge_test {

// A child process that runs its step, then writes one byte into the pipe;
// the parent waits for that byte (never for a time).
class StepChild {
 public:
  explicit StepChild(const std::function<bool()>& step) {
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(fds[0]);
      const char done = step() ? 'j' : 'n';
      _exit(write(fds[1], &done, 1) == 1 ? 0 : 1);
    }
    close(fds[1]);
    m_fd = fds[0];
  }
  ~StepChild() {
    if (m_fd >= 0) close(m_fd);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  // The child's answer: 'j' its step succeeded, 'n' not, 0 no answer.
  char Wait() {
    char answer = 0;
    return m_fd >= 0 && read(m_fd, &answer, 1) == 1 ? answer : 0;
  }

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
};

}  // namespace folder_merge_test

// Two processes: each adds a document and changes another, the child
// writes first; the parent's write keeps both.
TEST(FolderFileMerge, TwoProcessesChangingDifferentDocumentsKeepBoth) {
  MergeFixture f;
  ASSERT_TRUE(f.written);
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  StepChild child([folder] {
    Add(folder, QStringLiteral("kind.TIF"));
    Find(folder, QStringLiteral("a.TIF"))->SetKommentar("vom Kind");
    return folder->WriteFolderFile() != FALSE;
  });
  ASSERT_EQ(child.Wait(), 'j');
  Add(folder, QStringLiteral("eltern.TIF"));
  Find(folder, QStringLiteral("b.TIF"))->SetKommentar("von den Eltern");
  ASSERT_TRUE(folder->WriteFolderFileReported());
  const QStringList expected =
      Lines({"a.TIF=vom Kind", "b.TIF=von den Eltern",
             "c.TIF=", "kind.TIF=", "eltern.TIF=", "Memo=", "Dateibezeichnung=Bild"});
  EXPECT_EQ(FileContents(f.File()), expected);
  EXPECT_EQ(Contents(folder), expected);
  EXPECT_TRUE(f.reports.empty());
}

// Two processes change the same document's field: the parent's write is
// refused and said once, the child's change stays in the file, the
// parent's in memory.
TEST(FolderFileMerge, TwoProcessesChangingTheSameFieldLoseNothingSilently) {
  MergeFixture f;
  ASSERT_TRUE(f.written);
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  StepChild child([folder] {
    Find(folder, QStringLiteral("a.TIF"))->SetKommentar("vom Kind");
    return folder->WriteFolderFile() != FALSE;
  });
  ASSERT_EQ(child.Wait(), 'j');
  Find(folder, QStringLiteral("a.TIF"))->SetKommentar("von den Eltern");
  folder->OnChanged(folder);
  f.RunJobs();
  folder->SetMemo(QStringLiteral("später"));
  folder->OnChanged(folder);
  f.RunJobs();
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_TRUE(f.reports[0].description.contains(f.File()));
  EXPECT_TRUE(f.reports[0].description.contains(QStringLiteral("das Dokument „a.TIF“")));
  EXPECT_EQ(FileContents(f.File()),
            Lines({"a.TIF=vom Kind", "b.TIF=", "c.TIF=", "Memo=", "Dateibezeichnung=Bild"}));
  EXPECT_EQ(Find(folder, QStringLiteral("a.TIF"))->GetKommentar(),
            QStringLiteral("von den Eltern"));
  EXPECT_TRUE(folder->IsWritePending());
}

// Two processes writing at the same time, each adding documents one by one
// and writing after each, from a folder without a file: every document of
// both is in the file at the end.
TEST(FolderFileMerge, TwoProcessesWritingAtOnceLoseNoDocument) {
  CFolderFixture f;
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten")));
  COrdner* folder = f.AddFolder(QStringLiteral("Akten"));
  constexpr int kEach = 12;
  const auto work = [folder](const char* who) {
    return [folder, who] {
      for (int i = 0; i < kEach; ++i) {
        Add(folder, QStringLiteral("%1%2.TIF").arg(QString::fromUtf8(who)).arg(i));
        if (!folder->WriteFolderFile()) return false;
      }
      return true;
    };
  };
  {
    StepChild first(work("x"));
    StepChild second(work("y"));
    EXPECT_EQ(first.Wait(), 'j');
    EXPECT_EQ(second.Wait(), 'j');
  }
  const QStringList lines = FileContents(f.Path(QStringLiteral("Akten/Ordner.inf")));
  for (const char* who : {"x", "y"})
    for (int i = 0; i < kEach; ++i)
      EXPECT_TRUE(lines.contains(QStringLiteral("%1%2.TIF=").arg(QString::fromUtf8(who)).arg(i)))
          << who << i;
  EXPECT_EQ(lines.size(), 2 * kEach + 2);
}
