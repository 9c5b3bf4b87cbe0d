// Tables of text cells and their delimited text files: TStringGrid (cells
// addressed by column and row), saving a grid as text and appending rows
// to it, each with an optional backup of the previous file, loading a text file with its
// separator (TAB or ";") detected from the first line, copying a grid, and
// exchanging, moving and sorting rows and columns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TRasterEngine;

// The most cells (columns times rows) a table read from a file may have.
constexpr int64_t kGridCellLimit = 1'000'000;

// A grid keeps room only for the cells of a row up to its last one that
// was given a text: a short row in a wide table takes no more than it holds.
class TStringGrid {
 public:
  TStringGrid() = default;
  TStringGrid(int32_t columns, int32_t rows) { SetSize(columns, rows); }

  int32_t ColCount() const { return cols_; }
  int32_t RowCount() const { return rows_; }
  // Growing keeps the texts; shrinking drops the cells outside.
  void SetColCount(int32_t columns) { SetSize(columns, rows_); }
  void SetRowCount(int32_t rows) { SetSize(cols_, rows); }
  void SetSize(int32_t columns, int32_t rows);
  // The text of a cell; empty outside the grid. The reference holds until
  // the grid changes.
  const std::string& Cell(int32_t column, int32_t row) const;
  // Sets a cell (the text may be another cell's); nothing outside the grid.
  void SetCell(int32_t column, int32_t row, const std::string& text);
  // Adds one empty row and returns its index.
  int32_t AddRow();
  void ClearRow(int32_t row);
  // The cells that have room of their own (at most those given a text).
  int64_t StoredCells() const;

 private:
  int32_t cols_ = 0, rows_ = 0;
  // [row][column], each row no longer than its last cell with room.
  std::vector<std::vector<std::string>> cells_;
};

// Writes the rows from first_row on (cells separated by the separator, each
// line ending in CR LF) to a temporary file beside the file, then, with a
// backup extension (".~tx"), keeps the previous file under that extension
// and puts the new one in its place. A cell's separator, CR and LF become
// blanks, so that every cell reads back as one. kRasterSaveFailed with
// "Fehler beim Speichern" when the backup or the file cannot be written;
// the previous file then stays as it was. 1 on success.
int32_t SaveGridToText(TRasterEngine& engine, const std::string& file_name, const TStringGrid& grid,
                       const char* backup_extension, char separator, int32_t first_row);
// Appends the rows to an existing file (nothing when it does not exist):
// the whole table goes through a temporary file beside it, with the
// backup extension (".~tx") the previous file is kept under that name.
// "Fehler beim Speichern" when it cannot be read or written; the file
// then stays as it was.
void AppendGridToText(TRasterEngine& engine, const std::string& file_name, const TStringGrid& grid,
                      const char* backup_extension, char separator, int32_t first_row);
// The file's lines into the grid, from its last row on (row_limit > 0 stops
// there); nothing when the file is missing or its first line has neither a
// TAB nor a ";". False when the grid would have more than kGridCellLimit
// cells: nothing is read then (GridTooLargeText tells the user).
bool LoadGridFromText(const std::string& file_name, TStringGrid& grid, int32_t row_limit);
// The loading from the file's text.
bool LoadGridFromString(const std::string& text, TStringGrid& grid, int32_t row_limit);
// The message of a table that was not read because it is too large.
std::string GridTooLargeText(const std::string& file_name);
// Shows it as an error.
void ReportGridTooLarge(TRasterEngine& engine, const std::string& file_name);
// The text that SaveGridToText writes.
std::string GridText(const TStringGrid& grid, char separator, int32_t first_row);
void CopyStringGrid(const TStringGrid& source, TStringGrid& target);
void ExchangeGridRows(TStringGrid& grid, int32_t a, int32_t b);
void ExchangeGridColumns(TStringGrid& grid, int32_t a, int32_t b);
void MoveGridColumn(TStringGrid& grid, int32_t target, int32_t source);
// Rows first..last by the column's text (ordinal, stable).
void SortGridRows(TStringGrid& grid, int32_t first, int32_t column);
