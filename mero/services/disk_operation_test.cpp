#include "mero/services/disk_operation.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "mero/services/file_test_support.h"
#include "platform/ui/prompt.h"
#include "platform/win/win_error.h"

namespace {

void MakeReadOnly(const std::string& path) {
  ::chmod(path.c_str(), 0444);
}

TEST(DiskOperationTest, DeletesATreeAndReportsAMissingPath) {
  TestFolder dir;
  WriteBytes(dir / "t/a.txt", "a");
  WriteBytes(dir / "t/sub/b.txt", "b");
  WriteBytes(dir / "t/sub/deeper/c.txt", "c");
  CDiskOperation op;
  EXPECT_EQ(op.GetErrorText(), "No error");
  ASSERT_TRUE(op.Delete(dir.Q("t")));
  EXPECT_FALSE(Exists(dir / "t"));
  EXPECT_EQ(op.GetErrorText(), "No error");  // successes leave it alone

  EXPECT_FALSE(op.Delete(dir.Q("missing")));
  EXPECT_EQ(op.GetErrorText(), QString::fromStdString(ErrnoText(ENOENT)));
  EXPECT_EQ(op.GetErrorCode(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(op.WasCancelled());
}

TEST(DiskOperationTest, DeleteNeverFollowsALink) {
  TestFolder dir;
  WriteBytes(dir / "outside/keep.txt", "keep");
  WriteBytes(dir / "t/a.txt", "a");
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "t/link").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "dirlink").c_str()), 0);
  CDiskOperation op;
  ASSERT_TRUE(op.Delete(dir.Q("t")));
  EXPECT_FALSE(Exists(dir / "t"));
  // Named with a trailing "/", the link itself goes, not what it points to.
  ASSERT_TRUE(op.Delete(dir.Q("dirlink/")));
  EXPECT_FALSE(Exists(dir / "dirlink"));
  EXPECT_EQ(ReadBytes(dir / "outside/keep.txt"), "keep");
}

TEST(DiskOperationTest, ReadOnlyFileWithAskingOffGoesWithoutAQuestion) {
  TestFolder dir;
  WriteBytes(dir / "r.txt", "r");
  MakeReadOnly(dir / "r.txt");
  ui::CScriptedPrompt prompt;
  CDiskOperation op;
  op.m_bAskIfReadOnly = false;
  EXPECT_TRUE(op.Delete(dir.Q("r.txt")));
  EXPECT_FALSE(Exists(dir / "r.txt"));
  EXPECT_TRUE(prompt.Questions().empty());
}

