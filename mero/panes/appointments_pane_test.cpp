/*
 * Drives the calendar list through a whole pane, with the clock held on one Wednesday, and reads
 * the results back as row texts, colours, entries and recorded view updates. The fixture creates
 * the pane and fills its days; the tests then add entries or holidays by the free fill functions,
 * which are given no pane, and look the rows up again by date. Two tests build a bare list
 * instead, to choose its columns and rows themselves. A row index holds only until rows are
 * inserted above it or sorted, so lookups follow the changes they depend on.
 */
#include "mero/panes/appointments_pane.h"

#include "mero/panes/list_pane_test_support.h"
#include "mero/panes/pane_fill.h"
#include "mero/services/edit_fields.h"
#include "platform/ui/application.h"

#include <QHeaderView>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace pane_test;

namespace {

// The hour becomes the fraction of the day number, which the list cuts off: 12 June 2024 at 8:00
// is about 45455.33 and finds the same day row as 45455.
COleDateTime Date(int year, int month, int day, int hour = 0) {
  return COleDateTime(year, month, day, hour, 0, 0);
}

// Wednesday 12 June 2024.
const COleDateTime kCalendarNow = Date(2024, 6, 12, 8);

// Each test runs on a fixture object of its own, so a sort or added rows in one test do not reach
// the next.
class AppointmentsPaneTest : public ::testing::Test {
 protected:
  // The order matters: widgets need the application first, and the pane announces itself in
  // CreateChildren, so it has to be created before the fill can reach it.
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    pane = std::make_unique<CKalenderBar>();
    ASSERT_TRUE(pane->Create());
    pane->resize(700, 300);
    FillCalendarDays();
  }
  CTerminListctrl& List() { return *pane->GetTerminList(); }
  int DayRow(const COleDateTime& day) { return List().FindDayRow(day); }
  // Calls the handler directly instead of sending mouse events. The handler takes the first
  // selected row, so an older selection higher up would win if it were not cleared. The row must
  // exist, as its item is used unchecked.
  void DoubleClick(int row) {
    List().clearSelection();
    List().topLevelItem(row)->setSelected(true);
    List().OnDoubleClick();
  }

  // Declared before the pane, so it is constructed first and destroyed last: the fixed time covers
  // the pane's whole life.
  FixedClock clock{kCalendarNow};
  std::unique_ptr<CKalenderBar> pane;
};

TEST_F(AppointmentsPaneTest, ColumnsAreMadeOnceAndSortWithoutCase) {
  CTerminListctrl& list = List();
  ASSERT_EQ(list.GetColumnCount(), 7);
  QStringList titles;
  for (int c = 0; c < 7; ++c) titles << list.headerItem()->text(c);
  EXPECT_EQ(titles, (QStringList{"Tag", "Datum", "Zeit", "Bezeichung", "Eintrag", "Typ", "Pfad"}));
  // The widths keep their proportions (32 : 72 : ... : 184) and a date
  // fits its column in the list's font.
  EXPECT_GE(list.columnWidth(0), 32);
  // Scales the width back to the units of Columns(): if column 0 became 40 pixels wide for 32,
  // column 4 should be near 230, and 230 * 32 / 40 is 184. The tolerance absorbs rounding to whole
  // pixels.
  EXPECT_NEAR(list.columnWidth(4) * 32.0 / list.columnWidth(0), 184.0, 6.0);
  EXPECT_GT(list.columnWidth(1),
            list.fontMetrics().horizontalAdvance(QStringLiteral("30.12.2025")));
  EXPECT_TRUE(list.IsHeaderSortEnabled());
  EXPECT_EQ(list.GetSortTypeCount(), 7);
  EXPECT_EQ(pane->GetColumnsCreated(), 1);
  // A second creation leaves the columns as they are.
  ASSERT_TRUE(pane->Create());
  EXPECT_EQ(list.GetColumnCount(), 7);
  EXPECT_EQ(pane->GetTerminList(), &list);
}

