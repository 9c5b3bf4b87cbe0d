/*
 * Keeps a text grid in step with a list of room polygons, stores both as a pair of files and turns
 * the grid into an Excel table. A refresh rebuilds the rows from the polygons and brings back the
 * typed texts by matching start points, then can fill codes and room categories from a code list.
 * Saving hashes the written drawing and puts that stamp into the table, and loading compares the
 * two to decide whether they belong together. The export relies on this order: load the table,
 * refresh it against the polygons, then build and write the sheet.
 */
#include "rasterctl/recognition/digitiser_table.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/win/file_move.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/xls_writer.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/file_backup.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/write_failure.h"

const char* const kAreaHeadings[kAreaColumns] = {"Int#",  "Bezeichnung", "Fläche", "Nutz.code",
                                                 "Obj#",  "Bemerkung",   "Text1",  "Text2",
                                                 "Text3", "X",           "Y",      "Massstab"};
const char* const kDigitiserSaveFailed = "Fehler beim Speichern";

namespace {

// Removes what a cut-off save of this user left under the name; false
// (errno EPERM) when anything else stands there.
bool ClearWaitingName(const std::string& path) {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link fails the regular-file test below instead
  // of being followed to its target. A name that does not exist is already clear.
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    errno = EPERM;
    return false;
  }
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Whether a rename can put a file under the name: not over a folder, nor
// over another user's entry in a sticky folder of someone else (errno
// EISDIR or EPERM otherwise).
bool NameCanBeReplaced(const std::string& path) {
  struct stat st {
  }, folder{};
  // A name that cannot be examined, most often because it does not exist yet, is no obstacle here;
  // other trouble with the path shows when the file is written.
  if (lstat(path.c_str(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // A bare file name has an empty parent path, which is why the current folder is examined in that
  // case.
  const std::string parent = std::filesystem::path(path).parent_path().string();
  if (st.st_uid != geteuid() && stat(parent.empty() ? "." : parent.c_str(), &folder) == 0 &&
      (folder.st_mode & S_ISVTX) && folder.st_uid != geteuid()) {
    errno = EPERM;
    return false;
  }
  return true;
}

// The table of a file as the grid reads it: 1, 0 when it cannot be read,
// -1 when it is too large.
int ReadTableFile(const std::string& table_file, TStringGrid& read) {
  std::string text;
  if (!ReadWholeFile(table_file, text)) return 0;
  return LoadGridFromString(text, read, 0) ? 1 : -1;
}

// Headings for the six area groups when the columns are split: entry k heads column 3 + k and
// stands for group k + 1. Both sets need six entries, because BuildXlsTable indexes whichever one
// it picks.
const char* const kAreaSetFirst[6] = {"HNF [m2]", "NNF [m2]", "VF [m2]",
                                      "FF [m2]",  "AGF [m2]", "sonst [m2]"};
const char* const kAreaSetSecond[6] = {"NF [m2]",  "TF [m2]",  "VF [m2]",
                                       "KGF [m2]", "AGF [m2]", "sonst [m2]"};

// Goes through QString so that letters outside ASCII are folded too: "BÜRO" and "Büro" both become
// "büro", which lowering the UTF-8 bytes one by one would not achieve.
std::string LowerUsageCode(const std::string& text) {
  return QString::fromStdString(text).toLower().toStdString();
}

// Accepts an optional sign and decimal digits only, so "12" and "-7" pass while "", "-", " 5" and
// "1,5" fail. On failure value is left as it was.
bool TableWholeNumber(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Checked after each digit, so v cannot overflow its 64 bits however long the text is. The
    // limit applies to the magnitude, hence -2147483647 is the lowest number accepted.
    if (v > 2147483647) return false;
  }
  value = static_cast<int32_t>(text[0] == '-' ? -v : v);
  return true;
}

}  // namespace

std::string DigitiserFile(const std::string& raster_file, const std::string& extension) {
  return ChangeFileExtension(raster_file.empty() ? std::string("unbenannt") : raster_file,
                             extension);
}

TDigitiserTable::TDigitiserTable(TRasterEngine& engine) : engine_(engine) {
  Grid.SetSize(kAreaColumns, 2);
  WriteHeadings();
}

void TDigitiserTable::WriteHeadings() {
  // Columns and rows are only added, never cut, so a wider grid or one with data rows keeps its
  // content.
  if (Grid.ColCount() < kAreaColumns) Grid.SetColCount(kAreaColumns);
  if (Grid.RowCount() < 1) Grid.SetRowCount(1);
  for (int32_t c = 0; c < kAreaColumns; ++c) Grid.SetCell(c, 0, kAreaHeadings[c]);
}

int32_t TDigitiserTable::RowX(int32_t row) const {
  int32_t v = 0;
  return row > 0 && TableWholeNumber(Grid.Cell(kAreaX, row), v) ? v : kNoRowPoint;
}

int32_t TDigitiserTable::RowY(int32_t row) const {
  int32_t v = 0;
  return row > 0 && TableWholeNumber(Grid.Cell(kAreaY, row), v) ? v : kNoRowPoint;
}

// The first matching row wins. Rows without whole numbers report kNoRowPoint for X and Y, so
// passing that value for both would find such a row.
int32_t TDigitiserTable::RowOfChainStart(int32_t x, int32_t y) const {
  for (int32_t r = 1; r < Grid.RowCount(); ++r)
    if (RowX(r) == x && RowY(r) == y) return r;
  return -1;
}

void TDigitiserTable::LoadUsageCodes(const std::string& file_name) {
  // Starting from a fresh grid keeps codes of an earlier file from surviving when this one cannot
  // be read.
  Codes = TStringGrid(2, 1);
  if (!LoadGridFromText(file_name, Codes, 0)) ReportGridTooLarge(engine_, file_name);
  // A file that was not read leaves the one empty row: no codes.
  if (Codes.RowCount() == 1 && Codes.Cell(0, 0).empty() && Codes.Cell(1, 0).empty())
    Codes.SetRowCount(0);
  // LowerNames runs parallel to Codes: entry r is the lowered name of row r. CodeOfName uses the
  // index of one in the other, so they must be rebuilt together.
  LowerNames.clear();
  for (int32_t r = 0; r < Codes.RowCount(); ++r)
    LowerNames.push_back(LowerUsageCode(Codes.Cell(0, r)));
}

std::string TDigitiserTable::CodeOfName(const std::string& name) const {
  const std::string lower = LowerUsageCode(name);
  // With duplicate names the first row of the list decides.
  for (size_t r = 0; r < LowerNames.size(); ++r)
    if (LowerNames[r] == lower) return Codes.Cell(1, static_cast<int32_t>(r));
  return std::string();
}

bool TDigitiserTable::FirstAreaSet() const {
  for (int32_t r = 0; r < Codes.RowCount(); ++r)
    if (Codes.Cell(1, r).find("HNF") != std::string::npos) return true;
  return false;
}

void TDigitiserTable::Refresh(TVecList& polygons, const TGeoRef& georef, int32_t chain_base,
                              int32_t off_x, int32_t off_y, bool load_codes,
                              const std::string& codes_file) {
  // The copy has to be taken before BuildAreaTable rewrites Grid, since it is the only source for
  // the typed texts below. Rows are matched by the text of X and Y, not by position, so polygons
  // may change their order.
  CopyStringGrid(Grid, Shadow);
  polygons.BuildAreaTable(Grid, georef.Dec, georef.UnitsPerPixel, chain_base);
  WriteHeadings();
  // The user's columns stay with a polygon whose start point is the same.
  for (int32_t r = 1; r < Grid.RowCount(); ++r) {
    const std::string& x = Grid.Cell(kAreaX, r);
    const std::string& y = Grid.Cell(kAreaY, r);
    // Without this, a row that holds no polygon would match an empty row of the old table and take
    // over its texts.
    if (x.empty()) continue;
    for (int32_t s = 1; s < Shadow.RowCount(); ++s) {
      if (Shadow.Cell(kAreaX, s) != x || Shadow.Cell(kAreaY, s) != y) continue;
      // Number and area (columns 0 and 2) come from the rebuilt table and are not carried over.
      // The code in column 3 is, but ApplyUsageCodes derives it anew when load_codes is set.
      for (int32_t c : {1, 3, 4, 5, 6, 7, 8}) Grid.SetCell(c, r, Shadow.Cell(c, s));
      break;
    }
  }
  std::string scale = georef.GetUnitScaleText();
  // Offsets of 12 and -7 append "(12,-7)", the form ParseScaleCell reads back. Two 32-bit numbers
  // with their punctuation need at most 26 bytes including the terminator, so 48 are enough.
  if (off_x != 0 || off_y != 0) {
    char offsets[48];
    std::snprintf(offsets, sizeof offsets, "(%d,%d)", off_x, off_y);
    scale += offsets;
  }
  if (Grid.RowCount() > 1) Grid.SetCell(kAreaScale, 1, scale);
  if (load_codes) {
    LoadUsageCodes(codes_file);
    ApplyUsageCodes(polygons);
  }
}

// The code follows from the name alone: a name missing from the list empties the code cell, so a
// code typed by hand does not outlast this call. With no codes loaded, FirstAreaSet is false and
// SchemeB becomes true.
void TDigitiserTable::ApplyUsageCodes(TVecList& polygons) {
  for (int32_t r = 1; r < Grid.RowCount(); ++r)
    if (RowX(r) != kNoRowPoint) Grid.SetCell(kAreaCode, r, CodeOfName(Grid.Cell(kAreaName, r)));
  VectorState(engine_).SchemeB = !FirstAreaSet();
  polygons.AssignRoomCategories(Grid, Codes, VectorState(engine_).Digitizer.ColouringColumn);
}

// There is a single undo step: a second call overwrites the first, and RestoreUndo uses it up.
// Polygons and table are copied together because rows refer to polygons by their start points.
void TDigitiserTable::SaveUndo(TVecList& polygons) {
  polygons.SaveUndo();
  CopyStringGrid(Grid, UndoGrid);
  HasUndo = true;
}

bool TDigitiserTable::RestoreUndo(TVecList& polygons) {
  // The table is touched only after the polygons have been restored, so a refusal there leaves
  // both in their present state.
  if (!HasUndo || !polygons.RestoreUndo()) return false;
  CopyStringGrid(UndoGrid, Grid);
  HasUndo = false;
  Changed = true;
  return true;
}

int32_t TDigitiserTable::SaveProject(TVecList& polygons, const std::string& raster_file) {
  const std::string vectors_file = DigitiserFile(raster_file, ".kmd");
  const std::string table_file = DigitiserFile(raster_file, ".fmf");
  const std::string next_vectors = WaitingFileName(vectors_file);
  const std::string next_table = WaitingFileName(table_file);
  auto fail = [&](const std::string& reason) {
    MsgBoxError(engine_, std::string(kDigitiserSaveFailed) + "\n" + reason);
    return kRasterSaveFailed;
  };
  // Both new files are written under names of their own first; then the
  // drawing takes its place, and the table last. A save cut off anywhere
  // leaves the old pair, or the new drawing with its table waiting beside
  // the old one, which LoadProjectTable takes with it.
  for (const std::string& name : {next_vectors, next_table})
    if (!ClearWaitingName(name)) return fail(WriteFailureText(name, errno));
  // Both final names are checked before anything is written, so an obstacle at the table's name is
  // found while the old drawing is still in place.
  for (const std::string& name : {vectors_file, table_file})
    if (!NameCanBeReplaced(name)) return fail(WriteFailureText(name, errno));
  std::string reason;
  if (!polygons.SaveVectorFile(next_vectors, &reason)) {
    ::unlink(next_vectors.c_str());
    return fail(reason);
  }
  // The stamp is taken from the bytes on disk, since those are what a reader will hash; the later
  // rename does not alter them. It therefore has to follow SaveVectorFile and precede the writing
  // of the table.
  const std::string stamp = DrawingStamp(next_vectors);
  // The stamp goes into a copy, in column 12 of the heading row, so that Grid never shows it.
  TStringGrid stamped;
  CopyStringGrid(Grid, stamped);
  if (stamped.ColCount() < kAreaColumns + 1) stamped.SetColCount(kAreaColumns + 1);
  stamped.SetCell(kAreaColumns, 0, stamp);
  if (stamp.empty() || !WriteNewFileAtomically(next_table, GridText(stamped, '\t', 0), &reason)) {
    // errno is kept before unlink, which may overwrite it. The same holds for the failure below.
    const int why = errno;
    ::unlink(next_vectors.c_str());
    return fail(WriteFailureText(next_table, why, reason));
  }
  // The files of the last save become the backups.
  std::string in_the_way;
  if (!KeepBackupOf(vectors_file, ".~km", &in_the_way) ||
      PutFileInPlace(next_vectors, vectors_file) != 0) {
    const int why = errno;
    ::unlink(next_vectors.c_str());
    ::unlink(next_table.c_str());
    return fail(WriteFailureText(vectors_file, why, in_the_way));
  }
  // From here on the new drawing is in place, so unlike the failures above this one must not
  // delete the waiting table: it is the one that carries the drawing's stamp. Changed stays set.
  if (!KeepBackupOf(table_file, ".~fm", &in_the_way) ||
      PutFileInPlace(next_table, table_file) != 0) {
    // The new table waits beside the old one and is read from there.
    const int why = errno;
    return fail(WriteFailureText(table_file, why, in_the_way));
  }
  Changed = false;
  return 1;
}

std::string DrawingStamp(const std::string& vectors_file) {
  std::string bytes;
  if (!ReadWholeFile(vectors_file, bytes)) return {};
  // FNV-1a over the whole file.
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // The cast matters for bytes above 127: a signed char would be sign-extended and flip the
    // upper bits of the hash, giving another stamp for the same file.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char text[32];
  // Leading zeros are kept, so a stamp has 20 characters. With no bytes to hash, the start value
  // alone would give "kmd=cbf29ce484222325".
  std::snprintf(text, sizeof text, "kmd=%016llx", static_cast<unsigned long long>(hash));
  return text;
}

bool LoadProjectTable(const std::string& table_file, const std::string& vectors_file,
                      TStringGrid& grid, bool* too_large) {
  if (too_large) *too_large = false;
  TStringGrid read(1, 1);
  const int found = ReadTableFile(table_file, read);
  // A table that is too large ends the search at once; the waiting table is not considered.
  if (found < 0) {
    if (too_large) *too_large = true;
    return false;
  }
  bool belongs = found > 0;
  std::string drawing;
  if (belongs) {
    const std::string& stamp = read.Cell(kAreaColumns, 0);
    if (stamp.rfind("kmd=", 0) == 0) {
      drawing = DrawingStamp(vectors_file);
      // If the drawing cannot be read its stamp is empty, which never equals a text starting with
      // "kmd=", so the table is then refused.
      belongs = stamp == drawing;
      // Cuts off the stamp column. The comparison comes first because stamp may refer to the very
      // cell that is dropped here.
      read.SetColCount(kAreaColumns);
    }
  }
  if (!belongs) {
    // A save cut off after its drawing took its place: the table of that
    // drawing waits beside the file, and takes its place now.
    const std::string waiting = WaitingFileName(table_file);
    TStringGrid next(1, 1);
    // A waiting table must carry a stamp, whereas the table in its proper place is accepted
    // without one: only the stamp can show that the interrupted save belongs to this drawing.
    if (IsOwnPlainFile(waiting) && ReadTableFile(waiting, next) > 0 &&
        next.Cell(kAreaColumns, 0).rfind("kmd=", 0) == 0) {
      // The drawing was already hashed if the first table had a stamp; it is hashed here only when
      // that table had none to compare or could not be read.
      if (drawing.empty()) drawing = DrawingStamp(vectors_file);
      if (!drawing.empty() && next.Cell(kAreaColumns, 0) == drawing) {
        next.SetColCount(kAreaColumns);
        // Loading can therefore change files on disk. The result of the move is not needed, since
        // the grid is filled from next either way.
        if (KeepBackupOf(table_file, ".~fm")) PutFileInPlace(waiting, table_file);
        CopyStringGrid(next, grid);
        return true;
      }
    }
  }
  if (found == 0 && !belongs) return false;
  if (!belongs) {
    grid.SetSize(kAreaColumns, 1);
    for (int32_t c = 0; c < kAreaColumns; ++c) grid.SetCell(c, 0, kAreaHeadings[c]);
    return false;
  }
  CopyStringGrid(read, grid);
  return true;
}

std::string TDigitiserTable::SaveQuestion(const std::string& raster_file) const {
  // The folder is dropped and only the last extension replaced: "/a/plan.v2.tif" gives
  // "plan.v2.kmd + .fmf".
  std::string name = std::filesystem::path(raster_file.empty() ? "unbenannt" : raster_file)
                         .filename()
                         .replace_extension(".kmd + .fmf")
                         .string();
  return "Änderungen in " + name + " speichern?";
}

TStringGrid TDigitiserTable::BuildXlsTable(const TVecList& polygons, bool split_use_columns,
                                           bool sort_by_object) const {
  // The last three of the twelve columns (X, Y and scale) are left out, which leaves columns 0 to
  // 8.
  TStringGrid table(kAreaColumns - 3, 1);
  for (int32_t c = 0; c < kAreaColumns - 3; ++c) table.SetCell(c, 0, Grid.Cell(c, 0));
  std::vector<int32_t> groups;
  for (int32_t r = 1; r < Grid.RowCount(); ++r) {
    const int32_t x = RowX(r), y = RowY(r);
    if (x == kNoRowPoint || y == kNoRowPoint) continue;
    const int32_t i = polygons.ChainStartAt(x, y);
    // A row whose polygon is no longer in the list is skipped, so a table that is out of date
    // exports fewer rows.
    if (i < 0) continue;
    const TVec& v = *polygons.GetVec(i);
    if (v.Layer != 4 && v.Layer != 5) continue;
    const int32_t row = table.AddRow();
    for (int32_t c = 0; c < kAreaColumns - 3; ++c) table.SetCell(c, row, Grid.Cell(c, r));
    // groups[r - 1] belongs to row r of the new table. Sorting would break this pairing, so it
    // happens only after the areas have been distributed.
    groups.push_back(v.FitPos);
  }
  int32_t object_column = kAreaObject;
  if (split_use_columns) {
    const char* const* names = FirstAreaSet() ? kAreaSetFirst : kAreaSetSecond;
    table.SetColCount(kAreaColumns - 3 + 5);
    // Puts the code in column 2 and the area in column 3. Then columns 4 to 8 (object number to
    // third text) go to 9 to 13, and the freed ones are emptied to take five more area columns.
    ExchangeGridColumns(table, 2, 3);
    for (int32_t c = table.ColCount() - 1; c >= 9; --c) MoveGridColumn(table, c, c - 5);
    for (int32_t r = 0; r < table.RowCount(); ++r)
      for (int32_t c = 4; c <= 8; ++c) table.SetCell(c, r, std::string());
    for (int32_t k = 0; k < 6; ++k) table.SetCell(3 + k, 0, names[k]);
    for (int32_t r = 1; r < table.RowCount(); ++r) {
      // Group 1 keeps its area in column 3 and group g moves it to column g + 2: an area of group
      // 3 lands in column 5, "VF [m2]". Anything outside 1 to 6 counts as group 6, column 8.
      int32_t g = groups[size_t(r - 1)];
      if (g <= 0 || g > 6) g = 6;
      if (g == 1) continue;
      table.SetCell(g + 2, r, table.Cell(3, r));
      table.SetCell(3, r, std::string());
    }
    object_column = 9;
  }
  // Sorting starts at row 1 to keep the headings on top, and needs at least two data rows. The
  // object number is in column 4, or in 9 after the split.
  if (sort_by_object && table.RowCount() > 2) SortGridRows(table, 1, object_column);
  return table;
}

int32_t TDigitiserTable::ExportXls(const TVecList& polygons, const std::string& file_name,
                                   int32_t decimals, bool split_use_columns,
                                   bool sort_by_object) const {
  const TStringGrid table = BuildXlsTable(polygons, split_use_columns, sort_by_object);
  // The last two arguments are the first and last area column: 3 to 8 when split, otherwise column
  // 2 alone.
  return WriteGridAsXls(engine_, file_name, table, decimals, split_use_columns ? 3 : 2,
                        split_use_columns ? 8 : 2);
}

int32_t ExportProjectXls(TRasterEngine& engine, TVecList* polygons, const TGeoRef& georef,
                         const std::string& raster_file, const std::string& xls_file) {
  TVecList project(engine);
  // A null or empty list makes the export read the drawing from disk; otherwise the caller's
  // polygons are used and Refresh works on them directly.
  TVecList* rooms = polygons && polygons->Count() > 0 ? polygons : &project;
  if (rooms == &project)
    project.LoadVectorFile(DigitiserFile(raster_file, ".kmd"), false, true, 1.0);
  TDigitiserTable table(engine);
  // The user's columns only from the table of this drawing.
  const std::string table_file = DigitiserFile(raster_file, ".fmf");
  bool too_large = false;
  // Must come before Refresh, which takes the typed texts from whatever Grid holds at that moment.
  // The result is not checked: without a matching table the rooms are still exported, only with
  // empty texts.
  LoadProjectTable(table_file, DigitiserFile(raster_file, ".kmd"), table.Grid, &too_large);
  // Stops here rather than writing a sheet that silently lacks the user's texts.
  if (too_large) {
    ReportGridTooLarge(engine, table_file);
    return kRasterIoError;
  }
  table.Refresh(*rooms, georef, 0, 0, 0, true, GetLibraryFolder(engine) + "nutzcode.txt");
  const TDigitizerOptions o = TopGlobals(engine).DigitizerOptions;
  return table.ExportXls(*rooms, xls_file, georef.Dec, o.XlsSplitUseColumns != 0,
                         o.XlsSortByObject != 0);
}

bool ParseScaleCell(const TStringGrid& grid, TGeoRef& georef, int32_t& off_x, int32_t& off_y) {
  off_x = off_y = 0;
  std::string cell = grid.Cell(kAreaScale, 1);
  if (cell.find(']') == std::string::npos) cell = grid.Cell(kAreaScale, 2);
  const size_t bracket = cell.find(']');
  if (bracket == std::string::npos) return false;
  const std::string unit = cell.substr(0, bracket + 1);
  int32_t index = -1;
  for (int32_t u = 0; u < kUnitCount; ++u) {
    const std::string name = UnitName(static_cast<uint32_t>(u));
    // Only the part up to "]" is compared, so "[m]eter" is found by its "[m]". A unit name without
    // a bracket yields an empty text, which cannot equal unit.
    if (name.substr(0, name.find(']') + 1) == unit) index = u;
  }
  if (index < 0) return false;
  const size_t colon = cell.find(':', bracket);
  // The present scale is the fallback: a factor that is missing, unreadable or not above zero
  // leaves its side unchanged.
  double m1 = georef.ScaleX, m2 = georef.ScaleY;
  if (colon != std::string::npos) {
    // Finds the last blank before the colon. In "[cm] - 1:50(12,-7)" that is position 6 and the
    // colon is at 8, so first is "1", second is "50", and the offsets are read as 12 and -7.
    const size_t dash = cell.rfind(' ', colon);
    const std::string first =
        cell.substr(dash == std::string::npos ? bracket + 1 : dash + 1,
                    colon - (dash == std::string::npos ? bracket + 1 : dash + 1));
    double v = 0;
    if (ParseDecimal(first, v) && v > 0) m1 = v;
    const size_t open = cell.find('(', colon);
    const std::string second =
        cell.substr(colon + 1, (open == std::string::npos ? cell.size() : open) - colon - 1);
    if (ParseDecimal(second, v) && v > 0) m2 = v;
    if (open != std::string::npos) {
      const size_t comma = cell.find(',', open), close = cell.find(')', open);
      // Parsed into locals so that the offsets are taken as a pair or not at all: "(12,b)" leaves
      // both at 0.
      int32_t x = 0, y = 0;
      if (comma != std::string::npos && close != std::string::npos && comma < close &&
          TableWholeNumber(cell.substr(open + 1, comma - open - 1), x) &&
          TableWholeNumber(cell.substr(comma + 1, close - comma - 1), y))
        off_x = x, off_y = y;
    }
  }
  // The georeference is touched only once the unit is known, so a false result leaves it
  // unchanged. ClearModified comes last, so that values read from a file do not leave it marked as
  // modified.
  georef.SetUnit(static_cast<uint32_t>(index));
  georef.SetScale(m1, m2);
  georef.ClearModified();
  return true;
}
