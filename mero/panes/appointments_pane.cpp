#include "mero/panes/appointments_pane.h"

#include "mero/framework/tree_entry.h"
#include "mero/panes/pane_fill.h"
#include "mero/services/date_utils.h"
#include "mero/services/edit_fields.h"
#include "mero/services/res_strings.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// A row of the calendar. Its cells (the texts of the display role) and its
// entry (the list's item data, Qt::UserRole of column 0) are plain members
// that the item answers and changes as the item's data, beside its day
// number and kind and an entry row's type: the fill makes and looks up
// thousands of rows. An empty cell answers no text, as a cell never set
// does; every other role is the item's own.
class CalendarRowItem : public QTreeWidgetItem {
 public:
  static constexpr int kItemType = QTreeWidgetItem::UserType + 1;
  CalendarRowItem(int dayNumber, int kind, QStringList texts, CTreeEntry* rowEntry)
      : QTreeWidgetItem(kItemType),
        cells(std::move(texts)),
        entry(reinterpret_cast<DWORD_PTR>(rowEntry)),
        day(dayNumber),
        rowKind(kind) {}
  // The place in the calendar: by day, then by kind.
  long long Order() const { return static_cast<long long>(day) * 4 + rowKind; }
  const CTreeEntry* Entry() const { return reinterpret_cast<const CTreeEntry*>(entry); }

  QVariant data(int column, int role) const override {
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
      if (column < 0 || column >= cells.size() || cells[column].isEmpty()) return QVariant();
      return cells[column];
    }
    if (role == Qt::UserRole && column == 0) return QVariant::fromValue<qulonglong>(entry);
    return QTreeWidgetItem::data(column, role);
  }
  void setData(int column, int role, const QVariant& value) override {
    if (column >= 0 && (role == Qt::DisplayRole || role == Qt::EditRole)) {
      const QString text = value.toString();
      if (column < cells.size() ? cells[column] == text : text.isEmpty()) return;
      if (column >= cells.size()) cells.resize(column + 1);
      cells[column] = text;
      emitDataChanged();
    } else if (role == Qt::UserRole && column == 0) {
      const auto data = static_cast<DWORD_PTR>(value.toULongLong());
      if (data == entry) return;
      entry = data;
      emitDataChanged();
    } else {
      QTreeWidgetItem::setData(column, role, value);
    }
  }

  QStringList cells;
  DWORD_PTR entry;
  int day;
  int rowKind;
  int type = 0;
  // The entry an entry row is listed under in the table of entry rows.
  const CTreeEntry* listedAs = nullptr;
};

const CalendarRowItem* AsCalendarRow(const QTreeWidgetItem* item) {
  return item && item->type() == CalendarRowItem::kItemType
             ? static_cast<const CalendarRowItem*>(item)
             : nullptr;
}

const CTreeEntry* ItemEntry(const QTreeWidgetItem* item) {
  if (const CalendarRowItem* row = AsCalendarRow(item)) return row->Entry();
  return reinterpret_cast<const CTreeEntry*>(item->data(0, Qt::UserRole).toULongLong());
}

}  // namespace

// --- CTerminListctrl ------------------------------------------------------------

CTerminListctrl::CTerminListctrl(QWidget* parent) : CPaneListctrl(parent) {}

CTerminListctrl::~CTerminListctrl() {
  qDeleteAll(m_appended);
  for (auto& [day, rows] : m_waiting) qDeleteAll(rows);
}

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

QTreeWidgetItem* CTerminListctrl::MakeRowItem(RowKind kind, const COleDateTime& day,
                                              const QStringList& cells, CTreeEntry* entry,
                                              int type) {
  const int dayNumber = DayNumber(day);
  // The cells the list has columns for.
  const int columns = columnCount();
  auto* item = new CalendarRowItem(dayNumber, kind,
                                   cells.size() > columns ? cells.first(columns) : cells, entry);
  // Only what differs from a left-aligned cell is stored: a calendar holds
  // thousands of rows.
  if (m_nBatchDepth == 0) m_alignments = HeaderAlignments();
  for (const auto& [column, alignment] : m_alignments)
    item->setTextAlignment(column, Qt::Alignment(alignment));
  if (kind == kEntryRow && entry) {
    item->type = type;
    item->listedAs = entry;
    m_entryRows[{entry, dayNumber, type}] = item;
  }
  return item;
}

