/*
 * Converts between day numbers and calendar fields and does the arithmetic of dates and spans.
 * Setters go through DayNumberFromFields, which checks the fields and builds the number; getters,
 * Format and ToQDateTime go back through SplitDayNumber, which rounds to whole seconds. Sums,
 * differences and comparisons first map the number to a straight time line with ToLinear, because
 * stored numbers run backwards within a day below day 0. A status travels beside each number and
 * decides whether the number counts at all.
 */
#include "platform/mfc/datetime.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Day numbers of 1 January 100 and of 31 December 9999.
constexpr int64_t kFirstDay = -657434;
constexpr int64_t kLastDay = 2958465;
// Day 0 counted from 1 January 1970.
constexpr int64_t kDayZeroFromUnixEpoch = -25569;

// Filled by SplitDayNumber; the members may be read only after it has answered true.
struct Fields {
  int year, month, day, hour, minute, second;
  int64_t dayNumber;  // the whole day, after rounding
};

// Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool IsLeapYear(int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month indexes the table, so it must already be known to lie in 1 to 12.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1 January 1970 to a date of the proleptic Gregorian calendar:
// counted in 400-year eras that start on 1 March, so that the leap day
// falls at the end of each counted year.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as the last months of the year before. For 1 January 1970 this
  // gives year 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 +
  // 135080 - 719468 is 0, as it should be.
  y -= m <= 2 ? 1 : 0;
  // Integer division cuts toward zero, so negative years are shifted first to round down; year -1
  // belongs to era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;                                   // [0, 399]
  // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0, 31,
  // 61 and so on.
  const int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;  // [0, 365]
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  // Rounds down for days before the first era, as in DaysFromCivil.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;  // [0, 146096]
  // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes 146096
  // - 100 + 4 - 1 = 145999 and so year 399; a plain division would give 400.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // [0, 399]
  const int64_t dayOfYear =
      dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);  // [0, 365]
  // Reverses the month formula of DaysFromCivil: day of year 30 gives 152 / 153 = 0, still March,
  // and day 31 gives 157 / 153 = 1, April.
  const int64_t mp = (5 * dayOfYear + 2) / 153;                        // [0, 11]
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the year before, so the calendar year is one higher for
  // them.
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

bool DayNumberFromFields(int year, int month, int day, int hour, int minute, int second,
                         double& out) {
  // The month has to be checked before DaysInMonth uses it as an index. On any refusal out is left
  // untouched.
  if (year < 100 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  const int64_t whole = DaysFromCivil(year, month, day) - kDayZeroFromUnixEpoch;
  const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
  // Below day 0 the time of day is subtracted: 29 December 1899, 06:00 is day -1 and time 0.25,
  // stored as -1.25.
  out = static_cast<double>(whole) + (whole >= 0 ? time : -time);
  return true;
}

bool SplitDayNumber(double dayNumber, Fields& f) {
  // Also turns away NaN and huge values, which could not be converted to an integer below.
  if (!COleDateTime::IsValidDayNumber(dayNumber)) return false;
  // Cutting toward zero separates day and time on both sides of day 0: -1.25 gives day -1 and
  // fraction 0.25, which is 21600 seconds or 06:00.
  const double whole = std::trunc(dayNumber);
  const double fraction = std::fabs(dayNumber - whole);
  int64_t seconds = static_cast<int64_t>(std::floor(fraction * 86400.0 + 0.5));
  int64_t days = static_cast<int64_t>(whole);
  // 23:59:59.5 and later is the start of the following calendar day, also
  // below day 0 where the fraction counts forward from the start of the day.
  if (seconds >= 86400) {
    // For example -1.999999 is day -1 with 86400 rounded seconds and becomes day 0, 00:00.
    seconds -= 86400;
    days += 1;
  }
  // The last half second of 31 December 9999 passes the range check but rounds into the year
  // 10000, so a value with valid status can still fail to split.
  if (days > kLastDay) return false;
  CivilFromDays(days + kDayZeroFromUnixEpoch, f.year, f.month, f.day);
  f.hour = static_cast<int>(seconds / 3600);
  f.minute = static_cast<int>(seconds / 60 % 60);
  f.second = static_cast<int>(seconds % 60);
  f.dayNumber = days;
  return true;
}

// The day number as a point on a straight time line (day + time of day),
// and back.
double ToLinear(double dayNumber) {
  if (dayNumber >= 0.0) return dayNumber;
  // -1.25 becomes -1 + 0.25 = -0.75, a quarter day after the start of day -1. Numbers between -1
  // and 0 lie on day 0 itself, so -0.25 and 0.25 both map to 0.25.
  const double whole = std::trunc(dayNumber);
  return whole + (whole - dayNumber);
}

double FromLinear(double linear) {
  if (linear >= 0.0) return linear;
  // Rounds down, not toward zero, to find the day that contains the point: -0.75 lies in day -1
  // with fraction 0.25 and becomes -1.25 again.
  const double whole = std::floor(linear);
  const double fraction = linear - whole;
  // A whole day stays as it is; otherwise the time of day goes the other way.
  return fraction == 0.0 ? whole : whole - fraction;
}

// The day number of such a result stays at 0.0 and carries no meaning.
COleDateTime WithStatus(COleDateTime::DateTimeStatus status) {
  COleDateTime result;
  result.m_status = status;
  return result;
}

}  // namespace