TEST(DiskOperationTest, ReadOnlyQuestionAnswers) {
  struct Case {
    int answer;
    BOOL result;
    bool file_kept;
    bool cancelled;
  } cases[] = {
      {ui::IDYES, TRUE, false, false},
      // No keeps the file and its folder, without an error.
      {ui::IDNO, TRUE, true, false},
      // Cancel is no success: FALSE, told apart by WasCancelled.
      {ui::IDCANCEL, FALSE, true, true},
  };
  for (const Case& c : cases) {
    TestFolder dir;
    WriteBytes(dir / "t/r.txt", "r");
    MakeReadOnly(dir / "t/r.txt");
    ui::CScriptedPrompt prompt;
    prompt.AnswerMessage(c.answer);
    CDiskOperation op;
    EXPECT_EQ(op.Delete(dir.Q("t")), c.result) << c.answer;
    EXPECT_EQ(Exists(dir / "t/r.txt"), c.file_kept) << c.answer;
    EXPECT_EQ(op.WasCancelled(), c.cancelled) << c.answer;
    ASSERT_EQ(prompt.Questions().size(), 1u);
    EXPECT_EQ(prompt.Questions()[0].caption, "Warning");
    EXPECT_EQ(prompt.Questions()[0].text, "r.txt is read olny. Do you want delete it?");
    EXPECT_EQ(prompt.Questions()[0].type, ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
    EXPECT_EQ(op.WasSkipped(), c.answer != ui::IDYES) << c.answer;
  }
}

// Where nobody can be asked (no prompt installed, no window a user could
// see), the question answers No: the file stays, the rest goes, and the
// operation succeeds.
TEST(DiskOperationTest, WithoutAPromptNothingReadOnlyIsDeleted) {
  TestFolder dir;
  WriteBytes(dir / "t/r.txt", "r");
  WriteBytes(dir / "t/w.txt", "w");
  MakeReadOnly(dir / "t/r.txt");
  ASSERT_FALSE(ui::CanPrompt());
  CDiskOperation op;
  EXPECT_TRUE(op.Delete(dir.Q("t")));
  EXPECT_TRUE(Exists(dir / "t/r.txt"));
  EXPECT_FALSE(Exists(dir / "t/w.txt"));
  EXPECT_TRUE(op.WasSkipped());
  EXPECT_FALSE(op.WasCancelled());
}

TEST(DiskOperationTest, WholeFileReadAndWriteReportFailures) {
  TestFolder dir;
  QString text = "unchanged";
  EXPECT_FALSE(CDiskOperation::ReadFileToString(dir.Q("missing"), text));
  EXPECT_FALSE(CDiskOperation::ReadFileToString(dir.Q(), text));  // exists, cannot be read
  EXPECT_EQ(text, "unchanged");
  EXPECT_FALSE(CDiskOperation::WriteStringToFile(dir.Q("no/folder/x.txt"), "x"));

  ASSERT_TRUE(
      CDiskOperation::WriteStringToFile(dir.Q("x.txt"), QString::fromUtf16(u"M\u00FCller")));
  EXPECT_EQ(ReadBytes(dir / "x.txt"), "M\xFCller");
  WriteBytes(dir / "z.bin", std::string("ab\0cd", 5));
  ASSERT_TRUE(CDiskOperation::ReadFileToString(dir.Q("z.bin"), text));
  EXPECT_EQ(text, "ab");
}

TEST(DiskOperationTest, NextCopyNameAppliesOnlyToCopyNames) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/d/a.txt", "/d/Copy of a.txt"},
      {"/d/Copy of a.txt", "/d/Copy (1) of a.txt"},
      {"/d/Copy (1) of a.txt", "/d/Copy (2) of a.txt"},
      {"/d/Copy (41) of a", "/d/Copy (42) of a"},
      // Names that merely hold "Copy " are no copy names.
      {"/d/Report Copy 2.txt", "/d/Copy of Report Copy 2.txt"},
      {"/d/My Copy (draft).txt", "/d/Copy of My Copy (draft).txt"},
      {"/d/Copy (x) of a.txt", "/d/Copy of Copy (x) of a.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CDiskOperation::NextCopyName(c.path), c.expected) << c.path;
  }
}

TEST(DiskOperationTest, CopyOntoAnExistingFileNamesTheCopy) {
  TestFolder dir;
  WriteBytes(dir / "src/a.txt", "new");
  WriteBytes(dir / "dst/a.txt", "old");
  CDiskOperation op;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(op.Copy(dir.Q("src/a.txt"), dir.Q("dst/a.txt")));
  EXPECT_EQ(ReadBytes(dir / "dst/a.txt"), "old");
  EXPECT_EQ(ReadBytes(dir / "dst/Copy of a.txt"), "new");
  EXPECT_EQ(ReadBytes(dir / "dst/Copy (1) of a.txt"), "new");
  EXPECT_EQ(ReadBytes(dir / "dst/Copy (2) of a.txt"), "new");
  EXPECT_EQ(ReadBytes(dir / "src/a.txt"), "new");

  op.m_bOverwrite = true;
  ASSERT_TRUE(op.Copy(dir.Q("src/a.txt"), dir.Q("dst/a.txt")));
  EXPECT_EQ(ReadBytes(dir / "dst/a.txt"), "new");
  // Into an existing folder under its own name.
  ASSERT_TRUE(op.Copy(dir.Q("src/a.txt"), dir.Q("dst/")));
  // Into a folder that does not exist: an error, not a silent success.
  EXPECT_FALSE(op.Copy(dir.Q("src/a.txt"), dir.Q("none/a.txt")));
  EXPECT_FALSE(op.Copy(dir.Q("src/missing.txt"), dir.Q("dst")));
  EXPECT_EQ(op.GetErrorText(), dir.Q("src/missing.txt") + " not found");
}

