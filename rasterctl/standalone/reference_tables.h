// The reference tables of the indexing: up to two tab- or semicolon-
// separated text files (Windows-1252) that an index definition declares,
// whose columns belong to index fields. TIndexRef is one table's descriptor
// with its loaded grid: the lookup of a key (folded: lower case, accents
// and umlauts to their base letter, as FoldKey says), the group list of a
// value, and the learning of a new combination of values, which appends one
// line to the file in the file's own separator and changes nothing else.
//
// A table is kept as the file's bytes (the place of each line noted when a
// row is first asked for by its number); a cell becomes UTF-8 only when it
// is asked for. A lookup per keystroke must be fast on large tables: the
// first lookup of a key column goes through the rows once, and the next
// one indexes the folded cells of the column (a hash of the folded text to
// the first row of each folded key, folded straight from the file's bytes),
// kept while the table only grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/file_bytes.h"

// Lower case, then à â æ ä -> a, ç -> c, è é ê ë -> e, î ï í ì -> i,
// ô ò ó œ ö -> o, ß -> s, ù ú û ü -> u, ÿ -> y (other letters, á å ñ among
// them, stay).
std::string FoldKey(const std::string& Utf8);

class TIndexRef {
 public:
  TIndexRef();
  ~TIndexRef();
  TIndexRef(const TIndexRef&) = delete;
  TIndexRef& operator=(const TIndexRef&) = delete;

  std::string FileName;
  char Id = 0;  // '1' or '2' once a field named the table's file
  std::string LastKey = "*";
  // The part of the key the user typed (without a completion).
  std::string LastTyped;
  int32_t LastKeyField = -1;
  bool ReadOnly = false;
  bool ClearOnMiss = false;
  bool FillCombo = false;
  // The separator of the file as loaded (a missing file takes a tab).
  char Separator = '\t';

  // Reads FileName into a new grid (all rows); a missing or unreadable
  // file gives one empty cell, and so does a table too large to be read
  // (false).
  bool Load();
  bool Loaded() const { return loaded_; }
  int32_t ColCount() const;
  int32_t RowCount() const;
  // The text of a cell (UTF-8); empty outside the table.
  std::string Cell(int32_t Column, int32_t Row) const;

  // The result cell of the first row whose key cell matches the key
  // (folded); the key then becomes the cell as written in the table.
  // Empty when none matches or a column lies outside the table.
  std::string Lookup(std::string& Key, int32_t ResultColumn, int32_t KeyColumn) const;
  // The completion of a key typed in part: the first row whose folded key
  // cell begins with the folded key (not empty); its result cell, and the
  // key replaced by the whole cell as written. Empty when none begins so.
  std::string LookupPrefix(std::string& Key, int32_t ResultColumn, int32_t KeyColumn) const;
  // The other members of the value's group (column 1 of the value's row in
  // column 0), each cut before its first "[", sorted without regard to
  // case, joined by the separator.
  std::string GroupList(const std::string& Value, const std::string& Separator) const;

  enum TLearnResult { kNothingNew, kAdded, kNotWritten };
  // Adds the row when it is not empty and no row of the table equals it
  // (column by column, without regard to case): to the grid, and as one
  // line to the file (created when missing). kNotWritten when the file
  // could not be written (the grid keeps the row, so it is not offered
  // again).
  TLearnResult LearnRow(const std::vector<std::string>& Row);

 private:
  struct TKeyIndex;
  // The cell's text as stored: the file's bytes (Windows-1252) for a row
  // of the file, UTF-8 for a learnt row (learnt true).
  std::string_view StoredCell(int32_t Column, int32_t Row, bool& Learnt) const;
  std::string_view LearntCell(size_t LearntRow, int32_t Column) const;
  // Where each line of the file lies, noted at the first need.
  const std::vector<std::pair<size_t, size_t>>& Lines() const;
  // The first row whose cell of the column folds to the folded key, looked
  // for row by row: a line of the file (Line) or a learnt row (LearntRow,
  // else -1). False when none does.
  bool ScanForKey(int32_t Column, const std::string& Folded, std::string_view& Line,
                  int32_t& LearntRow) const;
  // The folded text of a cell, and its hash.
  std::string FoldedCell(int32_t Column, int32_t Row) const;
  uint64_t FoldedCellHash(int32_t Column, int32_t Row) const;
  // Adds the row under the folded cell's hash unless a row of the same
  // folded text is there already.
  void IndexRow(TKeyIndex& Index, int32_t Column, int32_t Row) const;
  void InsertRow(TKeyIndex& Index, int32_t Column, int32_t Row, uint64_t Hash) const;
  TKeyIndex& KeyIndex(int32_t Column) const;

  bool loaded_ = false;
  int32_t cols_ = 0;
  // The file as read, its number of lines, and where each of them begins
  // and ends (once lines_made_).
  CFileBytes bytes_;
  size_t file_rows_ = 0;
  mutable std::vector<std::pair<size_t, size_t>> lines_;
  mutable bool lines_made_ = false;
  // The rows learnt since the load (UTF-8), after the file's rows.
  std::vector<std::vector<std::string>> learnt_;
  mutable std::vector<std::unique_ptr<TKeyIndex>> key_index_;
  // The columns looked up once already (by a pass over the rows): the
  // next lookup makes their key index.
  mutable std::vector<bool> scanned_;
};
