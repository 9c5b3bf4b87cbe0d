/*
 * Runs the browser's file operations on real files in a temporary folder and judges them by what
 * is on disk afterwards, not just by the returned result. The fixture's helpers make folders, read
 * contents back and list names; since the listing includes temporary files, a leftover of a failed
 * copy would show up. Each test builds its own small tree and checks that files already there keep
 * their contents. The move between file systems needs a second device, which a helper class finds
 * or mounts and cleans up again.
 */
#include "rasterctl/standalone/browser_file_operations.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/trash.h"
#include "rasterctl/core/temp_folder_test_support.h"

namespace browser_file_operations_test {

namespace fs = std::filesystem;

class FileOperationsTest : public TTempFolderTest {
 protected:
  // Missing parents are created too, and a folder that already exists is accepted.
  std::string Folder(const std::string& name) {
    const std::string path = Path(name);
    fs::create_directories(path);
    return path;
  }
  static std::string Content(const std::string& path) { return test_support::ReadText(path); }
  // The names in a folder (temporary files included).
  static std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    // The directory iterator gives no defined order, so the names are sorted before they are
    // compared as a list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(FileOperationsTest, FreeNamesCountUpBesideTheName) {
  const std::string d = Folder("d");
  EXPECT_EQ(FreeNameIn(d, "plan.tif"), "plan.tif");
  Write("d/plan.tif", "a");
  EXPECT_EQ(FreeNameIn(d, "plan.tif"), "plan (2).tif");
  Write("d/plan (2).tif", "b");
  EXPECT_EQ(FreeNameIn(d, "plan.tif"), "plan (3).tif");
  Write("d/README", "c");
  // Without a dot there is no extension, so the number goes to the end of the name.
  EXPECT_EQ(FreeNameIn(d, "README"), "README (2)");
  Write("d/.profile", "c");
  // A dot at position 0 marks a hidden file, not an extension, so the name is not split there.
  EXPECT_EQ(FreeNameIn(d, ".profile"), ".profile (2)");
  // The split is at the last dot: the stem is "plan.tar" and the extension ".gz".
  Write("d/plan.tar.gz", "c");
  EXPECT_EQ(FreeNameIn(d, "plan.tar.gz"), "plan.tar (2).gz");
}

TEST_F(FileOperationsTest, RenameNeverReplacesAndRefusesPaths) {
  Folder("d");
  const std::string a = Write("d/a.txt", "A");
  Write("d/b.txt", "B");
  // The first candidate "b.txt" is taken and gives EEXIST, so the move goes on to "b (2).txt".
  TFileOpResult r = RenameInFolder(a, "b.txt");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(r.Target, Path("d/b (2).txt"));
  EXPECT_EQ(Content(Path("d/b.txt")), "B");
  EXPECT_EQ(Content(Path("d/b (2).txt")), "A");
  EXPECT_FALSE(fs::exists(a));
  // These names are refused before the source is looked at. A "/" would turn the rename into a
  // move to another folder.
  for (const char* bad : {"", ".", "..", "../x.txt", "sub/x.txt"}) {
    r = RenameInFolder(Path("d/b.txt"), bad);
    EXPECT_FALSE(r.Ok) << bad;
    EXPECT_FALSE(r.Error.empty()) << bad;
    EXPECT_EQ(Content(Path("d/b.txt")), "B");
  }
  r = RenameInFolder(Path("d/b.txt"), "c.txt");
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(Content(Path("d/c.txt")), "B");
  EXPECT_FALSE(RenameInFolder(Path("d/none.txt"), "x.txt").Ok);
}

TEST_F(FileOperationsTest, DeleteGoesToTheTrashOrForGood) {
  Folder("d");
  const std::string a = Write("d/a.tif", "A");
  TFileOpResult r = DeleteFileOrFolder(a, false);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_FALSE(fs::exists(a));
  ASSERT_FALSE(r.Target.empty());
  EXPECT_EQ(Content(r.Target), "A");
  // Target is the path inside the trash, where the file lies in the subfolder "files".
  EXPECT_EQ(fs::path(r.Target).parent_path(), fs::path(GetTrashFolder()) / "files");
  fs::remove(r.Target);
  const std::string b = Write("d/b.tif", "B");
  r = DeleteFileOrFolder(b, true);
  ASSERT_TRUE(r.Ok);
  EXPECT_FALSE(fs::exists(b));
  // A folder only when it is empty.
  Folder("d/sub");
  Write("d/sub/x.tif", "X");
  // Deleting a folder uses rmdir, which fails on one that still has entries, so x.tif survives.
  EXPECT_FALSE(DeleteFileOrFolder(Path("d/sub"), true).Ok);
  EXPECT_TRUE(fs::exists(Path("d/sub/x.tif")));
  // The lstat at the start fails for a missing path, so the trash is not touched.
  EXPECT_FALSE(DeleteFileOrFolder(Path("d/none.tif"), false).Ok);
}

TEST_F(FileOperationsTest, MoveAndCopyFindFreeNamesAndKeepTheOthers) {
  const std::string from = Folder("from"), to = Folder("to");
  const std::string a = Write("from/a.tif", "new");
  Write("to/a.tif", "old");
  // chmod is not subject to the umask, so the source has exactly this mode and the copy can be
  // compared with it.
  chmod(a.c_str(), 0640);
  // A copy keeps the source, its mode and modification time.
  TFileOpResult r = MoveOrCopyIntoFolder(a, to, true);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_TRUE(r.Copied);
  EXPECT_EQ(r.Target, to + "/a (2).tif");
  EXPECT_EQ(Content(to + "/a.tif"), "old");
  EXPECT_EQ(Content(r.Target), "new");
  EXPECT_EQ(Content(a), "new");
  struct stat sa, sc;
  ASSERT_EQ(stat(a.c_str(), &sa), 0);
  ASSERT_EQ(stat(r.Target.c_str(), &sc), 0);
  EXPECT_EQ(sc.st_mode & 07777, 0640u);
  EXPECT_EQ(sc.st_mtim.tv_sec, sa.st_mtim.tv_sec);
  // A move takes the next free name.
  r = MoveOrCopyIntoFolder(a, to, false);
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_FALSE(r.Copied);
  // "a.tif" and the "a (2).tif" of the copy above are both taken, so the third candidate is the
  // first free one.
  EXPECT_EQ(r.Target, to + "/a (3).tif");
  EXPECT_FALSE(fs::exists(a));
  // The numbered names come first because a space sorts before a dot.
  EXPECT_EQ(Names(to), (std::vector<std::string>{"a (2).tif", "a (3).tif", "a.tif"}));
  // Into its own folder nothing happens.
  r = MoveOrCopyIntoFolder(to + "/a.tif", to, false);
  // The folder is recognised by device and inode, and the result comes back in its initial state:
  // neither Ok nor an error to show.
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Error.empty());
  EXPECT_EQ(Content(to + "/a.tif"), "old");
  EXPECT_TRUE(Names(from).empty());
}

