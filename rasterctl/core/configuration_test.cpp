/*
 * Starts engines on a temporary library and application-data folder and checks the folders,
 * defaults and recent files they end up with. Settings travel through a real "zev.cfg", written
 * either by the fixture from SettingsToBytes or by SaveSettings, and are read back by a fresh
 * engine. Each test makes its own engines, so nothing carries over in memory.
 */
#include "rasterctl/core/configuration.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/win/common_test_support.h"
#include "platform/win/file_modes_test_support.h"
#include "platform/win/safe_file.h"
#include "platform/win/shell_folders.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a writable "lib" and "appdata" below the temporary folder. APPDATA points at the
// latter, so start-up creates its subfolders there and not in the account of whoever runs the
// tests.
class RasterConfigTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    fs::create_directory(dir + "/lib");
    fs::create_directory(dir + "/appdata");
    setenv("APPDATA", (dir + "/appdata").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("APPDATA");
    // One test takes the write permission from this folder; it is given back so that the folder's
    // contents can be deleted again.
    fs::permissions(dir + "/lib", fs::perms::owner_all);
  }
  // Puts the bytes where StartRasterConfiguration looks while "lib" is writable, so it must be
  // called before the engine starts.
  void WriteConfig(const std::vector<uint8_t>& bytes) {
    std::ofstream(dir + "/lib/zev.cfg", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(RasterConfigTest, DefaultsAndFolders) {
  TRasterEngine engine;
  StartRasterConfiguration(engine, dir + "/lib");
  const auto& s = engine.RasterSettings;
  EXPECT_EQ(engine.LibraryFolder, dir + "/lib/");
  EXPECT_EQ(engine.AppDataFolder, dir + "/appdata/Tolvan/Palmet/");
  EXPECT_TRUE(fs::is_directory(engine.AppDataFolder));
  EXPECT_EQ(engine.ConfigFileName, dir + "/lib/zev.cfg");
  EXPECT_EQ(engine.ReadmeCommand, "write \"" + dir + "/lib/readme.rtf\"");
  EXPECT_EQ(s.NewRasterWidth, 640);
  EXPECT_EQ(s.NewRasterHeight, 480);
  EXPECT_EQ(s.NewRasterDpi, 400);
  EXPECT_EQ(s.NewRasterType, 1);
  // The import folder is the application-data folder without its closing slash, unlike
  // engine.AppDataFolder above.
  EXPECT_EQ(s.ImportFolder, dir + "/appdata/Tolvan/Palmet");
  // The user's folders, not the program's nor the system's temporary one.
  const std::string pictures = GetShellFolder("My Pictures");
  const std::string documents = GetShellFolder("Personal");
  const std::string home = WithoutTrailingSlash(GetHomeFolder());
  // The expected value depends on the machine: where the platform's folder does not exist, the
  // home folder stands in for it.
  EXPECT_EQ(s.Batch.SourceFolder, fs::is_directory(pictures) ? pictures : home);
  EXPECT_EQ(s.Batch.TargetFolder, fs::is_directory(documents) ? documents : home);
  EXPECT_EQ(s.IndexTargetFolder, s.Batch.TargetFolder + "/");
  // Without a definition in the program's folder the user's own.
  EXPECT_EQ(s.IndexTemplateFile, engine.AppDataFolder + "zevind_d.txt");
  std::ofstream(dir + "/lib/zevind_d.txt") << "Nr\r\n";
  // The template file is chosen while the defaults are set, so the new definition shows only in an
  // engine started after it was written. s still refers to the first engine.
  TRasterEngine second;
  StartRasterConfiguration(second, dir + "/lib");
  EXPECT_EQ(second.RasterSettings.IndexTemplateFile, dir + "/lib/zevind_d.txt");
  EXPECT_EQ(s.TableColumnWidths[31], 64);
  EXPECT_EQ(s.DigitizerBlockA[0], 128);
  EXPECT_FALSE(fs::exists(dir + "/lib/zev.$$$"));
}

TEST_F(RasterConfigTest, FileOfWrongSizeOrTagIsIgnored) {
  TRasterSettings s;
  // 50 differs from the default of 75, so the quality alone tells whether the file was taken or
  // ignored.
  s.JpegQuality = 50;
  std::vector<uint8_t> good = SettingsToBytes(s);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int expected_quality;
  };
  // A good file has 5530 bytes; one byte less or one more is enough to have it ignored.
  std::vector<uint8_t> short_file(good.begin(), good.end() - 1);
  std::vector<uint8_t> long_file = good;
  long_file.push_back(0);
  std::vector<uint8_t> bad_length = good;
  bad_length[0] = 5;
  std::vector<uint8_t> bad_tag = good;
  bad_tag[6] = '1';
  const Case cases[] = {{"good", good, 50},
                        {"5529 bytes", short_file, 75},
                        {"5531 bytes", long_file, 75},
                        {"first byte", bad_length, 75},
                        {"tag", bad_tag, 75}};
  for (const auto& c : cases) {
    WriteConfig(c.bytes);
    TRasterEngine engine;
    StartRasterConfiguration(engine, dir + "/lib");
    EXPECT_EQ(engine.RasterSettings.JpegQuality, c.expected_quality) << c.what;
  }
}

TEST_F(RasterConfigTest, SaveAndLoadRoundTripWithRecentFiles) {
  TRasterEngine engine;
  StartRasterConfiguration(engine, dir + "/lib");
  engine.RasterSettings.PenWidth = 9;
  // Added second, "/b.tif" stands first in the list, and that order has to survive the four slots
  // of the file.
  AddRecentFile(engine, "/a.tif", true);
  AddRecentFile(engine, "/b.tif", true);
  std::string error;
  ASSERT_TRUE(SaveSettings(engine, &error)) << error;
  EXPECT_EQ(fs::file_size(engine.ConfigFileName), 5530u);
  TRasterEngine again;
  StartRasterConfiguration(again, dir + "/lib");
  EXPECT_EQ(again.RasterSettings.PenWidth, 9);
  EXPECT_EQ(again.RecentFileList, (std::vector<std::string>{"/b.tif", "/a.tif"}));
}

TEST_F(RasterConfigTest, ReadOnlyLibraryFolderUsesAppData) {
  // The folder's mode binds root too here.
  const std::string lib = dir + "/lib";
  // Reading and entering the folder stay allowed, so only the write check of InitFolders can fail
  // and send the configuration to the application-data folder.
  fs::permissions(lib, fs::perms::owner_read | fs::perms::owner_exec);
  TRasterEngine engine;
  {
    // Root normally passes over mode bits, which would make the folder look writable. The object
    // lives just for the start-up, where the check is made.
    const test_support::TFileModesBind modes;
    ASSERT_TRUE(modes.Binds());
    StartRasterConfiguration(engine, lib);
  }
  EXPECT_EQ(engine.ConfigFolder, engine.AppDataFolder);
  EXPECT_EQ(engine.ConfigFileName, engine.AppDataFolder + "zev.cfg");
  EXPECT_FALSE(fs::exists(lib + "/zev.$$$"));
  EXPECT_FALSE(fs::exists(engine.AppDataFolder + "zev.$$$"));
}

TEST_F(RasterConfigTest, RecentFileList) {
  TRasterEngine engine;
  for (const char* n : {"/1", "/2", "/3", "/4"}) AddRecentFile(engine, n, true);
  EXPECT_EQ(engine.RecentFileList, (std::vector<std::string>{"/4", "/3", "/2", "/1"}));
  AddRecentFile(engine, "/3", true);  // second moves to the front
  EXPECT_EQ(engine.RecentFileList, (std::vector<std::string>{"/3", "/4", "/2", "/1"}));
  AddRecentFile(engine, "/5", true);  // a fifth drops the oldest
  EXPECT_EQ(engine.RecentFileList, (std::vector<std::string>{"/5", "/3", "/4", "/2"}));
  AddRecentFile(engine, "/X", false);  // not in a full list: drops the oldest too
  EXPECT_EQ(engine.RecentFileList, (std::vector<std::string>{"/5", "/3", "/4"}));
  // The list is back at four names here. Removing "/A.tif" takes out "/a.TIF" and leaves three, so
  // no further name is dropped.
  AddRecentFile(engine, "/a.TIF", true);
  AddRecentFile(engine, "/A.tif", false);  // names compare without regard to case
  EXPECT_EQ(engine.RecentFileList, (std::vector<std::string>{"/5", "/3", "/4"}));
}

TEST_F(RasterConfigTest, DigitizerBlocksTravelThroughTheFile) {
  uint8_t a[kDigitizerBlockASize] = {1, 2, 3};
  uint8_t b[kDigitizerBlockBSize] = {9};
  TRasterSettings s;
  s.DigitizerBlockA[0] = 42;
  s.DigitizerBlockB[101] = 7;
  WriteConfig(SettingsToBytes(s));
  TRasterEngine engine;
  // Registered before the start, because LoadSettings looks up the pointers. The file's 42
  // replaces the 1 in a[0] on the copy back.
  SetDigitizerBlocks(engine, a, b);
  StartRasterConfiguration(engine, dir + "/lib");
  EXPECT_EQ(a[0], 42);
  EXPECT_EQ(b[101], 7);
}

}  // namespace
