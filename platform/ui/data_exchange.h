// Data exchange between a host's values and its controls, in either
// direction, as the framework's DDX/DDV routines do. A host's
// DoDataExchange calls these for each control; UpdateData runs it. A value
// that the controls cannot give (no number, too long, out of range) is
// told to the user through the prompt (German text, exclamation icon), the
// control gets the focus with its text selected, and the exchange stops
// with CDataExchangeFailure, which UpdateData turns into false.
#pragma once

#include <QDate>
#include <QString>

#include <exception>

class QWidget;

namespace ui {

class CControlHost;

class CDataExchangeFailure : public std::exception {
 public:
  const char* what() const noexcept override { return "data exchange failed"; }
};

class CDataExchange {
 public:
  CDataExchange(CControlHost* host, bool saveAndValidate);

  // true: controls -> values (with checks); false: values -> controls.
  bool m_bSaveAndValidate;
  CControlHost* m_pHost;

  // The control with the id, remembered as the one a failure focuses.
  // Throws (a programming error: the template lacks it) when it is absent.
  QWidget* PrepareCtrl(int id);
  QWidget* LastControl() const { return m_pLast; }
  // Focuses the last prepared control and throws CDataExchangeFailure.
  [[noreturn]] void Fail();

 private:
  QWidget* m_pLast = nullptr;
};

// The messages (German) shown for refused values.
QString IntegerExpectedMessage();  // "Bitte geben Sie eine ganze Zahl ein."
QString NumberExpectedMessage();   // "Bitte geben Sie eine Zahl ein."
QString IntegerRangeMessage(long long min, long long max);
QString NumberRangeMessage(double min, double max);
QString MaxCharsMessage(int maxChars);

// Text of an edit, a label, a button, a combo box (its edit or the
// selected text) or a date picker (as text).
void DDX_Text(CDataExchange* dx, int id, QString& value);
// Integers: blanks around the digits are allowed, a sign too; anything
// else, or a value beyond the type, is refused.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, unsigned& value);
void DDX_Text(CDataExchange* dx, int id, long long& value);
// Decimal numbers with the given decimal character (no thousands
// separators); the controls get the shortest exact form.
void DDX_Text(CDataExchange* dx, int id, double& value, QChar decimal = QLatin1Char('.'));
// Check box: 0, 1 or 2 (indeterminate).
void DDX_Check(CDataExchange* dx, int id, int& value);
// The checked radio button's index in the group that starts at id (up to
// the next control with GROUP or the end); -1 when none is checked.
void DDX_Radio(CDataExchange* dx, int id, int& value);
// Combo box or list box: the selected index (-1: none).
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
// Combo box: the text; loading selects the first item that starts with the
// text (an editable box shows the text as it is).
void DDX_CBString(CDataExchange* dx, int id, QString& value);
// Date picker: the date (an invalid date loads as today).
void DDX_DateTime(CDataExchange* dx, int id, QDate& value);

// Checks, only when saving: they refer to the control prepared last.
void DDV_MaxChars(CDataExchange* dx, const QString& value, int maxChars);
void DDV_MinMaxInt(CDataExchange* dx, long long value, long long min, long long max);
void DDV_MinMaxDouble(CDataExchange* dx, double value, double min, double max);

}  // namespace ui
