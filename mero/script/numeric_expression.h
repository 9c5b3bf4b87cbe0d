// The numeric expressions of the script languages: the token nodes
// (CIdentifierNode, CIntegerNode, CNumberNode), the primaries (CPrimary,
// CNumberPrimary, CParenthesisPrimary and the functions SQRT, SQR, ABS and
// RND), factors, terms with their multiplicative steps and operators
// (CMulStep, CMultiply, CDivide, CPower), expressions with their additive
// steps and operators (CAddStep, CPlus, CMinus), the parse functions and
// the hook points PrimaryHook, MulOperatorHook and AddOperatorHook.
//
// Grammar (ordered choice; every rule follows the parser framework's rule
// pattern, see platform/mfc/parser.h):
//   expression := term { ("+" | "-" | AddOperatorHook) term }
//   term       := factor { ("*" | "/" | "^" | MulOperatorHook) factor }
//   factor     := primary
//   primary    := number | "(" expression ")" | "SQRT(" .. ")" | "SQR(" .. ")"
//               | "ABS(" .. ")" | "RND(" .. ")" | PrimaryHook
//   number     := ["-" | "+"] digits ["." digits]
// "^" binds like "*" and "/", every operator associates to the left, and a
// minus sign belongs to a number literal only. Evaluation never fails: a
// division by zero and a negative base of "^" give kScriptErrorValue.
//
// A hook point holds one parse function or none. An installer keeps the
// function it replaces and calls it when its own forms do not match, so
// that installers chain, the last installed tried first.
#pragma once

#include "platform/mfc/parser.h"

#include <QString>

#include <memory>
#include <vector>

class CScriptScope;

// The result of a division by zero and of a negative base of "^".
inline constexpr double kScriptErrorValue = 99999999999.0;

// --- Token nodes ---------------------------------------------------------------

class CIdentifierNode : public CParserNode {
 public:
  QString m_strName;
};

class CIntegerNode : public CParserNode {
 public:
  int m_nValue = 0;
};

class CNumberNode : public CParserNode {
 public:
  double m_dValue = 0.0;
};

// A name: a token that begins with a letter A-Z, a-z or "_". Keywords are
// not reserved. Records no failure.
std::unique_ptr<CIdentifierNode> ParseIdentifier(CParser& parser);
// A run of digits, read as a decimal whole number (beyond the range of an
// int it stays at the nearest end). No sign. Records no failure.
std::unique_ptr<CIntegerNode> ParseInteger(CParser& parser);
// ["-" | "+"] digits ["." digits], blanks allowed between the parts, no
// exponent. Records no failure.
std::unique_ptr<CNumberNode> ParseNumber(CParser& parser);

// --- Expression nodes ------------------------------------------------------------

class CExpression;
class CFactor;
class CTerm;

class CPrimary : public CParserNode {
 public:
  virtual double Evaluate(CScriptScope& scope) const;
};

class CNumberPrimary : public CPrimary {
 public:
  double Evaluate(CScriptScope& scope) const override;
  std::unique_ptr<CNumberNode> m_pNumber;
};

// A primary with one inner expression: parentheses and the functions.
class CInnerPrimary : public CPrimary {
 public:
  CInnerPrimary();
  ~CInnerPrimary() override;
  std::unique_ptr<CExpression> m_pInner;
};

class CParenthesisPrimary : public CInnerPrimary {
 public:
  double Evaluate(CScriptScope& scope) const override;
};

class CSqrtPrimary : public CInnerPrimary {
 public:
  double Evaluate(CScriptScope& scope) const override;
};

class CSqrPrimary : public CInnerPrimary {
 public:
  double Evaluate(CScriptScope& scope) const override;
};

class CAbsPrimary : public CInnerPrimary {
 public:
  double Evaluate(CScriptScope& scope) const override;
};

// A whole number from 1 to the inner value (one more when the generator
// gives its largest draw): trunc(x * r / 32767) + 1.
class CRndPrimary : public CInnerPrimary {
 public:
  double Evaluate(CScriptScope& scope) const override;
};

class CFactor : public CParserNode {
 public:
  CFactor();
  ~CFactor() override;
  double Evaluate(CScriptScope& scope) const;
  std::unique_ptr<CPrimary> m_pPrimary;
};

class CMulOperator : public CParserNode {
 public:
  virtual double Apply(double left, CScriptScope& scope) const;
};

// A multiplicative operator with its right factor.
class CFactorOperator : public CMulOperator {
 public:
  CFactorOperator();
  ~CFactorOperator() override;
  std::unique_ptr<CFactor> m_pRight;
};

class CMultiply : public CFactorOperator {
 public:
  double Apply(double left, CScriptScope& scope) const override;
};

class CDivide : public CFactorOperator {
 public:
  double Apply(double left, CScriptScope& scope) const override;
};

class CPower : public CFactorOperator {
 public:
  double Apply(double left, CScriptScope& scope) const override;
};

class CMulStep : public CParserNode {
 public:
  double Apply(double left, CScriptScope& scope) const;
  std::unique_ptr<CMulOperator> m_pOperator;
};

class CTerm : public CParserNode {
 public:
  CTerm();
  ~CTerm() override;
  double Evaluate(CScriptScope& scope) const;
  std::unique_ptr<CFactor> m_pFirst;
  std::vector<std::unique_ptr<CMulStep>> m_steps;
};

class CAddOperator : public CParserNode {
 public:
  virtual double Apply(double left, CScriptScope& scope) const;
};

// An additive operator with its right term.
class CTermOperator : public CAddOperator {
 public:
  CTermOperator();
  ~CTermOperator() override;
  std::unique_ptr<CTerm> m_pRight;
};

class CPlus : public CTermOperator {
 public:
  double Apply(double left, CScriptScope& scope) const override;
};

class CMinus : public CTermOperator {
 public:
  double Apply(double left, CScriptScope& scope) const override;
};

class CAddStep : public CParserNode {
 public:
  double Apply(double left, CScriptScope& scope) const;
  std::unique_ptr<CAddOperator> m_pOperator;
};

class CExpression : public CParserNode {
 public:
  CExpression();
  ~CExpression() override;
  double Evaluate(CScriptScope& scope) const;
  std::unique_ptr<CTerm> m_pFirst;
  std::vector<std::unique_ptr<CAddStep>> m_steps;
};

// --- Parse functions and hook points --------------------------------------------

// Null when the text does not begin with an expression; the parser then
// stands where it stood.
std::unique_ptr<CExpression> ParseExpression(CParser& parser);
std::unique_ptr<CTerm> ParseTerm(CParser& parser);
std::unique_ptr<CFactor> ParseFactor(CParser& parser);
std::unique_ptr<CPrimary> ParsePrimary(CParser& parser);

using PrimaryParseFn = std::unique_ptr<CPrimary> (*)(CParser& parser);
using MulOperatorParseFn = std::unique_ptr<CMulOperator> (*)(CParser& parser);
using AddOperatorParseFn = std::unique_ptr<CAddOperator> (*)(CParser& parser);

// Consulted after every built-in alternative of their rule has failed.
extern PrimaryParseFn PrimaryHook;
extern MulOperatorParseFn MulOperatorHook;
extern AddOperatorParseFn AddOperatorHook;
