/*
 * Implements a tree widget used as a flat report list, with its sorting, column sizing and row
 * painting, plus two variants that choose row colours differently. Sorting reads the texts of one
 * column, compares them by that column's sort type, and puts the same item objects back in the new
 * order, so data and check marks travel with them. Painting goes through a delegate that asks the
 * list for each unselected row's colour. The entry variant stores entry pointers as item data and
 * registers one holder with the entries, which is how a destroyed entry removes its rows. Sort
 * types must be set before a sort has any effect.
 */
#include "mero/framework/entry_list_view.h"

#include "mero/framework/tree_entry.h"
#include "mero/services/date_utils.h"
#include "platform/ui/looks.h"
#include "platform/win/codepage.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdlib>
#include <string>

IMPLEMENT_DYNCREATE(CListCtrlEx, CObject)
IMPLEMENT_DYNCREATE(CTreeEntryListctrl, CListCtrlEx)

namespace {

constexpr int kDataRole = Qt::UserRole;
// The width a column was given; the last one may be shown wider.
constexpr int kDeclaredWidthRole = Qt::UserRole + 1;

// The text as Windows-1252 bytes: texts sort in the byte order of the code
// page the program's texts are kept in.
std::string Cp1252Bytes(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()));
  // Going through UTF-32 makes a character outside the basic plane one unit, so it yields a single
  // '?' and not one for each surrogate.
  const std::u32string chars = text.toStdU32String();
  for (char32_t ch : chars) {
    unsigned char byte = '?';
    if (!UnicodeToCp1252(ch, byte)) byte = '?';
    bytes.push_back(static_cast<char>(byte));
  }
  return bytes;
}

// Lower case within Windows-1252. Most capitals lie 32 below their small letter, as 0xC4 (Ä) and
// 0xE4 (ä); 0xD7 is the multiplication sign and must stay. The four capitals in the switch lie
// outside those ranges and need their own pairs.
unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A:
      return 0x9A;  // S caron
    case 0x8C:
      return 0x9C;  // OE
    case 0x8E:
      return 0x9E;  // Z caron
    case 0x9F:
      return 0xFF;  // Y diaeresis
    default:
      return c;
  }
}

// Byte order, with a shorter text before a longer one that starts with it: "ab" comes before
// "abc". The bytes are compared unsigned; as signed chars, Ä (0xC4) would be negative and come
// before "A".
int CompareBytes(const std::string& a, const std::string& b, bool noCase) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (noCase) {
      ca = FoldCase(ca);
      cb = FoldCase(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// atol: white space, a sign, then digits; 0 when there are none.
long long LeadingInteger(const QString& text) {
  const std::string bytes = text.toStdString();
  // Stops at the first character that does not fit: "2abc" gives 2 and "x" gives 0, so texts
  // without a number sort among the zeros. Values out of range are held at the limits of long
  // long.
  return std::strtoll(bytes.c_str(), nullptr, 10);
}

// atof: white space, a sign, digits, a point and more digits; 0 when
// there are none.
double AtofDouble(const QString& text) {
  const std::string bytes = text.toStdString();
  return std::strtod(bytes.c_str(), nullptr);
}

COleDateTime ParseListDate(const QString& text) {
  return ParseDateTimeText(text);
}

// An invalid date on either side gives 0. With a valid base, dates before it count as one day
// later: for base 10.06., 09.06. becomes 10.06. Equal dates answer 1, not 0, so callers must not
// take 1 as proof that the first is later.
int CompareDates(COleDateTime a, COleDateTime b, const COleDateTime* base) {
  if (a.GetStatus() != COleDateTime::valid || b.GetStatus() != COleDateTime::valid) return 0;
  if (base && base->GetStatus() == COleDateTime::valid) {
    if (a < *base) a = a + 1.0;
    if (b < *base) b = b + 1.0;
  }
  return a < b ? -1 : 1;
}

// Paints the rows: the row colour of the list behind rows that are not
// selected, the highlight over the part the highlight mode names.
class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(CListCtrlEx* list) : QStyledItemDelegate(list), m_pList(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const int row = index.row();
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    // In mode 0 only the first column of a selected row is highlighted; the other modes highlight
    // all its columns. Cells left out are painted like those of an unselected row.
    const bool highlight = selected && (m_pList->GetHighlightMode() != 0 || index.column() == 0);
    if (!highlight) {
      const COLORREF color = m_pList->GetRowColor(row, m_pList->GetItemData(row));
      const QColor background(GetRValue(color), GetGValue(color), GetBValue(color));
      painter->fillRect(opt.rect, background);
      // The look's text colour where it stands out on the row's colour (the
      // dark look's light text does not on the pale row colours).
      opt.palette.setColor(QPalette::Text,
                           ui::ReadableTextOn(background, opt.palette.color(QPalette::Text)));
      // The base class would otherwise draw the selection or the item's own background over the
      // colour just filled in.
      opt.state &= ~QStyle::State_Selected;
      opt.backgroundBrush = Qt::NoBrush;
    }
    opt.textElideMode = Qt::ElideRight;
    QStyledItemDelegate::paint(painter, opt, index);
  }

 private:
  CListCtrlEx* m_pList;
};

}  // namespace

