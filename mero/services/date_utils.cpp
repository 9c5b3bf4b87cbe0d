/*
 * Formats, parses and calculates with COleDateTime values: dates in German or US order, times of
 * day, week numbers, months and ranges of days. Formatting and parsing of dates follow the current
 * date-format setting, and week numbers without explicit rules follow the two global week
 * settings. Week and month lengths are worked out on a plain day count from CivilDays, so they
 * need no date object for the boundaries. Many functions turn an unusable date into a fixed
 * result, such as 1 January 1999, 0 or the current time, so a caller that must tell the cases
 * apart checks IsValidDate first.
 */
#include "mero/services/date_utils.h"

#include "mero/services/text_encoders.h"
#include "platform/mfc/parser.h"

#include <QDateTime>
#include <QRegularExpression>

#include <array>
#include <atomic>

namespace {

// The first day runs from 0 for Monday to 6 for Sunday. The first week is 0 for the week holding 1
// January, 1 for the first full week and 2 for the first with at least four days. The defaults 0
// and 2 give the ISO 8601 weeks.
std::atomic<int> g_firstDay{0};
std::atomic<int> g_firstWeek{2};

const COleDateTime kFallbackDate(1999, 1, 1, 0, 0, 0);

COleDateTime DayOf(const COleDateTime& date) {
  return COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
}

// Days since 1 January 1970 of a date of the Gregorian calendar.
long long CivilDays(int year, int month, int day) {
  // Years are counted from March, so that the leap day is the last day of a year and does not
  // shift the months before it. January and February therefore belong to the year before.
  const long long y = static_cast<long long>(year) - (month <= 2 ? 1 : 0);
  // An era is 400 years, always 146097 days. The 399 makes the division round down for negative
  // years.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long mp = (month + 9) % 12;
  const long long doy = (153 * mp + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1 January 1970 the era is 4 and the day within it 135080: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The framework's weekday number (1 = Sunday ... 7 = Saturday).
int FrameworkWeekday(long long civilDays) {
  // The second modulo keeps the result at 0 to 6 for days before 1970, where % gives negative
  // values.
  const int monday = static_cast<int>(((civilDays + 3) % 7 + 7) % 7);  // 1970-01-01: Thursday
  return (monday + 1) % 7 + 1;
}

// Offset of a weekday from the first day of the week (0 ... 6). The first
// day enters with a minus: with Sunday first (6) Sunday has offset 0.
int Offset(long long civilDays, int firstDay) {
  // Adding 12 keeps the sum positive and lines up the two numberings: Monday (2) with first day 0
  // gives 14 % 7 = 0, Sunday (1) with first day 6 gives 7 % 7 = 0.
  return (FrameworkWeekday(civilDays) + 12 - firstDay) % 7;
}

// The time of day in a text ("20:45", "20:45:10"), any date part ignored.
bool ReadTimeOfDay(const QString& text, int& hour, int& minute, int& second) {
  // The pattern is not anchored, so the first time found anywhere in the text counts.
  static const QRegularExpression kTime(QStringLiteral("(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?"));
  const QRegularExpressionMatch match = kTime.match(text);
  if (!match.hasMatch()) return false;
  hour = match.captured(1).toInt();
  minute = match.captured(2).toInt();
  second = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
  // The three values are already written when the range check fails, so callers must use them only
  // after TRUE.
  return hour < 24 && minute < 60 && second < 60;
}

// Drops the time of day and passes the day on unchanged; the functions for the first of a month
// therefore hand in day 1.
COleDateTime MonthsFrom(const COleDateTime& date, int n) {
  if (!IsValidDate(date)) return date;
  // Whole months counted from year 0, so that steps back cross the year.
  const long long total = static_cast<long long>(date.GetYear()) * 12 + (date.GetMonth() - 1) + n;
  long long year = total / 12;
  long long month = total % 12;
  // Division rounds towards zero, so a total below 0 leaves a negative month that has to be
  // borrowed from the year.
  if (month < 0) {
    month += 12;
    --year;
  }
  if (year < 100 || year > 9999) {
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    return invalid;
  }
  return COleDateTime(static_cast<int>(year), static_cast<int>(month) + 1, date.GetDay(), 0, 0, 0);
}

}  // namespace

bool IsValidDate(const COleDateTime& date) {
  return date.GetStatus() == COleDateTime::valid;
}

COleDateTime GetCurrentDateTime() {
  return COleDateTime::GetCurrentTime();
}

QString FormatDate(const COleDateTime& date) {
  return FormatDate(date, IsGermanDateFormat());
}

QString FormatDate(const COleDateTime& date, bool germanOrder) {
  if (!IsValidDate(date)) return QStringLiteral("??.??.????");
  return date.Format(germanOrder ? QStringLiteral("%d.%m.%Y") : QStringLiteral("%m/%d/%Y"));
}

QString FormatTimeOfDay(const COleDateTime& date) {
  return date.Format(QStringLiteral("%H:%M:%S"));
}

QString GetCurrentTimeText() {
  return CurrentTimeText(COleDateTime::GetCurrentTime());
}

QString CurrentTimeText(const COleDateTime& now) {
  // Whole seconds: the text of the current second is kept, as every new
  // document asks for it (thousands at once when a folder is mirrored).
  thread_local COleDateTime cachedTime;
  thread_local QString cachedText;
  // The empty text marks the first call on a thread. Each thread has its own cache, so no lock is
  // needed.
  if (cachedText.isEmpty() || now != cachedTime) {
    cachedText = FormatTimeOfDay(now);
    cachedTime = now;
  }
  return cachedText;
}

QString ReformatDate(const QString& text, const QString& format) {
  int hour = 0, minute = 0, second = 0;
  // Only the time of day is taken from the text; without a readable one the result is empty.
  if (!ReadTimeOfDay(text, hour, minute, second)) return QString();
  COleDateTime time;
  time.SetTime(hour, minute, second);
  return time.Format(format);
}

QString FormatBuildDate(const QString& text) {
  static const std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  CParser parser(text);
  QString month = parser.NextToken();
  const QString day = parser.NextToken();
  const QString year = parser.NextToken();
  // The tokens "Mar", "5", "2024" become "5.3.2024", without leading zeros. A month name that is
  // not in the table stays as it was written.
  for (size_t i = 0; i < kMonths.size(); ++i) {
    if (month == QLatin1String(kMonths[i])) {
      month = QString::number(i + 1);
      break;
    }
  }
  return day + QLatin1Char('.') + month + QLatin1Char('.') + year;
}

QString FormatDateShort(const COleDateTime& date) {
  return date.Format(IsGermanDateFormat() ? QStringLiteral("%d.%m.%y")
                                          : QStringLiteral("%m/%d/%y"));
}

QString FormatDayMonth(const COleDateTime& date) {
  return date.Format(IsGermanDateFormat() ? QStringLiteral("%d.%m") : QStringLiteral("%m/%d"));
}

QString FormatDateTime(const COleDateTime& date) {
  return FormatDate(date) + QLatin1Char(' ') + FormatTimeOfDay(date);
}

QString FormatDateCompact(const COleDateTime& date) {
  return date.Format(QStringLiteral("%Y%m%d"));
}

QString FormatTimeCompact(const QString& text) {
  return ParseTimeInput(text).Format(QStringLiteral("%H%M%S"));
}

namespace {

COleDateTime ParseLocaleDate(const QString& text, bool withTime) {
  static const QRegularExpression kGerman(
      QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?:"
                     ":(\\d{1,2}))?)?\\s*$"));
  static const QRegularExpression kUs(
      QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/"
                     "(\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
  const bool german = IsGermanDateFormat();
  // Only the order of the current setting is accepted: with the German one "03/05/2026" is
  // invalid, not guessed.
  const QRegularExpressionMatch match = (german ? kGerman : kUs).match(text);
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  if (!match.hasMatch()) return invalid;
  const int first = match.captured(1).toInt();
  const int second = match.captured(2).toInt();
  int year = match.captured(3).toInt();
  // Two-digit years below 30 belong to this century: 29 is 2029, 30 is 1930.
  if (match.captured(3).size() == 2) year += year < 30 ? 2000 : 1900;
  const int day = german ? first : second;
  const int month = german ? second : first;
  int hour = 0, minute = 0, seconds = 0;
  if (!match.captured(4).isEmpty()) {
    // A text with a time is refused where only a date is wanted, rather than cut to its date.
    if (!withTime) return invalid;
    hour = match.captured(4).toInt();
    minute = match.captured(5).toInt();
    seconds = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
  }
  return COleDateTime(year, month, day, hour, minute, seconds);
}

}  // namespace

COleDateTime ParseDateOnly(const QString& text) {
  return ParseLocaleDate(text, false);
}

COleDateTime ParseDateTimeText(const QString& text) {
  return ParseLocaleDate(text, true);
}

int TimeTextToMinutes(const QString& text) {
  int hour = 0, minute = 0, second = 0;
  // The result 0 stands for midnight as well as for an unreadable text. "20:45" gives 1245;
  // seconds are ignored.
  if (!ReadTimeOfDay(text, hour, minute, second)) return 0;
  return hour * 60 + minute;
}

COleDateTime CombineDateAndTime(const COleDateTime& date, const QString& timeText) {
  int hour = 0, minute = 0, second = 0;
  // If either half is unusable the whole result is the current moment; the usable half is not
  // kept.
  if (!IsValidDate(date) || !ReadTimeOfDay(timeText, hour, minute, second)) {
    return COleDateTime::GetCurrentTime();
  }
  return COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), hour, minute, second);
}

