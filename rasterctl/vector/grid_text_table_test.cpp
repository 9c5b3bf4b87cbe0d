/*
 * Checks the text grid as a round trip: tables are built in memory, saved or appended, and
 * compared byte for byte with the expected file or loaded into another grid. A cell holding "keep"
 * marks a grid that a refused or separator-less text must leave alone. Failing writes are provoked
 * with a limit on the file size, and the message is then read from the engine, whose last message
 * carries over from one call to the next within a test. Further tests count the cells that have
 * room and follow rows and columns through sorting, exchanging and moving.
 */
#include "rasterctl/vector/grid_text_table.h"

#include <gtest/gtest.h>

#include <fstream>

#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/vector/vector_test_support.h"

// Must match the fuzz entry in name and parameters; with C linkage a difference in the parameters
// would not be noticed at link time.
extern "C" int grid_text_table_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using vector_test::VectorTest;

class GridTextTest : public VectorTest {
 protected:
  std::string Read(const std::string& name) { return test_support::ReadText(File(name)); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(File(name), std::ios::binary) << text;
  }
};

// The first row sets the width, so there must be at least one row and none may be shorter than the
// first.
TStringGrid Grid(std::vector<std::vector<std::string>> rows) {
  TStringGrid g(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (int32_t r = 0; r < g.RowCount(); ++r)
    for (int32_t c = 0; c < g.ColCount(); ++c) g.SetCell(c, r, rows[r][c]);
  return g;
}

TEST_F(GridTextTest, SavesRowsWithOneSeparatorBetweenCells) {
  const TStringGrid g = Grid({{"a", "b", "c"}, {"d", "", "f"}});
  ASSERT_EQ(SaveGridToText(engine, File("t.txt"), g, nullptr, '\t', 0), 1);
  EXPECT_EQ(Read("t.txt"), "a\tb\tc\r\nd\t\tf\r\n");
  // Starting at row 1 leaves out the first row, and the earlier file is replaced, not added to.
  ASSERT_EQ(SaveGridToText(engine, File("t.txt"), g, nullptr, '\t', 1), 1);
  EXPECT_EQ(Read("t.txt"), "d\t\tf\r\n");
  // A start past the last row still succeeds and leaves an empty file.
  ASSERT_EQ(SaveGridToText(engine, File("t.txt"), g, nullptr, '\t', 5), 1);
  EXPECT_EQ(Read("t.txt"), "");
}

TEST_F(GridTextTest, CellsWithSeparatorOrLineEndsReadBackAsOneCell) {
  const TStringGrid g = Grid({{"a\tb", "c\r\nd", "e"}});
  ASSERT_EQ(SaveGridToText(engine, File("s.txt"), g, nullptr, '\t', 0), 1);
  // The TAB becomes one blank and CR LF two, so the line still splits into three cells.
  EXPECT_EQ(Read("s.txt"), "a b\tc  d\te\r\n");
  TStringGrid back(1, 1);
  LoadGridFromText(File("s.txt"), back, 0);
  EXPECT_EQ(back.RowCount(), 1);
  EXPECT_EQ(back.ColCount(), 3);
  EXPECT_EQ(back.Cell(1, 0), "c  d");
}

TEST_F(GridTextTest, BackupKeepsOnlyThePreviousContent) {
  // The first save finds no file to keep and must succeed all the same. The second keeps "first",
  // and the third puts "second" in its place.
  for (const char* content : {"first", "second", "third"}) {
    const TStringGrid g = Grid({{content, "x"}});
    ASSERT_EQ(SaveGridToText(engine, File("table.txt"), g, ".~tx", '\t', 0), 1);
  }
  EXPECT_EQ(Read("table.txt"), "third\tx\r\n");
  EXPECT_EQ(Read("table.~tx"), "second\tx\r\n");
}

TEST_F(GridTextTest, FailedSaveLeavesTheFileAndReports) {
  Write("old.txt", "old\r\n");
  {
    // The row takes 202 bytes with its CR LF, twice what the limit lets through. The limit holds
    // for this block, so the checks after it run without it.
    vector_test::TFileSizeLimit full_disk(100);
    EXPECT_EQ(
        SaveGridToText(engine, File("old.txt"), Grid({{std::string(200, 'x')}}), ".~tx", '\t', 0),
        kRasterSaveFailed);
  }
  EXPECT_EQ(Read("old.txt"), "old\r\n");
  // Writing fails before the backup step is reached, so no backup may appear.
  EXPECT_FALSE(std::filesystem::exists(File("old.~tx")));
  EXPECT_EQ(engine.LastMessageText,
            "Fehler beim Speichern\nZu wenig Speicherplatz auf Datenträger ");
}

TEST_F(GridTextTest, AppendsOnlyToAnExistingFile) {
  // With no file there the call does nothing, and in particular creates none.
  AppendGridToText(engine, File("a.txt"), Grid({{"x"}}), nullptr, ';', 0);
  EXPECT_FALSE(std::filesystem::exists(File("a.txt")));
  // The old text ends in CR LF, so the appended row starts on a line of its own.
  Write("a.txt", "h;1\r\n");
  AppendGridToText(engine, File("a.txt"), Grid({{"x", "y"}}), nullptr, ';', 0);
  EXPECT_EQ(Read("a.txt"), "h;1\r\nx;y\r\n");
  // A null extension means no backup.
  EXPECT_FALSE(std::filesystem::exists(File("a.~tx")));
}

// Appending replaces the file as a whole, the previous one kept as ".~tx";
// a disk that fills up leaves the table as it was.
TEST_F(GridTextTest, AppendingGoesThroughASafeWriteWithItsBackup) {
  Write("t.txt", "h\t1\r\n");
  AppendGridToText(engine, File("t.txt"), Grid({{"a", "b"}}), ".~tx", '\t', 0);
  EXPECT_EQ(Read("t.txt"), "h\t1\r\na\tb\r\n");
  EXPECT_EQ(Read("t.~tx"), "h\t1\r\n");
  // Cleared so that the message checked below can come from nothing but the failing append.
  engine.LastMessageText.clear();
  {
    vector_test::TFileSizeLimit full_disk(100);
    // The old 10 bytes and the new 202 are written together, so the limit hits the new file beside
    // the old one and the table itself stays whole.
    AppendGridToText(engine, File("t.txt"), Grid({{std::string(200, 'x')}}), ".~tx", '\t', 0);
  }
  EXPECT_EQ(Read("t.txt"), "h\t1\r\na\tb\r\n");
  EXPECT_EQ(engine.LastMessageText,
            "Fehler beim Speichern\nZu wenig Speicherplatz auf Datenträger ");
}

// A file's text, the row limit (0 for none) and the cells the 1 by 1 grid must hold afterwards.
struct TLoadCase {
  const char* Text;
  int32_t RowLimit;
  std::vector<std::vector<std::string>> Expected;
};

TEST_F(GridTextTest, LoadingDetectsTheSeparatorFromTheFirstLine) {
  // In turn: a TAB in the first line leaves semicolons as text, also in later lines; an empty line
  // becomes an empty row; a limit of 1 stops after the first line; a first line without separator
  // loads nothing, although the second has one; an empty file loads nothing.
  const TLoadCase cases[] = {
      {"a\tb;c\r\nd;e\tf\r\n", 0, {{"a", "b;c"}, {"d;e", "f"}}},
      {"a;b\r\n\r\nc;d", 0, {{"a", "b"}, {"", ""}, {"c", "d"}}},
      {"a;b\r\nc;d\r\n", 1, {{"a", "b"}}},
      {"plain\r\nc;d\r\n", 0, {{"keep"}}},
      {"", 0, {{"keep"}}},
  };
  for (const TLoadCase& c : cases) {
    Write("l.txt", c.Text);
    TStringGrid g(1, 1);
    // The first line read overwrites this text, so it survives just where nothing is loaded.
    g.SetCell(0, 0, "keep");
    LoadGridFromText(File("l.txt"), g, c.RowLimit);
    // Stops the test on a wrong row count, as the loop below would compare cells outside the grid.
    ASSERT_EQ(g.RowCount(), static_cast<int32_t>(c.Expected.size())) << c.Text;
    for (size_t r = 0; r < c.Expected.size(); ++r)
      for (size_t k = 0; k < c.Expected[r].size(); ++k)
        EXPECT_EQ(g.Cell(static_cast<int32_t>(k), static_cast<int32_t>(r)), c.Expected[r][k])
            << c.Text;
  }
}

TEST_F(GridTextTest, LoadingOverwritesOnlyTheFieldsOfTheLine) {
  Write("o.txt", "1;2\r\n");
  TStringGrid g = Grid({{"a", "b", "c", "d", "e"}});
  // The line has two fields for five columns: the first two cells are replaced, the width stays
  // and the other three keep their text.
  LoadGridFromText(File("o.txt"), g, 0);
  EXPECT_EQ(g.ColCount(), 5);
  EXPECT_EQ(g.Cell(0, 0), "1");
  EXPECT_EQ(g.Cell(1, 0), "2");
  EXPECT_EQ(g.Cell(2, 0), "c");
  EXPECT_EQ(g.Cell(4, 0), "e");
  LoadGridFromText(File("missing.txt"), g, 0);
  EXPECT_EQ(g.Cell(0, 0), "1");
}

// A few short lines and then one long one make a table of lines times
// columns: it keeps only the cells the file has, and one larger than a
// table may be is not read at all (a file of 9 KB would be 9 million cells).
TEST_F(GridTextTest, RaggedTablesKeepOnlyTheirCellsAndHugeOnesAreRefused) {
  // Makes a first line of two fields, then the short lines, then one line of the given width
  // ending in "z". The table has short_lines + 2 rows, so 998 short lines and 1000 columns give
  // exactly 1,000,000 cells.
  auto ragged = [](int32_t short_lines, int32_t columns) {
    std::string text = "a\tb\r\n";
    for (int32_t i = 0; i < short_lines; ++i) text += "x\r\n";
    text += std::string(static_cast<size_t>(columns - 1), '\t') + "z\r\n";
    return text;
  };
  // Columns and Rows are the size expected after loading; a refused table leaves the grid at 1 by
  // 1. One row or one column more than the limit both come to 1,001,000 cells. In the case with a
  // row limit, the line of two million columns is the fourth and must not count.
  struct TCase {
    const char* Name;
    std::string Text;
    int32_t RowLimit;
    bool Read;
    int32_t Columns, Rows;
  } cases[] = {
      {"wide last line", ragged(900, 1000), 0, true, 1000, 902},
      {"exactly the most cells", ragged(998, 1000), 0, true, 1000, 1000},
      {"one row more", ragged(999, 1000), 0, false, 1, 1},
      {"one column more", ragged(998, 1001), 0, false, 1, 1},
      {"long lines past the row limit", ragged(2, 2'000'000), 3, true, 2, 3},
      {"the file of the report",
       test_support::ReadText(raster_test::CorpusFolder("grid_text_table", __FILE__) /
                              "rows_then_tabs_12k.txt"),
       0, false, 1, 1},
  };
  for (const TCase& c : cases) {
    TStringGrid g(1, 1);
    g.SetCell(0, 0, "keep");
    EXPECT_EQ(LoadGridFromString(c.Text, g, c.RowLimit), c.Read) << c.Name;
    EXPECT_EQ(g.ColCount(), c.Columns) << c.Name;
    EXPECT_EQ(g.RowCount(), c.Rows) << c.Name;
    if (!c.Read) {
      EXPECT_EQ(g.Cell(0, 0), "keep") << c.Name;
      continue;
    }
    EXPECT_EQ(g.Cell(1, 0), "b") << c.Name;
    EXPECT_EQ(g.Cell(0, 1), "x") << c.Name;
    // The short line has a single field, so this cell is in the grid without having been in the
    // file.
    EXPECT_EQ(g.Cell(1, 1), "") << c.Name;
    // The cells of the lines, not of the whole table.
    EXPECT_LE(g.StoredCells(), 2 + int64_t{c.Rows} + c.Columns) << c.Name;
    // With a row limit the last line is not reached, so its "z" is not there to be found.
    if (c.RowLimit == 0) {
      EXPECT_EQ(g.Cell(c.Columns - 1, c.Rows - 1), "z") << c.Name;
    }
  }
  Write("huge.txt", ragged(999, 1000));
  TStringGrid g(1, 1);
  EXPECT_FALSE(LoadGridFromText(File("huge.txt"), g, 0));
  // The loader just returns false; showing the message is a separate step for the caller.
  ReportGridTooLarge(engine, File("huge.txt"));
  EXPECT_EQ(engine.LastMessageText, "Die Tabelle\r\n" + File("huge.txt") +
                                        "\r\nist zu groß (mehr als 1.000.000 Zellen) und wird "
                                        "nicht gelesen.");
}

// Cells outside a row's last text take no room, whatever the grid does
// with its rows and columns; texts read back as they were set.
TEST_F(GridTextTest, EmptyCellsTakeNoRoom) {
  TStringGrid g(500, 500);
  EXPECT_EQ(g.StoredCells(), 0);
  // Makes room for columns 0 to 3 of row 7, hence the four cells counted below.
  g.SetCell(3, 7, "t");
  // An empty text past the stored cells must not stretch the row to 401 cells.
  g.SetCell(400, 7, "");
  EXPECT_EQ(g.StoredCells(), 4);
  TStringGrid copy;
  CopyStringGrid(g, copy);
  EXPECT_EQ(copy.StoredCells(), 4);
  EXPECT_EQ(copy.Cell(3, 7), "t");
  // Empty texts sort first, so the one row with a text in column 3 moves from 7 to the last place.
  SortGridRows(copy, 0, 3);
  EXPECT_EQ(copy.Cell(3, 499), "t");
  // Cuts row 7 down to two stored cells, and widening the grid again must not bring "t" back.
  g.SetColCount(2);
  EXPECT_EQ(g.StoredCells(), 2);
  g.SetColCount(500);
  EXPECT_EQ(g.Cell(3, 7), "");
  // Cells without room are still written: 500 empty cells make 499 separators.
  EXPECT_EQ(GridText(g, ';', 499), std::string(499, ';') + "\r\n");
}

TEST_F(GridTextTest, RowsAndColumns) {
  TStringGrid g = Grid({{"h", "0"}, {"b", "1"}, {"A", "2"}, {"a", "3"}});
  // Sorting from row 1 keeps the heading "h" on top. Capitals come first by byte value, giving
  // "A", "a", "b".
  SortGridRows(g, 1, 0);
  EXPECT_EQ(g.Cell(0, 0), "h");
  EXPECT_EQ(g.Cell(0, 1), "A");
  EXPECT_EQ(g.Cell(0, 2), "a");
  EXPECT_EQ(g.Cell(0, 3), "b");
  // The number moved along with its "b", so whole rows are sorted and not just the column.
  EXPECT_EQ(g.Cell(1, 3), "1");
  ExchangeGridRows(g, 0, 9);  // nothing
  EXPECT_EQ(g.Cell(0, 0), "h");
  ExchangeGridColumns(g, 0, 1);
  EXPECT_EQ(g.Cell(0, 0), "0");
  // The letters in column 1 replace the numbers in column 0 and leave column 1 empty, so a move is
  // not an exchange.
  MoveGridColumn(g, 0, 1);
  EXPECT_EQ(g.Cell(0, 0), "h");
  EXPECT_EQ(g.Cell(1, 0), "");
  TStringGrid copy;
  CopyStringGrid(g, copy);
  EXPECT_EQ(copy.RowCount(), 4);
  EXPECT_EQ(copy.Cell(0, 1), "A");
}

// Runs the stored inputs through the fuzz entry, which traps when a grid does not read back in the
// size it was saved with.
TEST(GridTextFuzz, Corpus) {
  raster_test::RunCorpus(raster_test::CorpusFolder("grid_text_table", __FILE__),
                         grid_text_table_fuzz_FuzzOne);
}

}  // namespace