TEST(DiskOperationTest, FolderCopies) {
  TestFolder dir;
  WriteBytes(dir / "a/src/f.txt", "f");
  WriteBytes(dir / "a/b/g.txt", "g");
  WriteBytes(dir / "a/c/h.txt", "h");
  WriteBytes(dir / "a/top.txt", "t");
  CDiskOperation op;
  // Onto the folder that holds it: nothing to do.
  EXPECT_TRUE(op.Copy(dir.Q("a/src"), dir.Q("a")));
  EXPECT_FALSE(Exists(dir / "a/src/src"));

  // Into one of its own sub-folders: the new copy is not copied again, and
  // every other sub-folder is.
  ASSERT_TRUE(op.Copy(dir.Q("a"), dir.Q("a/b")));
  EXPECT_EQ(ReadBytes(dir / "a/b/a/top.txt"), "t");
  EXPECT_EQ(ReadBytes(dir / "a/b/a/src/f.txt"), "f");
  EXPECT_EQ(ReadBytes(dir / "a/b/a/c/h.txt"), "h");
  EXPECT_EQ(ReadBytes(dir / "a/b/a/b/g.txt"), "g");
  EXPECT_FALSE(Exists(dir / "a/b/a/b/a"));

  // A folder onto a file is refused.
  EXPECT_FALSE(op.Copy(dir.Q("a/src"), dir.Q("a/top.txt")));
  EXPECT_EQ(op.GetErrorText(), "Wrong operation");
}

TEST(DiskOperationTest, UnrelatedTargetWithTheSourceAsPrefixCopiesEverything) {
  TestFolder dir;
  WriteBytes(dir / "a/x/1.txt", "1");
  WriteBytes(dir / "a/y/2.txt", "2");
  std::filesystem::create_directories(dir / "ab/c");
  CDiskOperation op;
  ASSERT_TRUE(op.Copy(dir.Q("a"), dir.Q("ab/c")));
  EXPECT_EQ(ReadBytes(dir / "ab/c/a/x/1.txt"), "1");
  EXPECT_EQ(ReadBytes(dir / "ab/c/a/y/2.txt"), "2");
}

TEST(DiskOperationTest, MoveCopiesThenRemovesTheSource) {
  TestFolder dir;
  WriteBytes(dir / "s/f.txt", "f");
  MakeReadOnly(dir / "s/f.txt");
  std::filesystem::create_directories(dir / "t");
  CDiskOperation op;
  ASSERT_TRUE(op.Move(dir.Q("s"), dir.Q("t")));
  EXPECT_EQ(ReadBytes(dir / "t/s/f.txt"), "f");
  EXPECT_FALSE(Exists(dir / "s"));
  EXPECT_TRUE(op.m_bAskIfReadOnly);  // put back

  // Into itself would delete the copy with the source: refused, nothing lost.
  WriteBytes(dir / "m/f.txt", "f");
  EXPECT_FALSE(op.Move(dir.Q("m"), dir.Q("m/sub")));
  EXPECT_EQ(ReadBytes(dir / "m/f.txt"), "f");
}