// With both separators present, the one that occurs last is the decimal point and the other is
// removed as grouping. In "1.234,5" the comma is last, so the points go, leaving "1234,5", and the
// comma then becomes a point. A lone separator is always taken as decimal, so "1.234" stays 1.234.
// A separator at position 0 does not count as present in the first check.
QString NormalizeDecimalText(const QString& text) {
  QString t = text;
  const qsizetype dot = t.indexOf('.');
  const qsizetype comma = t.indexOf(',');
  if (dot > 0 && comma > 0) {
    const QChar remove = t.lastIndexOf('.') > t.lastIndexOf(',') ? QChar(',') : QChar('.');
    t.remove(remove);
  }
  t.replace(',', '.');
  return t;
}

int CompareListTexts(BYTE sortType, const QString& first, const QString& second, bool ascending,
                     const COleDateTime& baseDate) {
  int result = 0;
  switch (sortType) {
    case LVEX_CASE:
    case LVEX_NOCASE:
      result = CompareBytes(Cp1252Bytes(first), Cp1252Bytes(second), sortType == LVEX_NOCASE);
      break;
    case LVEX_NUM: {
      const long long a = LeadingInteger(first);
      const long long b = LeadingInteger(second);
      // Compared instead of subtracted, because the difference of two large values could overflow.
      result = a < b ? -1 : (a > b ? 1 : 0);
      break;
    }
    case LVEX_DATE:
    case LVEX_DATE_BASE: {
      // Empty dates go last: 2100 when ascending; 1900 when descending (the
      // turned-round result then puts them last again). Relative to the
      // base date they are always 2100.
      const bool late = ascending || sortType == LVEX_DATE_BASE;
      const COleDateTime empty =
          late ? COleDateTime(2100, 1, 1, 0, 0, 0) : COleDateTime(1900, 1, 1, 0, 0, 0);
      const COleDateTime a = first.isEmpty() ? empty : ParseListDate(first);
      const COleDateTime b = second.isEmpty() ? empty : ParseListDate(second);
      result = CompareDates(a, b, sortType == LVEX_DATE_BASE ? &baseDate : nullptr);
      break;
    }
    case LVEX_NUM_FLOAT: {
      const double a = AtofDouble(NormalizeDecimalText(first));
      const double b = AtofDouble(NormalizeDecimalText(second));
      // There is no equal case: 2 against 2 gives 1 in either order. SortRows allows for this by
      // asking both ways round.
      result = a < b ? -1 : 1;
      break;
    }
    default:
      result = 0;
      break;
  }
  // Negating turns the order round but leaves 0 as it is, so texts that compare equal stay equal
  // when descending.
  return ascending ? result : -result;
}

// --- CListCtrlEx ----------------------------------------------------------

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTreeWidget(parent) {
  // Until SetBaseDate succeeds the base is invalid, and CompareDates then compares the dates
  // unshifted.
  m_baseDate.SetStatus(COleDateTime::invalid);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setColumnCount(0);
  // The view does not take ownership of a delegate; this one is deleted with the list because the
  // list is its parent.
  setItemDelegate(new RowDelegate(this));
  header()->setSectionsClickable(true);
  header()->setSectionsMovable(false);
  // Stretching is off because FillLastColumn sizes the last column itself and must be able to go
  // back to the declared width.
  header()->setStretchLastSection(false);
  connect(header(), &QHeaderView::sectionClicked, this,
          [this](int column) { OnHeaderClick(column); });
}

CListCtrlEx::~CListCtrlEx() = default;

