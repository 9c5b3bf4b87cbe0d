/*
 * Moves values between a dialog's controls and its variables, and checks them. m_bSaveAndValidate
 * picks the direction: set, the control is read into the variable; clear, the variable is written
 * to the control. PrepareCtrl remembers the control it finds, and a DDV check reports against that
 * last control, so it must directly follow the DDX call of the same field. A refused input shows a
 * message, sets the focus and ends the pass with a CDataExchangeFailure exception; fields saved
 * earlier in that pass keep their new values.
 */
#include "platform/ui/data_exchange.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/ui/dialog_builder.h"
#include "platform/ui/prompt.h"

namespace ui {

CDataExchange::CDataExchange(CControlHost* host, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pHost(host) {}

// A missing control or host is a programming error, so it throws logic_error rather than the
// exception for refused input. m_pLast changes only on success.
QWidget* CDataExchange::PrepareCtrl(int id) {
  QWidget* control = m_pHost != nullptr ? m_pHost->GetDlgItem(id) : nullptr;
  if (control == nullptr)
    throw std::logic_error("data exchange with a control the template lacks: " +
                           std::to_string(id));
  m_pLast = control;
  return control;
}

// Does not return. In line and plain text edits the whole text is selected, so that typing
// replaces it; with no control prepared yet it only throws.
void CDataExchange::Fail() {
  if (m_pLast != nullptr) {
    m_pLast->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(m_pLast))
      edit->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(m_pLast))
      text->selectAll();
  }
  throw CDataExchangeFailure();
}

QString IntegerExpectedMessage() {
  return QStringLiteral("Bitte geben Sie eine ganze Zahl ein.");
}
QString NumberExpectedMessage() {
  return QStringLiteral("Bitte geben Sie eine Zahl ein.");
}

QString IntegerRangeMessage(long long min, long long max) {
  return QStringLiteral("Bitte geben Sie eine ganze Zahl zwischen %1 und %2 ein.")
      .arg(min)
      .arg(max);
}

QString NumberRangeMessage(double min, double max) {
  return QStringLiteral("Bitte geben Sie eine Zahl zwischen %1 und %2 ein.")
      .arg(QString::number(min, 'g', 15), QString::number(max, 'g', 15));
}

QString MaxCharsMessage(int maxChars) {
  return QStringLiteral("Bitte geben Sie höchstens %1 Zeichen ein.").arg(maxChars);
}

namespace {

// Does not return, since Fail throws. Callers rely on this: they store the value right after the
// call without a return of their own.
void Refuse(CDataExchange* dx, const QString& message) {
  MessageBox(message, MB_OK | MB_ICONEXCLAMATION,
             dx->m_pHost ? dx->m_pHost->HostWidget() : nullptr);
  dx->Fail();
}

// A multi-line edit gives its lines with CR LF, as the texts it edits
// were kept on the platform they came from; loading takes both forms.
QString FromMultiLine(const QString& text) {
  QString out = text;
  // Folding CR LF to LF first keeps existing pairs from growing; replacing LF alone would turn a
  // CR LF in the text into CR CR LF.
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(u'\n', QStringLiteral("\r\n"));
  return out;
}

QString ToMultiLine(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

// Widgets of other classes are read through their Qt properties, text first and then plainText.
// With neither, the invalid QVariant gives an empty string.
QString ControlText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return FromMultiLine(p->toPlainText());
  if (auto* t = qobject_cast<QTextEdit*>(w)) return FromMultiLine(t->toPlainText());
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* d = qobject_cast<QDateTimeEdit*>(w)) return d->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  const QVariant text = w->property("text");
  if (text.isValid()) return text.toString();
  return w->property("plainText").toString();
}

void SetControlText(QWidget* w, const QString& value) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(value);
    e->setCursorPosition(0);
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    p->setPlainText(ToMultiLine(value));
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    t->setPlainText(ToMultiLine(value));
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A list that is not editable can only show its own items: findText answers -1 for a value it
    // lacks, and that clears the selection.
    if (c->isEditable())
      c->setEditText(value);
    else
      c->setCurrentIndex(c->findText(value));
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(value);
  } else if (w->property("text").isValid()) {
    w->setProperty("text", value);
  } else if (w->property("plainText").isValid()) {
    w->setProperty("plainText", value);
  }
}