// Both bounds are excluded, and NaN fails both comparisons.
bool COleDateTime::IsValidDayNumber(double dayNumber) {
  // Whole days from kFirstDay to kLastDay; below day 0 a time of day makes
  // the number more negative, so kFirstDay's own day reaches kFirstDay - 1.
  return dayNumber > static_cast<double>(kFirstDay - 1) &&
         dayNumber < static_cast<double>(kLastDay + 1);
}

COleDateTime::COleDateTime(double dayNumber) {
  *this = dayNumber;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
  SetDateTime(year, month, day, hour, minute, second);
}

// The number is stored even when it is out of range; only the status tells that it must not be
// used.
COleDateTime& COleDateTime::operator=(double dayNumber) {
  m_dt = dayNumber;
  m_status = IsValidDayNumber(dayNumber) ? valid : invalid;
  return *this;
}

COleDateTime COleDateTime::GetCurrentTime() {
  // Whole seconds of local time. Turning the clock into local time looks
  // at the time zone every time (a file status on each call), and callers
  // such as the disk mirror ask thousands of times a second: the value of
  // the current second is kept.
  thread_local qint64 cachedSecond = std::numeric_limits<qint64>::min();
  thread_local COleDateTime cached;
  const qint64 second = QDateTime::currentSecsSinceEpoch();
  // The cache is kept per thread and needs no lock. Its starting second matches no real clock
  // value, so the first call always converts.
  if (second != cachedSecond) {
    cached = FromQDateTime(QDateTime::fromSecsSinceEpoch(second));
    cachedSecond = second;
  }
  return cached;
}

COleDateTime COleDateTime::FromQDateTime(const QDateTime& dateTime) {
  if (!dateTime.isValid()) return WithStatus(invalid);
  const QDate date = dateTime.date();
  const QTime time = dateTime.time();
  COleDateTime result;
  // The milliseconds are left out here, so 23:59:59.999 stays on its day instead of rounding into
  // the next. Years outside 100 to 9999 make the result invalid.
  result.SetDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                     time.second());
  return result;
}

QDateTime COleDateTime::ToQDateTime() const {
  Fields f;
  if (m_status != valid || !SplitDayNumber(m_dt, f)) return QDateTime();
  return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
}

// When the fields are refused, m_dt keeps its former number and only the status changes.
int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  double dayNumber;
  if (DayNumberFromFields(year, month, day, hour, minute, second, dayNumber)) {
    m_dt = dayNumber;
    m_status = valid;
  } else {
    m_status = invalid;
  }
  return m_status;
}

int COleDateTime::SetDate(int year, int month, int day) {
  return SetDateTime(year, month, day, 0, 0, 0);
}

int COleDateTime::SetTime(int hour, int minute, int second) {
  // This date is day 0, so the stored number is the time fraction alone: 06:00 gives 0.25.
  return SetDateTime(1899, 12, 30, hour, minute, second);
}