// Makes room by adding a column at the right end and moving contents one place right, starting
// from the right so that nothing is overwritten before it is copied. Inserting at 1 among two
// columns copies 1 to 2 and then fills 1. The item data stays in column 0, where GetItemData reads
// it.
int CListCtrlEx::InsertColumn(int column, const QString& heading, int format, int width) {
  const int count = columnCount();
  column = std::clamp(column, 0, count);
  QTreeWidgetItem* head = headerItem();
  // Shift the headings right of the new column.
  setColumnCount(count + 1);
  for (int c = count; c > column; --c) {
    head->setText(c, head->text(c - 1));
    head->setTextAlignment(c, Qt::Alignment(head->textAlignment(c - 1)));
    setColumnWidth(c, columnWidth(c - 1));
    for (int r = 0; r < topLevelItemCount(); ++r) {
      QTreeWidgetItem* item = topLevelItem(r);
      item->setText(c, item->text(c - 1));
      item->setTextAlignment(c, Qt::Alignment(item->textAlignment(c - 1)));
    }
  }
  const Qt::Alignment align = format == LVCFMT_RIGHT    ? Qt::AlignRight
                              : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                        : Qt::AlignLeft;
  head->setText(column, heading);
  head->setTextAlignment(column, align | Qt::AlignVCenter);
  for (int r = 0; r < topLevelItemCount(); ++r) {
    topLevelItem(r)->setText(column, QString());
    topLevelItem(r)->setTextAlignment(column, align | Qt::AlignVCenter);
  }
  // Declared widths are moved as well as the shown ones, because the former last column may be
  // shown wider than it was declared.
  for (int c = count; c > column; --c) {
    head->setData(c, kDeclaredWidthRole, head->data(c - 1, kDeclaredWidthRole));
  }
  head->setData(column, kDeclaredWidthRole, width);
  // Setting every column back to its declared width undoes that widening before FillLastColumn
  // works out the space left for the new last column.
  for (int c = 0; c <= count; ++c) {
    const QVariant w = head->data(c, kDeclaredWidthRole);
    if (w.isValid()) setColumnWidth(c, w.toInt());
  }
  FillLastColumn();
  return column;
}

int CListCtrlEx::InsertItem(int row, const QString& text) {
  // An index past the end appends: 5 in a list of two rows becomes 2, and 2 is returned. Callers
  // should use the returned row.
  row = std::clamp(row, 0, topLevelItemCount());
  auto* item = new QTreeWidgetItem();
  item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(0));
  item->setText(0, text);
  for (int c = 0; c < columnCount(); ++c) {
    item->setTextAlignment(c, Qt::Alignment(headerItem()->textAlignment(c)));
  }
  // A row has a check box only once its check state has been set, so SetCheckBoxes must be called
  // before the rows are inserted.
  if (m_bCheckBoxes) item->setCheckState(0, Qt::Unchecked);
  insertTopLevelItem(row, item);
  return row;
}

BOOL CListCtrlEx::SetItemText(int row, int column, const QString& text) {
  QTreeWidgetItem* item = topLevelItem(row);
  // Column 0 is accepted even while the list has no columns.
  if (!item || column < 0 || column >= std::max(1, columnCount())) return FALSE;
  item->setText(column, text);
  return TRUE;
}

QString CListCtrlEx::GetItemText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column) : QString();
}

BOOL CListCtrlEx::SetItemData(int row, DWORD_PTR data) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return FALSE;
  item->setData(0, kDataRole, QVariant::fromValue<qulonglong>(data));
  return TRUE;
}

DWORD_PTR CListCtrlEx::GetItemData(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  // A missing row answers 0, the same as a row whose data is 0.
  return item ? static_cast<DWORD_PTR>(item->data(0, kDataRole).toULongLong()) : 0;
}

BOOL CListCtrlEx::DeleteItem(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return FALSE;
  // Taking the item out hands its ownership to the caller, so it has to be deleted here.
  delete takeTopLevelItem(row);
  return TRUE;
}

BOOL CListCtrlEx::DeleteAllItems() {
  clear();
  return TRUE;
}

void CListCtrlEx::SetCheck(int row, BOOL checked) {
  if (QTreeWidgetItem* item = topLevelItem(row)) {
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  }
}

BOOL CListCtrlEx::GetCheck(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item && item->checkState(0) == Qt::Checked;
}

BOOL CListCtrlEx::EnableHeaderSort(BOOL enable) {
  // Answers the previous setting, so a caller can restore it.
  return std::exchange(m_bHeaderSort, enable ? 1 : 0);
}

