// Date-time as the framework counts it: a day number (double) with day 0 =
// 30 December 1899, 00:00, and the time of day as the fraction. For
// negative day numbers the fraction still counts forward from the start of
// that day: -1.25 is 29 December 1899, 06:00 (so the numbers are not
// monotonic below 0; arithmetic and comparisons account for that).
// Dates run from 1 January 100 to 31 December 9999. Splitting a day number
// into fields rounds to the nearest second first (half a second up).
#pragma once

#include <QDateTime>
#include <QString>

class COleDateTimeSpan;

class COleDateTime {
 public:
  enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

  // Day 0 (30 December 1899, 00:00), valid.
  COleDateTime() = default;
  // A day number; outside the calendar (or NaN) the value is invalid.
  COleDateTime(double dayNumber);  // NOLINT: the framework converts implicitly
  // From fields; impossible fields (31 April, hour 24, year 99) give an
  // invalid value.
  COleDateTime(int year, int month, int day, int hour, int minute, int second);

  static COleDateTime GetCurrentTime();  // local time, whole seconds

  // The fields of a QDateTime as it shows them (in its own time zone);
  // milliseconds are dropped. An invalid QDateTime gives an invalid value.
  static COleDateTime FromQDateTime(const QDateTime& dateTime);
  // Local time; an invalid QDateTime unless the value is valid.
  QDateTime ToQDateTime() const;

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }

  // Each answers the status (0 valid, 1 invalid).
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  int SetDate(int year, int month, int day);
  int SetTime(int hour, int minute, int second);  // on 30 December 1899

  COleDateTime& operator=(double dayNumber);

  // The fields; -1 when the value is not valid.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;  // 1 = Sunday ... 7 = Saturday
  int GetDayOfYear() const;  // 1 = 1 January

  // strftime-like: %d %m %Y %y %H %M %S %j %w %%; other characters are
  // copied. An invalid value gives "Ungültige Datumsangabe", a null one
  // the empty text.
  QString Format(const QString& format) const;

  // Arithmetic. Null wins over invalid, invalid over valid; a result
  // outside the calendar is invalid.
  COleDateTime operator+(const COleDateTimeSpan& span) const;
  COleDateTime operator-(const COleDateTimeSpan& span) const;
  COleDateTime operator+(double days) const;
  COleDateTime operator-(double days) const;
  COleDateTime& operator+=(const COleDateTimeSpan& span);
  COleDateTime& operator-=(const COleDateTimeSpan& span);
  COleDateTimeSpan operator-(const COleDateTime& other) const;

  // Equal: same status and, when valid, the same point in time. Ordering
  // is by time for valid values; a value that is not valid sorts by its
  // status after all valid ones.
  bool operator==(const COleDateTime& other) const;
  bool operator!=(const COleDateTime& other) const { return !(*this == other); }
  bool operator<(const COleDateTime& other) const;
  bool operator>(const COleDateTime& other) const { return other < *this; }
  bool operator<=(const COleDateTime& other) const { return !(other < *this); }
  bool operator>=(const COleDateTime& other) const { return !(*this < other); }

  // True when the day number names a date of the calendar.
  static bool IsValidDayNumber(double dayNumber);

  // The stored form: status and day number (the archive writes both).
  double m_dt = 0.0;
  DateTimeStatus m_status = valid;
};

class COleDateTimeSpan {
 public:
  enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

  COleDateTimeSpan() = default;
  COleDateTimeSpan(double days);  // NOLINT: as the framework
  COleDateTimeSpan(long days, int hours, int minutes, int seconds);

  void SetDateTimeSpan(long days, int hours, int minutes, int seconds);
  DateTimeSpanStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeSpanStatus status) { m_status = status; }

  double GetTotalDays() const { return m_span; }
  double GetTotalHours() const { return m_span * 24.0; }
  double GetTotalMinutes() const { return m_span * 24.0 * 60.0; }
  double GetTotalSeconds() const { return m_span * 24.0 * 3600.0; }
  // Parts of the span rounded to whole seconds; negative spans give
  // negative parts.
  long GetDays() const;
  int GetHours() const;
  int GetMinutes() const;
  int GetSeconds() const;

  COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
  COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
  COleDateTimeSpan operator-() const;
  COleDateTimeSpan& operator+=(const COleDateTimeSpan& other);
  COleDateTimeSpan& operator-=(const COleDateTimeSpan& other);

  bool operator==(const COleDateTimeSpan& other) const {
    return m_status == other.m_status && m_span == other.m_span;
  }
  bool operator!=(const COleDateTimeSpan& other) const { return !(*this == other); }
  bool operator<(const COleDateTimeSpan& other) const { return m_span < other.m_span; }
  bool operator>(const COleDateTimeSpan& other) const { return m_span > other.m_span; }
  bool operator<=(const COleDateTimeSpan& other) const { return m_span <= other.m_span; }
  bool operator>=(const COleDateTimeSpan& other) const { return m_span >= other.m_span; }

  double m_span = 0.0;  // days
  DateTimeSpanStatus m_status = valid;
};
