/*
 * Fills the calendar and the messages list through free functions, so that callers need no pane
 * pointer; with no pane registered, the calls that write rows return quietly. The calendar is
 * built in two stages. FillCalendarDays rebuilds the day rows and sets the bounds of the window,
 * then RefreshCalendar sends a request through the project, whose entries answer by calling
 * AddCalendarEntry. ShowPaneEntry goes the other way, from a list's selected row to the project's
 * views.
 */
#include "mero/panes/pane_fill.h"

#include "mero/framework/hint.h"
#include "mero/framework/pane_requests.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "mero/panes/appointments_pane.h"
#include "mero/panes/list_pane_host.h"
#include "mero/panes/messages_pane.h"
#include "mero/services/date_utils.h"
#include "mero/services/holidays.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"

namespace {

// Neither pane is owned here. A pane that goes away has to be taken out again, or the fill
// functions would reach a dead window.
CTerminBar* g_pTerminBar = nullptr;
CMeldungBar* g_pMeldungBar = nullptr;

CalendarClock& Clock() {
  static CalendarClock clock;
  return clock;
}

CTerminListctrl* AppointmentsList() {
  return g_pTerminBar ? g_pTerminBar->GetTerminList() : nullptr;
}

CPaneListctrl* MessagesList() {
  return g_pMeldungBar ? g_pMeldungBar->GetList() : nullptr;
}

// The root document of the entry selected in the project tree (null: none).
CTreeDocument* SelectedProject() {
  return g_pShownEntry ? g_pShownEntry->GetRootDocument() : nullptr;
}

// The project the calendar shows: the selected entry's, else the one of the
// active project window (after opening, before anything is selected).
CTreeDocument* CalendarProject() {
  if (CTreeDocument* selected = SelectedProject()) return selected;
  CTerminListctrl* list = AppointmentsList();
  CView* view = (list ? list->Host() : StandInListPaneHost()).ActiveView();
  auto* document = view ? dynamic_cast<CTreeDocument*>(view->GetDocument()) : nullptr;
  return document ? document->GetRootDocument() : nullptr;
}

}  // namespace

// --- Calendar window, clock, panes -------------------------------------------------

CKalenderZeitraum::CKalenderZeitraum()
    : m_start(CalendarNow() - 120.0), m_end(CalendarNow() + 240.0) {}

CKalenderZeitraum::~CKalenderZeitraum() = default;

CKalenderZeitraum& GetCalendarWindow() {
  // Built on the first call, with bounds taken from the clock of that moment; FillCalendarDays
  // replaces both bounds later.
  static CKalenderZeitraum window;
  return window;
}

void SetCalendarClock(CalendarClock clock) {
  Clock() = std::move(clock);
}

COleDateTime CalendarNow() {
  // An empty clock means the system's time, so passing null to SetCalendarClock ends a fixed time.
  return Clock() ? Clock()() : GetCurrentDateTime();
}

CTerminBar* GetAppointmentsPane() {
  return g_pTerminBar;
}

void SetAppointmentsPane(CTerminBar* pane) {
  g_pTerminBar = pane;
}

CMeldungBar* GetMessagesPane() {
  return g_pMeldungBar;
}

void SetMessagesPane(CMeldungBar* pane) {
  g_pMeldungBar = pane;
}

// --- The appointments pane ------------------------------------------------------------

void AddCalendarDayRow(const COleDateTime& date) {
  CTerminListctrl* list = AppointmentsList();
  if (!list) return;
  // Days count from Sunday as 1, so 2 is Monday: the week row goes in just before the week's first
  // day. Rows are appended, so the days must be added in date order.
  if (date.GetDayOfWeek() == 2) {
    list->InsertCalendarRow(
        list->GetItemCount(), CTerminListctrl::kWeekRow, date,
        {QString(), QStringLiteral("KW ") + FormatZeroPadded(GetWeekOfYear(date), 2)});
  }
  list->InsertCalendarRow(list->GetItemCount(), CTerminListctrl::kDayRow, date,
                          {GetWeekdayName(date), FormatDate(date)});
}

void FillCalendarDays() {
  CTerminListctrl* list = AppointmentsList();
  if (!list) return;
  // The former state is restored at the end, not simply switched on, since a caller may have
  // turned updates off itself.
  const bool updates = list->updatesEnabled();
  list->setUpdatesEnabled(false);
  list->DeleteAllItems();
  CKalenderZeitraum& window = GetCalendarWindow();
  const COleDateTime now = CalendarNow();
  COleDateTime day = now - static_cast<double>(window.GetDaysBefore());
  window.SetStart(day);
  const int days = window.GetDaysBefore() + window.GetDaysAfter();
  {
    // The day rows go into the list together.
    const CTerminListctrl::CRowBatch batch(list);
    for (int i = 0; i < days; ++i) {
      // Stepped before the row is added, so the start itself gets no row. With 120 days before and
      // 240 after, the 360 rows run from now - 119 to now + 240.
      day = day + 1.0;
      AddCalendarDayRow(day);
    }
  }
  // Within a batch that is still open too: the holidays and the scrolling
  // need the rows.
  list->InsertWaitingRows();
  window.SetEnd(day);
  const int year = now.GetYear();
  // The range can cross a new year on either side. Holidays that fall on days without a row are
  // skipped by SetHolidayText.
  for (int y = year - 1; y <= year + 1; ++y) AddHolidays(y);
  ShowCalendarToday();
  list->setUpdatesEnabled(updates);
}

