// The area table of the digitising module (what the digitiser window shows
// and edits, without the window): one row per room polygon of the editor's
// main vector list, 12 columns ("Int#", "Bezeichnung", "Fläche",
// "Nutz.code", "Obj#", "Bemerkung", "Text1", "Text2", "Text3", "X", "Y",
// "Massstab"), row 0 the headings. A polygon is found by the start point of
// its chain (X, Y). The project's files lie beside the raster under its
// name: ".kmd" the polygons, ".fmf" the table (the previous one kept as
// ".~fm"); the exports ".xls", ".dxf" and ".pdf". Every save or export
// failure shows "Fehler beim Speichern".
//
// The two project files are one state: the table carries the stamp of the
// ".kmd" it belongs to (a cell after the last heading). A save writes both
// new files under hidden names of their own (".plan.kmd.neu",
// ".plan.fmf.neu"), then puts the drawing in its place and the table last;
// a reader that finds a table of another drawing takes the waiting table
// when its stamp is the drawing's (a save cut off between its two
// renames), and a table of another state otherwise (a ".kmd" written by
// another program) is not taken with it. A table without a stamp (from an
// earlier version) is taken as before. A failed save says why: what
// stands under a name instead of a file, a full disk, a folder that may
// not be written into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rasterctl/vector/grid_text_table.h"

class TGeoRef;
class TRasterEngine;
class TVecList;

enum : int32_t {
  kAreaNumber = 0,
  kAreaName = 1,
  kAreaValue = 2,
  kAreaCode = 3,
  kAreaObject = 4,
  kAreaRemark = 5,
  kAreaText1 = 6,
  kAreaX = 9,
  kAreaY = 10,
  kAreaScale = 11,
  kAreaColumns = 12,
};
extern const char* const kAreaHeadings[kAreaColumns];
extern const char* const kDigitiserSaveFailed;  // "Fehler beim Speichern"
// X or Y of a row that does not hold a polygon.
constexpr int32_t kNoRowPoint = -65535;

// The raster's file name with the extension replaced ("unbenannt" for a
// raster without a file).
std::string DigitiserFile(const std::string& raster_file, const std::string& extension);

class TDigitiserTable {
 public:
  explicit TDigitiserTable(TRasterEngine& engine);

  TStringGrid Grid;
  // The table as it was before the last refresh.
  TStringGrid Shadow;
  // The table of the last undo step (with the polygons' own undo copy).
  TStringGrid UndoGrid;
  bool HasUndo = false;
  // The usage codes (name, code) and their names in lower case.
  TStringGrid Codes;
  std::vector<std::string> LowerNames;
  // The table differs from its files.
  bool Changed = false;
  // The row to select after the next refresh (-1: none).
  int32_t PendingRow = -1;

  void WriteHeadings();
  // X and Y of a row; kNoRowPoint when the cells hold no whole numbers.
  int32_t RowX(int32_t row) const;
  int32_t RowY(int32_t row) const;
  // The row whose polygon starts at the chain of the element (-1: none).
  int32_t RowOfChainStart(int32_t x, int32_t y) const;

  // Reads "nutzcode.txt" (a missing file gives an empty list).
  void LoadUsageCodes(const std::string& file_name);
  // The code of the usage name, compared without case (empty: none).
  std::string CodeOfName(const std::string& name) const;
  // Whether the usage codes name the first set of area columns ("HNF").
  bool FirstAreaSet() const;

  // The table rebuilt from the polygons (their chains renumbered from
  // chain_base + 1): the user's columns of a row whose polygon still starts
  // at the same point are kept, the scale cell written, and with
  // load_codes the usage codes read from codes_file and column 3 filled
  // from column 1.
  void Refresh(TVecList& polygons, const TGeoRef& georef, int32_t chain_base, int32_t off_x,
               int32_t off_y, bool load_codes, const std::string& codes_file);
  // The usage codes of column 1 into column 3, and the categories of the
  // polygons from them.
  void ApplyUsageCodes(TVecList& polygons);

  // The undo step: the polygons' undo copy and the table's.
  void SaveUndo(TVecList& polygons);
  bool RestoreUndo(TVecList& polygons);

  // ".kmd" then ".fmf" with the stamp of the ".kmd" written: 1, or
  // kRasterSaveFailed after "Fehler beim Speichern" and the reason;
  // Changed is cleared only on success.
  int32_t SaveProject(TVecList& polygons, const std::string& raster_file);
  // "Änderungen in <name>.kmd + .fmf speichern?"
  std::string SaveQuestion(const std::string& raster_file) const;

  // The table of the Excel export: without X, Y and the scale, only rows of
  // polygons on layers 4 and 5; with split_use_columns an area column per
  // usage group, with sort_by_object sorted by the object number.
  TStringGrid BuildXlsTable(const TVecList& polygons, bool split_use_columns,
                            bool sort_by_object) const;
  int32_t ExportXls(const TVecList& polygons, const std::string& file_name, int32_t decimals,
                    bool split_use_columns, bool sort_by_object) const;

 private:
  TRasterEngine& engine_;
};

// The stamp of a vector file's content, as the table carries it ("kmd="
// and 16 hexadecimal digits); empty when the file cannot be read.
std::string DrawingStamp(const std::string& vectors_file);
// Loads the table of a project into grid (the rows as the file holds
// them, without the stamp): true when the table belongs to the vector file
// (its stamp is the file's, or it carries none). A table of another state
// of the drawing leaves only the headings in grid and answers false, as a
// missing table, or one too large to be read (too_large then set), leaves
// the grid as it was and answers false.
bool LoadProjectTable(const std::string& table_file, const std::string& vectors_file,
                      TStringGrid& grid, bool* too_large = nullptr);

// The room table of a raster's digitiser project as an Excel file (the
// batch run's output): the polygons given when they hold any, else those of
// the project's ".kmd" beside the raster, with the user's columns of its
// ".fmf". 1, or kRasterSaveFailed after "Fehler beim Speichern", or
// kRasterIoError when the ".fmf" is too large to be read (after saying so).
int32_t ExportProjectXls(TRasterEngine& engine, TVecList* polygons, const TGeoRef& georef,
                         const std::string& raster_file, const std::string& xls_file);

// The scale cell of a table read from a file (column 11 of row 1, or of row
// 2 when row 1 holds no "]"): "<unit> - M1:M2" and optionally "(x,y)" with
// the DXF offsets. Unit and scale go into the georeference; the offsets are
// 0 when missing or not numbers. False when the cell holds no unit.
bool ParseScaleCell(const TStringGrid& grid, TGeoRef& georef, int32_t& off_x, int32_t& off_y);