// Entry rows have an empty weekday cell, so their colour comes from climbing to the day row above.
// One entry can stand under all five days because rows are keyed by entry, day and type together.
TEST_F(AppointmentsPaneTest, RowsTakeTheColourOfTheirDay) {
  Project project;
  Entry* entry = project.Add(QStringLiteral("E"));
  // Entry rows under a Monday, a Tuesday, a Sunday and today.
  for (const COleDateTime& day :
       {Date(2024, 6, 10), Date(2024, 6, 11), Date(2024, 6, 16), kCalendarNow, Date(2024, 6, 15)})
    AddCalendarEntry(day, QString(), QStringLiteral("Dokument"), entry, 1);
  const COLORREF white = RGB(255, 255, 255);
  const COLORREF grey = RGB(240, 240, 240);
  // The indexes are worked out here, after every entry row is in; taken earlier, they would be
  // shifted by the later insertions. Today is a Wednesday too, so 5 June shows the white that
  // today's pink overrides.
  const struct {
    const char* what;
    int row;
    COLORREF colour;
  } cases[] = {
      {"week row", DayRow(Date(2024, 6, 10)) - 1, RGB(255, 255, 196)},
      {"Monday", DayRow(Date(2024, 6, 10)), white},
      {"Monday's entry", DayRow(Date(2024, 6, 10)) + 1, white},
      {"Tuesday", DayRow(Date(2024, 6, 11)), grey},
      {"Tuesday's entry", DayRow(Date(2024, 6, 11)) + 1, grey},
      {"today", DayRow(kCalendarNow), RGB(255, 225, 255)},
      {"today's entry", DayRow(kCalendarNow) + 1, RGB(255, 225, 255)},
      {"Thursday", DayRow(Date(2024, 6, 13)), grey},
      {"Friday", DayRow(Date(2024, 6, 14)), white},
      {"Saturday's entry", DayRow(Date(2024, 6, 15)) + 1, RGB(240, 240, 255)},
      {"Sunday", DayRow(Date(2024, 6, 16)), RGB(225, 225, 255)},
      {"Sunday's entry", DayRow(Date(2024, 6, 16)) + 1, RGB(225, 225, 255)},
      {"Wednesday", DayRow(Date(2024, 6, 5)), white},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GE(c.row, 0);
    EXPECT_EQ(List().GetRowColor(c.row, List().GetItemData(c.row)), c.colour);
  }
}

TEST_F(AppointmentsPaneTest, ListsThatBeginWithAWeekRowOrHoldNoDayAreColouredToo) {
  CTerminListctrl list;
  // The columns come before the rows, since a new row keeps only as many cells as the list has
  // columns.
  list.InsertColumn(0, QStringLiteral("Tag"));
  list.InsertColumn(1, QStringLiteral("Datum"));
  list.InsertCalendarRow(0, CTerminListctrl::kEntryRow, kCalendarNow, {});
  EXPECT_EQ(list.GetRowColor(0, 0), RGB(240, 240, 240));  // no day above it
  // Goes in at index 0 and pushes the entry row down. Its weekday cell is empty, yet it is yellow
  // because the "KW" text is tested before any weekday.
  list.InsertCalendarRow(0, CTerminListctrl::kWeekRow, kCalendarNow, {QString(), "KW 24"});
  EXPECT_EQ(list.GetRowColor(0, 0), RGB(255, 255, 196));
}

