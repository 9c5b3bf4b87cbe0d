/*
 * Parses the command-script language by recursive descent into a tree of nodes and then executes
 * that tree in small steps. Parse rules return an owned node, or null after putting the parser
 * back, so alternatives can be tried one after another. Execution is cooperative: a statement is
 * started once and then stepped until its Step returns true, while loops, branches and blocks pass
 * the steps down to the statement inside them. Run state such as loop counters and due ticks lives
 * in the nodes themselves, so one tree serves one run at a time. Variables are charged to a memory
 * limit of their script.
 */
#include "mero/script/command_script.h"

#include "mero/script/condition.h"
#include "mero/script/numeric_expression.h"
#include "mero/script/script_environment.h"
#include "mero/script/script_parser.h"
#include "mero/script/script_run_list.h"
#include "mero/script/text_expression.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "platform/ui/prompt.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Extension points for forms beyond the built-in ones. Each stays null until something sets it, is
// consulted after the built-in forms have failed, and has its result passed on as it is, null
// included.
StatementParseFn StatementHook = nullptr;
DeclarationParseFn DeclarationHook = nullptr;
ArgumentParseFn ArgumentHook = nullptr;

namespace {

// --- Declarations -------------------------------------------------------------------

std::unique_ptr<CCmdFileNameClause> ParseFileNameClause(CParser& parser) {
  auto node = std::make_unique<CCmdFileNameClause>();
  // BeginRule hands out what is needed to undo this rule, and every unsuccessful exit must pass it
  // back. FailRule serves where a token of this very rule is missing; GiveBackRule serves where a
  // nested rule or helper has failed before and no second failure should be recorded here.
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"FILENAME")) return FailRule(parser, saved);
  node->m_pFileName = ParseTextExpression(parser);
  return node;
}

std::unique_ptr<CCmdDecimalsClause> ParseDecimalsClause(CParser& parser) {
  auto node = std::make_unique<CCmdDecimalsClause>();
  const int saved = BeginRule(parser, *node);
  // The clause is optional for its callers: without a ":" they get null, carry on at the same
  // place, and the default number of decimals applies in a declaration. After a ":" an integer
  // must follow, or the ":" is given back too.
  if (!parser.MatchKeyword(u":")) return FailRule(parser, saved);
  node->m_pDecimals = ParseInteger(parser);
  if (!node->m_pDecimals) return GiveBackRule(parser, saved);
  return node;
}

// lead [literal] type identifier: the common head of the declarations.
// False when it does not match (the failure recorded where it should).
bool ParseDeclarationHead(CParser& parser, CCmdNamedDeclaration& node, QStringView lead,
                          QStringView type) {
  if (!parser.MatchKeyword(lead)) {
    RecordFailure(parser);
    return false;
  }
  // The caption may be absent, so null is no failure here; GetCaption of a parameter then falls
  // back to the identifier.
  node.m_pCaption = ParseTextLiteral(parser);
  if (!parser.MatchKeyword(type)) {
    RecordFailure(parser);
    return false;
  }
  // A missing identifier is reported by the return value alone, without a RecordFailure as for the
  // two keywords, because the nested rule is the one that failed. A true result therefore
  // guarantees that m_pIdentifier is set, which GetName relies on.
  node.m_pIdentifier = ParseIdentifier(parser);
  return node.m_pIdentifier != nullptr;
}

