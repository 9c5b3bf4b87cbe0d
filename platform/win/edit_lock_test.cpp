// The lock file of a document being edited: its line, a second taker told
// who has it, a holder killed or ended without removing it, links at the
// lock file's name, and the end of the process.
#include "platform/win/edit_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"
#include "platform/win/edit_lock_test_support.h"
#include "platform/win/other_user_test_support.h"
#include "platform/win/safe_file.h"

namespace fs = std::filesystem;

namespace {

class EditLockTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.IsValid()); }
  std::string Path(const std::string& name) const { return tmp_.File(name); }
  std::string LockFile() const { return Path(".~lock.akte.qrf#"); }

  test_support::CTempFolder tmp_{"edit_lock_test"};
};

// A child holding the document's lock.
class CLockingChild : public test_support::CLockHoldingChild<CEditLock> {
 public:
  explicit CLockingChild(const std::string& document)
      : CLockHoldingChild(
            [&document](CEditLock& lock) { return lock.Take(document) == CEditLock::kTaken; }) {}
};

}  // namespace

TEST(EditLockLine, IsWrittenAndReadBack) {
  const CEditLockOwner owner{"anna", "pc-7", 4711, 1714551753};
  EXPECT_EQ(CEditLock::FormatLine(owner), "anna,pc-7,4711,2024-05-01T08:22:33Z\n");
  CEditLockOwner read;
  ASSERT_TRUE(CEditLock::ParseLine(CEditLock::FormatLine(owner), read));
  EXPECT_EQ(read.user, "anna");
  EXPECT_EQ(read.host, "pc-7");
  EXPECT_EQ(read.pid, 4711);
  EXPECT_EQ(read.since, 1714551753);
  // A comma or a line end in a name would end its field.
  EXPECT_EQ(CEditLock::FormatLine({"a,b", "c\nd", 1, 0}), "a_b,c_d,1,1970-01-01T00:00:00Z\n");
  EXPECT_EQ(CEditLock::LockPathOf("/daten/akte.qrf"), "/daten/.~lock.akte.qrf#");
  EXPECT_EQ(CEditLock::LockPathOf("akte.qrf"), ".~lock.akte.qrf#");
}

TEST(EditLockLine, RefusesWhatItDoesNotWrite) {
  for (const char* line :
       {"", "anna,pc,12", "anna,pc,12,2024-05-01T08:22:33Z,mehr", ",pc,12,2024-05-01T08:22:33Z",
        "anna,pc,zwölf,2024-05-01T08:22:33Z", "anna,pc,0,2024-05-01T08:22:33Z",
        "anna,pc,12,2024-05-01 08:22:33", "anna,pc,12,2024-05-01T08:22:33Zx"}) {
    CEditLockOwner owner;
    EXPECT_FALSE(CEditLock::ParseLine(line, owner)) << line;
  }
}

TEST_F(EditLockTest, ASecondTakerIsToldWhoHasItUntilItIsReleased) {
  const std::string document = Path("akte.qrf");
  CEditLock first;
  ASSERT_EQ(first.Take(document), CEditLock::kTaken);
  EXPECT_EQ(first.LockPath(), LockFile());
  const CEditLockOwner self = CEditLock::ThisProcess();
  std::string line;
  ASSERT_TRUE(ReadWholeFile(LockFile(), line));
  CEditLockOwner written;
  ASSERT_TRUE(CEditLock::ParseLine(line, written)) << line;
  EXPECT_EQ(written.user, self.user);
  EXPECT_EQ(written.host, self.host);
  EXPECT_EQ(written.pid, getpid());
  EXPECT_LE(std::abs(written.since - self.since), 5);

  // Another lock of the same process stands for another program: each
  // holds its own open file.
  CEditLock second;
  EXPECT_EQ(second.Take(document), CEditLock::kHeldByOther);
  EXPECT_FALSE(second.IsHeld());
  EXPECT_EQ(second.Owner().user, self.user);
  EXPECT_EQ(second.Owner().pid, getpid());
  // Through a link to the document it is the same lock.
  ASSERT_TRUE(WriteFileAtomically(document, "x"));
  fs::create_symlink(document, Path("verweis.qrf"));
  EXPECT_EQ(second.Take(Path("verweis.qrf")), CEditLock::kHeldByOther);

  first.Release();
  EXPECT_FALSE(fs::exists(LockFile()));
  EXPECT_EQ(second.Take(document), CEditLock::kTaken);
  EXPECT_TRUE(second.IsIntact());
}

// A holder killed with SIGKILL cannot remove its file; its flock goes with
// it, and the next taker takes the lock over without a word.
TEST_F(EditLockTest, TheLockOfAKilledHolderIsTakenOver) {
  const std::string document = Path("akte.qrf");
  CLockingChild child(document);
  ASSERT_EQ(child.Next(), 't');
  CEditLock lock;
  ASSERT_EQ(lock.Take(document), CEditLock::kHeldByOther);
  EXPECT_EQ(lock.Owner().pid, child.Pid());
  child.Kill();
  ASSERT_TRUE(fs::exists(LockFile()));
  ASSERT_EQ(lock.Take(document), CEditLock::kTaken);
  EXPECT_EQ(lock.Owner().pid, getpid());
  std::string line;
  ASSERT_TRUE(ReadWholeFile(LockFile(), line));
  EXPECT_EQ(line, CEditLock::FormatLine(lock.Owner()));
}