std::vector<std::pair<int, int>> CTerminListctrl::HeaderAlignments() const {
  std::vector<std::pair<int, int>> alignments;
  const QTreeWidgetItem* head = headerItem();
  constexpr int kPlain = Qt::AlignLeft | Qt::AlignVCenter;
  for (int c = 0; c < columnCount(); ++c) {
    const int alignment = head->textAlignment(c);
    if (alignment != kPlain) alignments.emplace_back(c, alignment);
  }
  return alignments;
}

int CTerminListctrl::InsertCalendarRow(int row, RowKind kind, const COleDateTime& day,
                                       const QStringList& cells, CTreeEntry* entry, int type) {
  const int count = topLevelItemCount();
  row = std::clamp(row, 0, count);
  QTreeWidgetItem* item = MakeRowItem(kind, day, cells, entry, type);
  if (kind == kDayRow) m_dayItems.try_emplace(DayNumber(day), item);
  if (m_nBatchDepth > 0 && row == count) {
    m_appended.push_back(item);
    return count + static_cast<int>(m_appended.size()) - 1;
  }
  insertTopLevelItem(row, item);
  // Registers the row with its entry; the row data stands already.
  if (entry) SetItemEntry(row, entry);
  return row;
}

void CTerminListctrl::AddEntryRow(QTreeWidgetItem* dayItem, const COleDateTime& day,
                                  const QStringList& cells, CTreeEntry* entry, int type) {
  if (m_nBatchDepth > 0) {
    m_waiting[dayItem].push_back(MakeRowItem(kEntryRow, day, cells, entry, type));
    return;
  }
  const int dayRow = indexOfTopLevelItem(dayItem);
  if (dayRow >= 0) InsertCalendarRow(dayRow + 1, kEntryRow, day, cells, entry, type);
}

void CTerminListctrl::InsertWaitingRows() {
  if (!m_appended.empty()) {
    int row = topLevelItemCount();
    const QList<QTreeWidgetItem*> items(m_appended.begin(), m_appended.end());
    m_appended.clear();
    insertTopLevelItems(row, items);
    for (QTreeWidgetItem* item : items) {
      if (const CTreeEntry* entry = ItemEntry(item))
        SetItemEntry(row, const_cast<CTreeEntry*>(entry));
      ++row;
    }
  }
  // From the first row down: every insertion moves only the rows below it,
  // and the later days' rows are not in yet.
  size_t left = m_waiting.size();
  for (int row = 0; row < topLevelItemCount() && left > 0; ++row) {
    const auto found = m_waiting.find(topLevelItem(row));
    if (found == m_waiting.end()) continue;
    --left;
    std::vector<QTreeWidgetItem*>& rows = found->second;
    if (rows.empty()) continue;  // their entries went
    // Newest first, as single insertions below the day row put them.
    const QList<QTreeWidgetItem*> items(rows.rbegin(), rows.rend());
    rows.clear();
    insertTopLevelItems(row + 1, items);
    for (QTreeWidgetItem* item : items) {
      ++row;
      if (const CTreeEntry* entry = ItemEntry(item))
        SetItemEntry(row, const_cast<CTreeEntry*>(entry));
    }
  }
  // Rows whose day row went meanwhile go with it.
  for (auto& [day, rows] : m_waiting) {
    for (QTreeWidgetItem* item : rows) ForgetRow(item);
    qDeleteAll(rows);
  }
  m_waiting.clear();
}

void CTerminListctrl::DropWaitingRows(QTreeWidgetItem* dayItem) {
  const auto found = m_waiting.find(dayItem);
  if (found == m_waiting.end()) return;
  for (QTreeWidgetItem* item : found->second) ForgetRow(item);
  qDeleteAll(found->second);
  m_waiting.erase(found);
}

CTerminListctrl::CRowBatch::CRowBatch(CTerminListctrl* list) : m_pList(list) {
  // The columns stay as they are while the entries answer.
  if (m_pList && m_pList->m_nBatchDepth++ == 0) m_pList->m_alignments = m_pList->HeaderAlignments();
}

