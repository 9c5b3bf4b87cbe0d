// The page-frame scripts of reports: the parsed script CReportScript (a
// CScriptScope with the page values as variables), its statements
// (CReportStatement holding one CReportStatementNode: CReportLine,
// CReportBar, CReportBitmap, CReportRightText, CReportText, CReportBlock,
// CReportRepeat, CReportWhile, CReportIf with CReportElse,
// CReportNumberDecl with CReportDecimals, CReportStringDecl,
// CReportTextAssign, CReportNumberAssign), the parse function
// ParseReportScript with the hook point ReportStatementHook, and
// CReportLoopException, which ends a run whose loops do not end.
//
//   script    := "SCRIPT" "(" title ")" statement* "END"
//   statement := "LINE" expr "(" expr "," expr ")" "-" "(" expr "," expr ")"
//                       "RGB" "(" expr "," expr "," expr ")" ";"
//              | "BAR" "(" expr "," expr ")" "-" "(" expr "," expr ")"
//                      "RGB" "(" expr "," expr "," expr ")" ";"
//              | "BITMAP" text "(" expr "," expr ")" "-" "(" expr "," expr ")" ";"
//              | ("LTEXT" | "TEXT") expr "(" expr "," expr ")" text
//                      "RGB" "(" expr "," expr "," expr ")" ";"
//              | "{" statement* "}" | "REPEAT" expr "TIMES" statement
//              | "WHILE" condition "DO" statement
//              | "IF" condition "THEN" statement ["ELSE" statement]
//              | "NUMBER" id [":" integer] ";" | "STRING" id ";"
//              | id "$=" text ";" | id "=" expr ";" | ReportStatementHook
//
// A script is drawn in script units: every coordinate and extent is
// multiplied by the scale (device units per script unit) and cut toward
// zero; pen widths, font sizes and colour components are not scaled. Each
// colour component counts with its low eight bits (256 is 0, -1 is 255).
// Variables are read and written at their element 0. Assignments reach
// only the script's own variables; a name that none has is left alone (its
// value is not evaluated).
#pragma once

#include "mero/script/script_variables.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/parser.h"

#include <QString>

#include <memory>
#include <vector>

class CCondition;
class CExpression;
class CIdentifierNode;
class CIntegerNode;
class CReportScript;
class CScriptTitle;
class CTextExpression;
class ILayoutCanvas;

// The loops of one run passed kMaxLoopPasses times: the run ends, with a
// German message for the user that names the line of the loop.
class CReportLoopException : public CException {
 public:
  using CException::CException;
};

// --- Statements -------------------------------------------------------------------

class CReportStatementNode : public CParserNode {
 public:
  virtual void Execute(ILayoutCanvas& canvas, CReportScript& script);
};

class CReportStatement : public CParserNode {
 public:
  CReportStatement();
  ~CReportStatement() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script);
  std::unique_ptr<CReportStatementNode> m_pNode;
};

using CReportStatementList = std::vector<std::unique_ptr<CReportStatement>>;

// The colour of three components.
class CReportColoured : public CReportStatementNode {
 public:
  CReportColoured();
  ~CReportColoured() override;
  std::unique_ptr<CExpression> m_pRed;
  std::unique_ptr<CExpression> m_pGreen;
  std::unique_ptr<CExpression> m_pBlue;
};

class CReportLine : public CReportColoured {
 public:
  CReportLine();
  ~CReportLine() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  std::unique_ptr<CExpression> m_pWidth;
  std::unique_ptr<CExpression> m_pX1;
  std::unique_ptr<CExpression> m_pY1;
  std::unique_ptr<CExpression> m_pX2;
  std::unique_ptr<CExpression> m_pY2;
};

class CReportBar : public CReportColoured {
 public:
  CReportBar();
  ~CReportBar() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  std::unique_ptr<CExpression> m_pX1;
  std::unique_ptr<CExpression> m_pY1;
  std::unique_ptr<CExpression> m_pX2;
  std::unique_ptr<CExpression> m_pY2;
};

// A picture file of the local file system, resolved against the script's
// base folder. A name that is an address ("http://...", "file:...", any
// name with ":" before its first "/") is never loaded. A width of 0 takes
// the picture's proportions from the height, a height of 0 from the width.
class CReportBitmap : public CReportStatementNode {
 public:
  CReportBitmap();
  ~CReportBitmap() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  // The path that would be loaded; empty for an address or no name.
  static QString ResolvePictureFile(const QString& baseFolder, const QString& name);
  std::unique_ptr<CTextExpression> m_pFile;
  std::unique_ptr<CExpression> m_pX;
  std::unique_ptr<CExpression> m_pY;
  std::unique_ptr<CExpression> m_pWidth;
  std::unique_ptr<CExpression> m_pHeight;
};

