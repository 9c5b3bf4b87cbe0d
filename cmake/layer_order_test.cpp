// The layer order of the tree: every include of a product source (not of
// tests, test helpers or fuzz entries) names a header of its own folder or
// of a folder it rests on, directly or through others. The order is the
// table "Layer order" of README.md, read here; a folder that the table does
// not name, a table that names an unknown folder or goes round in a circle,
// and an include that goes up or across fail.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/product_sources_test_support.h"
#include "cmake/source_scan_test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::IsProductSource;
using test_support::kProductRoots;
using test_support::SourceDir;

// The folder of each row and the folders it rests on.
using LayerTable = std::map<std::string, std::set<std::string>>;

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

// The header a line includes, in quotes or angle brackets (blanks allowed
// around '#'); empty for any other line.
struct TInclude {
  std::string header;
  bool quoted = false;
};

TInclude IncludeOf(const std::string& line) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return {};
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || (line[at] != '"' && line[at] != '<')) return {};
  const char close = line[at] == '"' ? '"' : '>';
  const std::size_t end = line.find(close, at + 1);
  if (end == std::string::npos) return {};
  return {line.substr(at + 1, end - at - 1), close == '"'};
}

// The first folder of a path inside the tree ("mero" of "mero/panes/a.h").
std::string TopFolder(const std::string& path) {
  return path.substr(0, path.find('/'));
}

// The tree path (relative to root, normalised) of the header an include of
// the file in folder names, as the compiler finds it: a quoted name beside
// the including file first, then below the tree's root, where an angle name
// is looked for alone. Empty for a header outside the tree (the system's, a
// generated one without a folder).
std::string TreePathOf(const fs::path& root, const std::string& folder, const TInclude& include) {
  auto inTree = [&root](const fs::path& relative) -> std::string {
    const std::string path = relative.lexically_normal().generic_string();
    if (path.empty() || path == "." || path.rfind("..", 0) == 0) return {};
    const std::string top = TopFolder(path);
    if (top == path || top == "build") return {};
    for (const char* product : kProductRoots)
      if (top == product) return path;
    std::error_code ec;
    return fs::is_directory(root / top, ec) ? path : std::string();
  };
  if (include.quoted) {
    const fs::path beside = fs::path(folder) / include.header;
    std::error_code ec;
    if (fs::exists(root / beside, ec)) return inTree(beside);
  }
  return inTree(include.header);
}

// The problems of the product sources below root: includes that go up or
// across or reach a folder without a row, and folders without a row.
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
        const TInclude include = IncludeOf(line);
        if (include.header.empty()) continue;
        const std::string header = TreePathOf(root, folder, include);
        const std::size_t slash = header.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string place =
            file + ":" + std::to_string(number) + " includes " + include.header;
        const std::string target = RowOf(table, header.substr(0, slash));
        if (target.empty()) {
          problems +=
              place + ", which lies in " + header.substr(0, slash) + ", a folder without a row\n";
          continue;
        }
        if (target == row || reach.at(row).count(target)) continue;
        problems += place + ", but " + row + " does not rest on " + target + "\n";
      }
    }
  }
  for (const std::string& folder : unplaced)
    problems += "the layer table has no row for " + folder + "\n";
  return problems;
}

