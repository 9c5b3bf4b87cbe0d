// Date utilities: dates and times to text and back, week numbers, month
// steps and day comparisons. Dates are COleDateTime values; impossible parts
// give an invalid value rather than a failure.
//
// The order of day and month follows IsGermanDateFormat (text_encoders.h).
// Texts "in the user's locale" use the German forms (day.month.year,
// hours:minutes:seconds). Week numbers follow one rule set, German/ISO by
// default (weeks start on Monday, week 1 is the first with four days).
#pragma once

#include "platform/mfc/datetime.h"

#include <QString>

// --- Dates and times to text ----------------------------------------------

COleDateTime GetCurrentDateTime();
// True when the date holds a valid value.
bool IsValidDate(const COleDateTime& date);
// "%d.%m.%Y" (German order) or "%m/%d/%Y" (US order); "??.??.????" for a
// date that is not valid.
QString FormatDate(const COleDateTime& date);
QString FormatDate(const COleDateTime& date, bool germanOrder);
QString FormatTimeOfDay(const COleDateTime& date);  // "%H:%M:%S"
QString GetCurrentTimeText();                       // the time of day now
// The same of a time just read (GetCurrentDateTime): the clock read once.
QString CurrentTimeText(const COleDateTime& now);
// The time of day in the text (any date part ignored) printed with the
// format; empty when the text holds no time of day.
QString ReformatDate(const QString& text, const QString& format);
// "Dec 13 2026" -> "13.12.2026"; an unknown month token stays as it is.
QString FormatBuildDate(const QString& text);
QString FormatDateShort(const COleDateTime& date);    // "%d.%m.%y" / "%m/%d/%y"
QString FormatDayMonth(const COleDateTime& date);     // "%d.%m" / "%m/%d"
QString FormatDateTime(const COleDateTime& date);     // FormatDate, blank, time
QString FormatDateCompact(const COleDateTime& date);  // "%Y%m%d"
QString FormatTimeCompact(const QString& text);       // "%H%M%S" of ParseTimeInput
// "13.12.2026" (German order) or "12/13/2026" (US order) as a date at
// 00:00; ParseDateTimeText also reads a time of day after it.
COleDateTime ParseDateOnly(const QString& text);
COleDateTime ParseDateTimeText(const QString& text);
// hours * 60 + minutes of the time of day in the text; 0 when it has none.
int TimeTextToMinutes(const QString& text);
// The date's day with the time of day of the text; now when the text holds
// no time of day or the date is not valid.
COleDateTime CombineDateAndTime(const COleDateTime& date, const QString& timeText);

// --- Dates -------------------------------------------------------------------

// Time of day set to 00:00:00; a date that is not valid becomes 1 January
// 1999.
void TruncateToDate(COleDateTime& date);
COleDateTime TruncatedDate(const COleDateTime& date);
void FixInvalidDate(COleDateTime& date);

// The rules of week numbers: the first day of the week (0 Monday ... 6
// Sunday) and which week is week 1 (0: the week of 1 January, 1: the first
// full week, 2: the first week with at least four days).
struct CWeekRules {
  int firstDay = 0;
  int firstWeek = 2;
};
// The rules in force: German/ISO unless the program set others.
CWeekRules GetWeekRules();
void SetWeekRules(const CWeekRules& rules);

// The week number by the rules in force (0 for a date that is not valid or
// an unknown first-week rule).
int GetWeekOfYear(const COleDateTime& date);
int GetWeekOfYear(const COleDateTime& date, const CWeekRules& rules);
// The year that the week of the date belongs to.
int YearOfWeek(const COleDateTime& date);
// The day of the week (0 Monday ... 6 Sunday) of that week of the year.
COleDateTime DateOfWeek(int year, int week, int weekday);

COleDateTime FirstOfNextMonth(const COleDateTime& date);
COleDateTime FirstOfPreviousMonth(const COleDateTime& date);
COleDateTime LastOfMonth(const COleDateTime& date);
int DaysInMonth(int year, int month);
// n months on (back for negative n), the day kept (an impossible day gives
// an invalid date), time 00:00:00.
COleDateTime AddMonths(const COleDateTime& date, int n);
COleDateTime AddMonthsAlt(const COleDateTime& date, int n);
COleDateTime AddYears(const COleDateTime& date, int n);
void AddDays(COleDateTime& date, int n);
COleDateTime PlusDays(const COleDateTime& date, int n);
bool SameDay(const COleDateTime& a, const COleDateTime& b);
// True when year is 0, or year and month match.
bool IsInMonth(int year, int month, const COleDateTime& date);
// from <= date <= to, all three truncated to their days.
bool IsDateInRange(const COleDateTime& date, const COleDateTime& from, const COleDateTime& to);
bool IsStrictlyBetween(const COleDateTime& date, const COleDateTime& from, const COleDateTime& to);
// 0 same day, 1 a is later, -1 a is earlier (days only).
int CompareDates(const COleDateTime& a, const COleDateTime& b);
// Local time to UTC (by the current offset of the local time zone).
COleDateTime LocalToUtc(const COleDateTime& date);
// Whole months from first to second: 12 per year of difference plus the
// difference of the months, and one more when the second day is the 16th or
// later while the first day is before the 15th. Negative when second is
// earlier. 0 when either date is not valid.
int MonthsBetween(const COleDateTime& first, const COleDateTime& second);
