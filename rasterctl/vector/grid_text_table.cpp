/*
 * Holds a table of text cells and moves it to and from delimited text files. Saving and appending
 * both turn rows into text with GridText and hand it to CSafeFileWriter, which puts the finished
 * file in place at Commit, after the optional backup. Loading splits the text into lines, takes
 * the separator from the first one, works out the final size and refuses a table that is too large
 * before it touches the grid. Copying, exchanging, moving and sorting go through Cell and SetCell,
 * so the bounds checks and the sparse row storage are kept in those two.
 */
#include "rasterctl/vector/grid_text_table.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>

#include "platform/win/safe_file.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/vector/file_backup.h"
#include "rasterctl/vector/write_failure.h"

namespace {

// Cell returns a reference, so the empty answer needs an object that outlives the call.
const std::string kEmpty;
const char* const kSaveError = "Fehler beim Speichern";

}  // namespace

// Negative sizes count as 0. Cutting the rows on a smaller width is what keeps dropped texts from
// coming back when the grid is widened again.
void TStringGrid::SetSize(int32_t columns, int32_t rows) {
  // Has to be worked out before cols_ is overwritten.
  const bool fewer_columns = std::max(columns, 0) < cols_;
  cols_ = std::max(columns, 0);
  rows_ = std::max(rows, 0);
  cells_.resize(static_cast<size_t>(rows_));
  // Rows are never padded out to the columns; only the cells outside go.
  if (fewer_columns)
    for (auto& row : cells_)
      if (row.size() > static_cast<size_t>(cols_)) row.resize(static_cast<size_t>(cols_));
}

// A position inside the grid but past the stored part of its row is an empty cell, not an error.
const std::string& TStringGrid::Cell(int32_t column, int32_t row) const {
  if (column < 0 || column >= cols_ || row < 0 || row >= rows_) return kEmpty;
  const auto& cells = cells_[static_cast<size_t>(row)];
  return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : kEmpty;
}

// Storing an empty text in a cell that already has room empties it but keeps the room; ClearRow
// and a smaller width give room back.
void TStringGrid::SetCell(int32_t column, int32_t row, const std::string& text) {
  if (column < 0 || column >= cols_ || row < 0 || row >= rows_) return;
  auto& cells = cells_[static_cast<size_t>(row)];
  const size_t c = static_cast<size_t>(column);
  if (c >= cells.size()) {
    if (text.empty()) return;  // an empty cell needs no room
    // The text may be a cell of this row (Cell's reference), which the
    // row's growth moves: it is copied first.
    std::string copy = text;
    // The cells in between become empty strings with room: a text in column 3 of a fresh row
    // stores four cells.
    cells.resize(c + 1);
    cells[c] = std::move(copy);
    return;
  }
  // No growth here, so a text that refers to a cell of this row stays valid during the assignment.
  cells[c] = text;
}

// May move the rows in memory, so references from Cell must not be kept across it.
int32_t TStringGrid::AddRow() {
  SetSize(cols_, rows_ + 1);
  return rows_ - 1;
}

// Frees the places of the row's cells; the row itself stays and the rows below keep their index.
void TStringGrid::ClearRow(int32_t row) {
  if (row < 0 || row >= rows_) return;
  cells_[static_cast<size_t>(row)].clear();
}

int64_t TStringGrid::StoredCells() const {
  int64_t n = 0;
  for (const auto& row : cells_) n += static_cast<int64_t>(row.size());
  return n;
}

// A negative first_row starts at 0, and one past the end gives an empty text.
std::string GridText(const TStringGrid& grid, char separator, int32_t first_row) {
  std::string out;
  for (int32_t r = std::max(first_row, 0); r < grid.RowCount(); ++r) {
    // Runs over the full width and not the stored part, so a row of an n-column grid has n - 1
    // separators even when it is empty.
    for (int32_t c = 0; c < grid.ColCount(); ++c) {
      if (c > 0) out += separator;
      // One blank per replaced character: CR LF inside a cell becomes two blanks.
      for (char ch : grid.Cell(c, r)) out += ch == separator || ch == '\r' || ch == '\n' ? ' ' : ch;
    }
    out += "\r\n";
  }
  return out;
}

