// The Excel table writer (XlsLib): the cells of a string grid as a
// one-sheet spreadsheet in the Excel 2.1 file format (BIFF2). Cells of a
// range of columns that hold numbers become NUMBER records, all others
// LABEL records; the header row is always text.
//
// Beside the records Excel needs, the file holds the code page (1252) of
// its texts and the font and cell format that the cells' attributes name,
// so that other readers (xlrd, gnumeric) take the texts too. Numbers are read without any locale:
// an optional sign, digits and at most one decimal separator, "," or "." ("12,5" and "12.5" are
// both 12.5). A grid beyond BIFF2's 16384 rows or 256 columns, and a text of more than 255 bytes in
// Windows-1252, are refused with a message naming them: the format would wrap the first and cut the
// second.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TRasterEngine;
class TStringGrid;

constexpr int32_t kXlsMaxRows = 16384;
constexpr int32_t kXlsMaxColumns = 256;
constexpr size_t kXlsMaxLabelBytes = 255;

// The number a cell holds, read as above; false for any other text.
bool ParseXlsNumber(const std::string& text, double& value);

// The file's bytes for the grid, or empty with the German reason in
// *refusal when the grid does not fit the format.
std::vector<uint8_t> XlsBytes(const TStringGrid& grid, int32_t decimals, int32_t first_numeric,
                              int32_t last_numeric, std::string* refusal);

// Writes the grid to the file (beside it first, then renamed over it): 1,
// or kRasterSaveFailed after "Fehler beim Speichern" (or the reason why the
// grid does not fit) was shown through the engine's error box.
int32_t WriteGridAsXls(TRasterEngine& engine, const std::string& file_name, const TStringGrid& grid,
                       int32_t decimals, int32_t first_numeric, int32_t last_numeric);
