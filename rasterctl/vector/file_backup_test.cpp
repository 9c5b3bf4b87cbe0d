/*
 * Checks that keeping a backup copies the right content under the right name and leaves everything
 * else alone. The first test plants something at the backup name inside a sticky folder, runs Keep
 * and then inspects the name used, the backup, the source and a separate victim file. Where the
 * planted entry must survive, it keeps a second backup to see which name is taken. The second test
 * reaches the source through a symbolic link.
 */
#include "rasterctl/vector/file_backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/other_user_test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadBinaryFile;
using test_support::WriteBinaryFile;

// Opening for reading follows links, so a matching text alone does not show that the backup is a
// real file; the tests ask is_symlink separately.
std::string Text(const std::string& path) {
  const auto bytes = ReadBinaryFile(path);
  return std::string(bytes.begin(), bytes.end());
}

bool WriteText(const std::string& path, const std::string& text) {
  return WriteBinaryFile(path, text.data(), text.size());
}

// What stands at the backup name before the save, who put it there, and
// the name the backup then takes; whatever is not replaced stays as it was.
TEST(FileBackupTest, TheBackupTakesItsNameOrTheFirstFreeOne) {
  // One row per situation. The planter gets both paths because a planted link has to point at the
  // victim file, so that a write through the link would show up there.
  struct Case {
    const char* what;
    bool by_other_user;
    std::function<bool(const std::string& at, const std::string& victim)> plant;
    const char* used;  // file name of the backup
    bool planted_stays;
  } const cases[] = {
      {"nothing", false, [](auto&, auto&) { return true; }, "plan.~km", false},
      {"an older backup", false, [](auto& at, auto&) { return WriteText(at, "älter"); }, "plan.~km",
       false},
      {"an own link", false,
       [](auto& at, auto& victim) { return symlink(victim.c_str(), at.c_str()) == 0; }, "plan.~km",
       false},
      {"a folder", false, [](auto& at, auto&) { return mkdir(at.c_str(), 0755) == 0; },
       "plan.1.~km", true},
      {"another user's file", true, [](auto& at, auto&) { return WriteText(at, "fremd"); },
       "plan.1.~km", true},
      {"another user's link", true,
       [](auto& at, auto& victim) { return symlink(victim.c_str(), at.c_str()) == 0; },
       "plan.1.~km", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.by_other_user && !test_support::CanActAsOtherUser()) continue;
    test_support::CTempFolder temp("mero-backup");
    // Mode 01777 lets another user create entries here, while the sticky bit keeps this user from
    // removing or renaming them.
    const std::string shared = test_support::MakeSharedFolder(temp.Path(), "tmp", 01777);
    ASSERT_FALSE(shared.empty());
    const std::string victim = temp.File("privat.txt");
    ASSERT_TRUE(WriteText(victim, "geheim"));
    const std::string file = shared + "/plan.kmd";
    const std::string at = shared + "/plan.~km";
    ASSERT_TRUE(WriteText(file, "inhalt"));
    const auto plant = [&] { return c.plant(at, victim); };
    ASSERT_TRUE(c.by_other_user ? test_support::RunAsOtherUser(plant) : plant());
    // The result is ignored because in the first case nothing stands at the name. The value is
    // read only for rows whose planted entry stays.
    struct stat before {};
    lstat(at.c_str(), &before);

    // Declared after the temporary folder and so destroyed before it: the destructor joins the
    // removal thread while the folder still exists.
    TFileBackup backup;
    std::string error;
    ASSERT_TRUE(backup.Keep(file, ".~km", &error)) << error;
    EXPECT_EQ(backup.UsedName(), shared + "/" + c.used);
    EXPECT_EQ(Text(backup.UsedName()), "inhalt");
    EXPECT_FALSE(fs::is_symlink(backup.UsedName()));
    EXPECT_EQ(Text(victim), "geheim");
    EXPECT_EQ(Text(file), "inhalt");
    if (c.planted_stays) {
      struct stat after;
      ASSERT_EQ(lstat(at.c_str(), &after), 0);
      // An equal inode number shows that the entry itself stayed, not merely something of the same
      // kind under that name.
      EXPECT_EQ(after.st_ino, before.st_ino);
      // The next backup replaces the own one under the free name.
      ASSERT_TRUE(WriteText(file, "neuer"));
      TFileBackup again;
      ASSERT_TRUE(again.Keep(file, ".~km", &error)) << error;
      EXPECT_EQ(again.UsedName(), shared + "/" + c.used);
      EXPECT_EQ(Text(again.UsedName()), "neuer");
      // Shows that the numbering stops at the user's own older backup instead of growing with each
      // save.
      EXPECT_FALSE(fs::exists(shared + "/plan.2.~km"));
    }
  }
}

// The file itself reached through a link of its owner: the backup is a
// copy of its content, not a second name of the link.
TEST(FileBackupTest, AFileReachedThroughALinkIsCopied) {
  test_support::CTempFolder temp("mero-backup");
  const std::string target = temp.File("ziel.kmd");
  ASSERT_TRUE(WriteText(target, "inhalt"));
  ASSERT_EQ(symlink(target.c_str(), temp.File("plan.kmd").c_str()), 0);
  ASSERT_TRUE(KeepBackupOf(temp.File("plan.kmd"), ".~km"));
  // A hard link made to the link itself would be a symbolic link again and fail here.
  EXPECT_FALSE(fs::is_symlink(temp.File("plan.~km")));
  EXPECT_EQ(Text(temp.File("plan.~km")), "inhalt");
}

}  // namespace