TEST_F(FileOperationsTest, ACancelledCopyLeavesNothing) {
  const std::string to = Folder("to");
  Folder("from");
  const std::string big = Path("from/big.tif");
  // The temporary string lives until the end of the full expression, so its data stays valid
  // during the call.
  ASSERT_TRUE(test_support::WriteBinaryFile(big, std::string(3 << 20, 'x').data(), 3 << 20));
  int calls = 0;
  TFileOpResult r = MoveOrCopyIntoFolder(big, to, true, [&](int64_t done, int64_t total) {
    EXPECT_EQ(total, 3 << 20);
    ++calls;
    // Lets the copy go on below 1 MiB of the 3 MiB and then asks it to stop. At least two calls
    // therefore mean that one report was accepted before a later one cancelled.
    return done < (1 << 20);
  });
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Cancelled);
  EXPECT_GE(calls, 2);
  EXPECT_TRUE(Names(to).empty());
  EXPECT_TRUE(fs::exists(big));
}

// A folder on another file system than the test's folder: /dev/shm when
// it is one, else a tmpfs mounted for the test (as root).
class OtherFileSystem {
 public:
  // When neither way works folder_ stays empty, which the caller must check before using it.
  // Mounting a tmpfs needs the rights to do so.
  explicit OtherFileSystem(const std::string& near) {
    struct stat a, b;
    if (stat("/dev/shm", &b) == 0 && stat(near.c_str(), &a) == 0 && a.st_dev != b.st_dev &&
        access("/dev/shm", W_OK) == 0) {
      // mkdtemp replaces the six X in place, so it needs a writable buffer and the string then
      // holds the real path.
      std::string pattern = "/dev/shm/mero-move-XXXXXX";
      if (mkdtemp(pattern.data())) folder_ = pattern;
      return;
    }
    std::string pattern = near + "/mnt-XXXXXX";
    if (mkdtemp(pattern.data()) && mount("tmpfs", pattern.c_str(), "tmpfs", 0, "size=16m") == 0) {
      folder_ = pattern;
      mounted_ = true;
    }
  }
  // The order matters: contents first, then the mount, then the folder itself, because rmdir fails
  // on a folder that is not empty or still a mount point.
  ~OtherFileSystem() {
    if (folder_.empty()) return;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder_, ec)) fs::remove_all(e.path(), ec);
    if (mounted_) umount(folder_.c_str());
    rmdir(folder_.c_str());
  }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

TEST_F(FileOperationsTest, AMoveAcrossFileSystemsCopiesChecksAndRemoves) {
  OtherFileSystem other(dir);
  ASSERT_FALSE(other.Folder().empty())
      << "no second file system: neither /dev/shm nor a tmpfs mount is available";
  const std::string to = other.Folder();
  // On a single file system a plain rename would do, and the test would say nothing about copying
  // and removing.
  ASSERT_FALSE(SameFileSystem(dir, to));
  Folder("from");
  const std::string a = Write("from/a.tif", "moved");
  Write("from/b.tif", "b");
  ASSERT_TRUE(test_support::WriteBinaryFile(to + "/a.tif", "there", 5));
  // Across file systems a drop copies unless Shift is held; Ctrl copies.
  EXPECT_TRUE(DropCopies(a, to, false, false));
  EXPECT_FALSE(DropCopies(a, to, false, true));
  EXPECT_TRUE(DropCopies(a, to, true, true));
  // On the same file system the keys decide alone: no key moves, Ctrl copies.
  EXPECT_FALSE(DropCopies(a, Path("from"), false, false));
  EXPECT_TRUE(DropCopies(a, Path("from"), true, false));
  // The start value -1 tells a callback that was not called from one that reported 0 bytes.
  int64_t last = -1;
  TFileOpResult r = MoveOrCopyIntoFolder(a, to, false, [&](int64_t done, int64_t) {
    last = done;
    return true;
  });
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_FALSE(r.Copied);
  EXPECT_EQ(r.Target, to + "/a (2).tif");
  // "moved" has five bytes, so the last report covers the whole file.
  EXPECT_EQ(last, 5);
  EXPECT_EQ(Content(r.Target), "moved");
  EXPECT_EQ(Content(to + "/a.tif"), "there");
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(Names(to), (std::vector<std::string>{"a (2).tif", "a.tif"}));
}

}  // namespace browser_file_operations_test