// The holder's release, and its end through exit() without a release, both
// remove the file; a child made by fork that ends leaves its parent's lock.
TEST_F(EditLockTest, ReleaseAndTheEndOfTheProcessRemoveTheFile) {
  const std::string document = Path("akte.qrf");
  {
    CLockingChild child(document);
    ASSERT_EQ(child.Next(), 't');
    ASSERT_TRUE(child.Tell('r'));
    ASSERT_EQ(child.Next(), 'd');
    EXPECT_FALSE(fs::exists(LockFile()));
  }
  {
    CLockingChild child(document);
    ASSERT_EQ(child.Next(), 't');
    ASSERT_TRUE(child.Tell('x'));
    const int status = child.Reap();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(LockFile()));
  }
  CEditLock lock;
  ASSERT_EQ(lock.Take(document), CEditLock::kTaken);
  const pid_t child = fork();
  if (child == 0) std::exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(lock.IsIntact());
}

// Files left at the lock's name: a line of a process gone is taken over, a
// file not yet written is a lock being made until it is old, and a file
// that someone put in place of the own one is left alone by the release.
TEST_F(EditLockTest, LeftoversAreTakenOverAndOthersLeftAlone) {
  const std::string document = Path("akte.qrf");
  CEditLockOwner gone = CEditLock::ThisProcess();
  {
    // A child that has ended: its id runs no more.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    gone.pid = child;
  }
  ASSERT_TRUE(WriteFileAtomically(LockFile(), CEditLock::FormatLine(gone)));
  CEditLock lock;
  EXPECT_EQ(lock.Take(document), CEditLock::kTaken);
  lock.Release();

  ASSERT_TRUE(WriteFileAtomically(LockFile(), ""));
  EXPECT_EQ(lock.Take(document), CEditLock::kHeldByOther);
  EXPECT_TRUE(lock.Owner().user.empty());
  const utimbuf old{time(nullptr) - 60, time(nullptr) - 60};
  ASSERT_EQ(utime(LockFile().c_str(), &old), 0);
  EXPECT_EQ(lock.Take(document), CEditLock::kTaken);

  // Someone removed the own file and made another: it stays.
  ASSERT_EQ(unlink(LockFile().c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(LockFile(), "fremd"));
  EXPECT_FALSE(lock.IsIntact());
  lock.Release();
  std::string left;
  ASSERT_TRUE(ReadWholeFile(LockFile(), left));
  EXPECT_EQ(left, "fremd");
}

// A link planted at the lock file's name is never followed: the file it
// points to keeps its bytes (or is never made), the link stays, and the
// lock is not taken.
TEST_F(EditLockTest, APlantedLinkIsNotFollowed) {
  const std::string document = Path("akte.qrf");
  const std::string victim = Path("opfer.txt");
  ASSERT_TRUE(WriteFileAtomically(victim, "unberührt"));
  for (const std::string& target : {victim, Path("neu.txt")}) {
    SCOPED_TRACE(target);
    fs::remove(LockFile());
    fs::create_symlink(target, LockFile());
    CEditLock lock;
    EXPECT_EQ(lock.Take(document), CEditLock::kFailed);
    EXPECT_NE(lock.Error().find("Verweis"), std::string::npos) << lock.Error();
    EXPECT_TRUE(fs::is_symlink(LockFile()));
  }
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(victim, bytes));
  EXPECT_EQ(bytes, "unberührt");
  EXPECT_FALSE(fs::exists(Path("neu.txt")));
}

// The corpus of the fuzz entry (lines as this program writes them, and as
// other programs leave them) through the entry, which takes each lock.
extern "C" int edit_lock_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(EditLockCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  test_support::RunFuzzCorpus(test_support::FolderCorpus("edit_lock"), edit_lock_fuzz_FuzzOne);
}

// In a sticky folder another user plants a link or a pipe at the lock
// file's name: the lock is not taken, and the reason says whose entry
// stands in the way.
TEST(EditLockSharedFolderTest, WhatAnotherUserPlantedIsNamedInTheReason) {
  if (!test_support::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as a second user";
  test_support::CTempFolder temp("edit_lock_test");
  const std::string shared = test_support::MakeSharedFolder(temp.Path(), "tmp", 01777);
  ASSERT_FALSE(shared.empty());
  const std::string document = shared + "/projekt.qrf";
  const std::string lock_file = CEditLock::LockPathOf(document);
  const std::string victim = temp.File("privat.txt");
  ASSERT_TRUE(WriteFileAtomically(victim, "unberührt"));
  struct Case {
    const char* what;
    bool (*plant)(const std::string& at, const std::string& victim);
  } const cases[] = {
      {"a link", [](const std::string& at,
                    const std::string& to) { return symlink(to.c_str(), at.c_str()) == 0; }},
      {"a pipe",
       [](const std::string& at, const std::string&) { return mkfifo(at.c_str(), 0666) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(test_support::RunAsOtherUser([&] { return c.plant(lock_file, victim); }));
    CEditLock lock;
    EXPECT_EQ(lock.Take(document), CEditLock::kFailed);
    EXPECT_NE(lock.Error().find(lock_file), std::string::npos) << lock.Error();
    EXPECT_NE(lock.Error().find("des Benutzers "), std::string::npos) << lock.Error();
    struct stat st;
    ASSERT_EQ(lstat(lock_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, test_support::kOtherUser);
    ASSERT_EQ(unlink(lock_file.c_str()), 0);
  }
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(victim, bytes));
  EXPECT_EQ(bytes, "unberührt");
}
