/*
 * Holds script values and converts them between number and text. Scalar variables keep one value,
 * array variables a row reached by index or label, and the base classes supply neutral answers for
 * whatever a derived class does not override. Reading text as a number goes one of two ways:
 * number variables repair the comma when text is written to them, while string variables keep the
 * text and stop at a comma when asked for a number. The scope owns the variables and finds them by
 * name, the newest first.
 */
#include "mero/script/script_variables.h"

#include "mero/services/text_utils.h"

#include <algorithm>

namespace {

// Decimals for numbers stored into string variables and string arrays, which have no decimals
// setting of their own.
constexpr int kTextDecimals = 6;

}  // namespace

double ScriptTextToNumber(const QString& text) {
  // A "," is no part of a number, so reading stops there: the text before
  // it, which holds no ",", reads the same with or without comma repair.
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  // "12,75" is cut to "12" and gives 12; ",5" leaves an empty text and gives 0.
  return TextToDouble(comma < 0 ? text : text.left(comma));
}

double ScriptTextToNumberRepaired(const QString& text) {
  // TextToDouble does the repair itself. "3,5" gives 3.5, but "1.234,5" becomes "1.234.5" and
  // reading ends at the second point, giving 1.234.
  return TextToDouble(text);
}

QString ScriptNumberToText(double value, int decimals) {
  return FormatDecimal(value, decimals, QString());
}

// --- Scalar variables -----------------------------------------------------------

CScriptVariable::~CScriptVariable() = default;

// The base class can be created as it stands, so its operations need bodies; array variables also
// inherit its GetText, GetNumber, SetText and SetNumber.
QString CScriptVariable::GetTypeName() const {
  return QStringLiteral("Abstrakt");
}
QString CScriptVariable::GetText() const {
  return QString();
}
double CScriptVariable::GetNumber() const {
  return 0.0;
}
void CScriptVariable::SetText(const QString&) {}
void CScriptVariable::SetNumber(double) {}

QString CNumberVariable::GetTypeName() const {
  // The name says nothing about the stored value, which is a double. CNumberArrayVariable answers
  // the same name, so it cannot tell a scalar from an array.
  return QStringLiteral("int");
}
QString CNumberVariable::GetText() const {
  // Only the text is limited to the decimals; the value keeps its full precision, so a later
  // SetDecimals can bring further digits to light.
  return ScriptNumberToText(m_dValue, m_nDecimals);
}
double CNumberVariable::GetNumber() const {
  return m_dValue;
}
void CNumberVariable::SetText(const QString& text) {
  m_dValue = ScriptTextToNumberRepaired(text);
}
void CNumberVariable::SetNumber(double value) {
  m_dValue = value;
}

QString CStringVariable::GetTypeName() const {
  return QStringLiteral("string");
}
QString CStringVariable::GetText() const {
  return m_strValue;
}
double CStringVariable::GetNumber() const {
  // The text is read anew on each call, so the stored string stays exactly as it was written.
  return ScriptTextToNumber(m_strValue);
}
void CStringVariable::SetText(const QString& text) {
  m_strValue = text;
}
void CStringVariable::SetNumber(double value) {
  m_strValue = ScriptNumberToText(value, kTextDecimals);
}

// --- Indexed variables ------------------------------------------------------------

void CArrayVariable::Clear() {
  // Derived classes call this after emptying their values. With an old current index of 5 left
  // standing, the next write to kCurrentIndex would grow the emptied row to six elements again.
  m_nCurrentIndex = 0;
}
// CStringArrayVariable overrides none of the label operations, so on a string array reads by label
// end in these neutral answers and writes by label are dropped.
QString CArrayVariable::GetTextAt(int) const {
  return QString();
}
QString CArrayVariable::GetLabelAt(int) const {
  return QString();
}
QString CArrayVariable::GetTextOf(const QString&) const {
  return QString();
}
double CArrayVariable::GetNumberAt(int) const {
  return 0.0;
}
double CArrayVariable::GetNumberOf(const QString&) const {
  return 0.0;
}
void CArrayVariable::SetTextAt(int, const QString&) {}
void CArrayVariable::SetTextOf(const QString&, const QString&) {}
void CArrayVariable::SetNumberAt(int, double) {}
void CArrayVariable::SetNumberOf(const QString&, double) {}
int CArrayVariable::GetCount() const {
  return 0;
}
void CArrayVariable::GetRange(double& lower, double& upper) const {
  lower = 0.0;
  upper = 100.0;
}

QString CNumberArrayVariable::GetTypeName() const {
  return QStringLiteral("int");
}

void CNumberArrayVariable::Clear() {
  // Labels outlive the values: afterwards a known label is still found but reads as 0, and writing
  // to it grows the row back to its old index.
  m_values.clear();
  CArrayVariable::Clear();
}

double CNumberArrayVariable::GetNumberAt(int index) const {
  // With current index 3, an index of -1 reads element 3. Other negative indexes and those past
  // the end give 0, and reading never grows the row.
  const int i = Resolve(index);
  return i >= 0 && static_cast<size_t>(i) < m_values.size() ? m_values[static_cast<size_t>(i)]
                                                            : 0.0;
}

QString CNumberArrayVariable::GetTextAt(int index) const {
  return ScriptNumberToText(GetNumberAt(index), m_nDecimals);
}

QString CNumberArrayVariable::GetLabelAt(int index) const {
  const int i = Resolve(index);
  // Checked against the labels' own length, since values written by index get no label.
  return i >= 0 && static_cast<size_t>(i) < m_labels.size() ? m_labels[static_cast<size_t>(i)]
                                                            : QString();
}