BOOL CListCtrlEx::SetColumnSortTypes(const BYTE* types, int count) {
  m_sortTypes.clear();
  if (!types || count <= 0) return TRUE;
  for (int i = 0; i < count; ++i) {
    // All values are checked before any is stored, so a bad one never leaves a partly filled
    // table. A null table or a count of 0 clears the types and counts as success.
    if (types[i] > LVEX_LAST) {
      m_sortTypes.clear();
      return FALSE;
    }
  }
  m_sortTypes.assign(types, types + count);
  return TRUE;
}

void CListCtrlEx::SortRows(int column, bool ascending, bool deselect) {
  // A column without a sort type is not sorted: the users set a type for
  // every column, and guessing one would give an order nobody asked for.
  if (column < 0 || column >= static_cast<int>(m_sortTypes.size())) return;
  const BYTE type = m_sortTypes[static_cast<size_t>(column)];
  // Each text is fetched once up front, so the comparisons, which run many times, need not ask the
  // items again.
  struct Record {
    QTreeWidgetItem* item;
    QString text;
  };
  std::vector<Record> records;
  const int count = topLevelItemCount();
  records.reserve(static_cast<size_t>(count));
  // The current item and the selection are remembered by item, not by row number, since the row
  // numbers change.
  QTreeWidgetItem* current = currentItem();
  std::vector<QTreeWidgetItem*> selected;
  for (int r = 0; r < count; ++r) {
    QTreeWidgetItem* item = topLevelItem(r);
    if (deselect) {
      item->setSelected(false);
    } else if (item->isSelected()) {
      selected.push_back(item);
    }
    records.push_back({item, item->text(column)});
  }
  const COleDateTime base = m_baseDate;
  // Equal dates and numbers answer "not equal" both ways round; taking a
  // row as before another only when the reverse question agrees keeps
  // equal rows in their order.
  std::stable_sort(records.begin(), records.end(), [&](const Record& a, const Record& b) {
    return CompareListTexts(type, a.text, b.text, ascending, base) < 0 &&
           CompareListTexts(type, b.text, a.text, ascending, base) > 0;
  });
  // The list's own signals are held back while the rows are out, so that listeners do not see a
  // passing empty list. The items are taken out, not cleared, because clearing would delete them.
  const bool blocked = blockSignals(true);
  while (topLevelItemCount() > 0) takeTopLevelItem(topLevelItemCount() - 1);
  for (const Record& record : records) addTopLevelItem(record.item);
  // An item loses its selection when it leaves the widget. The current item is then set with
  // NoUpdate so that this does not alter the selection just restored.
  for (QTreeWidgetItem* item : selected) item->setSelected(true);
  if (current && !deselect) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
  // Puts back the earlier state instead of plain false, so a caller that had already blocked the
  // signals keeps them blocked.
  blockSignals(blocked);
  viewport()->update();
}

BOOL CListCtrlEx::SortByColumn(int column, BOOL ascending) {
  // The remembered column and direction are not changed, so the next header click toggles from the
  // last click and not from this sort.
  SortRows(column, ascending != 0, false);
  return TRUE;
}

void CListCtrlEx::OnHeaderClick(int column) {
  if (!m_bHeaderSort) return;
  // The first click on column 1 sorts ascending and a second one descending; a click on column 0
  // then starts ascending again. The old column must be compared before the next line replaces it.
  m_bAscending = column != m_nSortColumn ? 1 : !m_bAscending;
  m_nSortColumn = column;
  SortRows(column, m_bAscending != 0, true);
}

COLORREF CListCtrlEx::GetRowColor(int row, DWORD_PTR /*data*/) const {
  // Odd rows take the palette's base colour and so follow the look; even rows, starting with row
  // 0, are a fixed pale yellow.
  if (row % 2 != 0) {
    const QColor base = palette().color(QPalette::Base);
    return RGB(static_cast<BYTE>(base.red()), static_cast<BYTE>(base.green()),
               static_cast<BYTE>(base.blue()));
  }
  return RGB(255, 255, 196);
}

int CListCtrlEx::SetHighlightMode(int mode) {
  const int previous = m_nHighlightMode;
  // A mode out of range, negative ones included, changes nothing and still answers the mode in
  // force.
  if (mode > 2 || mode < 0) return previous;
  m_nHighlightMode = mode;
  viewport()->update();
  return previous;
}

