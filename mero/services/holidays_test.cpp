/*
 * Checks the holiday calculation against an independent source and against fixed dates. The first
 * test asks the ncal tool for Easter of each year in its range and derives the movable feasts from
 * that answer with QDate arithmetic. The others pin years that reach special branches, the order
 * and names of the list, and a calendar whose year was not set. ToQDate brings the calculated
 * dates into the type in which they are compared.
 */
#include "mero/services/holidays.h"

#include "platform/mfc/qstring_test_support.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <QStandardPaths>

namespace {

// A date that is not valid fails the test here but does not stop it, since EXPECT lets the
// conversion go on.
QDate ToQDate(const COleDateTime& date) {
  EXPECT_EQ(date.GetStatus(), COleDateTime::valid);
  return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

// Easter Sunday of a year as `ncal -e` (package ncal) prints it: "MM/DD/YY".
QDate NcalEaster(const QString& ncal, int year) {
  QProcess process;
  process.start(ncal, {QStringLiteral("-e"), QString::number(year)});
  // A tool that does not start, runs longer than ten seconds or reports an error gives a null
  // date, which the caller's ASSERT catches.
  if (!process.waitForFinished(10000) || process.exitCode() != 0) return QDate();
  const QStringList parts =
      QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed().split(QLatin1Char('/'));
  if (parts.size() != 3) return QDate();
  // The full year comes from the argument, because the output has only two digits of it:
  // "03/31/24" gives month 3 and day 31. Text that is no number becomes 0 and so an invalid date.
  return QDate(year, parts[0].toInt(), parts[1].toInt());
}

// The range reaches 2100 because the century terms x and z in EasterOf stay at 3 and 1 until 2099
// and become 4 and 2 there.
TEST(CFeiertageTest, EasterAndMovableHolidaysMatchNcalFrom1900To2100) {
  const QString ncal = QStandardPaths::findExecutable(QStringLiteral("ncal"));
  ASSERT_FALSE(ncal.isEmpty())
      << "The tool 'ncal' (Debian package ncal, listed in tools/packages.txt) is not "
         "installed; it is the oracle for the Easter dates.";
  CFeiertage calendar;
  for (int year = 1900; year <= 2100; ++year) {
    const QDate easter = NcalEaster(ncal, year);
    ASSERT_TRUE(easter.isValid()) << "ncal -e " << year << " gave no date";
    calendar.SetYear(year);
    // Stops at the first wrong Easter, since the feasts below would only repeat the same error.
    ASSERT_EQ(ToQDate(calendar.GetEasterSunday()), easter) << year;
    EXPECT_EQ(ToQDate(calendar.GetEasterMonday()), easter.addDays(1)) << year;
    EXPECT_EQ(ToQDate(calendar.GetGoodFriday()), easter.addDays(-2)) << year;
    EXPECT_EQ(ToQDate(calendar.GetCarnivalMonday()), easter.addDays(-48)) << year;
    EXPECT_EQ(ToQDate(calendar.GetAshWednesday()), easter.addDays(-46)) << year;
    EXPECT_EQ(ToQDate(calendar.GetAscensionDay()), easter.addDays(39)) << year;
    EXPECT_EQ(ToQDate(calendar.GetWhitSunday()), easter.addDays(49)) << year;
    EXPECT_EQ(ToQDate(calendar.GetWhitMonday()), easter.addDays(50)) << year;
    EXPECT_EQ(ToQDate(calendar.GetCorpusChristi()), easter.addDays(60)) << year;
    // The distances fix the weekday: 39 is five weeks and four days after a Sunday, and 48 days
    // before is one day after a Sunday.
    EXPECT_EQ(ToQDate(calendar.GetAscensionDay()).dayOfWeek(), Qt::Thursday);
    EXPECT_EQ(ToQDate(calendar.GetCarnivalMonday()).dayOfWeek(), Qt::Monday);
    // Fourth Advent: the last Sunday before Christmas Day; Day of
    // Repentance: the Wednesday before 23 November.
    const QDate fourth = ToQDate(calendar.GetFourthAdvent());
    EXPECT_EQ(fourth.dayOfWeek(), Qt::Sunday) << year;
    EXPECT_GE(fourth, QDate(year, 12, 18)) << year;
    EXPECT_LE(fourth, QDate(year, 12, 24)) << year;
    EXPECT_EQ(ToQDate(calendar.GetFirstAdvent()), fourth.addDays(-21)) << year;
    // First Advent lies between 27 November and 3 December, so 11 days earlier is 16 to 22
    // November.
    const QDate repentance = ToQDate(calendar.GetRepentanceDay());
    EXPECT_EQ(repentance.dayOfWeek(), Qt::Wednesday) << year;
    EXPECT_GE(repentance, QDate(year, 11, 16)) << year;
    EXPECT_LE(repentance, QDate(year, 11, 22)) << year;
  }
}

TEST(CFeiertageTest, KnownEasterDatesAndAdventEdgeCases) {
  // Both epact corrections are reached: 1954 and 2011 have e = 25 with g = 17, while 1981, 2019
  // and 2038 have e = 24. 2038 also gives the latest possible Easter.
  const struct {
    int year, month, day;
  } easter[] = {{2008, 3, 23}, {2024, 3, 31}, {2019, 4, 21}, {2038, 4, 25},
                {1981, 4, 19}, {1954, 4, 18}, {2011, 4, 24}};
  CFeiertage calendar;
  for (const auto& e : easter) {
    calendar.SetYear(e.year);
    EXPECT_EQ(ToQDate(calendar.GetEasterSunday()), QDate(e.year, e.month, e.day)) << e.year;
  }
  // This year and 2017 are the two ends of the range, with the earliest and the latest first
  // Advent.
  calendar.SetYear(2011);  // 24 December is a Saturday
  EXPECT_EQ(ToQDate(calendar.GetFirstAdvent()), QDate(2011, 11, 27));
  calendar.SetYear(2017);  // 24 December is a Sunday
  EXPECT_EQ(ToQDate(calendar.GetFirstAdvent()), QDate(2017, 12, 3));
  EXPECT_EQ(ToQDate(calendar.GetFourthAdvent()), QDate(2017, 12, 24));
  EXPECT_EQ(ToQDate(calendar.GetRepentanceDay()), QDate(2017, 11, 22));
  const COleDateTime eve = calendar.GetChristmasEve();
  EXPECT_EQ(eve.GetHour(), 0);
}

TEST(CFeiertageTest, HolidayListInPaneOrderWithNames) {
  CFeiertage calendar;
  calendar.SetYear(2026);
  const auto holidays = calendar.GetHolidays();
  ASSERT_EQ(holidays.size(), 24u);
  EXPECT_EQ(CFeiertage::GetHolidayName(holidays.front().nameId), QStringLiteral("Ostern"));
  EXPECT_EQ(ToQDate(holidays.front().date), QDate(2026, 4, 5));
  EXPECT_EQ(CFeiertage::GetHolidayName(holidays.back().nameId),
            QString::fromUtf16(u"heilige drei Könige"));
  EXPECT_EQ(CFeiertage::GetHolidayName(10037), QString::fromUtf16(u"Buß- und Bettag"));
  EXPECT_EQ(CFeiertage::GetHolidayName(10045), QStringLiteral("Sylvester"));
  // May Day is checked through its getter because the list does not contain it.
  EXPECT_EQ(ToQDate(calendar.GetMayDay()), QDate(2026, 5, 1));
}

// EasterOf still yields a month and a day for year 0; it is the date value built in Fixed that
// comes out invalid.
TEST(CFeiertageTest, CalendarWithoutYearComputesForYearZero) {
  CFeiertage calendar;
  EXPECT_EQ(calendar.GetYear(), 0);
  // Year 0 lies before the first date a date value can hold.
  EXPECT_NE(calendar.GetEasterSunday().GetStatus(), COleDateTime::valid);
  EXPECT_NE(calendar.GetNewYearsDay().GetStatus(), COleDateTime::valid);
}

}  // namespace
