/*
 * Lets the base edit field take a key first and judges the resulting text afterwards. In number
 * fields the new text is checked for its shape and then against the maximum; a refused text is
 * swapped for the one saved before the key, together with caret, selection and bound variables. In
 * date fields the arrow keys and the wheel parse the text, step the part at the caret, write the
 * formatted date back and ask for revalidation. Validate sets the grey hint or the error range,
 * counting days from a "now" that tests can replace.
 */
#include "mero/services/num_date_edit.h"

#include "mero/services/date_utils.h"
#include "mero/services/error_window.h"
#include "mero/services/res_strings.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// An invalid status stands for "no override", so the static starts out invalid and Now() reads the
// clock until a test stores a valid date.
COleDateTime& NowOverride() {
  static COleDateTime now = [] {
    COleDateTime t;
    t.SetStatus(COleDateTime::invalid);
    return t;
  }();
  return now;
}

COleDateTime Now() {
  const COleDateTime& now = NowOverride();
  return now.GetStatus() == COleDateTime::valid ? now : GetCurrentDateTime();
}

}  // namespace

// --- CNumEdit -------------------------------------------------------------------

bool IsNumberFieldText(const QString& input, bool fraction) {
  QString text = input;
  if (text.startsWith(u'+') || text.startsWith(u'-')) text.remove(0, 1);
  // The options' separator, when it is neither "," nor ".", is read as ".".
  const QString separator = GetDecimalSeparator();
  if (fraction && !separator.isEmpty() && separator != QLatin1String(".") &&
      separator != QLatin1String(","))
    text.replace(separator, QStringLiteral("."));
  qsizetype lastMark = -1;
  int dots = 0;
  int commas = 0;
  bool digits = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= u'0' && c <= u'9') {
      digits = true;
      continue;
    }
    if (!fraction || (c != u'.' && c != u',')) return false;
    (c == u'.' ? dots : commas) += 1;
    lastMark = i;
  }
  // Without a mark the digits alone pass, and so do the empty text and a lone sign, so that typing
  // can begin and a field can be emptied.
  if (lastMark < 0) return true;
  // A point alone is no number yet.
  if (!digits) return false;
  // The last mark is the decimal point and stands once; with both kinds
  // the other one groups thousands in front of it.
  const QChar point = text[lastMark];
  // In "1.234,5" the comma is last and stands once, so the text passes; "1,5," has its last mark
  // twice and is refused.
  return (point == u'.' ? dots : commas) == 1;
}

CNumEdit::CNumEdit(QWidget* parent) : CNotifyChangeEdit(parent) {}
CNumEdit::~CNumEdit() = default;

void CNumEdit::OnChar(QKeyEvent* event) {
  // Text, caret and selection must be saved before the base class handles the key, because it
  // changes all three.
  const QString before = text();
  const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
  const int selLength = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
  auto restore = [&] {
    // setText drops the selection and moves the caret to the end, so both are set again after it.
    setText(before);
    if (selLength > 0) {
      setSelection(selStart, selLength);
    } else {
      setCursorPosition(selStart);
    }
    // The bound variables were given the refused text; they follow the
    // restored one again.
    Notifier().DetectChange(before);
    Revalidate();
  };

  CNotifyChangeEdit::OnChar(event);

  const QString now = text();
  if (now == QLatin1String("+") || now == QLatin1String("-")) return;
  if (!IsNumberFieldText(now, !m_bIntegerDisplay)) {
    restore();
    return;
  }
  const double value = ReadDecimalText(now, 0.0);
  // The maximum itself is allowed: with 100 set, "100" stays and "1000" is reported and taken
  // back.
  if (value > m_dMaximum) {
    const QString maximum = m_bIntegerDisplay ? QString::asprintf("%.0f", m_dMaximum)
                                              : QString::asprintf("%.2f", m_dMaximum);
    QString message = LoadResString(153);
    if (message.isEmpty()) message = QStringLiteral("Wert %s zu groß (max. %s)");
    const QString typed = text();
    const qsizetype first = message.indexOf(QLatin1String("%s"));
    if (first >= 0) message.replace(first, 2, typed);
    // The search goes on behind the inserted value, so the maximum fills the second placeholder.
    const qsizetype second = message.indexOf(QLatin1String("%s"), first + typed.size());
    if (second >= 0) message.replace(second, 2, maximum);
    QApplication::beep();
    ReportError(message, QString(), TRUE);
    restore();
  }
}

// --- CDateEdit ------------------------------------------------------------------

CDateEdit::CDateEdit(QWidget* parent) : CNotifyChangeEdit(parent) {}
CDateEdit::~CDateEdit() = default;

