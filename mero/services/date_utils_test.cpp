/*
 * Checks the date helpers with fixed dates in the German order, then repeats formatting and
 * parsing after a change of the resource string that selects the US order. ISO week numbers are
 * compared day by day with the output of the external `date` tool, so that test needs the program
 * installed. The two fixtures change process-wide state, the week rules and string 10157, and
 * reset it in TearDown so that later tests see the German defaults. Impossible dates are expected
 * to give a fixed fallback or a status other than valid, not an exception.
 */
#include "mero/services/date_utils.h"

#include "mero/services/res_strings.h"
#include "mero/services/text_encoders.h"
#include "platform/mfc/qstring_test_support.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// In MFC a default-constructed COleDateTime counts as valid, so the status has to be set by hand.
COleDateTime Invalid() {
  COleDateTime date;
  date.SetStatus(COleDateTime::invalid);
  return date;
}

// Midnight is what the truncating and month-stepping helpers return, so their results compare
// equal to this directly.
COleDateTime Day(int y, int m, int d) {
  return COleDateTime(y, m, d, 0, 0, 0);
}

// Puts the week rules back after a test that changes them.
class WeekRulesTest : public ::testing::Test {
 protected:
  // CWeekRules{} holds firstDay 0 and firstWeek 2, so this restores the defaults and not whatever
  // was in force before the test.
  void TearDown() override { SetWeekRules(CWeekRules{}); }
};

TEST(DateUtilsTest, FormatDate) {
  EXPECT_EQ(FormatDate(Invalid()), QStringLiteral("??.??.????"));
  EXPECT_EQ(FormatDate(Invalid(), false), QStringLiteral("??.??.????"));
  // Without the second argument the order comes from the language strings; the next check passes
  // it explicitly.
  EXPECT_EQ(FormatDate(Day(2024, 3, 5)), QStringLiteral("05.03.2024"));  // German resources
  EXPECT_EQ(FormatDate(Day(2024, 3, 5), false), QStringLiteral("03/05/2024"));
  const COleDateTime evening(2026, 12, 13, 20, 45, 7);
  EXPECT_EQ(FormatTimeOfDay(evening), QStringLiteral("20:45:07"));
  EXPECT_EQ(FormatDateTime(evening), QStringLiteral("13.12.2026 20:45:07"));
  EXPECT_EQ(FormatDateShort(evening), QStringLiteral("13.12.26"));
  EXPECT_EQ(FormatDayMonth(evening), QStringLiteral("13.12"));
  EXPECT_EQ(FormatDateCompact(evening), QStringLiteral("20261213"));
  EXPECT_EQ(FormatTimeCompact(QStringLiteral("9:05")), QStringLiteral("090500"));
  // The time itself is unknown, so only the length of "HH:MM:SS" can be checked.
  EXPECT_EQ(GetCurrentTimeText().size(), 8);
}

TEST(DateUtilsTest, FormatBuildDate) {
  // The compiler's __DATE__ pads a one-digit day with a blank, hence two blanks here; the result
  // has no padding.
  EXPECT_EQ(FormatBuildDate(QStringLiteral("Jan  5 2026")), QStringLiteral("5.1.2026"));
  EXPECT_EQ(FormatBuildDate(QStringLiteral("Dec 13 2026")), QStringLiteral("13.12.2026"));
  // Month names are matched with their case, so "dec" counts as unknown and is passed through.
  EXPECT_EQ(FormatBuildDate(QStringLiteral("dec 13 2026")), QStringLiteral("13.dec.2026"));
}