// The words of a CMake file's text with comments left out.
std::vector<std::string> CMakeWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool comment = false;
  for (const char c : text) {
    if (comment) {
      comment = c != '\n';
      continue;
    }
    if (c == '#') comment = true;
    if (c == '#' || c == '(' || c == ')' || c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (c == '(' || c == ')') words.emplace_back(1, c);
      continue;
    }
    word += c;
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The libraries one call links ("mero_add_folder(target ... DEPS a b
// PRIVATE_DEPS c ...)" or "target_link_libraries(target INTERFACE a b)"):
// the words after the keywords that name linked libraries, up to the next
// keyword or the closing parenthesis.
struct TLinkCall {
  std::string target;
  std::vector<std::string> links;
  bool folder = false;  // mero_add_folder, not a group of libraries
};

std::vector<TLinkCall> LinkCalls(const std::string& text) {
  static const std::set<std::string> kKeywords = {
      "SHARED",    "AUTOMOC",          "EXCLUDE",   "EXTRA_SOURCES", "DEPS",   "PRIVATE_DEPS",
      "TEST_DEPS", "TEST_ENVIRONMENT", "INTERFACE", "PUBLIC",        "PRIVATE"};
  const std::vector<std::string> words = CMakeWords(text);
  std::vector<TLinkCall> calls;
  for (std::size_t i = 0; i + 2 < words.size(); ++i) {
    const bool folderCall = words[i] == "mero_add_folder";
    const bool interfaceCall =
        words[i] == "target_link_libraries" && i + 3 < words.size() && words[i + 3] == "INTERFACE";
    if ((!folderCall && !interfaceCall) || words[i + 1] != "(") continue;
    TLinkCall call{words[i + 2], {}, folderCall};
    bool linking = interfaceCall;
    for (std::size_t j = i + 3; j < words.size() && words[j] != ")"; ++j) {
      if (kKeywords.count(words[j])) {
        linking = words[j] == "DEPS" || words[j] == "PRIVATE_DEPS" || words[j] == "INTERFACE";
        continue;
      }
      if (linking) call.links.push_back(words[j]);
    }
    calls.push_back(call);
  }
  return calls;
}

// The links of every folder's library that go up or across: each library a
// folder's CMakeLists.txt links through mero_add_folder, when it is the
// library of a folder of the tree (or a group of such libraries), must lie
// in a folder the table lets it rest on.
std::string CheckLinks(const fs::path& root, const LayerTable& table, const LayerTable& reach) {
  std::map<std::string, std::string> folderOfTarget;
  std::map<std::string, std::vector<std::string>> groups;
  std::vector<std::pair<std::string, TLinkCall>> folderCalls;
  for (const char* top : kProductRoots) {
    if (!fs::exists(root / top)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file() || entry.path().filename() != "CMakeLists.txt") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string folder =
          entry.path().parent_path().lexically_relative(root).generic_string();
      for (const TLinkCall& call : LinkCalls(text.str())) {
        if (call.folder) {
          folderOfTarget[call.target] = folder;
          folderCalls.emplace_back(folder, call);
        } else {
          groups[call.target] = call.links;
        }
      }
    }
  }
  std::set<std::string> problems;  // sorted, whatever order the folders were read in
  for (const auto& [folder, call] : folderCalls) {
    const std::string row = RowOf(table, folder);
    if (row.empty()) continue;  // reported with the includes
    std::vector<std::string> open = call.links;
    std::set<std::string> seen;
    while (!open.empty()) {
      const std::string link = open.back();
      open.pop_back();
      if (!seen.insert(link).second) continue;
      if (auto group = groups.find(link); group != groups.end()) {
        open.insert(open.end(), group->second.begin(), group->second.end());
        continue;
      }
      const auto target = folderOfTarget.find(link);
      if (target == folderOfTarget.end()) continue;  // a library from outside the tree
      const std::string targetRow = RowOf(table, target->second);
      if (targetRow.empty() || targetRow == row || reach.at(row).count(targetRow)) continue;
      problems.insert(folder + "/CMakeLists.txt links " + link + ", but " + row +
                      " does not rest on " + targetRow + "\n");
    }
  }
  std::string text;
  for (const std::string& problem : problems) text += problem;
  return text;
}

LayerTable TableOf(const std::string& text, std::string* error) {
  std::istringstream in(text);
  return ReadLayerTable(in, error);
}

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// The include circles inside the folders: a component is a header with its
// source (name.h and name.cpp, tests left out), and it depends on the
// components of its own folder whose headers it includes. Components that
// lie in a circle cannot be built and tested apart from the others of it.
struct TFolderCircles {
  int components = 0;
  int inCircles = 0;
  int largest = 0;
};
struct TCircles {
  int components = 0;
  int inCircles = 0;
  std::vector<std::pair<int, std::string>> largest;  // size, folder
  std::map<std::string, TFolderCircles> folders;
};

TCircles IncludeCircles(const fs::path& root) {
  std::map<std::string, std::map<std::string, std::set<std::string>>> graphs;  // folder
  for (const char* top : kProductRoots) {
    if (!fs::exists(root / top)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file() || !IsProductSource(entry.path())) continue;
      const std::string folder =
          entry.path().parent_path().lexically_relative(root).generic_string();
      const std::string component = entry.path().stem().string();
      std::set<std::string>& uses = graphs[folder][component];
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        const TInclude include = IncludeOf(line);
        if (include.header.empty()) continue;
        const std::string header = TreePathOf(root, folder, include);
        const std::size_t slash = header.rfind('/');
        if (slash == std::string::npos || header.substr(0, slash) != folder) continue;
        const std::string used = fs::path(header).stem().string();
        if (used != component) uses.insert(used);
      }
    }
  }
  TCircles result;
  for (const auto& [folder, graph] : graphs) {
    // Tarjan's strongly connected components.
    std::map<std::string, int> index, low;
    std::set<std::string> onStack;
    std::vector<std::string> stack;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
      index[v] = low[v] = next++;
      stack.push_back(v);
      onStack.insert(v);
      if (auto it = graph.find(v); it != graph.end())
        for (const std::string& w : it->second) {
          if (!graph.count(w)) continue;
          if (!index.count(w)) {
            visit(w);
            low[v] = std::min(low[v], low[w]);
          } else if (onStack.count(w)) {
            low[v] = std::min(low[v], index[w]);
          }
        }
      if (low[v] != index[v]) return;
      int size = 0;
      std::string w;
      do {
        w = stack.back();
        stack.pop_back();
        onStack.erase(w);
        ++size;
      } while (w != v);
      if (size > 1) {
        result.inCircles += size;
        result.largest.emplace_back(size, folder);
        TFolderCircles& own = result.folders[folder];
        own.inCircles += size;
        own.largest = std::max(own.largest, size);
      }
    };
    for (const auto& node : graph) {
      ++result.components;
      ++result.folders[folder].components;
      if (!index.count(node.first)) visit(node.first);
    }
  }
  std::sort(result.largest.rbegin(), result.largest.rend());
  return result;
}

