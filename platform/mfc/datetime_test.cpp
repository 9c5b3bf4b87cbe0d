/*
 * Checks COleDateTime and COleDateTimeSpan through fields, raw day numbers, arithmetic,
 * comparison, QDateTime and text. Day numbers count from 30 December 1899. Below zero the fraction
 * still runs forward from midnight, so the raw double is not in time order there, and several
 * tests probe that stretch. Table-driven tests build a value from one form and check it in
 * another; no test depends on another's state.
 */
#include "platform/mfc/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// One second in days, the unit of day numbers; the rounding test uses parts of it.
constexpr double kSecond = 1.0 / 86400.0;

// Fields with the day number they belong to. Rows of impossible fields carry 0 there, which their
// test does not read.
struct CivilCase {
  int year, month, day, hour, minute, second;
  double dayNumber;
};

// Uses EXPECT so that one wrong field does not hide the others. The row's day number is not
// compared here.
void ExpectFields(const COleDateTime& dt, const CivilCase& c) {
  EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
  EXPECT_EQ(dt.GetYear(), c.year);
  EXPECT_EQ(dt.GetMonth(), c.month);
  EXPECT_EQ(dt.GetDay(), c.day);
  EXPECT_EQ(dt.GetHour(), c.hour);
  EXPECT_EQ(dt.GetMinute(), c.minute);
  EXPECT_EQ(dt.GetSecond(), c.second);
}

TEST(DateTimeTest, CivilDatesAndDayNumbers) {
  const std::vector<CivilCase> cases = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1899, 12, 30, 12, 0, 0, 0.5},
      {1899, 12, 31, 0, 0, 0, 1.0},
      {1900, 1, 1, 0, 0, 0, 2.0},
      {1900, 2, 28, 0, 0, 0, 60.0},  // 1900 is no leap year
      {1900, 3, 1, 0, 0, 0, 61.0},
      {2000, 2, 29, 0, 0, 0, 36585.0},
      {2024, 2, 29, 12, 0, 0, 45351.5},
      {2024, 3, 1, 6, 0, 0, 45352.25},
      {1899, 12, 29, 0, 0, 0, -1.0},
      {1899, 12, 29, 6, 0, 0, -1.25},  // the fraction counts forward
      {1899, 12, 28, 18, 0, 0, -2.75},
      {1800, 1, 1, 18, 0, 0, -36522.75},
      {1600, 3, 1, 0, 0, 0, -109511.0},
      {100, 1, 1, 0, 0, 0, -657434.0},
      {100, 1, 1, 12, 0, 0, -657434.5},
      {9999, 12, 31, 0, 0, 0, 2958465.0},
      {9999, 12, 31, 23, 59, 59, 2958465.0 + 86399.0 / 86400.0},
  };
  // Each row is checked both ways. The second value is built from the row's own number, so a
  // mistake in the first direction cannot cancel out. The tolerance of 1e-9 days is under 0.1 ms.
  for (const CivilCase& c : cases) {
    SCOPED_TRACE(c.dayNumber);
    const COleDateTime fromFields(c.year, c.month, c.day, c.hour, c.minute, c.second);
    ASSERT_EQ(fromFields.GetStatus(), COleDateTime::valid);
    EXPECT_NEAR(fromFields.m_dt, c.dayNumber, 1e-9);
    ExpectFields(COleDateTime(c.dayNumber), c);
  }
}

TEST(DateTimeTest, ImpossibleFieldsGiveAnInvalidValue) {
  // Each row breaks one rule. The years 99 and 10000 lie just outside the range 100 to 9999, and
  // 29 February 1900 checks the century rule.
  const std::vector<CivilCase> cases = {
      {2024, 4, 31, 0, 0, 0, 0}, {2023, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0},
      {2024, 0, 1, 0, 0, 0, 0},  {2024, 13, 1, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0},
      {99, 12, 31, 0, 0, 0, 0},  {10000, 1, 1, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0},
      {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, -1, 0, 0, 0},
  };
  for (const CivilCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour
                                    << ":" << c.minute << ":" << c.second);
    COleDateTime dt;
    // A failed set both returns the status and stores it; the field getters then answer -1.
    EXPECT_EQ(dt.SetDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second),
              COleDateTime::invalid);
    EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(dt.GetYear(), -1);
    EXPECT_EQ(dt.GetDayOfWeek(), -1);
  }
}

