// The conditions of IF and WHILE: CCondition (one comparison and at most
// one connective), CSimpleCondition, the comparisons (CComparison and its
// numeric, text, bracket, NOT and IN forms), the connectives OR and AND
// (CConnectiveStep, CConnective, COr, CAnd) and the hook points
// ComparisonHook and ConnectiveHook.
//
// Grammar (ordered choice):
//   condition  := comparison [("OR" | "AND" | ConnectiveHook) comparison]
//   comparison := expr "=" expr | "(" condition ")" | "NOT" "(" condition ")"
//               | expr "<>" expr | expr ">" expr | expr ">=" expr
//               | expr "<" expr | expr "<=" expr
//               | text "$=" text | text "$<>" text | text "=" text
//               | text "<>" text | text "IN" "[" text-list "]"
//               | ComparisonHook
// A second connective is no part of a condition: three comparisons need a
// pair in brackets. Texts compare normalised: upper-cased, white space cut
// at both ends. OR and AND do not evaluate their right side when the left
// one decides.
#pragma once

#include "platform/mfc/parser.h"

#include <QString>

#include <memory>

class CExpression;
class CScriptScope;
class CTextExpression;
class CTextList;
class CCondition;

// The text upper-cased (ASCII letters and ä ö ü), with blanks, tabs, line
// ends, vertical tabs and form feeds cut at both ends.
QString NormaliseConditionText(const QString& text);

class CComparison : public CParserNode {
 public:
  // 1 when the comparison holds, else 0.
  virtual int Test(CScriptScope& scope) const;
};

// Two numeric expressions, left evaluated first, compared exactly.
class CNumberComparison : public CComparison {
 public:
  CNumberComparison();
  ~CNumberComparison() override;
  int Test(CScriptScope& scope) const override;
  virtual bool Holds(double left, double right) const = 0;
  std::unique_ptr<CExpression> m_pLeft;
  std::unique_ptr<CExpression> m_pRight;
};

class CEqual : public CNumberComparison {
 public:
  bool Holds(double left, double right) const override { return left == right; }
};
class CNotEqual : public CNumberComparison {
 public:
  bool Holds(double left, double right) const override { return left != right; }
};
class CGreater : public CNumberComparison {
 public:
  bool Holds(double left, double right) const override { return left > right; }
};
class CGreaterEqual : public CNumberComparison {
 public:
  bool Holds(double left, double right) const override { return left >= right; }
};
class CLess : public CNumberComparison {
 public:
  bool Holds(double left, double right) const override { return left < right; }
};
class CLessEqual : public CNumberComparison {
 public:
  bool Holds(double left, double right) const override { return left <= right; }
};

// Two text expressions, left evaluated first, compared normalised.
class CTextComparison : public CComparison {
 public:
  CTextComparison();
  ~CTextComparison() override;
  int Test(CScriptScope& scope) const override;
  // Whether the comparison holds for texts that are (or are not) equal.
  virtual bool HoldsWhenEqual() const = 0;
  std::unique_ptr<CTextExpression> m_pLeft;
  std::unique_ptr<CTextExpression> m_pRight;
};

class CTextEqual : public CTextComparison {
 public:
  bool HoldsWhenEqual() const override { return true; }
};
class CTextNotEqual : public CTextComparison {
 public:
  bool HoldsWhenEqual() const override { return false; }
};
class CTextSame : public CTextComparison {
 public:
  bool HoldsWhenEqual() const override { return true; }
};
class CTextNotSame : public CTextComparison {
 public:
  bool HoldsWhenEqual() const override { return false; }
};

class CBracketCondition : public CComparison {
 public:
  CBracketCondition();
  ~CBracketCondition() override;
  int Test(CScriptScope& scope) const override;
  std::unique_ptr<CCondition> m_pInner;
};

class CNot : public CComparison {
 public:
  CNot();
  ~CNot() override;
  int Test(CScriptScope& scope) const override;
  std::unique_ptr<CCondition> m_pInner;
};

// The left text among the list's elements; the elements are evaluated in
// order up to the first that matches.
class CInList : public CComparison {
 public:
  CInList();
  ~CInList() override;
  int Test(CScriptScope& scope) const override;
  std::unique_ptr<CTextExpression> m_pLeft;
  std::unique_ptr<CTextList> m_pList;
};

class CSimpleCondition : public CParserNode {
 public:
  int Test(CScriptScope& scope) const;
  std::unique_ptr<CComparison> m_pComparison;
};

class CConnective : public CParserNode {
 public:
  // The condition's result from the left result and the right side.
  virtual int Combine(int left, CScriptScope& scope) const;
};

class COr : public CConnective {
 public:
  int Combine(int left, CScriptScope& scope) const override;
  std::unique_ptr<CSimpleCondition> m_pRight;
};

class CAnd : public CConnective {
 public:
  int Combine(int left, CScriptScope& scope) const override;
  std::unique_ptr<CSimpleCondition> m_pRight;
};

class CConnectiveStep : public CParserNode {
 public:
  int Combine(int left, CScriptScope& scope) const;
  std::unique_ptr<CConnective> m_pConnective;
};

class CCondition : public CParserNode {
 public:
  int Test(CScriptScope& scope) const;
  std::unique_ptr<CSimpleCondition> m_pFirst;
  std::unique_ptr<CConnectiveStep> m_pStep;
};

// Null when the text does not begin with a condition; the parser then
// stands where it stood.
std::unique_ptr<CCondition> ParseCondition(CParser& parser);
std::unique_ptr<CSimpleCondition> ParseSimpleCondition(CParser& parser);
std::unique_ptr<CConnectiveStep> ParseConnective(CParser& parser);

using ComparisonParseFn = std::unique_ptr<CComparison> (*)(CParser& parser);
using ConnectiveParseFn = std::unique_ptr<CConnective> (*)(CParser& parser);

extern ComparisonParseFn ComparisonHook;
extern ConnectiveParseFn ConnectiveHook;
