/*
 * Parses script conditions into a tree of nodes and evaluates that tree to an int in which 0 means
 * false. Parsing descends from ParseCondition through ParseSimpleCondition to ParseComparison,
 * which tries one form after another and comes back to ParseCondition for bracketed and negated
 * parts. A form that does not fit returns null with the parser back where the form began, so the
 * next one can start afresh. Test later walks the finished tree and hands the same scope down to
 * the operands. The two hooks are shared state that parsing consults once the built-in forms have
 * failed.
 */
#include "mero/script/condition.h"

#include "mero/script/numeric_expression.h"
#include "mero/script/script_parser.h"
#include "mero/script/text_expression.h"
#include "mero/services/text_utils.h"

// May stay null. It is asked last, so it cannot replace a comparison that a built-in form already
// accepts. On null, ParseSimpleCondition restores the position.
ComparisonParseFn ComparisonHook = nullptr;
// Asked after OR and AND have both failed; null from it means that the condition ends after its
// first part.
ConnectiveParseFn ConnectiveHook = nullptr;

namespace {

// Just these six characters count as blank; a no-break space, for example, stays part of the text.
bool IsConditionBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// The forms of one comparison. The numeric forms all begin with the same
// expression and the text forms with the same text, so each left side is
// parsed once, when the first form that needs it is tried; every form then
// goes on from behind it as if it had parsed it itself (the parse is the
// same each time, and so are the failures it records). Parsing it once per
// form instead made a bracketed condition cost the square of its nesting
// eleven times over.
class CComparisonForms {
 public:
  // The start is taken from the parser here, and the first call of Number parses from the current
  // position, so nothing may move the parser in between.
  explicit CComparisonForms(CParser& parser) : m_parser(parser), m_nStart(parser.GetPosition()) {}

  // expression operator expression: no failure recorded when the left
  // side is missing, one when the operator is; the right side records its
  // own.
  template <class Comparison>
  std::unique_ptr<CComparison> Number(QStringView op) {
    if (!m_bNumberParsed) {
      m_parser.SkipBlanks();
      m_pNumber = ParseExpression(m_parser);
      m_nNumberEnd = m_parser.GetPosition();
      m_bNumberParsed = true;
    }
    // A missing left side is remembered too, so the later numeric forms give up here without
    // parsing again.
    if (!m_pNumber) return GiveBackRule(m_parser, m_nStart);
    // The form tried before has gone back to the start, so the parser must jump behind the left
    // side again before it looks for the operator.
    m_parser.SetPosition(m_nNumberEnd);
    if (!m_parser.MatchKeyword(op)) return FailRule(m_parser, m_nStart);
    auto right = ParseExpression(m_parser);
    if (!right) return GiveBackRule(m_parser, m_nStart);
    auto node = std::make_unique<Comparison>();
    node->SetSourcePosition(m_nStart);
    // The left side is given away only once the whole form has matched. After that this object can
    // serve no further numeric form, so the caller must stop at the first success.
    node->m_pLeft = std::move(m_pNumber);
    node->m_pRight = std::move(right);
    return node;
  }

  // text operator text: the texts never fail.
  template <class Comparison>
  std::unique_ptr<CComparison> Text(QStringView op) {
    if (!MatchAfterText(op)) return FailRule(m_parser, m_nStart);
    auto node = std::make_unique<Comparison>();
    node->SetSourcePosition(m_nStart);
    node->m_pLeft = std::move(m_pText);
    node->m_pRight = ParseTextExpression(m_parser);
    return node;
  }

  // text "IN" "[" text-list "]".
  std::unique_ptr<CComparison> InList() {
    if (!MatchAfterText(u"IN")) return FailRule(m_parser, m_nStart);
    if (!m_parser.MatchKeyword(u"[")) return FailRule(m_parser, m_nStart);
    auto list = ParseTextList(m_parser);
    if (!m_parser.MatchKeyword(u"]")) return FailRule(m_parser, m_nStart);
    auto node = std::make_unique<CInList>();
    node->SetSourcePosition(m_nStart);
    // Moved out last, because a missing bracket must leave the text in place.
    node->m_pLeft = std::move(m_pText);
    node->m_pList = std::move(list);
    return node;
  }

  // Lets the comparison hook read from the start of the comparison.
  void GiveBack() { m_parser.SetPosition(m_nStart); }

