/*
 * Turns an index definition text into a TIndexDefinition and the two reference descriptors, and
 * holds the text, path and program checks that go with it. ReadIndexDefinition clears the
 * definition, loads the text into a grid and, in version 2, hands row two cell by cell to
 * ParseFieldKeywords. That splits a cell with KeywordWords, and ParseWord writes what it
 * recognises into the field's slot, the selection members or a descriptor. The folder must be set
 * before a cell is parsed, since relative paths are resolved at once. ParseFieldKeywords does not
 * reset the slot, so a second cell builds on the first.
 */
#include "rasterctl/standalone/index_definition.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/win/codepage.h"
#include "platform/win/file_lookup.h"
#include "platform/win/safe_file.h"
#include "platform/win/stored_path.h"
#include "rasterctl/standalone/reference_tables.h"
#include "rasterctl/vector/grid_text_table.h"

namespace {

// The double quote counts as a word character so that a quoted argument stays joined to its
// keyword. The cast is needed because std::isalnum is undefined for negative values, which the
// bytes of umlauts are where char is signed.
bool IsWordChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 || c == '_' || c == '"';
}

// The words of a keyword cell: a word runs on while inside double quotes or
// at a word character, so a quoted path with blanks stays in its word.
std::vector<std::string> KeywordWords(const std::string& cell) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = cell.size();
  while (i < n) {
    while (i < n && !IsWordChar(cell[i])) ++i;
    if (i >= n) break;
    const size_t start = i;
    // A word may itself begin with a quote, which the loop would miss, as it looks only at
    // characters reached after a step.
    bool quoted = cell[i] == '"';
    while (i < n && (quoted || IsWordChar(cell[i]))) {
      ++i;
      // The state flips on reaching a quote. In combo2"; " the opening quote turns it on, the
      // semicolon and the blank pass, and the closing quote turns it off but is still taken as a
      // word character.
      if (i < n && cell[i] == '"') quoted = !quoted;
    }
    words.push_back(cell.substr(start, i - start));
  }
  return words;
}

bool StartsNoCase(const std::string& word, const char* keyword) {
  const size_t k = std::char_traits<char>::length(keyword);
  if (word.size() < k) return false;
  for (size_t i = 0; i < k; ++i)
    if (std::tolower(static_cast<unsigned char>(word[i])) !=
        std::tolower(static_cast<unsigned char>(keyword[i])))
      return false;
  return true;
}

bool EqualsNoCase(const std::string& word, const char* keyword) {
  return word.size() == std::char_traits<char>::length(keyword) && StartsNoCase(word, keyword);
}

// The quoted text of a word: from after its first double quote to before
// its last character; false when it has no double quote.
bool QuotedText(const std::string& word, std::string& text) {
  const size_t q = word.find('"');
  if (q == std::string::npos) return false;
  const size_t from = q + 1;
  const size_t to = word.size() - 1;  // the closing quote
  // With 1"~" the first quote is at 1, so the text runs from 2 to before 3 and gives ~. Empty
  // quotes give an empty text, still with true.
  text = from < to ? word.substr(from, to - from) : std::string();
  return true;
}

// A whole integer, else false.
bool ParseInt(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    v = v * 10 + (text[i] - '0');
    // Tested after each digit, so v stays below about ten times the limit and int64_t cannot
    // overflow, however long the text is. The limit applies before the sign, so -2147483647 is the
    // lowest value accepted.
    if (v > 0x7FFFFFFF) return false;
  }
  value = static_cast<int32_t>(negative ? -v : v);
  return true;
}

// Compares the argument names with their case, unlike the keywords, and only as a prefix, so that
// a quoted text may follow. PLV1 to PLV3 write to the definition and not to the slot, so the last
// field that names one wins.
void ParsePrivArgument(TIndexDefinition& def, TIndexFieldDef& slot, int32_t field,
                       const std::string& rest) {
  std::string quoted;
  const bool has_quote = QuotedText(rest, quoted);
  auto starts = [&](const char* arg) { return rest.rfind(arg, 0) == 0; };
  if (starts("PLVDIN1")) {
    slot.RefReadOnly = true;
  } else if (starts("PLVDIN2")) {
    slot.RefGroupList = true;
    slot.ListSeparator = " ,";
    if (has_quote) slot.ListSeparator = quoted;
  } else if (starts("PLV1")) {
    def.SelectField1 = field;
    // Back to the default first, so that a PLV1 without a quoted separator does not inherit the
    // one of an earlier field.
    def.SelectSeparator = '^';
    if (has_quote && !quoted.empty()) def.SelectSeparator = quoted[0];
  } else if (starts("PLV2")) {
    def.SelectField2 = field;
    if (has_quote) def.SelectResultFile = ResolveDefinitionPath(def.Folder, quoted);
  } else if (starts("PLV3")) {
    def.SelectField3 = field;
    if (has_quote) def.SelectProgram = ResolveDefinitionPath(def.Folder, quoted);
  }
}