void TruncateToDate(COleDateTime& date) {
  date = IsValidDate(date) ? DayOf(date) : kFallbackDate;
}

COleDateTime TruncatedDate(const COleDateTime& date) {
  COleDateTime copy = date;
  TruncateToDate(copy);
  return copy;
}

void FixInvalidDate(COleDateTime& date) {
  // Unlike TruncateToDate, this leaves the time of day of a valid date alone.
  if (!IsValidDate(date)) date = kFallbackDate;
}

CWeekRules GetWeekRules() {
  return CWeekRules{g_firstDay.load(), g_firstWeek.load()};
}

void SetWeekRules(const CWeekRules& rules) {
  g_firstDay.store(rules.firstDay);
  g_firstWeek.store(rules.firstWeek);
}

int GetWeekOfYear(const COleDateTime& date) {
  return GetWeekOfYear(date, GetWeekRules());
}

int GetWeekOfYear(const COleDateTime& date, const CWeekRules& rules) {
  // No week has the number 0, so 0 reports an invalid date or rule.
  if (!IsValidDate(date) || rules.firstDay < 0 || rules.firstDay > 6) return 0;
  const int year = date.GetYear();
  const long long day = CivilDays(year, date.GetMonth(), date.GetDay());
  const int F = rules.firstDay;
  // Week number counted from 1 January of the given year, by the rule.
  auto weekFrom = [&](int ofYear, bool fullWeek) {
    // Counts the weeks since the one holding 1 January, and adds 1 if that week itself counts as
    // the first. With Monday first and rule 2, 1 January 2021 is a Friday with offset 4: (0 + 4) /
    // 7 = 0 and nothing is added, so the day lies before week 1.
    const long long j = CivilDays(ofYear, 1, 1);
    const int o = Offset(j, F);
    const long long w = (day - j + o) / 7;
    return static_cast<int>(w + ((fullWeek ? o == 0 : o <= 3) ? 1 : 0));
  };
  switch (rules.firstWeek) {
    case 0: {
      // The last day of the date's week. If it reaches the next 1 January, the week already is
      // week 1 of the next year.
      const long long weekEnd = day - Offset(day, F) + 6;
      if (weekEnd >= CivilDays(year + 1, 1, 1)) return 1;
      const long long j = CivilDays(year, 1, 1);
      return static_cast<int>((day - j + Offset(j, F)) / 7 + 1);
    }
    case 1: {
      const int w = weekFrom(year, true);
      // Days before the first full week carry on the numbering of the year before.
      return w == 0 ? weekFrom(year - 1, true) : w;
    }
    case 2: {
      int w = weekFrom(year, false);
      // For 1 January 2021, counted from 2020 with offset 2: (366 + 2) / 7 = 52, plus 1 is week
      // 53.
      if (w == 0) return weekFrom(year - 1, false);
      // A week 53 that holds at least four days of the next year is that year's week 1. 30
      // December 2024 first gives 364 / 7 + 1 = 53; 1 January 2025 has offset 2, so the result is
      // 1.
      if (w == 53 && Offset(CivilDays(year + 1, 1, 1), F) <= 3) w = 1;
      return w;
    }
    default:
      return 0;
  }
}

