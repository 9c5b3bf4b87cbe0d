// The grammar of command scripts: the parsed script CCommandScript (a
// CScriptScope), its declarations (CCmdDeclarationList, CCmdDeclaration and
// the forms CCmdTextParameter, CCmdNumberParameter, CCmdNumberResult,
// CCmdTextResult with CCmdFileNameClause and CCmdDecimalsClause), its
// statements (CCmdStatement holding one CCmdStatementForm: CCmdBlock,
// CCmdRepeat, CCmdWhile, CCmdIf with CCmdElse, CCmdMessageBox, CCmdWrite,
// CCmdNumberDeclaration, CCmdStringDeclaration, CCmdTextAssignment,
// CCmdNumberAssignment, CCmdWaitMilliseconds, CCmdWaitSeconds, CCmdRun,
// CCmdStart; CCmdSequence, the run state of a list of statements), the
// argument lists of RUN and START (CCmdArgumentList,
// CCmdArgument and the forms CCmdBindArgument, CCmdTextArgument,
// CCmdNumberArgument), the parse functions and the hook points
// StatementHook, DeclarationHook and ArgumentHook.
//
//   script      := "SCRIPT" "(" title ")" declaration* statement* "END"
//   declaration := "PARAMETER" [literal] "STRING" id ["FILENAME" text] ";"
//                | "PARAMETER" [literal] "NUMBER" id [":" integer] ";"
//                | "RESULT" [literal] "NUMBER" id ";"
//                | "RESULT" [literal] "STRING" id ";" | DeclarationHook
//   statement   := "{" statement* "}" | "REPEAT" expr "TIMES" statement
//                | "WHILE" condition "DO" statement
//                | "IF" condition "THEN" statement ["ELSE" statement]
//                | "MESSAGEBOX" "(" text ")" ";"
//                | "WRITE" "(" text "," text ")" ";"
//                | "NUMBER" id [":" integer] ";" | "STRING" id ";"
//                | id "=" text ";" | id "=" expr ";"
//                | "WARTE" expr "MS" ";" | "WARTE" expr "S" ";"
//                | "RUN" text [arguments] ";" | "START" text [arguments] ";"
//                | StatementHook
//   arguments   := "(" [argument {"," argument} [","]] ")"
//   argument    := id "->" id | id "=" text | id "=" expr | ArgumentHook
// Keywords match without regard to case and as prefixes ("NUMBERX;"
// declares X). Nothing after "END" is looked at. A text that is no script
// gives none, with the furthest failure in the parser ("Syntaxerror").
//
// The tree is what execution walks: every node keeps its source position,
// statements sit in their holders in source order, and optional parts are
// null when they were not written.
//
// Execution goes in steps. A statement is started (Start) every time it is
// about to run and then stepped (Step) until a step reports it finished;
// each step does a bounded piece of work, so a compound statement starts
// its inner statement in one step and steps it from the next, and waits
// compare tick counts instead of sleeping. CCommandScript::BeginRun and
// StepRun run a whole script that way; the run list (script_run_list.h)
// steps the running scripts in turn.
#pragma once

#include "mero/script/script_variables.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/parser.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CCondition;
class CExpression;
class CIdentifierNode;
class CIntegerNode;
class CScriptTitle;
class CTextExpression;
class CTextLiteral;

// --- Declarations -----------------------------------------------------------------

class CCmdFileNameClause : public CParserNode {
 public:
  CCmdFileNameClause();
  ~CCmdFileNameClause() override;
  std::unique_ptr<CTextExpression> m_pFileName;
};

class CCmdDecimalsClause : public CParserNode {
 public:
  CCmdDecimalsClause();
  ~CCmdDecimalsClause() override;
  std::unique_ptr<CIntegerNode> m_pDecimals;
};

class CCmdDeclarationForm : public CParserNode {
 public:
  // The text a form would show for the declaration, the kind of its input
  // ("EDIT", "NUMBER" or empty) and the declared name.
  virtual QString GetCaption() const;
  virtual QString GetInputKind() const;
  virtual QString GetName() const;
};

// The caption literal (may be absent) and the identifier of every built-in
// declaration.
class CCmdNamedDeclaration : public CCmdDeclarationForm {
 public:
  CCmdNamedDeclaration();
  ~CCmdNamedDeclaration() override;
  QString GetName() const override;
  std::unique_ptr<CTextLiteral> m_pCaption;
  std::unique_ptr<CIdentifierNode> m_pIdentifier;
};

// A parameter shows its caption, or its name when it has none.
class CCmdParameterDeclaration : public CCmdNamedDeclaration {
 public:
  QString GetCaption() const override;
};

