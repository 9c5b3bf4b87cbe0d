/*
 * Orders an array of tree entries by the text of one named field. Sorting runs from Sort through
 * SortRange to Compare, which fetches both field texts and passes them to CompareValues; the type
 * bits of the flags decide there whether they are read as text, number, date or time. Texts are
 * converted again for each comparison, so nothing is cached between calls.
 */
#include "mero/framework/property_sort.h"

#include "mero/framework/structure_path.h"
#include "mero/framework/tree_entry.h"
#include "mero/services/text_encoders.h"
#include "platform/mfc/archive.h"
#include "platform/win/codepage.h"

#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cstdlib>
#include <string>

IMPLEMENT_SERIAL(CPropertySort, CObArray, 1)

namespace {

template <class T>
int Order(const T& x, const T& y) {
  if (x == y) return 0;
  return y < x ? 1 : -1;
}

// The text in upper case as Windows-1252 bytes; characters outside the
// code page sort after all of it, by their code.
std::u32string UpperBytes(const QString& text) {
  std::u32string out;
  for (char32_t ch : text.toUpper().toUcs4()) {
    unsigned char byte = 0;
    // Code page bytes stay below 0x100, so the offset keeps other characters behind them: the euro
    // sign becomes 0x80, while U+03A9 becomes 0x4A9.
    out.push_back(UnicodeToCp1252(ch, byte) ? char32_t{byte} : ch + 0x100);
  }
  return out;
}

// Reads as far as the text looks like a number: "12 mm" gives 12. Text without a leading number,
// including empty text, gives 0 and so ties with "0".
double LeadingNumber(const QString& text) {
  const std::string bytes = text.toStdString();
  return std::strtod(bytes.c_str(), nullptr);
}

// The day number of a time of day; invalid when the text is none.
COleDateTime ParseTime(const QString& text) {
  const QString t = text.trimmed();
  const QLocale locale = QLocale::system();
  QTime time;
  for (const QString& format :
       {locale.timeFormat(QLocale::LongFormat), locale.timeFormat(QLocale::ShortFormat),
        QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
    // The first format that fits the whole text wins, so the system's own notation takes
    // precedence over the fixed ones.
    time = QTime::fromString(t, format);
    if (time.isValid()) break;
  }
  COleDateTime result;
  if (!time.isValid() || result.SetTime(time.hour(), time.minute(), time.second()) != 0)
    result.SetStatus(COleDateTime::invalid);
  return result;
}

// Formats without a time part give the start of that day, so a bare date sorts before later times
// on the same day.
COleDateTime ParseDateTime(const QString& text) {
  const QString t = text.trimmed();
  const QLocale locale = QLocale::system();
  QDateTime dateTime;
  for (const QString& format :
       {locale.dateTimeFormat(QLocale::ShortFormat), locale.dateTimeFormat(QLocale::LongFormat),
        locale.dateFormat(QLocale::ShortFormat), QStringLiteral("d.M.yyyy H:mm:ss"),
        QStringLiteral("d.M.yyyy H:mm"), QStringLiteral("d.M.yyyy"),
        QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd")}) {
    dateTime = QDateTime::fromString(t, format);
    if (dateTime.isValid()) break;
  }
  if (!dateTime.isValid()) {
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    return invalid;
  }
  return COleDateTime::FromQDateTime(dateTime);
}

// A text that is no date or time cannot be ordered: it counts as equal to
// everything, so such entries keep their places.
int OrderDates(const COleDateTime& x, const COleDateTime& y) {
  if (x.GetStatus() != COleDateTime::valid || y.GetStatus() != COleDateTime::valid) return 0;
  return Order(x, y);
}

}  // namespace

CPropertySort::CPropertySort() = default;
CPropertySort::~CPropertySort() = default;

int CPropertySort::CompareValues(const QString& x, const QString& y, int type) {
  switch (type & kTypeMask) {
    case kCompareText:
      return Order(UpperBytes(x), UpperBytes(y));
    case kCompareNumber:
      return Order(LeadingNumber(x), LeadingNumber(y));
    case kCompareDate:
      return OrderDates(ParseDateInput(x), ParseDateInput(y));
    case kCompareTime:
      return OrderDates(ParseTime(x), ParseTime(y));
    case kCompareDateTime:
      return OrderDates(ParseDateTime(x), ParseDateTime(y));
    case kCompareDayMonth: {
      const COleDateTime a = ParseDateInput(x);
      const COleDateTime b = ParseDateInput(y);
      if (a.GetStatus() != COleDateTime::valid || b.GetStatus() != COleDateTime::valid) return 0;
      // The year is left out. Since a day is always below 100, the month decides first: 3 January
      // gives 103, 24 December 1224.
      return Order(a.GetMonth() * 100 + a.GetDay(), b.GetMonth() * 100 + b.GetDay());
    }
    default:
      return 0;
  }
}

int CPropertySort::Compare(const CTreeEntry* a, const CTreeEntry* b) const {
  // Swapping the operands reverses the order but leaves ties at 0. Only the local pointers change.
  if (m_nFlags & kReversed) std::swap(a, b);
  const QString x = a ? a->GetFieldValue(m_strFieldName) : QString();
  const QString y = b ? b->GetFieldValue(m_strFieldName) : QString();
  return CompareValues(x, y, m_nFlags);
}

void CPropertySort::Sort() {
  SortRange(0, static_cast<int>(GetSize()));
}

void CPropertySort::SortRange(int first, int count) {
  const int size = static_cast<int>(GetSize());
  if (first < 0 || first >= size || count <= 0) return;
  // Cuts the range at the end of the array: with 10 elements, first 8 and count 5, two are sorted.
  count = std::min(count, size - first);
  CObject** base = begin() + first;
  ShellSort(
      count,
      [&](int i, int j) {
        // The casts are unchecked, so the array must hold only CTreeEntry objects or null.
        return Compare(static_cast<const CTreeEntry*>(base[i]),
                       static_cast<const CTreeEntry*>(base[j])) < 0;
      },
      [&](int i, int j) { std::swap(base[i], base[j]); });
}

// Copies the pointers, not the entries, into a member that each call refills. A later sort shows
// up there only after another call.
const CObArray& CPropertySort::GetPlainView() {
  m_plainView.RemoveAll();
  for (CObject* element : *this) m_plainView.Add(element);
  return m_plainView;
}
