#include "platform/win/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/other_user_test_support.h"
#include "platform/win/win_error.h"

namespace fs = std::filesystem;

namespace {

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.IsValid());
    dir_ = tmp_.Path();
  }

  std::string Path(const std::string& name) const { return tmp_.File(name); }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }

  static std::string Read(const std::string& path) {
    std::string text;
    EXPECT_TRUE(ReadWholeFile(path, text));
    return text;
  }

  static mode_t Mode(const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }

  test_support::CTempFolder tmp_{"safe_file_test"};
  std::string dir_;
};

}  // namespace

TEST_F(SafeFileTest, WritesANewFileWithModeFromTheUmask) {
  const mode_t old_mask = umask(027);
  std::string error;
  const bool ok = WriteFileAtomically(Path("neu.txt"), "Inhalt", &error);
  umask(old_mask);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(Read(Path("neu.txt")), "Inhalt");
  EXPECT_EQ(Mode(Path("neu.txt")), 0640u);
  EXPECT_EQ(Entries(), std::set<std::string>{"neu.txt"});
}

TEST_F(SafeFileTest, ReplacingKeepsThePermissionBits) {
  for (const mode_t mode : {mode_t{0600}, mode_t{0755}, mode_t{0444}}) {
    const std::string path = Path("datei");
    ASSERT_TRUE(WriteFileAtomically(path, "alt"));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "neu", &error)) << error;
    EXPECT_EQ(Read(path), "neu");
    EXPECT_EQ(Mode(path), mode) << std::oct << mode;
  }
}