std::unique_ptr<CCmdDeclarationForm> ParseTextParameter(CParser& parser) {
  auto node = std::make_unique<CCmdTextParameter>();
  const int saved = BeginRule(parser, *node);
  // For PARAMETER "Width" NUMBER w : 2; this rule takes PARAMETER and the caption, misses STRING
  // and goes back to the start, after which ParseNumberParameter reads the same text again from
  // PARAMETER on.
  if (!ParseDeclarationHead(parser, *node, u"PARAMETER", u"STRING")) {
    return GiveBackRule(parser, saved);
  }
  // Left unchecked because the FILENAME clause is optional; if it is absent or does not match, the
  // ";" is expected right after the identifier.
  node->m_pFileName = ParseFileNameClause(parser);
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdDeclarationForm> ParseNumberParameter(CParser& parser) {
  auto node = std::make_unique<CCmdNumberParameter>();
  const int saved = BeginRule(parser, *node);
  if (!ParseDeclarationHead(parser, *node, u"PARAMETER", u"NUMBER")) {
    return GiveBackRule(parser, saved);
  }
  node->m_pDecimals = ParseDecimalsClause(parser);
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

template <class Result>
std::unique_ptr<CCmdDeclarationForm> ParseResult(CParser& parser, QStringView type) {
  auto node = std::make_unique<Result>();
  const int saved = BeginRule(parser, *node);
  // Both result kinds share this rule; they differ in the node type created and in the type
  // keyword that must follow RESULT.
  if (!ParseDeclarationHead(parser, *node, u"RESULT", type)) return GiveBackRule(parser, saved);
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

// --- Statements -----------------------------------------------------------------------

std::unique_ptr<CCmdStatementForm> ParseBlock(CParser& parser) {
  auto node = std::make_unique<CCmdBlock>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"{")) return FailRule(parser, saved);
  // How many statements were found is not checked, so a block without any reaches the "}" as well.
  // The repetition stops at the first place where ParseStatement returns null, and the "}" must
  // stand exactly there.
  ParseRepetition(parser, node->m_statements, ParseStatement);
  if (!parser.MatchKeyword(u"}")) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseRepeat(CParser& parser) {
  auto node = std::make_unique<CCmdRepeat>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"REPEAT")) return FailRule(parser, saved);
  node->m_pCount = ParseExpression(parser);
  if (!node->m_pCount) return GiveBackRule(parser, saved);
  if (!parser.MatchKeyword(u"TIMES")) return FailRule(parser, saved);
  // The body is a single statement, so several statements need a block. ParseStatement returning
  // null fails the whole rule, which is why Start and Step can use m_pBody without a check.
  node->m_pBody = ParseStatement(parser);
  if (!node->m_pBody) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseWhile(CParser& parser) {
  auto node = std::make_unique<CCmdWhile>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"WHILE")) return FailRule(parser, saved);
  node->m_pCondition = ParseCondition(parser);
  if (!node->m_pCondition) return GiveBackRule(parser, saved);
  if (!parser.MatchKeyword(u"DO")) return FailRule(parser, saved);
  // Condition and body are both mandatory, so a finished node never holds null in either.
  node->m_pBody = ParseStatement(parser);
  if (!node->m_pBody) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdElse> ParseElse(CParser& parser) {
  auto node = std::make_unique<CCmdElse>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"ELSE")) return FailRule(parser, saved);
  node->m_pStatement = ParseStatement(parser);
  if (!node->m_pStatement) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseIf(CParser& parser) {
  auto node = std::make_unique<CCmdIf>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"IF")) return FailRule(parser, saved);
  node->m_pCondition = ParseCondition(parser);
  if (!node->m_pCondition) return GiveBackRule(parser, saved);
  if (!parser.MatchKeyword(u"THEN")) return FailRule(parser, saved);
  node->m_pThen = ParseStatement(parser);
  if (!node->m_pThen) return GiveBackRule(parser, saved);
  // ELSE is optional, and null stands for its absence. An ELSE goes to the nearest IF: in IF a
  // THEN IF b THEN x ELSE y the inner rule runs first and takes the ELSE, leaving none for the
  // outer one.
  node->m_pElse = ParseElse(parser);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseMessageBox(CParser& parser) {
  auto node = std::make_unique<CCmdMessageBox>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"MESSAGEBOX")) return FailRule(parser, saved);
  if (!parser.MatchKeyword(u"(")) return FailRule(parser, saved);
  // Not checked for null, since a text expression never fails; text it cannot read shows up as a
  // missing ")" on the next line.
  node->m_pText = ParseTextExpression(parser);
  if (!parser.MatchKeyword(u")")) return FailRule(parser, saved);
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseWrite(CParser& parser) {
  auto node = std::make_unique<CCmdWrite>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"WRITE")) return FailRule(parser, saved);
  if (!parser.MatchKeyword(u"(")) return FailRule(parser, saved);
  node->m_pFirst = ParseTextExpression(parser);
  if (!parser.MatchKeyword(u",")) return FailRule(parser, saved);
  node->m_pSecond = ParseTextExpression(parser);
  if (!parser.MatchKeyword(u")")) return FailRule(parser, saved);
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseNumberDeclaration(CParser& parser) {
  auto node = std::make_unique<CCmdNumberDeclaration>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"NUMBER")) return FailRule(parser, saved);
  node->m_pIdentifier = ParseIdentifier(parser);
  if (!node->m_pIdentifier) return GiveBackRule(parser, saved);
  // Without the clause the pointer stays null and GetDecimals supplies the default.
  node->m_pDecimals = ParseDecimalsClause(parser);
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseStringDeclaration(CParser& parser) {
  auto node = std::make_unique<CCmdStringDeclaration>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"STRING")) return FailRule(parser, saved);
  node->m_pIdentifier = ParseIdentifier(parser);
  if (!node->m_pIdentifier) return GiveBackRule(parser, saved);
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

// identifier "=" value, the value a text (which never fails) or a numeric
// expression; false when it does not match.
template <class Node, class Value>
bool ParseNamedValue(CParser& parser, Node& node, std::unique_ptr<Value> Node::*value,
                     std::unique_ptr<Value> (*parseValue)(CParser&)) {
  node.m_pIdentifier = ParseIdentifier(parser);
  if (!node.m_pIdentifier) return false;
  if (!parser.MatchKeyword(u"=")) {
    RecordFailure(parser);
    return false;
  }
  // The member pointer lets one template fill nodes whose value members have different names and
  // types. With a text value the test below cannot fail, so a wrong value is noticed by whatever
  // token the caller expects next.
  node.*value = parseValue(parser);
  return node.*value != nullptr;
}