void ParseWord(TIndexDefinition& def, TIndexRef* refs, int32_t field, const std::string& word) {
  TIndexFieldDef& slot = def.Slots[static_cast<size_t>(field)];
  // 1. The field type.
  static const char* const kTypes[] = {"Char", "Integer", "Real", "Date", "Scale"};
  // The position in kTypes is stored as the field type, so its order must match the enum in
  // TIndexFieldDef.
  for (uint8_t t = 0; t < 5; ++t) {
    if (EqualsNoCase(word, kTypes[t])) {
      // Char is recognised but writes nothing: after "Date Char" the type is still kDate.
      if (t > 0) slot.FieldType = t;
      return;
    }
  }
  // 2. "L" and the maximum length.
  if (word.size() > 1 && (word[0] == 'L' || word[0] == 'l')) {
    int32_t length = 0;
    if (ParseInt(word.substr(1), length)) {
      if (length > 0) slot.MaxLength = length;
      return;
    }
  }
  // A keyword with an argument needs at least one character after it.
  auto with_argument = [&](const char* keyword, std::string& rest) {
    const size_t k = std::char_traits<char>::length(keyword);
    // Refusing a bare keyword here is what lets combo2 alone go on to the flag table below.
    if (word.size() <= k || !StartsNoCase(word, keyword)) return false;
    rest = word.substr(k);
    return true;
  };
  std::string rest;
  // 3. The recognition zone numbers.
  const struct {
    const char* keyword;
    int32_t TIndexFieldDef::*member;
  } zones[] = {{"ocrminx", &TIndexFieldDef::OcrMinX},   {"ocrmaxx", &TIndexFieldDef::OcrMaxX},
               {"ocrminy", &TIndexFieldDef::OcrMinY},   {"ocrmaxy", &TIndexFieldDef::OcrMaxY},
               {"ocrero", &TIndexFieldDef::OcrErosion}, {"ocrdil", &TIndexFieldDef::OcrDilation}};
  for (const auto& zone : zones) {
    if (with_argument(zone.keyword, rest)) {
      int32_t value = 0;
      if (ParseInt(rest, value) && value > 0) slot.*zone.member = value;
      return;
    }
  }
  // 4. to 9.
  if (with_argument("ocrletter", rest)) {
    slot.OcrLetters = rest;
    return;
  }
  if (with_argument("fromfile", rest)) {
    slot.FromFile = true;
    slot.FromFileSpec = rest;
    return;
  }
  if (with_argument("priv", rest)) {
    slot.PrivText = rest;
    ParsePrivArgument(def, slot, field, rest);
    return;
  }
  // One character names the table and two the column: ref203 gives table '2' and column 03, kept
  // as 2 because RefColumn counts from 0. Both 00 and a column that is no number end at 0.
  if (with_argument("ref", rest) && rest.size() >= 3) {
    slot.RefTable = rest[0];
    int32_t column = 0;
    if (!ParseInt(rest.substr(1, 2), column)) column = 0;
    slot.RefColumn = std::max(0, column - 1);
    std::string file;
    // Only a word with a quoted file declares a table. The test for 1 or 2 also keeps the index
    // rest[0] - '1' within the two descriptors. Without a file, ref102 just points the field at
    // table 1.
    if (QuotedText(rest, file) && (rest[0] == '1' || rest[0] == '2')) {
      TIndexRef& ref = refs[rest[0] - '1'];
      ref.FileName = ResolveDefinitionPath(def.Folder, file);
      ref.Id = rest[0];
    }
    return;
  }
  if (with_argument("combo1", rest)) {
    slot.Combo1 = true;
    slot.CutOpen = '[';
    slot.CutClose = 0;
    std::string marks;
    if (QuotedText(rest, marks) && !marks.empty()) {
      slot.CutOpen = marks[0];
      if (marks.size() > 1) slot.CutClose = marks[1];
    }
    return;
  }
  if (with_argument("combo2", rest)) {
    slot.Combo2 = true;
    // This form replaces a separator that privPLVDIN2 may have set earlier in the cell; the bare
    // combo2 flag leaves it alone.
    slot.ListSeparator.clear();
    std::string separator;
    if (QuotedText(rest, separator)) slot.ListSeparator = separator;
    return;
  }
  // 10. The flags: the whole word.
  const struct {
    const char* keyword;
    bool TIndexFieldDef::*member;
  } flags[] = {{"hide", &TIndexFieldDef::Hide},
               {"memo", &TIndexFieldDef::Memo},
               {"must", &TIndexFieldDef::Must},
               {"filename", &TIndexFieldDef::FileName},
               {"filenamepdf", &TIndexFieldDef::FileNamePdf},
               {"fileext", &TIndexFieldDef::FileExt},
               {"size", &TIndexFieldDef::Size},
               {"format", &TIndexFieldDef::Format},
               {"dpi", &TIndexFieldDef::Dpi},
               {"pages", &TIndexFieldDef::Pages},
               {"state", &TIndexFieldDef::State},
               {"combo2", &TIndexFieldDef::Combo2},
               {"fillcombo", &TIndexFieldDef::FillCombo},
               {"incr", &TIndexFieldDef::Incr},
               {"ocrpriv", &TIndexFieldDef::OcrPriv},
               {"ocrrightbottom", &TIndexFieldDef::OcrRightBottom}};
  for (const auto& flag : flags) {
    if (EqualsNoCase(word, flag.keyword)) {
      slot.*flag.member = true;
      return;
    }
  }
}

