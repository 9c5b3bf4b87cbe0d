/*
 * Checks the list controls on real widgets, so the fixture first makes sure a GUI application
 * exists. Sorting is tested both through the comparison function and through whole lists filled in
 * a known order and read back as texts. The entry tests count the records in an entry's
 * back-reference list and destroy entries and lists in either order, to see that neither side
 * keeps a stale pointer. The colour test compares computed colours first and then the pixels of a
 * shown list.
 */
#include "mero/framework/entry_list_view.h"

#include "mero/framework/tree_entry.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Gives an entry a chosen colour; 0 lets a test use the "no colour" case.
class ColoredEntry : public CTreeEntry {
 public:
  explicit ColoredEntry(COLORREF color) : m_color(color) {}
  COLORREF GetColor() const override { return m_color; }

 private:
  COLORREF m_color;
};

class EntryListTest : public ::testing::Test {
 protected:
  // Qt needs the application object before any widget is created, and every test here creates at
  // least one or could.
  void SetUp() override { ASSERT_NE(ui::EnsureGuiApplication(), nullptr); }

  // One column of the given type holding the texts, in that order.
  static void Fill(CListCtrlEx& list, BYTE type, const QStringList& texts) {
    list.InsertColumn(0, "Spalte");
    // The address of one byte serves as a table of length 1; the list copies it, so the parameter
    // need not outlive the call.
    list.SetColumnSortTypes(&type, 1);
    for (int i = 0; i < texts.size(); ++i) {
      list.InsertItem(i, texts[i]);
      list.SetItemData(i, static_cast<DWORD_PTR>(i + 1));
    }
  }
  static QStringList Column(const CListCtrlEx& list, int column = 0) {
    QStringList out;
    for (int r = 0; r < list.GetItemCount(); ++r) out << list.GetItemText(r, column);
    return out;
  }
};

TEST_F(EntryListTest, SortsByEachSortType) {
  struct Case {
    BYTE type;
    bool ascending;
    QStringList input;
    QStringList expected;
  } cases[] = {
      {LVEX_CASE, true, {"b", "B", "a", "A"}, {"A", "B", "a", "b"}},
      {LVEX_CASE, false, {"b", "B", "a", "A"}, {"b", "a", "B", "A"}},
      // Case-insensitive: equal texts keep their order.
      {LVEX_NOCASE, true, {"b", "B", "a", "Ä", "A", "ä"}, {"a", "A", "b", "B", "Ä", "ä"}},
      {LVEX_NUM, true, {"10", "9", "x", "-3", "2abc"}, {"-3", "x", "2abc", "9", "10"}},
      {LVEX_NUM, false, {"10", "9", "x"}, {"10", "9", "x"}},
      {LVEX_DATE,
       true,
       {"", "03.01.2020", "01.02.2019", "", "15.06.2020"},
       {"01.02.2019", "03.01.2020", "15.06.2020", "", ""}},
      {LVEX_DATE,
       false,
       {"", "03.01.2020", "01.02.2019", "", "15.06.2020"},
       {"15.06.2020", "03.01.2020", "01.02.2019", "", ""}},
      {LVEX_NONE, true, {"c", "a", "b"}, {"c", "a", "b"}},
      {LVEX_NUM_FLOAT,
       true,
       {"1.234,5", "2,5", "1000", "1,234.5", "-1"},
       {"-1", "2,5", "1000", "1.234,5", "1,234.5"}},
      {LVEX_NUM_FLOAT, false, {"0,5", "0.75", "x"}, {"0.75", "0,5", "x"}},
  };
  // The expected orders follow from the byte values. "A" (0x41) comes before "a" (0x61); Ä folds
  // to 0xE4 and so follows "b" (0x62). As a number "x" is 0, which puts it between -3 and 2. Both
  // "1.234,5" and "1,234.5" are 1234.5 and keep their input order.
  for (const Case& c : cases) {
    CListCtrlEx list;
    Fill(list, c.type, c.input);
    list.SortByColumn(0, c.ascending);
    EXPECT_EQ(Column(list), c.expected)
        << "type " << int(c.type) << (c.ascending ? " ascending" : " descending");
  }
}