namespace {

template <class Get>
int FieldOf(const COleDateTime& dt, Get get) {
  Fields f;
  // The split can fail even with valid status, so -1 is possible there too.
  if (dt.m_status != COleDateTime::valid || !SplitDayNumber(dt.m_dt, f)) return -1;
  return get(f);
}

}  // namespace

int COleDateTime::GetYear() const {
  return FieldOf(*this, [](const Fields& f) { return f.year; });
}
int COleDateTime::GetMonth() const {
  return FieldOf(*this, [](const Fields& f) { return f.month; });
}
int COleDateTime::GetDay() const {
  return FieldOf(*this, [](const Fields& f) { return f.day; });
}
int COleDateTime::GetHour() const {
  return FieldOf(*this, [](const Fields& f) { return f.hour; });
}
int COleDateTime::GetMinute() const {
  return FieldOf(*this, [](const Fields& f) { return f.minute; });
}
int COleDateTime::GetSecond() const {
  return FieldOf(*this, [](const Fields& f) { return f.second; });
}

// Adding 6 turns day 0 into 6 and so into 7, Saturday. The second remainder repairs negative days:
// -8 gives -2, then 5, then 6, a Friday like day -1.
int COleDateTime::GetDayOfWeek() const {
  // Day 0 was a Saturday.
  return FieldOf(
      *this, [](const Fields& f) { return static_cast<int>(((f.dayNumber + 6) % 7 + 7) % 7) + 1; });
}

// Both dates are counted from the same epoch, which cancels out: 1 March 2000 is 60 days after 1
// January and gives 61.
int COleDateTime::GetDayOfYear() const {
  return FieldOf(*this, [](const Fields& f) {
    return static_cast<int>(DaysFromCivil(f.year, f.month, f.day) - DaysFromCivil(f.year, 1, 1)) +
           1;
  });
}

QString COleDateTime::Format(const QString& format) const {
  if (m_status == null) return QString();
  Fields f;
  if (m_status != valid || !SplitDayNumber(m_dt, f))
    return QStringLiteral("Ungültige Datumsangabe");
  const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  QString out;
  out.reserve(format.size() + 8);
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    // A percent sign at the very end has no code after it and is copied like any other character.
    if (c != QLatin1Char('%') || i + 1 == format.size()) {
      out += c;
      continue;
    }
    // Moves past the code as well, so "%%d" gives "%d" and not a percent sign followed by the day.
    const QChar code = format[++i];
    switch (code.unicode()) {
      case 'd':
        out += two(f.day);
        break;
      case 'm':
        out += two(f.month);
        break;
      case 'Y':
        out += QStringLiteral("%1").arg(f.year, 4, 10, QLatin1Char('0'));
        break;
      case 'y':
        out += two(f.year % 100);
        break;
      case 'H':
        out += two(f.hour);
        break;
      case 'M':
        out += two(f.minute);
        break;
      case 'S':
        out += two(f.second);
        break;
      case 'j':
        out += QStringLiteral("%1").arg(GetDayOfYear(), 3, 10, QLatin1Char('0'));
        break;
      case 'w':
        // GetDayOfWeek counts from 1, the %w code from 0 for Sunday.
        out += QString::number(GetDayOfWeek() - 1);
        break;
      case '%':
        out += QLatin1Char('%');
        break;
      default:
        // An unknown code is copied together with its percent sign.
        out += c;
        out += code;
        break;
    }
  }
  return out;
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
  // Null is tested first so that it wins when the other operand is invalid.
  if (m_status == null || span.m_status == COleDateTimeSpan::null) return WithStatus(null);
  if (m_status != valid || span.m_status != COleDateTimeSpan::valid) return WithStatus(invalid);
  // The sum is formed on the time line: -1.25 plus one day is -0.75 + 1 = 0.25, the same hour a
  // day later. The constructor then marks a sum outside the calendar as invalid.
  return COleDateTime(FromLinear(ToLinear(m_dt) + span.m_span));
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const {
  return *this + -span;
}

COleDateTime COleDateTime::operator+(double days) const {
  // A day count that is not finite becomes an invalid span and so an invalid result.
  return *this + COleDateTimeSpan(days);
}

