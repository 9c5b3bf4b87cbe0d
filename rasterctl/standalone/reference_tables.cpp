#include "rasterctl/standalone/reference_tables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/win/codepage.h"
#include "platform/win/safe_file.h"
#include "rasterctl/standalone/index_definition.h"
#include "rasterctl/vector/grid_text_table.h"

namespace {

char32_t FoldChar(char32_t c) {
  switch (c) {
    case U'à':
    case U'â':
    case U'æ':
    case U'ä':
      return U'a';
    case U'ç':
      return U'c';
    case U'è':
    case U'é':
    case U'ê':
    case U'ë':
      return U'e';
    case U'î':
    case U'ï':
    case U'í':
    case U'ì':
      return U'i';
    case U'ô':
    case U'ò':
    case U'ó':
    case U'œ':
    case U'ö':
      return U'o';
    case U'ß':
      return U's';
    case U'ù':
    case U'ú':
    case U'û':
    case U'ü':
      return U'u';
    case U'ÿ':
      return U'y';
    default:
      return c;
  }
}

// The separator of a table's text: a tab when its first line holds one,
// else ";" when it holds that.
char SeparatorOf(const std::string& text) {
  const std::string first = text.substr(0, text.find_first_of("\r\n"));
  if (first.find('\t') != std::string::npos) return '\t';
  if (first.find(';') != std::string::npos) return ';';
  return '\t';
}

// The cut of GroupList: before the first "[", without outer blanks.
std::string GroupName(const std::string& cell) {
  return CutText(cell, '[', 0);
}

}  // namespace

std::string FoldKey(const std::string& utf8) {
  const std::string lower = LowerText(utf8);
  std::string out;
  out.reserve(lower.size());
  for (size_t i = 0; i < lower.size();) {
    const unsigned char c = static_cast<unsigned char>(lower[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    AppendUtf8(out, FoldChar(DecodeUtf8(lower, i)));
  }
  return out;
}

TIndexRef::TIndexRef() = default;
TIndexRef::~TIndexRef() = default;

bool TIndexRef::Load() {
  Grid = std::make_unique<TStringGrid>(1, 1);
  key_index_.clear();
  Separator = '\t';
  std::string text;
  if (FileName.empty() || !ReadWindowsText(FileName, text)) return true;
  Separator = SeparatorOf(text);
  return LoadGridFromString(text, *Grid, 0);
}

int32_t TIndexRef::ColCount() const {
  return Grid ? Grid->ColCount() : 0;
}

int32_t TIndexRef::RowCount() const {
  return Grid ? Grid->RowCount() : 0;
}

const std::unordered_map<std::string, int32_t>& TIndexRef::KeyIndex(int32_t column) const {
  const size_t c = static_cast<size_t>(column);
  if (key_index_.size() <= c) key_index_.resize(c + 1);
  if (!key_index_[c]) {
    auto index = std::make_unique<std::unordered_map<std::string, int32_t>>();
    index->reserve(static_cast<size_t>(Grid->RowCount()));
    for (int32_t r = 0; r < Grid->RowCount(); ++r)
      index->emplace(FoldKey(Grid->Cell(column, r)), r);  // the first row of a key stays
    key_index_[c] = std::move(index);
  }
  return *key_index_[c];
}

std::string TIndexRef::Lookup(std::string& key, int32_t result_column, int32_t key_column) const {
  if (!Grid) return {};
  const int32_t columns = Grid->ColCount();
  if (key_column < 0 || key_column >= columns || result_column < 0 || result_column >= columns)
    return {};
  const auto& index = KeyIndex(key_column);
  const auto found = index.find(FoldKey(key));
  if (found == index.end()) return {};
  key = Grid->Cell(key_column, found->second);
  return Grid->Cell(result_column, found->second);
}

std::string TIndexRef::GroupList(const std::string& value, const std::string& separator) const {
  if (value.empty() || !Grid || Grid->ColCount() < 2) return {};
  std::string group = LowerText(value);
  for (int32_t r = 0; r < Grid->RowCount(); ++r) {
    if (LowerText(Grid->Cell(0, r)) == group) {
      group = Grid->Cell(1, r);
      break;
    }
  }
  if (group.empty()) return {};
  std::vector<std::string> members;
  for (int32_t r = 0; r < Grid->RowCount(); ++r)
    if (Grid->Cell(1, r) == group) members.push_back(GroupName(Grid->Cell(0, r)));
  SortUniqueNoCase(members);
  const std::string own = GroupName(value);
  std::string list;
  bool first = true;
  for (const std::string& m : members) {
    if (m == own) continue;
    if (!first) list += separator;
    list += m;
    first = false;
  }
  return list;
}

TIndexRef::TLearnResult TIndexRef::LearnRow(const std::vector<std::string>& row) {
  if (!Grid) return kNothingNew;
  bool empty = true;
  for (const std::string& cell : row) empty = empty && cell.empty();
  if (empty) return kNothingNew;
  const int32_t columns = Grid->ColCount();
  for (int32_t r = 0; r < Grid->RowCount(); ++r) {
    bool equal = true;
    for (int32_t c = 0; c < columns && equal; ++c) {
      const std::string& cell = static_cast<size_t>(c) < row.size() ? row[c] : std::string();
      equal = SameTextNoCase(Grid->Cell(c, r), cell);
    }
    if (equal) return kNothingNew;
  }
  // The grid of a table whose file held nothing is one empty cell: the
  // new row takes its place.
  int32_t target = Grid->RowCount();
  if (Grid->RowCount() == 1 && columns == 1 && Grid->Cell(0, 0).empty()) {
    target = 0;
  } else {
    Grid->AddRow();
  }
  std::string line;
  for (int32_t c = 0; c < columns; ++c) {
    const std::string cell = static_cast<size_t>(c) < row.size() ? row[c] : std::string();
    Grid->SetCell(c, target, cell);
    if (c > 0) line += Separator;
    for (char ch : cell) line += ch == Separator || ch == '\r' || ch == '\n' ? ' ' : ch;
    if (static_cast<size_t>(c) < key_index_.size() && key_index_[c])
      key_index_[c]->emplace(FoldKey(cell), target);
  }
  line = Utf8ToCp1252(line) + "\r\n";
  // One line appended; a table that does not exist yet is made with it.
  struct stat st {};
  if (stat(FileName.c_str(), &st) != 0)
    return WriteFileAtomically(FileName, line) ? kAdded : kNotWritten;
  // Appended in place, never through another user's link.
  const int fd = OpenFileForAppend(FileName);
  if (fd < 0) return kNotWritten;
  std::string out;
  // A last line without its line end is ended first.
  struct stat now {};
  const bool known = fstat(fd, &now) == 0;
  char last = '\n';
  if (known && now.st_size > 0 && pread(fd, &last, 1, now.st_size - 1) == 1 && last != '\n' &&
      last != '\r')
    out = "\r\n";
  out += line;
  bool ok = true;
  size_t done = 0;
  while (ok && done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // A line that did not fit goes again (when nobody appended meanwhile):
  // the table keeps whole lines.
  struct stat after {};
  if (!ok && known && fstat(fd, &after) == 0 &&
      after.st_size == now.st_size + static_cast<off_t>(done))
    (void)!ftruncate(fd, now.st_size);
  ok = ::close(fd) == 0 && ok;
  return ok ? kAdded : kNotWritten;
}