TEST_F(EntryListTest, DecimalTextsOfBothFormsAreTheSameNumber) {
  EXPECT_EQ(NormalizeDecimalText("1.234,5"), "1234.5");
  EXPECT_EQ(NormalizeDecimalText("1,234.5"), "1234.5");
  EXPECT_EQ(NormalizeDecimalText("2,5"), "2.5");
  EXPECT_EQ(NormalizeDecimalText(",5.1"), ".5.1") << "a separator at position 0 counts as none";
  COleDateTime none;
  EXPECT_EQ(CompareListTexts(LVEX_NUM_FLOAT, "1.234,5", "1,234.5", true, none), 1)
      << "equal numbers answer 1, never equal";
}

TEST_F(EntryListTest, BaseDateMovesEarlierDatesOneDayLater) {
  COleDateTime base(2020, 6, 10, 0, 0, 0);
  // 09.06 moves to 10.06 and ties with 10.06 (answer 1: not before it).
  EXPECT_EQ(CompareListTexts(LVEX_DATE_BASE, "09.06.2020", "10.06.2020", true, base), 1);
  // The same two dates with the plain date type: the base is ignored, so the 9th stays before the
  // 10th.
  EXPECT_EQ(CompareListTexts(LVEX_DATE, "09.06.2020", "10.06.2020", true, base), -1);
  // Empty counts as 2100 in both directions.
  EXPECT_EQ(CompareListTexts(LVEX_DATE_BASE, "", "10.06.2020", false, base), -1);
  // Unparsable dates compare equal.
  EXPECT_EQ(CompareListTexts(LVEX_DATE, "kein Datum", "10.06.2020", true, base), 0);
  CListCtrlEx list;
  EXPECT_FALSE(list.SetBaseDate("kein Datum"));
  // Follows a failed call, so the check below also shows that a refused text does not get in the
  // way of a later good one.
  EXPECT_TRUE(list.SetBaseDate("10.06.2020"));
  EXPECT_EQ(list.GetBaseDate(), base);
}

TEST_F(EntryListTest, HeaderClicksToggleTheDirection) {
  CListCtrlEx list;
  list.InsertColumn(0, "Name");
  list.InsertColumn(1, "Nummer", CListCtrlEx::LVCFMT_RIGHT);
  const BYTE types[] = {LVEX_NOCASE, LVEX_NUM};
  ASSERT_TRUE(list.SetColumnSortTypes(types, 2));
  const char* rows[][2] = {{"b", "1"}, {"c", "3"}, {"a", "2"}};
  for (int i = 0; i < 3; ++i) {
    list.InsertItem(i, rows[i][0]);
    list.SetItemText(i, 1, rows[i][1]);
  }
  // With header sort off the click returns before it records a column, so the first click after
  // enabling still starts ascending.
  list.OnHeaderClick(0);
  EXPECT_EQ(Column(list), QStringList({"b", "c", "a"})) << "header sort is off by default";
  list.EnableHeaderSort(TRUE);
  // Selects row "b", so that the empty selection after the click proves something.
  list.topLevelItem(0)->setSelected(true);
  list.OnHeaderClick(0);
  EXPECT_EQ(Column(list), QStringList({"a", "b", "c"}));
  EXPECT_TRUE(list.selectedItems().isEmpty()) << "a header click deselects the rows";
  list.OnHeaderClick(0);
  EXPECT_EQ(Column(list), QStringList({"c", "b", "a"}));
  list.OnHeaderClick(1);
  EXPECT_EQ(Column(list, 1), QStringList({"1", "2", "3"})) << "another column starts ascending";
  EXPECT_TRUE(list.IsAscending());
  // The header's own click runs the same sort.
  emit list.header()->sectionClicked(1);
  EXPECT_EQ(Column(list, 1), QStringList({"3", "2", "1"}));
  // Item data travels with its row.
  for (int r = 0; r < 3; ++r)
    list.SetItemData(r, static_cast<DWORD_PTR>(list.GetItemText(r, 1).toInt()));
  // Each row's data was just set to its number while the rows stood as 3, 2, 1. After the
  // ascending sort row 0 must hold 1, row 1 hold 2 and row 2 hold 3.
  list.SortByColumn(1, TRUE);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(list.GetItemData(r), static_cast<DWORD_PTR>(r + 1));
}

