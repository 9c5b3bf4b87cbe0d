// What the zip tests share: a test with a private folder (ZipTest) and the
// public unzip tool's view of an archive (UnzipListing, UnzipTest).
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "mero/services/file_test_support.h"

namespace zip_test {

// A test with a fresh folder of its own.
class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }
  TestFolder dir_;
};

// False (with a failure) when the unzip tool is missing.
inline bool RequireUnzip() {
  if (HaveTool("unzip")) return true;
  ADD_FAILURE() << "unzip is not installed (Debian package unzip, see tools/packages.txt)";
  return false;
}

// The names that `unzip -l` lists; a listing unzip refuses fails the test.
inline std::set<std::string> UnzipListing(const std::string& archive) {
  if (!RequireUnzip()) return {};
  int status = 0;
  const std::string out = RunTool({"unzip", "-l", archive}, &status);
  EXPECT_EQ(status, 0) << out;
  std::set<std::string> names;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // "   length  date   time   name": the name starts at column 30.
    if (line.size() > 30 && line.find(':') != std::string::npos && line[0] == ' ') {
      names.insert(line.substr(30));
    }
  }
  return names;
}

// Exit status of `unzip -t` (0: every entry tests fine).
inline int UnzipTest(const std::string& archive, const std::string& password = std::string()) {
  if (!RequireUnzip()) return -1;
  int status = 0;
  std::vector<std::string> argv{"unzip", "-t"};
  if (!password.empty()) argv.insert(argv.end(), {"-P", password});
  argv.push_back(archive);
  RunTool(argv, &status);
  return status;
}

}  // namespace zip_test