// TEXT writes from x on; CReportRightText (LTEXT) ends at x.
class CReportText : public CReportColoured {
 public:
  CReportText();
  ~CReportText() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  virtual bool IsAlignedRight() const { return false; }
  std::unique_ptr<CExpression> m_pSize;
  std::unique_ptr<CExpression> m_pX;
  std::unique_ptr<CExpression> m_pY;
  std::unique_ptr<CTextExpression> m_pText;
};

class CReportRightText : public CReportText {
 public:
  bool IsAlignedRight() const override { return true; }
};

class CReportBlock : public CReportStatementNode {
 public:
  CReportBlock();
  ~CReportBlock() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  CReportStatementList m_statements;
};

class CReportRepeat : public CReportStatementNode {
 public:
  CReportRepeat();
  ~CReportRepeat() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  std::unique_ptr<CExpression> m_pCount;
  std::unique_ptr<CReportStatement> m_pBody;
};

class CReportWhile : public CReportStatementNode {
 public:
  CReportWhile();
  ~CReportWhile() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  std::unique_ptr<CCondition> m_pCondition;
  std::unique_ptr<CReportStatement> m_pBody;
};

class CReportElse : public CParserNode {
 public:
  CReportElse();
  ~CReportElse() override;
  std::unique_ptr<CReportStatement> m_pStatement;
};

class CReportIf : public CReportStatementNode {
 public:
  CReportIf();
  ~CReportIf() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  std::unique_ptr<CCondition> m_pCondition;
  std::unique_ptr<CReportStatement> m_pThen;
  std::unique_ptr<CReportElse> m_pElse;
};

class CReportDecimals : public CParserNode {
 public:
  CReportDecimals();
  ~CReportDecimals() override;
  std::unique_ptr<CIntegerNode> m_pNumber;
};

class CReportNumberDecl : public CReportStatementNode {
 public:
  static constexpr int kDefaultDecimals = 2;
  CReportNumberDecl();
  ~CReportNumberDecl() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  std::unique_ptr<CIdentifierNode> m_pName;
  std::unique_ptr<CReportDecimals> m_pDecimals;
};

class CReportStringDecl : public CReportStatementNode {
 public:
  CReportStringDecl();
  ~CReportStringDecl() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  std::unique_ptr<CIdentifierNode> m_pName;
};

class CReportTextAssign : public CReportStatementNode {
 public:
  CReportTextAssign();
  ~CReportTextAssign() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  std::unique_ptr<CIdentifierNode> m_pName;
  std::unique_ptr<CTextExpression> m_pValue;
};

class CReportNumberAssign : public CReportStatementNode {
 public:
  CReportNumberAssign();
  ~CReportNumberAssign() override;
  void Execute(ILayoutCanvas& canvas, CReportScript& script) override;
  std::unique_ptr<CIdentifierNode> m_pName;
  std::unique_ptr<CExpression> m_pValue;
};

// --- The script -------------------------------------------------------------------

class CReportScript : public CScriptScope {
 public:
  // Device units per script unit.
  static constexpr double kScale = 23.66863905325444;
  // The passes that all loops of one run may make together.
  static constexpr int kMaxLoopPasses = 1000000;

  CReportScript();
  ~CReportScript() override;

  // Executes the top-level statements in order. Throws CReportLoopException
  // when the loops pass kMaxLoopPasses times.
  virtual void Run(ILayoutCanvas& canvas);
  virtual void SetSourceText(const QString& text);
  virtual void AddTextVariable(const QString& name, const QString& text);
  virtual void AddNumberVariable(const QString& name, double value);
  // The device units given, in script units.
  virtual void AddScaledNumberVariable(const QString& name, int value);
  // Element 0 of the newest variable of exactly that name; the out value
  // stays as it was when there is none.
  virtual void GetTextVariable(const QString& name, QString& text) const;
  virtual void GetNumberVariable(const QString& name, double& value) const;
  virtual void GetIntVariable(const QString& name, int& value) const;
  // In device units.
  virtual void GetScaledIntVariable(const QString& name, int& value) const;

  const QString& GetSourceText() const { return m_strSourceText; }
  double GetScale() const { return m_dScale; }
  // The device units of a script coordinate or extent.
  int ToDevice(double value) const;

  // Counts one pass of a loop that began at the source position.
  void CountLoopPass(int position);

  std::unique_ptr<CScriptTitle> m_pTitle;
  CReportStatementList m_statements;
  QString m_strBaseFolder;
  QString m_strFilePath;

 private:
  QString m_strSourceText;
  const double m_dScale = kScale;
  int m_nLoopPasses = 0;
};

// --- Parse functions and hook point --------------------------------------------------

// One whole script at the parser's position; null when the text is no
// script (the parser then stands where it stood and holds the furthest
// failure). On success the parser stands right behind "END".
std::unique_ptr<CReportScript> ParseReportScript(CParser& parser);
std::unique_ptr<CReportStatement> ParseReportStatement(CParser& parser);

using ReportStatementParseFn = std::unique_ptr<CReportStatementNode> (*)(CParser& parser);
// Consulted after the built-in statements; nothing installs one.
extern ReportStatementParseFn ReportStatementHook;