TEST_F(EntryListTest, SortTypesAboveSixEmptyTheTable) {
  CListCtrlEx list;
  const BYTE good[] = {1, 2, 6};
  EXPECT_TRUE(list.SetColumnSortTypes(good, 3));
  EXPECT_EQ(list.GetSortTypeCount(), 3);
  // The valid 1 ahead of the 7 shows that the whole table is emptied, not just cut off at the bad
  // value.
  const BYTE bad[] = {1, 7};
  EXPECT_FALSE(list.SetColumnSortTypes(bad, 2));
  EXPECT_EQ(list.GetSortTypeCount(), 0);
  // A column without sort type is left as it is.
  Fill(list, 0, {"b", "a"});
  // Fill has set a type for the column; the null table takes it away, so the sort below returns
  // without moving a row.
  list.SetColumnSortTypes(nullptr, 0);
  list.SortByColumn(0, TRUE);
  EXPECT_EQ(Column(list), QStringList({"b", "a"}));
}

TEST_F(EntryListTest, HighlightModeAboveTwoIsIgnored) {
  CListCtrlEx list;
  // The answer is the mode before the call: first the default 1, then 2 when the 3 is refused.
  EXPECT_EQ(list.SetHighlightMode(2), 1);
  EXPECT_EQ(list.SetHighlightMode(3), 2);
  EXPECT_EQ(list.GetHighlightMode(), 2);
}

TEST_F(EntryListTest, RowsVanishWhenTheirEntryDies) {
  auto first = std::make_unique<CTreeEntry>();
  auto second = std::make_unique<CTreeEntry>();
  CTreeEntryListctrl list;
  CTreeEntryListctrl other;
  list.InsertColumn(0, "Eintrag");
  other.InsertColumn(0, "Eintrag");
  // The first entry stands in two rows and the last row has none. This covers both the single
  // record per list and a row that no entry's end may remove.
  const CTreeEntry* shown[] = {first.get(), second.get(), first.get(), nullptr};
  for (int i = 0; i < 4; ++i) {
    list.InsertItem(i, QString::number(i));
    list.SetItemEntry(i, const_cast<CTreeEntry*>(shown[i]));
  }
  other.InsertItem(0, "x");
  other.SetItemEntry(0, first.get());
  EXPECT_EQ(first->GetBackRefList().GetRecordCount(), 2) << "one record per list, not per row";
  // Rows 2 and 0 of the first list go, leaving "1" and "3", and the other list loses its only row
  // through its own record.
  first.reset();
  EXPECT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetItemText(0, 0), "1");
  EXPECT_EQ(list.GetItemText(1, 0), "3");
  EXPECT_EQ(other.GetItemCount(), 0);
  EXPECT_EQ(list.GetItemEntry(0), second.get());
}

TEST_F(EntryListTest, EmptiedOrDestroyedListsAreNotCalledLater) {
  auto entry = std::make_unique<CTreeEntry>();
  {
    CTreeEntryListctrl list;
    list.InsertColumn(0, "Eintrag");
    list.InsertItem(0, "a");
    list.SetItemEntry(0, entry.get());
    EXPECT_EQ(entry->GetBackRefList().GetRecordCount(), 1);
  }
  // The list ended first, and its registration went with it although DeleteAllItems was never
  // called.
  EXPECT_EQ(entry->GetBackRefList().GetRecordCount(), 0);
  CTreeEntryListctrl list;
  list.InsertColumn(0, "Eintrag");
  list.InsertItem(0, "a");
  list.SetItemEntry(0, entry.get());
  list.DeleteAllItems();
  EXPECT_EQ(entry->GetBackRefList().GetRecordCount(), 0);
  // This new row carries no entry, so it has to survive the end of the entry shown before.
  list.InsertItem(0, "b");
  entry.reset();  // must not touch the list
  EXPECT_EQ(list.GetItemCount(), 1);
}