int YearOfWeek(const COleDateTime& date) {
  const int week = GetWeekOfYear(date);
  const int year = date.GetYear();
  // The week can belong to a neighbouring year: 30 December 2024 in week 1 gives 2025, and 1
  // January 2021 in week 53 gives 2020 under the default rules.
  if (date.GetMonth() == 12 && week == 1) return year + 1;
  // Early January days in the last week of the year before.
  if (date.GetMonth() == 1 && week >= 52) return year - 1;
  return year;
}

COleDateTime DateOfWeek(int year, int week, int weekday) {
  const COleDateTime first(year, 1, 1, 0, 0, 0);
  if (!IsValidDate(first)) return first;
  // Days from Monday to 1 January. If 1 January is not yet in week 1, that week begins on the
  // Monday after, hence the 7 less.
  int s = (first.GetDayOfWeek() + 5) % 7;
  if (GetWeekOfYear(first) != 1) s -= 7;
  // The weekday counts from 0 for Monday. Week 1 of 2021 under the default rules: s is 4 - 7 = -3,
  // so 7 + 0 + 3 - 7 = 3 days after 1 January, Monday the 4th.
  return first + static_cast<double>(7 * week + weekday - s - 7);
}

COleDateTime FirstOfNextMonth(const COleDateTime& date) {
  if (!IsValidDate(date)) return date;
  // Going to day 1 first matters, as the day is carried into the new month and the 31st is missing
  // from some.
  return MonthsFrom(COleDateTime(date.GetYear(), date.GetMonth(), 1, 0, 0, 0), 1);
}