TEST_F(AppointmentsPaneTest, ARowsCellsChangeAsAnyRowsAndTellTheView) {
  const int day = DayRow(Date(2024, 6, 14));
  QAbstractItemModel& model = *List().model();
  int changes = 0;
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changes; });
  // The cases build on each other: the repeat needs the "Probe" written before it, and the last
  // one empties that same cell. Writing 15.06.2024 changes only the cell; the row is still found
  // as 14 June, by its stored day number.
  const struct {
    const char* what;
    int column;
    const char* text;
    int changes;
  } cases[] = {
      {"a cell the row was made without", 3, "Probe", 1},
      {"the same text again", 3, "Probe", 0},
      {"a cell it was made with", 1, "15.06.2024", 1},
      {"an empty text into an empty cell", 6, "", 0},
      {"a cell emptied", 3, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    changes = 0;
    EXPECT_TRUE(List().SetItemText(day, c.column, QString::fromUtf8(c.text)));
    EXPECT_EQ(List().GetItemText(day, c.column), QString::fromUtf8(c.text));
    EXPECT_EQ(changes, c.changes);
  }
  // An empty cell answers no text, as a cell never written does.
  EXPECT_FALSE(model.data(model.index(day, 3)).isValid());
  EXPECT_FALSE(model.data(model.index(day, 5)).isValid());
  EXPECT_EQ(model.data(model.index(day, 0)).toString(), QStringLiteral("Fr"));
}

TEST_F(AppointmentsPaneTest, RowsTakeTheAlignmentOfTheirColumnsInABatchAsOutsideOne) {
  CTerminListctrl list;
  list.InsertColumn(0, QStringLiteral("Tag"));
  list.InsertColumn(1, QStringLiteral("Datum"), CListCtrlEx::LVCFMT_RIGHT);
  list.InsertColumn(2, QStringLiteral("Zeit"), CListCtrlEx::LVCFMT_CENTER);
  list.InsertCalendarRow(0, CTerminListctrl::kDayRow, kCalendarNow, {"Mi", "12.06.2024"});
  for (const bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "batched" : "single");
    // The optional lets the batch be closed at a chosen point: reset() ends it and puts the
    // waiting row into the list. In the unbatched round it is empty and reset() does nothing.
    std::optional<CTerminListctrl::CRowBatch> batch;
    if (batched) batch.emplace(&list);
    list.AddEntryRow(list.topLevelItem(0), kCalendarNow, {QString(), QString(), "09:30"}, nullptr,
                     0);
    batch.reset();
    // Index 1 is the new row in both rounds, because an added row goes directly below its day row,
    // above the one from the round before.
    const QTreeWidgetItem* row = list.topLevelItem(1);
    ASSERT_NE(row, nullptr);
    // Only alignments that differ from left are stored in a row, so this column still answers 0.
    EXPECT_EQ(row->textAlignment(0), 0);  // left as an unaligned cell is drawn
    EXPECT_EQ(row->textAlignment(1), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(row->textAlignment(2), int(Qt::AlignHCenter | Qt::AlignVCenter));
    EXPECT_EQ(row->text(2), QStringLiteral("09:30"));
  }
  EXPECT_EQ(list.GetItemCount(), 3);
}