// The mutable state defined at namespace scope (and static members) in the
// product sources: the definitions, the names, and the folders with the most.
struct TMutableState {
  int definitions = 0;
  std::set<std::string> names;
  std::vector<std::pair<int, std::string>> largest;  // most first
  std::vector<std::string> places;                   // "file:line name"
};

TMutableState MutableState(const fs::path& root) {
  TMutableState result;
  std::map<std::string, int> perFolder;
  for (const char* top : kProductRoots) {
    if (!fs::exists(root / top)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file() || !IsProductSource(entry.path())) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const std::string file = entry.path().lexically_relative(root).generic_string();
      const std::string folder = file.substr(0, file.rfind('/'));
      for (const test_support::TStateDefinition& d :
           test_support::MutableStateDefinitions(text.str())) {
        ++result.definitions;
        ++perFolder[folder];
        result.names.insert(folder + " " + d.name);
        result.places.push_back(file + ":" + std::to_string(d.line) + " " + d.name);
      }
    }
  }
  for (const auto& [folder, count] : perFolder) result.largest.emplace_back(count, folder);
  std::sort(result.largest.rbegin(), result.largest.rend());
  std::sort(result.places.begin(), result.places.end());
  return result;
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
  EXPECT_EQ(CheckLinks(root, table, reach), "");

  const TCircles circles = IncludeCircles(root);
  // The first four of a list, most first, as "name (count), ...".
  const auto firstFour = [](const std::vector<std::pair<int, std::string>>& counted) {
    std::string text;
    for (std::size_t i = 0; i < counted.size() && i < 4; ++i)
      text += (i ? ", " : "") + counted[i].second + " (" + std::to_string(counted[i].first) + ")";
    return text;
  };
  const std::string largest = firstFour(circles.largest);
  std::printf("include circles inside folders: %d of %d components (%.1f %%); largest: %s\n",
              circles.inCircles, circles.components,
              circles.components ? 100.0 * circles.inCircles / circles.components : 0.0,
              largest.c_str());
  for (const auto& [folder, own] : circles.folders)
    if (own.inCircles)
      std::printf("  %s: %d of %d components in circles, the largest of %d\n", folder.c_str(),
                  own.inCircles, own.components, own.largest);
  // The folders' circles grow no larger than they are: a folder not named
  // here has none.
  const std::map<std::string, int> kLargestCircle = {
      {"mero/framework", 3},
      {"mero/import", 3},
      {"mero/indexing", 2},
      {"mero/layouts", 4},
      {"mero/panes", 4},
      {"mero/projects", 2},
      {"mero/reports", 4},
      {"mero/script", 2},
      {"mero/services", 4},
      {"mero/shell", 10},
      {"platform/mfc", 2},
      {"platform/registry", 3},
      {"platform/ui", 2},
      {"platform/win", 2},
      {"rasterctl/editor", 3},
      {"rasterctl/ops", 2},
      {"rasterctl/raster", 5},
      {"rasterctl/recognition", 2},
      {"rasterctl/recognition_dialogs", 2},
      {"rasterctl/standalone", 2},
      {"rasterctl/vector", 10},
      {"rasterctl/writers", 3},
  };
  for (const auto& [folder, own] : circles.folders) {
    const auto bound = kLargestCircle.find(folder);
    EXPECT_LE(own.largest, bound == kLargestCircle.end() ? 0 : bound->second)
        << "a larger include circle in " << folder
        << ": move the declarations its components share into a header of their own";
  }

  const TMutableState state = MutableState(root);
  const std::string most = firstFour(state.largest);
  std::printf("mutable state at namespace scope: %d definitions of %zu names; most: %s\n",
              state.definitions, state.names.size(), most.c_str());
  if (std::getenv("MERO_LIST_STATE"))
    for (const std::string& place : state.places) std::printf("  %s\n", place.c_str());
}

