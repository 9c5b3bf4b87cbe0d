// The values of the script languages and the variables that hold them:
// CScriptScope (the owner of a script's variables), the scalar variables
// CScriptVariable, CNumberVariable and CStringVariable of command scripts,
// and the indexed variables CArrayVariable, CNumberArrayVariable and
// CStringArrayVariable of drawing and report scripts. Also the two ways a
// text turns into a number.
//
// A number is a double, a text a string. A number becomes text in
// fixed-point notation with the options' decimal separator (FormatDecimal);
// a text becomes a number by the C library's atof rule, either as it
// stands (reading stops at a ",") or with comma repair (every "," read as
// "."). No operation fails.
#pragma once

#include "platform/mfc/parser.h"

#include <QString>

#include <memory>
#include <vector>

// The number at the start of the text, read as it stands: blanks, sign,
// digits, "." and digits, exponent; a "," ends the number; 0 without one.
double ScriptTextToNumber(const QString& text);
// The same after every "," was turned into ".".
double ScriptTextToNumberRepaired(const QString& text);
// Fixed-point with that many decimals and the options' decimal separator.
QString ScriptNumberToText(double value, int decimals);

// A variable without a type: its name and five operations that give
// neutral values and ignore writes.
class CScriptVariable : public CObject {
 public:
  CScriptVariable() = default;
  explicit CScriptVariable(const QString& name) : m_strName(name) {}
  ~CScriptVariable() override;

  const QString& GetName() const { return m_strName; }
  void SetName(const QString& name) { m_strName = name; }

  // "Abstrakt", "int" or "string": the only outside sign of a class.
  virtual QString GetTypeName() const;
  virtual QString GetText() const;
  virtual double GetNumber() const;
  virtual void SetText(const QString& text);
  virtual void SetNumber(double value);

 private:
  QString m_strName;
};

// The NUMBER variable of command scripts: a double shown with its decimals.
class CNumberVariable : public CScriptVariable {
 public:
  static constexpr int kDefaultDecimals = 2;

  CNumberVariable() = default;
  CNumberVariable(const QString& name, int decimals)
      : CScriptVariable(name), m_nDecimals(decimals) {}

  int GetDecimals() const { return m_nDecimals; }
  void SetDecimals(int decimals) { m_nDecimals = decimals; }

  QString GetTypeName() const override;
  QString GetText() const override;
  double GetNumber() const override;
  // With comma repair: "3,5" stores 3.5.
  void SetText(const QString& text) override;
  void SetNumber(double value) override;

 private:
  int m_nDecimals = kDefaultDecimals;
  double m_dValue = 0.0;
};

// The STRING variable of command scripts.
class CStringVariable : public CScriptVariable {
 public:
  CStringVariable() = default;
  explicit CStringVariable(const QString& name) : CScriptVariable(name) {}

  QString GetTypeName() const override;
  QString GetText() const override;
  // Read as it stands: "3,5" gives 3.
  double GetNumber() const override;
  void SetText(const QString& text) override;
  // With six decimals: 2.5 stores "2,500000" with the default separator.
  void SetNumber(double value) override;

 private:
  QString m_strValue;
};

// A row of elements addressed by index (from 0) or by label. Every index
// argument may be kCurrentIndex, which stands for the current index. The
// scalar operations stay those of CScriptVariable. Writing grows the row up
// to the index; an index that is negative, or kMaxElements or more (a
// script could otherwise ask for gigabytes with one statement), lies
// outside the row and the write is ignored.
class CArrayVariable : public CScriptVariable {
 public:
  static constexpr int kCurrentIndex = -1;
  static constexpr int kMaxElements = 1 << 20;

  CArrayVariable() = default;
  explicit CArrayVariable(const QString& name) : CScriptVariable(name) {}

  int GetCurrentIndex() const { return m_nCurrentIndex; }