CTerminListctrl::CRowBatch::~CRowBatch() {
  if (m_pList && --m_pList->m_nBatchDepth == 0) m_pList->InsertWaitingRows();
}

QString CTerminListctrl::GetRowKey(int row) const {
  const CalendarRowItem* item = AsCalendarRow(topLevelItem(row));
  if (!item || item->rowKind != kDayRow) return QString();
  return FormatDate(COleDateTime(static_cast<double>(item->day)));
}

long long CTerminListctrl::RowOrder(int row) const {
  const CalendarRowItem* item = AsCalendarRow(topLevelItem(row));
  return item ? item->Order() : 0;
}

int CTerminListctrl::FindDayRow(const COleDateTime& date) const {
  const int count = GetItemCount();
  // In calendar order the rows stand by day and kind: the first row at or
  // after the day row is the one (a day row's key is its date).
  const long long target = static_cast<long long>(DayNumber(date)) * 4 + kDayRow;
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
  // Sorted by a column, or a day the calendar does not hold: the day rows
  // of the day are the rows with its key.
  const int day = DayNumber(date);
  for (int row = 0; row < count; ++row) {
    const CalendarRowItem* item = AsCalendarRow(topLevelItem(row));
    if (item && item->rowKind == kDayRow && item->day == day) return row;
  }
  return -1;
}

QTreeWidgetItem* CTerminListctrl::FindDayItem(const COleDateTime& date) const {
  const auto found = m_dayItems.find(DayNumber(date));
  if (found != m_dayItems.end()) return found->second;
  const int row = FindDayRow(date);
  return row >= 0 ? topLevelItem(row) : nullptr;
}

QTreeWidgetItem* CTerminListctrl::FindEntryItem(const COleDateTime& day, const CTreeEntry* entry,
                                                int type) const {
  if (!entry) return nullptr;
  const auto found = m_entryRows.find({entry, DayNumber(day), type});
  return found == m_entryRows.end() ? nullptr : found->second;
}

int CTerminListctrl::FindEntryRow(const COleDateTime& day, const CTreeEntry* entry,
                                  int type) const {
  QTreeWidgetItem* item = FindEntryItem(day, entry, type);
  return item ? indexOfTopLevelItem(item) : -1;
}

void CTerminListctrl::ForgetRow(QTreeWidgetItem* item) {
  const CalendarRowItem* row = AsCalendarRow(item);
  if (!row) return;
  if (row->rowKind == kDayRow) {
    const auto found = m_dayItems.find(row->day);
    if (found != m_dayItems.end() && found->second == item) m_dayItems.erase(found);
  }
  if (!row->listedAs) return;
  const auto found = m_entryRows.find({row->listedAs, row->day, row->type});
  if (found != m_entryRows.end() && found->second == item) m_entryRows.erase(found);
}

BOOL CTerminListctrl::DeleteItem(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return FALSE;
  DropWaitingRows(item);
  ForgetRow(item);
  return CPaneListctrl::DeleteItem(row);
}

BOOL CTerminListctrl::DeleteAllItems() {
  qDeleteAll(m_appended);
  m_appended.clear();
  for (auto& [day, rows] : m_waiting) qDeleteAll(rows);
  m_waiting.clear();
  m_entryRows.clear();
  m_dayItems.clear();
  return CPaneListctrl::DeleteAllItems();
}

void CTerminListctrl::OnEntryDestroyed(const CTreeEntry* entry, LPARAM extra) {
  auto dropRowsOfEntry = [&](std::vector<QTreeWidgetItem*>& rows) {
    std::erase_if(rows, [&](QTreeWidgetItem* item) {
      if (ItemEntry(item) != entry) return false;
      ForgetRow(item);
      delete item;
      return true;
    });
  };
  dropRowsOfEntry(m_appended);
  for (auto& [day, rows] : m_waiting) dropRowsOfEntry(rows);
  CPaneListctrl::OnEntryDestroyed(entry, extra);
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
  if (weekday == LoadResString(kStringSo)) return RGB(225, 225, 255);
  if (weekday == LoadResString(kStringSa)) return RGB(240, 240, 255);
  if (weekday == LoadResString(kStringMo) || weekday == LoadResString(kStringMi) ||
      weekday == LoadResString(kStringFr))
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