class CCmdTextParameter : public CCmdParameterDeclaration {
 public:
  CCmdTextParameter();
  ~CCmdTextParameter() override;
  QString GetInputKind() const override;
  std::unique_ptr<CCmdFileNameClause> m_pFileName;
};

class CCmdNumberParameter : public CCmdParameterDeclaration {
 public:
  CCmdNumberParameter();
  ~CCmdNumberParameter() override;
  QString GetInputKind() const override;
  std::unique_ptr<CCmdDecimalsClause> m_pDecimals;
};

class CCmdNumberResult : public CCmdNamedDeclaration {};
class CCmdTextResult : public CCmdNamedDeclaration {};

class CCmdDeclaration : public CParserNode {
 public:
  CCmdDeclaration();
  ~CCmdDeclaration() override;
  QString GetCaption() const;
  QString GetInputKind() const;
  QString GetName() const;
  std::unique_ptr<CCmdDeclarationForm> m_pForm;
};

class CCmdDeclarationList : public CParserNode {
 public:
  CCmdDeclarationList();
  ~CCmdDeclarationList() override;
  std::vector<std::unique_ptr<CCmdDeclaration>> m_declarations;
};

// --- Statements -----------------------------------------------------------------

class CCmdStatement;

class CCommandScript;

// The base of the statement forms, also of those that StatementHook adds.
// A running statement is started (Start, of the node) every time it is
// about to run and then stepped until a step reports it finished.
class CCmdStatementForm : public CParserNode {
 public:
  // The source position of the innermost statement that is running, where
  // a form keeps track of one; otherwise (and in the base) its own.
  virtual int GetPosition() const;
  // Does the next bounded piece of the statement's work with the running
  // script as scope; true once the statement has finished. The base has
  // nothing to do.
  virtual bool Step(CCommandScript& scope);
};

// Passes Start, GetPosition and Step on to its form.
class CCmdStatement : public CParserNode {
 public:
  CCmdStatement();
  ~CCmdStatement() override;
  void Start() override;
  virtual int GetPosition() const;
  virtual bool Step(CCommandScript& scope);
  std::unique_ptr<CCmdStatementForm> m_pForm;
};

using CCmdStatementList = std::vector<std::unique_ptr<CCmdStatement>>;

// The run state of a list of statements that run one after the other (a
// block, a script): the index and the current statement.
class CCmdSequence {
 public:
  // Makes the first statement current and starts it; false (nothing
  // current) when the list is empty.
  bool Begin(const CCmdStatementList& statements);
  // Steps the current statement; when it has finished the next one becomes
  // current and is started. True once the last one has finished (and when
  // nothing is current).
  bool Step(const CCmdStatementList& statements, CCommandScript& scope);
  const CCmdStatement* Current() const { return m_pCurrent; }

 private:
  std::size_t m_nIndex = 0;
  CCmdStatement* m_pCurrent = nullptr;
};

class CCmdBlock : public CCmdStatementForm {
 public:
  CCmdBlock();
  ~CCmdBlock() override;
  void Start() override;
  int GetPosition() const override;
  bool Step(CCommandScript& scope) override;
  CCmdStatementList m_statements;

 private:
  CCmdSequence m_run;
};

class CCmdRepeat : public CCmdStatementForm {
 public:
  CCmdRepeat();
  ~CCmdRepeat() override;
  // The number of passes: the count truncated toward zero (2.9 runs twice,
  // -0.5 not at all); beyond the range of an int it stays at the nearest
  // end, and not-a-number counts as 0.
  int EvaluateCount(CScriptScope& scope) const;
  void Start() override;
  int GetPosition() const override;
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CExpression> m_pCount;
  std::unique_ptr<CCmdStatement> m_pBody;

 private:
  std::optional<int> m_remaining;
  bool m_bBodyRunning = false;
};

class CCmdWhile : public CCmdStatementForm {
 public:
  CCmdWhile();
  ~CCmdWhile() override;
  void Start() override;
  int GetPosition() const override;
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CCondition> m_pCondition;
  std::unique_ptr<CCmdStatement> m_pBody;

 private:
  bool m_bBodyRunning = false;
};

class CCmdElse : public CParserNode {
 public:
  CCmdElse();
  ~CCmdElse() override;
  void Start() override;
  bool Step(CCommandScript& scope);
  std::unique_ptr<CCmdStatement> m_pStatement;
};

class CCmdIf : public CCmdStatementForm {
 public:
  CCmdIf();
  ~CCmdIf() override;
  void Start() override;
  int GetPosition() const override;
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CCondition> m_pCondition;
  std::unique_ptr<CCmdStatement> m_pThen;
  std::unique_ptr<CCmdElse> m_pElse;

 private:
  bool m_bThenRunning = false;
  bool m_bElseRunning = false;
};