int32_t SaveGridToText(TRasterEngine& engine, const std::string& file_name, const TStringGrid& grid,
                       const char* backup_extension, char separator, int32_t first_row) {
  CSafeFileWriter file;
  std::string in_the_way;
  // The order matters: the new text is written first, then the old file is kept as backup, then
  // the new one takes its place. The chain stops at the first failure, so a full disk is noticed
  // before the backup is touched. A null or empty extension skips the backup.
  const bool saved = file.Open(file_name) && file.Write(GridText(grid, separator, first_row)) &&
                     (!backup_extension || !*backup_extension ||
                      KeepBackupOf(file_name, backup_extension, &in_the_way)) &&
                     file.Commit();
  if (!saved) {
    // Taken before the message is put together, as the calls for that may change errno.
    const int why = errno;
    MsgBoxError(engine, std::string(kSaveError) + "\n" +
                            WriteFailureText(file_name, why,
                                             in_the_way.empty() ? file.Error() : in_the_way));
    return kRasterSaveFailed;
  }
  return 1;
}

void AppendGridToText(TRasterEngine& engine, const std::string& file_name, const TStringGrid& grid,
                      const char* backup_extension, char separator, int32_t first_row) {
  std::error_code ec;
  // A missing file is no error here: the function returns without creating one and without a
  // message.
  if (!std::filesystem::is_regular_file(file_name, ec)) return;
  // The table grows as a whole: the old rows and the new ones are written
  // beside the file and put in its place, never appended in place.
  std::string text, reason;
  if (!ReadWholeFile(file_name, text, &reason)) {
    MsgBoxError(engine, std::string(kSaveError) + "\n" + reason);
    return;
  }
  text += GridText(grid, separator, first_row);
  CSafeFileWriter file;
  std::string in_the_way;
  // The same order as in SaveGridToText, written as a chain of failures: open, write, backup,
  // commit.
  if (!file.Open(file_name) || !file.Write(text) ||
      (backup_extension && *backup_extension &&
       !KeepBackupOf(file_name, backup_extension, &in_the_way)) ||
      !file.Commit()) {
    const int why = errno;
    MsgBoxError(engine, std::string(kSaveError) + "\n" +
                            WriteFailureText(file_name, why,
                                             in_the_way.empty() ? file.Error() : in_the_way));
  }
}

// The first line goes into the last existing row and overwrites it field by field; each further
// line adds a row. True means that the table was not too large, also when nothing was read.
bool LoadGridFromString(const std::string& text, TStringGrid& grid, int32_t row_limit) {
  // Lines end in CR LF, LF or CR.
  std::vector<std::string_view> lines;
  size_t start = 0;
  const std::string_view all(text);
  while (start < all.size()) {
    size_t end = all.find_first_of("\r\n", start);
    // The last line may lack its line end; when it has one, no empty line follows from it.
    if (end == std::string_view::npos) {
      lines.push_back(all.substr(start));
      break;
    }
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
    // CR LF counts as one line end, so an empty line is kept: "a;b", CR LF, CR LF, "c;d" gives
    // three lines.
    if (all[end] == '\r' && start < all.size() && all[start] == '\n') ++start;
  }
  const std::string_view first = lines.empty() ? std::string_view() : lines.front();
  char separator;
  // A TAB wins over a semicolon, which then stays part of the cell's text.
  if (first.find('\t') != std::string_view::npos)
    separator = '\t';
  else if (first.find(';') != std::string_view::npos)
    separator = ';';
  else
    return true;
  // The size the grid will have, known before anything is read: a table
  // larger than a table may be is not read at all.
  const int64_t start_rows = std::max(grid.RowCount(), 1);
  size_t used = lines.size();
  // The first line needs no new row, hence the + 1: a grid of one row and a limit of 3 takes three
  // lines. Lines beyond that do not count for the width either.
  if (row_limit > 0 && start_rows <= row_limit)
    used = std::min<size_t>(used, static_cast<size_t>(row_limit - start_rows + 1));
  int64_t columns = std::max(grid.ColCount(), 1);
  for (size_t i = 0; i < used; ++i)
    columns =
        std::max<int64_t>(columns, 1 + std::count(lines[i].begin(), lines[i].end(), separator));
  // One less than the sum, because the first line shares the last existing row.
  const int64_t rows = start_rows + static_cast<int64_t>(used) - 1;
  // Checking both factors first keeps the product within 64 bits and both values within int32_t.
  // Exactly 1000 by 1000 cells still pass.
  if (columns > kGridCellLimit || rows > kGridCellLimit || columns * rows > kGridCellLimit)
    return false;
  // The full width must be set before the cells are, since SetCell ignores columns outside the
  // grid.
  grid.SetSize(static_cast<int32_t>(columns), std::max(grid.RowCount(), 1));
  for (size_t i = 0; i < used; ++i) {
    const int32_t row = grid.RowCount() - 1;
    std::string_view rest = lines[i];
    // Ends at the field without a separator behind it. An empty field overwrites its cell, while
    // cells beyond the line's last field keep their old text.
    for (int32_t column = 0;; ++column) {
      const size_t cut = rest.find(separator);
      if (cut == std::string_view::npos) {
        grid.SetCell(column, row, std::string(rest));
        break;
      }
      grid.SetCell(column, row, std::string(rest.substr(0, cut)));
      rest.remove_prefix(cut + 1);
    }
    if (i + 1 < used) grid.AddRow();
  }
  return true;
}