// The fault: a header click sorted the rows but not their keys, so later
// rows went below the wrong day. The keys travel with their rows.
TEST_F(AppointmentsPaneTest, AfterAHeaderClickRowsStillFindTheirDay) {
  Project project;
  Entry* a = project.Add(QStringLiteral("A"));
  Entry* b = project.Add(QStringLiteral("B"));
  AddCalendarEntry(Date(2024, 6, 20), QString(), QStringLiteral("Dokument"), a, 1);
  // A click on the header "Datum" sorts by date text: "01.01.2024",
  // "01.02.2024", ...
  emit List().header()->sectionClicked(1);
  // The entry row's empty date text comes first.
  ASSERT_EQ(List().GetItemText(1, 1), QStringLiteral("01.01.2024"));

  // With the rows in text order the search by halving can miss, and the day row is then found by
  // scanning for its day number.
  const COleDateTime day = Date(2024, 7, 3);
  AddCalendarEntry(day, QString(), QStringLiteral("Wiedervorlage"), b, 0);
  const int dayRow = List().FindDayRow(day);
  ASSERT_GE(dayRow, 0);
  EXPECT_EQ(List().GetItemText(dayRow, 1), QStringLiteral("03.07.2024"));
  EXPECT_EQ(List().GetItemEntry(dayRow + 1), b);
  // The entry that was there before the sort is refreshed, not doubled.
  const int count = List().GetItemCount();
  // Same entry, day and type as the row added before the sort, hence the same key; only the
  // description differs.
  AddCalendarEntry(Date(2024, 6, 20), QString(), QStringLiteral("Erledigt"), a, 1);
  EXPECT_EQ(List().GetItemCount(), count);
  int rowsOfA = 0;
  for (int r = 0; r < count; ++r) {
    if (List().GetItemEntry(r) != a) continue;
    ++rowsOfA;
    EXPECT_EQ(List().GetItemText(r, 3), QStringLiteral("Erledigt"));
  }
  EXPECT_EQ(rowsOfA, 1);
  // Holidays land in their own rows too.
  SetHolidayText(Date(2024, 7, 4), QStringLiteral("Probe"));
  EXPECT_EQ(List().GetItemText(List().FindDayRow(Date(2024, 7, 4)), 1),
            QStringLiteral("04.07.2024"));
  EXPECT_EQ(List().GetItemText(List().FindDayRow(Date(2024, 7, 4)), 3), QStringLiteral("Probe"));
  // A new fill puts the calendar order back.
  FillCalendarDays();
  // 12 June is a Wednesday, so in calendar order Tuesday's row stands directly above it, with no
  // week row between.
  EXPECT_EQ(List().GetItemText(List().FindDayRow(kCalendarNow) - 1, 1),
            QStringLiteral("11.06.2024"));
}

TEST_F(AppointmentsPaneTest, ADoubleClickOnADayGivesItsDateToTheDateFieldOrTheSelectedEntry) {
  Project project;
  Entry* selectedEntry = project.Add(QStringLiteral("Dokument"));
  const Selected selected(selectedEntry);
  // Stays valid for the whole test, as the double clicks insert no rows.
  const int day = DayRow(Date(2024, 6, 14));

  // The week row gives no date.
  DoubleClick(DayRow(Date(2024, 6, 17)) - 1);
  // 17 June is a Monday, so the row above it is a week row; its second cell starts with "K" and is
  // not taken as a date.
  EXPECT_TRUE(selectedEntry->datesSet.empty());

  // Without a date field the selected entry takes the date.
  DoubleClick(day);
  ASSERT_EQ(selectedEntry->datesSet.size(), 1u);
  EXPECT_EQ(selectedEntry->datesSet[0], Date(2024, 6, 14));

  // The current date field takes the text; the entry is left alone.
  auto field = std::make_unique<QLineEdit>();
  SetCurrentDateField(field.get());
  DoubleClick(day);
  EXPECT_EQ(field->text(), QStringLiteral("14.06.2024"));
  EXPECT_EQ(selectedEntry->datesSet.size(), 1u);
  // A field that is gone counts as none.
  field.reset();
  DoubleClick(day);
  EXPECT_EQ(selectedEntry->datesSet.size(), 2u);
  // The current field is shared beyond this test, so it is cleared for those that follow.
  SetCurrentDateField(nullptr);
}

TEST_F(AppointmentsPaneTest, ADoubleClickOnAnEntryRowShowsTheEntry) {
  Project project;
  Entry* entry = project.Add(QStringLiteral("E"));
  RecordingView view;
  project.AddView(&view);
  Host host(pane->GetList());
  host.view = &view;
  // The selected entry is deliberately another one than the row's, so the recorded update shows
  // which of the two was used.
  const Selected selected(project.root.get());
  AddCalendarEntry(kCalendarNow, QString(), QStringLiteral("Dokument"), entry, 1);
  DoubleClick(DayRow(kCalendarNow) + 1);
  ASSERT_EQ(view.updates.size(), 1u);
  EXPECT_EQ(view.updates[0].entry, entry);
  // An entry row's date cell is empty, so the selected entry is given no date.
  EXPECT_TRUE(project.root->datesSet.empty());
  // The view is destroyed before the project, being declared after it, and so has to be taken out
  // first.
  project.RemoveView(&view);
}

}  // namespace
