/*
 * Turns arithmetic text into a tree of nodes and computes the tree's value. An expression is a
 * chain of terms, a term a chain of factors, and a factor holds one primary, which through
 * brackets or a function leads back to an expression. A rule returns its node, or null with the
 * parser back where the rule began, so that the caller can try the next form. Evaluation follows
 * the same tree: the first operand gives a value, and each step turns the value so far into the
 * next. Three global hooks can add further forms.
 */
#include "mero/script/numeric_expression.h"

#include "mero/script/script_environment.h"
#include "mero/script/script_parser.h"
#include "mero/services/text_utils.h"

#include <climits>
#include <cmath>

// Each hook is asked only after the built-in forms have failed, so it can add a form but not
// replace one. While null it is skipped.
PrimaryParseFn PrimaryHook = nullptr;
MulOperatorParseFn MulOperatorHook = nullptr;
AddOperatorParseFn AddOperatorHook = nullptr;

namespace {

bool StartsWithDigit(const QString& token) {
  return !token.isEmpty() && CParser::IsDigit(token[0]);
}

bool IsAsciiLetter(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// The operator rules below look at their sign or keyword before they
// build their node: every term ends with five operators that do not match,
// and what is never built need not be freed again. Nothing else changes:
// the node takes the position at which the rule began.

// A multiplicative operator: the sign, then its right factor.
template <class Operator>
std::unique_ptr<CMulOperator> ParseFactorOperator(CParser& parser, QStringView sign) {
  const int saved = parser.GetPosition();
  if (!parser.MatchKeyword(sign)) return FailRule(parser, saved);
  auto node = std::make_unique<Operator>();
  node->SetSourcePosition(saved);
  // The right side is one factor, not a term, so *, / and ^ share one rank and work from the left:
  // 8/4/2 is 1 and 2*3^2 is 36.
  node->m_pRight = ParseFactor(parser);
  // A sign without a factor behind it fails the whole operator, so the sign stays unread and the
  // term ends before it.
  if (!node->m_pRight) return GiveBackRule(parser, saved);
  return node;
}

// An additive operator: the sign, then its right term.
template <class Operator>
std::unique_ptr<CAddOperator> ParseTermOperator(CParser& parser, QStringView sign) {
  const int saved = parser.GetPosition();
  if (!parser.MatchKeyword(sign)) return FailRule(parser, saved);
  auto node = std::make_unique<Operator>();
  node->SetSourcePosition(saved);
  // A whole term is read here, so 1+2*3 adds 6 and gives 7.
  node->m_pRight = ParseTerm(parser);
  if (!node->m_pRight) return GiveBackRule(parser, saved);
  return node;
}

// A step holds the operator that matched; it is built once one did.
template <class Step, class Operator>
std::unique_ptr<Step> MakeStep(std::unique_ptr<Operator> op, int position) {
  if (!op) return nullptr;
  auto node = std::make_unique<Step>();
  node->SetSourcePosition(position);
  node->m_pOperator = std::move(op);
  return node;
}

std::unique_ptr<CMulStep> ParseMulStep(CParser& parser) {
  const int saved = parser.GetPosition();
  std::unique_ptr<CMulOperator> op = ParseFactorOperator<CMultiply>(parser, u"*");
  if (!op) op = ParseFactorOperator<CDivide>(parser, u"/");
  if (!op) op = ParseFactorOperator<CPower>(parser, u"^");
  if (!op && MulOperatorHook) op = MulOperatorHook(parser);
  // Covers a hook that moved the parser and then returned null.
  if (!op) parser.SetPosition(saved);
  return MakeStep<CMulStep>(std::move(op), saved);
}

std::unique_ptr<CAddStep> ParseAddStep(CParser& parser) {
  const int saved = parser.GetPosition();
  std::unique_ptr<CAddOperator> op = ParseTermOperator<CPlus>(parser, u"+");
  if (!op) op = ParseTermOperator<CMinus>(parser, u"-");
  if (!op && AddOperatorHook) op = AddOperatorHook(parser);
  if (!op) parser.SetPosition(saved);
  return MakeStep<CAddStep>(std::move(op), saved);
}

std::unique_ptr<CPrimary> ParseNumberPrimary(CParser& parser) {
  const int saved = parser.GetPosition();
  auto number = ParseNumber(parser);
  if (!number) return nullptr;
  auto node = std::make_unique<CNumberPrimary>();
  node->SetSourcePosition(saved);
  node->m_pNumber = std::move(number);
  return node;
}

// keyword "(" expression ")", or "(" expression ")" for an empty keyword.
template <class Primary>
std::unique_ptr<CPrimary> ParseInnerPrimary(CParser& parser, QStringView keyword) {
  const int saved = parser.GetPosition();
  if (!keyword.isEmpty() && !parser.MatchKeyword(keyword)) return FailRule(parser, saved);
  if (!parser.MatchKeyword(u"(")) return FailRule(parser, saved);
  auto node = std::make_unique<Primary>();
  node->SetSourcePosition(saved);
  node->m_pInner = ParseExpression(parser);
  if (!node->m_pInner) return GiveBackRule(parser, saved);
  // In "(1 = 1)" the "=" is met here instead of ")". The rule then gives the bracket back unread,
  // so that it can still be read as a bracketed condition.
  if (!parser.MatchKeyword(u")")) return FailRule(parser, saved);
  return node;
}

// Appends steps while the step rule matches and moves the position on (a
// hook that matched nothing would otherwise repeat for ever).
template <class Step, class ParseStep>
void ParseSteps(CParser& parser, std::vector<std::unique_ptr<Step>>& steps, ParseStep parseStep) {
  for (;;) {
    const int before = parser.GetPosition();
    auto step = parseStep(parser);
    if (!step) return;
    steps.push_back(std::move(step));
    // The test comes after push_back, so a step that moved nothing is kept once and then ends the
    // loop.
    if (parser.GetPosition() == before) return;
  }
}

}  // namespace

// --- Token rules -------------------------------------------------------------------

std::unique_ptr<CIdentifierNode> ParseIdentifier(CParser& parser) {
  auto node = std::make_unique<CIdentifierNode>();
  const int saved = BeginRule(parser, *node);
  parser.ReadToken(node->m_strName);
  const QString& name = node->m_strName;
  if (name.isEmpty() || !(IsAsciiLetter(name[0]) || name[0] == u'_')) {
    return GiveBackRule(parser, saved);
  }
  return node;
}

std::unique_ptr<CIntegerNode> ParseInteger(CParser& parser) {
  auto node = std::make_unique<CIntegerNode>();
  const int saved = BeginRule(parser, *node);
  QString digits;
  parser.ReadToken(digits);
  if (!StartsWithDigit(digits)) return GiveBackRule(parser, saved);
  const double value = TextToDouble(digits);
  // Converting a double beyond the int range is undefined, so larger values stop at INT_MAX:
  // 3000000000 becomes 2147483647.
  node->m_nValue = value >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(value);
  return node;
}

std::unique_ptr<CNumberNode> ParseNumber(CParser& parser) {
  const int saved = parser.GetPosition();
  double sign = 1.0;
  // The sign is part of the number and counts only before digits: 3--2 is 5, while "-(2)" matches
  // no built-in primary.
  if (parser.MatchKeyword(u"-")) {
    sign = -1.0;
  } else {
    parser.MatchKeyword(u"+");
  }
  QString text;
  parser.ReadToken(text);
  if (!StartsWithDigit(text)) return GiveBackRule(parser, saved);
  if (parser.MatchKeyword(u".")) {
    QString fraction;
    parser.ReadToken(fraction);
    // Digits must follow the point: "1." gives the whole number back instead of reading it as 1.
    if (!StartsWithDigit(fraction)) return GiveBackRule(parser, saved);
    text += QLatin1Char('.') + fraction;
  }
  auto node = std::make_unique<CNumberNode>();
  node->SetSourcePosition(saved);
  node->m_dValue = sign * TextToDouble(text);
  return node;
}

// --- Rules ------------------------------------------------------------------------------

std::unique_ptr<CExpression> ParseExpression(CParser& parser) {
  const CScriptNesting level;
  auto node = std::make_unique<CExpression>();
  const int saved = BeginRule(parser, *node);
  // Brackets and functions nest by calling this rule again, so one check here bounds their
  // recursion, and with it that of evaluating and freeing the tree.
  if (!level.Allowed()) return FailRule(parser, saved);
  node->m_pFirst = ParseTerm(parser);
  if (!node->m_pFirst) return GiveBackRule(parser, saved);
  ParseSteps(parser, node->m_steps, ParseAddStep);
  return node;
}

std::unique_ptr<CTerm> ParseTerm(CParser& parser) {
  auto node = std::make_unique<CTerm>();
  const int saved = BeginRule(parser, *node);
  node->m_pFirst = ParseFactor(parser);
  if (!node->m_pFirst) return GiveBackRule(parser, saved);
  ParseSteps(parser, node->m_steps, ParseMulStep);
  return node;
}

std::unique_ptr<CFactor> ParseFactor(CParser& parser) {
  auto node = std::make_unique<CFactor>();
  const int saved = BeginRule(parser, *node);
  node->m_pPrimary = ParsePrimary(parser);
  if (!node->m_pPrimary) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CPrimary> ParsePrimary(CParser& parser) {
  // The forms are tried in this order, the hook last; one that failed has put the parser back, so
  // the next starts at the same place.
  if (auto primary = ParseNumberPrimary(parser)) return primary;
  if (auto primary = ParseInnerPrimary<CParenthesisPrimary>(parser, {})) return primary;
  // SQRT before SQR, so that "SQRT(" is never SQR followed by "T(".
  if (auto primary = ParseInnerPrimary<CSqrtPrimary>(parser, u"SQRT")) return primary;
  if (auto primary = ParseInnerPrimary<CSqrPrimary>(parser, u"SQR")) return primary;
  if (auto primary = ParseInnerPrimary<CAbsPrimary>(parser, u"ABS")) return primary;
  if (auto primary = ParseInnerPrimary<CRndPrimary>(parser, u"RND")) return primary;
  if (PrimaryHook) return PrimaryHook(parser);
  return nullptr;
}

// --- Evaluation ----------------------------------------------------------------------

double CPrimary::Evaluate(CScriptScope&) const {
  return 0.0;
}

double CNumberPrimary::Evaluate(CScriptScope&) const {
  return m_pNumber->m_dValue;
}

CInnerPrimary::CInnerPrimary() = default;
CInnerPrimary::~CInnerPrimary() = default;

double CParenthesisPrimary::Evaluate(CScriptScope& scope) const {
  return m_pInner->Evaluate(scope);
}

double CSqrtPrimary::Evaluate(CScriptScope& scope) const {
  return std::sqrt(m_pInner->Evaluate(scope));
}

double CSqrPrimary::Evaluate(CScriptScope& scope) const {
  // Evaluated once and kept: SQR(RND(6)) squares one draw and does not multiply two.
  const double inner = m_pInner->Evaluate(scope);
  return inner * inner;
}

double CAbsPrimary::Evaluate(CScriptScope& scope) const {
  const double inner = m_pInner->Evaluate(scope);
  return inner >= 0.0 ? inner : -inner;
}

// The order shows when RND is nested: in RND(RND(6)) the outer one takes the first number of the
// sequence.
double CRndPrimary::Evaluate(CScriptScope& scope) const {
  // The draw comes before the inner value.
  const double drawn = ScriptRandom();
  const double inner = m_pInner->Evaluate(scope);
  // For RND(6) a draw of half kScriptRandomMax gives trunc(3) + 1 = 4; draws from 0 to below the
  // maximum give whole numbers from 1 to 6.
  return std::trunc(inner * drawn / kScriptRandomMax) + 1.0;
}

CFactor::CFactor() = default;
CFactor::~CFactor() = default;

double CFactor::Evaluate(CScriptScope& scope) const {
  return m_pPrimary->Evaluate(scope);
}

double CMulOperator::Apply(double, CScriptScope&) const {
  return 0.0;
}

CFactorOperator::CFactorOperator() = default;
CFactorOperator::~CFactorOperator() = default;

double CMultiply::Apply(double left, CScriptScope& scope) const {
  return m_pRight->Evaluate(scope) * left;
}

double CDivide::Apply(double left, CScriptScope& scope) const {
  const double right = m_pRight->Evaluate(scope);
  // Division by zero stops nothing: kScriptErrorValue is an ordinary number to the steps after it,
  // so 5/0+1 is that value plus 1.
  return right == 0.0 ? kScriptErrorValue : left / right;
}

double CPower::Apply(double left, CScriptScope& scope) const {
  // The exponent is evaluated even when the base is negative, so its RND draws happen either way.
  // A negative base is refused for whole exponents too: (-2)^2 is kScriptErrorValue.
  const double exponent = m_pRight->Evaluate(scope);
  return left < 0.0 ? kScriptErrorValue : std::pow(left, exponent);
}

double CMulStep::Apply(double left, CScriptScope& scope) const {
  return m_pOperator->Apply(left, scope);
}

CTerm::CTerm() = default;
CTerm::~CTerm() = default;

double CTerm::Evaluate(CScriptScope& scope) const {
  double value = m_pFirst->Evaluate(scope);
  // The value runs through the steps from left to right: 2*3/4 goes 2, 6, 1.5.
  for (const auto& step : m_steps) value = step->Apply(value, scope);
  return value;
}

double CAddOperator::Apply(double, CScriptScope&) const {
  return 0.0;
}

CTermOperator::CTermOperator() = default;
CTermOperator::~CTermOperator() = default;

double CPlus::Apply(double left, CScriptScope& scope) const {
  return m_pRight->Evaluate(scope) + left;
}

double CMinus::Apply(double left, CScriptScope& scope) const {
  // left already holds the result of everything before this sign, so 10-4-3 ends as 6-3 = 3.
  return left - m_pRight->Evaluate(scope);
}

double CAddStep::Apply(double left, CScriptScope& scope) const {
  return m_pOperator->Apply(left, scope);
}

CExpression::CExpression() = default;
CExpression::~CExpression() = default;

double CExpression::Evaluate(CScriptScope& scope) const {
  double value = m_pFirst->Evaluate(scope);
  // Ranks need no care here, since products already sit inside the terms.
  for (const auto& step : m_steps) value = step->Apply(value, scope);
  return value;
}
