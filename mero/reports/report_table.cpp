/*
 * Keeps a table as one flat list of cell texts, row after row, and renders it on report pages, as
 * HTML, as RTF and as text lines. Cells carry their formatting as leading groups such as "{\b}",
 * which ParseMarkup reads for drawing and GetCellPlainText strips for the other renderings and for
 * sorting. On paper, Measure fixes the column widths and row heights, then DrawSteps draws row by
 * row and records after each step where a later page can go on. Optional row texts stand beside
 * the cells, indexed by row, and have to move with them.
 */
#include "mero/reports/report_table.h"

#include "mero/framework/entry_class.h"
#include "mero/framework/layout_canvas.h"
#include "mero/reports/html_report_writer.h"
#include "mero/reports/report_document.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/datetime.h"
#include "platform/mfc/exception.h"

#include <QDate>

#include <algorithm>
#include <numeric>

IMPLEMENT_SERIAL(CBericht_Tabelle, CBerichteintrag, 1)

namespace {

// These values are stored as the step of a resume point, together with a row index. After row 4 is
// drawn the point is kRowEnsure with index 5. Their order counts, because DrawSteps treats
// kTableDone and anything above it as finished.
enum : int {
  kRowEnsure = 0,  // at a row, before the check that it fits
  kRowDraw = 1,    // at a row that was checked
  kTableDone = 2,
};

// Removes every "{\fsN}" with N from 0 to 31.
void RemoveSizeGroups(QString& text) {
  if (!text.contains(QLatin1String("{\\fs"))) return;
  for (int n = 31; n >= 0; --n)
    text.remove(QStringLiteral("{\\fs") + QString::number(n) + QLatin1Char('}'));
}

}  // namespace

// A negative count becomes 0; such a table accepts no cells and reports no rows.
CBericht_Tabelle::CBericht_Tabelle(int columns) : m_nColumns(std::max(columns, 0)) {}

CBericht_Tabelle::~CBericht_Tabelle() = default;

void CBericht_Tabelle::SetMargins(int left, int right, int top, int bottom) {
  m_nMarginLeft = left;
  m_nMarginRight = right;
  m_nMarginTop = top;
  m_nMarginBottom = bottom;
}

// Restores the defaults but leaves the column count alone. The measured widths and heights are
// emptied too, so the next drawing of a filled table measures again.
void CBericht_Tabelle::ResetFields() {
  CBerichteintrag::ResetFields();
  m_nGridLines = m_nVerticalHeader = m_nTextColumn = m_nTextStartLine = 0;
  m_nHeaderRows = 1;
  m_cells.RemoveAll();
  m_columnWidths.clear();
  m_nAutoTextWidths = 1;
  m_textWidths.clear();
  m_nRowOffset = 15;
  m_rowHeights.clear();
  m_nSpaceAfter = 15;
  m_nLeftIndent = 40;
  m_columnKeys.RemoveAll();
  m_nTitleRow = 0;
  m_nTextIndent = 0;
  // One before the first row, so that the first title defined lands in row 0.
  m_nCurrentRow = -1;
  m_nSpare = 10;
  m_rowTexts.RemoveAll();
  SetMargins(10, 30, 10, 10);
  m_nFixedPosition = 0;
  m_dPositionX = m_dPositionY = 0.0;
  m_strRightColumns.clear();
  m_strLeftColumns.clear();
  m_nZeroWidth = 0;
  m_rowTextHeights.clear();
}

// --- Filling --------------------------------------------------------------------------------

int CBericht_Tabelle::GetRowCount() const {
  if (m_nColumns <= 0 || m_cells.IsEmpty()) return 0;
  // Rounds up, so a last row that is only partly filled still counts: 7 cells in 3 columns make (7
  // + 2) / 3 = 3 rows.
  return int((m_cells.GetSize() + m_nColumns - 1) / m_nColumns);
}

// The first call opens the title row by moving the current row on, from -1 to 0 in an empty table;
// later calls write into the current row without moving it. Define the columns together, before
// the data rows are added.
void CBericht_Tabelle::DefineColumn(int index, const QString& key, const QString& title) {
  if (index < 0) return;
  m_columnKeys.SetAtGrow(index, key);
  if (!m_nTitleRow) {
    m_nTitleRow = 1;
    ++m_nCurrentRow;
  }
  SetBoldCell(index, m_nCurrentRow, title);
}