// The character a code point folds to for lower case (Latin-1 and the
// Windows-1252 letters beyond it, through the file lookup's folding).
std::string LowerUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(std::tolower(c));
      ++i;
      continue;
    }
    // The loop relies on DecodeUtf8 to move i past the character, as nothing else advances it on
    // this path.
    AppendUtf8(out, SimpleCaseFold(DecodeUtf8(text, i)));
  }
  return out;
}

}  // namespace

std::string LowerText(const std::string& text) {
  return LowerUtf8(text);
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
  return EqualNoCase(a, b);
}

void SortUniqueNoCase(std::vector<std::string>& values) {
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(values.size());
  // std::move is only a cast, so LowerUtf8 still reads the full text; the string is moved out
  // later, when the pair is built.
  for (std::string& v : values) keyed.emplace_back(LowerUtf8(v), std::move(v));
  // Stable, so that among values with equal keys the first one given stays in front and its
  // spelling survives the loop below.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  values.clear();
  for (size_t i = 0; i < keyed.size(); ++i) {
    if (i > 0 && keyed[i].first == keyed[i - 1].first) continue;
    values.push_back(std::move(keyed[i].second));
  }
}

size_t Utf8Length(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string FolderWithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool ReadWindowsText(const std::string& file_name, std::string& utf8) {
  std::string bytes;
  if (!ReadWholeFile(file_name, bytes)) return false;
  utf8 = Cp1252ToUtf8(bytes);
  return true;
}

std::string ResolveDefinitionPath(const std::string& folder, const std::string& stored) {
  const std::string path = MapStoredPath(stored);
  // An empty name stays empty instead of becoming the folder itself. lexically_normal folds ".."
  // by text alone, without looking at the disk: /a/b/ with ../tab/t.txt gives /a/tab/t.txt.
  if (path.empty() || path[0] == '/' || folder.empty()) return path;
  return (std::filesystem::path(folder) / path).lexically_normal().string();
}
namespace fs = std::filesystem;

std::string DefinitionPathShown(const std::string& path) {
  std::error_code ec;
  // weakly_canonical resolves links in the part of the path that exists and folds the rest by
  // text, so a file not yet there still gets a full path.
  const fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec || full.empty() ? path : full.string();
}

bool LiesInDefinitionFolder(const TIndexDefinition& def, const std::string& file) {
  const std::string own = DefinitionPathShown(def.Folder.empty() ? "." : def.Folder);
  const std::string shown = DefinitionPathShown(file);
  // The slash at the end keeps siblings out: /data/idx2/t.txt does not begin with /data/idx/. The
  // root already ends with one.
  const std::string prefix = own.ends_with('/') ? own : own + "/";
  return !own.empty() && shown.size() > prefix.size() && shown.rfind(prefix, 0) == 0;
}

bool IsShellOrInterpreter(const std::string& program) {
  static const std::set<std::string> kNames = {
      "sh",      "bash",   "dash",   "ash",        "zsh",     "ksh",    "mksh",    "pdksh",
      "csh",     "tcsh",   "fish",   "rbash",      "busybox", "toybox", "env",     "irb",
      "node",    "nodejs", "deno",   "luajit",     "expect",  "awk",    "gawk",    "mawk",
      "nawk",    "sed",    "xargs",  "find",       "sudo",    "su",     "doas",    "pkexec",
      "runuser", "nohup",  "setsid", "timeout",    "nice",    "ionice", "chroot",  "strace",
      "ltrace",  "gdb",    "script", "watch",      "flock",   "stdbuf", "unshare", "nsenter",
      "java",    "jshell", "pwsh",   "powershell", "rscript", "r",      "julia",   "guile",
      "scheme",  "sbcl",   "clisp",  "ocaml",      "ghci",    "runghc", "erl",     "escript",
      "elixir"};
  // Interpreters with their version in the name ("python3.11").
  static const char* const kVersioned[] = {"python", "pypy", "perl",  "ruby",
                                           "php",    "lua",  "tclsh", "wish"};
  auto named = [&](std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (kNames.count(name) || name.rfind("ld-linux", 0) == 0 || name.rfind("ld.so", 0) == 0)
      return true;
    for (const char* stem : kVersioned) {
      const std::string prefix = stem;
      // Only digits and points may follow the stem, or nothing, as all_of is true for an empty
      // range: python and python3.11 match, pythonista does not.
      if (name.rfind(prefix, 0) == 0 &&
          std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                      [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return true;
    }
    return false;
  };
  std::error_code ec;
  std::vector<std::string> names = {fs::path(program).filename().string()};
  // A link can carry any name, so the file it leads to is judged by its own name too. For a path
  // that does not resolve only the given name is tested.
  const fs::path real = fs::canonical(program, ec);
  if (!ec) names.push_back(real.filename().string());
  for (const std::string& name : names)
    if (named(name)) return true;
  // The shells the system lists.
  std::ifstream shells("/etc/shells");
  for (std::string line; std::getline(shells, line);) {
    if (line.empty() || line[0] != '/') continue;
    std::error_code e;
    const fs::path shell = fs::canonical(line, e);
    // Resolved paths are compared only when both calls succeeded, since canonical returns an empty
    // path on an error and two empty paths would be equal.
    if (line == program || (!e && !ec && shell == real)) return true;
  }
  return false;
}

void ParseFieldKeywords(TIndexDefinition& def, TIndexRef* refs, int32_t field,
                        const std::string& cell) {
  if (field < 1 || field > kIndexFieldSlots) return;
  if (Utf8Length(cell) >= 256) return;
  for (const std::string& word : KeywordWords(cell)) ParseWord(def, refs, field, word);
  const TIndexFieldDef& slot = def.Slots[static_cast<size_t>(field)];
  // Runs after all words are parsed, so their order within the cell does not matter. The order of
  // the cells does: a descriptor gets its Id only from the cell that names its file.
  for (int t = 0; t < 2; ++t) {
    TIndexRef& ref = refs[t];
    // Without the test for 0, a field that has no table would match a descriptor whose Id is still
    // 0.
    if (slot.RefTable == 0 || slot.RefTable != ref.Id) continue;
    if (slot.RefReadOnly) ref.ReadOnly = ref.ClearOnMiss = true;
    if (slot.FillCombo) ref.FillCombo = true;
  }
}

bool ReadIndexDefinition(const std::string& file_name, int32_t version, TIndexDefinition& def,
                         TIndexRef* refs) {
  def.SelectField1 = def.SelectField2 = def.SelectField3 = -1;
  def.SelectProgram.clear();
  def.SelectResultFile.clear();
  def.SelectSeparator = '^';
  for (size_t n = 0; n <= kIndexFieldSlots; ++n) {
    def.Slots[n] = TIndexFieldDef{};
    def.Captions[n].clear();
    def.Items[n].clear();
  }
  const std::string folder = std::filesystem::path(file_name).parent_path().string();
  def.Folder = folder.empty() ? std::string() : folder + "/";
  TStringGrid grid(1, 1);
  std::string text;
  // False only when the text was read but the grid refused it. A file that cannot be read skips
  // the load and counts as true; the grid then keeps its single cell.
  const bool whole = !ReadWindowsText(file_name, text) || LoadGridFromString(text, grid, 0);
  // The form holds 34 fields: further columns are left out.
  const int32_t columns = std::clamp(grid.ColCount(), 1, kIndexFieldSlots);
  def.ColumnCount = columns;
  for (int32_t n = 1; n <= columns; ++n) def.Captions[static_cast<size_t>(n)] = grid.Cell(n - 1, 0);
  int32_t first_value_row = 1;
  if (version == 2 && grid.RowCount() >= 2) {
    first_value_row = 2;
    for (int32_t n = 1; n <= columns; ++n) {
      ParseFieldKeywords(def, refs, n, grid.Cell(n - 1, 1));
      // The star also makes an empty caption count as filled, so a mandatory field without a
      // caption is kept in FieldCount below.
      if (def.Slots[static_cast<size_t>(n)].Must)
        def.Captions[static_cast<size_t>(n)] = "*" + def.Captions[static_cast<size_t>(n)];
    }
  }
  for (int32_t n = 1; n <= columns; ++n) {
    std::vector<std::string> values;
    for (int32_t r = first_value_row; r < grid.RowCount(); ++r) {
      const std::string& cell = grid.Cell(n - 1, r);
      if (cell.empty() || cell == " ") continue;
      values.push_back(cell);
    }
    SortUniqueNoCase(values);
    // Must come before the move in the next line, after which the content of values is
    // unspecified.
    def.Slots[static_cast<size_t>(n)].KeepHistory = values.empty();
    def.Items[static_cast<size_t>(n)] = std::move(values);
  }
  def.FieldCount = columns;
  // Drops empty captions from the end only and stops at 1: A, B, empty, D, empty gives 4.
  while (def.FieldCount > 1 && def.Captions[static_cast<size_t>(def.FieldCount)].empty())
    --def.FieldCount;
  return whole;
}

std::string CutText(const std::string& text, char open, char close) {
  auto trim = [](std::string s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
  };
  if (close == 0) {
    const size_t at = text.find(open);
    // In "Meier [1234]" the mark is at 6, which leaves "Meier " and, trimmed, "Meier". A mark at 0
    // would leave nothing, so the whole text is returned.
    if (at == std::string::npos || at == 0) return text;
    return trim(text.substr(0, at));
  }
  const size_t at = text.find(open);
  const std::string part = at == std::string::npos ? text : text.substr(at + 1);
  // Searched only behind the opening mark: "Meier [1234]" leaves "1234]", where the closing mark
  // is at 4, giving "1234".
  const size_t end = part.find(close);
  if (end == std::string::npos || end == 0) {
    // Only the opening mark was cut.
    return at == std::string::npos ? part : trim(part);
  }
  return trim(part.substr(0, end));
}

std::string IncrementTrailingNumber(const std::string& text) {
  size_t start = text.size();
  while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
  if (start == text.size()) return text;
  std::string digits = text.substr(start);
  // Counted up in the text itself: any number of digits, a carry past the
  // first one adds a digit.
  size_t i = digits.size();
  while (i > 0) {
    --i;
    // In 009 the last 9 becomes 0 and the next digit goes from 0 to 1, which ends the loop with
    // 010. In 99 both become 0 and the inserted 1 gives 100.
    if (digits[i] == '9') {
      digits[i] = '0';
      if (i == 0) digits.insert(digits.begin(), '1');
    } else {
      ++digits[i];
      break;
    }
  }
  return text.substr(0, start) + digits;
}

std::string CompleteDateText(const std::string& text) {
  std::vector<std::string> groups;
  std::string current;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      current += c;
    } else if (c == '.' || c == '-' || c == '/' || c == ' ') {
      if (!current.empty()) groups.push_back(current);
      current.clear();
    } else {
      return text;
    }
  }
  if (!current.empty()) groups.push_back(current);
  std::string day, month, year;
  if (groups.size() == 1 && (groups[0].size() == 6 || groups[0].size() == 8)) {
    day = groups[0].substr(0, 2);
    month = groups[0].substr(2, 2);
    year = groups[0].substr(4);
  } else if (groups.size() == 3 && groups[0].size() <= 2 && groups[1].size() <= 2 &&
             (groups[2].size() == 2 || groups[2].size() == 4)) {
    day = groups[0];
    month = groups[1];
    year = groups[2];
  } else {
    return text;
  }
  // The size checks above leave one or two digits in each, so std::stoi can neither throw nor
  // overflow.
  const int d = std::stoi(day), m = std::stoi(month);
  if (d < 1 || d > 31 || m < 1 || m > 12) return text;
  // 05 gives 2005, 06 gives 1906 and 95 gives 1995; a year of four digits is left as typed.
  if (year.size() == 2) year = (std::stoi(year) < 6 ? "20" : "19") + year;
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return two(d) + "." + two(m) + "." + year;
}
