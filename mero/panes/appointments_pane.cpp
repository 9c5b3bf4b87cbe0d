#include "mero/panes/appointments_pane.h"

#include "mero/framework/tree_entry.h"
#include "mero/panes/pane_fill.h"
#include "mero/services/date_utils.h"
#include "mero/services/edit_fields.h"
#include "mero/services/res_strings.h"

#include <algorithm>

#include <functional>

namespace {

// Row data of column 0 beside the entry (Qt::UserRole): the key, the place
// in the calendar (day number * 4 + row kind) and an entry row's type.
constexpr int kKeyRole = Qt::UserRole + 16;
constexpr int kOrderRole = Qt::UserRole + 17;
constexpr int kTypeRole = Qt::UserRole + 18;

}  // namespace

// --- CTerminListctrl ------------------------------------------------------------

CTerminListctrl::CTerminListctrl(QWidget* parent) : CPaneListctrl(parent) {}

CTerminListctrl::~CTerminListctrl() = default;

size_t CTerminListctrl::EntryRowHash::operator()(const EntryRowKey& key) const {
  size_t h = std::hash<const void*>()(key.entry);
  h ^= std::hash<int>()(key.day) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= std::hash<int>()(key.type) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

int CTerminListctrl::DayNumber(const COleDateTime& date) {
  // The whole days of the day number: its fraction is the time of day on
  // both sides of day 0.
  return static_cast<int>(date.m_dt);
}

int CTerminListctrl::InsertCalendarRow(int row, RowKind kind, const COleDateTime& day,
                                       const QStringList& cells, CTreeEntry* entry, int type) {
  row = std::clamp(row, 0, topLevelItemCount());
  // Only what differs from an empty left-aligned cell is stored: a
  // calendar holds thousands of rows.
  auto* item = new QTreeWidgetItem;
  const QTreeWidgetItem* head = headerItem();
  constexpr int kPlain = Qt::AlignLeft | Qt::AlignVCenter;
  for (int c = 0; c < columnCount(); ++c) {
    const int alignment = head->textAlignment(c);
    if (alignment != kPlain) item->setTextAlignment(c, Qt::Alignment(alignment));
    if (c < cells.size() && !cells[c].isEmpty()) item->setText(c, cells[c]);
  }
  item->setData(0, Qt::UserRole,
                QVariant::fromValue<qulonglong>(reinterpret_cast<DWORD_PTR>(entry)));
  if (kind == kDayRow) item->setData(0, kKeyRole, FormatDate(day));
  const int dayNumber = DayNumber(day);
  item->setData(0, kOrderRole, dayNumber * 4 + kind);
  if (kind == kEntryRow && entry) {
    item->setData(0, kTypeRole, type);
    m_entryRows[{entry, dayNumber, type}] = item;
  }
  insertTopLevelItem(row, item);
  // Registers the row with its entry; the row data stands already.
  if (entry) SetItemEntry(row, entry);
  return row;
}

QString CTerminListctrl::GetRowKey(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kKeyRole).toString() : QString();
}

int CTerminListctrl::RowOrder(int row) const {
  return topLevelItem(row)->data(0, kOrderRole).toInt();
}

int CTerminListctrl::FindDayRow(const COleDateTime& date) const {
  const int count = GetItemCount();
  // In calendar order the rows stand by day and kind: the first row at or
  // after the day row is the one (a day row's key is its date).
  const int target = DayNumber(date) * 4 + kDayRow;
  int low = 0;
  int high = count;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (RowOrder(middle) < target) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low < count && RowOrder(low) == target) return low;
  // Sorted by a column, or a day the calendar does not hold.
  const QString key = FormatDate(date);
  for (int row = 0; row < count; ++row)
    if (GetRowKey(row) == key) return row;
  return -1;
}

int CTerminListctrl::FindEntryRow(const COleDateTime& day, const CTreeEntry* entry,
                                  int type) const {
  if (!entry) return -1;
  const auto found = m_entryRows.find({entry, DayNumber(day), type});
  if (found == m_entryRows.end()) return -1;
  return indexOfTopLevelItem(found->second);
}

void CTerminListctrl::ForgetEntryRow(QTreeWidgetItem* item) {
  const QVariant type = item->data(0, kTypeRole);
  if (!type.isValid()) return;
  const auto* entry =
      reinterpret_cast<const CTreeEntry*>(item->data(0, Qt::UserRole).toULongLong());
  const auto found = m_entryRows.find({entry, item->data(0, kOrderRole).toInt() / 4, type.toInt()});
  if (found != m_entryRows.end() && found->second == item) m_entryRows.erase(found);
}

BOOL CTerminListctrl::DeleteItem(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return FALSE;
  ForgetEntryRow(item);
  return CPaneListctrl::DeleteItem(row);
}

BOOL CTerminListctrl::DeleteAllItems() {
  m_entryRows.clear();
  return CPaneListctrl::DeleteAllItems();
}

COLORREF CTerminListctrl::GetRowColor(int row, DWORD_PTR /*data*/) const {
  if (GetItemText(row, 1).startsWith(QLatin1String("KW"))) return RGB(255, 255, 196);
  // The row's day: the nearest row at or above it with a weekday.
  int day = row;
  while (day >= 0 && GetItemText(day, 0).isEmpty()) --day;
  const QString weekday = day >= 0 ? GetItemText(day, 0) : QString();
  const QString date = day >= 0 ? GetItemText(day, 1) : QString();
  // Today in the form the rows hold their dates.
  if (!date.isEmpty() && date == FormatDate(CalendarNow())) return RGB(255, 225, 255);
  if (weekday.isEmpty()) return RGB(240, 240, 240);
  if (weekday == LoadResString(10014)) return RGB(225, 225, 255);
  if (weekday == LoadResString(10013)) return RGB(240, 240, 255);
  if (weekday == LoadResString(10008) || weekday == LoadResString(10010) ||
      weekday == LoadResString(10012))
    return RGB(255, 255, 255);
  return RGB(240, 240, 240);
}

void CTerminListctrl::OnDoubleClick() {
  const int row = GetFirstSelectedRow();
  if (row >= 0) {
    const QString date = GetItemText(row, 1);
    if (!date.isEmpty() && !date.startsWith(QLatin1Char('K'))) {
      if (QLineEdit* field = CurrentDateField()) {
        field->setText(date);
      } else if (g_pShownEntry) {
        g_pShownEntry->SetDate(ParseDateOnly(date));
      }
    }
  }
  ShowPaneEntry(*this);
}

// --- CTerminBar -----------------------------------------------------------------

CTerminBar::CTerminBar(QWidget* parent) : CListPaneBar(parent) {}

CTerminBar::~CTerminBar() {
  if (GetAppointmentsPane() == this) SetAppointmentsPane(nullptr);
}

std::vector<CListPaneBar::Column> CTerminBar::Columns() const {
  return {{10016, 32},  {10018, 72}, {10323, 48}, {10017, 88},
          {10015, 184}, {10058, 72}, {10361, 184}};
}

bool CTerminBar::CreateChildren() {
  SetAppointmentsPane(this);
  return true;
}