// Blanks, an optional sign, digits, blanks.
bool ParseInteger(const QString& text, long long min, long long max, long long& value) {
  static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?\\d+)\\s*$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return false;
  bool ok = false;
  // The pattern has already ruled out other characters, so ok is false only for a number beyond
  // long long, such as twenty nines. On failure value stays untouched.
  const long long v = match.captured(1).toLongLong(&ok);
  if (!ok || v < min || v > max) return false;
  value = v;
  return true;
}

template <class T>
void ExchangeInteger(CDataExchange* dx, int id, T& value) {
  QWidget* control = dx->PrepareCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    SetControlText(control, QString::number(value));
    return;
  }
  // The limits of T are the accepted range, so for unsigned both -1 and 4294967296 are refused,
  // and the cast below cannot lose anything.
  long long parsed = 0;
  if (!ParseInteger(ControlText(control), std::numeric_limits<T>::min(),
                    std::numeric_limits<T>::max(), parsed))
    Refuse(dx, IntegerExpectedMessage());
  value = static_cast<T>(parsed);
}

// The radio buttons of the group that starts with the control id.
std::vector<QAbstractButton*> RadioGroup(CDataExchange* dx, int id) {
  std::vector<QAbstractButton*> group;
  const CControlHost* host = dx->m_pHost;
  const DialogTemplate& tmpl = host->Template();
  QWidget* first = dx->PrepareCtrl(id);
  const auto& controls = host->Controls();
  // Controls() and the template's controls are read with the same index, so the two lists must
  // keep the same order. The scan ends before the next control with style::GROUP; the first may
  // carry that style itself, hence j > i. Other controls in between are skipped without being
  // counted: radio, label, radio gives indexes 0 and 1.
  std::size_t i = 0;
  while (i < controls.size() && controls[i] != first) ++i;
  for (std::size_t j = i; j < controls.size(); ++j) {
    if (j > i && tmpl.controls[j].Has(style::GROUP)) break;
    if (auto* radio = qobject_cast<QRadioButton*>(controls[j]))
      group.push_back(radio);
    else if (tmpl.controls[j].kind == ControlKind::RadioButton)
      if (auto* button = qobject_cast<QAbstractButton*>(controls[j])) group.push_back(button);
  }
  return group;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, QString& value) {
  QWidget* control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = ControlText(control);
  else
    SetControlText(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
  ExchangeInteger(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, unsigned& value) {
  ExchangeInteger(dx, id, value);
}
void DDX_Text(CDataExchange* dx, int id, long long& value) {
  ExchangeInteger(dx, id, value);
}

void DDX_Text(CDataExchange* dx, int id, double& value, QChar decimal) {
  QWidget* control = dx->PrepareCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    text.replace(u'.', decimal);
    SetControlText(control, text);
    return;
  }
  QString text = ControlText(control).trimmed();
  // Only the given decimal character counts; a "." beside a "," decimal is
  // refused rather than read as something the user did not mean.
  if (decimal != u'.') {
    if (text.contains(u'.')) Refuse(dx, NumberExpectedMessage());
    text.replace(decimal, u'.');
  }
  static const QRegularExpression pattern(
      QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  bool ok = pattern.match(text).hasMatch();
  const double parsed = ok ? text.toDouble(&ok) : 0.0;
  if (!ok || !std::isfinite(parsed)) Refuse(dx, NumberExpectedMessage());
  value = parsed;
}

// A 2 stands for the partly checked state. Loaded into a box without that third state it becomes
// checked, and so is saved as 1. A control that is not a button leaves value as it is.
void DDX_Check(CDataExchange* dx, int id, int& value) {
  QWidget* control = dx->PrepareCtrl(id);
  auto* button = qobject_cast<QAbstractButton*>(control);
  if (button == nullptr) return;
  auto* box = qobject_cast<QCheckBox*>(button);
  if (dx->m_bSaveAndValidate) {
    if (box != nullptr) {
      value = box->checkState() == Qt::Checked            ? 1
              : box->checkState() == Qt::PartiallyChecked ? 2
                                                          : 0;
    } else {
      value = button->isChecked() ? 1 : 0;
    }
    return;
  }
  if (box != nullptr) {
    box->setCheckState(value == 2 && box->isTristate() ? Qt::PartiallyChecked
                       : value != 0                    ? Qt::Checked
                                                       : Qt::Unchecked);
  } else {
    button->setChecked(value != 0);
  }
}

void DDX_Radio(CDataExchange* dx, int id, int& value) {
  const std::vector<QAbstractButton*> group = RadioGroup(dx, id);
  if (dx->m_bSaveAndValidate) {
    // -1 means that no button of the group is checked.
    value = -1;
    for (std::size_t i = 0; i < group.size(); ++i)
      if (group[i]->isChecked()) {
        value = static_cast<int>(i);
        break;
      }
    return;
  }
  for (std::size_t i = 0; i < group.size(); ++i) {
    QButtonGroup* buttons = group[i]->group();
    const bool exclusive = buttons != nullptr && buttons->exclusive();
    // An exclusive group does not let its checked button be unchecked, so exclusiveness is lifted
    // around the call. Otherwise loading -1, which is meant to clear the group, would leave the
    // old choice standing.
    if (exclusive) buttons->setExclusive(false);
    group[i]->setChecked(static_cast<int>(i) == value);
    if (exclusive) buttons->setExclusive(true);
  }
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  QWidget* control = dx->PrepareCtrl(id);
  // When loading, an index outside the list, such as 5 with three entries, becomes -1 and clears
  // the selection. A control that is neither combo box nor list is left alone.
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    if (dx->m_bSaveAndValidate)
      index = combo->currentIndex();
    else
      combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    if (dx->m_bSaveAndValidate)
      index = list->currentRow();
    else
      list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
  }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  DDX_CBIndex(dx, id, index);
}

void DDX_CBString(CDataExchange* dx, int id, QString& value) {
  QWidget* control = dx->PrepareCtrl(id);
  auto* combo = qobject_cast<QComboBox*>(control);
  if (combo == nullptr) {
    DDX_Text(dx, id, value);
    return;
  }
  if (dx->m_bSaveAndValidate) {
    value = combo->currentText();
    return;
  }
  // Takes the first item that begins with value, ignoring case: with Bonn, Berlin and Bergen,
  // "ber" selects index 1.
  int found = -1;
  for (int i = 0; i < combo->count() && found < 0; ++i)
    if (combo->itemText(i).startsWith(value, Qt::CaseInsensitive)) found = i;
  combo->setCurrentIndex(found);
  // Has to follow setCurrentIndex, which rewrites the edit line when the index changes.
  if (found < 0 && combo->isEditable()) combo->setEditText(value);
}

void DDX_DateTime(CDataExchange* dx, int id, QDate& value) {
  QWidget* control = dx->PrepareCtrl(id);
  auto* edit = qobject_cast<QDateTimeEdit*>(control);
  // An invalid date loads as today, so a field that held no date is saved with today's date unless
  // the user changes it.
  if (edit == nullptr) return;
  if (dx->m_bSaveAndValidate)
    value = edit->date();
  else
    edit->setDate(value.isValid() ? value : QDate::currentDate());
}

void DDV_MaxChars(CDataExchange* dx, const QString& value, int maxChars) {
  QWidget* control = dx->LastControl();
  if (!dx->m_bSaveAndValidate) {
    // Loading limits what the user can type, as the framework does.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
      edit->setMaxLength(std::max(0, maxChars));
    else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit())
      combo->lineEdit()->setMaxLength(std::max(0, maxChars));
    return;
  }
  if (value.size() > maxChars) Refuse(dx, MaxCharsMessage(maxChars));
}

void DDV_MinMaxInt(CDataExchange* dx, long long value, long long min, long long max) {
  if (dx->m_bSaveAndValidate && (value < min || value > max))
    Refuse(dx, IntegerRangeMessage(min, max));
}

void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max) {
  // Written as a negated in-range test so that NaN, for which both comparisons are false, is
  // refused; testing value < min || value > max would let it through.
  if (dx->m_bSaveAndValidate && !(value >= min && value <= max))
    Refuse(dx, NumberRangeMessage(min, max));
}

}  // namespace ui
