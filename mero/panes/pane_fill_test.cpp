#include "mero/panes/pane_fill.h"

#include "mero/panes/appointments_pane.h"
#include "mero/panes/list_pane_test_support.h"
#include "mero/panes/messages_pane.h"
#include "mero/services/text_encoders.h"
#include "platform/ui/application.h"

#include <QDate>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace pane_test;

namespace {

COleDateTime Date(int year, int month, int day, int hour = 0, int minute = 0) {
  return COleDateTime(year, month, day, hour, minute, 0);
}

// Saturday 1 June 2024, noon: the window runs from 19 January 2023 to 27
// January 2025 and holds the holidays of 2023, 2024 and 2025.
const COleDateTime kFillNow = Date(2024, 6, 1, 12);

class PaneFillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    calendar = std::make_unique<CKalenderBar>();
    ASSERT_TRUE(calendar->Create());
    calendar->resize(700, 300);
    messages = std::make_unique<CMeldungenBar>();
    ASSERT_TRUE(messages->Create());
  }
  void TearDown() override {
    calendar.reset();
    messages.reset();
  }
  CTerminListctrl& List() { return *calendar->GetTerminList(); }
  // The rows' texts of a column below the day row of the date, up to the
  // next day row.
  QStringList EntryTexts(const COleDateTime& day, int column) {
    QStringList texts;
    const int row = List().FindDayRow(day);
    for (int r = row + 1; r < List().GetItemCount() && List().GetRowKey(r).isEmpty(); ++r) {
      if (!List().GetItemText(r, 1).startsWith(QLatin1String("KW")))
        texts << List().GetItemText(r, column);
    }
    return texts;
  }
  QString HolidayOf(const COleDateTime& day) {
    const int row = List().FindDayRow(day);
    return row < 0 ? QStringLiteral("<no row>") : List().GetItemText(row, 3);
  }

  FixedClock clock{kFillNow};
  std::unique_ptr<CKalenderBar> calendar;
  std::unique_ptr<CMeldungenBar> messages;
};

TEST_F(PaneFillTest, TheWindowHoldsSevenHundredFortyDaysWithAWeekRowBeforeEachMonday) {
  FillCalendarDays();
  CTerminListctrl& list = List();
  std::vector<int> dayRows;
  int weekRows = 0;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    if (list.GetItemText(r, 1).startsWith(QLatin1String("KW "))) {
      ++weekRows;
      EXPECT_TRUE(list.GetItemText(r, 0).isEmpty());
      EXPECT_TRUE(list.GetRowKey(r).isEmpty());
      // The Monday's day row follows at once, and the week is its week.
      ASSERT_LT(r + 1, list.GetItemCount());
      const COleDateTime monday = ParseDateOnly(list.GetItemText(r + 1, 1));
      EXPECT_EQ(list.GetItemText(r + 1, 0), QStringLiteral("Mo"));
      EXPECT_EQ(list.GetItemText(r, 1),
                QStringLiteral("KW %1").arg(GetWeekOfYear(monday), 2, 10, QLatin1Char('0')));
    } else {
      dayRows.push_back(r);
      EXPECT_EQ(list.GetRowKey(r), list.GetItemText(r, 1));
    }
  }
  ASSERT_EQ(dayRows.size(), 740u);
  EXPECT_EQ(list.GetItemText(dayRows.front(), 1), QStringLiteral("19.01.2023"));
  EXPECT_EQ(list.GetItemText(dayRows.front(), 0), QStringLiteral("Do"));
  EXPECT_EQ(list.GetItemText(dayRows.back(), 1), QStringLiteral("27.01.2025"));
  // 19 January 2023 to 27 January 2025 has 106 Mondays.
  EXPECT_EQ(weekRows, 106);
  // New Year's Day 2024 is a Monday of week 1.
  const int newYear = list.FindDayRow(Date(2024, 1, 1));
  ASSERT_GT(newYear, 0);
  EXPECT_EQ(list.GetItemText(newYear - 1, 1), QStringLiteral("KW 01"));
  // The window is the time of the fill minus 500 days to plus 240 days.
  EXPECT_EQ(GetCalendarWindow().GetStart(), kFillNow - 500.0);
  EXPECT_EQ(GetCalendarWindow().GetEnd(), kFillNow + 240.0);
  // A second fill builds the same rows again, not twice.
  const int count = list.GetItemCount();
  FillCalendarDays();
  EXPECT_EQ(list.GetItemCount(), count);
}

