// The layer order of the tree: every include of a product source (not of
// tests, test helpers or fuzz entries) names a header of its own folder or
// of a folder it rests on, directly or through others. The order is the
// table "Layer order" of README.md, read here; a folder that the table does
// not name, a table that names an unknown folder or goes round in a circle,
// and an include that goes up or across fail.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder of each row and the folders it rests on.
using LayerTable = std::map<std::string, std::set<std::string>>;

// The folders that hold product sources.
const char* const kProductRoots[] = {"platform",  "resources", "texterkennung", "mero",
                                     "rasterctl", "convert",   "uninstall"};

fs::path SourceDir() {
  const char* dir = std::getenv("MERO_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path();
}

std::vector<std::string> BacktickedNames(const std::string& cell) {
  std::vector<std::string> names;
  static const std::regex kName("`([^`]+)`");
  for (std::sregex_iterator it(cell.begin(), cell.end(), kName), end; it != end; ++it)
    names.push_back((*it)[1]);
  return names;
}

// The rows of the table below the heading "### Layer order" (up to the
// first line after it that is not a table row); "folder | rests on".
LayerTable ReadLayerTable(std::istream& readme, std::string* error) {
  LayerTable table;
  std::string line;
  bool inSection = false, inTable = false;
  while (std::getline(readme, line)) {
    if (!inSection) {
      inSection = line == "### Layer order";
      continue;
    }
    if (line.rfind('|', 0) != 0) {
      if (inTable) break;
      continue;
    }
    inTable = true;
    const std::size_t split = line.find('|', 1);
    if (split == std::string::npos) continue;
    const std::vector<std::string> folder = BacktickedNames(line.substr(1, split - 1));
    if (folder.size() != 1) continue;  // the header and its rule
    if (table.count(folder[0])) *error += "the table names " + folder[0] + " twice\n";
    std::set<std::string>& below = table[folder[0]];
    for (const std::string& name : BacktickedNames(line.substr(split + 1))) below.insert(name);
  }
  if (table.empty()) *error += "README.md holds no table under \"### Layer order\"\n";
  return table;
}

// Every folder each folder reaches through the table; errors for unknown
// names and circles.
LayerTable Reachable(const LayerTable& table, std::string* error) {
  LayerTable reach;
  for (const auto& [folder, below] : table) {
    for (const std::string& name : below)
      if (!table.count(name)) *error += folder + " rests on " + name + ", which has no row\n";
    std::set<std::string>& seen = reach[folder];
    std::vector<std::string> open(below.begin(), below.end());
    while (!open.empty()) {
      const std::string next = open.back();
      open.pop_back();
      if (!seen.insert(next).second) continue;
      if (auto it = table.find(next); it != table.end())
        open.insert(open.end(), it->second.begin(), it->second.end());
    }
    if (seen.count(folder)) *error += folder + " rests on itself through others\n";
  }
  return reach;
}

// The row a folder of the tree belongs to: the longest row that is the
// folder or holds it; empty when none does.
std::string RowOf(const LayerTable& table, const std::string& folder) {
  std::string best;
  for (const auto& row : table) {
    const std::string& name = row.first;
    const bool holds =
        folder == name || (folder.size() > name.size() &&
                           folder.compare(0, name.size(), name) == 0 && folder[name.size()] == '/');
    if (holds && name.size() > best.size()) best = name;
  }
  return best;
}

bool IsProductSource(const fs::path& file) {
  const std::string name = file.filename().string();
  const std::string ext = file.extension().string();
  if (ext != ".cpp" && ext != ".h") return false;
  for (const char* suffix : {"_test.cpp", "_test_support.cpp", "_test_support.h", "_fuzz.cpp"})
    if (name.size() >= std::string(suffix).size() &&
        name.compare(name.size() - std::string(suffix).size(), std::string::npos, suffix) == 0)
      return false;
  return true;
}

// The header of a line '#include "folder/name.h"' (blanks allowed around
// '#'); empty for any other line.
std::string QuotedInclude(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return {};
  const std::size_t end = line.find('"', at + 1);
  return end == std::string::npos ? std::string() : line.substr(at + 1, end - at - 1);
}

// The problems of the product sources below root: includes that go up or
// across, and folders without a row.
std::string CheckIncludes(const fs::path& root, const LayerTable& table, const LayerTable& reach) {
  std::string problems;
  std::set<std::string> unplaced;
  for (const char* top : kProductRoots) {
    if (!fs::exists(root / top)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file() || !IsProductSource(entry.path())) continue;
      const std::string file = entry.path().lexically_relative(root).generic_string();
      const std::string folder =
          entry.path().parent_path().lexically_relative(root).generic_string();
      const std::string row = RowOf(table, folder);
      if (row.empty()) {
        unplaced.insert(folder);
        continue;
      }
      std::ifstream in(entry.path());
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string header = QuotedInclude(line);
        const std::size_t slash = header.rfind('/');
        if (slash == std::string::npos) continue;  // beside the file, or generated
        const std::string target = RowOf(table, header.substr(0, slash));
        if (target.empty() || target == row || reach.at(row).count(target)) continue;
        problems += file + ":" + std::to_string(number) + " includes " + header + ", but " + row +
                    " does not rest on " + target + "\n";
      }
    }
  }
  for (const std::string& folder : unplaced)
    problems += "the layer table has no row for " + folder + "\n";
  return problems;
}