int CNumberArrayVariable::FindLabel(const QString& label) const {
  // With duplicate labels the first one wins. An empty label matches the first element that Append
  // padded without a label.
  const auto found = std::find(m_labels.begin(), m_labels.end(), label);
  return found == m_labels.end() ? -1 : static_cast<int>(found - m_labels.begin());
}

double CNumberArrayVariable::GetNumberOf(const QString& label) const {
  const int found = FindLabel(label);
  // Not GetNumberAt(-1): that would read the current index.
  return found < 0 ? 0.0 : GetNumberAt(found);
}

QString CNumberArrayVariable::GetTextOf(const QString& label) const {
  return ScriptNumberToText(GetNumberOf(label), m_nDecimals);
}

bool CNumberArrayVariable::GrowTo(int index) {
  // Must come before the size arithmetic, which casts the index to an unsigned type. A row of 2
  // values asked for index 4 grows to 5, the new ones 0; a row is never shortened here.
  if (!IsWritable(index)) return false;
  if (m_values.size() < static_cast<size_t>(index) + 1)
    m_values.resize(static_cast<size_t>(index) + 1, 0.0);
  return true;
}

void CNumberArrayVariable::SetTextAt(int index, const QString& text) {
  SetNumberAt(index, ScriptTextToNumberRepaired(text));
}

void CNumberArrayVariable::SetNumberAt(int index, double value) {
  // Resolved first because GrowTo takes -1 for an index outside the row, not for the current one.
  const int i = Resolve(index);
  if (GrowTo(i)) m_values[static_cast<size_t>(i)] = value;
}

void CNumberArrayVariable::Append(const QString& label, double value) {
  m_values.push_back(value);
  // Brings both rows to one length so that the new label shares its value's index. Three
  // unlabelled values plus a new "x" give three empty labels and then "x"; labels left over from a
  // Clear beyond the new length are dropped.
  m_labels.resize(m_values.size());
  m_labels.back() = label;
}

void CNumberArrayVariable::SetTextOf(const QString& label, const QString& text) {
  const int found = FindLabel(label);
  if (found >= 0) {
    // An existing element takes the text with comma repair. Setting a new label to "3,5" therefore
    // stores 3, and setting it to "3,5" again stores 3.5.
    SetTextAt(found, text);
  } else {
    // A new element reads its text as it stands.
    Append(label, ScriptTextToNumber(text));
  }
}

void CNumberArrayVariable::SetNumberOf(const QString& label, double value) {
  const int found = FindLabel(label);
  if (found >= 0) {
    SetNumberAt(found, value);
  } else {
    Append(label, value);
  }
}

int CNumberArrayVariable::GetCount() const {
  return static_cast<int>(m_values.size());
}

void CNumberArrayVariable::GetRange(double& lower, double& upper) const {
  lower = m_dLowerBound;
  upper = m_dUpperBound;
}

int CNumberArrayVariable::CopyTo(CNumberArrayVariable& target) const {
  target.m_nDecimals = m_nDecimals;
  target.m_dUpperBound = m_dUpperBound;
  target.m_dLowerBound = m_dLowerBound;
  target.SetName(GetName());
  target.SetCurrentIndex(GetCurrentIndex());
  const int count = GetCount();
  // Explicit indexes keep the loop independent of the current index just copied. With 2 values
  // here and 5 in the target, the target still has 5 afterwards and the answer is 2.
  for (int i = 0; i < count; ++i) target.SetNumberAt(i, GetNumberAt(i));
  return count;
}

QString CStringArrayVariable::GetTypeName() const {
  return QStringLiteral("string");
}

void CStringArrayVariable::Clear() {
  m_values.clear();
  CArrayVariable::Clear();
}

QString CStringArrayVariable::GetTextAt(int index) const {
  const int i = Resolve(index);
  return i >= 0 && static_cast<size_t>(i) < m_values.size() ? m_values[static_cast<size_t>(i)]
                                                            : QString();
}

double CStringArrayVariable::GetNumberAt(int index) const {
  // An index outside the row yields an empty text and so 0.
  return ScriptTextToNumber(GetTextAt(index));
}

void CStringArrayVariable::SetTextAt(int index, const QString& text) {
  const int i = Resolve(index);
  if (!IsWritable(i)) return;
  // Gaps are filled with empty texts: writing index 3 into an empty row makes four elements.
  if (m_values.size() < static_cast<size_t>(i) + 1) m_values.resize(static_cast<size_t>(i) + 1);
  m_values[static_cast<size_t>(i)] = text;
}

void CStringArrayVariable::SetNumberAt(int index, double value) {
  // The index is passed on unresolved; SetTextAt replaces kCurrentIndex and checks the limits.
  SetTextAt(index, ScriptNumberToText(value, kTextDecimals));
}

int CStringArrayVariable::GetCount() const {
  return static_cast<int>(m_values.size());
}

// --- Scope ------------------------------------------------------------------------------

CScriptScope::~CScriptScope() = default;

CScriptVariable& CScriptScope::AddVariable(std::unique_ptr<CScriptVariable> variable) {
  m_variables.push_back(std::move(variable));
  // Must not be null, as it is dereferenced here. The reference stays valid when more variables
  // are added, because the vector moves only the owning pointers, not the variables.
  return *m_variables.back();
}

CScriptVariable* CScriptScope::FindVariable(const QString& name) const {
  // Searching from the back lets a later declaration hide an earlier one of the same name, which
  // stays owned by the scope.
  for (auto it = m_variables.rbegin(); it != m_variables.rend(); ++it) {
    if ((*it)->GetName() == name) return it->get();
  }
  return nullptr;
}