 private:
  // The left text, then the operator behind it.
  bool MatchAfterText(QStringView op) {
    if (!m_pText) {
      m_parser.SetPosition(m_nStart);
      m_parser.SkipBlanks();
      m_pText = ParseTextExpression(m_parser);
      m_nTextEnd = m_parser.GetPosition();
    }
    m_parser.SetPosition(m_nTextEnd);
    return m_parser.MatchKeyword(op);
  }

  CParser& m_parser;
  const int m_nStart;
  // A flag of its own, since a null m_pNumber can also mean that the parse was tried and found no
  // expression.
  bool m_bNumberParsed = false;
  std::unique_ptr<CExpression> m_pNumber;
  int m_nNumberEnd = 0;
  std::unique_ptr<CTextExpression> m_pText;
  int m_nTextEnd = 0;
};

// keyword "(" condition ")", or "(" condition ")" for an empty keyword.
template <class Comparison>
std::unique_ptr<CComparison> ParseInnerCondition(CParser& parser, QStringView keyword) {
  auto node = std::make_unique<Comparison>();
  const int saved = BeginRule(parser, *node);
  // An empty keyword skips the match and leaves the plain bracket form. With NOT, the bracket
  // after it is still required by this form.
  if (!keyword.isEmpty() && !parser.MatchKeyword(keyword)) return FailRule(parser, saved);
  if (!parser.MatchKeyword(u"(")) return FailRule(parser, saved);
  node->m_pInner = ParseCondition(parser);
  if (!node->m_pInner) return GiveBackRule(parser, saved);
  if (!parser.MatchKeyword(u")")) return FailRule(parser, saved);
  return node;
}

// The first form that fits wins. For "5 >= 3", the ">" form matches its operator, fails on the
// right side "= 3" and goes back; the ">=" form then starts again behind the 5 and succeeds.
std::unique_ptr<CComparison> ParseComparison(CParser& parser) {
  CComparisonForms forms(parser);
  // In this order; ">" before ">=" and "<" before "<=" is no mistake: the
  // shorter operator leaves "=" to the right side, which then fails.
  if (auto comparison = forms.Number<CEqual>(u"=")) return comparison;
  if (auto comparison = ParseInnerCondition<CBracketCondition>(parser, {})) return comparison;
  if (auto comparison = ParseInnerCondition<CNot>(parser, u"NOT")) return comparison;
  if (auto comparison = forms.Number<CNotEqual>(u"<>")) return comparison;
  if (auto comparison = forms.Number<CGreater>(u">")) return comparison;
  if (auto comparison = forms.Number<CGreaterEqual>(u">=")) return comparison;
  if (auto comparison = forms.Number<CLess>(u"<")) return comparison;
  if (auto comparison = forms.Number<CLessEqual>(u"<=")) return comparison;
  if (auto comparison = forms.Text<CTextEqual>(u"$=")) return comparison;
  if (auto comparison = forms.Text<CTextNotEqual>(u"$<>")) return comparison;
  if (auto comparison = forms.Text<CTextSame>(u"=")) return comparison;
  if (auto comparison = forms.Text<CTextNotSame>(u"<>")) return comparison;
  if (auto comparison = forms.InList()) return comparison;
  forms.GiveBack();
  if (ComparisonHook) return ComparisonHook(parser);
  return nullptr;
}

// A keyword without a usable right side gives the keyword back as well, so whoever parses next
// finds it unread.
template <class Connective>
std::unique_ptr<CConnective> ParseConnectiveForm(CParser& parser, QStringView keyword) {
  auto node = std::make_unique<Connective>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(keyword)) return FailRule(parser, saved);
  node->m_pRight = ParseSimpleCondition(parser);
  if (!node->m_pRight) return GiveBackRule(parser, saved);
  return node;
}

}  // namespace

// Makes text comparisons ignore case and outer blanks: " abc " and "ABC" become equal, while
// blanks inside the text still count. Text of nothing but blanks becomes empty, as the second loop
// stops at begin.
QString NormaliseConditionText(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsConditionBlank(text[begin])) ++begin;
  while (end > begin && IsConditionBlank(text[end - 1])) --end;
  return MakeUpperGerman(text.mid(begin, end - begin));
}

std::unique_ptr<CCondition> ParseCondition(CParser& parser) {
  // Must live for the whole call: brackets and NOT come back into this function, and the level is
  // what bounds that recursion.
  const CScriptNesting level;
  auto node = std::make_unique<CCondition>();
  const int saved = BeginRule(parser, *node);
  if (!level.Allowed()) return FailRule(parser, saved);
  node->m_pFirst = ParseSimpleCondition(parser);
  if (!node->m_pFirst) return GiveBackRule(parser, saved);
  // Null is no failure here; the condition then consists of its first part alone.
  node->m_pStep = ParseConnective(parser);
  return node;
}

