// The rename list: the columns found in its first row, the cleaned and
// numbered new names, the lookup that keeps the file's extension, and the
// dialog's three columns per side.
#include "rasterctl/standalone/batch_rename.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <memory>

#include "platform/ui/ui_test_support.h"
#include "platform/win/codepage.h"
#include "rasterctl/standalone/standalone_test_support.h"

namespace batch_rename_test {

// Checks the rename list on small tables written to a file and read back through Load(), then the
// dialog on a table longer than it displays. Each list goes through the real order of use: load
// with column detection, preparation of the new names, lookup. The helper encodes its text as
// Windows-1252, as Load() expects, and hands back the list by value, so the same file name can be
// used again for the next one.
class RenameListTest : public standalone_test::StandaloneTest {
 protected:
  TRenameList List(const std::string& text) {
    TRenameList list;
    list.Load(Write("liste.txt", Utf8ToCp1252(text)));
    return list;
  }
};

TEST_F(RenameListTest, TheOldNamesColumnIsFoundInTheFirstRow) {
  TRenameList a = List("Plan A\t0815.tif\r\n");
  EXPECT_EQ(a.OldColumn, 2);
  EXPECT_EQ(a.NewColumn, 1);
  TRenameList b = List("a1.tif;Keller\r\n");
  EXPECT_EQ(b.OldColumn, 1);
  EXPECT_EQ(b.NewColumn, 2);
  // Nothing that looks like a name: the columns 1 and 2.
  TRenameList c = List("x\ty\tz.tiff\r\n");
  // "z.tiff" does not count, since the fourth character from its end is "t" and not a dot.
  EXPECT_EQ(c.OldColumn, 1);
  EXPECT_EQ(c.NewColumn, 2);
  // A list that cannot be read: one empty row of two columns.
  TRenameList d;
  d.Load(Path("fehlt.txt"));
  EXPECT_EQ(d.RowCount(), 1);
  EXPECT_EQ(d.Grid.ColCount(), 2);
  EXPECT_EQ(d.LookupNewName("a.tif"), "");
}

TEST_F(RenameListTest, NewNamesAreCleanedAndNumbered) {
  TRenameList list = List(
      "1.tif\tKeller/Ost\r\n2.tif\tKeller:Ost\r\n3.tif\tDach\r\n"
      "4.tif\ta\"*<>?\\|b\r\n5.tif\tkeller-ost\r\n");
  // Three rows become the same name once cleaned and compared without case, so they share one
  // counter in row order; each keeps its own spelling.
  list.PrepareNewNames();
  EXPECT_EQ(list.Grid.Cell(1, 0), "Keller-Ost_01");
  EXPECT_EQ(list.Grid.Cell(1, 1), "Keller-Ost_02");
  EXPECT_EQ(list.Grid.Cell(1, 4), "keller-ost_03");
  EXPECT_EQ(list.Grid.Cell(1, 2), "Dach");
  EXPECT_EQ(list.Grid.Cell(1, 3), "a-------b");
  // Lengths after cleaning and numbering, 52 in all; "Dach" occurs once and gets no suffix.
  EXPECT_EQ(list.Characters, 13 + 13 + 4 + 9 + 13);
  EXPECT_EQ(SanitiseFileName("ä\t\x01"), "ä\t\x01");
}

TEST_F(RenameListTest, LookupKeepsTheExtensionsCase) {
  TRenameList list = List("0815.tif\tPlan A\r\n0816.TIF\tPlan B\r\n");
  EXPECT_EQ(list.LookupNewName("0815.TIF"), "Plan A.TIF");
  EXPECT_EQ(list.LookupNewName("0816.tif"), "Plan B.tif");
  EXPECT_EQ(list.LookupNewName("0817.tif"), "");
}

TEST_F(RenameListTest, TheDialogShowsFifteenRowsPerColumn) {
  std::string text;
  for (int i = 1; i <= 20; ++i)
    text += "a" + std::to_string(i) + ".tif\tNeu " + std::to_string(i) + "\tx\r\n";
  Write("liste.txt", text);
  // The first column holds the old names, so the new names start in column 2 and their right-hand
  // neighbour is column 3.
  TDlg_Rename dialog(engine_);
  dialog.SetListFile(Path("liste.txt"));
  dialog.ShowModeless();
  auto* old_middle = dialog.GetDlgItemAs<QListWidget>(TDlg_Rename::IDC_OLD_LIST0 + 1);
  auto* old_left = dialog.GetDlgItemAs<QListWidget>(TDlg_Rename::IDC_OLD_LIST0);
  auto* new_right = dialog.GetDlgItemAs<QListWidget>(TDlg_Rename::IDC_NEW_LIST0 + 2);
  ASSERT_TRUE(old_middle && old_left && new_right);
  EXPECT_EQ(old_middle->count(), 15);
  EXPECT_EQ(old_left->count(), 0);  // no column 0
  EXPECT_EQ(new_right->count(), 15);
  EXPECT_EQ(old_middle->item(0)->text(), QStringLiteral("a1.tif"));
  EXPECT_TRUE(old_middle->toolTip().endsWith(QStringLiteral("...")));
  EXPECT_EQ(dialog.GetDlgItemText(TDlg_Rename::IDC_OLD_LABEL0 + 2), QStringLiteral("2"));
  // The column numbers stay within the list's columns.
  dialog.StepColumn(false, 5);
  EXPECT_EQ(dialog.GetDlgItemText(TDlg_Rename::IDC_NEW), QStringLiteral("3"));
  dialog.StepColumn(false, -1);
  dialog.OnOK();
  EXPECT_EQ(dialog.LookupNewName("A3.tif"), "Neu 3.tif");
  // The limit of fifteen is one of display: the list itself keeps all 20 rows.
  EXPECT_EQ(dialog.RowCount(), 20);
  ui::test::GrabToPng(&dialog, QStringLiteral("rename_dialog"));
}

}  // namespace batch_rename_test
