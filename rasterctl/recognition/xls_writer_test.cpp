#include "rasterctl/recognition/xls_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <sstream>

#include "platform/win/tool_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/vector/grid_text_table.h"

namespace xls_writer_test {

using test_support::RunPeerTool;

// The table of the fixture: a header, numbers with either separator and
// texts (an empty cell among them); numbers in columns 1 and 2.
TStringGrid Table() {
  TStringGrid grid(3, 3);
  const char* cells[3][3] = {
      {"Raum", "Fläche", "Umfang"}, {"101", "12,5", "14.25"}, {"Flur", "", "x"}};
  for (int32_t r = 0; r < 3; ++r)
    for (int32_t c = 0; c < 3; ++c) grid.SetCell(c, r, cells[r][c]);
  return grid;
}

// The BIFF2 bytes of the table, record by record.
constexpr const char* kGolden =
    "0900040007001000"  // BOF
    "42000200e404"      // CODEPAGE 1252
    "31000a00"
    "c800000005417269616c"  // FONT Arial, 10 points
    "1e000500"
    "04302e3030"  // FORMAT "0.00"
    "43000400"
    "00000000"  // XF 0
    "00000800"
    "0000030000000300"  // DIMENSIONS 3 x 3
    "24000400"
    "01010019"  // COLWIDTH
    "04000c00"
    "00000000400000"
    "04"
    "5261756d"  // "Raum"
    "04000e00"
    "00000100400000"
    "06"
    "466ce4636865"  // "Fläche"
    "04000e00"
    "00000200400000"
    "06"
    "556d66616e67"  // "Umfang"
    "04000b00"
    "01000000400000"
    "03"
    "313031"  // "101": not a numeric column
    "03000f00"
    "01000100400000"
    "0000000000002940"  // 12.5
    "03000f00"
    "01000200400000"
    "0000000000802c40"  // 14.25
    "04000c00"
    "02000000400000"
    "04"
    "466c7572"  // "Flur"
    "04000800"
    "02000100400000"
    "00"  // the empty cell
    "04000900"
    "02000200400000"
    "01"
    "78"         // "x"
    "0a000000";  // EOF

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : bytes) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

class XlsWriterTest : public TTempFolderTest {
 protected:
  TRasterEngine engine_;
};

TEST_F(XlsWriterTest, GoldenBytesOfAThreeByThreeTable) {
  std::string refusal;
  EXPECT_EQ(Hex(XlsBytes(Table(), 2, 1, 2, &refusal)), kGolden);
  // The file holds the same bytes; the process's number format is untouched.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  const std::string point = std::localeconv()->decimal_point;
  ASSERT_EQ(WriteGridAsXls(engine_, Path("t.xls"), Table(), 2, 1, 2), 1);
  EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
  EXPECT_EQ(std::localeconv()->decimal_point, point);
  const std::string file = Read("t.xls");
  EXPECT_EQ(Hex(std::vector<uint8_t>(file.begin(), file.end())), kGolden);
  // Decimals of 0 or less count as one.
  const std::vector<uint8_t> one = XlsBytes(Table(), 0, 1, 2, &refusal);
  EXPECT_EQ(Hex(std::vector<uint8_t>(one.begin() + 28, one.begin() + 36)), "1e00040003302e30");
}