TEST_F(PaneFillTest, HolidaysOfThreeYearsWithTheLaterOneWinningADate) {
  FillCalendarDays();
  const struct {
    COleDateTime day;
    const char* text;
  } cases[] = {
      // 24 December 2023 is a Sunday: Heiligabend comes first, the fourth
      // Advent overwrites it.
      {Date(2023, 12, 24), "vierter Advent"},
      {Date(2024, 12, 24), "Heiligabend"},
      {Date(2023, 12, 25), "erster Weihnachtstag"},
      {Date(2024, 3, 31), "Ostern"},
      {Date(2024, 3, 29), "Karfreitag"},
      {Date(2024, 5, 20), "Pfingstmontag"},
      {Date(2024, 10, 3), "Tag der deutschen Einheit"},
      {Date(2023, 11, 22), "Buß- und Bettag"},
      {Date(2025, 1, 6), "heilige drei Könige"},
      {Date(2024, 1, 1), "Neujahr"},
      {Date(2023, 12, 31), "Sylvester"},
      // May Day has no name; an ordinary day none either.
      {Date(2024, 5, 1), ""},
      {Date(2024, 6, 4), ""},
      // Days outside the window have no row to write into.
      {Date(2023, 1, 6), "<no row>"},
      {Date(2025, 4, 20), "<no row>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(FormatDate(c.day).toStdString());
    EXPECT_EQ(HolidayOf(c.day), QString::fromUtf8(c.text));
  }
}

TEST_F(PaneFillTest, EntryRowsGoBelowTheirDayNewestFirstAndAreRefreshedNotDoubled) {
  FillCalendarDays();
  Project project;
  Entry* a = project.Add(QStringLiteral("A"));
  Entry* b = project.Add(QStringLiteral("B"));
  a->pathText = QStringLiteral("/Ablage/A");
  const COleDateTime day = Date(2024, 6, 4, 9, 30);
  AddCalendarEntry(day, QStringLiteral("09:30"), QStringLiteral("Wiedervorlage"), a, 0);
  AddCalendarEntry(day, QString(), QStringLiteral("Dokument"), b, 1);
  EXPECT_EQ(EntryTexts(day, 4), (QStringList{"Caption B", "Caption A"}));
  const int row = List().FindDayRow(day) + 2;
  EXPECT_EQ(List().GetItemText(row, 2), QStringLiteral("09:30"));
  EXPECT_EQ(List().GetItemText(row, 3), QStringLiteral("Wiedervorlage"));
  // The type in words, not as its number.
  EXPECT_EQ(List().GetItemText(row, 5), QStringLiteral("Termin"));
  EXPECT_EQ(List().GetItemText(row - 1, 5), QStringLiteral("Datum"));
  EXPECT_EQ(List().GetItemText(row, 6), QStringLiteral("/Ablage/A"));
  EXPECT_EQ(List().GetItemEntry(row), a);
  EXPECT_TRUE(List().GetItemText(row - 1, 6).isEmpty());  // nothing answers for B

  // The same entry and type again: its row takes the new kind text.
  AddCalendarEntry(day, QStringLiteral("09:30"), QStringLiteral("Erledigt"), a, 0);
  EXPECT_EQ(EntryTexts(day, 3), (QStringList{"Dokument", "Erledigt"}));
  // Another type of the same entry on the day is a row of its own.
  AddCalendarEntry(day, QString(), QStringLiteral("Erledigt"), a, 1);
  EXPECT_EQ(EntryTexts(day, 5), (QStringList{"Datum", "Datum", "Termin"}));
  // A row without an entry has only its time and kind.
  AddCalendarEntry(day, QStringLiteral("10:00"), QStringLiteral("Notiz"), nullptr, 1);
  EXPECT_EQ(EntryTexts(day, 3).front(), QStringLiteral("Notiz"));
  EXPECT_TRUE(EntryTexts(day, 5).front().isEmpty());

  // An entry that goes takes its rows along.
  project.root->RemoveChild(a);
  EXPECT_EQ(EntryTexts(day, 4), (QStringList{"", "Caption B"}));
  // Only a new fill removes the others.
  FillCalendarDays();
  EXPECT_TRUE(EntryTexts(day, 4).isEmpty());
}

TEST_F(PaneFillTest, DatesOutsideTheWindowOrWithoutADayRowAddNothing) {
  Project project;
  Entry* a = project.Add(QStringLiteral("A"));
  // Before the first fill there are no day rows at all.
  AddCalendarEntry(kFillNow, QString(), QStringLiteral("Dokument"), a, 1);
  EXPECT_EQ(List().GetItemCount(), 0);
  FillCalendarDays();
  const int count = List().GetItemCount();
  COleDateTime invalid = kFillNow;
  invalid.SetStatus(COleDateTime::invalid);
  const COleDateTime rejected[] = {
      invalid,
      // The window's start passes the range test but has no day row.
      GetCalendarWindow().GetStart(),
      // The last day, later in the day than the fill.
      GetCalendarWindow().GetEnd() + 1.0 / 24.0,
      kFillNow + 300.0,
      kFillNow - 600.0,
  };
  for (const COleDateTime& date : rejected) {
    AddCalendarEntry(date, QString(), QStringLiteral("Dokument"), a, 1);
    EXPECT_EQ(List().GetItemCount(), count) << FormatDateTime(date).toStdString();
  }
  // The last day earlier in the day is taken.
  AddCalendarEntry(GetCalendarWindow().GetEnd() - 1.0 / 24.0, QString(), QStringLiteral("D"), a, 1);
  EXPECT_EQ(List().GetItemCount(), count + 1);
}

TEST_F(PaneFillTest, RefreshAsksTheSelectedProjectAndRepeatingItDoublesNothing) {
  FillCalendarDays();
  Project project;
  Entry* folder = project.Add(QStringLiteral("Ordner"));
  Entry* followUp = folder->Add(QStringLiteral("Wiedervorlage 1"));
  followUp->calendar = {{Date(2024, 6, 3), QString(), QStringLiteral("Wiedervorlage"), 0},
                        {Date(2024, 5, 28), QString(), QStringLiteral("Erledigt"), 1}};
  Project other(QStringLiteral("Anderes"));
  Entry* stranger = other.Add(QStringLiteral("Fremd"));
  stranger->calendar = {{Date(2024, 6, 3), QString(), QStringLiteral("Wiedervorlage"), 0}};

  const int count = List().GetItemCount();
  RefreshCalendar();  // nothing selected
  EXPECT_EQ(List().GetItemCount(), count);

  const Selected selected(folder);
  RefreshCalendar();
  RefreshCalendar();
  EXPECT_EQ(followUp->calendarRequests, 2);
  EXPECT_EQ(stranger->calendarRequests, 0);
  EXPECT_EQ(List().GetItemCount(), count + 2);
  EXPECT_EQ(EntryTexts(Date(2024, 6, 3), 4), QStringList{"Caption Wiedervorlage 1"});
  EXPECT_EQ(EntryTexts(Date(2024, 5, 28), 3), QStringList{"Erledigt"});
  EXPECT_TRUE(List().updatesEnabled());
}

// Every row of the calendar: its cells, its key and its entry.
QStringList RowsOf(CTerminListctrl& list) {
  QStringList rows;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < list.GetColumnCount(); ++c) cells << list.GetItemText(r, c);
    const CTreeEntry* entry = list.GetItemEntry(r);
    cells << list.GetRowKey(r) << (entry ? entry->GetDisplayName() : QStringLiteral("-"));
    rows << cells.join(QLatin1Char('|'));
  }
  return rows;
}