void CBericht_Tabelle::SetCell(int column, int row, const QString& text) {
  if (column < 0 || column >= m_nColumns || row < 0) return;
  // Row 2, column 1 of a table with 4 columns is index 9. The list grows as needed, so cells may
  // be set in any order. The cast comes before the multiplication so that the product is not
  // formed in int.
  m_cells.SetAtGrow(qsizetype(row) * m_nColumns + column, text);
  if (!m_nAutoTextWidths) return;
  const int length = int(GetCellPlainText(column, row).size());
  if (int(m_textWidths.size()) <= column) m_textWidths.resize(size_t(column) + 1, 0);
  // Widths are counted in characters of the plain text and only grow here: replacing a long text
  // with a shorter one keeps the wider column.
  if (length > m_textWidths[size_t(column)]) m_textWidths[size_t(column)] = length;
}

void CBericht_Tabelle::SetCellInCurrentRow(int column, const QString& text) {
  SetCell(column, m_nCurrentRow, text);
}

void CBericht_Tabelle::SetBoldCell(int column, int row, const QString& text) {
  SetCell(column, row, QStringLiteral("{\\b}") + text);
}

void CBericht_Tabelle::SetBoldCellInCurrentRow(int column, const QString& text) {
  SetBoldCell(column, m_nCurrentRow, text);
}

void CBericht_Tabelle::SetCellByKey(const QString& key, const QString& text) {
  const int column = FindColumn(key);
  // An unknown key is ignored and the text is dropped.
  if (column >= 0) SetCellInCurrentRow(column, text);
}

void CBericht_Tabelle::SetBoldCellByKey(const QString& key, const QString& text) {
  const int column = FindColumn(key);
  if (column >= 0) SetBoldCellInCurrentRow(column, text);
}

void CBericht_Tabelle::AddRowFromText(const QString& text) {
  NextRow();
  QString line = text;
  // Double quotes become apostrophes before the line is split, so none of the new cells contains
  // one.
  line.replace(QLatin1Char('"'), QLatin1Char('\''));
  const int fields = CountFields(line, QLatin1Char('\t'));
  // Fields beyond the last column are refused by SetCell: a line of 5 fields in a table of 3
  // columns fills 3 cells.
  for (int i = 0; i < fields; ++i) SetCellInCurrentRow(i, GetField(line, i, QLatin1Char('\t')));
}

// Setting one width by hand ends the automatic widths for the whole table; the other columns keep
// what was found so far. A negative width is allowed and makes AppendTextLines pad on the left,
// whatever the cell holds.
void CBericht_Tabelle::SetColumnTextWidth(int column, int characters) {
  if (column < 0) return;
  if (int(m_textWidths.size()) <= column) m_textWidths.resize(size_t(column) + 1, 0);
  m_textWidths[size_t(column)] = characters;
  m_nAutoTextWidths = 0;
}

int CBericht_Tabelle::GetColumnTextWidth(int column) const {
  if (column < 0 || column >= int(m_textWidths.size())) return 0;
  return m_textWidths[size_t(column)];
}

void CBericht_Tabelle::SetRowText(int row, const QString& text) {
  if (row >= 0) m_rowTexts.SetAtGrow(row, text);
}

void CBericht_Tabelle::SetRowTextInCurrentRow(const QString& text) {
  SetRowText(m_nCurrentRow, text);
}

QString CBericht_Tabelle::GetRowText(int row) const {
  // A row without a text answers an empty string, which the callers take as "no row text".
  if (row < 0 || row >= m_rowTexts.GetSize()) return QString();
  return m_rowTexts.GetAt(row);
}

QString CBericht_Tabelle::GetCell(int column, int row) const {
  if (column < 0 || column >= m_nColumns || row < 0) return QString();
  const qsizetype index = qsizetype(row) * m_nColumns + column;
  if (index >= m_cells.GetSize()) return QString();
  return m_cells.GetAt(index);
}