// A write that fails half-way (the disk is full) leaves the old file as it
// was and no temporary file behind. The file size limit stands in for the
// full disk: with SIGXFSZ ignored, write() then fails with EFBIG.
TEST_F(SafeFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string path = Path("projekt.mpj");
  const std::string old_contents(500, 'a');
  ASSERT_TRUE(WriteFileAtomically(path, old_contents));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = WriteFileAtomically(path, std::string(100000, 'b'), &error);
    // 0: failed with a message, as it must.
    _exit(!ok && error.find(path) != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must fail and say which file";
  EXPECT_EQ(Read(path), old_contents);
  EXPECT_EQ(Entries(), std::set<std::string>{"projekt.mpj"});
}

TEST_F(SafeFileTest, StreamingWriterFailsTheSameWay) {
  const std::string path = Path("gross.bin");
  ASSERT_TRUE(WriteFileAtomically(path, "alt"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    CSafeFileWriter writer;
    if (!writer.Open(path)) _exit(2);
    const std::string piece(4096, 'x');
    bool ok = true;
    for (int i = 0; i < 10 && ok; ++i) ok = writer.Write(piece);
    if (ok) ok = writer.Commit();
    _exit(!ok && !writer.Error().empty() && !writer.Commit() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(path), "alt");
  EXPECT_EQ(Entries(), std::set<std::string>{"gross.bin"});
}

TEST_F(SafeFileTest, AWriterDroppedWithoutCommitChangesNothing) {
  const std::string path = Path("a.inf");
  ASSERT_TRUE(WriteFileAtomically(path, "alt"));
  {
    CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write("neu und halb"));
    // The temporary has no name until the commit where the file system
    // allows it, else it lies beside the target.
    EXPECT_EQ(Entries().size(), test_support::FolderHasUnnamedFiles(dir_) ? 1u : 2u);
  }
  EXPECT_EQ(Read(path), "alt");
  EXPECT_EQ(Entries(), std::set<std::string>{"a.inf"});
}

TEST_F(SafeFileTest, AMissingFolderFailsWithAMessage) {
  const std::string path = Path("fehlt/datei.txt");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(path, "x", &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("nicht gefunden"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(Path("fehlt")));
}

TEST_F(SafeFileTest, AFolderIsNotReplaced) {
  ASSERT_EQ(mkdir(Path("ordner").c_str(), 0755), 0);
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(Path("ordner"), "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(Path("ordner")));
  EXPECT_EQ(Entries(), std::set<std::string>{"ordner"});
}

TEST_F(SafeFileTest, ASymbolicLinkIsWrittenThrough) {
  ASSERT_TRUE(WriteFileAtomically(Path("ziel.txt"), "alt"));
  ASSERT_EQ(symlink("ziel.txt", Path("link.txt").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(Path("link.txt"), "neu"));
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
  EXPECT_EQ(Read(Path("ziel.txt")), "neu");
  EXPECT_EQ(Entries(), (std::set<std::string>{"link.txt", "ziel.txt"}));
}

// The link rule itself: whose link, and what kind of folder it stands in.
TEST(LinkRuleTest, FollowsOwnLinksAndLinksInFoldersOnlyTheirOwnerChanges) {
  struct Case {
    unsigned link_owner;
    unsigned folder_mode;
    bool follows;
  } const cases[] = {
      {1000, 01777, true}, {1001, 01777, false}, {1001, 0777, false}, {1001, 0775, false},
      {1001, 0757, false}, {1001, 01755, false}, {1001, 0755, true},  {1001, 0700, true},
      {0, 01777, false},   {1000, 0777, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MayFollowLink(c.link_owner, S_IFDIR | c.folder_mode, 1000), c.follows)
        << "link of " << c.link_owner << " in a folder " << std::oct << c.folder_mode;
}

// Another user plants a link at the name of a new file in a shared folder,
// pointing at a file of the writer's own: the write is refused, names the
// link, and the writer's file stays as it was. The writer's own link there
// keeps working, and so does one in a folder that only its owner changes.
TEST_F(SafeFileTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  using test_support::kOtherUser;
  using test_support::RunAsOtherUser;
  if (!test_support::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as a second user";
  const std::string own = Path("privat");
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  const std::string victim = own + "/projekt.qrf";
  ASSERT_TRUE(WriteFileAtomically(victim, "eigenes"));
  for (const mode_t mode : {mode_t{01777}, mode_t{0777}}) {
    const std::string shared =
        test_support::MakeSharedFolder(dir_, mode == 01777 ? "gemeinsam_t" : "gemeinsam_o", mode);
    ASSERT_FALSE(shared.empty());
    for (const char* name : {"bericht.html", "plan.kmd", "tabelle.xls"}) {
      const std::string planted = shared + "/" + name;
      ASSERT_TRUE(RunAsOtherUser([&] { return symlink(victim.c_str(), planted.c_str()) == 0; }));
      struct stat st;
      ASSERT_EQ(lstat(planted.c_str(), &st), 0);
      ASSERT_EQ(st.st_uid, kOtherUser);
      std::string error;
      EXPECT_FALSE(WriteFileAtomically(planted, "fremd", &error)) << planted;
      EXPECT_NE(error.find(planted), std::string::npos) << error;
      EXPECT_NE(error.find("Verweis"), std::string::npos) << error;
      CSafeFileWriter writer;
      EXPECT_FALSE(writer.Open(planted));
      EXPECT_EQ(writer.Error(), error);
      EXPECT_EQ(Read(victim), "eigenes");
      EXPECT_TRUE(fs::is_symlink(planted));
    }
    // The writer's own link in the same folder is followed.
    const std::string mine = shared + "/meins.qrf";
    ASSERT_EQ(symlink(victim.c_str(), mine.c_str()), 0);
    ASSERT_TRUE(WriteFileAtomically(mine, "neu"));
    EXPECT_EQ(Read(victim), "neu");
    EXPECT_TRUE(fs::is_symlink(mine));
    ASSERT_TRUE(WriteFileAtomically(victim, "eigenes"));
  }
  // A chain is judged link by link: the own link that leads to another
  // user's link in a shared folder stops there.
  const std::string relay = Path("gemeinsam_t/weiter.qrf");
  ASSERT_TRUE(RunAsOtherUser([&] { return symlink(victim.c_str(), relay.c_str()) == 0; }));
  const std::string chain = own + "/kette.qrf";
  ASSERT_EQ(symlink(relay.c_str(), chain.c_str()), 0);
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(chain, "fremd", &error));
  EXPECT_NE(error.find(relay), std::string::npos) << error;
  EXPECT_EQ(Read(victim), "eigenes");
  // Another user's link in a folder only its owner may change is followed,
  // as the kernel follows it.
  const std::string closed = Path("geschlossen");
  ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
  ASSERT_EQ(symlink(victim.c_str(), (closed + "/link.qrf").c_str()), 0);
  ASSERT_EQ(lchown((closed + "/link.qrf").c_str(), kOtherUser, kOtherUser), 0);
  ASSERT_TRUE(WriteFileAtomically(closed + "/link.qrf", "durch"));
  EXPECT_EQ(Read(victim), "durch");
}

// The temporary name must stay within the 255 bytes of a file name even
// when the target's name is that long already.
TEST_F(SafeFileTest, TheLongestFileNameCanBeReplaced) {
  const std::string path = Path(std::string(255, 'n'));
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "eins", &error)) << error;
  ASSERT_TRUE(WriteFileAtomically(path, "zwei", &error)) << error;
  EXPECT_EQ(Read(path), "zwei");
  EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(SafeFileTest, EmptyAndBinaryContentsSurvive) {
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  binary += std::string(200000, '\0');
  for (const std::string& contents : {std::string(), binary}) {
    ASSERT_TRUE(WriteFileAtomically(Path("b"), contents));
    EXPECT_EQ(Read(Path("b")), contents);
  }
}

// Outputs of several writeback steps, given whole and in uneven pieces
// that cross the steps, arrive byte for byte.
TEST_F(SafeFileTest, LargeOutputsArriveWholeAndInPieces) {
  std::string contents(21 << 20, '\0');
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7 + (i >> 13));
  ASSERT_TRUE(WriteFileAtomically(Path("large"), contents));
  EXPECT_TRUE(Read(Path("large")) == contents);
  CSafeFileWriter writer;
  ASSERT_TRUE(writer.Open(Path("large")));
  for (size_t at = 0, piece = 1; at < contents.size(); at += piece, piece = piece * 3 + 5)
    ASSERT_TRUE(writer.Write(contents.data() + at, std::min(piece, contents.size() - at)));
  ASSERT_TRUE(writer.Commit());
  EXPECT_TRUE(Read(Path("large")) == contents);
  EXPECT_EQ(Entries(), std::set<std::string>{"large"});
}

TEST_F(SafeFileTest, ReadingFailsClearly) {
  std::string text = "bleibt nicht";
  std::string error;
  EXPECT_FALSE(ReadWholeFile(Path("fehlt.txt"), text, &error));
  EXPECT_TRUE(text.empty());
  EXPECT_NE(error.find(Path("fehlt.txt")), std::string::npos);
  EXPECT_FALSE(ReadWholeFile(dir_, text, &error));
  EXPECT_FALSE(error.empty());
}

// A fifo (or another thing that is no file) under the name is refused at
// once, with what stands there, instead of waiting for a writer.
TEST_F(SafeFileTest, ReadingAFifoFailsAtOnceAndNamesIt) {
  ASSERT_EQ(mkfifo(Path("Ordner.inf").c_str(), 0644), 0);
  std::string text = "bleibt nicht";
  std::string error;
  EXPECT_FALSE(ReadWholeFile(Path("Ordner.inf"), text, &error));
  EXPECT_TRUE(text.empty());
  EXPECT_NE(error.find("benannte Pipe (FIFO)"), std::string::npos) << error;
  EXPECT_NE(error.find(Path("Ordner.inf")), std::string::npos) << error;
}

namespace {

// Sets a file's times back, as a leftover of an earlier run has them.
void AgeFile(const std::string& path, int seconds) {
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  const timespec times[2] = {{st.st_atime - seconds, 0}, {st.st_mtime - seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Runs a write in a child that is killed before the commit; the name of the
// temporary it leaves (of this file: other temporaries may lie beside it).
std::string KilledWriteLeftover(const std::string& path, const std::string& folder) {
  const pid_t child = fork();
  if (child == 0) {
    CSafeFileWriter writer;
    if (!writer.Open(path) || !writer.Write(std::string(70000, 'k'))) _exit(1);
    raise(SIGKILL);
    _exit(2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  const std::string own = "." + fs::path(path).filename().string() + ".tmp";
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.rfind(own, 0) == 0) return entry.path();
  }
  return {};
}

}  // namespace

TEST_F(SafeFileTest, AWriteBeyondTheFileSizeLimitFailsLikeAFullDisk) {
  const std::string path = Path("gross.dat");
  ASSERT_TRUE(WriteFileAtomically(path, "alt"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The signal's default would end the child before the write returns.
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool ok = WriteFileAtomically(path, std::string(100000, 'b'), &error);
    _exit(!ok && error.find("Die Datei ist zu groß") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ErrnoToWinError(EFBIG), ERROR_DISK_FULL);
  EXPECT_EQ(Read(path), "alt");
  EXPECT_EQ(Entries(), std::set<std::string>{"gross.dat"});
}

// A temporary as a killed writer of an earlier run left it (its name,
// aged), or as another process's write in progress has it (held).
class CPlantedTemporary {
 public:
  CPlantedTemporary(const std::string& target, const char* digits, bool held) {
    const fs::path at(target);
    path_ = (at.parent_path() / ("." + at.filename().string() + ".tmp" + digits)).string();
    fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0 && held) flock(fd_, LOCK_EX);
    if (fd_ >= 0 && !held) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~CPlantedTemporary() {
    if (fd_ >= 0) close(fd_);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

TEST_F(SafeFileTest, AKilledWriteLeavesNoTemporaryOrTheNextWriteRemovesIt) {
  const std::string path = Path("Ordner.inf");
  const bool unnamed = test_support::FolderHasUnnamedFiles(dir_);
  // Killed before its commit: nothing of the write stays where its
  // temporary has no name yet.
  const std::string leftover = KilledWriteLeftover(path, dir_);
  EXPECT_EQ(leftover.empty(), unnamed);
  if (unnamed) {
    EXPECT_TRUE(Entries().empty());
  }
  if (!leftover.empty()) AgeFile(leftover, 60);
  // What killed writers left before, beside another process's write in
  // progress and a temporary of another file.
  const CPlantedTemporary old(path, "0123456789ab", false);
  AgeFile(old.Path(), 60);
  const CPlantedTemporary busy(path, "00000000beef", true);
  AgeFile(busy.Path(), 60);
  const CPlantedTemporary other(Path("andere.inf"), "0123456789ab", false);
  AgeFile(other.Path(), 60);

  ASSERT_TRUE(WriteFileAtomically(path, "zwei"));
  EXPECT_EQ(Read(path), "zwei");
  if (!leftover.empty()) {
    EXPECT_FALSE(fs::exists(leftover));
  }
  EXPECT_FALSE(fs::exists(old.Path()));
  EXPECT_TRUE(fs::exists(busy.Path())) << "a write in progress keeps its temporary";
  EXPECT_TRUE(fs::exists(other.Path())) << "only the file's own temporaries go";
  const CPlantedTemporary young(Path("andere.inf"), "00000000cafe", false);
  EXPECT_EQ(RemoveStaleTemporaries(Path("andere.inf")), 1) << "the young one is not taken";
  AgeFile(young.Path(), 60);
  EXPECT_EQ(RemoveStaleTemporaries(Path("andere.inf")), 1);
  EXPECT_EQ(Entries(), (std::set<std::string>{"Ordner.inf", fs::path(busy.Path()).filename()}));
}

TEST_F(SafeFileTest, AFileBesideNeverFollowsAPlantedLink) {
  const std::string victim = Path("privat.txt");
  ASSERT_TRUE(WriteFileAtomically(victim, "geheim"));
  const std::string wanted = Path("akte.~ti");
  fs::create_symlink(victim, wanted);
  std::string used;
  const int fd = CreateFileBeside(wanted, &used);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(used, Path("akte.1.~ti"));
  ASSERT_EQ(write(fd, "kopie", 5), 5);
  // While it is open, it is not taken for a leftover.
  AgeFile(used, 60);
  std::string second;
  const int fd2 = CreateFileBeside(wanted, &second);
  ASSERT_GE(fd2, 0);
  EXPECT_EQ(second, Path("akte.2.~ti"));
  close(fd2);
  close(fd);
  EXPECT_EQ(Read(victim), "geheim");
  EXPECT_TRUE(fs::is_symlink(wanted));
  // Closed and old, a copy of this user is a leftover and its name is free.
  std::string third;
  const int fd3 = CreateFileBeside(wanted, &third);
  ASSERT_GE(fd3, 0);
  close(fd3);
  EXPECT_EQ(third, Path("akte.1.~ti"));
  EXPECT_EQ(Read(third), "");
  // A dangling link is never created through either.
  const std::string dangling = Path("log.txt");
  fs::create_symlink(Path("ziel.txt"), dangling);
  std::string log_name;
  const int fd4 = CreateFileBeside(dangling, &log_name);
  ASSERT_GE(fd4, 0);
  close(fd4);
  EXPECT_EQ(log_name, Path("log.1.txt"));
  EXPECT_FALSE(fs::exists(Path("ziel.txt")));
}

// A new file goes only where nothing stands: not over a file, not through a
// link (a dangling one included), and it is complete when it appears.
TEST_F(SafeFileTest, ANewFileIsPutOnlyWhereNothingStands) {
  ASSERT_TRUE(WriteNewFileAtomically(Path("neu.txt"), "eins"));
  EXPECT_EQ(Read(Path("neu.txt")), "eins");
  ASSERT_TRUE(WriteFileAtomically(Path("ziel.txt"), "alt"));
  fs::create_symlink(Path("ziel.txt"), Path("link.txt"));
  fs::create_symlink(Path("fehlt.txt"), Path("offen.txt"));
  for (const char* name : {"neu.txt", "link.txt", "offen.txt"}) {
    std::string error;
    SetLastError(0);
    EXPECT_FALSE(WriteNewFileAtomically(Path(name), "zwei", &error)) << name;
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS) << name;
    EXPECT_NE(error.find(Path(name)), std::string::npos) << error;
  }
  EXPECT_EQ(Read(Path("neu.txt")), "eins");
  EXPECT_EQ(Read(Path("ziel.txt")), "alt");
  EXPECT_FALSE(fs::exists(Path("fehlt.txt")));
  EXPECT_EQ(Entries(), (std::set<std::string>{"link.txt", "neu.txt", "offen.txt", "ziel.txt"}));
}