TEST(DateUtilsTest, TimeTexts) {
  EXPECT_EQ(ReformatDate(QStringLiteral("13.12.2026 20:45:10"), QStringLiteral("%H:%M")),
            QStringLiteral("20:45"));
  EXPECT_EQ(ReformatDate(QStringLiteral("9:5"), QStringLiteral("%H:%M")), QStringLiteral("09:05"));
  EXPECT_EQ(ReformatDate(QStringLiteral("nichts"), QStringLiteral("%H:%M")), QString());
  EXPECT_EQ(TimeTextToMinutes(QStringLiteral("02:30")), 150);
  // An hour of 25 makes the whole text invalid; it is not counted as 25 * 60 + 30.
  EXPECT_EQ(TimeTextToMinutes(QStringLiteral("25:30")), 0);
  EXPECT_EQ(CombineDateAndTime(Day(2024, 3, 5), QStringLiteral("14:15")),
            COleDateTime(2024, 3, 5, 14, 15, 0));
  // The fallback is the current time, so a clock reading taken before the call serves as the lower
  // bound.
  const COleDateTime before = COleDateTime::GetCurrentTime();
  const COleDateTime now = CombineDateAndTime(Invalid(), QStringLiteral("14:15"));
  EXPECT_GE(now, before);
  EXPECT_EQ(ParseDateOnly(QStringLiteral("13.12.2026")), Day(2026, 12, 13));
  // A two-digit year is accepted and 26 lands in 2026.
  EXPECT_EQ(ParseDateOnly(QStringLiteral("1.2.26")), Day(2026, 2, 1));
  EXPECT_NE(ParseDateOnly(QStringLiteral("31.4.2026")).GetStatus(), COleDateTime::valid);
  // Trailing text, even a proper time of day, makes the date-only parser fail.
  EXPECT_NE(ParseDateOnly(QStringLiteral("13.12.2026 10:00")).GetStatus(), COleDateTime::valid);
  EXPECT_EQ(ParseDateTimeText(QStringLiteral("13.12.2026 10:05:09")),
            COleDateTime(2026, 12, 13, 10, 5, 9));
}

TEST(DateUtilsTest, TruncateAndFixInvalidDates) {
  COleDateTime date(2024, 3, 5, 13, 14, 15);
  TruncateToDate(date);
  EXPECT_EQ(date, Day(2024, 3, 5));
  COleDateTime invalid = Invalid();
  TruncateToDate(invalid);
  EXPECT_EQ(invalid, Day(1999, 1, 1));
  EXPECT_EQ(TruncatedDate(Invalid()), Day(1999, 1, 1));
  // Unlike TruncateToDate, FixInvalidDate leaves the time of day of a valid date alone.
  COleDateTime fixed(2024, 3, 5, 13, 0, 0);
  FixInvalidDate(fixed);
  EXPECT_EQ(fixed, COleDateTime(2024, 3, 5, 13, 0, 0));
}