TEST_F(PaneFillTest, ABatchGivesTheRowsOfSingleInsertionsWithOneInsertionPerDay) {
  Project project;
  Entry* a = project.Add(QStringLiteral("A"));
  Entry* b = project.Add(QStringLiteral("B"));
  Entry* c = project.Add(QStringLiteral("C"));
  a->pathText = QStringLiteral("/Ablage/A");
  const COleDateTime first = Date(2024, 6, 4, 9, 30);
  const COleDateTime second = Date(2024, 5, 20);
  const struct {
    COleDateTime date;
    const char* time;
    const char* kind;
    Entry* entry;
    int type;
  } adds[] = {
      {first, "", "Dokument", b, 1},
      {second, "", "Dokument", b, 1},
      {first, "09:30", "Erledigt", a, 0},  // refreshes the row shown before
      {second, "", "Erledigt", b, 1},      // refreshes a row added just now
      {first, "10:00", "Notiz", nullptr, 1},
      {kFillNow, "", "Wiedervorlage", c, 0},
      {kFillNow, "", "Erledigt", c, 1},
      {second, "08:00", "Wiedervorlage", a, 0},
      {kFillNow + 400.0, "", "Dokument", a, 1},  // outside the window
  };
  auto fill = [&](bool batched) {
    FillCalendarDays();
    AddCalendarEntry(first, QStringLiteral("09:30"), QStringLiteral("Wiedervorlage"), a, 0);
    std::optional<CTerminListctrl::CRowBatch> batch;
    if (batched) batch.emplace(&List());
    for (const auto& add : adds)
      AddCalendarEntry(add.date, QString::fromUtf8(add.time), QString::fromUtf8(add.kind),
                       add.entry, add.type);
  };
  fill(false);
  const QStringList single = RowsOf(List());

  int insertions = 0;
  QObject::connect(List().model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
  fill(true);
  EXPECT_EQ(RowsOf(List()), single);
  // The fill's day and week rows together, the row before the batch, and
  // one insertion for each of the three days.
  EXPECT_EQ(insertions, 1 + 1 + 3);
  // The rows are found again as rows of their own.
  EXPECT_EQ(List().FindEntryRow(second, b, 1), List().FindDayRow(second) + 2);
  EXPECT_EQ(List().GetItemText(List().FindEntryRow(second, b, 1), 3), QStringLiteral("Erledigt"));
  EXPECT_EQ(EntryTexts(kFillNow, 5), (QStringList{"Datum", "Termin"}));
}

TEST_F(PaneFillTest, RowsWhoseDayOrEntryGoesWhileTheyWaitAreDropped) {
  FillCalendarDays();
  Project project;
  Entry* a = project.Add(QStringLiteral("A"));
  Entry* b = project.Add(QStringLiteral("B"));
  const COleDateTime first = Date(2024, 6, 4);
  const COleDateTime second = Date(2024, 6, 5);
  AddCalendarEntry(first, QString(), QStringLiteral("Dokument"), a, 1);  // shown
  {
    const CTerminListctrl::CRowBatch batch(&List());
    AddCalendarEntry(second, QString(), QStringLiteral("Wiedervorlage"), a, 0);
    AddCalendarEntry(second, QString(), QStringLiteral("Wiedervorlage"), b, 0);
    AddCalendarEntry(first, QString(), QStringLiteral("Erledigt"), b, 1);
    {
      // An inner batch leaves the rows waiting for the outer one.
      const CTerminListctrl::CRowBatch inner(&List());
      AddCalendarEntry(kFillNow, QString(), QStringLiteral("Notiz"), nullptr, 1);
    }
    EXPECT_TRUE(EntryTexts(kFillNow, 3).isEmpty());
    project.root->RemoveChild(a);
    List().DeleteItem(List().FindDayRow(first));
  }
  EXPECT_EQ(List().FindDayRow(first), -1);
  EXPECT_EQ(EntryTexts(second, 4), QStringList{"Caption B"});
  EXPECT_EQ(EntryTexts(kFillNow, 3), QStringList{"Notiz"});
  EXPECT_EQ(List().FindEntryItem(first, b, 1), nullptr);

  // A new fill while rows wait drops them with the old rows; its own rows
  // stand at once, with their holidays.
  {
    const CTerminListctrl::CRowBatch batch(&List());
    AddCalendarEntry(second, QString(), QStringLiteral("Erledigt"), b, 1);
    FillCalendarDays();
    EXPECT_EQ(HolidayOf(Date(2024, 10, 3)), QStringLiteral("Tag der deutschen Einheit"));
    AddCalendarEntry(second, QString(), QStringLiteral("Wiedervorlage"), b, 0);
  }
  EXPECT_EQ(EntryTexts(second, 3), QStringList{"Wiedervorlage"});
  EXPECT_EQ(List().FindEntryItem(second, b, 1), nullptr);
}

// The fault: the row of an entry on a day before 30 December 1899 (a
// negative day number) was forgotten under the wrong day when it went, and
// a row given another entry under that entry, so the table of entry rows
// kept the gone row and took it for the entry's row on that day.
TEST_F(PaneFillTest, AnEntryRowIsForgottenWhenItGoesWhateverItsDayOrEntry) {
  const FixedClock early(Date(1900, 6, 1, 12));
  FillCalendarDays();
  Project project;
  Entry* a = project.Add(QStringLiteral("A"));
  Entry* b = project.Add(QStringLiteral("B"));
  const struct {
    const char* what;
    COleDateTime day;
    Entry* givenTo;  // the entry the row is given before it goes
  } cases[] = {
      {"a day before day zero", Date(1899, 12, 20), nullptr},
      {"a row given another entry", Date(1900, 2, 5), b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AddCalendarEntry(c.day, QString(), QStringLiteral("Wiedervorlage"), a, 0);
    const int row = List().FindEntryRow(c.day, a, 0);
    ASSERT_EQ(row, List().FindDayRow(c.day) + 1);
    if (c.givenTo) List().SetItemEntry(row, c.givenTo);
    ASSERT_TRUE(List().DeleteItem(row));
    EXPECT_EQ(List().FindEntryItem(c.day, a, 0), nullptr);
    AddCalendarEntry(c.day, QString(), QStringLiteral("Erledigt"), a, 0);
    EXPECT_EQ(EntryTexts(c.day, 3), QStringList{"Erledigt"});
  }
}

TEST_F(PaneFillTest, MessagesArriveAtTheTopAndNeedTheirPane) {
  Project project;
  Entry* entry = project.Add(QStringLiteral("Dokument 7"));
  AddScriptMessage(QStringLiteral("WRITE"), QStringLiteral("erste"));
  AddMessageLine(QStringLiteral("Info"), QStringLiteral("zweite"), entry);
  CPaneListctrl& list = *messages->GetList();
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(list.GetItemText(0, 1), QStringLiteral("zweite"));
  EXPECT_EQ(list.GetItemText(0, 2), QStringLiteral("Dokument 7"));
  EXPECT_EQ(list.GetItemEntry(0), entry);
  EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("WRITE"));
  EXPECT_TRUE(list.GetItemText(1, 2).isEmpty());
  EXPECT_EQ(list.GetItemEntry(1), nullptr);

  // Without the panes the functions do nothing.
  messages.reset();
  calendar.reset();
  EXPECT_EQ(GetMessagesPane(), nullptr);
  EXPECT_EQ(GetAppointmentsPane(), nullptr);
  AddScriptMessage(QStringLiteral("WRITE"), QStringLiteral("ins Leere"));
  FillCalendarDays();
  AddCalendarEntry(kFillNow, QString(), QStringLiteral("Dokument"), entry, 1);
}

TEST_F(PaneFillTest, ADoubleClickShowsOnlyAnEntryOfTheSelectedProject) {
  Project project;
  Entry* mine = project.Add(QStringLiteral("Mein"));
  Project other(QStringLiteral("Anderes"));
  Entry* foreign = other.Add(QStringLiteral("Fremd"));
  RecordingView view;
  project.AddView(&view);
  Host host(messages->GetList());
  host.view = &view;
  AddScriptMessage(QStringLiteral("WRITE"), QStringLiteral("ohne Eintrag"));
  AddMessageLine(QStringLiteral("Info"), QStringLiteral("fremd"), foreign);
  AddMessageLine(QStringLiteral("Info"), QStringLiteral("mein"), mine);
  CPaneListctrl& list = *messages->GetList();
  const Selected selected(mine);

  auto doubleClick = [&](int row) {
    list.clearSelection();
    if (row >= 0) list.topLevelItem(row)->setSelected(true);
    list.OnDoubleClick();
  };
  doubleClick(-1);  // no row selected
  doubleClick(2);   // a line without an entry
  doubleClick(1);   // the entry of another project
  EXPECT_TRUE(view.updates.empty());
  host.view = nullptr;  // no active view
  doubleClick(0);
  EXPECT_TRUE(view.updates.empty());
  host.view = &view;
  doubleClick(0);
  ASSERT_EQ(view.updates.size(), 1u);
  EXPECT_EQ(view.updates[0].hint, kHintShowEntry);
  EXPECT_EQ(view.updates[0].entry, mine);
  EXPECT_EQ(view.updates[0].sender, &view);
  project.RemoveView(&view);
}

}  // namespace