// A folder with links of every kind: to a file inside and one outside it,
// relative and absolute, to a folder inside and to nothing, and a pipe.
void MakeLinkedFolder(TestFolder& dir) {
  WriteBytes(dir / "outside.txt", "draussen");
  WriteBytes(dir / "s/a.txt", "a");
  WriteBytes(dir / "s/sub/b.txt", "b");
  ASSERT_EQ(::symlink("a.txt", (dir / "s/inner").c_str()), 0);
  ASSERT_EQ(::symlink("../../outside.txt", (dir / "s/sub/outer").c_str()), 0);
  ASSERT_EQ(::symlink("../a.txt", (dir / "s/sub/up").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "outside.txt").c_str(), (dir / "s/absolute").c_str()), 0);
  ASSERT_EQ(::symlink("sub", (dir / "s/folder").c_str()), 0);
  ASSERT_EQ(::symlink("fehlt", (dir / "s/dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "s/pipe").c_str(), 0600), 0);
}

std::string LinkText(const std::string& path) {
  std::vector<char> text(4096);
  const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
  return n < 0 ? std::string("(no link)") : std::string(text.data(), static_cast<size_t>(n));
}

TEST(DiskOperationTest, CopyAndMoveKeepLinksAsLinksAndNameWhatTheyDidNotTake) {
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "Move" : "Copy");
    TestFolder dir;
    MakeLinkedFolder(dir);
    std::filesystem::create_directories(dir / "t");
    CDiskOperation op;
    ASSERT_TRUE(move ? op.Move(dir.Q("s"), dir.Q("t")) : op.Copy(dir.Q("s"), dir.Q("t")));
    EXPECT_EQ(ReadBytes(dir / "t/s/a.txt"), "a");
    EXPECT_EQ(ReadBytes(dir / "t/s/sub/b.txt"), "b");
    const struct {
      const char* name;
      std::string text;
    } links[] = {
        {"inner", "a.txt"},
        // Up, but inside the folder: it stays relative.
        {"sub/up", "../a.txt"},
        // Out of the folder: the same file, now named absolutely.
        {"sub/outer", dir / "outside.txt"},
        {"absolute", dir / "outside.txt"},
        {"folder", "sub"},
        {"dangling", "fehlt"},
    };
    for (const auto& link : links)
      EXPECT_EQ(LinkText(dir / ("t/s/" + std::string(link.name))), link.text) << link.name;
    // The outside file's content was not copied in; the folder link is
    // not a copy of the folder.
    EXPECT_EQ(ReadBytes(dir / "t/s/sub/outer"), "draussen");
    EXPECT_EQ(ReadBytes(dir / "t/s/folder/b.txt"), "b");
    EXPECT_EQ(ReadBytes(dir / "outside.txt"), "draussen");
    // The pipe is named, not dropped without a word.
    EXPECT_FALSE(Exists(dir / "t/s/pipe"));
    EXPECT_EQ(op.GetNotTaken(), QStringList{dir.Q("s/pipe")});
    EXPECT_TRUE(op.WasSkipped());
    EXPECT_TRUE(op.GetErrorText().contains(dir.Q("s/pipe"))) << op.GetErrorText().toStdString();
    // A move leaves only what it did not take.
    EXPECT_EQ(Exists(dir / "s/a.txt"), !move);
    EXPECT_EQ(Exists(dir / "s/inner"), !move);
    EXPECT_EQ(Exists(dir / "s/sub"), !move);
    EXPECT_TRUE(Exists(dir / "s/pipe"));
  }
}

TEST(DiskOperationTest, ANamedLinkMovesAsTheLinkAndCopiesAsItsFile) {
  TestFolder dir;
  WriteBytes(dir / "f.txt", "f");
  std::filesystem::create_directories(dir / "d");
  std::filesystem::create_directories(dir / "t");
  ASSERT_EQ(::symlink((dir / "f.txt").c_str(), (dir / "file-link").c_str()), 0);
  ASSERT_EQ(::symlink("d", (dir / "folder-link").c_str()), 0);
  CDiskOperation op;
  // Copied, a link to a file gives the file; a link to a folder stays a
  // link (relative texts name what they named).
  ASSERT_TRUE(op.Copy(dir.Q("file-link"), dir.Q("t")));
  EXPECT_EQ(LinkText(dir / "t/file-link"), "(no link)");
  EXPECT_EQ(ReadBytes(dir / "t/file-link"), "f");
  ASSERT_TRUE(op.Copy(dir.Q("folder-link"), dir.Q("t")));
  EXPECT_EQ(LinkText(dir / "t/folder-link"), dir / "d");
  // Moved, each is the link.
  ASSERT_TRUE(op.Move(dir.Q("file-link"), dir.Q("t/moved")));
  EXPECT_EQ(LinkText(dir / "t/moved"), dir / "f.txt");
  EXPECT_FALSE(Exists(dir / "file-link"));
  EXPECT_TRUE(op.GetNotTaken().isEmpty());
}