TEST(LayerOrder, MutableStateIsToldFromConstantsAndFunctions) {
  const std::string text =
      "#define X(a) int a\n"
      "namespace {\nint g_count = 0;\nconst char* g_name = \"a\";\n"
      "const char* const kName = \"b\";\nconstexpr int kSize = 4; int g_area = int{kSize} * "
      "kSize;\n"
      "static const std::map<int, int> kMap = {{1, 2}};\nstd::vector<int> g_list{1, 2};\n"
      "thread_local std::string t_text;\nextern int g_elsewhere;\nint Count(int a);\n"
      "std::function<void(int)> g_hook;\nIMPLEMENT_DYNAMIC(CFoo, CObject)\nQMutex g_lock;\n"
      "}\nclass CFoo {\n  static int s_made;\n  static inline int s_shown = 0;\n  static const int "
      "kMax = 3;\n  int m_value = 0;\n"
      "  static CFoo& Instance() { static CFoo one; return one; }\n};\n"
      "int CFoo::s_made = 0;\nint Count(int a) { static int calls = 0; return ++calls + a; }\n";
  std::vector<std::string> found;
  for (const test_support::TStateDefinition& d : test_support::MutableStateDefinitions(text))
    found.push_back(d.name + ":" + std::to_string(d.line));
  EXPECT_EQ(found,
            (std::vector<std::string>{"g_count:3", "g_name:4", "g_area:6", "g_list:8", "t_text:9",
                                      "g_hook:12", "g_lock:14", "s_shown:18", "s_made:23"}));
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
    return error + CheckIncludes(m_root, table, reach) + CheckLinks(m_root, table, reach);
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

TEST_F(LayerOrderFixture, EveryFormOfAnIncludeIsHeldToTheTable) {
  struct Case {
    const char* include;
    const char* message;
  };
  const Case cases[] = {
      {"<mero/panes/p.h>",
       "mero/documents/d.cpp:2 includes mero/panes/p.h, but mero/documents does not rest on "
       "mero/panes\n"},
      {"\"../panes/p.h\"",
       "mero/documents/d.cpp:2 includes ../panes/p.h, but mero/documents does not rest on "
       "mero/panes\n"},
      {"\"mero/./panes/p.h\"",
       "mero/documents/d.cpp:2 includes mero/./panes/p.h, but mero/documents does not rest on "
       "mero/panes\n"},
      {"\"mero/services/../panes/p.h\"",
       "mero/documents/d.cpp:2 includes mero/services/../panes/p.h, but mero/documents does not "
       "rest on mero/panes\n"},
      {"  #  include <mero/panes/p.h>",
       "mero/documents/d.cpp:2 includes mero/panes/p.h, but mero/documents does not rest on "
       "mero/panes\n"},
      {"\"bench/b.h\"",
       "mero/documents/d.cpp:2 includes bench/b.h, which lies in bench, a folder without a "
       "row\n"},
      // Beside the file, below a folder it rests on, and headers from outside the tree.
      {"\"d.h\"", ""},
      {"\"../services/s.h\"", ""},
      {"<QString>", ""},
      {"<gtest/gtest.h>", ""},
  };
  for (const Case& c : cases) {
    fs::remove_all(m_root);
    WriteFile(m_root / "mero/panes/p.h", "// p\n");
    WriteFile(m_root / "mero/services/s.h", "// s\n");
    WriteFile(m_root / "mero/documents/d.h", "// d\n");
    WriteFile(m_root / "bench/b.h", "// b\n");
    const std::string line = c.include[0] == ' ' ? c.include : std::string("#include ") + c.include;
    WriteFile(m_root / "mero/documents/d.cpp", "// x\n" + line + "\n");
    EXPECT_EQ(Check(kSmallTable), c.message) << c.include;
  }
}

TEST_F(LayerOrderFixture, ALinkUpOrAcrossFailsWithItsFolder) {
  WriteFile(m_root / "platform/win/CMakeLists.txt",
            "mero_add_folder(platform_win DEPS Qt6::Core)\n");
  WriteFile(m_root / "platform/ui/CMakeLists.txt",
            "# the framework\nmero_add_folder(platform_ui\n  DEPS Qt6::Widgets platform_win\n"
            "  # its resources\n  mero_services\n  TEST_DEPS mero_panes)\n");
  WriteFile(m_root / "mero/services/CMakeLists.txt",
            "add_library(mero_group INTERFACE)\n"
            "target_link_libraries(mero_group INTERFACE mero_documents platform_win)\n"
            "mero_add_folder(mero_services PRIVATE_DEPS mero_group)\n");
  WriteFile(m_root / "mero/documents/CMakeLists.txt",
            "mero_add_folder(mero_documents DEPS mero_services platform_ui)\n");
  WriteFile(m_root / "mero/panes/CMakeLists.txt",
            "mero_add_folder(mero_panes DEPS mero_services)\n");
  EXPECT_EQ(Check(kSmallTable),
            "mero/services/CMakeLists.txt links mero_documents, but mero/services does not rest "
            "on mero/documents\n"
            "platform/ui/CMakeLists.txt links mero_services, but platform/ui does not rest on "
            "mero/services\n");
}

TEST_F(LayerOrderFixture, ComponentsThatIncludeEachOtherAreCountedAsACircle) {
  WriteFile(m_root / "mero/panes/a.h", "#include \"mero/panes/b.h\"\n");
  WriteFile(m_root / "mero/panes/a.cpp", "#include \"mero/panes/a.h\"\n");
  WriteFile(m_root / "mero/panes/b.h", "// b\n");
  WriteFile(m_root / "mero/panes/b.cpp", "#include \"b.h\"\n#include \"mero/panes/c.h\"\n");
  WriteFile(m_root / "mero/panes/c.h", "#include \"a.h\"\n");
  WriteFile(m_root / "mero/panes/d.h", "#include \"a.h\"\n");
  WriteFile(m_root / "mero/panes/d_test.cpp", "#include \"d.h\"\n");
  const TCircles circles = IncludeCircles(m_root);
  EXPECT_EQ(circles.components, 4);
  EXPECT_EQ(circles.inCircles, 3);
  ASSERT_EQ(circles.largest.size(), 1u);
  EXPECT_EQ(circles.largest[0], std::make_pair(3, std::string("mero/panes")));
  ASSERT_EQ(circles.folders.size(), 1u);
  const TFolderCircles& panes = circles.folders.at("mero/panes");
  EXPECT_EQ(panes.components, 4);
  EXPECT_EQ(panes.inCircles, 3);
  EXPECT_EQ(panes.largest, 3);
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