std::unique_ptr<CCmdStatementForm> ParseTextAssignment(CParser& parser) {
  auto node = std::make_unique<CCmdTextAssignment>();
  const int saved = BeginRule(parser, *node);
  if (!ParseNamedValue(parser, *node, &CCmdTextAssignment::m_pText, ParseTextExpression)) {
    return GiveBackRule(parser, saved);
  }
  // This ";" is what separates text from numeric assignments. The text expression itself does not
  // fail, so if it cannot read the value up to the ";", the rule goes back to the identifier and
  // ParseNumberAssignment gets its turn.
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseNumberAssignment(CParser& parser) {
  auto node = std::make_unique<CCmdNumberAssignment>();
  const int saved = BeginRule(parser, *node);
  if (!ParseNamedValue(parser, *node, &CCmdNumberAssignment::m_pValue, ParseExpression)) {
    return GiveBackRule(parser, saved);
  }
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

template <class Wait>
std::unique_ptr<CCmdStatementForm> ParseWait(CParser& parser, QStringView unit) {
  auto node = std::make_unique<Wait>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"WARTE")) return FailRule(parser, saved);
  node->m_pAmount = ParseExpression(parser);
  if (!node->m_pAmount) return GiveBackRule(parser, saved);
  // The unit comes after the amount, so the variants for MS and S each parse the amount from the
  // start; with the wrong unit the first gives everything back before the second begins.
  if (!parser.MatchKeyword(unit)) return FailRule(parser, saved);
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

template <class Call>
std::unique_ptr<CCmdStatementForm> ParseScriptCall(CParser& parser, QStringView keyword) {
  auto node = std::make_unique<Call>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(keyword)) return FailRule(parser, saved);
  node->m_pFileName = ParseTextExpression(parser);
  // The argument list is optional as a whole. A list that opens but does not parse is given back
  // as well, and the call then fails here because "(" stands where ";" is expected.
  node->m_pArguments = ParseArgumentList(parser);
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

// --- Arguments -----------------------------------------------------------------------

std::unique_ptr<CCmdArgumentForm> ParseBindArgument(CParser& parser) {
  auto node = std::make_unique<CCmdBindArgument>();
  const int saved = BeginRule(parser, *node);
  node->m_pLeft = ParseIdentifier(parser);
  if (!node->m_pLeft) return GiveBackRule(parser, saved);
  // For an argument such as a = b the identifier is read first, the "->" is missing, and the rule
  // goes back so that the "=" forms can start at a again.
  if (!parser.MatchKeyword(u"->")) return FailRule(parser, saved);
  node->m_pRight = ParseIdentifier(parser);
  if (!node->m_pRight) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdArgumentForm> ParseTextArgument(CParser& parser) {
  auto node = std::make_unique<CCmdTextArgument>();
  const int saved = BeginRule(parser, *node);
  if (!ParseNamedValue(parser, *node, &CCmdTextArgument::m_pText, ParseTextExpression)) {
    return GiveBackRule(parser, saved);
  }
  return node;
}

std::unique_ptr<CCmdArgumentForm> ParseNumberArgument(CParser& parser) {
  auto node = std::make_unique<CCmdNumberArgument>();
  const int saved = BeginRule(parser, *node);
  if (!ParseNamedValue(parser, *node, &CCmdNumberArgument::m_pValue, ParseExpression)) {
    return GiveBackRule(parser, saved);
  }
  return node;
}

}  // namespace

// --- Public rules ------------------------------------------------------------------------

std::unique_ptr<CCmdDeclarationForm> ParseDeclarationForm(CParser& parser) {
  // The order is safe to rely on because each rule restores the parser when it fails; the first
  // match wins, and a hook sees text that none of the four built-in forms accepted.
  if (auto form = ParseTextParameter(parser)) return form;
  if (auto form = ParseNumberParameter(parser)) return form;
  if (auto form = ParseResult<CCmdNumberResult>(parser, u"NUMBER")) return form;
  if (auto form = ParseResult<CCmdTextResult>(parser, u"STRING")) return form;
  if (DeclarationHook) return DeclarationHook(parser);
  return nullptr;
}

std::unique_ptr<CCmdDeclaration> ParseDeclaration(CParser& parser) {
  auto node = std::make_unique<CCmdDeclaration>();
  const int saved = BeginRule(parser, *node);
  node->m_pForm = ParseDeclarationForm(parser);
  // A finished declaration has a form, so its getters forward to m_pForm without a check.
  if (!node->m_pForm) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdDeclarationList> ParseDeclarationList(CParser& parser) {
  auto node = std::make_unique<CCmdDeclarationList>();
  // The value for going back is dropped because this rule cannot fail: a script without
  // declarations yields an empty list, not null.
  BeginRule(parser, *node);
  ParseRepetition(parser, node->m_declarations, ParseDeclaration);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseStatementForm(CParser& parser) {
  using Rule = std::unique_ptr<CCmdStatementForm> (*)(CParser&);
  // Tried from top to bottom, first match wins. Text assignment must stay ahead of or apart from
  // numeric assignment with care: both begin with identifier "=", and for input that both would
  // accept the order decides which node is built.
  static constexpr Rule kForms[] = {
      ParseBlock,
      ParseRepeat,
      ParseWhile,
      ParseIf,
      ParseMessageBox,
      ParseWrite,
      ParseNumberDeclaration,
      ParseStringDeclaration,
      ParseTextAssignment,
      ParseNumberAssignment,
      [](CParser& p) { return ParseWait<CCmdWaitMilliseconds>(p, u"MS"); },
      [](CParser& p) { return ParseWait<CCmdWaitSeconds>(p, u"S"); },
      [](CParser& p) { return ParseScriptCall<CCmdRun>(p, u"RUN"); },
      [](CParser& p) { return ParseScriptCall<CCmdStart>(p, u"START"); },
  };
  for (const Rule form : kForms) {
    if (auto statement = form(parser)) return statement;
  }
  if (StatementHook) return StatementHook(parser);
  return nullptr;
}

std::unique_ptr<CCmdStatement> ParseStatement(CParser& parser) {
  // Declared before the nested parsing so that it lives until this call returns and covers the
  // statements inside this one. Blocks, loops and branches all recurse through here, which makes
  // this the one place where nesting is limited; stepping, positions and destruction later recurse
  // as deep as the tree.
  const CScriptNesting level;
  auto node = std::make_unique<CCmdStatement>();
  const int saved = BeginRule(parser, *node);
  // A level that is not allowed counts as a failed match, so the enclosing rules back out in the
  // ordinary way.
  if (!level.Allowed()) return FailRule(parser, saved);
  node->m_pForm = ParseStatementForm(parser);
  if (!node->m_pForm) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdArgumentForm> ParseArgumentForm(CParser& parser) {
  if (auto form = ParseBindArgument(parser)) return form;
  if (auto form = ParseTextArgument(parser)) return form;
  if (auto form = ParseNumberArgument(parser)) return form;
  if (ArgumentHook) return ArgumentHook(parser);
  return nullptr;
}

std::unique_ptr<CCmdArgument> ParseArgument(CParser& parser) {
  auto node = std::make_unique<CCmdArgument>();
  const int saved = BeginRule(parser, *node);
  node->m_pForm = ParseArgumentForm(parser);
  if (!node->m_pForm) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdArgumentList> ParseArgumentList(CParser& parser) {
  auto node = std::make_unique<CCmdArgumentList>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"(")) return FailRule(parser, saved);
  // An empty pair of parentheses is accepted. For (a->b, ) the first argument is stored, the ","
  // matches, no argument follows, the loop ends, and the ")" still matches.
  if (auto first = ParseArgument(parser)) {
    node->m_arguments.push_back(std::move(first));
    // The "," records no failure; a "," that no argument follows is the
    // trailing one.
    while (parser.MatchKeyword(u",")) {
      auto next = ParseArgument(parser);
      if (!next) break;
      node->m_arguments.push_back(std::move(next));
    }
  }
  if (!parser.MatchKeyword(u")")) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CCommandScript> ParseScript(CParser& parser) {
  auto node = std::make_unique<CCommandScript>();
  const int saved = BeginRule(parser, *node);
  if (!parser.MatchKeyword(u"SCRIPT")) return FailRule(parser, saved);
  if (!parser.MatchKeyword(u"(")) return FailRule(parser, saved);
  node->m_pTitle = ParseScriptTitle(parser);
  if (!parser.MatchKeyword(u")")) return FailRule(parser, saved);
  // Declarations come before all statements. Once the first statement has been read, a later
  // PARAMETER is no longer tried as a declaration.
  node->m_pDeclarations = ParseDeclarationList(parser);
  ParseRepetition(parser, node->m_statements, ParseStatement);
  // The statement repetition ends quietly at anything it cannot parse, so a faulty statement in
  // the middle makes the script fail here, where END is expected.
  if (!parser.MatchKeyword(u"END")) return FailRule(parser, saved);
  return node;
}

void LinkScriptStatements() {}

// --- Nodes ------------------------------------------------------------------------------

CCmdFileNameClause::CCmdFileNameClause() = default;
// Destroying a unique_ptr needs the complete type it points to. The headers of the expression and
// condition types are included in this source, so keep these special members defined here rather
// than inline where such a type is only declared.
CCmdFileNameClause::~CCmdFileNameClause() = default;
CCmdDecimalsClause::CCmdDecimalsClause() = default;
CCmdDecimalsClause::~CCmdDecimalsClause() = default;

// A form that does not override the three getters describes itself with empty strings.
QString CCmdDeclarationForm::GetCaption() const {
  return QString();
}
QString CCmdDeclarationForm::GetInputKind() const {
  return QString();
}
QString CCmdDeclarationForm::GetName() const {
  return QString();
}

CCmdNamedDeclaration::CCmdNamedDeclaration() = default;
CCmdNamedDeclaration::~CCmdNamedDeclaration() = default;

QString CCmdNamedDeclaration::GetName() const {
  return m_pIdentifier->m_strName;
}

QString CCmdParameterDeclaration::GetCaption() const {
  // The fallback depends on the literal being absent, not on its content: an empty literal gives
  // an empty caption.
  return m_pCaption ? m_pCaption->m_strText : GetName();
}

CCmdTextParameter::CCmdTextParameter() = default;
CCmdTextParameter::~CCmdTextParameter() = default;

QString CCmdTextParameter::GetInputKind() const {
  return QStringLiteral("EDIT");
}

CCmdNumberParameter::CCmdNumberParameter() = default;
CCmdNumberParameter::~CCmdNumberParameter() = default;

QString CCmdNumberParameter::GetInputKind() const {
  return QStringLiteral("NUMBER");
}

CCmdDeclaration::CCmdDeclaration() = default;
CCmdDeclaration::~CCmdDeclaration() = default;

QString CCmdDeclaration::GetCaption() const {
  return m_pForm->GetCaption();
}
QString CCmdDeclaration::GetInputKind() const {
  return m_pForm->GetInputKind();
}
QString CCmdDeclaration::GetName() const {
  return m_pForm->GetName();
}

CCmdDeclarationList::CCmdDeclarationList() = default;
CCmdDeclarationList::~CCmdDeclarationList() = default;
CCmdStatement::CCmdStatement() = default;
CCmdStatement::~CCmdStatement() = default;
CCmdBlock::CCmdBlock() = default;
CCmdBlock::~CCmdBlock() = default;
CCmdRepeat::CCmdRepeat() = default;
CCmdRepeat::~CCmdRepeat() = default;

int CCmdRepeat::EvaluateCount(CScriptScope& scope) const {
  // Truncates toward zero, so 2.9 gives 2 and -0.5 gives 0. The limits are tested before the cast
  // because converting a double outside the range of int is undefined; 1e12 becomes INT_MAX, and
  // not-a-number becomes 0, which means no pass at all.
  const double count = std::trunc(m_pCount->Evaluate(scope));
  if (std::isnan(count)) return 0;
  if (count >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (count <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(count);
}

CCmdWhile::CCmdWhile() = default;
CCmdWhile::~CCmdWhile() = default;
CCmdElse::CCmdElse() = default;
CCmdElse::~CCmdElse() = default;
CCmdIf::CCmdIf() = default;
CCmdIf::~CCmdIf() = default;
CCmdMessageBox::CCmdMessageBox() = default;
CCmdMessageBox::~CCmdMessageBox() = default;
CCmdWrite::CCmdWrite() = default;
CCmdWrite::~CCmdWrite() = default;
CCmdNumberDeclaration::CCmdNumberDeclaration() = default;
CCmdNumberDeclaration::~CCmdNumberDeclaration() = default;

int CCmdNumberDeclaration::GetDecimals() const {
  // The inner m_pDecimals is the parsed integer; ParseDecimalsClause never returns a clause
  // without it.
  return m_pDecimals ? m_pDecimals->m_pDecimals->m_nValue : CNumberVariable::kDefaultDecimals;
}

CCmdStringDeclaration::CCmdStringDeclaration() = default;
CCmdStringDeclaration::~CCmdStringDeclaration() = default;
CCmdTextAssignment::CCmdTextAssignment() = default;
CCmdTextAssignment::~CCmdTextAssignment() = default;
CCmdNumberAssignment::CCmdNumberAssignment() = default;
CCmdNumberAssignment::~CCmdNumberAssignment() = default;
CCmdWait::CCmdWait() = default;
CCmdWait::~CCmdWait() = default;
CCmdScriptCall::CCmdScriptCall() = default;
CCmdScriptCall::~CCmdScriptCall() = default;
CCmdBindArgument::CCmdBindArgument() = default;
CCmdBindArgument::~CCmdBindArgument() = default;
CCmdTextArgument::CCmdTextArgument() = default;
CCmdTextArgument::~CCmdTextArgument() = default;
CCmdNumberArgument::CCmdNumberArgument() = default;
CCmdNumberArgument::~CCmdNumberArgument() = default;
CCmdArgument::CCmdArgument() = default;
CCmdArgument::~CCmdArgument() = default;
CCmdArgumentList::CCmdArgumentList() = default;
CCmdArgumentList::~CCmdArgumentList() = default;
CCommandScript::CCommandScript() = default;
CCommandScript::~CCommandScript() = default;

// --- Execution ---------------------------------------------------------------------------

int CCmdStatementForm::GetPosition() const {
  // Simple statements report where they stand in the source. Those with statements inside override
  // this to report the one being executed.
  return GetSourcePosition();
}

// True means finished, so a form that does not override this is done with its first step.
bool CCmdStatementForm::Step(CCommandScript& /*scope*/) {
  return true;
}

void CCmdStatement::Start() {
  m_pForm->Start();
}

int CCmdStatement::GetPosition() const {
  return m_pForm->GetPosition();
}

bool CCmdStatement::Step(CCommandScript& scope) {
  return m_pForm->Step(scope);
}

bool CCmdSequence::Begin(const CCmdStatementList& statements) {
  m_nIndex = 0;
  // Borrowed from the list, which keeps ownership; the list must not change while the sequence
  // runs. For an empty list the pointer is null and the return value false, and Step then reports
  // the end at once.
  m_pCurrent = statements.empty() ? nullptr : statements.front().get();
  if (!m_pCurrent) return false;
  m_pCurrent->Start();
  return true;
}

bool CCmdSequence::Step(const CCmdStatementList& statements, CCommandScript& scope) {
  if (!m_pCurrent) return true;
  if (!m_pCurrent->Step(scope)) return false;
  // Advancing and starting the next statement ends this call, so the next statement does its first
  // work in the following one. Three statements that each need one step return false, false, true.
  if (++m_nIndex >= statements.size()) {
    m_pCurrent = nullptr;
    return true;
  }
  m_pCurrent = statements[m_nIndex].get();
  m_pCurrent->Start();
  return false;
}

void CCmdBlock::Start() {
  m_run.Begin(m_statements);
}

int CCmdBlock::GetPosition() const {
  // Follows the chain down to the innermost running statement; before the start and after the end
  // the block's own position is used.
  return m_run.Current() ? m_run.Current()->GetPosition() : GetSourcePosition();
}

bool CCmdBlock::Step(CCommandScript& scope) {
  return m_run.Step(m_statements, scope);
}

void CCmdRepeat::Start() {
  // Needed because a loop inside another loop is started once for each outer pass: clearing the
  // count makes the next step evaluate it afresh.
  m_remaining.reset();
  m_bBodyRunning = false;
}

int CCmdRepeat::GetPosition() const {
  return m_remaining ? m_pBody->GetPosition() : GetSourcePosition();
}

bool CCmdRepeat::Step(CCommandScript& scope) {
  // Evaluated once per start, so a body that changes variables used in the count does not alter
  // the number of passes.
  if (!m_remaining) m_remaining = EvaluateCount(scope);
  if (m_bBodyRunning) {
    if (m_pBody->Step(scope)) m_bBodyRunning = false;
    // The end of a pass uses up a step of its own. REPEAT 2 TIMES with a body of one step takes
    // five: start, body, start, body, and a last one that finds 0 remaining and returns true.
    return false;
  }
  if (*m_remaining <= 0) return true;
  m_pBody->Start();
  m_bBodyRunning = true;
  // Counted when a pass starts, so m_remaining holds the passes still to be started. A count of
  // zero or below never gets here.
  --*m_remaining;
  return false;
}

void CCmdWhile::Start() {
  m_bBodyRunning = false;
}

int CCmdWhile::GetPosition() const {
  return m_bBodyRunning ? m_pBody->GetPosition() : GetSourcePosition();
}

bool CCmdWhile::Step(CCommandScript& scope) {
  if (m_bBodyRunning) {
    if (!m_pBody->Step(scope)) return false;
    // Falls through to the condition in the same step, unlike REPEAT. Two passes of a one-step
    // body take three steps: test and start, body and test and start, body and final test.
    m_bBodyRunning = false;
  }
  if (!m_pCondition->Test(scope)) return true;
  m_pBody->Start();
  m_bBodyRunning = true;
  return false;
}

void CCmdElse::Start() {
  m_pStatement->Start();
}

bool CCmdElse::Step(CCommandScript& scope) {
  return m_pStatement->Step(scope);
}

void CCmdIf::Start() {
  // Both flags must be cleared so that an IF run again in a loop tests its condition anew instead
  // of stepping the branch of the previous pass.
  m_bThenRunning = false;
  m_bElseRunning = false;
}

int CCmdIf::GetPosition() const {
  if (m_bThenRunning) return m_pThen->GetPosition();
  // Asks the statement within the ELSE directly, so the position is that of the running statement
  // and not of the ELSE node.
  if (m_bElseRunning) return m_pElse->m_pStatement->GetPosition();
  return GetSourcePosition();
}

bool CCmdIf::Step(CCommandScript& scope) {
  // Once a branch has been chosen the condition is not tested again, even if the branch changes
  // what it depends on. The result of the branch becomes the result of the IF.
  if (m_bThenRunning) return m_pThen->Step(scope);
  if (m_bElseRunning) return m_pElse->Step(scope);
  if (m_pCondition->Test(scope)) {
    m_pThen->Start();
    m_bThenRunning = true;
    return false;
  }
  if (!m_pElse) return true;
  m_pElse->Start();
  m_bElseRunning = true;
  return false;
}

bool CCmdMessageBox::Step(CCommandScript& scope) {
  ui::MessageBox(m_pText->EvaluateText(scope), ui::MB_OK);
  return true;
}

bool CCmdWrite::Step(CCommandScript& scope) {
  // The second text is evaluated before the first. Keep the order if evaluating a text can have
  // effects of its own.
  const QString second = m_pSecond->EvaluateText(scope);
  const QString first = m_pFirst->EvaluateText(scope);
  WriteScriptMessage(first, second);
  return true;
}

bool CCmdNumberDeclaration::Step(CCommandScript& scope) {
  // Runs whenever the statement is executed, without looking for an existing variable of that
  // name, so a declaration in a loop body adds and charges again on each pass.
  scope.AddNumberVariable(m_pIdentifier->m_strName, 0.0, GetDecimals());
  return true;
}

bool CCmdStringDeclaration::Step(CCommandScript& scope) {
  scope.AddTextVariable(m_pIdentifier->m_strName, QString());
  return true;
}

namespace {

// Every variable of exactly that name, from the newest to the oldest.
template <class Assign>
void AssignByName(CScriptScope& scope, const QString& name, Assign assign) {
  // The expression is evaluated inside the callback, once per match. With several variables of the
  // same name, an older one is assigned a value computed after the newer ones were changed; with
  // no match nothing is evaluated and the assignment has no effect.
  auto& variables = scope.GetVariables();
  for (std::size_t i = variables.size(); i-- > 0;) {
    if (variables[i]->GetName() == name) assign(*variables[i]);
  }
}

}  // namespace

bool CCmdTextAssignment::Step(CCommandScript& scope) {
  AssignByName(scope, m_pIdentifier->m_strName, [&](CScriptVariable& variable) {
    QString text = m_pText->EvaluateText(scope);
    // Charges the difference at two bytes per UTF-16 unit: replacing "ab" by "abcde" adds 6, the
    // reverse takes 6 off. This precedes SetText so that an exception leaves the old text in
    // place. Variables of other kinds are not charged for their text.
    if (dynamic_cast<CStringVariable*>(&variable))
      scope.ChargeVariableBytes(2 *
                                (static_cast<long long>(text.size()) - variable.GetText().size()));
    variable.SetText(std::move(text));
  });
  return true;
}

bool CCmdNumberAssignment::Step(CCommandScript& scope) {
  AssignByName(scope, m_pIdentifier->m_strName,
               [&](CScriptVariable& variable) { variable.SetNumber(m_pValue->Evaluate(scope)); });
  return true;
}

namespace {

// A number of milliseconds truncated toward zero, modulo 2^32 (so -1 is
// 2^32 - 1); not-a-number and values beyond any count are 0 and the
// nearest end.
std::uint32_t WrapMilliseconds(double milliseconds) {
  const double whole = std::trunc(milliseconds);
  if (std::isnan(whole)) return 0;
  constexpr double kLimit = 9.0e18;  // within the range of a 64-bit integer
  const double clamped = whole > kLimit ? kLimit : (whole < -kLimit ? -kLimit : whole);
  // The cast goes through a signed 64-bit integer because converting a negative or too large
  // double straight to an unsigned 32-bit type is undefined, while narrowing between the integer
  // types wraps: -1 gives 4294967295, and 4294967296 gives 0.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(clamped));
}

}  // namespace

void CCmdWait::Start() {
  // The due tick is fixed at the first step, not here. Clearing it makes a wait inside a loop last
  // its full time on every pass.
  m_due.reset();
}

std::uint32_t CCmdWait::EvaluateMilliseconds(CCommandScript& scope) const {
  return WrapMilliseconds(m_pAmount->Evaluate(scope));
}

std::uint32_t CCmdWaitSeconds::EvaluateMilliseconds(CCommandScript& scope) const {
  // Scaled before truncation, so fractions of a second count: 0.5 becomes 500.
  return WrapMilliseconds(m_pAmount->Evaluate(scope) * 1000.0);
}

bool CCmdWait::Step(CCommandScript& scope) {
  const std::uint32_t now = ScriptTickCount();
  // The sum may wrap. With now 4294967000 and 500 ms the due tick is 204; at tick 100 the distance
  // is 4294967192 and the wait goes on, at 204 it is 0 and the wait ends. Amounts from 1 to 2^31
  // wait; greater ones, such as a wrapped -1, already lie in the lower half and end at once.
  if (!m_due) m_due = static_cast<std::uint32_t>(now + EvaluateMilliseconds(scope));
  // At or past the due tick: the distance from it, taken modulo 2^32, lies
  // in the lower half.
  return static_cast<std::uint32_t>(now - *m_due) < 0x80000000u;
}

QString CCmdScriptCall::ResolveFileName(CCommandScript& scope) const {
  return ResolvePath(g_Options.GetScriptverzeichnis(), m_pFileName->EvaluateText(scope));
}

CCommandScript* CCmdScriptCall::StartScript(CCommandScript& scope) const {
  // Scripts that start scripts without end would fill the memory.
  if (CScriptRunList::Get().GetCount() >= kMaxRunningScripts)
    throw CScriptBoundException(
        QStringLiteral("Es laufen schon %1 Skripte: kein weiteres kann gestartet werden.")
            .arg(kMaxRunningScripts),
        true);
  // Comes after the count check, so at the limit nothing is evaluated or loaded. A null result
  // means that nothing was added to the run list.
  auto script = LoadCommandScript(ResolveFileName(scope));
  if (!script) return nullptr;
  // The run list takes over the script; the returned pointer does not own it.
  return &CScriptRunList::Get().Append(std::move(script));
}

void CCmdRun::Start() {
  m_nStarted = 0;
}

bool CCmdRun::Step(CCommandScript& scope) {
  // RUN waits for the started script. The run id is kept instead of the pointer, so the question
  // can still be asked after the list has dropped the script; 0 stands for none started yet.
  if (m_nStarted) return !CScriptRunList::Get().ContainsRun(m_nStarted);
  // If no script could be loaded, the id stays 0 and the next step tries again, evaluating the
  // file name anew.
  if (const CCommandScript* started = StartScript(scope)) m_nStarted = started->GetRunId();
  return false;
}

bool CCmdStart::Step(CCommandScript& scope) {
  // Finished as soon as the script is in the run list, without waiting for its end as RUN does.
  return StartScript(scope) != nullptr;
}

// --- The script ---------------------------------------------------------------------------

void CCommandScript::SetSourceText(const QString& text) {
  m_strSourceText = text;
}

bool CCommandScript::BeginRun() {
  // False for a script without statements, which then has nothing to step.
  return m_run.Begin(m_statements);
}

bool CCommandScript::StepRun() {
  // The sense is the reverse of a statement's Step: true means there is more to do. Once the
  // sequence has ended, or before it has begun, there is no current statement and the answer is
  // false.
  return m_run.Current() && !m_run.Step(m_statements, *this);
}

int CCommandScript::GetPosition() const {
  // -1 marks a script that is not in the middle of a run.
  return m_run.Current() ? m_run.Current()->GetPosition() : -1;
}

void CCommandScript::ChargeVariableBytes(long long bytes) {
  // Negative amounts release memory. Since sizes are estimates, the total is held at zero or
  // above.
  m_nVariableBytes = std::max(0ll, m_nVariableBytes + bytes);
  // The limit is tested on growth alone, so an assignment that shortens a text does not throw even
  // when the total is still above the limit. The shift by 20 turns bytes into megabytes for the
  // message.
  if (bytes > 0 && m_nVariableBytes > kMaxScriptVariableBytes)
    throw CScriptBoundException(
        QStringLiteral("Die Variablen des Skripts brauchen mehr als %1 MB Speicher.")
            .arg(kMaxScriptVariableBytes >> 20),
        false);
}

namespace {

// What a variable holds in memory, roughly: the object, its name and its
// text.
long long VariableBytes(const QString& name, const QString& text) {
  // Name and text count two bytes per UTF-16 unit: the name "abc" with an empty text adds 6 to the
  // fixed part. The casts keep the sum in 64 bits.
  return static_cast<long long>(sizeof(CStringVariable)) + 64 +
         2 * (static_cast<long long>(name.size()) + text.size());
}

}  // namespace

CScriptVariable& CCommandScript::AddTextVariable(const QString& name, const QString& text) {
  // Charged before anything is created, so a script over its limit gets the exception and no new
  // variable.
  ChargeVariableBytes(VariableBytes(name, text));
  auto variable = std::make_unique<CStringVariable>();
  variable->SetName(name);
  variable->SetText(text);
  return AddVariable(std::move(variable));
}

CScriptVariable& CCommandScript::AddNumberVariable(const QString& name, double number,
                                                   int decimals) {
  // The number itself adds no text to the charge, which matches the text assignment: it adjusts
  // the total for string variables and leaves number variables at this initial amount.
  ChargeVariableBytes(VariableBytes(name, QString()));
  auto variable = std::make_unique<CNumberVariable>();
  variable->SetName(name);
  variable->SetDecimals(decimals);
  variable->SetNumber(number);
  return AddVariable(std::move(variable));
}
