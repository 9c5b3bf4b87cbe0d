// Number and date fields of the form pages.
//
// CNumEdit refuses characters that would not leave a number ("," and "."
// and the options' decimal separator count as the decimal point; a field
// with integer display takes whole numbers only) and warns, restoring the previous text, when the
// value exceeds its maximum. CDateEdit takes the program's free date input, shows weekday, complete
// date and distance in days in grey behind the text, marks unparsable text invalid, and steps the
// date by day, month or year (the part under the caret) with the arrow keys and the mouse wheel.
#pragma once

#include "mero/services/edit_fields.h"
#include "platform/mfc/datetime.h"

// Whether a number field takes the text as typed so far: an optional sign
// and digits, with fraction one decimal point ("," or "." or the options'
// separator) behind them; with both "," and ".", the earlier kind groups
// thousands ("1.234,5", "1,234.5"). The C library's locale plays no part.
bool IsNumberFieldText(const QString& text, bool fraction);

class CNumEdit : public CNotifyChangeEdit {
 public:
  explicit CNumEdit(QWidget* parent = nullptr);
  ~CNumEdit() override;

  virtual int GetIntegerDisplay() const { return m_bIntegerDisplay; }
  virtual void SetIntegerDisplay(int on) { m_bIntegerDisplay = on; }
  virtual double GetMaximum() const { return m_dMaximum; }
  virtual void SetMaximum(double maximum) { m_dMaximum = maximum; }
  // Kept for the owner; typing never tests it.
  virtual double GetMinimum() const { return m_dMinimum; }
  virtual void SetMinimum(double minimum) { m_dMinimum = minimum; }

 protected:
  void OnChar(QKeyEvent* event) override;

 private:
  int m_bIntegerDisplay = 0;
  double m_dMaximum = 1e20;
  double m_dMinimum = -1e20;
};

class CDateEdit : public CNotifyChangeEdit {
 public:
  explicit CDateEdit(QWidget* parent = nullptr);
  ~CDateEdit() override;

  int Validate(const QString& text) override;
  // Steps the date under the caret: +1 forward, -1 back.
  void StepDate(int direction);

  // "Now" of the hint's day distance; the current time unless a test sets
  // one (an invalid value returns to the current time).
  static void SetNowForTests(const COleDateTime& now);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
};

// The date stepped in the part (0 day, 1 month, 2 year) by direction; an
// impossible day gives an invalid date.
COleDateTime StepDateValue(const COleDateTime& date, int part, int direction);
// The part of a date text under the caret: 0 day, 1 month, 2 year.
int DatePartAtCaret(const QString& text, int caret);
