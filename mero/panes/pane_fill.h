// The fill functions of the appointments and messages panes: any part of
// the program adds a calendar row or a message line through them without
// holding a pane (each does nothing while its pane does not exist). Also
// the calendar window (CKalenderZeitraum: the date range the appointments
// pane shows), the calendar's clock, the refresh of the calendar from the
// selected entry's project, and the shared double click of the pane lists,
// which shows a row's entry in the project tree.
//
// The appointments list holds a week row ("KW nn") before each Monday, one
// day row per day of the window and, directly below its day row, the rows
// of the dated entries, newest first. Every row carries its key (a day
// row's date text, empty for the others) as row data, so a header click
// that sorts the rows takes the keys along.
#pragma once

#include "platform/mfc/datetime.h"
#include "platform/mfc/object.h"

#include <QString>

#include <functional>

class CMeldungBar;
class CPaneListctrl;
class CTerminBar;
class CTreeEntry;

// The date range of the calendar: start and end (with the time of day at
// which they were set), the days shown before and after today.
class CKalenderZeitraum : public CObject {
 public:
  CKalenderZeitraum();
  ~CKalenderZeitraum() override;

  COleDateTime GetStart() const { return m_start; }
  void SetStart(const COleDateTime& start) { m_start = start; }
  COleDateTime GetEnd() const { return m_end; }
  void SetEnd(const COleDateTime& end) { m_end = end; }
  int GetDaysBefore() const { return m_nDaysBefore; }
  void SetDaysBefore(int days) { m_nDaysBefore = days; }
  int GetDaysAfter() const { return m_nDaysAfter; }
  void SetDaysAfter(int days) { m_nDaysAfter = days; }

 private:
  COleDateTime m_start;
  COleDateTime m_end;
  int m_nDaysBefore = 500;
  int m_nDaysAfter = 240;
};

// The one calendar window of the program.
CKalenderZeitraum& GetCalendarWindow();

// The calendar's "now" (GetCurrentDateTime unless a test sets a clock;
// null goes back to it).
using CalendarClock = std::function<COleDateTime()>;
void SetCalendarClock(CalendarClock clock);
COleDateTime CalendarNow();

// The panes, set when their windows are created and cleared when they go.
CTerminBar* GetAppointmentsPane();
void SetAppointmentsPane(CTerminBar* pane);
CMeldungBar* GetMessagesPane();
void SetMessagesPane(CMeldungBar* pane);

// --- The appointments pane ----------------------------------------------------
// Appends the week row (before a Monday) and the day row of the date.
void AddCalendarDayRow(const COleDateTime& date);
// Rebuilds the day rows of the whole window around now (the days before
// and after), then writes the holidays of last, this and next year and
// scrolls to today.
void FillCalendarDays();
// Writes the names of the year's holidays into their day rows; a later
// holiday of the same date overwrites an earlier one.
void AddHolidays(int year);
// Writes the text into the "Bezeichung" cell of the date's day row.
void SetHolidayText(const COleDateTime& date, const QString& text);
// Scrolls the appointments list so that today's row stands at the top.
void ShowCalendarToday();
// Adds the entry's row below its day (or refreshes the row of the same
// entry and type on that day): the time text, the kind text, the entry's
// caption, the type (CalendarTypeText) and the path text. Nothing happens for a date
// that is not valid, outside the window or without a day row.
void AddCalendarEntry(const COleDateTime& date, const QString& timeText, const QString& kindText,
                      CTreeEntry* entry, int type);
// Sends a CKalenderRequest through the project of the selected tree entry
// (without a selection: the project of the active project window) with the
// list's redrawing off and its entry rows batched (they go in when every
// entry has answered); nothing without a project.
void RefreshCalendar();
// The "Typ" cell of an entry row: "Termin" for a date that is due (type
// 0), "Datum" for one that was (type 1: a document's date, a scan date, a
// follow-up done).
QString CalendarTypeText(int type);
// Takes the entry's rows out of the calendar (before they are written
// anew for a changed date).
void RemoveCalendarEntries(const CTreeEntry* entry);

// --- The messages pane ----------------------------------------------------------
// Inserts a line at the top: kind, message and the entry's display name.
void AddMessageLine(const QString& kindText, const QString& messageText, CTreeEntry* entry);
void AddScriptMessage(const QString& kindText, const QString& messageText);

// --- The pane lists -------------------------------------------------------------
// The double click of the pane lists: the first selected row's entry is
// shown in the project tree when it belongs to the project of the selected
// tree entry.
void ShowPaneEntry(CPaneListctrl& list);