TEST_F(EntryListTest, RowColours) {
  ColoredEntry red(RGB(255, 0, 0));
  ColoredEntry black(0);
  CTreeEntryListctrl list;
  list.InsertColumn(0, "Eintrag");
  list.InsertItem(0, "-");
  // The separator row gets the red entry on purpose, to show that "-" wins over the entry's
  // colour.
  list.SetItemEntry(0, &red);
  list.InsertItem(1, "rot");
  list.SetItemEntry(1, &red);
  list.InsertItem(2, "schwarz heißt keine Farbe");
  // Colour 0 falls through to the alternating pair: row 2 is even and gets the darker blue, row 3
  // the lighter one.
  list.SetItemEntry(2, &black);
  list.InsertItem(3, "ohne Eintrag");
  EXPECT_EQ(list.GetRowColor(0, list.GetItemData(0)), RGB(64, 255, 64)) << "separator";
  EXPECT_EQ(list.GetRowColor(1, list.GetItemData(1)), RGB(255, 0, 0));
  EXPECT_EQ(list.GetRowColor(2, list.GetItemData(2)), RGB(212, 212, 255));
  EXPECT_EQ(list.GetRowColor(3, list.GetItemData(3)), RGB(236, 236, 255));
  CListCtrlEx plain;
  EXPECT_EQ(plain.GetRowColor(0, 0), RGB(255, 255, 196));
  CItemColorListctrl colours;
  EXPECT_EQ(colours.GetRowColor(5, RGB(1, 2, 3)), RGB(1, 2, 3));
  // The colours reach the screen.
  list.resize(300, 120);
  list.show();
  // Lets the show and resize events run, so that the column is widened before the picture is
  // taken.
  QCoreApplication::processEvents();
  const QImage image = list.viewport()->grab().toImage();
  // Row colours reach the client edge.
  const QRect secondRow = list.visualItemRect(list.topLevelItem(1));
  // Sampled 20 pixels from the right edge, well beyond the default column width of 80 and clear of
  // the text. The row colour is found there only if the last column was widened to the edge.
  EXPECT_EQ(image.pixelColor(image.width() - 20, secondRow.center().y()), QColor(255, 0, 0));
  const QRect lastRow = list.visualItemRect(list.topLevelItem(3));
  EXPECT_EQ(image.pixelColor(image.width() - 20, lastRow.center().y()), QColor(236, 236, 255));
  ui::test::GrabToPng(&list, QStringLiteral("entry_list"));
  list.hide();
}

TEST_F(EntryListTest, CheckBoxRowsToggle) {
  CListCtrlEx list;
  // Must come before InsertItem, which gives a row its box only while this is on.
  list.SetCheckBoxes(TRUE);
  list.InsertColumn(0, "Wahl");
  list.InsertItem(0, "a");
  EXPECT_FALSE(list.GetCheck(0));
  list.SetCheck(0, TRUE);
  EXPECT_TRUE(list.GetCheck(0));
}

TEST_F(EntryListTest, CreatableByClassName) {
  // Creating by name looks the class up among the registered ones, so registration comes first.
  RegisterRuntimeClasses({RUNTIME_CLASS(CListCtrlEx), RUNTIME_CLASS(CTreeEntryListctrl)});
  std::unique_ptr<CObject> object(CRuntimeClass::CreateObject("CTreeEntryListctrl"));
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CListCtrlEx)));
}

}  // namespace