// Returns the cell without its formatting groups. A leading bold group is simply cut off, a
// leading "{\b\i}" is replaced by the report's emphasis marks around the text, and in other cells
// the known groups are removed wherever they stand.
QString CBericht_Tabelle::GetCellPlainText(int column, int row) const {
  QString cell = GetCell(column, row);
  if (cell.startsWith(QLatin1String("{\\b}"))) {
    // Size groups go first, then the four characters of "{\b}": "{\b}{\fs12}Summe" becomes
    // "{\b}Summe" and then "Summe".
    RemoveSizeGroups(cell);
    return cell.mid(4);
  }
  if (cell.startsWith(QLatin1String("{\\b\\i}"))) {
    cell.remove(0, 6);
    const CBericht* r = GetReport();
    // The emphasis marks belong to the report; a table that is not in one returns the bare text.
    if (r) cell = r->GetEmphasisPrefix() + cell + r->GetEmphasisSuffix();
    RemoveSizeGroups(cell);
    return cell;
  }
  if (!cell.contains(QLatin1Char('{'))) return cell;
  cell.remove(QLatin1String("{\\b}"));
  cell.remove(QLatin1String("{\\i}"));
  cell.remove(QLatin1String("{\\b\\i}"));
  RemoveSizeGroups(cell);
  return cell;
}

// With duplicate keys the first column wins; -1 means the key is not defined.
int CBericht_Tabelle::FindColumn(const QString& key) const {
  for (qsizetype i = 0; i < m_columnKeys.GetSize(); ++i)
    if (m_columnKeys.GetAt(i) == key) return int(i);
  return -1;
}

bool CBericht_Tabelle::InList(const QString& list, int column) const {
  // Lists look like "[1][11]". The brackets are part of the search, so column 1 is not found in
  // "[11]".
  return !list.isEmpty() &&
         list.contains(QLatin1Char('[') + QString::number(column) + QLatin1Char(']'));
}

// The left list overrides both the right list and the rule that numeric texts stand on the right.
bool CBericht_Tabelle::IsRightAligned(int column, const QString& plainText) const {
  if (InList(m_strLeftColumns, column)) return false;
  return InList(m_strRightColumns, column) || IsNumericText(plainText);
}

// Reads the groups at the start of a cell one after another and lets them add up:
// "{\b}{\fs14}Summe" gives bold, size 14 and the text "Summe". Where no size is given, the
// report's font size holds, or 10 outside a report.
CBericht_Tabelle::Markup CBericht_Tabelle::ParseMarkup(const QString& cell) const {
  Markup m;
  const CBericht* r = GetReport();
  m.size = r ? int(r->GetFontSize()) : 10;
  // The shortest group, "{\b}", has four characters, so anything shorter is text.
  if (cell.size() <= 3 || cell[0] != u'{') {
    m.text = cell;
    return m;
  }
  qsizetype pos = 0;
  const qsizetype n = cell.size();
  while (pos < n && cell[pos] == u'{') {
    qsizetype p = pos + 1;
    bool ok = false;
    // One group may hold several words, as in "{\b\i}". Words other than b, i and fs are skipped
    // without effect.
    while (p < n && cell[p] == u'\\') {
      ++p;
      QString word;
      while (p < n && cell[p].isLetter() && cell[p].unicode() < 128) word += cell[p++];
      if (word == QLatin1String("b")) {
        m.bold = true;
      } else if (word == QLatin1String("i")) {
        m.italic = true;
      } else if (word == QLatin1String("fs")) {
        int size = 0;
        bool digits = false;
        while (p < n && cell[p].isDigit() && cell[p].unicode() < 128) {
          // The cap keeps a long run of digits from overflowing int: the largest value formed is
          // 100000 * 10 + 9.
          size = std::min(size * 10 + (cell[p].unicode() - '0'), 100000);
          digits = true;
          ++p;
        }
        // A size word without digits leaves the size as it was.
        if (digits) m.size = size;
      }
      ok = true;
    }
    // Parsing stops at a group that is not well formed, and pos still points at its brace. "{abc}"
    // is therefore kept whole as text.
    if (!ok || p >= n || cell[p] != u'}') break;
    pos = p + 1;
  }
  m.text = cell.mid(pos);
  return m;
}

// --- Sorting --------------------------------------------------------------------------------

