// The text expressions of the script languages: the literals in double
// quotes (CTextLiteral) and in single quotes (CApostropheLiteral), the text
// operands (CTextOperand, CQuotedOperand, CApostropheOperand) and the hook
// point TextOperandHook, CTextPrimary, CTextExpression with its date and
// time placeholders, the text list of the IN comparison (CTextList) and the
// script title (CScriptTitle, CTitleText, CQuotedTitle, CEmptyTitle) with
// the hook point TitleHook.
//
// Grammar:
//   text-expression := [operand { "&" operand }]   (never fails)
//   operand         := '"' any '"' | "'" any "'" | TextOperandHook
//   text-list       := text-expression { "," text-expression }
//   title           := '"' any '"' | nothing
// A literal has no escapes; one without its closing quote is empty and
// runs to the end of the text.
#pragma once

#include "platform/mfc/parser.h"

#include <QString>

#include <memory>
#include <vector>

class CScriptScope;

// A quoted text as it was written between its quotes.
class CQuotedText : public CParserNode {
 public:
  QString EvaluateText(CScriptScope& scope) const;
  QString m_strText;
};

class CTextLiteral : public CQuotedText {};
class CApostropheLiteral : public CQuotedText {};

// A text operand; the operands that statement modules add derive from it.
class CTextOperand : public CParserNode {
 public:
  virtual QString EvaluateText(CScriptScope& scope) const;
};

class CQuotedOperand : public CTextOperand {
 public:
  QString EvaluateText(CScriptScope& scope) const override;
  std::unique_ptr<CTextLiteral> m_pLiteral;
};

class CApostropheOperand : public CTextOperand {
 public:
  QString EvaluateText(CScriptScope& scope) const override;
  std::unique_ptr<CApostropheLiteral> m_pLiteral;
};

class CTextPrimary : public CParserNode {
 public:
  QString EvaluateText(CScriptScope& scope) const;
  std::unique_ptr<CTextOperand> m_pOperand;
};

class CTextExpression : public CParserNode {
 public:
  // The whole number with zeros in front up to the width; a negative
  // number or a longer one is not cut.
  virtual QString FormatPadded(int number, int width) const;
  // The parts joined; when the result holds "[", the placeholders
  // "[DATE]", "[TIME]", "[DAY]", "[MONTH]", "[YEAR]", "[HOUR]" and
  // "[MINUTE]" (exactly, with case) are replaced by one reading of the
  // script clock.
  virtual QString EvaluateText(CScriptScope& scope) const;
  std::vector<std::unique_ptr<CTextPrimary>> m_parts;
};

class CTextList : public CParserNode {
 public:
  std::vector<std::unique_ptr<CTextExpression>> m_elements;
};

class CTitleText : public CParserNode {
 public:
  virtual QString EvaluateText(CScriptScope& scope) const;
};

class CQuotedTitle : public CTitleText {
 public:
  QString EvaluateText(CScriptScope& scope) const override;
  QString m_strText;
};

class CEmptyTitle : public CTitleText {};

class CScriptTitle : public CParserNode {
 public:
  QString EvaluateText(CScriptScope& scope) const;
  std::unique_ptr<CTitleText> m_pTitle;
};

// A double-quoted literal; null (with a failure recorded) when the opening
// quote is missing.
std::unique_ptr<CTextLiteral> ParseTextLiteral(CParser& parser);
std::unique_ptr<CApostropheLiteral> ParseApostropheLiteral(CParser& parser);
// Null when no operand matches.
std::unique_ptr<CTextPrimary> ParseTextPrimary(CParser& parser);
// Never null: without an operand the expression has no parts and only the
// blanks were consumed.
std::unique_ptr<CTextExpression> ParseTextExpression(CParser& parser);
// Never null: one element more than there are commas.
std::unique_ptr<CTextList> ParseTextList(CParser& parser);
// Never null: a quoted title or the empty one.
std::unique_ptr<CScriptTitle> ParseScriptTitle(CParser& parser);

using TextOperandParseFn = std::unique_ptr<CTextOperand> (*)(CParser& parser);
using TitleParseFn = std::unique_ptr<CTitleText> (*)(CParser& parser);

// Consulted after the two quoted operands have failed.
extern TextOperandParseFn TextOperandHook;
// Kept for symmetry with the other hook points; the empty title always
// matches, so the title rule never reaches it.
extern TitleParseFn TitleHook;