COleDateTime FirstOfPreviousMonth(const COleDateTime& date) {
  if (!IsValidDate(date)) return date;
  return MonthsFrom(COleDateTime(date.GetYear(), date.GetMonth(), 1, 0, 0, 0), -1);
}

COleDateTime LastOfMonth(const COleDateTime& date) {
  return FirstOfNextMonth(date) - 1.0;
}

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  // December is answered directly, because the difference below would need a month 13.
  if (month == 12) return 31;
  return static_cast<int>(CivilDays(year, month + 1, 1) - CivilDays(year, month, 1));
}

COleDateTime AddMonths(const COleDateTime& date, int n) {
  return MonthsFrom(date, n);
}

COleDateTime AddMonthsAlt(const COleDateTime& date, int n) {
  return MonthsFrom(date, n);
}

COleDateTime AddYears(const COleDateTime& date, int n) {
  if (!IsValidDate(date)) return date;
  return COleDateTime(date.GetYear() + n, date.GetMonth(), date.GetDay(), 0, 0, 0);
}

void AddDays(COleDateTime& date, int n) {
  // Adds whole days to the value, so the time of day stays, unlike in AddMonths and AddYears.
  date = date + static_cast<double>(n);
}

COleDateTime PlusDays(const COleDateTime& date, int n) {
  return date + static_cast<double>(n);
}

bool SameDay(const COleDateTime& a, const COleDateTime& b) {
  return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

bool IsInMonth(int year, int month, const COleDateTime& date) {
  // Year 0 means no restriction: every date matches and the month is not looked at.
  return year == 0 || (date.GetYear() == year && date.GetMonth() == month);
}

bool IsDateInRange(const COleDateTime& date, const COleDateTime& from, const COleDateTime& to) {
  const COleDateTime d = TruncatedDate(date);
  // Both ends belong to the range and times of day do not count: 18:00 on the last day is still
  // inside. Invalid dates take part as 1 January 1999.
  return TruncatedDate(from) <= d && d <= TruncatedDate(to);
}

bool IsStrictlyBetween(const COleDateTime& date, const COleDateTime& from, const COleDateTime& to) {
  // Here the time of day counts and both ends are excluded.
  return from < date && date < to;
}

int CompareDates(const COleDateTime& a, const COleDateTime& b) {
  const COleDateTime da = TruncatedDate(a);
  const COleDateTime db = TruncatedDate(b);
  if (da == db) return 0;
  // 1 when a is the later day, -1 when b is; times within one day compare as equal.
  return db < da ? 1 : -1;
}

COleDateTime LocalToUtc(const COleDateTime& date) {
  const qint64 offset = QDateTime::currentDateTime().offsetFromUtc();
  return date - COleDateTimeSpan(0, 0, 0, static_cast<int>(offset));
}

int MonthsBetween(const COleDateTime& first, const COleDateTime& second) {
  if (first.GetStatus() != COleDateTime::valid || second.GetStatus() != COleDateTime::valid)
    return 0;
  // The year difference counts in full whichever month is larger; adding
  // only 12 when the second month is smaller loses every further year.
  int months = 12 * (second.GetYear() - first.GetYear()) + second.GetMonth() - first.GetMonth();
  // A start before the 15th and an end from the 16th on count as one month more: 10 January to 20
  // March is 2 + 1 = 3, while 15 January to 20 March stays 2.
  if (second.GetDay() >= 16 && first.GetDay() < 15) ++months;
  return months;
}
