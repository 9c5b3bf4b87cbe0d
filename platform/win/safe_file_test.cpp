#include "platform/win/safe_file.h"

#include <gtest/gtest.h>
#include <signal.h>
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
    EXPECT_EQ(Entries().size(), 2u) << "the temporary file lies beside the target";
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