COleDateTime COleDateTime::operator-(double days) const {
  return *this - COleDateTimeSpan(days);
}

COleDateTime& COleDateTime::operator+=(const COleDateTimeSpan& span) {
  return *this = *this + span;
}

COleDateTime& COleDateTime::operator-=(const COleDateTimeSpan& span) {
  return *this = *this - span;
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
  COleDateTimeSpan result;
  if (m_status == null || other.m_status == null) {
    result.m_status = COleDateTimeSpan::null;
  } else if (m_status != valid || other.m_status != valid) {
    result.m_status = COleDateTimeSpan::invalid;
  } else {
    // From -1.25 to 0.25 is 0.25 - (-0.75) = 1 day; subtracting the stored numbers would give 1.5.
    result.m_span = ToLinear(m_dt) - ToLinear(other.m_dt);
  }
  return result;
}

bool COleDateTime::operator==(const COleDateTime& other) const {
  if (m_status != other.m_status) return false;
  // Without valid status the numbers are ignored, so two null values are equal whatever they hold.
  return m_status != valid || ToLinear(m_dt) == ToLinear(other.m_dt);
}

bool COleDateTime::operator<(const COleDateTime& other) const {
  if (m_status == valid && other.m_status == valid) return ToLinear(m_dt) < ToLinear(other.m_dt);
  if (m_status == valid) return true;
  if (other.m_status == valid) return false;
  // Invalid has the smaller status value and sorts before null; two values of the same such status
  // are not less than each other.
  return m_status < other.m_status;
}

// ---------------------------------------------------------------------------

COleDateTimeSpan::COleDateTimeSpan(double days) : m_span(days) {
  if (!std::isfinite(days)) m_status = invalid;
}

COleDateTimeSpan::COleDateTimeSpan(long days, int hours, int minutes, int seconds) {
  SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds) {
  // The parts are simply added, so they may exceed their usual range or be negative: 25 hours make
  // one day and one hour.
  m_span = static_cast<double>(days) + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0;
  m_status = valid;
}

namespace {

int64_t TotalSeconds(double days) {
  const double seconds = days * 86400.0;
  // Written as a negated test so that NaN is caught too. The bound keeps the rounded value within
  // 64 bits; anything beyond it counts as 0 seconds.
  if (!(std::fabs(seconds) < 9.0e18)) return 0;
  // Rounding before the split keeps a tiny error in the fraction from turning a full hour into 59
  // minutes and 59 seconds.
  return std::llround(seconds);
}

}  // namespace

long COleDateTimeSpan::GetDays() const {
  // Division cuts toward zero and remainders keep the sign: -1.5 days are -129600 seconds, which
  // give -1 day and -12 hours.
  return static_cast<long>(TotalSeconds(m_span) / 86400);
}
int COleDateTimeSpan::GetHours() const {
  return static_cast<int>(TotalSeconds(m_span) / 3600 % 24);
}
int COleDateTimeSpan::GetMinutes() const {
  return static_cast<int>(TotalSeconds(m_span) / 60 % 60);
}
int COleDateTimeSpan::GetSeconds() const {
  return static_cast<int>(TotalSeconds(m_span) % 60);
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const {
  // The constructor already marks a sum that overflows as invalid; the checks below then apply the
  // operands' own status.
  COleDateTimeSpan result(m_span + other.m_span);
  if (m_status == null || other.m_status == null) {
    result.m_status = null;
  } else if (m_status != valid || other.m_status != valid) {
    result.m_status = invalid;
  }
  return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const {
  // Relies on the negation keeping the status, so null and invalid operands follow the rules of
  // operator+.
  return *this + -other;
}

COleDateTimeSpan COleDateTimeSpan::operator-() const {
  COleDateTimeSpan result(-m_span);
  // The constructor judges the number alone, so without this line a null span would come back as
  // valid.
  result.m_status = m_status;
  return result;
}

COleDateTimeSpan& COleDateTimeSpan::operator+=(const COleDateTimeSpan& other) {
  return *this = *this + other;
}

COleDateTimeSpan& COleDateTimeSpan::operator-=(const COleDateTimeSpan& other) {
  return *this = *this - other;
}