class CCmdMessageBox : public CCmdStatementForm {
 public:
  CCmdMessageBox();
  ~CCmdMessageBox() override;
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CTextExpression> m_pText;
};

class CCmdWrite : public CCmdStatementForm {
 public:
  CCmdWrite();
  ~CCmdWrite() override;
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CTextExpression> m_pFirst;
  std::unique_ptr<CTextExpression> m_pSecond;
};

class CCmdNumberDeclaration : public CCmdStatementForm {
 public:
  CCmdNumberDeclaration();
  ~CCmdNumberDeclaration() override;
  // The clause's number, CNumberVariable::kDefaultDecimals without one.
  int GetDecimals() const;
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CIdentifierNode> m_pIdentifier;
  std::unique_ptr<CCmdDecimalsClause> m_pDecimals;
};

class CCmdStringDeclaration : public CCmdStatementForm {
 public:
  CCmdStringDeclaration();
  ~CCmdStringDeclaration() override;
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CIdentifierNode> m_pIdentifier;
};

class CCmdTextAssignment : public CCmdStatementForm {
 public:
  CCmdTextAssignment();
  ~CCmdTextAssignment() override;
  // Every variable of exactly that name, the newest first, gets the text,
  // evaluated anew for each.
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CIdentifierNode> m_pIdentifier;
  std::unique_ptr<CTextExpression> m_pText;
};

class CCmdNumberAssignment : public CCmdStatementForm {
 public:
  CCmdNumberAssignment();
  ~CCmdNumberAssignment() override;
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CIdentifierNode> m_pIdentifier;
  std::unique_ptr<CExpression> m_pValue;
};

// WARTE with its amount: milliseconds, or seconds for CCmdWaitSeconds. The
// first step after Start fixes the due tick (the tick count plus the amount
// truncated toward zero, modulo 2^32); every step has finished once the
// tick count is at or past it, compared as 32-bit numbers across the wrap
// (a difference below 2^31 counts as past).
class CCmdWait : public CCmdStatementForm {
 public:
  CCmdWait();
  ~CCmdWait() override;
  void Start() override;
  bool Step(CCommandScript& scope) override;
  // The wait in milliseconds, as a 32-bit count (modulo 2^32).
  virtual std::uint32_t EvaluateMilliseconds(CCommandScript& scope) const;
  std::unique_ptr<CExpression> m_pAmount;

 private:
  std::optional<std::uint32_t> m_due;
};

class CCmdWaitMilliseconds : public CCmdWait {};
class CCmdWaitSeconds : public CCmdWait {
 public:
  std::uint32_t EvaluateMilliseconds(CCommandScript& scope) const override;
};

class CCmdArgumentList;

// RUN and START: the file name and the arguments (null when not written;
// they pass nothing: a started script begins with no variables).
//
// One attempt evaluates the name once and resolves it against the script
// folder; that one path is loaded, written back after a confirmed error
// window and given to the started script. A cancelled error window ends
// the step with nothing started, and the next step makes a new attempt.
// A file that cannot be opened throws the framework's file exception.
class CCmdScriptCall : public CCmdStatementForm {
 public:
  CCmdScriptCall();
  ~CCmdScriptCall() override;
  // The file name as this attempt resolves it.
  QString ResolveFileName(CCommandScript& scope) const;
  // One attempt: the started script (now on the run list), or null when the
  // user cancelled the error window.
  CCommandScript* StartScript(CCommandScript& scope) const;
  std::unique_ptr<CTextExpression> m_pFileName;
  std::unique_ptr<CCmdArgumentList> m_pArguments;
};

// Finished once the script it started has left the run list.
class CCmdRun : public CCmdScriptCall {
 public:
  void Start() override;
  bool Step(CCommandScript& scope) override;

 private:
  std::uint64_t m_nStarted = 0;  // the run id of the started script
};

// Finished as soon as its script is on the run list.
class CCmdStart : public CCmdScriptCall {
 public:
  bool Step(CCommandScript& scope) override;
};

// --- Arguments -----------------------------------------------------------------------

class CCmdArgumentForm : public CParserNode {};

class CCmdBindArgument : public CCmdArgumentForm {
 public:
  CCmdBindArgument();
  ~CCmdBindArgument() override;
  std::unique_ptr<CIdentifierNode> m_pLeft;
  std::unique_ptr<CIdentifierNode> m_pRight;
};

class CCmdTextArgument : public CCmdArgumentForm {
 public:
  CCmdTextArgument();
  ~CCmdTextArgument() override;
  std::unique_ptr<CIdentifierNode> m_pIdentifier;
  std::unique_ptr<CTextExpression> m_pText;
};