void CDateEdit::SetNowForTests(const COleDateTime& now) {
  NowOverride() = now;
}

int CDateEdit::Validate(const QString& text) {
  const COleDateTime date = ParseDateInput(text);
  if (!IsValidDate(date)) {
    // The error range names the first and the last character, both included: "xyz" gives 0 to 2.
    SetErrorStart(0);
    SetErrorEnd(static_cast<int>(text.size()) - 1);
    SetHint(QStringLiteral("(Fehler)"));
    return 0;
  }
  const QString w = FormatDate(date);
  // Whole calendar days from today: the day after tomorrow is +2 at any
  // hour of today.
  const long long d = std::llround((TruncatedDate(date) - TruncatedDate(Now())).GetTotalDays());
  QString v;
  if (d > 0) {
    v = QStringLiteral(" [+%1] ").arg(d);
  } else if (d < 0) {
    v = QStringLiteral(" [%1] ").arg(d);
  }
  const QString weekday = GetWeekdayName(date);
  // A text already in the complete form is not repeated in the hint: two days ahead, "01.12.2011"
  // gives " (Do  [+2] )", while "1.12.2011" also gets the full date.
  if (text != w) {
    SetHint(QStringLiteral(" (") + weekday + QStringLiteral(", ") + w + v + QStringLiteral(")"));
  } else {
    SetHint(QStringLiteral(" (") + weekday + QStringLiteral(" ") + v + QStringLiteral(")"));
  }
  return 1;
}

// In "01.12.2011" the points stand at 2 and 5, so carets 0 and 1 mean the day, 2 to 4 the month
// and 5 onwards the year. With a single point, everything from it on counts as the year.
int DatePartAtCaret(const QString& text, int caret) {
  const qsizetype p1 = text.indexOf(QLatin1Char('.'));
  if (p1 > 0 && caret >= p1) {
    const qsizetype p2 = text.indexOf(QLatin1Char('.'), p1 + 1);
    return p2 >= 0 && caret < p2 ? 1 : 2;
  }
  return 0;
}

COleDateTime StepDateValue(const COleDateTime& date, int part, int direction) {
  if (!IsValidDate(date)) return date;
  int year = date.GetYear();
  int month = date.GetMonth();
  const int day = date.GetDay();
  switch (part) {
    case 1:
      // The wrap over the year end is made for single steps, so direction has to be +1 or -1 here.
      // The day is kept as it is: 31 January plus one month asks for 31 February and comes out
      // invalid.
      if (direction > 0 && month == 12) {
        month = 1;
        ++year;
      } else if (direction < 0 && month == 1) {
        month = 12;
        --year;
      } else {
        month += direction;
      }
      return COleDateTime(year, month, day, date.GetHour(), date.GetMinute(), date.GetSecond());
    case 2:
      return COleDateTime(year + direction, month, day, date.GetHour(), date.GetMinute(),
                          date.GetSecond());
    default:
      // A date counts in whole days, so adding one carries over month and year ends by itself:
      // 01.03.2012 less one day is 29.02.2012.
      return date + static_cast<double>(direction);
  }
}

void CDateEdit::StepDate(int direction) {
  const QString current = text();
  const COleDateTime date = ParseDateInput(current);
  const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
  const int selLength = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
  COleDateTime stepped = date;
  if (IsValidDate(date))
    stepped = StepDateValue(date, DatePartAtCaret(current, selStart), direction);
  setText(FormatDate(stepped));
  if (selLength > 0) {
    setSelection(selStart, selLength);
  } else {
    setCursorPosition(selStart);
  }
}

void CDateEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      // This reads the clock directly, not the tests' "now". setText leaves the caret at the end,
      // so the blank lands behind the date.
      setText(FormatDate(GetCurrentDateTime()));
      CNotifyChangeEdit::keyPressEvent(event);  // the blank is typed as well
      break;
    case Qt::Key_Up:
      StepDate(-1);
      break;
    case Qt::Key_Down:
      StepDate(+1);
      break;
    default:
      CNotifyChangeEdit::keyPressEvent(event);
      return;
  }
  Revalidate();
}

void CDateEdit::wheelEvent(QWheelEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (rect().contains(pos)) {
    // The caret goes to the pointer first, because StepDate picks day, month or year by the caret;
    // qMax keeps the position from falling below 0.
    setCursorPosition(qMax(0, cursorPositionAt(pos) - 1));
  }
  StepDate(event->angleDelta().y() > 0 ? -1 : +1);
  Revalidate();
  event->accept();
}

void CDateEdit::focusInEvent(QFocusEvent* event) {
  CNotifyChangeEdit::focusInEvent(event);
  SetCurrentDateField(this);
}