// ISO week numbers of every day from 1900 to 2100 against `date +%V`.
TEST(DateUtilsTest, GermanWeekNumbersMatchDateFrom1900To2100) {
  const QString dateTool = QStandardPaths::findExecutable(QStringLiteral("date"));
  ASSERT_FALSE(dateTool.isEmpty()) << "The tool 'date' (coreutils) is not installed; it is the "
                                      "oracle for ISO week numbers.";
  // One file with a date per line lets a single `date -f` run answer all of the roughly 73,000
  // days.
  QTemporaryFile list;
  ASSERT_TRUE(list.open());
  std::vector<QDate> days;
  for (QDate d(1900, 1, 1); d <= QDate(2100, 12, 31); d = d.addDays(1)) {
    days.push_back(d);
    list.write(d.toString(Qt::ISODate).toLatin1() + '\n');
  }
  // The child process opens the file by name, so buffered lines must reach it before the start.
  list.flush();
  QProcess process;
  // `date` reads each line as local midnight, which some time zones skip when summer time begins;
  // UTC has no such gaps.
  process.setProcessEnvironment([] {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    return env;
  }());
  process.start(dateTool, {QStringLiteral("-f"), list.fileName(), QStringLiteral("+%V")});
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QList<QByteArray> weeks = process.readAllStandardOutput().split('\n');
  // The output ends with a newline, so split() yields one empty element more than there are days.
  ASSERT_GE(weeks.size(), static_cast<qsizetype>(days.size()));
  int mismatches = 0;
  for (size_t i = 0; i < days.size(); ++i) {
    const QDate& d = days[i];
    const int ours = GetWeekOfYear(COleDateTime(d.year(), d.month(), d.day(), 12, 0, 0));
    // The counter rises only on a mismatch; the first five are printed, while the check after the
    // loop judges the total.
    if (ours != weeks[static_cast<qsizetype>(i)].toInt() && ++mismatches <= 5) {
      ADD_FAILURE() << d.toString(Qt::ISODate).toStdString() << ": ours " << ours << ", date "
                    << weeks[static_cast<qsizetype>(i)].toStdString();
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(DateUtilsTest, WeekNumberEdgeCases) {
  // With 1 January on a Thursday, four days of that week (Thursday to Sunday) lie in the new year,
  // which makes it week 1; a Friday leaves only three.
  EXPECT_EQ(GetWeekOfYear(Day(2015, 1, 1)), 1);   // a Thursday
  EXPECT_EQ(GetWeekOfYear(Day(2016, 1, 1)), 53);  // a Friday: last week of 2015
  EXPECT_EQ(GetWeekOfYear(Day(2014, 12, 29)), 1);
  EXPECT_EQ(GetWeekOfYear(Invalid()), 0);
  EXPECT_EQ(GetWeekOfYear(Day(2016, 1, 1), CWeekRules{0, 7}), 0);  // unknown rule
  EXPECT_EQ(YearOfWeek(Day(2014, 12, 29)), 2015);
  EXPECT_EQ(YearOfWeek(Day(2016, 1, 1)), 2015);
  EXPECT_EQ(YearOfWeek(Day(2016, 6, 1)), 2016);
  // Week 1 of 2015 begins on a Monday in December 2014, so the result can lie in the calendar year
  // before the one asked for.
  EXPECT_EQ(DateOfWeek(2015, 1, 0), Day(2014, 12, 29));
  EXPECT_EQ(DateOfWeek(2016, 1, 0), Day(2016, 1, 4));
  EXPECT_EQ(DateOfWeek(2026, 51, 6), Day(2026, 12, 20));
}

TEST_F(WeekRulesTest, OtherRulesAndAnotherFirstDay) {
  // First full week (rule 1) and the week of 1 January (rule 0), Monday first.
  EXPECT_EQ(GetWeekOfYear(Day(2015, 1, 4), CWeekRules{0, 1}),
            52);  // Sunday before the first full week
  // 1 January 2015 is a Thursday, so the first complete Monday-to-Sunday week starts on the 5th.
  EXPECT_EQ(GetWeekOfYear(Day(2015, 1, 5), CWeekRules{0, 1}), 1);
  EXPECT_EQ(GetWeekOfYear(Day(2016, 1, 1), CWeekRules{0, 0}), 1);
  EXPECT_EQ(GetWeekOfYear(Day(2015, 12, 28), CWeekRules{0, 0}),
            1);  // its week holds 1 January 2016
  EXPECT_EQ(GetWeekOfYear(Day(2015, 12, 27), CWeekRules{0, 0}), 52);
  // Sunday first, week of 1 January (as in the US): 1 January 2017 is a
  // Sunday, so 7 January (Saturday) is still week 1 and 8 January week 2.
  const CWeekRules us{6, 0};
  EXPECT_EQ(GetWeekOfYear(Day(2017, 1, 7), us), 1);
  EXPECT_EQ(GetWeekOfYear(Day(2017, 1, 8), us), 2);
  EXPECT_EQ(GetWeekOfYear(Day(2017, 12, 30), us), 52);
  EXPECT_EQ(GetWeekOfYear(Day(2017, 12, 31), us), 1);  // its week holds 1 January 2018
  // The overload without rules must now follow these; under the ISO defaults 8 January 2017 would
  // still be in week 1.
  SetWeekRules(us);
  EXPECT_EQ(GetWeekOfYear(Day(2017, 1, 8)), 2);
}

TEST(DateUtilsTest, MonthSteps) {
  EXPECT_EQ(FirstOfNextMonth(COleDateTime(2024, 12, 15, 10, 0, 0)), Day(2025, 1, 1));
  EXPECT_EQ(FirstOfPreviousMonth(Day(2024, 1, 15)), Day(2023, 12, 1));
  EXPECT_EQ(LastOfMonth(Day(2024, 2, 10)), Day(2024, 2, 29));
  EXPECT_EQ(DaysInMonth(2023, 2), 28);
  EXPECT_EQ(DaysInMonth(2024, 12), 31);
  // A month outside 1 to 12 gives 0 and does not wrap into the next year.
  EXPECT_EQ(DaysInMonth(2024, 13), 0);
  EXPECT_EQ(AddMonths(COleDateTime(2024, 11, 15, 9, 0, 0), 3), Day(2025, 2, 15));
  EXPECT_NE(AddMonths(Day(2024, 1, 31), 1).GetStatus(), COleDateTime::valid);  // day kept
  EXPECT_EQ(AddMonths(Day(2024, 1, 15), -1), Day(2023, 12, 15));
  EXPECT_EQ(AddMonths(Day(2024, 1, 15), -25), Day(2021, 12, 15));
  // May plus 19 is month 24, which must become December 2025 and not month 0 of 2026.
  EXPECT_EQ(AddMonthsAlt(Day(2024, 5, 15), 19), Day(2025, 12, 15));
  EXPECT_EQ(AddYears(Day(2024, 5, 15), 2), Day(2026, 5, 15));
  EXPECT_NE(AddYears(Day(2024, 2, 29), 1).GetStatus(), COleDateTime::valid);
  COleDateTime d = Day(2024, 12, 31);
  AddDays(d, 1);
  EXPECT_EQ(d, Day(2025, 1, 1));
  EXPECT_EQ(PlusDays(d, -1), Day(2024, 12, 31));
}

TEST(DateUtilsTest, Comparisons) {
  const COleDateTime morning(2024, 3, 5, 8, 0, 0), evening(2024, 3, 5, 20, 0, 0);
  EXPECT_TRUE(SameDay(morning, evening));
  EXPECT_EQ(CompareDates(morning, evening), 0);
  EXPECT_EQ(CompareDates(Day(2024, 3, 6), evening), 1);
  EXPECT_EQ(CompareDates(Day(2024, 3, 4), evening), -1);
  // 20:00 lies after the 08:00 bound but on the same day, and this check looks at days only.
  EXPECT_TRUE(IsDateInRange(evening, morning, morning));
  // This one compares the time of day as well and excludes both ends.
  EXPECT_FALSE(IsStrictlyBetween(evening, morning, evening));
  EXPECT_TRUE(IsStrictlyBetween(COleDateTime(2024, 3, 5, 12, 0, 0), morning, evening));
  EXPECT_TRUE(IsInMonth(0, 7, morning));
  EXPECT_TRUE(IsInMonth(2024, 3, morning));
  EXPECT_FALSE(IsInMonth(2024, 4, morning));
}

// A language module whose string 10157 is not "Datumsformat" switches every
// typed and printed date to the US order.
class UsDateOrderTest : public ::testing::Test {
 protected:
  // The old text has to be read before it is overwritten; without the restore, later tests would
  // run in the US order.
  void SetUp() override {
    m_saved = LoadResString(10157);
    SetResString(10157, QStringLiteral("Date format"));
  }
  void TearDown() override { SetResString(10157, m_saved); }
  QString m_saved;
};

TEST_F(UsDateOrderTest, DatesFollowTheLanguageModule) {
  EXPECT_FALSE(IsGermanDateFormat());
  EXPECT_TRUE(IsUsDateFormat());
  const COleDateTime date(2024, 3, 5, 13, 14, 15);
  EXPECT_EQ(FormatDate(date), QStringLiteral("03/05/2024"));
  EXPECT_EQ(FormatDateShort(date), QStringLiteral("03/05/24"));
  EXPECT_EQ(FormatDayMonth(date), QStringLiteral("03/05"));
  // "0503" is a possible date in either order, so reading it as 3 May proves that the month comes
  // first.
  const COleDateTime typed = ParseDateInput(QStringLiteral("0503"));
  EXPECT_EQ(typed.GetMonth(), 5);
  EXPECT_EQ(typed.GetDay(), 3);
  EXPECT_EQ(ParseDateOnly(QStringLiteral("12/13/2026")), Day(2026, 12, 13));
  EXPECT_NE(ParseDateOnly(QStringLiteral("13.12.2026")).GetStatus(), COleDateTime::valid);
}

TEST(MonthsBetweenTest, CountsEveryYear) {
  // For 10 November 2020 to 10 February 2023 the sum is 3 * 12 + (2 - 11) = 27. From 14 January to
  // 16 February it is 1, plus 1 for the day rule, so 2.
  struct Case {
    int y1, m1, d1, y2, m2, d2, months;
  } cases[] = {
      {2020, 3, 1, 2020, 5, 1, 2},
      {2020, 11, 10, 2021, 2, 10, 3},
      {2020, 11, 10, 2023, 2, 10, 27},  // more than a year, second month smaller
      {2020, 2, 10, 2023, 5, 10, 39},
      {2020, 1, 14, 2020, 2, 16, 2},  // second half of the month counts
      {2020, 1, 15, 2020, 2, 16, 1},
      {2020, 1, 14, 2020, 2, 15, 1},
      {2023, 5, 1, 2020, 5, 1, -36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.months);
    EXPECT_EQ(MonthsBetween(COleDateTime(c.y1, c.m1, c.d1, 0, 0, 0),
                            COleDateTime(c.y2, c.m2, c.d2, 0, 0, 0)),
              c.months);
  }
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  EXPECT_EQ(MonthsBetween(invalid, COleDateTime(2020, 1, 1, 0, 0, 0)), 0);
}

}  // namespace
