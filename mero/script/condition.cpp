#include "mero/script/condition.h"

#include "mero/script/numeric_expression.h"
#include "mero/script/script_parser.h"
#include "mero/script/text_expression.h"
#include "mero/services/text_utils.h"

ComparisonParseFn ComparisonHook = nullptr;
ConnectiveParseFn ConnectiveHook = nullptr;

namespace {

bool IsConditionBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}

// expression operator expression: no failure recorded when the left side
// is missing, one when the operator is; the right side records its own.
template <class Comparison>
std::unique_ptr<CComparison> ParseNumberComparison(CParser& parser, QStringView op) {
  auto node = std::make_unique<Comparison>();
  const int saved = BeginRule(parser, *node);
  node->m_pLeft = ParseExpression(parser);
  if (!node->m_pLeft) return GiveBackRule(parser, saved);
  if (!parser.MatchKeyword(op)) return FailRule(parser, saved);
  node->m_pRight = ParseExpression(parser);
  if (!node->m_pRight) return GiveBackRule(parser, saved);
  return node;
}

// text operator text: the texts never fail.
template <class Comparison>
std::unique_ptr<CComparison> ParseTextComparison(CParser& parser, QStringView op) {
  auto node = std::make_unique<Comparison>();
  const int saved = BeginRule(parser, *node);
  node->m_pLeft = ParseTextExpression(parser);
  if (!parser.MatchKeyword(op)) return FailRule(parser, saved);
  node->m_pRight = ParseTextExpression(parser);
  return node;
}

// keyword "(" condition ")", or "(" condition ")" for an empty keyword.
template <class Comparison>
std::unique_ptr<CComparison> ParseInnerCondition(CParser& parser, QStringView keyword) {
  auto node = std::make_unique<Comparison>();
  const int saved = BeginRule(parser, *node);
  if (!keyword.isEmpty() && !parser.MatchKeyword(keyword)) return FailRule(parser, saved);
  if (!parser.MatchKeyword(u"(")) return FailRule(parser, saved);
  node->m_pInner = ParseCondition(parser);
  if (!node->m_pInner) return GiveBackRule(parser, saved);
  if (!parser.MatchKeyword(u")")) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CComparison> ParseInList(CParser& parser) {
  auto node = std::make_unique<CInList>();
  const int saved = BeginRule(parser, *node);
  node->m_pLeft = ParseTextExpression(parser);
  if (!parser.MatchKeyword(u"IN")) return FailRule(parser, saved);
  if (!parser.MatchKeyword(u"[")) return FailRule(parser, saved);
  node->m_pList = ParseTextList(parser);
  if (!parser.MatchKeyword(u"]")) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CComparison> ParseComparison(CParser& parser) {
  using Rule = std::unique_ptr<CComparison> (*)(CParser&);
  // In this order; ">" before ">=" and "<" before "<=" is no mistake: the
  // shorter operator leaves "=" to the right side, which then fails.
  static constexpr Rule kForms[] = {
      [](CParser& p) { return ParseNumberComparison<CEqual>(p, u"="); },
      [](CParser& p) { return ParseInnerCondition<CBracketCondition>(p, {}); },
      [](CParser& p) { return ParseInnerCondition<CNot>(p, u"NOT"); },
      [](CParser& p) { return ParseNumberComparison<CNotEqual>(p, u"<>"); },
      [](CParser& p) { return ParseNumberComparison<CGreater>(p, u">"); },
      [](CParser& p) { return ParseNumberComparison<CGreaterEqual>(p, u">="); },
      [](CParser& p) { return ParseNumberComparison<CLess>(p, u"<"); },
      [](CParser& p) { return ParseNumberComparison<CLessEqual>(p, u"<="); },
      [](CParser& p) { return ParseTextComparison<CTextEqual>(p, u"$="); },
      [](CParser& p) { return ParseTextComparison<CTextNotEqual>(p, u"$<>"); },
      [](CParser& p) { return ParseTextComparison<CTextSame>(p, u"="); },
      [](CParser& p) { return ParseTextComparison<CTextNotSame>(p, u"<>"); },
      ParseInList,
  };
  for (const Rule form : kForms) {
    if (auto comparison = form(parser)) return comparison;
  }
  if (ComparisonHook) return ComparisonHook(parser);
  return nullptr;
}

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

QString NormaliseConditionText(const QString& text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && IsConditionBlank(text[begin])) ++begin;
  while (end > begin && IsConditionBlank(text[end - 1])) --end;
  return MakeUpperGerman(text.mid(begin, end - begin));
}

std::unique_ptr<CCondition> ParseCondition(CParser& parser) {
  const CScriptNesting level;
  auto node = std::make_unique<CCondition>();
  const int saved = BeginRule(parser, *node);
  if (!level.Allowed()) return FailRule(parser, saved);
  node->m_pFirst = ParseSimpleCondition(parser);
  if (!node->m_pFirst) return GiveBackRule(parser, saved);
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
  return m_pInner->Test(scope) == 0 ? 1 : 0;
}

CInList::CInList() = default;
CInList::~CInList() = default;

int CInList::Test(CScriptScope& scope) const {
  const QString left = NormaliseConditionText(m_pLeft->EvaluateText(scope));
  for (const auto& element : m_pList->m_elements) {
    if (NormaliseConditionText(element->EvaluateText(scope)) == left) return 1;
  }
  return 0;
}

int CSimpleCondition::Test(CScriptScope& scope) const {
  return m_pComparison->Test(scope);
}

int CConnective::Combine(int, CScriptScope&) const {
  return 1;
}

int COr::Combine(int left, CScriptScope& scope) const {
  if (left != 0) return 1;
  return m_pRight->Test(scope) == 1 ? 1 : 0;
}

int CAnd::Combine(int left, CScriptScope& scope) const {
  if (left == 0) return 0;
  return m_pRight->Test(scope);
}

int CConnectiveStep::Combine(int left, CScriptScope& scope) const {
  return m_pConnective->Combine(left, scope);
}

int CCondition::Test(CScriptScope& scope) const {
  const int first = m_pFirst->Test(scope);
  return m_pStep ? m_pStep->Combine(first, scope) : first;
}