namespace {

// The day of a date written in full in the German order ("17.12.2026",
// "1.2.1999"), as the whole days of COleDateTime; false for any other text
// (and for a date that is none), which the general date reader then takes.
bool FullGermanDateKey(QStringView text, double& key) {
  int parts[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int part = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
      // At most four digits per part, so no part can exceed 9999 or overflow.
      if (++digits[part] > 4) return false;
      parts[part] = parts[part] * 10 + (u - u'0');
    } else if (u == u'.' && part < 2 && digits[part] > 0) {
      ++part;
    } else {
      return false;
    }
  }
  // Day and month have one or two digits and the year exactly four, from 1900 on. A date such as
  // 31.2.2026 passes here and is refused by isValid below.
  if (part != 2 || digits[0] > 2 || digits[1] > 2 || digits[2] != 4 || parts[2] < 1900)
    return false;
  const QDate date(parts[2], parts[1], parts[0]);
  if (!date.isValid()) return false;
  // Day zero of OLE dates is 30.12.1899, so 1.1.1900 gives 2. This puts these keys on the same
  // scale as those taken from m_dt in Sort.
  static const qint64 oleDayZero = QDate(1899, 12, 30).toJulianDay();
  key = double(date.toJulianDay() - oleDayZero);
  return true;
}

}  // namespace