LayerTable TableOf(const std::string& text, std::string* error) {
  std::istringstream in(text);
  return ReadLayerTable(in, error);
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(LayerOrder, EveryProductIncludeFollowsTheReadmeTable) {
  const fs::path root = SourceDir();
  ASSERT_FALSE(root.empty()) << "MERO_SOURCE_DIR is not set";
  std::ifstream readme(root / "README.md");
  ASSERT_TRUE(readme) << "README.md cannot be read";
  std::string error;
  const LayerTable table = ReadLayerTable(readme, &error);
  const LayerTable reach = Reachable(table, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(CheckIncludes(root, table, reach), "");
}

// A small tree of its own shows each fault the check finds.
class LayerOrderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "layer_order_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override { fs::remove_all(m_root); }

  std::string Check(const std::string& readme) {
    std::string error;
    const LayerTable table = TableOf(readme, &error);
    const LayerTable reach = Reachable(table, &error);
    return error + CheckIncludes(m_root, table, reach);
  }

  fs::path m_root;
};

const char kSmallTable[] =
    "## Layout\n\n### Layer order\n\n| folder | rests on |\n|---|---|\n"
    "| `platform/win` | |\n| `platform/ui` | `platform/win` |\n"
    "| `mero/services` | `platform/ui` |\n| `mero/panes` | `mero/services` |\n"
    "| `mero/documents` | `mero/services` |\n| `uninstall` | `platform/ui` |\n\nText after it.\n";

TEST_F(LayerOrderFixture, IncludesDownwardAndThroughLayersPass) {
  WriteFile(m_root / "mero/documents/a.cpp",
            "#include \"mero/documents/a.h\"\n#include \"mero/services/s.h\"\n"
            "#include \"platform/win/w.h\"\n#include <QString>\n#include \"version.h\"\n");
  WriteFile(m_root / "platform/ui/sub/b.h", "#include \"platform/win/w.h\"\n");
  EXPECT_EQ(Check(kSmallTable), "");
}

TEST_F(LayerOrderFixture, AnIncludeUpOrAcrossFailsWithItsPlace) {
  struct Case {
    const char* file;
    const char* include;
    const char* message;
  };
  const Case cases[] = {
      {"platform/win/up.cpp", "mero/services/s.h",
       "platform/win/up.cpp:2 includes mero/services/s.h, but platform/win does not rest on "
       "mero/services\n"},
      {"mero/documents/across.h", "mero/panes/p.h",
       "mero/documents/across.h:2 includes mero/panes/p.h, but mero/documents does not rest on "
       "mero/panes\n"},
      {"uninstall/across.cpp", "mero/services/s.h",
       "uninstall/across.cpp:2 includes mero/services/s.h, but uninstall does not rest on "
       "mero/services\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(m_root);
    WriteFile(m_root / c.file, std::string("// x\n#include \"") + c.include + "\"\n");
    EXPECT_EQ(Check(kSmallTable), c.message) << c.file;
  }
}

TEST_F(LayerOrderFixture, TestsAndFuzzEntriesMayReachHigher) {
  for (const char* name : {"w_test.cpp", "w_test_support.h", "w_test_support.cpp", "w_fuzz.cpp"})
    WriteFile(m_root / "platform/win" / name, "#include \"mero/panes/p.h\"\n");
  EXPECT_EQ(Check(kSmallTable), "");
}

TEST_F(LayerOrderFixture, AFolderWithoutARowFails) {
  WriteFile(m_root / "mero/shell/s.cpp", "#include \"mero/services/s.h\"\n");
  EXPECT_EQ(Check(kSmallTable), "the layer table has no row for mero/shell\n");
}

TEST_F(LayerOrderFixture, ATableWithACircleOrAnUnknownFolderFails) {
  const std::string circle =
      "### Layer order\n\n| folder | rests on |\n|---|---|\n"
      "| `platform/win` | `platform/ui` |\n| `platform/ui` | `platform/win`, `platform/gone` |\n";
  EXPECT_EQ(Check(circle),
            "platform/ui rests on platform/gone, which has no row\n"
            "platform/ui rests on itself through others\n"
            "platform/win rests on itself through others\n");
  EXPECT_EQ(Check("## Layout\n| `platform/win` | |\n"),
            "README.md holds no table under \"### Layer order\"\n");
}

}  // namespace
