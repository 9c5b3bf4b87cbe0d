// The command ids stay one list: menus/command_ids.rc defines each name once
// with a number of its own, every menu item, toolbar button and accelerator
// of the scripts names its command by one of them, and every name is used
// (by a script or by the code).
#include "resources/command_ids.h"
#include "platform/ui/resource_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The framework's standard commands keep the framework's numbers.
static_assert(ID_FILE_NEW == 0xE100 && ID_FILE_OPEN == 0xE101 && ID_FILE_CLOSE == 0xE102);
static_assert(ID_FILE_SAVE == 0xE103 && ID_FILE_SAVE_AS == 0xE104);
static_assert(ID_FILE_PRINT == 0xE107 && ID_FILE_PRINT_PREVIEW == 0xE109);
static_assert(ID_FILE_MRU_FILE1 == 0xE110 && ID_FILE_MRU_FILE4 == ID_FILE_MRU_FILE1 + 3);
static_assert(ID_WINDOW_NEW == 0xE130 && ID_APP_EXIT == 0xE141);

struct Define {
  std::string name;
  unsigned long value;
  int line;
};

// The words of a line before its comment, with commas, bars and quoted
// strings as words of their own ("\"" for a string).
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      break;
    } else if (c == '"') {
      // "" inside a string is a quote.
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') continue;
        if (i + 1 < line.size() && line[i + 1] == '"') {
          ++i;
          continue;
        }
        break;
      }
      ++i;
      words.emplace_back("\"");
    } else if (c == ',' || c == '|') {
      words.emplace_back(1, c);
      ++i;
    } else {
      const std::size_t start = i;
      while (i < line.size() &&
             std::string_view(" \t\r,|\"").find(line[i]) == std::string_view::npos &&
             line.compare(i, 2, "//") != 0)
        ++i;
      words.push_back(line.substr(start, i - start));
    }
  }
  return words;
}

bool IsNumber(const std::string& word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<Define> Defines() {
  const resources::ResourceFile* file = resources::FindResource("menus", "command_ids.rc");
  if (file == nullptr) return {};
  std::vector<Define> defines;
  std::istringstream in{std::string(file->Text())};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::vector<std::string> w = Words(line);
    if (w.size() == 3 && w[0] == "DEFINE" && IsNumber(w[2]))
      defines.push_back({w[1], std::stoul(w[2]), number});
    else
      EXPECT_TRUE(w.empty()) << "command_ids.rc:" << number << ": not a DEFINE: " << line;
  }
  return defines;
}

// What one line of a script sends: the command of a menu item
// (MENUITEM "text", id), a toolbar button (BUTTON id) or, inside
// ACCELERATORS, a key ("key", id); empty for anything else.
std::string SentCommand(const std::string& line, bool inAccelerators) {
  const std::vector<std::string> w = Words(line);
  if (w.size() >= 4 && w[0] == "MENUITEM" && w[1] == "\"" && w[2] == ",") return w[3];
  if (w.size() >= 2 && w[0] == "BUTTON") return w[1];
  if (inAccelerators && w.size() >= 3 && w[0] == "\"" && w[1] == ",") return w[2];
  return {};
}

// The identifiers of a text (the words that could name a command).
void CollectWords(std::string_view text, std::set<std::string>& words) {
  auto isWordChar = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (std::size_t i = 0; i < text.size();) {
    if (!isWordChar(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && isWordChar(text[i])) ++i;
    words.emplace(text.substr(start, i - start));
  }
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The class word of a command's name: "DOKUMENTENDATEI" of
// "ID_DOKUMENTENDATEI_DRUCKEN".
std::string ClassWord(const std::string& name) {
  const std::size_t start = name.find('_') + 1;
  return name.substr(start, name.find('_', start) - start);
}

// The entry classes' own commands (13000 to 13399) share their numbers
// across the classes; every other number is one command's.
bool IsEntryCommand(unsigned long value) {
  return value >= 13000 && value < 13400;
}

TEST(CommandIds, EveryNameIsDefinedOnceWithANumberOfItsOwn) {
  const std::vector<Define> defines = Defines();
  ASSERT_GT(defines.size(), 80u) << "menus/command_ids.rc is missing or not read";
  std::map<std::string, int> names;
  std::map<unsigned long, std::string> values;
  std::set<std::pair<unsigned long, std::string>> entryCommands;
  for (const Define& d : defines) {
    EXPECT_TRUE(names.emplace(d.name, d.line).second)
        << d.name << " is defined again on line " << d.line;
    if (IsEntryCommand(d.value)) {
      EXPECT_TRUE(entryCommands.emplace(d.value, ClassWord(d.name)).second)
          << d.name << " has a number that its class gives to another command";
      continue;
    }
    const auto [it, fresh] = values.emplace(d.value, d.name);
    EXPECT_TRUE(fresh) << d.name << " has the number " << d.value << " of " << it->second;
    EXPECT_GE(d.value, 1u) << d.name;
    EXPECT_LE(d.value, 0xFFFFu) << d.name;
  }
  EXPECT_EQ(values.at(57600), "ID_FILE_NEW");
  EXPECT_EQ(values.at(6048), "ID_VIEW_CAPTIONBAR");
}

TEST(CommandIds, EveryMenuToolbarAndAcceleratorEntryNamesItsCommand) {
  std::set<std::string> defined;
  for (const Define& d : Defines()) defined.insert(d.name);
  int entries = 0;
  for (const resources::ResourceFile* file : resources::ResourcesOfKind("menus")) {
    std::istringstream in{std::string(file->Text())};
    std::string line;
    bool inAccelerators = false;
    for (int number = 1; std::getline(in, line); ++number) {
      if (line.rfind("ACCELERATORS", 0) == 0) inAccelerators = true;
      if (line.rfind("END", 0) == 0) inAccelerators = false;
      const std::string sent = SentCommand(line, inAccelerators);
      if (sent.empty()) continue;
      ++entries;
      EXPECT_EQ(defined.count(sent), 1u)
          << file->name << ":" << number << ": " << sent << " is not a name of command_ids.rc";
    }
  }
  // The main window's menu, toolbar and keys alone are over a hundred.
  EXPECT_GT(entries, 100);
}

TEST(CommandIds, EveryNameIsUsedByAScriptOrTheCode) {
  const char* root = std::getenv("MERO_SOURCE_DIR");
  ASSERT_NE(root, nullptr) << "the test runner sets MERO_SOURCE_DIR to the source tree";
  // Everything that could name a command: the scripts other than the list
  // itself, and the program's and the platform's C++ files.
  std::set<std::string> words;
  for (const char* kind : {"dialogs", "menus", "strings"}) {
    for (const resources::ResourceFile* file : resources::ResourcesOfKind(kind))
      if (std::string(file->name) != "command_ids.rc") CollectWords(file->Text(), words);
  }
  for (const char* folder : {"mero", "platform"}) {
    const std::filesystem::path base = std::filesystem::path(root) / folder;
    ASSERT_TRUE(std::filesystem::is_directory(base)) << base;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
        CollectWords(ReadFile(entry.path()), words);
    }
  }
  for (const Define& d : Defines())
    EXPECT_EQ(words.count(d.name), 1u) << d.name << " is used nowhere";
}

}  // namespace
