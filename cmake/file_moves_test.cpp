// The one move and the one copy of files: product code moves a file only
// through MoveFileSafely (platform/win/file_move.h) and copies one only
// through CopyFileSafely (platform/win/file_copy.h), which never leave a
// half-written file under its final name nor replace one unasked. This
// reads every product source (not tests, test helpers or fuzz entries) and
// fails on another rename or copy of a file: rename( in any spelling
// (std::rename, ::rename, std::filesystem::rename, QFile::rename, a
// member .rename), renameat and renameat2, std::filesystem::copy_file,
// QFile::copy, sendfile and copy_file_range. The files of the two and the
// safe writer they stand on are the only places where these are called.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "cmake/product_sources_test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::IsProductSource;
using test_support::kProductRoots;
using test_support::SourceDir;

// Where the moves and copies themselves are written.
const std::set<std::string> kOwnFiles = {"platform/win/file_move.cpp", "platform/win/file_copy.cpp",
                                         "platform/win/safe_file.cpp"};

// The line without its string and character literals and its comment
// ("//" to the end; a "/* */" on one line as well).
std::string CodeOf(const std::string& line) {
  static const std::regex kLiteral(R"("(\\.|[^"\\])*"|'(\\.|[^'\\])*')");
  static const std::regex kBlock(R"(/\*.*?\*/)");
  std::string code = std::regex_replace(line, kLiteral, "\"\"");
  code = std::regex_replace(code, kBlock, " ");
  const std::size_t comment = code.find("//");
  return comment == std::string::npos ? code : code.substr(0, comment);
}

// What the line calls that moves or copies a file; empty when nothing.
std::string ForbiddenCall(const std::string& line) {
  static const std::regex kCall(
      R"(\b(rename(at2?)?|copy_file|copy_file_range|sendfile)\s*\(|\bQFile\s*::\s*copy\s*\()");
  // Most lines name none of them: only those that might are looked into.
  bool might = false;
  for (const char* word : {"rename", "copy", "sendfile"})
    might = might || line.find(word) != std::string::npos;
  if (!might) return {};
  std::smatch found;
  const std::string code = CodeOf(line);
  if (!std::regex_search(code, found, kCall)) return {};
  std::string call = found[0];
  call.erase(call.find_last_not_of(" \t(") + 1);
  return call;
}

// The product sources below root that rename or copy files themselves.
std::string CheckMovesAndCopies(const fs::path& root) {
  std::string problems;
  std::set<std::string> files;
  for (const char* top : kProductRoots) {
    if (!fs::exists(root / top)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top))
      if (entry.is_regular_file() && IsProductSource(entry.path()))
        files.insert(entry.path().lexically_relative(root).generic_string());
  }
  for (const std::string& file : files) {
    if (kOwnFiles.count(file)) continue;
    std::ifstream in(root / file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      const std::string call = ForbiddenCall(line);
      if (!call.empty())
        problems += file + ":" + std::to_string(number) + " calls " + call +
                    "; files move through MoveFileSafely and are copied through "
                    "CopyFileSafely\n";
    }
  }
  return problems;
}

TEST(FileMoves, ProductCodeMovesAndCopiesOnlyThroughTheTwo) {
  const fs::path root = SourceDir();
  ASSERT_FALSE(root.empty()) << "MERO_SOURCE_DIR is not set";
  ASSERT_TRUE(fs::exists(root / "platform/win/file_move.cpp"));
  EXPECT_EQ(CheckMovesAndCopies(root), "");
}

class FileMovesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "file_moves_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override { fs::remove_all(m_root); }
  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((m_root / file).parent_path());
    std::ofstream(m_root / file) << text;
  }

  fs::path m_root;
};

// Each spelling of a rename or copy is found with its place.
TEST_F(FileMovesFixture, EveryOtherRenameOrCopyFailsWithItsPlace) {
  struct Case {
    const char* line;
    const char* call;
  };
  const Case cases[] = {
      {"  std::filesystem::copy_file(a, b, ec);", "copy_file"},
      {"  fs::copy_file (a, b);", "copy_file"},
      {"  if (!QFile::copy(path, temp)) return;", "QFile::copy"},
      {"  std::filesystem::rename(a, b, ec);", "rename"},
      {"  fs::rename(a, b);", "rename"},
      {"  if (rename(a.c_str(), b.c_str()) != 0) {", "rename"},
      {"  ::rename(a, b);", "rename"},
      {"  std::rename(a, b);", "rename"},
      {"  QFile::rename(fresh, target);", "rename"},
      {"  dir.rename(a, b);", "rename"},
      {"  renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE);", "renameat2"},
      {"  sendfile(out, in, nullptr, size);", "sendfile"},
  };
  for (const Case& c : cases) {
    fs::remove_all(m_root);
    Write("rasterctl/editor/mover.cpp", std::string("// x\n") + c.line + "\n");
    EXPECT_EQ(CheckMovesAndCopies(m_root),
              std::string("rasterctl/editor/mover.cpp:2 calls ") + c.call +
                  "; files move through MoveFileSafely and are copied through CopyFileSafely\n")
        << c.line;
  }
}

// Comments, texts, names that only contain the words, tests and the files
// of the two themselves pass.
TEST_F(FileMovesFixture, CommentsTextsTestsAndTheTwoThemselvesPass) {
  Write("mero/shell/a.cpp",
        "// a rename(2) that replaces\n"
        "  Log(\"rename(\");  /* copy_file( */\n"
        "  ShellRenameFile(engine, a, b);\n"
        "  do_rename(a);\n"
        "  MoveFileSafely(a, b);\n");
  Write("mero/shell/a_test.cpp", "  QFile::copy(a, b);\n");
  Write("mero/shell/a_test_support.h", "  rename(a, b);\n");
  Write("mero/shell/a_fuzz.cpp", "  rename(a, b);\n");
  Write("bench/b.cpp", "  std::filesystem::copy_file(a, b);\n");
  Write("platform/win/file_move.cpp", "  rename(a, b);\n");
  Write("platform/win/safe_file.cpp", "  rename(a, b);\n");
  EXPECT_EQ(CheckMovesAndCopies(m_root), "");
}

}  // namespace
