#include "rasterctl/standalone/reference_tables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/win/codepage.h"
#include "platform/win/file_bytes.h"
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

// The number of set bits of a 16-bit mask.
int BitsOf(unsigned mask) {
  static constexpr auto kBits = [] {
    std::array<unsigned char, 256> bits{};
    for (int i = 1; i < 256; ++i) bits[i] = static_cast<unsigned char>((i & 1) + bits[i / 2]);
    return bits;
  }();
  return kBits[mask & 0xFF] + kBits[(mask >> 8) & 0xFF];
}

// The separator of a table's text: a tab when its first line holds one,
// else ";" when it holds that.
char SeparatorOf(std::string_view text) {
  const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
  if (first.find('\t') != std::string_view::npos) return '\t';
  if (first.find(';') != std::string_view::npos) return ';';
  return '\t';
}

// Walks the lines of a table's text, which end in CR LF, LF or CR:
// on_line(start, end, separators) for each line, with the number of
// separators in it, until it answers false. Sixteen bytes at a time where
// the processor can.
template <class OnLine>
void ForEachLine(const char* data, size_t size, char separator, OnLine&& on_line) {
  size_t start = 0;
  size_t skip = std::string::npos;  // the LF of a CR LF
  int64_t cuts = 0;
  bool go = true;
  // A line end (CR or LF) at the byte.
  const auto line_end = [&](size_t at) {
    if (at == skip) return;
    go = on_line(start, at, cuts);
    cuts = 0;
    start = at + 1;
    if (data[at] == '\r' && at + 1 < size && data[at + 1] == '\n') {
      skip = at + 1;
      start = at + 2;
    }
  };
  size_t i = 0;
#ifdef __SSE2__
  const __m128i separators = _mm_set1_epi8(separator);
  const __m128i returns = _mm_set1_epi8('\r');
  const __m128i feeds = _mm_set1_epi8('\n');
  for (; i + 16 <= size; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const unsigned ends = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(block, returns), _mm_cmpeq_epi8(block, feeds))));
    const unsigned seps =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, separators)));
    unsigned rest = seps;
    for (unsigned e = ends; e != 0; e &= e - 1) {
      const unsigned before = (e & (0u - e)) - 1;  // the bits below the lowest end
      cuts += BitsOf(rest & before);
      rest &= ~before;
      line_end(i + static_cast<size_t>(std::countr_zero(e)));
      if (!go) return;
    }
    cuts += BitsOf(rest);
  }
#endif
  for (; i < size; ++i) {
    if (data[i] == separator) {
      ++cuts;
    } else if (data[i] == '\r' || data[i] == '\n') {
      line_end(i);
      if (!go) return;
    }
  }
  if (start < size) on_line(start, size, cuts);
}