  virtual void Clear();
  virtual QString GetTextAt(int index) const;
  virtual QString GetLabelAt(int index) const;
  virtual QString GetTextOf(const QString& label) const;
  virtual double GetNumberAt(int index) const;
  virtual double GetNumberOf(const QString& label) const;
  virtual void SetTextAt(int index, const QString& text);
  virtual void SetTextOf(const QString& label, const QString& text);
  virtual void SetNumberAt(int index, double value);
  virtual void SetNumberOf(const QString& label, double value);
  virtual int GetCount() const;
  // The lower bound, then the upper bound (0 and 100 here).
  virtual void GetRange(double& lower, double& upper) const;

 protected:
  // The index with kCurrentIndex replaced by the current index.
  int Resolve(int index) const { return index == kCurrentIndex ? m_nCurrentIndex : index; }
  // True when a write may grow the row to the index.
  static bool IsWritable(int index) { return index >= 0 && index < kMaxElements; }
  void SetCurrentIndex(int index) { m_nCurrentIndex = index; }

 private:
  int m_nCurrentIndex = 0;
};

// The NUMBER variable of drawing and report scripts: values and, apart
// from them and possibly of another length, labels.
class CNumberArrayVariable : public CArrayVariable {
 public:
  CNumberArrayVariable() = default;
  explicit CNumberArrayVariable(const QString& name) : CArrayVariable(name) {}

  int GetDecimals() const { return m_nDecimals; }
  void SetDecimals(int decimals) { m_nDecimals = decimals; }

  QString GetTypeName() const override;
  // Empties the values; the labels stay.
  void Clear() override;
  QString GetTextAt(int index) const override;
  QString GetLabelAt(int index) const override;
  QString GetTextOf(const QString& label) const override;
  double GetNumberAt(int index) const override;
  double GetNumberOf(const QString& label) const override;
  void SetTextAt(int index, const QString& text) override;
  void SetTextOf(const QString& label, const QString& text) override;
  void SetNumberAt(int index, double value) override;
  void SetNumberOf(const QString& label, double value) override;
  int GetCount() const override;
  void GetRange(double& lower, double& upper) const override;
  // Copies decimals, bounds, name and current index, then every value by
  // index; the target's labels and further values stay. Answers the number
  // of values copied.
  virtual int CopyTo(CNumberArrayVariable& target) const;

 private:
  // The first index whose label equals the text exactly; -1 when none.
  int FindLabel(const QString& label) const;
  // The values grown to index + 1 (new ones 0); false for an index outside
  // the row.
  bool GrowTo(int index);
  // A new last element with the value and the label; the labels are set to
  // the number of values.
  void Append(const QString& label, double value);

  int m_nDecimals = 0;
  std::vector<double> m_values;
  std::vector<QString> m_labels;
  double m_dUpperBound = 100.0;
  double m_dLowerBound = 0.0;
};

// The STRING variable of drawing and report scripts: a row of texts.
class CStringArrayVariable : public CArrayVariable {
 public:
  CStringArrayVariable() = default;
  explicit CStringArrayVariable(const QString& name) : CArrayVariable(name) {}

  QString GetTypeName() const override;
  void Clear() override;
  QString GetTextAt(int index) const override;
  // Read as it stands.
  double GetNumberAt(int index) const override;
  void SetTextAt(int index, const QString& text) override;
  void SetNumberAt(int index, double value) override;
  int GetCount() const override;

 private:
  std::vector<QString> m_values;
};

// The node of a script that owns its variables: declarations append, and
// nothing removes single variables; deleting the scope deletes them all.
// The scope of the running script is what every evaluation passes down.
class CScriptScope : public CParserNode {
 public:
  using Variables = std::vector<std::unique_ptr<CScriptVariable>>;

  CScriptScope() = default;
  ~CScriptScope() override;
  CScriptScope(const CScriptScope&) = delete;
  CScriptScope& operator=(const CScriptScope&) = delete;

  virtual Variables& GetVariables() { return m_variables; }
  const Variables& GetVariables() const { return m_variables; }

  // Appends the variable (the scope owns it from now on) and answers it.
  CScriptVariable& AddVariable(std::unique_ptr<CScriptVariable> variable);
  // The newest variable of exactly that name (letter case counts), or null.
  CScriptVariable* FindVariable(const QString& name) const;

 private:
  Variables m_variables;
};