// Sorts row numbers first and moves the cells once at the end. Row 0 stays in place when there is
// a title row. The sort is stable, so rows with equal keys keep their order, and with fewer than
// two rows to sort nothing is touched.
void CBericht_Tabelle::Sort(int column, int kind, BOOL ascending) {
  const int rows = GetRowCount();
  const int first = m_nTitleRow ? 1 : 0;
  if (rows - first < 2 || column < 0 || column >= m_nColumns) return;
  std::vector<int> order(size_t(rows - first));
  std::iota(order.begin(), order.end(), first);
  auto apply = [&](const auto& less) { std::stable_sort(order.begin(), order.end(), less); };
  switch (kind) {
    case kSortNumber: {
      auto keys = std::vector<double>(size_t(rows));
      // The keys are worked out once per row, so the comparisons do not have to parse texts again.
      for (int r = first; r < rows; ++r)
        keys[size_t(r)] = TextToDouble(GetCellPlainText(column, r));
      if (ascending)
        apply([&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
      else
        apply([&](int a, int b) { return keys[size_t(b)] < keys[size_t(a)]; });
      break;
    }
    case kSortDate:
    case kSortDateTime: {
      // Unreadable dates behind every readable one, in their order.
      auto keys = std::vector<double>(size_t(rows));
      auto valid = std::vector<char>(size_t(rows), 0);
      // The date order and today (what an incomplete date takes) once for
      // all rows.
      const bool germanOrder = IsGermanDateFormat();
      const COleDateTime now = COleDateTime::GetCurrentTime();
      for (int r = first; r < rows; ++r) {
        const QString text = GetCellPlainText(column, r);
        // The quick reader serves dates without a time in the German order. Texts it refuses go on
        // to ParseDateInput below.
        if (germanOrder && kind == kSortDate && FullGermanDateKey(text, keys[size_t(r)])) {
          valid[size_t(r)] = 1;
          continue;
        }
        COleDateTime date = ParseDateInput(text, germanOrder, now);
        if (date.GetStatus() != COleDateTime::valid) continue;
        // Cuts off the time of day. The small addend keeps a value that rounding left just under a
        // whole day, such as 44999.9999999999, from falling to the day before.
        double key = std::floor(date.m_dt + 1e-9);
        if (kind == kSortDateTime) {
          // The time is read from the column to the right of the date. An empty one counts as
          // midnight; one that cannot be read leaves the whole row marked as unreadable.
          QString time = GetCellPlainText(column + 1, r).trimmed();
          if (time.isEmpty()) time = QStringLiteral("0:00");
          const COleDateTime t = ParseTimeInput(time, now);
          if (t.GetStatus() != COleDateTime::valid) continue;
          // Takes just the fraction of the day from the time, so 12:00 adds 0.5 to the date's key.
          key += t.m_dt - std::floor(t.m_dt);
        }
        keys[size_t(r)] = key;
        valid[size_t(r)] = 1;
      }
      const bool up = ascending;
      apply([&](int a, int b) {
        // A readable date goes before an unreadable one in both directions. Two unreadable ones
        // compare as equal, which the stable sort turns into their old order.
        if (!valid[size_t(a)] || !valid[size_t(b)]) return valid[size_t(a)] > valid[size_t(b)];
        return up ? keys[size_t(a)] < keys[size_t(b)] : keys[size_t(b)] < keys[size_t(a)];
      });
      break;
    }
    // Other kinds compare the cells as stored, with their formatting groups, not the plain text.
    default: {
      if (ascending)
        apply([&](int a, int b) { return GetCell(column, a) < GetCell(column, b); });
      else
        apply([&](int a, int b) { return GetCell(column, b) < GetCell(column, a); });
    }
  }
  // The cells move to their rows' new places (no copies of the texts).
  std::vector<QString> cells(size_t(m_cells.GetSize()));
  QString* const oldCells = m_cells.begin();
  CStringArray rowTexts;
  const bool hasRowTexts = !m_rowTexts.IsEmpty();
  for (int r = 0; r < rows; ++r) {
    // order holds the rows after the title, so its index is shifted by first; the title row is its
    // own source.
    const int source = r < first ? r : order[size_t(r - first)];
    for (int c = 0; c < m_nColumns; ++c) {
      const qsizetype from = qsizetype(source) * m_nColumns + c;
      const qsizetype to = qsizetype(r) * m_nColumns + c;
      if (from < m_cells.GetSize() && to < qsizetype(cells.size()))
        cells[size_t(to)] = std::move(oldCells[from]);
    }
    if (hasRowTexts) {
      // Row texts are put at the new place of the row they belong to; rows without one need no
      // entry, since GetRowText answers empty for them.
      const QString text = GetRowText(source);
      if (!text.isEmpty()) rowTexts.SetAtGrow(r, text);
    }
  }
  std::move(cells.begin(), cells.end(), m_cells.begin());
  if (hasRowTexts) m_rowTexts.Copy(rowTexts);
}

// --- Printing -------------------------------------------------------------------------------

int CBericht_Tabelle::RowHeight(int row) const {
  // The same 2 units that Measure starts each row with.
  if (row < 0 || row >= int(m_rowHeights.size())) return 2;
  return m_rowHeights[size_t(row)];
}

int CBericht_Tabelle::TableWidth() const {
  return std::accumulate(m_columnWidths.begin(), m_columnWidths.end(), 0);
}

// Fills the column widths, row heights and row text heights in device units from the texts as this
// canvas measures them. Each size starts at a small minimum and grows to its largest cell
// including margins. Without a canvas the old sizes stay.
void CBericht_Tabelle::Measure(ILayoutCanvas* dc) {
  if (!dc) return;
  const int rows = GetRowCount();
  m_rowHeights.assign(size_t(rows), 2);
  m_columnWidths.assign(size_t(m_nColumns), 10);
  m_rowTextHeights.assign(size_t(rows), 0);
  const bool fonts = dc->HasAttributeContext();
  const CBericht* r = GetReport();
  const int baseSize = r ? int(r->GetFontSize()) : 10;
  const CLayoutFont base = ReportFont(FontHeightOfPoints(*dc, baseSize), 400);
  // The width of "0" at the report's font size is the slot in which DrawCell places each character
  // of a right-aligned cell.
  m_nZeroWidth = dc->MeasureText(QStringLiteral("0"), fonts ? &base : nullptr).width();
  for (int row = 0; row < rows; ++row) {
    const QString rowText = GetRowText(row);
    if (!rowText.isEmpty()) {
      // A row text with one line break counts as two lines, each as high as an "A".
      const int lines = int(rowText.count(QLatin1Char('\n'))) + 1;
      m_rowTextHeights[size_t(row)] =
          dc->MeasureText(QStringLiteral("A"), fonts ? &base : nullptr).height() * lines;
    }
    for (int c = 0; c < m_nColumns; ++c) {
      const Markup m = ParseMarkup(GetCell(c, row));
      const CLayoutFont font =
          ReportFont(FontHeightOfPoints(*dc, m.size), m.bold ? 700 : 400, m.italic);
      QString measured = m.text;
      // A numeric text is measured as a row of zeros, "1,5" as "000", because it is drawn in slots
      // of one zero's width and not with the natural widths of its characters.
      if (IsNumericText(measured)) measured = QString(measured.size(), QLatin1Char('0'));
      QSize extent = dc->MeasureText(measured, fonts ? &font : nullptr);
      // Header cells set vertically take their text's length as height and its height as width.
      if (m_nVerticalHeader && row < m_nHeaderRows) extent.transpose();
      int w = extent.width() + m_nMarginLeft + m_nMarginRight;
      int h = extent.height() + m_nMarginTop + m_nMarginBottom;
      if (!rowText.isEmpty()) h *= 2;
      m_columnWidths[size_t(c)] = std::max(m_columnWidths[size_t(c)], w);
      m_rowHeights[size_t(row)] = std::max(m_rowHeights[size_t(row)], h);
    }
  }
}

void CBericht_Tabelle::Draw(ILayoutCanvas* dc) {
  DrawSteps(dc, nullptr);
}

void CBericht_Tabelle::DrawFrom(ILayoutCanvas* dc, const CReportResume& from) {
  DrawSteps(dc, &from);
}

// Draws from the start, or with from set goes on where a resume point was recorded. The point is
// always updated before EnsureSpace and AdvanceY, so that a page ending inside those calls can be
// taken up again without repeating or skipping a row.
void CBericht_Tabelle::DrawSteps(ILayoutCanvas* dc, const CReportResume* from) {
  CBericht* r = GetReport();
  if (!r || !dc) return;
  if (from && from->step >= kTableDone) return;
  // A resumed table takes the old X position from the resume point, since the report's own may
  // have been moved to the fixed position meanwhile.
  const int savedX = from ? from->savedX : r->GetCurrentX();
  if (!from && m_nFixedPosition) {
    const QPoint at = CmToDevice(*dc, m_dPositionX, m_dPositionY);
    r->SetCurrentX(at.x());
    r->SetCurrentY(at.y());
  }
  // The sizes are kept from pass to pass and measured again only when the number of heights does
  // not match the number of rows.
  if (int(m_rowHeights.size()) != GetRowCount()) Measure(dc);
  try {
    const int rows = GetRowCount();
    int row = from ? from->index : 0;
    // A point at kRowDraw, say with index 7, means that row 7 has had its space check, so it is
    // drawn at once. The flag holds for that one row; those after it are checked.
    bool checked = from && from->step == kRowDraw;
    for (; row < rows; ++row) {
      // Leaves without restoring X or marking the table as done, since the rest is drawn from the
      // resume point.
      if (r->StopsAfterPage()) return;
      if (!checked) {
        SetResume(kRowDraw, row, 0, savedX);
        r->EnsureSpace(dc, RowHeight(row), this);
      }
      checked = false;
      DrawRow(row, dc);
      // The row is on the page now, so going on from here starts with the next one.
      SetResume(kRowEnsure, row + 1, 0, savedX);
      r->AdvanceY(dc, RowHeight(row), this);
    }
    r->SetCurrentX(savedX);
    // Recorded before the space after the table is added, so a resumed draw neither draws rows nor
    // adds that space again.
    SetResume(kTableDone, 0, 0, savedX);
    r->AdvanceY(dc, m_nSpaceAfter, this);
  } catch (const CException& e) {
    // A failure ends this table but not the report: X is put back and the message is noted with
    // the job's faults.
    r->SetCurrentX(savedX);
    r->NoteFault(e.GetErrorMessage());
  }
}

// Draws the row text first and then the cells, which DrawCell moves below it. It relies on
// DrawSteps having checked the report and the canvas.
void CBericht_Tabelle::DrawRow(int row, ILayoutCanvas* dc) {
  CBericht* r = GetReport();
  const QString rowText = GetRowText(row);
  if (!rowText.isEmpty() && r->GetCurrentPage() == r->GetPageCounter()) {
    const std::optional<int> height = ReportFontHeight(*dc, r->GetFontSize());
    const CLayoutFont font = ReportFont(height.value_or(0), 400);
    const CLayoutFont* used = height ? &font : nullptr;
    int y = r->GetCurrentY() + m_nMarginTop;
    for (const QString& line : rowText.split(QLatin1Char('\n'))) {
      dc->DrawText(QPoint(r->GetCurrentX() + m_nLeftIndent, y), line, used, LayoutTextAlign::Left);
      y += dc->MeasureText(QStringLiteral("A"), used).height();
    }
  }
  for (int c = 0; c < m_nColumns; ++c) DrawCell(c, row, dc);
}

void CBericht_Tabelle::DrawCell(int column, int row, ILayoutCanvas* dc) {
  CBericht* r = GetReport();
  // Draws only while the report's current page equals its page counter. The position moves on
  // regardless, because the callers advance it and not this method.
  if (!r || !dc || r->GetCurrentPage() != r->GetPageCounter()) return;
  const int x0 = r->GetCurrentX() + m_nLeftIndent;
  int before = 0;
  for (int c = 0; c < column && c < int(m_columnWidths.size()); ++c)
    before += m_columnWidths[size_t(c)];
  const int width = column < int(m_columnWidths.size()) ? m_columnWidths[size_t(column)] : 10;
  const int y = r->GetCurrentY();
  const int rowHeight = RowHeight(row);
  int top = y + m_nMarginTop;
  if (m_nVerticalHeader && row < m_nHeaderRows) top = y + rowHeight + m_nMarginTop;
  if (!GetRowText(row).isEmpty())
    top += m_rowTextHeights.size() > size_t(row) ? m_rowTextHeights[size_t(row)] : 0;
  // Cells start below the row text. With margins of 10 and a row text 150 high, they begin at 10 +
  // 150 + 20 = 180 below the row's top.
  if (!GetRowText(row).isEmpty()) top += m_nMarginTop + m_nMarginBottom;
  const Markup m = ParseMarkup(GetCell(column, row));
  const CLayoutFont font =
      ReportFont(FontHeightOfPoints(*dc, m.size), m.bold ? 700 : 400, m.italic);
  const CLayoutFont* used = dc->HasAttributeContext() ? &font : nullptr;
  const int columnRight = x0 + before + width;
  if (!m.text.isEmpty()) {
    if (IsRightAligned(column, GetCellPlainText(column, row))) {
      // Right-aligned cells are drawn character by character from the last to the first, each
      // centred in its own slot, so that digits stand under each other. With a slot of 80 and a
      // right edge at 1000, the last character is centred at 960 and the one before it at 880. At
      // least 1 keeps the slots moving to the left.
      const int slot = std::max(m_nZeroWidth, 1);
      int slotRight = columnRight - m_nMarginRight;
      for (qsizetype i = m.text.size() - 1; i >= 0; --i) {
        dc->DrawText(QPoint(slotRight - slot / 2, top), QString(m.text[i]), used,
                     LayoutTextAlign::Center);
        slotRight -= slot;
      }
    } else {
      dc->DrawText(QPoint(x0 + before + m_nMarginLeft, top), m.text, used, LayoutTextAlign::Left);
    }
  }
  // Each cell draws the line at its right edge and, from the second row on, the line along the
  // row's top. The first row gets no line above it.
  if (m_nGridLines) {
    if (row > 0) {
      const QPoint line[2] = {QPoint(x0, y), QPoint(x0 + TableWidth(), y)};
      dc->DrawPolyline(line, 2, 0);
    }
    const QPoint line[2] = {QPoint(columnRight, y), QPoint(columnRight, y + rowHeight)};
    dc->DrawPolyline(line, 2, 0);
  }
}

void CBericht_Tabelle::OnNewPage(ILayoutCanvas* dc) {
  CBericht* r = GetReport();
  if (!r || m_nHeaderRows <= 0) return;
  // The header may be set to more rows than the table has, so the count is limited.
  const int rows = std::min(m_nHeaderRows, GetRowCount());
  for (int row = 0; row < rows; ++row) {
    for (int c = 0; c < m_nColumns; ++c) DrawCell(c, row, dc);
    // Passes no entry here, unlike DrawSteps, so this table is not handed on from within its own
    // repeated header.
    r->AdvanceY(dc, RowHeight(row), nullptr);
  }
}

// --- Renderings -----------------------------------------------------------------------------

void CBericht_Tabelle::WriteHtml(CHtmlReportWriter* writer) {
  writer->WriteMarkupLine(QStringLiteral("<table border=1 cellspacing=0>"));
  const int rows = GetRowCount();
  QString out;
  for (int row = 0; row < rows; ++row) {
    out = QStringLiteral("<tr>\r\n");
    for (int c = 0; c < m_nColumns; ++c) {
      const QString plain = GetCellPlainText(c, row);
      // Bold is looked up in the stored cell, because the plain text no longer has its groups.
      const bool bold = GetCell(c, row).contains(QLatin1String("{\\b}"));
      const bool right = IsRightAligned(c, plain);
      out += bold ? QStringLiteral("<td class= \"B_TabTitel\">")
                  : QStringLiteral("<td class= \"B_TabText\">");
      if (right) out += QStringLiteral("<div align=\"right\">");
      AppendEscapedHtml(out, plain, true);
      if (right) out += QStringLiteral("</div>");
      out += QStringLiteral("</td>\r\n");
    }
    out += QStringLiteral("</tr>\r\n");
    // Written row by row, so no more than one row's markup is held in memory.
    writer->WriteRaw(out);
  }
  writer->WriteRaw(QStringLiteral("</table>\r\n"));
}

void CBericht_Tabelle::AppendHtml(QString& out) {
  out += QStringLiteral("<table>");
  const int rows = GetRowCount();
  for (int row = 0; row < rows; ++row) {
    out += QStringLiteral("<tr>");
    // Header cells are used for row 0 only, and only if columns were defined with titles.
    const QString tag = (row == 0 && m_nTitleRow) ? QStringLiteral("th") : QStringLiteral("td");
    for (int c = 0; c < m_nColumns; ++c) {
      const QString plain = GetCellPlainText(c, row);
      const bool bold = GetCell(c, row).contains(QLatin1String("{\\b}"));
      const bool right = IsRightAligned(c, plain);
      const QString text = EscapeHtmlWithBreaks(plain);
      out += QLatin1Char('<') + tag + QLatin1Char('>');
      if (right) out += QStringLiteral("<div align=\"right\">");
      if (right && bold)
        out += QStringLiteral("<b>") + text + QStringLiteral("</b>");
      else
        out += text;
      if (right) out += QStringLiteral("</div>");
      out += QStringLiteral("</") + tag + QLatin1Char('>');
    }
    out += QStringLiteral("</tr>");
  }
  out += QStringLiteral("</table>\n");
}

void CBericht_Tabelle::AppendRtf(QString& out) {
  const CBericht* r = GetReport();
  const QString indent = QString::number(r ? r->GetTextIndent() : 0);
  const int rows = GetRowCount();
  for (int row = 0; row < rows; ++row) {
    // An empty paragraph sets the title row off from the data; it is written before row 1, so a
    // table of titles alone gets none.
    if (m_nTitleRow && row == 1) out += QStringLiteral("\\par ");
    for (int c = 0; c < m_nColumns; ++c)
      out += RtfEscape(GetCellPlainText(c, row)) + QStringLiteral("\\tab ");
    out += QStringLiteral("\\par ");
    const QString rowText = GetRowText(row);
    if (rowText.isEmpty()) continue;
    // Each line of the row text becomes a paragraph of its own. \pard drops earlier paragraph
    // settings before the report's indent is set, and the blank after the number ends the control
    // word.
    for (const QString& line : SplitQuotedFields(rowText, QLatin1Char('\n'), 32000))
      out += QStringLiteral("\\pard\\li") + indent + QLatin1Char(' ') + RtfEscape(line) +
             QStringLiteral("\\par ");
  }
}

// Mode 0 gives columns padded to their widths; any other mode gives cells followed by tabs,
// without padding or indent.
void CBericht_Tabelle::AppendTextLines(CStringArray& lines, int mode) {
  const CBericht* r = GetReport();
  const int reportIndent = r ? r->GetTextIndent() : 0;
  const bool tabs = mode != 0;
  const int rows = GetRowCount();
  for (int row = 0; row < rows; ++row) {
    if (m_nTitleRow && row == 1) lines.Add(QString());
    QString line;
    for (int c = 0; c < m_nColumns; ++c) {
      const QString plain = GetCellPlainText(c, row);
      if (tabs) {
        line += plain + QLatin1Char('\t');
        continue;
      }
      const int width = GetColumnTextWidth(c);
      // With a width of 6, "12" gets four blanks before it if right-aligned and after it
      // otherwise. A width of -6 puts them in front in either case, and 0 leaves the text as it
      // is.
      if (width > 0)
        line += IsRightAligned(c, plain) ? PadLeft(plain, width) : PadRight(plain, width);
      else if (width < 0)
        line += PadLeft(plain, -width);
      else
        line += plain;
      line += QLatin1Char(' ');
    }
    if (m_nTextStartLine > 0) {
      const qsizetype target = qsizetype(m_nTextStartLine) + row;
      while (lines.GetSize() <= target) lines.Add(QString());
      if (tabs)
        lines[target] = line;
      else
        lines[target] = PadRight(lines[target], m_nTextColumn) + Blanks(m_nTextIndent) + line;
    } else {
      lines.Add(tabs ? line : Blanks(m_nTextIndent) + line);
    }
    const QString rowText = GetRowText(row);
    if (rowText.isEmpty()) continue;
    // The lines of a row text use the report's indent, not the table's own.
    for (const QString& extra : SplitQuotedFields(rowText, QLatin1Char('\n'), 32000))
      lines.Add(tabs ? extra : Blanks(reportIndent) + extra);
  }
}
