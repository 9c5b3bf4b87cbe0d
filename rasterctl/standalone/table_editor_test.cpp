// The table editor: numbers right-aligned for their column and saved
// without the padding, the undo of a row deletion in one step, the refused
// deletion of the last data row, columns inserted empty, the save question
// after a mere selection, the measured value pasted on a click, and a table
// too large to be read.
#include "rasterctl/standalone/table_editor.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <filesystem>
#include <memory>

#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"
#include "platform/win/codepage.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/standalone/standalone_test_support.h"

namespace table_editor_test {

// At width 64 the padded strings are eight characters long, so "12,5" gets four blanks in front.
TEST(TableNumbers, PaddingFollowsTheColumnWidth) {
  EXPECT_EQ(PadNumber("12,5", 64), "    12,5");
  // A value that is already padded comes out the same, so aligning a cell twice does not push it
  // further right.
  EXPECT_EQ(PadNumber("  12,5", 64), "    12,5");
  EXPECT_EQ(PadNumber("12,5", 30), "12,5");
  EXPECT_EQ(PadNumber("12.5", 64), "12.5");  // a point makes it text
  EXPECT_EQ(TrimNumber("    12,5"), "12,5");
  // A cell of blanks shrinks to a single one instead of becoming empty, and text keeps its leading
  // blank.
  EXPECT_EQ(TrimNumber("   "), " ");
  EXPECT_EQ(TrimNumber(" Text"), " Text");
  EXPECT_FALSE(IsNumericCell(""));
}

class TableEditorTest : public standalone_test::StandaloneTest {
 protected:
  void SetUp() override {
    StandaloneTest::SetUp();
    engine_.RasterSettings = TRasterSettings();
    // SetColumnWidth writes into these settings, so each test starts again from 64 in all columns;
    // the padding expected below rests on that.
    engine_.RasterSettings.TableColumnWidths.fill(64);
    table = std::make_unique<TDlg_Table>(engine_);
  }
  void TearDown() override {
    // The editor was built on engine_, so it is destroyed before the base fixture tears down.
    table.reset();
    StandaloneTest::TearDown();
  }
  ui::CScriptedPrompt prompt;
  std::unique_ptr<TDlg_Table> table;
};

TEST_F(TableEditorTest, LoadedNumbersAreAlignedAndSavedPlain) {
  const std::string file = Write("mess.txt", Utf8ToCp1252("Länge;Fläche\r\n12,5;3\r\n"));
  table->show();
  table->LoadTableFile(file);
  EXPECT_EQ(table->windowTitle(), QStringLiteral("mess.txt"));
  // Cell takes the column first, then the row. Row 0 does not come from the file, so two lines
  // give three rows and the first line lands in row 1.
  EXPECT_EQ(table->Grid().RowCount(), 3);
  EXPECT_EQ(table->Grid().Cell(0, 1), "Länge");
  EXPECT_EQ(table->Grid().Cell(0, 2), "    12,5");
  EXPECT_EQ(table->Grid().Cell(1, 2), "       3");
  // A new width pads the cells again: "12,5" goes from eight characters to thirteen.
  table->SetColumnWidth(0, 100);
  EXPECT_EQ(table->Grid().Cell(0, 2), "         12,5");
  EXPECT_EQ(engine_.RasterSettings.TableColumnWidths[0], 100);
  ASSERT_TRUE(table->SaveTable());
  // The literals are split after \xE4 because a hex escape takes in every hex digit that follows,
  // and the c of "che" is one.
  EXPECT_EQ(Read("mess.txt"),
            "L\xE4nge\tFl\xE4"
            "che\r\n12,5\t3\r\n");
  // This copy holds the bytes from before the save, semicolons included.
  EXPECT_EQ(Read("mess.~tx"),
            "L\xE4nge;Fl\xE4"
            "che\r\n12,5;3\r\n");
}

// A table too large to be read leaves the one shown and its file: a save
// afterwards writes the shown table to its own file, never a part of the
// large one over it.
TEST_F(TableEditorTest, ATableTooLargeKeepsTheShownOne) {
  const std::string shown = Write("t.txt", "a\tb\r\n");
  table->LoadTableFile(shown);
  // One line of two cells, 1000 lines of one and a last line of 1000 make 1002 rows by 1000
  // columns, or 1,002,000 cells. The file itself has only about 4 KB.
  std::string huge = "a\tb\r\n";
  for (int i = 0; i < 1000; ++i) huge += "x\r\n";
  huge += std::string(999, '\t') + "z\r\n";
  const std::string large = Write("gross.txt", huge);
  table->LoadTableFile(large);
  EXPECT_EQ(table->TableFileName, shown);
  EXPECT_EQ(table->Grid().RowCount(), 2);
  EXPECT_EQ(table->Grid().Cell(1, 1), "b");
  EXPECT_EQ(engine_.LastMessageText,
            "Die Tabelle\r\n" + large +
                "\r\nist zu groß (mehr als 1.000.000 Zellen) und wird nicht "
                "gelesen.");
  ASSERT_TRUE(table->SaveTable());
  EXPECT_EQ(Read("gross.txt"), huge);
  EXPECT_EQ(Read("t.txt"), "a\tb\r\n");
}

TEST_F(TableEditorTest, UndoBringsADeletedRowBackInOneStep) {
  table->LoadTableFile(Write("t.txt", "a\tb\r\nc\td\r\ne\tf\r\n"));
  table->SetCurrentCell(1, 2);
  table->ZeileLoeschen1Click();
  EXPECT_EQ(table->Grid().RowCount(), 3);
  EXPECT_EQ(table->Grid().Cell(0, 2), "e");
  table->SetCurrentCell(0, 1);
  table->LoeschenClick();
  EXPECT_EQ(table->Grid().Cell(0, 1), "");
  table->Undo1Click();  // the delete
  EXPECT_EQ(table->Grid().Cell(0, 1), "a");
  table->Undo1Click();  // the row, with both its texts
  EXPECT_EQ(table->Grid().RowCount(), 4);
  EXPECT_EQ(table->Grid().Cell(0, 2), "c");
  EXPECT_EQ(table->Grid().Cell(1, 2), "d");
  EXPECT_EQ(table->Grid().Cell(0, 3), "e");
  // Two steps were recorded and two undone; moving the current cell in between left no entry of
  // its own.
  EXPECT_TRUE(table->UndoList().empty());
}

TEST_F(TableEditorTest, TheLastDataRowIsNotDeleted) {
  table->LoadTableFile(Write("t.txt", "a\tb\r\n"));
  table->SetCurrentCell(0, 1);
  // Row 0 and one data row have to remain, and the refused deletion records no undo step.
  table->ZeileLoeschen1Click();
  EXPECT_EQ(table->Grid().RowCount(), 2);
  EXPECT_EQ(table->Grid().Cell(0, 1), "a");
  EXPECT_TRUE(table->UndoList().empty());
}

TEST_F(TableEditorTest, ColumnsAndRowsAreInsertedEmptyAndUndone) {
  table->LoadTableFile(Write("t.txt", "a\tb\r\nc\td\r\n"));
  table->SetCurrentCell(0, 2);  // the last row
  // The new column goes in behind column 0, so d moves from column 1 to column 2.
  table->SpalteHinter1Click();
  EXPECT_EQ(table->Grid().ColCount(), 3);
  EXPECT_EQ(table->Grid().Cell(1, 1), "");
  EXPECT_EQ(table->Grid().Cell(1, 2), "");
  EXPECT_EQ(table->Grid().Cell(2, 2), "d");
  table->ZeileVor1Click();
  EXPECT_EQ(table->Grid().Cell(0, 2), "");
  EXPECT_EQ(table->Grid().Cell(0, 3), "c");
  // The current column is still 0, so the column with a goes and the empty one takes its place.
  table->SpalteLoeschen1Click();
  EXPECT_EQ(table->Grid().Cell(0, 1), "");
  table->Undo1Click();
  EXPECT_EQ(table->Grid().Cell(0, 1), "a");
  table->Undo1Click();
  table->Undo1Click();
  EXPECT_EQ(table->Grid().ColCount(), 2);
  EXPECT_EQ(table->Grid().RowCount(), 3);
  EXPECT_EQ(table->Grid().Cell(1, 2), "d");
}

TEST_F(TableEditorTest, ASelectionAloneAsksToSave) {
  table->show();
  table->LoadTableFile(Write("t.txt", "a\tb\r\n"));
  // Right after loading the answer is No without a question, as the count of one further down
  // confirms.
  EXPECT_EQ(table->AskSaveTable(), ui::IDNO);
  table->SetCurrentCell(1, 1);
  prompt.AnswerMessage(ui::IDCANCEL);
  table->close();
  EXPECT_TRUE(table->isVisible());
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(
      prompt.Questions()[0].text,
      QString::fromUtf8("Änderungen in %1 speichern?").arg(QString::fromStdString(Path("t.txt"))));
  prompt.AnswerMessage(ui::IDNO);
  table->close();
  EXPECT_FALSE(table->isVisible());
  // Shown again, it is empty.
  table->show();
  EXPECT_EQ(table->Grid().RowCount(), 2);
  EXPECT_EQ(table->windowTitle(), QStringLiteral("Tabelle"));
}

TEST_F(TableEditorTest, AWaitingMeasuredValueIsPastedIntoAnEmptyCell) {
  table->show();
  table->LoadTableFile(Write("t.txt", Utf8ToCp1252("Raum\tFläche\r\nKüche\t\r\nBad\t4,25\r\n")));
  QGuiApplication::clipboard()->setText(QStringLiteral("12,75"));
  table->PastePending = true;
  // A click on a filled cell pastes nothing but still uses up the pending paste, so the flag has
  // to be set again for the next click.
  table->CellClicked(0, 2);  // not empty: nothing
  EXPECT_FALSE(table->PastePending);
  table->PastePending = true;
  table->CellClicked(1, 2);
  EXPECT_EQ(table->Grid().Cell(1, 2), "   12,75");
  table->Undo1Click();
  EXPECT_EQ(table->Grid().Cell(1, 2), "");
  EXPECT_NE(TDlg_Table::HelpText().find("Alt+Pfeil links\tR\xC3\xBC"
                                        "ckg\xC3\xA4ngig"),
            std::string::npos);
  // The undo emptied the cell; it is filled again for the picture.
  table->SetCellText(1, 2, "12,75");
  ui::test::GrabToPng(table.get(), QStringLiteral("table_editor"));
}

}  // namespace table_editor_test