// The cell of that column in a line of the file (empty past its last).
std::string_view CellOfLine(std::string_view line, char separator, int32_t column) {
  for (int32_t c = 0;; ++c) {
    const size_t cut = line.find(separator);
    if (c == column) return cut == std::string_view::npos ? line : line.substr(0, cut);
    if (cut == std::string_view::npos) return {};
    line.remove_prefix(cut + 1);
  }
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

namespace {

// The folded form (UTF-8) of each Windows-1252 byte: folding works one
// character at a time, so a cell of the file folds byte by byte.
struct TByteFolds {
  std::string Folded[256];
  // The same as up to four bytes and their count.
  unsigned char Length[256];
  unsigned char Bytes[256][4];
  TByteFolds() {
    for (int b = 0; b < 256; ++b) {
      Folded[b] = FoldKey(Cp1252ToUtf8(std::string(1, static_cast<char>(b))));
      Length[b] = static_cast<unsigned char>(std::min<size_t>(Folded[b].size(), 4));
      for (size_t i = 0; i < Length[b]; ++i) Bytes[b][i] = static_cast<unsigned char>(Folded[b][i]);
    }
  }
};

const TByteFolds& ByteFolds() {
  static const TByteFolds folds;
  return folds;
}

constexpr uint64_t kHashStart = 14695981039346656037ull;
constexpr uint64_t kHashPrime = 0x9e3779b97f4a7c15ull;

// The hash of a folded text, fed byte by byte and mixed eight bytes at a
// time.
class THasher {
 public:
  void Add(unsigned char byte) {
    word_ |= static_cast<uint64_t>(byte) << (8 * count_);
    if (++count_ == 8) Mix();
  }
  uint64_t Finish() {
    word_ ^= static_cast<uint64_t>(count_) << 59;
    Mix();
    uint64_t hash = hash_;
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
  }

 private:
  void Mix() {
    hash_ = (hash_ ^ word_) * kHashPrime;
    hash_ ^= hash_ >> 31;
    word_ = 0;
    count_ = 0;
  }
  uint64_t hash_ = kHashStart;
  uint64_t word_ = 0;
  unsigned count_ = 0;
};

uint64_t HashOf(std::string_view bytes) {
  THasher hasher;
  for (const char c : bytes) hasher.Add(static_cast<unsigned char>(c));
  return hasher.Finish();
}

}  // namespace

// Open addressing over the hashes of the folded cells (the high half of
// a hash kept as its tag, the low half choosing the slot); a row of -1 is
// a free slot. Rows of equal tags are told apart by their folded text.
struct TIndexRef::TKeyIndex {
  struct TSlot {
    uint32_t Tag = 0;
    int32_t Row = -1;
  };
  std::vector<TSlot> Slots;
  size_t Used = 0;

  static uint32_t TagOf(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
  size_t Home(uint64_t hash) const { return static_cast<size_t>(hash) & (Slots.size() - 1); }
  // Free slots for keys of that many rows at half load.
  void Clear(size_t rows) {
    size_t size = 16;
    while (size < rows * 2) size *= 2;
    Slots.assign(size, TSlot());
    Used = 0;
  }
};

TIndexRef::TIndexRef() = default;
TIndexRef::~TIndexRef() = default;

bool TIndexRef::Load() {
  loaded_ = true;
  cols_ = 1;
  bytes_.Clear();
  // One empty cell until the file says otherwise.
  file_rows_ = 1;
  lines_.assign(1, {0, 0});
  lines_made_ = true;
  learnt_.clear();
  key_index_.clear();
  scanned_.clear();
  Separator = '\t';
  CFileBytes bytes;
  if (FileName.empty() || !bytes.Read(FileName)) return true;
  const std::string_view text = bytes.View();
  Separator = SeparatorOf(text);
  const std::string_view first = text.substr(0, std::min(text.find_first_of("\r\n"), text.size()));
  if (first.find('\t') == std::string_view::npos && first.find(';') == std::string_view::npos)
    return true;
  // One pass counts the lines and the columns; where each line lies is
  // noted only when a row is first asked for by its number.
  int64_t rows = 0;
  int64_t columns = 1;
  ForEachLine(text.data(), text.size(), Separator, [&](size_t, size_t, int64_t cuts) {
    ++rows;
    columns = std::max(columns, cuts + 1);
    return true;
  });
  // The size the table will have, known before anything is kept: a table
  // larger than a table may be is not read at all.
  if (columns > kGridCellLimit || rows > kGridCellLimit || columns * rows > kGridCellLimit)
    return false;
  cols_ = static_cast<int32_t>(columns);
  bytes_ = std::move(bytes);
  file_rows_ = static_cast<size_t>(rows);
  lines_.clear();
  lines_made_ = false;
  return true;
}

const std::vector<std::pair<size_t, size_t>>& TIndexRef::Lines() const {
  if (!lines_made_) {
    lines_.clear();
    lines_.reserve(file_rows_);
    ForEachLine(bytes_.Data(), bytes_.Size(), Separator, [&](size_t start, size_t end, int64_t) {
      lines_.emplace_back(start, end);
      return true;
    });
    lines_made_ = true;
  }
  return lines_;
}

int32_t TIndexRef::ColCount() const {
  return loaded_ ? cols_ : 0;
}

int32_t TIndexRef::RowCount() const {
  return loaded_ ? static_cast<int32_t>(file_rows_ + learnt_.size()) : 0;
}

std::string_view TIndexRef::StoredCell(int32_t column, int32_t row, bool& learnt) const {
  learnt = false;
  if (!loaded_ || column < 0 || column >= cols_ || row < 0 || row >= RowCount()) return {};
  const size_t r = static_cast<size_t>(row);
  if (r >= file_rows_) {
    learnt = true;
    return LearntCell(r - file_rows_, column);
  }
  const std::pair<size_t, size_t>& line = Lines()[r];
  return CellOfLine(std::string_view(bytes_.Data() + line.first, line.second - line.first),
                    Separator, column);
}

std::string_view TIndexRef::LearntCell(size_t learnt_row, int32_t column) const {
  const std::vector<std::string>& cells = learnt_[learnt_row];
  const size_t c = static_cast<size_t>(column);
  return c < cells.size() ? std::string_view(cells[c]) : std::string_view();
}

std::string TIndexRef::Cell(int32_t column, int32_t row) const {
  bool learnt = false;
  const std::string_view cell = StoredCell(column, row, learnt);
  return learnt ? std::string(cell) : Cp1252ToUtf8(cell);
}

std::string TIndexRef::FoldedCell(int32_t column, int32_t row) const {
  bool learnt = false;
  const std::string_view cell = StoredCell(column, row, learnt);
  if (learnt) return FoldKey(std::string(cell));
  const TByteFolds& folds = ByteFolds();
  std::string out;
  out.reserve(cell.size());
  for (const char c : cell) out += folds.Folded[static_cast<unsigned char>(c)];
  return out;
}

namespace {

// The hash of the folded text of a cell of the file (Windows-1252).
uint64_t FoldedBytesHash(std::string_view cell) {
  const TByteFolds& folds = ByteFolds();
  THasher hasher;
  for (const char c : cell) {
    const unsigned char b = static_cast<unsigned char>(c);
    for (unsigned char i = 0; i < folds.Length[b]; ++i) hasher.Add(folds.Bytes[b][i]);
  }
  return hasher.Finish();
}

}  // namespace

uint64_t TIndexRef::FoldedCellHash(int32_t column, int32_t row) const {
  bool learnt = false;
  const std::string_view cell = StoredCell(column, row, learnt);
  return learnt ? HashOf(FoldKey(std::string(cell))) : FoldedBytesHash(cell);
}

void TIndexRef::IndexRow(TKeyIndex& index, int32_t column, int32_t row) const {
  if ((index.Used + 1) * 2 > index.Slots.size()) {
    // The slots keep no whole hash: the rows are hashed again.
    const std::vector<TKeyIndex::TSlot> old = std::move(index.Slots);
    index.Clear(index.Used + 1);
    for (const TKeyIndex::TSlot& slot : old)
      if (slot.Row >= 0) InsertRow(index, column, slot.Row, FoldedCellHash(column, slot.Row));
  }
  InsertRow(index, column, row, FoldedCellHash(column, row));
}

void TIndexRef::InsertRow(TKeyIndex& index, int32_t column, int32_t row, uint64_t hash) const {
  const size_t mask = index.Slots.size() - 1;
  const uint32_t tag = TKeyIndex::TagOf(hash);
  size_t i = index.Home(hash);
  for (; index.Slots[i].Row >= 0; i = (i + 1) & mask) {
    // The first row of a folded key stays.
    if (index.Slots[i].Tag == tag &&
        FoldedCell(column, index.Slots[i].Row) == FoldedCell(column, row))
      return;
  }
  index.Slots[i] = {tag, row};
  ++index.Used;
}

TIndexRef::TKeyIndex& TIndexRef::KeyIndex(int32_t column) const {
  const size_t c = static_cast<size_t>(column);
  if (key_index_.size() <= c) key_index_.resize(c + 1);
  if (!key_index_[c]) {
    auto index = std::make_unique<TKeyIndex>();
    index->Clear(static_cast<size_t>(RowCount()));
    // The rows go to their slots in the order of the file, each a few rows
    // after its hash was made and its slot fetched.
    constexpr int32_t kAhead = 16;
    std::array<uint64_t, kAhead> ahead{};
    int32_t hashed = 0;
    const auto add = [&](uint64_t hash) {
      __builtin_prefetch(&index->Slots[index->Home(hash)], 1);
      if (hashed >= kAhead) {
        const int32_t row = hashed - kAhead;
        InsertRow(*index, column, row, ahead[static_cast<size_t>(row % kAhead)]);
      }
      ahead[static_cast<size_t>(hashed % kAhead)] = hash;
      ++hashed;
    };
    if (lines_made_) {
      for (const auto& [start, end] : lines_)
        add(FoldedBytesHash(
            CellOfLine(std::string_view(bytes_.Data() + start, end - start), Separator, column)));
    } else {
      // Where the lines lie is noted on the same way through the file.
      lines_.clear();
      lines_.reserve(file_rows_);
      const char* data = bytes_.Data();
      ForEachLine(data, bytes_.Size(), Separator, [&](size_t start, size_t end, int64_t) {
        lines_.emplace_back(start, end);
        add(FoldedBytesHash(
            CellOfLine(std::string_view(data + start, end - start), Separator, column)));
        return true;
      });
      lines_made_ = true;
    }
    for (size_t r = 0; r < learnt_.size(); ++r)
      add(HashOf(FoldKey(std::string(LearntCell(r, column)))));
    for (int32_t row = std::max(0, hashed - kAhead); row < hashed; ++row)
      InsertRow(*index, column, row, ahead[static_cast<size_t>(row % kAhead)]);
    key_index_[c] = std::move(index);
  }
  return *key_index_[c];
}

bool TIndexRef::ScanForKey(int32_t column, const std::string& folded, std::string_view& line,
                           int32_t& learnt_row) const {
  const TByteFolds& folds = ByteFolds();
  const auto* key = reinterpret_cast<const unsigned char*>(folded.data());
  const size_t key_size = folded.size();
  const char separator = Separator;
  // Whether the cell of the column in the line folds to the key: the cell
  // found and compared in one walk over the line's bytes, which ends at
  // the first byte that differs.
  const auto matches = [&](std::string_view line) {
    const char* p = line.data();
    const char* const end = p + line.size();
    for (int32_t c = 0; c < column; ++c) {
      while (p != end && *p != separator) ++p;
      if (p == end) return key_size == 0;  // no such cell: an empty one
      ++p;
    }
    size_t at = 0;
    for (; p != end && *p != separator; ++p) {
      const unsigned char b = static_cast<unsigned char>(*p);
      const size_t length = folds.Length[b];
      if (length > key_size - at) return false;
      for (size_t k = 0; k < length; ++k)
        if (folds.Bytes[b][k] != key[at + k]) return false;
      at += length;
    }
    return at == key_size;
  };
  bool found = false;
  learnt_row = -1;
  if (lines_made_) {
    for (const auto& [start, end] : lines_) {
      const std::string_view here(bytes_.Data() + start, end - start);
      if (matches(here)) {
        line = here;
        return true;
      }
    }
  } else {
    const char* data = bytes_.Data();
    ForEachLine(data, bytes_.Size(), Separator, [&](size_t start, size_t end, int64_t) {
      const std::string_view here(data + start, end - start);
      found = matches(here);
      if (found) line = here;
      return !found;
    });
    if (found) return true;
  }
  for (size_t r = 0; r < learnt_.size(); ++r) {
    if (FoldKey(std::string(LearntCell(r, column))) == folded) {
      learnt_row = static_cast<int32_t>(r);
      return true;
    }
  }
  return false;
}

std::string TIndexRef::Lookup(std::string& key, int32_t result_column, int32_t key_column) const {
  if (!loaded_) return {};
  if (key_column < 0 || key_column >= cols_ || result_column < 0 || result_column >= cols_)
    return {};
  const std::string folded = FoldKey(key);
  const size_t c = static_cast<size_t>(key_column);
  if (scanned_.size() <= c) scanned_.resize(c + 1, false);
  if ((key_index_.size() <= c || !key_index_[c]) && !scanned_[c]) {
    // The first lookup of a column goes through the rows once, as a search
    // of the file would; the key index is made for the next one.
    scanned_[c] = true;
    std::string_view line;
    int32_t learnt_row = -1;
    if (!ScanForKey(key_column, folded, line, learnt_row)) return {};
    if (learnt_row >= 0) {
      key = std::string(LearntCell(static_cast<size_t>(learnt_row), key_column));
      return std::string(LearntCell(static_cast<size_t>(learnt_row), result_column));
    }
    key = Cp1252ToUtf8(CellOfLine(line, Separator, key_column));
    return Cp1252ToUtf8(CellOfLine(line, Separator, result_column));
  }
  const TKeyIndex& index = KeyIndex(key_column);
  const uint64_t hash = HashOf(folded);
  const uint32_t tag = TKeyIndex::TagOf(hash);
  const size_t mask = index.Slots.size() - 1;
  for (size_t i = index.Home(hash); index.Slots[i].Row >= 0; i = (i + 1) & mask) {
    const TKeyIndex::TSlot& slot = index.Slots[i];
    if (slot.Tag != tag || FoldedCell(key_column, slot.Row) != folded) continue;
    const int32_t row = slot.Row;
    key = Cell(key_column, row);
    return Cell(result_column, row);
  }
  return {};
}

std::string TIndexRef::LookupPrefix(std::string& key, int32_t result_column,
                                    int32_t key_column) const {
  if (!loaded_ || key.empty()) return {};
  if (key_column < 0 || key_column >= cols_ || result_column < 0 || result_column >= cols_)
    return {};
  const std::string folded = FoldKey(key);
  if (folded.empty()) return {};
  for (int32_t r = 0; r < RowCount(); ++r) {
    if (!FoldedCell(key_column, r).starts_with(folded)) continue;
    key = Cell(key_column, r);
    return Cell(result_column, r);
  }
  return {};
}

std::string TIndexRef::GroupList(const std::string& value, const std::string& separator) const {
  if (value.empty() || !loaded_ || cols_ < 2) return {};
  std::string group = LowerText(value);
  for (int32_t r = 0; r < RowCount(); ++r) {
    if (LowerText(Cell(0, r)) == group) {
      group = Cell(1, r);
      break;
    }
  }
  if (group.empty()) return {};
  std::vector<std::string> members;
  for (int32_t r = 0; r < RowCount(); ++r)
    if (Cell(1, r) == group) members.push_back(GroupName(Cell(0, r)));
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
  if (!loaded_) return kNothingNew;
  bool empty = true;
  for (const std::string& cell : row) empty = empty && cell.empty();
  if (empty) return kNothingNew;
  const int32_t columns = cols_;
  for (int32_t r = 0; r < RowCount(); ++r) {
    bool equal = true;
    for (int32_t c = 0; c < columns && equal; ++c) {
      const std::string& cell = static_cast<size_t>(c) < row.size() ? row[c] : std::string();
      equal = SameTextNoCase(Cell(c, r), cell);
    }
    if (equal) return kNothingNew;
  }
  // The grid of a table whose file held nothing is one empty cell: the
  // new row takes its place.
  if (RowCount() == 1 && columns == 1 && Cell(0, 0).empty()) {
    file_rows_ = 0;
    lines_.clear();
    lines_made_ = true;
    learnt_.clear();
    key_index_.clear();
  }
  const int32_t target = RowCount();
  std::vector<std::string>& cells = learnt_.emplace_back(static_cast<size_t>(columns));
  std::string line;
  for (int32_t c = 0; c < columns; ++c) {
    const size_t i = static_cast<size_t>(c);
    if (i < row.size()) cells[i] = row[i];
    const std::string& cell = cells[i];
    if (c > 0) line += Separator;
    for (char ch : cell) line += ch == Separator || ch == '\r' || ch == '\n' ? ' ' : ch;
    if (i < key_index_.size() && key_index_[i]) IndexRow(*key_index_[i], c, target);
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