std::unique_ptr<CSimpleCondition> ParseSimpleCondition(CParser& parser) {
  auto node = std::make_unique<CSimpleCondition>();
  const int saved = BeginRule(parser, *node);
  node->m_pComparison = ParseComparison(parser);
  if (!node->m_pComparison) return GiveBackRule(parser, saved);
  return node;
}

// Reads one connective, whose right side is a simple condition. In "a OR b AND c" the built-in
// forms stop before AND and leave it to the caller; a longer chain needs brackets, as in "(a OR b)
// AND c".
std::unique_ptr<CConnectiveStep> ParseConnective(CParser& parser) {
  auto node = std::make_unique<CConnectiveStep>();
  const int saved = BeginRule(parser, *node);
  node->m_pConnective = ParseConnectiveForm<COr>(parser, u"OR");
  if (!node->m_pConnective) node->m_pConnective = ParseConnectiveForm<CAnd>(parser, u"AND");
  if (!node->m_pConnective && ConnectiveHook) node->m_pConnective = ConnectiveHook(parser);
  if (!node->m_pConnective) return GiveBackRule(parser, saved);
  return node;
}

// --- Evaluation ----------------------------------------------------------------------

int CComparison::Test(CScriptScope&) const {
  // A comparison that does not override this counts as false.
  return 0;
}

CNumberComparison::CNumberComparison() = default;
CNumberComparison::~CNumberComparison() = default;

int CNumberComparison::Test(CScriptScope& scope) const {
  const double left = m_pLeft->Evaluate(scope);
  const double right = m_pRight->Evaluate(scope);
  return Holds(left, right) ? 1 : 0;
}

CTextComparison::CTextComparison() = default;
CTextComparison::~CTextComparison() = default;

int CTextComparison::Test(CScriptScope& scope) const {
  const QString left = NormaliseConditionText(m_pLeft->EvaluateText(scope));
  const QString right = NormaliseConditionText(m_pRight->EvaluateText(scope));
  // One test serves both kinds: equal texts give 1 when HoldsWhenEqual is true and 0 when it is
  // false, and differing texts the reverse.
  return (left == right) == HoldsWhenEqual() ? 1 : 0;
}

CBracketCondition::CBracketCondition() = default;
CBracketCondition::~CBracketCondition() = default;

int CBracketCondition::Test(CScriptScope& scope) const {
  return m_pInner->Test(scope);
}

CNot::CNot() = default;
CNot::~CNot() = default;

int CNot::Test(CScriptScope& scope) const {
  // Any value other than 0 counts as true and becomes 0.
  return m_pInner->Test(scope) == 0 ? 1 : 0;
}

CInList::CInList() = default;
CInList::~CInList() = default;

int CInList::Test(CScriptScope& scope) const {
  const QString left = NormaliseConditionText(m_pLeft->EvaluateText(scope));
  // Elements are evaluated in order up to the first match, so later ones may never be evaluated.
  // An empty list gives 0.
  for (const auto& element : m_pList->m_elements) {
    if (NormaliseConditionText(element->EvaluateText(scope)) == left) return 1;
  }
  return 0;
}

int CSimpleCondition::Test(CScriptScope& scope) const {
  return m_pComparison->Test(scope);
}

// Without an override the result is true, whatever the left side was.
int CConnective::Combine(int, CScriptScope&) const {
  return 1;
}

// The right side is not evaluated when the left is already true. Any nonzero left value counts,
// but the right side must give exactly 1.
int COr::Combine(int left, CScriptScope& scope) const {
  if (left != 0) return 1;
  return m_pRight->Test(scope) == 1 ? 1 : 0;
}

// A false left side skips the right one; otherwise the right side's value is passed on unchanged.
int CAnd::Combine(int left, CScriptScope& scope) const {
  if (left == 0) return 0;
  return m_pRight->Test(scope);
}

int CConnectiveStep::Combine(int left, CScriptScope& scope) const {
  return m_pConnective->Combine(left, scope);
}

// For "1 = 2 OR 3 > 2" the first part gives 0, the step then tests the right side, and the result
// is 1.
int CCondition::Test(CScriptScope& scope) const {
  const int first = m_pFirst->Test(scope);
  return m_pStep ? m_pStep->Combine(first, scope) : first;
}
