/*
 * Turns a string grid into the bytes of a BIFF2 sheet and saves them. XlsBytes refuses a grid that
 * is too large, then appends the sheet-wide records and one record per cell, row by row, to a
 * TRecords buffer. ParseXlsNumber decides whether a cell of the numeric columns is stored as a
 * number or as text. WriteGridAsXls touches no file until the whole buffer is built, so a refused
 * grid leaves an existing file as it was.
 */
#include "rasterctl/recognition/xls_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/win/codepage.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/write_failure.h"

namespace {

enum : uint16_t {
  kRecordDimensions = 0x0000,
  kRecordNumber = 0x0003,
  kRecordLabel = 0x0004,
  kRecordBof = 0x0009,
  kRecordEof = 0x000A,
  kRecordCodepage = 0x0042,
  kRecordFormat = 0x001E,
  kRecordColWidth = 0x0024,
  kRecordFont = 0x0031,
  kRecordXf = 0x0043,
};

// Collects the records, low byte first whatever the host's byte order. Begin takes the body's
// length before the body is written, so the calls after it must append exactly that many bytes;
// otherwise a reader looks for the next record in the wrong place.
class TRecords {
 public:
  void Begin(uint16_t type, size_t length) {
    U16(type);
    U16(static_cast<uint16_t>(length));
  }
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void Double(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void Text(std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }
  // Row, column and the cell attributes of a cell record.
  void Cell(int32_t row, int32_t column) {
    U16(static_cast<uint16_t>(row));
    U16(static_cast<uint16_t>(column));
    U8(0x40);
    U8(0x00);
    U8(0x00);
  }
  std::vector<uint8_t> bytes;
};

std::string Trimmed(const std::string& text) {
  const size_t a = text.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  const size_t b = text.find_last_not_of(' ');
  return text.substr(a, b - a + 1);
}

}  // namespace

bool ParseXlsNumber(const std::string& text, double& value) {
  std::string t = Trimmed(text);
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  int32_t digits = 0;
  bool separator = false;
  for (size_t k = i; k < t.size(); ++k) {
    // A reference, so that the comma of "12,5" is replaced in the trimmed copy that from_chars
    // reads below. A second separator rejects the text, as in "1.234,5".
    char& c = t[k];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if ((c == ',' || c == '.') && !separator) {
      separator = true;
      c = '.';
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  // from_chars takes no "+" and reads "." whatever the locale.
  const char* first = t.data() + (t[0] == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(first, t.data() + t.size(), value);
  // A number beyond the range of a double fails here, and XlsBytes then keeps the cell as text.
  return error == std::errc() && end == t.data() + t.size();
}

std::vector<uint8_t> XlsBytes(const TStringGrid& grid, int32_t decimals, int32_t first_numeric,
                              int32_t last_numeric, std::string* refusal) {
  const int32_t rows = grid.RowCount(), columns = grid.ColCount();
  auto refuse = [&](std::string why) {
    if (refusal) *refusal = std::move(why);
    return std::vector<uint8_t>{};
  };
  if (rows > kXlsMaxRows || columns > kXlsMaxColumns)
    return refuse("Die Tabelle hat " + std::to_string(rows) + " Zeilen und " +
                  std::to_string(columns) + " Spalten; eine Excel-Tabelle nimmt höchstens " +
                  std::to_string(kXlsMaxRows) + " Zeilen und " + std::to_string(kXlsMaxColumns) +
                  " Spalten auf.");
  TRecords out;
  out.Begin(kRecordBof, 4);
  out.U16(7);
  out.U16(0x0010);
  // The texts' code page, so that readers need not guess it.
  out.Begin(kRecordCodepage, 2);
  out.U16(1252);
  out.Begin(kRecordFont, 10);
  out.U16(200);  // 10 points
  out.U16(0);
  out.U8(5);
  out.Text("Arial");
  // The upper limit keeps the format's length, n + 2, within its single byte (253 + 2 = 255). With
  // 2 decimals the format is "0.00", its length byte 4 and the record's body 5 bytes.
  const int32_t n = std::clamp(decimals, 1, 253);
  out.Begin(kRecordFormat, static_cast<size_t>(n) + 3);
  out.U8(static_cast<uint8_t>(n + 2));
  out.Text("0.");
  out.Text(std::string(static_cast<size_t>(n), '0'));
  // The font and cell format that the cells' attributes name (index 0):
  // Excel does without them, other readers do not.
  out.Begin(kRecordXf, 4);
  out.U8(0);
  out.U8(0);
  out.U8(0);
  out.U8(0);
  out.Begin(kRecordDimensions, 8);
  out.U16(0);
  // One past the last row, as the columns below: 3 rows are written as 0 and 3.
  out.U16(static_cast<uint16_t>(rows));
  out.U16(0);
  out.U16(static_cast<uint16_t>(columns));
  out.Begin(kRecordColWidth, 4);
  out.U8(1);
  out.U8(1);
  out.U16(6400);
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      const std::string& cell = grid.Cell(c, r);
      double value = 0;
      // Row 0 is the header and stays text. A cell in the numeric columns that does not parse,
      // such as "x", falls through to the LABEL record, as does an empty one.
      if (r > 0 && c >= first_numeric && c <= last_numeric && !cell.empty() &&
          ParseXlsNumber(cell, value)) {
        out.Begin(kRecordNumber, 15);
        out.Cell(r, c);
        out.Double(value);
        continue;
      }
      // The limit and the length byte count converted bytes: "Fläche" takes 7 bytes in UTF-8 but 6
      // here.
      const std::string bytes = Utf8ToCp1252(cell);
      if (bytes.size() > kXlsMaxLabelBytes)
        return refuse("Der Text in Zeile " + std::to_string(r + 1) + ", Spalte " +
                      std::to_string(c + 1) + " ist " + std::to_string(bytes.size()) +
                      " Zeichen lang; eine Excel-Zelle nimmt höchstens 255 Zeichen auf.");
      // Cell writes 7 bytes and the length takes 1, so "Raum" gives a body of 4 + 8 = 12 bytes.
      out.Begin(kRecordLabel, bytes.size() + 8);
      out.Cell(r, c);
      out.U8(static_cast<uint8_t>(bytes.size()));
      out.Text(bytes);
    }
  }
  out.Begin(kRecordEof, 0);
  // A member of a local object is not moved implicitly; without std::move the whole buffer would
  // be copied.
  return std::move(out.bytes);
}

int32_t WriteGridAsXls(TRasterEngine& engine, const std::string& file_name, const TStringGrid& grid,
                       int32_t decimals, int32_t first_numeric, int32_t last_numeric) {
  std::string refusal;
  const std::vector<uint8_t> bytes =
      XlsBytes(grid, decimals, first_numeric, last_numeric, &refusal);
  // A finished table holds at least its BOF and EOF records, so empty bytes can only mean a
  // refusal.
  if (bytes.empty()) {
    MsgBoxError(engine, "Fehler beim Speichern\n" + refusal);
    return kRasterSaveFailed;
  }
  std::string reason;
  if (!WriteFileAtomically(
          file_name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
          &reason)) {
    // Saved first, because building the message may itself change errno.
    const int why = errno;
    MsgBoxError(engine, "Fehler beim Speichern\n" + WriteFailureText(file_name, why, reason));
    return kRasterSaveFailed;
  }
  return 1;
}