BOOL CListCtrlEx::SetBaseDate(const QString& text) {
  const COleDateTime date = ParseListDate(text);
  // A text that does not parse leaves the earlier base date in force.
  if (date.GetStatus() != COleDateTime::valid) return FALSE;
  m_baseDate = date;
  return TRUE;
}

BOOL CListCtrlEx::EnableColumnDrag(BOOL enable) {
  const BOOL previous = m_bColumnDrag;
  m_bColumnDrag = enable ? 1 : 0;
  header()->setSectionsMovable(m_bColumnDrag != 0);
  return previous;
}

// Starts from the declared width and not the shown one, so the column can shrink again. With a
// declared width of 80 and 100 taken by the others, a client width of 300 gives 200; narrowed to
// 150 it gives 80, not 50.
void CListCtrlEx::FillLastColumn() {
  const int count = columnCount();
  if (count == 0) return;
  int others = 0;
  for (int c = 0; c + 1 < count; ++c) others += columnWidth(c);
  const QVariant declared = headerItem()->data(count - 1, kDeclaredWidthRole);
  const int own = declared.isValid() ? declared.toInt() : columnWidth(count - 1);
  setColumnWidth(count - 1, std::max(own, viewport()->width() - others));
}

void CListCtrlEx::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  FillLastColumn();
}

void CListCtrlEx::mousePressEvent(QMouseEvent* event) {
  QTreeWidget::mousePressEvent(event);
}

// --- CTreeEntryListctrl -----------------------------------------------------

CTreeEntryListctrl::CTreeEntryListctrl(QWidget* parent) : CListCtrlEx(parent) {}

CTreeEntryListctrl::~CTreeEntryListctrl() = default;

// Passes the entry's notice on to the virtual handler, so derived lists can react in their own
// way.
void CTreeEntryListctrl::Holder::Unlink(const void* first, LPARAM second) {
  m_pOwner->OnEntryDestroyed(static_cast<const CTreeEntry*>(first), second);
}

void CTreeEntryListctrl::SetItemEntry(int row, CTreeEntry* entry) {
  if (row < 0 || row >= GetItemCount()) return;
  if (entry) entry->GetBackRefList().Register(entry, &m_holder, 0);
  // The pointer itself is the item data. GetItemEntry and GetRowColor cast it back, so rows of
  // this list must hold nothing but an entry or 0.
  SetItemData(row, reinterpret_cast<DWORD_PTR>(entry));
}

CTreeEntry* CTreeEntryListctrl::GetItemEntry(int row) const {
  return reinterpret_cast<CTreeEntry*>(GetItemData(row));
}

BOOL CTreeEntryListctrl::DeleteAllItems() {
  // Unregistering comes before the rows are deleted, because the item data is the list's only
  // record of which entries it shows.
  for (int row = GetItemCount() - 1; row >= 0; --row) {
    if (CTreeEntry* entry = GetItemEntry(row)) entry->GetBackRefList().Unregister(&m_holder);
  }
  return CListCtrlEx::DeleteAllItems();
}

// Runs from the last row up so that a deletion does not shift rows still to be visited: with the
// entry in rows 0 and 2, row 2 goes first and 0 keeps its number. Only the address is compared;
// the entry is not read while it is being destroyed.
void CTreeEntryListctrl::OnEntryDestroyed(const CTreeEntry* entry, LPARAM /*extra*/) {
  for (int row = GetItemCount() - 1; row >= 0; --row) {
    if (GetItemData(row) == reinterpret_cast<DWORD_PTR>(entry)) DeleteItem(row);
  }
}

// The separator text wins over the entry's colour, and that over the alternating pair. An entry
// colour of 0 means none, so an entry cannot ask for a black row.
COLORREF CTreeEntryListctrl::GetRowColor(int row, DWORD_PTR data) const {
  if (GetItemText(row, 0) == QLatin1String("-")) return RGB(64, 255, 64);
  if (data) {
    const COLORREF color = reinterpret_cast<const CTreeEntry*>(data)->GetColor();
    if (color != 0) return color;
  }
  return row % 2 != 0 ? RGB(236, 236, 255) : RGB(212, 212, 255);
}

// --- CItemColorListctrl -----------------------------------------------------

CItemColorListctrl::~CItemColorListctrl() = default;

// A row whose data was never set holds 0 and is therefore black.
COLORREF CItemColorListctrl::GetRowColor(int /*row*/, DWORD_PTR data) const {
  return static_cast<COLORREF>(data);
}
