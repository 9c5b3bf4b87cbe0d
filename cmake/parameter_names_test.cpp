// The naming rule of parameters, layer by layer (README.md, "Parameter
// names"): rasterctl, convert, texterkennung and platform write the
// parameters of their own functions in snake_case, mero and uninstall in
// camelCase; both keep the design's names (Pascal case, and the framework's
// and the Windows calls' prefixed names such as lpszPathName or nIDEvent).
// What a reader can tell apart without a compiler is the other layer's own
// convention: a camelCase name in a snake_case layer, a snake_case name in a
// camelCase layer. This test reads the parameter lists of every declaration
// and definition at namespace and class scope in the sources of the product
// folders (their tests included) and fails on such a name that
// cmake/parameter_names_baseline.txt does not hold for its folder; the list
// holds the names the tree had when the check came, so only new code is
// held to the rule and nothing is renamed for its own sake.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "cmake/product_sources_test_support.h"
#include "cmake/source_scan_test_support.h"

namespace {

namespace fs = std::filesystem;
using test_support::kProductRoots;
using test_support::SourceDir;
using namespace test_support;  // the scan of sources

struct TParameter {
  std::string name;
  int line = 0;
};

// The parameter names of one parameter list (the tokens between its
// parentheses): the last identifier of a parameter that has a type before it,
// its default value and array bounds left out; none of a function-pointer
// parameter or an unnamed one.
void ParametersOf(const std::vector<TToken>& list, std::vector<TParameter>* out) {
  std::vector<std::vector<const TToken*>> params(1);
  int depth = 0, angle = 0;
  bool inDefault = false;
  for (const TToken& token : list) {
    const std::string& t = token.text;
    if (t == "(" || t == "[" || t == "{") ++depth;
    if (t == ")" || t == "]" || t == "}") --depth;
    if (depth == 0 && t == "<") ++angle;
    if (depth == 0 && t == ">" && angle > 0) --angle;
    if (depth == 0 && angle == 0 && t == ",") {
      params.emplace_back();
      inDefault = false;
      continue;
    }
    if (depth == 0 && angle == 0 && t == "=") inDefault = true;
    if (!inDefault) params.back().push_back(&token);
  }
  for (std::vector<const TToken*>& p : params) {
    if (std::any_of(p.begin(), p.end(), [](const TToken* t) { return t->text == "("; })) continue;
    while (!p.empty() && p.back()->text == "]") {  // array bounds
      while (!p.empty() && p.back()->text != "[") p.pop_back();
      if (!p.empty()) p.pop_back();
    }
    if (p.size() < 2) continue;
    const std::string& name = p.back()->text;
    const std::string& before = p[p.size() - 2]->text;
    if (!IsIdentifier(name) || IsKeyword(name)) continue;
    if (!(IsIdentifier(before) || before == "*" || before == "&" || before == "&&" ||
          before == ">" || before == "..."))
      continue;
    out->push_back({name, p.back()->line});
  }
}

// The parameter list of one declaration (its tokens up to its ";" or "{"):
// the first parenthesis after a name that is no keyword or macro (after an
// operator's symbol for an operator).
void DeclarationParameters(const std::vector<TToken>& decl, std::vector<TParameter>* out) {
  for (std::size_t i = 0; i + 1 < decl.size() && decl[i].text != "="; ++i) {
    std::size_t open = std::string::npos;
    if (decl[i].text == "operator") {
      std::size_t j = i + 1;
      if (j + 1 < decl.size() && decl[j].text == "(" && decl[j + 1].text == ")") j += 2;
      while (j < decl.size() && decl[j].text != "(") ++j;
      open = j;
    } else if (decl[i + 1].text == "(" && IsIdentifier(decl[i].text) && !IsKeyword(decl[i].text) &&
               !IsMacroName(decl[i].text)) {
      open = i + 1;
    }
    // Skip the parentheses of this name (a macro's, a keyword's) either way.
    std::size_t j = i + 1;
    if (open == std::string::npos) {
      if (decl[j].text != "(") continue;
      open = j;
      int depth = 0;
      for (; j < decl.size(); ++j) {
        if (decl[j].text == "(") ++depth;
        if (decl[j].text == ")" && --depth == 0) break;
      }
      i = j;
      continue;
    }
    int depth = 0;
    std::size_t close = open;
    for (; close < decl.size(); ++close) {
      if (decl[close].text == "(") ++depth;
      if (decl[close].text == ")" && --depth == 0) break;
    }
    if (open < decl.size())
      ParametersOf(
          std::vector<TToken>(decl.begin() + open + 1, decl.begin() + std::min(close, decl.size())),
          out);
    return;
  }
}

// The parameters of every declaration and definition at namespace and class
// scope of a source (function bodies and what they hold are skipped).
std::vector<TParameter> DeclaredParameters(const std::string& text) {
  std::vector<TParameter> result;
  ForEachDeclaration(Tokens(text), [&result](const std::vector<TToken>& decl, TScope, bool) {
    DeclarationParameters(decl, &result);
  });
  return result;
}

// The convention of a layer's own parameters.
enum class TConvention { kSnakeCase, kCamelCase };

// The convention of the folder a file lies in.
TConvention ConventionOf(const std::string& folder) {
  const std::string root = folder.substr(0, folder.find('/'));
  return root == "mero" || root == "uninstall" ? TConvention::kCamelCase : TConvention::kSnakeCase;
}

// The prefixes of the framework's and the Windows calls' parameter names
// (lpszPathName, nIDEvent, hWnd, cbSize, lpcbData, ...): before the first
// capital, one of these letters, or a pointer's "lp", "p" or "pp" before one.
bool HasDesignPrefix(const std::string& name) {
  static const std::set<std::string> kPrefixes = {
      "a",   "b",  "by", "c",  "cb", "cch", "ch", "cr", "cx", "cy", "dbl",
      "dw",  "f",  "fn", "h",  "i",  "l",   "n",  "p",  "pt", "rc", "s",
      "str", "sz", "u",  "ui", "ul", "v",   "w",  "x",  "y",  "lp", "pp"};
  std::size_t cap = 0;
  while (cap < name.size() && std::islower(static_cast<unsigned char>(name[cap]))) ++cap;
  if (cap == name.size() || !std::isupper(static_cast<unsigned char>(name[cap]))) return false;
  const std::string prefix = name.substr(0, cap);
  if (kPrefixes.count(prefix)) return true;
  for (const std::string pointer : {"lp", "pp", "p"})
    if (prefix.compare(0, pointer.size(), pointer) == 0 &&
        kPrefixes.count(prefix.substr(pointer.size())))
      return true;
  return false;
}

// The rule a parameter name breaks in its layer; empty when it keeps it.
std::string BrokenRule(const std::string& name, TConvention convention) {
  if (name.empty() || !std::islower(static_cast<unsigned char>(name[0]))) return "";
  const bool capital = std::any_of(
      name.begin(), name.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
  const bool underscore = name.find('_') != std::string::npos;
  if (convention == TConvention::kSnakeCase && capital && !underscore && !HasDesignPrefix(name))
    return "camelCase parameter in a snake_case layer";
  if (convention == TConvention::kCamelCase && underscore && !capital &&
      name.find_first_not_of('_') != std::string::npos && name.back() != '_')
    return "snake_case parameter in a camelCase layer";
  return "";
}

// One parameter that breaks its layer's rule.
struct TBreak {
  std::string file;  // relative to the tree
  int line = 0;
  std::string name;
  std::string rule;
};

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

std::vector<TBreak> Breaks(const fs::path& root) {
  std::vector<TBreak> breaks;
  for (const char* top : kProductRoots) {
    if (!fs::is_directory(root / top)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
      const std::string file = path.lexically_relative(root).generic_string();
      std::ifstream in(path, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      const TConvention convention = ConventionOf(FolderOf(file));
      for (const TParameter& p : DeclaredParameters(text.str()))
        if (std::string rule = BrokenRule(p.name, convention); !rule.empty())
          breaks.push_back({file, p.line, p.name, rule});
    }
  }
  std::sort(breaks.begin(), breaks.end(), [](const TBreak& a, const TBreak& b) {
    return std::tie(a.file, a.line, a.name) < std::tie(b.file, b.line, b.name);
  });
  return breaks;
}

// The baseline: "folder name" a line; "#" starts a comment.
std::set<std::pair<std::string, std::string>> ReadBaseline(std::istream& in) {
  std::set<std::pair<std::string, std::string>> kept;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string folder, name;
    if (!(words >> folder) || folder[0] == '#' || !(words >> name)) continue;
    kept.emplace(folder, name);
  }
  return kept;
}

// The breaks the baseline does not hold, one line each with file, line, name
// and rule.
std::string NewBreaks(const std::vector<TBreak>& breaks,
                      const std::set<std::pair<std::string, std::string>>& kept) {
  std::string report;
  for (const TBreak& b : breaks)
    if (!kept.count({FolderOf(b.file), b.name}))
      report +=
          b.file + ":" + std::to_string(b.line) + ": parameter '" + b.name + "': " + b.rule + "\n";
  return report;
}

TEST(ParameterNames, NewParametersKeepTheirLayersConvention) {
  const fs::path root = SourceDir();
  ASSERT_FALSE(root.empty()) << "MERO_SOURCE_DIR is not set";
  std::ifstream baseline(root / "cmake/parameter_names_baseline.txt");
  ASSERT_TRUE(baseline) << "cmake/parameter_names_baseline.txt cannot be read";
  const auto kept = ReadBaseline(baseline);
  const std::vector<TBreak> breaks = Breaks(root);
  EXPECT_EQ(NewBreaks(breaks, kept), "")
      << "Name these parameters after their layer's convention (README.md, \"Parameter "
         "names\"); a name the design gives goes into cmake/parameter_names_baseline.txt.";
  std::set<std::pair<std::string, std::string>> seen;
  for (const TBreak& b : breaks) seen.emplace(FolderOf(b.file), b.name);
  std::string stale;
  for (const auto& k : kept)
    if (!seen.count(k)) stale += k.first + " " + k.second + "\n";
  std::printf("parameters against their layer's convention: %zu (%zu names kept in the baseline)\n",
              breaks.size(), kept.size());
  if (!stale.empty())
    std::printf("baseline names no longer used (may go from the list):\n%s", stale.c_str());
}

// A small tree of its own shows what the check finds and what it lets pass.
class ParameterNamesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "parameter_names_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override { fs::remove_all(m_root); }

  void Write(const std::string& file, const std::string& text) {
    fs::create_directories((m_root / file).parent_path());
    std::ofstream(m_root / file, std::ios::binary) << text;
  }

  std::string Check(const std::string& baseline = "") {
    std::istringstream in(baseline);
    return NewBreaks(Breaks(m_root), ReadBaseline(in));
  }

  fs::path m_root;
};

TEST_F(ParameterNamesFixture, EachLayerKeepsItsOwnAndTheDesignsNames) {
  Write("rasterctl/core/a.h",
        "#pragma once\n#define ROW(x) (x)\n"
        "namespace raster {\n"
        "int ScanTiffFile(const std::string& FileName, int Images, bool* ok = nullptr);\n"
        "void Copy(const char* file_name, std::size_t max_output, int x, int Y[4]);\n"
        "BOOL GetTempPath(DWORD nBufferLength, LPSTR lpBuffer, LPDWORD lpcbData);\n"
        "class TRaster {\n public:\n  explicit TRaster(int width) : m_w(width) {}\n"
        "  int operator()(int row_index) const;\n"
        "  void Each(std::function<void(int rowIndex)> visit, void (*done)(int doneCount));\n"
        " private:\n  int m_w;\n};\n}\n");
  Write("mero/panes/b.cpp",
        "void Fill(const QString& fileName, int saveFormat, UINT nIDEvent, int Mode) {\n"
        "  int local_name = 0;\n  helper(local_name, some_value);\n}\n"
        "BOOL CPane::OnCmdMsg(UINT nID, int nCode, void* pExtra) { return FALSE; }\n");
  EXPECT_EQ(Check(), "");
}

TEST_F(ParameterNamesFixture, ANewNameOfTheOtherConventionFailsWithItsPlace) {
  Write("platform/win/c.cpp",
        "// void Old(int oldName);\n"
        "const char* kText = \"void Quoted(int quotedName);\";\n"
        "namespace win {\nstruct TFile {\n  bool Open(const std::string& file_name,\n"
        "            int openMode = Default(1, 2));\n};\n}\n");
  Write("mero/shell/d.h",
        "#pragma once\nclass CShell {\n public:\n  void Show(const QString& entry_name);\n};\n");
  Write("convert/e.cpp", "static int Count(int pageCount) { return pageCount; }\n");
  const std::string expected =
      "convert/e.cpp:1: parameter 'pageCount': camelCase parameter in a snake_case layer\n"
      "mero/shell/d.h:4: parameter 'entry_name': snake_case parameter in a camelCase layer\n"
      "platform/win/c.cpp:6: parameter 'openMode': camelCase parameter in a snake_case layer\n";
  EXPECT_EQ(Check(), expected);
  // Kept in the baseline for its folder, a name passes there and nowhere else.
  EXPECT_EQ(Check("# names the tree had\nmero/shell entry_name\nplatform/ui openMode\n"),
            "convert/e.cpp:1: parameter 'pageCount': camelCase parameter in a snake_case layer\n"
            "platform/win/c.cpp:6: parameter 'openMode': camelCase parameter in a snake_case "
            "layer\n");
}

}  // namespace