class CCmdNumberArgument : public CCmdArgumentForm {
 public:
  CCmdNumberArgument();
  ~CCmdNumberArgument() override;
  std::unique_ptr<CIdentifierNode> m_pIdentifier;
  std::unique_ptr<CExpression> m_pValue;
};

class CCmdArgument : public CParserNode {
 public:
  CCmdArgument();
  ~CCmdArgument() override;
  std::unique_ptr<CCmdArgumentForm> m_pForm;
};

class CCmdArgumentList : public CParserNode {
 public:
  CCmdArgumentList();
  ~CCmdArgumentList() override;
  std::vector<std::unique_ptr<CCmdArgument>> m_arguments;
};

// --- The script ------------------------------------------------------------------------

// A running script went beyond a bound of the run (too many running
// scripts, too much memory in its variables): the run list ends it and
// shows the message in the script error window.
class CScriptBoundException : public CException {
 public:
  // every: the bound holds for all the running scripts together (they all
  // end then, as one runaway), not for the one alone.
  CScriptBoundException(QString message, bool every)
      : CException(std::move(message)), m_bEvery(every) {}
  bool EndsEveryScript() const { return m_bEvery; }

 private:
  bool m_bEvery;
};

// At most this many scripts run at once (RUN and START beyond it fail).
inline constexpr int kMaxRunningScripts = 1000;
// The memory the variables of one script may hold.
inline constexpr long long kMaxScriptVariableBytes = 64ll << 20;

class CCommandScript : public CScriptScope {
 public:
  CCommandScript();
  ~CCommandScript() override;

  // The text the script was parsed from, and the file it came from (set by
  // whoever starts it).
  virtual void SetSourceText(const QString& text);
  const QString& GetSourceText() const { return m_strSourceText; }
  void SetFilePath(const QString& path) { m_strFilePath = path; }
  const QString& GetFilePath() const { return m_strFilePath; }
  // The number the run list gave the script when it was appended (0
  // before): unlike its address, never used again by another script.
  std::uint64_t GetRunId() const { return m_nRunId; }
  void SetRunId(std::uint64_t id) { m_nRunId = id; }

  // Makes the first statement current and starts it; false (nothing
  // current) when the script has no statements.
  virtual bool BeginRun();
  // Steps the current statement, moving on (and starting the next) when it
  // has finished; true while the script still runs, false once it ended.
  virtual bool StepRun();
  // The position of the innermost running statement, -1 when none runs.
  int GetPosition() const;

  virtual CScriptVariable& AddTextVariable(const QString& name, const QString& text);
  virtual CScriptVariable& AddNumberVariable(const QString& name, double number, int decimals);
  // Counts bytes more (or fewer) held by the variables; beyond
  // kMaxScriptVariableBytes throws CScriptBoundException.
  void ChargeVariableBytes(long long bytes);
  long long GetVariableBytes() const { return m_nVariableBytes; }

  std::unique_ptr<CScriptTitle> m_pTitle;
  std::unique_ptr<CCmdDeclarationList> m_pDeclarations;
  CCmdStatementList m_statements;

 private:
  QString m_strSourceText;
  QString m_strFilePath;
  std::uint64_t m_nRunId = 0;
  long long m_nVariableBytes = 0;
  CCmdSequence m_run;
};

// --- Parse functions and hook points ---------------------------------------------------

// One whole script at the parser's position; null when the text is no
// script (the parser then stands where it stood and holds the furthest
// failure).
std::unique_ptr<CCommandScript> ParseScript(CParser& parser);
std::unique_ptr<CCmdDeclarationList> ParseDeclarationList(CParser& parser);
std::unique_ptr<CCmdDeclaration> ParseDeclaration(CParser& parser);
std::unique_ptr<CCmdDeclarationForm> ParseDeclarationForm(CParser& parser);
std::unique_ptr<CCmdStatement> ParseStatement(CParser& parser);
std::unique_ptr<CCmdStatementForm> ParseStatementForm(CParser& parser);
std::unique_ptr<CCmdArgumentList> ParseArgumentList(CParser& parser);
std::unique_ptr<CCmdArgument> ParseArgument(CParser& parser);
std::unique_ptr<CCmdArgumentForm> ParseArgumentForm(CParser& parser);

using StatementParseFn = std::unique_ptr<CCmdStatementForm> (*)(CParser& parser);
using DeclarationParseFn = std::unique_ptr<CCmdDeclarationForm> (*)(CParser& parser);
using ArgumentParseFn = std::unique_ptr<CCmdArgumentForm> (*)(CParser& parser);

// Consulted after the built-in forms of their rule.
extern StatementParseFn StatementHook;
extern DeclarationParseFn DeclarationHook;
extern ArgumentParseFn ArgumentHook;

// Does nothing; the main window calls it once so that this module is part
// of the program.
void LinkScriptStatements();
