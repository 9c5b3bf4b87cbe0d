/*
 * Parses text expressions, text lists and script titles into node trees and evaluates the trees to
 * strings. Each parse function creates its node, starts the rule with BeginRule and either fills
 * the node or returns null with the parser set back; expressions, lists and titles accept empty
 * input and so always return a node. Evaluation runs down the same tree: an expression joins the
 * texts of its parts and only then replaces the date and time placeholders. Operands from other
 * modules enter through TextOperandHook, a global that parsing reads at each operand.
 */
#include "mero/script/text_expression.h"

#include "mero/script/script_environment.h"
#include "mero/script/script_parser.h"
#include "mero/services/date_utils.h"

TextOperandParseFn TextOperandHook = nullptr;
TitleParseFn TitleHook = nullptr;

namespace {

// The opening quote (a failure recorded when it is missing), then every
// character up to the closing one.
template <class Node>
std::unique_ptr<Node> ParseQuoted(CParser& parser, QChar quote) {
  auto node = std::make_unique<Node>();
  const int saved = BeginRule(parser, *node);
  const QChar opening[] = {quote};
  // Only a missing opening quote fails the rule. Once it has matched, a node is returned even if
  // the closing quote never comes.
  if (!parser.MatchKeyword(QStringView(opening, 1))) return FailRule(parser, saved);
  parser.ReadUntil(node->m_strText, quote);
  return node;
}

template <class Operand, class ParseLiteral>
std::unique_ptr<CTextOperand> ParseQuotedOperand(CParser& parser, ParseLiteral parseLiteral) {
  auto node = std::make_unique<Operand>();
  const int saved = BeginRule(parser, *node);
  node->m_pLiteral = parseLiteral(parser);
  // The literal has already recorded its failure, so this rule is only given back and records none
  // of its own.
  if (!node->m_pLiteral) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CTextOperand> ParseTextOperand(CParser& parser) {
  if (auto operand = ParseQuotedOperand<CQuotedOperand>(parser, ParseTextLiteral)) return operand;
  if (auto operand = ParseQuotedOperand<CApostropheOperand>(parser, ParseApostropheLiteral)) {
    return operand;
  }
  // The hook comes last, so it never sees an operand that starts with one of the two quotes.
  if (TextOperandHook) return TextOperandHook(parser);
  return nullptr;
}

}  // namespace

std::unique_ptr<CTextLiteral> ParseTextLiteral(CParser& parser) {
  return ParseQuoted<CTextLiteral>(parser, u'"');
}

std::unique_ptr<CApostropheLiteral> ParseApostropheLiteral(CParser& parser) {
  return ParseQuoted<CApostropheLiteral>(parser, u'\'');
}

std::unique_ptr<CTextPrimary> ParseTextPrimary(CParser& parser) {
  // Operands that statement modules add may hold text expressions again.
  const CScriptNesting level;
  auto node = std::make_unique<CTextPrimary>();
  const int saved = BeginRule(parser, *node);
  // Nesting that is too deep ends like a missing operand: the enclosing expression stops with the
  // parts it has.
  if (!level.Allowed()) return FailRule(parser, saved);
  node->m_pOperand = ParseTextOperand(parser);
  if (!node->m_pOperand) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CTextExpression> ParseTextExpression(CParser& parser) {
  auto node = std::make_unique<CTextExpression>();
  // The saved position is not kept, because this rule cannot fail and never goes back.
  BeginRule(parser, *node);
  while (auto part = ParseTextPrimary(parser)) {
    node->m_parts.push_back(std::move(part));
    // The "&" is consumed before it is known whether an operand follows, so in "'a' & ;" it is
    // gone although the expression has one part.
    if (!parser.MatchKeyword(u"&")) break;
  }
  return node;
}

std::unique_ptr<CTextList> ParseTextList(CParser& parser) {
  auto node = std::make_unique<CTextList>();
  BeginRule(parser, *node);
  do {
    // The expression may be empty, so each comma adds an element whatever surrounds it: ",," gives
    // three.
    node->m_elements.push_back(ParseTextExpression(parser));
  } while (parser.MatchKeyword(u","));
  return node;
}

std::unique_ptr<CScriptTitle> ParseScriptTitle(CParser& parser) {
  auto node = std::make_unique<CScriptTitle>();
  BeginRule(parser, *node);
  if (auto quoted = ParseQuoted<CQuotedTitle>(parser, u'"')) {
    node->m_pTitle = std::move(quoted);
  } else {
    // The empty title stands in for a missing one, so m_pTitle is set in every parsed title and
    // evaluation needs no null check.
    auto empty = std::make_unique<CEmptyTitle>();
    BeginRule(parser, *empty);
    node->m_pTitle = std::move(empty);
  }
  return node;
}

// --- Evaluation ------------------------------------------------------------------------

QString CQuotedText::EvaluateText(CScriptScope&) const {
  return m_strText;
}

QString CTextOperand::EvaluateText(CScriptScope&) const {
  return QString();
}

QString CQuotedOperand::EvaluateText(CScriptScope& scope) const {
  return m_pLiteral->EvaluateText(scope);
}

QString CApostropheOperand::EvaluateText(CScriptScope& scope) const {
  return m_pLiteral->EvaluateText(scope);
}

QString CTextPrimary::EvaluateText(CScriptScope& scope) const {
  return m_pOperand->EvaluateText(scope);
}

QString CTextExpression::FormatPadded(int number, int width) const {
  QString text = QString::number(number);
  // The sign counts towards the width and the zeros go before it: -5 at width 4 becomes "00-5".
  if (text.size() < width) text.prepend(QString(width - text.size(), QLatin1Char('0')));
  return text;
}

QString CTextExpression::EvaluateText(CScriptScope& scope) const {
  QString text;
  for (const auto& part : m_parts) text += part->EvaluateText(scope);
  // Without a bracket there can be no placeholder, so the clock is not read.
  if (!text.contains(QLatin1Char('['))) return text;
  // One reading serves all placeholders; with several, date and time could fall on different sides
  // of midnight.
  const COleDateTime now = ScriptNow();
  const struct {
    const char* placeholder;
    QString value;
  } replacements[] = {
      {"[DATE]", FormatDate(now)},
      {"[TIME]", FormatTimeOfDay(now)},
      {"[DAY]", FormatPadded(now.GetDay(), 2)},
      {"[MONTH]", FormatPadded(now.GetMonth(), 2)},
      {"[YEAR]", FormatPadded(now.GetYear(), 4)},
      {"[HOUR]", FormatPadded(now.GetHour(), 2)},
      {"[MINUTE]", FormatPadded(now.GetMinute(), 2)},
  };
  for (const auto& replacement : replacements) {
    // Working on the joined text also finds a placeholder that was split over two parts.
    text.replace(QLatin1String(replacement.placeholder), replacement.value, Qt::CaseSensitive);
  }
  return text;
}

QString CTitleText::EvaluateText(CScriptScope&) const {
  return QString();
}

QString CQuotedTitle::EvaluateText(CScriptScope&) const {
  return m_strText;
}

QString CScriptTitle::EvaluateText(CScriptScope& scope) const {
  return m_pTitle->EvaluateText(scope);
}