TEST(DateTimeTest, DayNumbersOutsideTheCalendarAreInvalid) {
  // The first two numbers lie one day outside the limits -657434 and 2958465. 1e300 fits no
  // integer type, so the range must be tested before a conversion. NaN fails every ordered
  // comparison, so rejecting only what is too small or too large lets it through.
  for (double d : {-657435.0, 2958466.0, 1e300, -1e300, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(COleDateTime(d).GetStatus(), COleDateTime::invalid);
  }
}

TEST(DateTimeTest, SplittingRoundsToTheNearestSecond) {
  // In the row with -1.25, subtracting 0.6 s makes the time later, not earlier: 06:00:00.6 on the
  // 29th, which rounds to 06:00:01.
  const std::vector<CivilCase> cases = {
      {2024, 2, 29, 12, 0, 0, 45351.5 + 0.4 * kSecond},
      {2024, 2, 29, 12, 0, 1, 45351.5 + 0.6 * kSecond},
      {2024, 2, 29, 11, 59, 59, 45351.5 - 0.6 * kSecond},
      {2024, 3, 1, 0, 0, 0, 45352.0 - 0.4 * kSecond},  // 23:59:59.6 is the next day
      {1899, 12, 29, 6, 0, 1, -1.25 - 0.6 * kSecond},
      // The last moment of 29 December 1899 rounds to the start of the 30th,
      // the following day, though the day number is close to -2.
      {1899, 12, 30, 0, 0, 0, -1.0 - (1.0 - 0.3 * kSecond)},
  };
  for (const CivilCase& c : cases) {
    SCOPED_TRACE(c.dayNumber);
    ExpectFields(COleDateTime(c.dayNumber), c);
  }
  // 31 December 9999, 23:59:59.6 would round into the year 10000.
  EXPECT_EQ(COleDateTime(2958466.0 - 0.4 * kSecond).GetYear(), -1);
}

TEST(DateTimeTest, WeekdaysAndDaysOfTheYear) {
  struct Case {
    int year, month, day, dayOfWeek, dayOfYear;
  };
  // Weekdays run from 1 for Sunday to 7 for Saturday, days of the year from 1: 29 February is 31 +
  // 29 = 60.
  const std::vector<Case> cases = {
      {1899, 12, 30, 7, 364},  // a Saturday
      {1899, 12, 29, 6, 363}, {1899, 12, 31, 1, 365}, {2024, 2, 29, 5, 60}, {2024, 3, 3, 1, 63},
      {2024, 12, 31, 3, 366}, {2023, 12, 31, 1, 365}, {100, 1, 1, 6, 1},    {9999, 12, 31, 6, 365},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    COleDateTime dt;
    ASSERT_EQ(dt.SetDate(c.year, c.month, c.day), COleDateTime::valid);
    EXPECT_EQ(dt.GetDayOfWeek(), c.dayOfWeek);
    EXPECT_EQ(dt.GetDayOfYear(), c.dayOfYear);
  }
}

TEST(DateTimeTest, SetTimeIsOnDayZero) {
  COleDateTime dt;
  EXPECT_EQ(dt.SetTime(6, 30, 0), COleDateTime::valid);
  EXPECT_NEAR(dt.m_dt, 6.5 / 24.0, 1e-12);
  EXPECT_EQ(dt.GetYear(), 1899);
  EXPECT_EQ(dt.SetTime(25, 0, 0), COleDateTime::invalid);
}

TEST(DateTimeTest, ArithmeticFollowsTheTimeLineAlsoBelowDayZero) {
  const COleDateTime morning29(1899, 12, 29, 6, 0, 0);  // -1.25
  EXPECT_EQ(morning29 + COleDateTimeSpan(1.0), COleDateTime(1899, 12, 30, 6, 0, 0));
  // Adding 0.5 to the raw -1.25 would give -0.75, which is 18:00 on the 30th. The right result is
  // -1.75, so sums cannot be made on the raw numbers.
  EXPECT_EQ(morning29 + COleDateTimeSpan(0, 12, 0, 0), COleDateTime(1899, 12, 29, 18, 0, 0));
  EXPECT_EQ(COleDateTime(1899, 12, 31, 0, 0, 0) - COleDateTimeSpan(1.25),
            COleDateTime(1899, 12, 29, 18, 0, 0));
  // The raw numbers 0.25 and -1.25 differ by 1.5, the times by one day.
  EXPECT_NEAR((COleDateTime(1899, 12, 30, 6, 0, 0) - morning29).GetTotalDays(), 1.0, 1e-12);
  EXPECT_NEAR(
      (COleDateTime(2024, 3, 1, 0, 0, 0) - COleDateTime(2024, 2, 28, 12, 0, 0)).GetTotalHours(),
      36.0, 1e-9);
  COleDateTime dt(2024, 2, 28, 12, 0, 0);
  dt += 1.5;
  EXPECT_EQ(dt, COleDateTime(2024, 3, 1, 0, 0, 0));
  dt -= COleDateTimeSpan(0, 0, 0, 1);
  ExpectFields(dt, {2024, 2, 29, 23, 59, 59, 0});
}

TEST(DateTimeTest, ComparisonsAreInTimeOrder) {
  const COleDateTime six(1899, 12, 29, 6, 0, 0);      // -1.25
  const COleDateTime twelve(1899, 12, 29, 12, 0, 0);  // -1.5
  // Comparing the raw numbers would reverse this, as -1.5 is less than -1.25.
  EXPECT_LT(six, twelve);
  EXPECT_GT(twelve, six);
  EXPECT_LT(twelve, COleDateTime(0.0));
  EXPECT_EQ(COleDateTime(-0.5), COleDateTime(0.5));  // both 30 December, noon
  EXPECT_NE(COleDateTime(2024, 1, 1, 0, 0, 0), COleDateTime(2024, 1, 1, 0, 0, 1));
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  EXPECT_NE(invalid, COleDateTime(0.0));
  EXPECT_LT(COleDateTime(0.0), invalid);
}

TEST(DateTimeTest, StatusPassesThroughArithmetic) {
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  COleDateTime null;
  null.SetStatus(COleDateTime::null);
  EXPECT_EQ((invalid + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ((null + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::null);
  EXPECT_EQ((COleDateTime(0.0) - invalid).GetStatus(), COleDateTimeSpan::invalid);
  // Day 2958465 plus one leaves the calendar, so two valid operands can give an invalid result.
  EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(),
            COleDateTime::invalid);
}

TEST(DateTimeTest, SpanParts) {
  const COleDateTimeSpan span(1, 12, 0, 1);
  EXPECT_EQ(span.GetDays(), 1);
  EXPECT_EQ(span.GetHours(), 12);
  EXPECT_EQ(span.GetMinutes(), 0);
  EXPECT_EQ(span.GetSeconds(), 1);
  // The parts of a negative span are cut towards zero and carry its sign; rounding down would give
  // -1 day and 17 h 30 min.
  const COleDateTimeSpan negative = -COleDateTimeSpan(0, 6, 30, 0);
  EXPECT_EQ(negative.GetDays(), 0);
  EXPECT_EQ(negative.GetHours(), -6);
  EXPECT_EQ(negative.GetMinutes(), -30);
  EXPECT_NEAR(negative.GetTotalMinutes(), -390.0, 1e-9);
}

TEST(DateTimeTest, QDateTimeConversion) {
  // Rounding the 999 ms would give 12:00:01. The expected 45351.5 is exact in binary, so the check
  // needs no tolerance.
  const QDateTime leapNoon(QDate(2024, 2, 29), QTime(12, 0, 0, 999));
  const COleDateTime dt = COleDateTime::FromQDateTime(leapNoon);
  EXPECT_EQ(dt.m_dt, 45351.5);  // milliseconds dropped
  EXPECT_EQ(dt.ToQDateTime(), QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0)));
  EXPECT_EQ(COleDateTime::FromQDateTime(QDateTime()).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(COleDateTime::FromQDateTime(QDateTime(QDate(50, 1, 1), QTime(0, 0))).GetStatus(),
            COleDateTime::invalid);
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  EXPECT_FALSE(invalid.ToQDateTime().isValid());
}

TEST(DateTimeTest, CurrentTimeIsNowInWholeSeconds) {
  // The margin is needed because the current time loses its fraction: taken at 10:00:00.9 it reads
  // 10:00:00.0, which could lie before an exact lower bound.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const QDateTime after = QDateTime::currentDateTime().addSecs(1);
  ASSERT_EQ(now.GetStatus(), COleDateTime::valid);
  const QDateTime back = now.ToQDateTime();
  EXPECT_LE(before, back);
  EXPECT_LE(back, after);
  EXPECT_EQ(back.time().msec(), 0);
}

TEST(DateTimeTest, Format) {
  const COleDateTime dt(2024, 2, 29, 9, 5, 7);
  EXPECT_EQ(dt.Format(QStringLiteral("%d.%m.%Y %H:%M:%S")), QStringLiteral("29.02.2024 09:05:07"));
  // %w counts from Sunday as 0, so this Thursday is 4 where GetDayOfWeek gives 5; %j is padded to
  // three digits.
  EXPECT_EQ(dt.Format(QStringLiteral("%m/%d/%y %j %w 100%%")),
            QStringLiteral("02/29/24 060 4 100%"));
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  EXPECT_EQ(invalid.Format(QStringLiteral("%d")), QStringLiteral("Ungültige Datumsangabe"));
  COleDateTime null;
  null.SetStatus(COleDateTime::null);
  EXPECT_TRUE(null.Format(QStringLiteral("%d")).isEmpty());
}

}  // namespace
