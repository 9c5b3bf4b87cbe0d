// TTempFolderTest, the fixture of the raster tests that work with files: a
// private temporary folder (removed with all it holds after the test) and
// helpers to name, write and read files in it. Fixtures of test suites that
// span several test files derive from it here, so that every file of the
// suite uses the same fixture class.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/core/engine_context.h"

class TTempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.IsValid());
    dir = folder_.Path();
  }
  // The path of a file in the folder.
  std::string Path(const std::string& name) const { return folder_.File(name); }
  // Writes the bytes as the file (replacing it) and returns its path.
  std::string Write(const std::string& name, const std::string& data) const {
    const std::string path = Path(name);
    EXPECT_TRUE(test_support::WriteBinaryFile(path, data.data(), data.size())) << path;
    return path;
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& data) const {
    const std::string path = Path(name);
    EXPECT_TRUE(test_support::WriteBinaryFile(path, data)) << path;
    return path;
  }
  // The whole file; empty when it cannot be read.
  std::string Read(const std::string& name) const { return test_support::ReadText(Path(name)); }

  test_support::CTempFolder folder_{"mero-raster"};
  std::string dir;
};

// TEngineFolderTest: the folder and an engine context of the test's own that
// shows no messages and keeps grey and colour rasters (up to 128 MB) in
// memory, for the tests that read and write raster files.
class TEngineFolderTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    engine_.SilentMessages = true;
    engine_.RasterSettings.MaxColorMB = 128;
  }
  // The path of a file in the folder (as Path).
  std::string File(const std::string& name) const { return Path(name); }

  TRasterEngine engine_;
};

// The file tests of the core folder.
class RasterFilesTest : public TTempFolderTest {};