TEST(XlsNumbers, BothSeparatorsAndNothingElse) {
  struct TCase {
    const char* text;
    bool number;
    double value;
  };
  for (const TCase& c :
       {TCase{"12,5", true, 12.5}, TCase{"12.5", true, 12.5}, TCase{"-3", true, -3},
        TCase{" 7 ", true, 7}, TCase{"+0,25", true, 0.25}, TCase{",5", true, 0.5},
        TCase{"1.234,5", false, 0}, TCase{"12a", false, 0}, TCase{"", false, 0},
        TCase{"-", false, 0}, TCase{"1e5", false, 0}, TCase{"0.1", true, 0.1}}) {
    double v = -99;
    EXPECT_EQ(ParseXlsNumber(c.text, v), c.number) << c.text;
    if (c.number) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// What BIFF2 cannot hold is refused with a message, and no file is made:
// more than 16384 rows or 256 columns, a text of more than 255 bytes.
TEST_F(XlsWriterTest, TablesBeyondTheFormatAreRefused) {
  std::string refusal;
  TStringGrid rows(2, kXlsMaxRows + 1);
  EXPECT_TRUE(XlsBytes(rows, 2, 1, 1, &refusal).empty());
  EXPECT_NE(refusal.find("16384 Zeilen"), std::string::npos) << refusal;
  TStringGrid fits(2, kXlsMaxRows);
  EXPECT_FALSE(XlsBytes(fits, 2, 1, 1, &refusal).empty());
  TStringGrid columns(kXlsMaxColumns + 1, 2);
  EXPECT_TRUE(XlsBytes(columns, 2, 1, 1, &refusal).empty());
  TStringGrid text(2, 3);
  text.SetCell(1, 2, std::string(255, 'a'));
  EXPECT_FALSE(XlsBytes(text, 2, 0, 0, &refusal).empty());
  text.SetCell(1, 2, std::string(256, 'a'));
  refusal.clear();
  EXPECT_TRUE(XlsBytes(text, 2, 0, 0, &refusal).empty());
  EXPECT_NE(refusal.find("Zeile 3, Spalte 2"), std::string::npos) << refusal;
  EXPECT_EQ(WriteGridAsXls(engine_, Path("long.xls"), text, 2, 0, 0), kRasterSaveFailed);
  EXPECT_NE(engine_.LastMessageText.find("255 Zeichen"), std::string::npos)
      << engine_.LastMessageText;
  EXPECT_TRUE(Read("long.xls").empty());
  // A file that cannot be made.
  EXPECT_EQ(WriteGridAsXls(engine_, Path("no/such/t.xls"), Table(), 2, 1, 2), kRasterSaveFailed);
  EXPECT_EQ(engine_.LastMessageText, "Fehler beim Speichern\nDatei oder Ordner nicht gefunden: \"" +
                                         Path("no/such/t.xls") + "\"");
}

// Public readers take the file: xlrd sees numbers as numbers and texts as
// texts, gnumeric's ssconvert turns it into the same CSV.
TEST_F(XlsWriterTest, ReadBackByXlrdAndGnumeric) {
  ASSERT_EQ(WriteGridAsXls(engine_, Path("t.xls"), Table(), 2, 1, 2), 1);
  const std::string script =
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "  print('|'.join('%d:%s' % (s.cell_type(r, c), s.cell_value(r, c)) "
      "for c in range(s.ncols)))\n";
  ASSERT_TRUE(test_support::WriteBinaryFile(Path("read.py"), script.data(), script.size()));
  const std::string out = Path("xlrd.txt");
  ASSERT_EQ(RunPeerTool("/usr/bin/python3", {Path("read.py"), Path("t.xls")}, out), 0)
      << "python3-xlrd: " << Read("xlrd.txt");
  // Types: 1 text, 2 number.
  EXPECT_EQ(Read("xlrd.txt"), "1:Raum|1:Fläche|1:Umfang\n1:101|2:12.5|2:14.25\n1:Flur|1:|1:x\n");
  ASSERT_EQ(
      RunPeerTool("ssconvert", {"--export-type=Gnumeric_stf:stf_csv", Path("t.xls"), Path("t.csv")},
                  Path("ssconvert.txt")),
      0)
      << "gnumeric (ssconvert): " << Read("ssconvert.txt");
  EXPECT_EQ(Read("t.csv"), "Raum,Fläche,Umfang\n101,12.5,14.25\nFlur,,x\n");
}

// LibreOffice Calc opens the table and saves it as an Excel workbook: each
// cell keeps its type (text or number) and value, umlauts and a text of
// the longest length a cell holds (255 characters) included.
TEST_F(XlsWriterTest, LibreOfficeCalcReadsEveryCellWithItsType) {
  TStringGrid grid(4, 4);
  const std::string longest =
      std::string(250, 'x') + "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xE2\x82\xAC";
  const char* cells[4][4] = {{"Raum", "Fläche", "Umfang", "Nutzung"},
                             {"Büro 1", "12,5", "-14.25", "Größe „A“"},
                             {"Flur", "", "0", ""},
                             {"", "7", "x", "LONG"}};
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 4; ++c)
      grid.SetCell(c, r, std::string(cells[r][c]) == "LONG" ? longest : cells[r][c]);
  ASSERT_EQ(WriteGridAsXls(engine_, Path("t.xls"), grid, 2, 1, 2), 1);
  const std::string xlsx = test_support::ConvertWithLibreOffice(
      Path("t.xls"), "xlsx", dir, Path("office"), "libreoffice-calc-nogui");
  ASSERT_FALSE(xlsx.empty());
  EXPECT_EQ(test_support::XlsxCellsAsJson(xlsx, true, Path("cells.json")),
            "[[\"s:Raum\", \"s:Fläche\", \"s:Umfang\", \"s:Nutzung\"], "
            "[\"s:Büro 1\", \"n:12.5\", \"n:-14.25\", \"s:Größe „A“\"], "
            "[\"s:Flur\", \"\", \"n:0\"], "
            "[\"\", \"n:7\", \"s:x\", \"s:" +
                std::string(250, 'x') + "äöüß€\"]]");
}

}  // namespace xls_writer_test