bool LoadGridFromText(const std::string& file_name, TStringGrid& grid, int32_t row_limit) {
  std::string text;
  // An unreadable file also gives true, leaving the grid as it was; false is kept for the table
  // that is too large.
  if (!ReadWholeFile(file_name, text)) return true;
  return LoadGridFromString(text, grid, row_limit);
}

std::string GridTooLargeText(const std::string& file_name) {
  return "Die Tabelle\r\n" + file_name +
         "\r\nist zu groß (mehr als 1.000.000 Zellen) und wird nicht gelesen.";
}

void ReportGridTooLarge(TRasterEngine& engine, const std::string& file_name) {
  MsgBoxError(engine, GridTooLargeText(file_name));
}

// Sets the empty cells as well, which wipes old texts of the target without giving untouched cells
// room.
void CopyStringGrid(const TStringGrid& source, TStringGrid& target) {
  target.SetSize(source.ColCount(), source.RowCount());
  for (int32_t r = 0; r < source.RowCount(); ++r)
    for (int32_t c = 0; c < source.ColCount(); ++c) target.SetCell(c, r, source.Cell(c, r));
}

void ExchangeGridRows(TStringGrid& grid, int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= grid.RowCount() || b >= grid.RowCount()) return;
  for (int32_t c = 0; c < grid.ColCount(); ++c) {
    // A copy and not a reference, because the next line overwrites that cell.
    std::string t = grid.Cell(c, a);
    grid.SetCell(c, a, grid.Cell(c, b));
    grid.SetCell(c, b, t);
  }
}

void ExchangeGridColumns(TStringGrid& grid, int32_t a, int32_t b) {
  if (a < 0 || b < 0 || a >= grid.ColCount() || b >= grid.ColCount()) return;
  for (int32_t r = 0; r < grid.RowCount(); ++r) {
    std::string t = grid.Cell(a, r);
    // Both cells are in the same row, which may grow here; SetCell copies the text before that
    // happens.
    grid.SetCell(a, r, grid.Cell(b, r));
    grid.SetCell(b, r, t);
  }
}

void MoveGridColumn(TStringGrid& grid, int32_t target, int32_t source) {
  if (target < 0 || source < 0 || target >= grid.ColCount() || source >= grid.ColCount()) return;
  for (int32_t r = 0; r < grid.RowCount(); ++r) {
    const std::string t = grid.Cell(source, r);
    // The source is emptied before the target is set, so moving a column onto itself keeps its
    // texts.
    grid.SetCell(source, r, std::string());
    grid.SetCell(target, r, t);
  }
}

// Sorts from first to the last row and leaves those above, such as a heading, in place. Texts
// compare byte by byte, so "A" comes before "a" and "a" before "b".
void SortGridRows(TStringGrid& grid, int32_t first, int32_t column) {
  if (first < 0 || column < 0 || column >= grid.ColCount() || first >= grid.RowCount()) return;
  // A stable sort gives the bubble sort's order (equal texts keep theirs)
  // without its quadratic time.
  std::vector<int32_t> order;
  // Row numbers are sorted instead of rows, so the grid stays unchanged while the comparison reads
  // it.
  for (int32_t r = first; r < grid.RowCount(); ++r) order.push_back(r);
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return grid.Cell(column, a) < grid.Cell(column, b);
  });
  // The rows are read from a copy, since writing them back in the new order overwrites rows that
  // are still needed.
  TStringGrid copy;
  CopyStringGrid(grid, copy);
  for (size_t i = 0; i < order.size(); ++i)
    for (int32_t c = 0; c < grid.ColCount(); ++c)
      grid.SetCell(c, first + static_cast<int32_t>(i), copy.Cell(c, order[i]));
}