void AddHolidays(int year) {
  CFeiertage holidays;
  holidays.SetYear(year);
  for (const CFeiertage::Holiday& holiday : holidays.GetHolidays())
    SetHolidayText(holiday.date, CFeiertage::GetHolidayName(holiday.nameId));
}

void SetHolidayText(const COleDateTime& date, const QString& text) {
  CTerminListctrl* list = AppointmentsList();
  if (!list) return;
  const int row = list->FindDayRow(date);
  if (row >= 0) list->SetItemText(row, 3, text);
}

void ShowCalendarToday() {
  CTerminListctrl* list = AppointmentsList();
  if (!list) return;
  const int count = list->GetItemCount();
  if (count > 0)
    list->scrollToItem(list->topLevelItem(count - 1), QAbstractItemView::EnsureVisible);
  const int today = list->FindDayRow(CalendarNow());
  // Comes last so that today ends up at the top. If today has no row, the view stays at the end of
  // the list.
  if (today >= 0) list->scrollToItem(list->topLevelItem(today), QAbstractItemView::PositionAtTop);
}

void AddCalendarEntry(const COleDateTime& date, const QString& timeText, const QString& kindText,
                      CTreeEntry* entry, int type) {
  CTerminListctrl* list = AppointmentsList();
  if (!list || date.GetStatus() != COleDateTime::valid) return;
  const CKalenderZeitraum& window = GetCalendarWindow();
  // The bounds are those of the last fill, so a changed number of days has no effect here until
  // the days are filled again.
  if (date < window.GetStart() || date > window.GetEnd()) return;
  QTreeWidgetItem* dayItem = list->FindDayItem(date);
  if (!dayItem) return;
  // The same entry with the same type on the same day: its row is
  // refreshed, not doubled.
  if (QTreeWidgetItem* existing = list->FindEntryItem(date, entry, type)) {
    // Kind and caption are written only when they differ, so a repeated refresh leaves an
    // unchanged row alone.
    if (existing->text(3) != kindText) existing->setText(3, kindText);
    const QString caption = entry->GetCaption();
    if (existing->text(4) != caption) existing->setText(4, caption);
    return;
  }
  QStringList cells;
  cells.reserve(7);
  // The two empty cells lie under the weekday and date of the day row; time is column 2 and kind
  // column 3. Caption, type and path follow in 4 to 6 when there is an entry.
  cells << QString() << QString() << timeText << kindText;
  if (entry) {
    CCalendarPathRequest path;
    // Asked upwards from the entry, since the path may be known to something above it; the answer
    // comes back in the request.
    entry->HandleRequestUp(&path);
    cells << entry->GetCaption() << CalendarTypeText(type) << path.GetText();
  }
  list->AddEntryRow(dayItem, date, cells, entry, type);
}

void RefreshCalendar() {
  // Existing rows are not cleared first. AddCalendarEntry recognises them and updates them in
  // place.
  CTreeDocument* document = CalendarProject();
  if (!document) return;
  CKalenderRequest request;
  CTerminListctrl* list = AppointmentsList();
  const bool updates = list ? list->updatesEnabled() : true;
  if (list) list->setUpdatesEnabled(false);
  {
    // The rows go into the list when every entry has answered.
    const CTerminListctrl::CRowBatch batch(list);
    document->SendToRoot(&request);
  }
  if (list) {
    list->setUpdatesEnabled(updates);
    list->viewport()->repaint();
  }
}

QString CalendarTypeText(int type) {
  return type == 0 ? QStringLiteral("Termin") : QStringLiteral("Datum");
}

void RemoveCalendarEntries(const CTreeEntry* entry) {
  // Uses the list's handling of a destroyed entry to drop its rows, although the entry itself may
  // live on.
  if (CTerminListctrl* list = AppointmentsList(); list && entry) list->OnEntryDestroyed(entry, 0);
}

// --- The messages pane --------------------------------------------------------------------

void AddMessageLine(const QString& kindText, const QString& messageText, CTreeEntry* entry) {
  CPaneListctrl* list = MessagesList();
  if (!list) return;
  // The new line becomes row 0 and pushes the others down, so row numbers kept from earlier calls
  // no longer fit.
  const int row = list->InsertItem(0, kindText);
  list->SetItemText(row, 1, messageText);
  list->SetItemEntry(row, entry);
  if (entry) list->SetItemText(row, 2, entry->GetDisplayName());
}

void AddScriptMessage(const QString& kindText, const QString& messageText) {
  AddMessageLine(kindText, messageText, nullptr);
}

// --- The pane lists ------------------------------------------------------------------------

void ShowPaneEntry(CPaneListctrl& list) {
  const int row = list.GetFirstSelectedRow();
  if (row < 0) return;
  CTreeEntry* entry = list.GetItemEntry(row);
  if (!entry) return;
  CTreeDocument* project = SelectedProject();
  // A row may outlive a change of project. Its entry is shown only if it belongs to the project
  // now selected; with nothing selected, nothing happens.
  if (!project || entry->GetRootDocument() != project) return;
  CView* view = list.Host().ActiveView();
  if (!view) return;
  CHintShowEntry hint(entry);
  hint.SetSenderView(view);
  // The null sender leaves no view out, so the active one is told as well; the hint itself carries
  // which view asked. It lives on the stack, so a view must not keep it after the call.
  project->UpdateAllViews(nullptr, kHintShowEntry, &hint);
}