TEST(DiskOperationTest, RenameNeverReplaces) {
  TestFolder dir;
  WriteBytes(dir / "a", "A");
  WriteBytes(dir / "b", "B");
  CDiskOperation op;
  EXPECT_FALSE(op.Rename(dir.Q("a"), dir.Q("b")));
  EXPECT_EQ(ReadBytes(dir / "b"), "B");
  EXPECT_TRUE(op.Rename(dir.Q("a"), dir.Q("c")));
  EXPECT_EQ(ReadBytes(dir / "c"), "A");
}

TEST(DiskOperationTest, PathTypes) {
  TestFolder dir;
  WriteBytes(dir / "f", "x");
  EXPECT_EQ(CDiskOperation::GetPathType(dir.Q("f")), 1);
  EXPECT_EQ(CDiskOperation::GetPathType(dir.Q()), 2);
  EXPECT_EQ(CDiskOperation::GetPathType(dir.Q("missing/x")), 0);
  EXPECT_EQ(CDiskOperation::GetPathType(dir.Q(std::string(300, 'n'))), -1);  // name too long
  QString p = "/a";
  CDiskOperation::AddBackslash(p);
  CDiskOperation::AddBackslash(p);
  EXPECT_EQ(p, "/a/");
}

TEST(DiskOperationTest, CopyIfNewerComparesModificationTimes) {
  TestFolder dir;
  WriteBytes(dir / "s", "new");
  WriteBytes(dir / "t", "old");
  const timespec old_time[2] = {{1000, 0}, {1000, 0}};
  ::utimensat(AT_FDCWD, (dir / "s").c_str(), old_time, 0);
  CDiskOperation op;
  op.m_bOverwrite = true;
  EXPECT_TRUE(op.CopyIfNewer(dir.Q("s"), dir.Q("t")));
  EXPECT_EQ(ReadBytes(dir / "t"), "old");  // source not newer
  const timespec new_time[2] = {{2000000000, 0}, {2000000000, 0}};
  ::utimensat(AT_FDCWD, (dir / "s").c_str(), new_time, 0);
  EXPECT_TRUE(op.CopyIfNewer(dir.Q("s"), dir.Q("t")));
  EXPECT_EQ(ReadBytes(dir / "t"), "new");
}

TEST(DiskOperationTest, FileFacts) {
  TestFolder dir;
  WriteBytes(dir / "f", "12345");
  EXPECT_EQ(CDiskOperation::GetFileSizeOf(dir.Q("f")), 5);
  EXPECT_EQ(CDiskOperation::GetFileSizeOf(dir.Q("none")), 0);
  EXPECT_EQ(CDiskOperation::GetFileModifiedTime(dir.Q("none")).GetStatus(), COleDateTime::null);
  EXPECT_EQ(CDiskOperation::GetFileModifiedTime(dir.Q("f")).GetStatus(), COleDateTime::valid);
  EXPECT_EQ(CDiskOperation::GetFileCreatedTime(dir.Q("f")).GetStatus(), COleDateTime::valid);
  EXPECT_TRUE(CDiskOperation::DiskFileExists(dir.Q("f")));
  EXPECT_FALSE(CDiskOperation::DiskFileExists(dir.Q()));
  const QString temp = CDiskOperation::MakeTempFileName("dos");
  ASSERT_FALSE(temp.isEmpty());
  EXPECT_TRUE(temp.endsWith(".dos"));
  EXPECT_TRUE(temp.startsWith(CDiskOperation::GetTemporaryFolder() + "/dos"));
  EXPECT_NE(temp, CDiskOperation::MakeTempFileName("dos"));
}

}  // namespace
