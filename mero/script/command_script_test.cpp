/*
 * Parses small command scripts and checks the resulting tree, then runs such scripts step by step
 * and checks their effects. The parsing half keeps its parser after each parse, so a failed text
 * can be asked where the failure lies. The execution half drives a script either by hand, with
 * BeginRun and then StepRun until it returns false, or through the run list, which also gives
 * started scripts their turns. Time, ticks, random draws and the answers of windows come from
 * values a test sets beforehand, so the expected rows, variables and step counts are exact.
 * StatementHook and the run list are global, so what a test leaves in them would reach beyond it.
 */
#include "mero/script/command_script.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mero/script/script_test_support.h"
#include "platform/win/corpus_test_support.h"

#include <climits>

namespace {

// The parser is a member rather than a local of Parse, so a test can read the position and the
// furthest failure after the call. Both belong to the latest Parse only.
class CommandScriptTest : public script_test::ScriptTest {
 protected:
  // The script around the statements.
  static QString Script(const char* body) {
    // The body starts at offset 10, after the 8 characters of "SCRIPT()" and the line break.
    // Reported positions count from the start of the whole text, so tests compare the text found
    // there instead of offsets into the body.
    return QStringLiteral("SCRIPT()\r\n") + QString::fromUtf8(body) + QStringLiteral("\r\nEND\r\n");
  }
  std::unique_ptr<CCommandScript> Parse(const QString& text) {
    m_parser = CScriptParser(text);
    return ParseScript(m_parser);
  }
  // The only statement's form.
  template <class Form>
  const Form* Only(const CCommandScript& script) {
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns a pointer. The empty list therefore needs its own return before front(). A statement
    // of another form also gives null, and the pointer is valid only as long as the script lives.
    EXPECT_EQ(script.m_statements.size(), 1u);
    if (script.m_statements.empty()) return nullptr;
    return dynamic_cast<const Form*>(script.m_statements.front()->m_pForm.get());
  }

  CScriptParser m_parser;
};

TEST_F(CommandScriptTest, ScriptsThatParse) {
  const char* scripts[] = {
      "SCRIPT()END",
      "script ( ) end",
      ("SCRIPT(\"Titel\") PARAMETER \"Datei\" STRING f FILENAME '*.tif'; "
       "PARAMETER NUMBER n : 3; RESULT NUMBER r; RESULT \"Text\" STRING t; END"),
      "SCRIPT() {} END",
      "SCRIPT() { NUMBER a; a = 1; } END",
      "SCRIPT() REPEAT 3 TIMES WRITE('a', 'b'); END",
      "SCRIPT() WHILE 1 = 2 DO {} END",
      "SCRIPT() IF 1 = 1 THEN MESSAGEBOX('x'); END",
      "SCRIPT() IF 1 = 1 THEN {} ELSE IF 2 = 2 THEN {} ELSE {} END",
      "SCRIPT() STRING s; s = 'a' & \"b\"; s = ; END",
      "SCRIPT() WARTE 2 S; WARTE 2 MS; warte 1+1 ms; END",
      "SCRIPT() RUN; RUN 'b.scr'; START 'c.scr' (a -> b, c = 'x', d = 'y',); END",
      "SCRIPT() RUN 'a.scr' (); START 'x' (n = ); END",
      "SCRIPT() // comment\n /* block\n comment */ NUMBER x; END",
      "SCRIPT() END this is no script at all (((",
      "SCRIPT() ENDE = 5; END",  // an assignment, then END
  };
  // The entries cover optional parts, case, comments and trailing commas. In "ENDE = 5;" the
  // prefix rule alone would let END match, so the entry holds only if a statement is tried before
  // the closing END.
  for (const char* text : scripts) {
    EXPECT_TRUE(Parse(QString::fromUtf8(text))) << text;
  }
}

// Each failure is pinned to the furthest point reached. For "WARTE 2 SEC;" the keyword S is taken
// at body offset 8, the missing ";" is noticed at offset 9, and the text from there on reads
// "EC;".
TEST_F(CommandScriptTest, SyntaxErrorsAndWhereTheyAreReported) {
  const struct {
    const char* body;
    const char* at;  // the text from the reported position on; "" for the end
  } cases[] = {
      // "S" matches the start of SEC, then ";" is required.
      {"WARTE 2 SEC;", "EC;"},
      // The first non-blank character after ")".
      {"MESSAGEBOX('x')  WRITE('a','b');", "WRITE('a','b');"},
      // The text form takes "x =" with the empty text; 5 is neither "," nor ")".
      {"RUN 'a' (x = 5);", "5);"},
      {"NUMBER a; PARAMETER NUMBER n;", "NUMBER n;"},
      {"IF 1 = 1 OR 1 = 2 OR 1 = 3 THEN {}", "OR 1 = 3"},
      {"NUMBER x: ;", ": ;"},  // the clause gives way, then ";" is missing
      {"IF 1 = 1 THEN ;", ";"},
      {"x = (2+3;", ";"},
      // END reads as the name of an assignment, whose "=" is missing at
      // the end of the text.
      {"{ NUMBER a; ", ""},
  };
  for (const auto& c : cases) {
    const QString text = Script(c.body);
    EXPECT_FALSE(Parse(text)) << c.body;
    // A failed parse returns the parser to the start, while the error position keeps the furthest
    // point. The two must not be confused.
    EXPECT_EQ(m_parser.GetPosition(), 0) << c.body;
    EXPECT_EQ(m_parser.GetErrorText(), QStringLiteral("Syntaxerror"));
    ASSERT_GE(m_parser.GetErrorPosition(), 0) << c.body;
    const QString from = text.mid(m_parser.GetErrorPosition());
    // Every string starts with the empty string, so the prefix check below would pass for any
    // position. The end of the text is compared as a number instead.
    if (*c.at == 0) {
      EXPECT_EQ(m_parser.GetErrorPosition(), text.size()) << c.body;
    } else {
      EXPECT_TRUE(from.startsWith(QString::fromUtf8(c.at)))
          << c.body << " reported at: " << from.toStdString();
    }
  }
  // Texts cut off in the frame itself, where no statement is involved. Only the presence of a
  // failure position is required, not its place.
  for (const char* text : {"", "SCRIPT", "SCRIPT(", "SCRIPT()", "SCRIPT(\"t\" END", "END"}) {
    EXPECT_FALSE(Parse(QString::fromLatin1(text))) << text;
    EXPECT_GE(m_parser.GetErrorPosition(), 0) << text;
  }
}

TEST_F(CommandScriptTest, KeywordsMatchAsPrefixes) {
  // NUMBER is taken from the front of "NUMBERX" and the rest becomes the identifier, so no blank
  // is needed between keyword and name.
  auto script = Parse(Script("NUMBERX;"));
  ASSERT_TRUE(script);
  const auto* declaration = Only<CCmdNumberDeclaration>(*script);
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(declaration->m_pIdentifier->m_strName, QStringLiteral("X"));
  // Without a ":" clause GetDecimals gives the default of a number variable, 2 here.
  EXPECT_EQ(declaration->GetDecimals(), 2);

  script = Parse(Script("NUMBERX:4;"));
  ASSERT_TRUE(script);
  EXPECT_EQ(Only<CCmdNumberDeclaration>(*script)->GetDecimals(), 4);

  script = Parse(Script("STRING Name;"));
  ASSERT_TRUE(script);
  EXPECT_EQ(Only<CCmdStringDeclaration>(*script)->m_pIdentifier->m_strName, QStringLiteral("Name"));
}

// In "x = 5;" the text form would accept an empty text after "=", but then needs ";" and finds 5,
// so the number form takes the statement. An argument has no ";" of its own to force this, which
// is why "(x = 5)" is a syntax error in RUN.
TEST_F(CommandScriptTest, AssignmentsAreTextOrNumberByWhatFollows) {
  auto script = Parse(Script("x = ;"));
  ASSERT_TRUE(script);
  const auto* text = Only<CCmdTextAssignment>(*script);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->m_pText->m_parts.empty());

  script = Parse(Script("x = 5;"));
  ASSERT_TRUE(script);
  const auto* number = Only<CCmdNumberAssignment>(*script);
  ASSERT_NE(number, nullptr);
  EXPECT_DOUBLE_EQ(number->m_pValue->Evaluate(m_scope), 5);
  EXPECT_EQ(number->m_pIdentifier->m_strName, QStringLiteral("x"));
}

TEST_F(CommandScriptTest, TheTreeHoldsWhatWasWritten) {
  auto script =
      Parse(Script("IF 1 = 2 THEN WRITE('a', 'b'); ELSE { RUN 'x.scr'; START; }\r\n"
                   "IF 1 = 1 THEN {}\r\n"
                   "WARTE 1.5 S;"));
  ASSERT_TRUE(script);
  ASSERT_EQ(script->m_statements.size(), 3u);
  const auto* first = dynamic_cast<const CCmdIf*>(script->m_statements[0]->m_pForm.get());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_pCondition->Test(m_scope), 0);
  ASSERT_NE(first->m_pElse, nullptr);
  // The path from ELSE to the block goes through three holders: the CCmdElse node, its
  // CCmdStatement and that statement's form. The cast fails if any other form was chosen.
  const auto* block = dynamic_cast<const CCmdBlock*>(first->m_pElse->m_pStatement->m_pForm.get());
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->m_statements.size(), 2u);
  const auto* run = dynamic_cast<const CCmdRun*>(block->m_statements[0]->m_pForm.get());
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->m_pFileName->EvaluateText(m_scope), QStringLiteral("x.scr"));
  // Arguments that were not written stay null; an empty list "()" is a different case.
  EXPECT_EQ(run->m_pArguments, nullptr);
  const auto* start = dynamic_cast<const CCmdStart*>(block->m_statements[1]->m_pForm.get());
  ASSERT_NE(start, nullptr);
  // "START;" is valid because a text expression may be empty. The missing name shows only when it
  // is evaluated, as an empty text.
  EXPECT_EQ(start->m_pFileName->EvaluateText(m_scope), QString());

  const auto* second = dynamic_cast<const CCmdIf*>(script->m_statements[1]->m_pForm.get());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->m_pElse, nullptr);

  const auto* wait = dynamic_cast<const CCmdWaitSeconds*>(script->m_statements[2]->m_pForm.get());
  ASSERT_NE(wait, nullptr);
  // The tree keeps the amount as written, 1.5. The conversion of seconds to milliseconds belongs
  // to EvaluateMilliseconds and happens when the wait runs.
  EXPECT_DOUBLE_EQ(wait->m_pAmount->Evaluate(m_scope), 1.5);
  // Every node keeps the position at which its rule began.
  EXPECT_EQ(script->m_statements[2]->GetSourcePosition(),
            m_parser.GetText().indexOf(QStringLiteral("\r\nWARTE")));
}

TEST_F(CommandScriptTest, ArgumentLists) {
  auto script = Parse(Script("START 'a' (left -> right, t = 'x' & 'y', n = , );"));
  ASSERT_TRUE(script);
  const auto* start = Only<CCmdStart>(*script);
  ASSERT_NE(start, nullptr);
  ASSERT_NE(start->m_pArguments, nullptr);
  const auto& arguments = start->m_pArguments->m_arguments;
  // The comma after "n =" is the optional trailing one, so it ends the list without adding a
  // fourth argument.
  ASSERT_EQ(arguments.size(), 3u);
  const auto* bind = dynamic_cast<const CCmdBindArgument*>(arguments[0]->m_pForm.get());
  ASSERT_NE(bind, nullptr);
  EXPECT_EQ(bind->m_pLeft->m_strName, QStringLiteral("left"));
  EXPECT_EQ(bind->m_pRight->m_strName, QStringLiteral("right"));
  const auto* text = dynamic_cast<const CCmdTextArgument*>(arguments[1]->m_pForm.get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_pText->EvaluateText(m_scope), QStringLiteral("xy"));
  // With nothing after "=" the argument is an empty text, not a number.
  EXPECT_NE(dynamic_cast<const CCmdTextArgument*>(arguments[2]->m_pForm.get()), nullptr);
}

TEST_F(CommandScriptTest, DeclarationsAnswerTheirQueries) {
  auto script =
      Parse(QStringLiteral("SCRIPT(\"Umbenennen\")\r\n"
                           "PARAMETER \"Zieldatei\" STRING ziel FILENAME 'C:\\' & '*.tif';\r\n"
                           "PARAMETER STRING quelle;\r\n"
                           "PARAMETER \"Anzahl\" NUMBER n : 0;\r\n"
                           "RESULT \"Ergebnis\" NUMBER r;\r\n"
                           "RESULT STRING t;\r\n"
                           "END"));
  ASSERT_TRUE(script);
  EXPECT_EQ(script->m_pTitle->EvaluateText(m_scope), QStringLiteral("Umbenennen"));
  // A parameter without a caption answers with its name, as "quelle" does. Results answer with an
  // empty caption and kind even when a literal was written, as "Ergebnis" shows.
  const struct {
    const char* caption;
    const char* kind;
    const char* name;
  } expected[] = {
      {"Zieldatei", "EDIT", "ziel"},
      {"quelle", "EDIT", "quelle"},
      {"Anzahl", "NUMBER", "n"},
      {"", "", "r"},
      {"", "", "t"},
  };
  const auto& declarations = script->m_pDeclarations->m_declarations;
  ASSERT_EQ(declarations.size(), std::size(expected));
  for (size_t i = 0; i < declarations.size(); ++i) {
    EXPECT_EQ(declarations[i]->GetCaption(), QString::fromLatin1(expected[i].caption)) << i;
    EXPECT_EQ(declarations[i]->GetInputKind(), QString::fromLatin1(expected[i].kind)) << i;
    EXPECT_EQ(declarations[i]->GetName(), QString::fromLatin1(expected[i].name)) << i;
  }
  const auto* target = dynamic_cast<const CCmdTextParameter*>(declarations[0]->m_pForm.get());
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->m_pFileName, nullptr);
  // The literal 'C:\' ends at the quote after the backslash, so a backslash in a script literal is
  // an ordinary character and does not escape the quote.
  EXPECT_EQ(target->m_pFileName->m_pFileName->EvaluateText(m_scope), QStringLiteral("C:\\*.tif"));
}

// EvaluateCount only converts the number; it does not raise negative counts to 0, so "-2" stays
// -2. Code that uses the count has to treat values below 1 itself.
TEST_F(CommandScriptTest, RepeatCountsAreTruncatedTowardZero) {
  const struct {
    const char* text;
    int count;
  } cases[] = {
      {"2.9", 2},      {"-0.5", 0},          {"0", 0}, {"3", 3},
      {"-2", -2},      {"10/0", 2147483647},  // the error value stays at the end of the range
      {"SQRT(-1)", 0},                        // not a number
  };
  for (const auto& c : cases) {
    const QString body =
        QStringLiteral("REPEAT ") + QString::fromLatin1(c.text) + QStringLiteral(" TIMES {}");
    auto script = Parse(Script(body.toLatin1().constData()));
    ASSERT_TRUE(script) << c.text;
    const auto* repeat = Only<CCmdRepeat>(*script);
    ASSERT_NE(repeat, nullptr);
    EXPECT_EQ(repeat->EvaluateCount(*script), c.count) << c.text;
  }
}

TEST_F(CommandScriptTest, AStatementHookIsTriedAfterTheBuiltInForms) {
  struct Beep : CCmdStatementForm {};
  // The hook is a plain global function pointer, so the replacement must be a lambda without
  // captures and the old value has to be put back.
  const StatementParseFn saved = StatementHook;
  StatementHook = [](CParser& parser) -> std::unique_ptr<CCmdStatementForm> {
    auto node = std::make_unique<Beep>();
    const int start = BeginRule(parser, *node);
    // A hook follows the same contract as the built-in rules: null when its text does not match,
    // through FailRule with the start that BeginRule returned.
    if (!parser.MatchKeyword(u"BEEP")) return FailRule(parser, start);
    if (!parser.MatchKeyword(u";")) return FailRule(parser, start);
    return node;
  };
  auto script = Parse(Script("BEEP; beep; WRITE('a', 'b');"));
  // Restored before the first ASSERT, because a failing ASSERT leaves the test at once and the
  // hook would stay set for the tests that follow.
  StatementHook = saved;
  ASSERT_TRUE(script);
  ASSERT_EQ(script->m_statements.size(), 3u);
  EXPECT_NE(dynamic_cast<const Beep*>(script->m_statements[0]->m_pForm.get()), nullptr);
  // Without the hook BEEP is read as the name of an assignment whose "=" is missing, which shows
  // that the restored hook is really in effect.
  EXPECT_FALSE(Parse(Script("BEEP;")));
}

TEST_F(CommandScriptTest, AHookThatMatchesNothingDoesNotLoop) {
  struct Nothing : CCmdStatementForm {};
  const StatementParseFn saved = StatementHook;
  // The returned form consumes no text, so a list that simply asks for the next statement would
  // collect such forms forever at the same position. The test passes by ending at all, with a
  // script as the result.
  StatementHook = [](CParser&) -> std::unique_ptr<CCmdStatementForm> {
    return std::make_unique<Nothing>();
  };
  auto script = Parse(Script("{ }"));
  StatementHook = saved;
  ASSERT_TRUE(script);
}

// Nesting is limited because each level costs stack in a recursive parser, whereas statements in a
// row do not nest and must not count against the limit.
TEST_F(CommandScriptTest, DeepNestingIsASyntaxErrorAndFlatLengthIsFine) {
  QString deep = QStringLiteral("SCRIPT()");
  for (int i = 0; i < 20000; ++i) deep += QStringLiteral("IF 1=1 THEN ");
  deep += QStringLiteral("{} END");
  EXPECT_FALSE(Parse(deep));
  EXPECT_GT(m_parser.GetErrorPosition(), 0);
  // The failed parse has to give back each level it entered. A level left open would lower the
  // allowance of every later parse in the process.
  EXPECT_EQ(CScriptNesting::Depth(), 0);

  QString blocks = QStringLiteral("SCRIPT()") + QString(20000, u'{') + QString(20000, u'}') +
                   QStringLiteral("END");
  EXPECT_FALSE(Parse(blocks));

  QString within = QStringLiteral("SCRIPT()");
  // Each round nests a WHILE, a parenthesised condition and a block, so 30 rounds make an ordinary
  // deep script that the limit must still admit.
  for (int i = 0; i < 30; ++i) within += QStringLiteral("WHILE (1 = 1) DO { ");
  within += QString(30, u'}') + QStringLiteral(" END");
  EXPECT_TRUE(Parse(within));

  QString flat = QStringLiteral("SCRIPT() NUMBER a;");
  for (int i = 0; i < 20000; ++i) flat += QStringLiteral(" a = 1 + 2;");
  flat += QStringLiteral(" END");
  auto script = Parse(flat);
  ASSERT_TRUE(script);
  // The declaration plus 20000 assignments. If a finished statement kept its nesting level, this
  // script would run into the limit like the ones above.
  EXPECT_EQ(script->m_statements.size(), 20001u);
}

}  // namespace

// The corpus of the fuzz entry: the examples of the language, the errors
// it must reject and nestings beyond the bound. Beside running through the
// entry, the scripts named script_* must parse and those named error_* must
// not.
extern "C" int command_script_fuzz_FuzzOne(const uint8_t* data, size_t size);

// A check that fails inside the fuzz entry traps, so it ends the whole test program instead of
// being reported as a failed expectation.
TEST(CommandScriptCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  test_support::RunFuzzCorpus(test_support::FolderCorpus("command_script"),
                              command_script_fuzz_FuzzOne);
}

TEST(CommandScriptCorpusTest, TheExampleScriptsParseAndTheErrorsDoNot) {
  test_support::RunCorpusFiles(
      test_support::FolderCorpus("command_script"),
      [](const std::filesystem::path& path, const uint8_t* data, size_t size) {
        const std::string name = path.filename().string();
        const bool example = name.starts_with("script_");
        // Corpus files with other prefixes carry no promise about parsing and are left to the test
        // above.
        if (!example && !name.starts_with("error_")) return;
        CScriptParser parser;
        // The script is loaded by its path, as a script file would be, so the decoding of LoadFile
        // is covered too; the bytes passed in are not used.
        parser.LoadFile(QString::fromStdString(path.string()));
        (void)data;
        (void)size;
        // One comparison covers both groups: a script_ file must give a tree and an error_ file
        // must give null.
        EXPECT_EQ(ParseScript(parser) != nullptr, example)
            << name
            << " failing at: " << parser.GetText().mid(parser.GetErrorPosition(), 40).toStdString();
      });
}

// --- Execution ----------------------------------------------------------------------

#include "mero/script/command_script_test_support.h"
#include "platform/mfc/exception.h"
#include "platform/ui/prompt.h"

namespace {

using script_test::ScriptRunTest;
using CommandScriptRunTest = ScriptRunTest;

TEST_F(CommandScriptRunTest, StatementsRunAsWritten) {
  // A row is written "first|second" for the two texts of WRITE. In the RND case the draws 0, 0 and
  // 32767 give 1, 1 and 2, so the condition is tested three times for two passes. Each pass
  // declares another i, hence two variables. "n : 1" shows 2.26 as "2,3", rounded to one decimal.
  const struct {
    const char* body;
    std::vector<const char*> rows;
    std::vector<const char*> variables;  // name=text, oldest first
    std::deque<int> draws = {};          // of the random generator
  } cases[] = {
      {"REPEAT 2.9 TIMES WRITE('r', 'x');", {"r|x", "r|x"}, {}},
      {"REPEAT -0.5 TIMES WRITE('r', 'x');", {}, {}},
      {"REPEAT 0 TIMES WRITE('r', 'x');", {}, {}},
      {"REPEAT 2 TIMES { WRITE('a', ''); WRITE('b', ''); }", {"a|", "b|", "a|", "b|"}, {}},
      // RND(2) is 1 for the draw 0 and 2 for the highest draw.
      {"WHILE RND(2) = 1 DO { WRITE('w', ''); NUMBER i; }",
       {"w|", "w|"},
       {"i=0,00", "i=0,00"},
       {0, 0, 32767}},
      {"WHILE 1 = 2 DO WRITE('never', '');", {}, {}},
      {"IF 1 = 1 THEN WRITE('then', ''); ELSE WRITE('else', '');", {"then|"}, {}},
      {"IF 1 = 2 THEN WRITE('then', ''); ELSE WRITE('else', '');", {"else|"}, {}},
      {"IF 1 = 2 THEN WRITE('then', '');", {}, {}},
      {"{} { { } } WRITE('after', 'blocks');", {"after|blocks"}, {}},
      {"WRITE('', '');", {"|"}, {}},
      {"STRING s; s = 'a' & 'b'; s = ; STRING t; t = 'c';", {}, {"s=", "t=c"}},
      {"NUMBER n : 1; n = 2.26; NUMBER m; m = 2;", {}, {"n=2,3", "m=2,00"}},
      {"nobody = 5; nobody = 'x'; WRITE('ok', '');", {"ok|"}, {}},
      // A declaration in a loop adds a variable per pass; the assignment
      // sets all of them.
      {"REPEAT 3 TIMES NUMBER k; k = 7;", {}, {"k=7,00", "k=7,00", "k=7,00"}},
  };
  for (const auto& c : cases) {
    // All cases share one fixture, so rows and draws left over from the previous case would mix
    // into this one.
    m_rows.clear();
    m_randomValues = c.draws;
    auto script = Parse(Script(c.body));
    ASSERT_TRUE(script);
    EXPECT_GT(StepsToEnd(*script), 0) << c.body;
    std::vector<QString> rows;
    for (const char* row : c.rows) rows.push_back(QString::fromUtf8(row));
    EXPECT_EQ(m_rows, rows) << c.body;
    std::vector<QString> expected;
    for (const char* variable : c.variables) expected.push_back(QString::fromUtf8(variable));
    std::vector<QString> variables;
    // The variables stay with the script after its end and are read in the order of their
    // declaration.
    for (const auto& variable : script->GetVariables()) {
      variables.push_back(variable->GetName() + QLatin1Char('=') + variable->GetText());
    }
    EXPECT_EQ(variables, expected) << c.body;
  }
}

// A condition or count that allows no pass, an empty block and a wait already due cost no extra
// step. At tick 500 "WARTE -5 MS" is due at 495, which counts as past.
TEST_F(CommandScriptRunTest, WhatFinishesAtItsFirstStep) {
  m_ticks = 500;
  for (const char* body : {"WHILE 1 = 2 DO WRITE('x', '');", "REPEAT 0 TIMES {}", "WARTE 0 MS;",
                           "WARTE 0 S;", "WARTE -5 MS;", "{}", "IF 1 = 2 THEN {}"}) {
    auto script = Parse(Script(body));
    ASSERT_TRUE(script);
    EXPECT_EQ(StepsToEnd(*script), 1) << body;
  }
  auto empty = Parse(QStringLiteral("SCRIPT() END"));
  ASSERT_TRUE(empty);
  // With no statements BeginRun makes nothing current, and StepRun must then report the end rather
  // than touch a missing statement.
  EXPECT_FALSE(empty->BeginRun());
  EXPECT_FALSE(empty->StepRun());
}

TEST_F(CommandScriptRunTest, TwoDeclarationsOfOneNameAreTwoVariablesSetNewestFirst) {
  m_randomValues = {100};
  // The value for draw 100 is obtained from the evaluator itself, so the test does not repeat the
  // formula of RND.
  const double firstDraw =
      *script_test::EvaluateExpression(QStringLiteral("RND(32768)"), m_scope).value;
  m_randomValues = {100, 200};
  auto script = Parse(Script("NUMBER a; NUMBER a : 0; a = RND(32768);"));
  ASSERT_TRUE(script);
  StepsToEnd(*script);
  const auto& variables = script->GetVariables();
  ASSERT_EQ(variables.size(), 2u);
  // The expression is evaluated for each variable, the newest first: it
  // takes the first draw.
  EXPECT_DOUBLE_EQ(variables[1]->GetNumber(), firstDraw);
  // The older variable is set second and takes draw 200. Over the range 32768 the result grows by
  // one per draw, so it lies 100 above the first. Evaluating the expression once for both
  // variables would make them equal.
  EXPECT_DOUBLE_EQ(variables[0]->GetNumber(), firstDraw + 100);
  EXPECT_EQ(static_cast<const CNumberVariable&>(*variables[1]).GetDecimals(), 0);
}

// Sums wrap at 2^32: 0xFFFFFF00 + 512 is 0x100, and 0xFFFFFFFF + 1000 is 999. For -10 at tick 5
// the due tick is 0xFFFFFFFB, and 5 minus that is 10 modulo 2^32, far below 2^31, so it counts as
// past.
TEST_F(CommandScriptRunTest, WaitsCompareTicksAcrossTheWrap) {
  const struct {
    const char* body;
    std::uint32_t start;
    std::uint32_t finishedAt;  // the first tick count at which it is done
  } cases[] = {
      {"WARTE 512 MS;", 0xFFFFFF00u, 0x100u},
      {"WARTE 1 S;", 0xFFFFFFFFu, 999u},
      {"WARTE 0.9 MS;", 0xFFFFFFFFu, 0xFFFFFFFFu},
      {"WARTE 100 MS;", 5000u, 5100u},
      {"WARTE -10 MS;", 5u, 5u},  // due before now: done at once
  };
  for (const auto& c : cases) {
    auto script = Parse(Script(c.body));
    ASSERT_TRUE(script);
    m_ticks = c.start;
    ASSERT_TRUE(script->BeginRun());
    int steps = 1;
    // The tick moves only after a step that left the script running, so m_ticks ends at the very
    // tick whose step finished the wait. The step limit turns a wait that never ends into a failed
    // comparison.
    while (script->StepRun() && steps < 100000) {
      ++m_ticks;
      ++steps;
    }
    EXPECT_EQ(m_ticks, c.finishedAt) << c.body;
  }
}

TEST_F(CommandScriptRunTest, AWaitInALoopWaitsOnEveryPass) {
  auto script = Parse(Script("REPEAT 2 TIMES WARTE 10 MS; WRITE('done', '');"));
  ASSERT_TRUE(script);
  ASSERT_TRUE(script->BeginRun());
  const std::uint32_t start = m_ticks;
  while (script->StepRun()) ++m_ticks;
  // Two waits of 10 ticks need at least 20, and the steps that start the body add a few more. If
  // the due tick of the first pass survived into the second, that wait would finish at once and
  // the total would stay well below 20.
  EXPECT_GE(m_ticks - start, 20u);
  EXPECT_LT(m_ticks - start, 30u);
}

TEST_F(CommandScriptRunTest, ThePositionIsThatOfTheInnermostRunningStatement) {
  const QString text = Script("{ WRITE('a', ''); REPEAT 2 TIMES WARTE 5 MS; }");
  auto script = Parse(text);
  ASSERT_TRUE(script);
  ASSERT_TRUE(script->BeginRun());  // the block has started its first statement
  // A node's position is where its rule began, before any blanks, so the text is trimmed before it
  // is compared.
  EXPECT_TRUE(text.mid(script->GetPosition()).trimmed().startsWith(u"WRITE"));
  // The first step finishes WRITE and starts REPEAT, the second starts the loop body, and the
  // third fixes the due tick of WARTE. The ticks do not move here, so the wait stays current.
  for (int i = 0; i < 3; ++i) script->StepRun();
  EXPECT_TRUE(text.mid(script->GetPosition()).trimmed().startsWith(u"WARTE"))
      << text.mid(script->GetPosition()).toStdString();
}

TEST_F(CommandScriptRunTest, MessageBoxShowsTheTextWithOk) {
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDOK);
  auto script = Parse(Script("MESSAGEBOX('Hallo ' & 'Welt');"));
  ASSERT_TRUE(script);
  // The answer was queued beforehand, so the box returns within the step and the statement
  // finishes there.
  EXPECT_EQ(StepsToEnd(*script), 1);
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(prompt.Questions()[0].text, QStringLiteral("Hallo Welt"));
  EXPECT_EQ(prompt.Questions()[0].type & ui::MB_TYPEMASK, ui::MB_OK);
}

// --- RUN and START -----------------------------------------------------------------

TEST_F(CommandScriptRunTest, RunWaitsForItsScriptAndStartDoesNotAcrossTheWrap) {
  WriteScript("child.scr", Script("WARTE 100 MS; START 'grandchild.scr'; WRITE('child', '');"));
  WriteScript("grandchild.scr", Script("WARTE 1000 MS; WRITE('grandchild', '');"));
  for (const char* call : {"RUN", "START"}) {
    m_rows.clear();
    // 16 ticks before the wrap, so the child's wait of 100 falls due after it, near tick 84.
    // Comparing ticks without regard to the wrap would end that wait too early and change the
    // order of the rows.
    m_ticks = 0xFFFFFFF0u;
    const QString body = QString::fromLatin1(call) + " 'child.scr'; WRITE('main', '');";
    CScriptRunList::Get().Append(Parse(Script(body.toUtf8().constData())));
    ASSERT_TRUE(RunList());
    const bool run = QString::fromLatin1(call) == u"RUN";
    // RUN waits for child, not for what child STARTs in turn.
    const std::vector<QString> expected =
        run ? std::vector<QString>{"child|", "main|", "grandchild|"}
            : std::vector<QString>{"main|", "child|", "grandchild|"};
    EXPECT_EQ(m_rows, expected) << call;
  }
}

TEST_F(CommandScriptRunTest, TheStartedScriptHasItsTextPathAndNoVariablesOfTheCaller) {
  const QString path = WriteScript("child.scr", Script("WARTE 50 MS;"));
  auto main = Parse(Script("NUMBER x; START 'child.scr' (x -> x, y = 'a');"));
  ASSERT_TRUE(main);
  // The caller is stepped by hand and is not on the run list, so the one entry found there below
  // is the started script.
  ASSERT_TRUE(main->BeginRun());
  main->StepRun();
  main->StepRun();
  CScriptRunList& list = CScriptRunList::Get();
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetAt(0)->GetFilePath(), path);
  EXPECT_EQ(list.GetAt(0)->GetSourceText(), ReadScript("child.scr"));
  // Neither the binding nor the text argument reaches the child: arguments are parsed but create
  // no variables in it.
  EXPECT_TRUE(list.GetAt(0)->GetVariables().empty());
  // The started script already has its first statement current when it appears on the list, before
  // the list has stepped it.
  EXPECT_EQ(list.GetAt(0)->GetPosition(), list.GetAt(0)->m_statements[0]->GetPosition());
}

TEST_F(CommandScriptRunTest, ACancelledErrorWindowShowsAgainAtTheNextStep) {
  WriteScript("bad.scr", QStringLiteral("SCRIPT() WRITE('a' 'b'); END\r\n"));
  auto main = Parse(Script("RUN 'bad.scr'; WRITE('main', '');"));
  ASSERT_TRUE(main);
  ASSERT_TRUE(main->BeginRun());
  EXPECT_TRUE(main->StepRun());
  EXPECT_TRUE(main->StepRun());
  // No answer is queued, so the window counts as cancelled. RUN then stays current, and each
  // further step makes a complete new attempt with its own window.
  ASSERT_EQ(m_windowCalls.size(), 2u);
  EXPECT_EQ(m_windowCalls[1].message, QStringLiteral("Syntaxerror"));
  EXPECT_EQ(m_windowCalls[1].text.mid(m_windowCalls[1].errorPosition).left(4),
            QStringLiteral("'b')"));
  EXPECT_TRUE(CScriptRunList::Get().IsEmpty());
  EXPECT_TRUE(m_rows.empty());

  // Confirmed with a correction: written back, parsed, started, waited for.
  m_windowAnswers.push_back({true, Script("WRITE('fixed', '');")});
  // RUN finishes only when its child has left the run list, so the list has to do the stepping
  // from here on: it gives both the caller and the child their turns.
  CScriptRunList::Get().Append(std::move(main));
  ASSERT_TRUE(RunList());
  EXPECT_EQ(m_windowCalls.size(), 3u);
  EXPECT_EQ(ReadScript("bad.scr"), Script("WRITE('fixed', '');"));
  EXPECT_EQ(m_rows, (std::vector<QString>{"fixed|", "main|"}));
}

TEST_F(CommandScriptRunTest, StartAfterACancelledWindowTriesAgain) {
  WriteScript("bad.scr", QStringLiteral("SCRIPT() x END\r\n"));
  auto main = Parse(Script("START 'bad.scr'; WRITE('main', '');"));
  ASSERT_TRUE(main);
  ASSERT_TRUE(main->BeginRun());
  EXPECT_TRUE(main->StepRun());
  EXPECT_TRUE(main->StepRun());
  EXPECT_EQ(m_windowCalls.size(), 2u);
  EXPECT_TRUE(m_rows.empty());
  m_windowAnswers.push_back({true, Script("")});
  // The corrected text has no statements, yet it is a valid script, which is enough for START to
  // finish.
  EXPECT_TRUE(main->StepRun());   // START has finished
  EXPECT_FALSE(main->StepRun());  // WRITE, the last statement
  EXPECT_EQ(m_rows, (std::vector<QString>{"main|"}));
  // Nobody steps the run list in this test, so the started script is still on it although it has
  // nothing to run.
  EXPECT_EQ(CScriptRunList::Get().GetCount(), 1);
}

TEST_F(CommandScriptRunTest, ScriptsStartingScriptsWithoutEndStopAtTheBound) {
  // The long wait keeps each script on the list after it has started the next one, so the number
  // grows until the bound is hit. Without it the scripts would end and make room.
  WriteScript("self.scr", Script("START 'self.scr'; WARTE 100000 MS;"));
  CScriptRunList::Get().Append(Parse(Script("START 'self.scr'; WRITE('main', '');")));
  int most = 0;
  CScriptRunList& list = CScriptRunList::Get();
  for (int i = 0; i < 200000 && !list.IsEmpty(); ++i) {
    list.StepNext();
    most = std::max(most, list.GetCount());
  }
  // The bound on the number of scripts holds for all of them together, so the list is emptied at
  // once and a single window appears instead of one per script.
  EXPECT_TRUE(list.IsEmpty()) << "the runaway ends as a whole";
  EXPECT_EQ(most, kMaxRunningScripts);
  ASSERT_EQ(m_windowCalls.size(), 1u);
  EXPECT_EQ(m_windowCalls[0].message,
            QStringLiteral("Es laufen schon 1000 Skripte: kein weiteres kann gestartet werden."));
  // The window's position points at the word itself, past the blanks that a node's own position
  // may include.
  EXPECT_EQ(m_windowCalls[0].text.mid(m_windowCalls[0].errorPosition).left(5),
            QStringLiteral("START"));
}

TEST_F(CommandScriptRunTest, VariablesBeyondTheMemoryBoundEndThatScriptOnly) {
  CScriptRunList& list = CScriptRunList::Get();
  // Every round declares one more variable (of a long name).
  const std::string name(200, 'v');
  // The long name makes each variable heavy, so the 64 MB are reached in fewer rounds. The WRITE
  // after the endless loop would show a script that was wrongly allowed to go on.
  const std::string body = "WHILE 1 = 1 DO STRING " + name + "; WRITE('never', '');";
  list.Append(Parse(Script(body.c_str())));
  list.Append(Parse(Script("WARTE 10 MS; WRITE('other', '');")));
  ASSERT_TRUE(RunList(1, 10000000));
  // The memory bound belongs to one script, so the second one finishes its wait and writes its
  // row.
  EXPECT_EQ(m_rows, (std::vector<QString>{"other|"}));
  ASSERT_EQ(m_windowCalls.size(), 1u);
  EXPECT_EQ(m_windowCalls[0].message,
            QStringLiteral("Die Variablen des Skripts brauchen mehr als 64 MB Speicher."));
  EXPECT_EQ(m_windowCalls[0].text.mid(m_windowCalls[0].errorPosition).left(7),
            QStringLiteral("STRING "));
}

TEST_F(CommandScriptRunTest, ANameWithTheTimeIsResolvedOnceForLoadWriteBackAndStart) {
  // The minute moves on while the user corrects the text: everything of the
  // attempt still goes to the file that was loaded.
  m_now = COleDateTime(2026, 3, 5, 9, 5, 59);
  const QString path = WriteScript("Lauf09-05.scr", QStringLiteral("SCRIPT() kaputt END\r\n"));
  // Moves the clock while the window is open, between loading and writing back. Evaluating the
  // name a second time would now give "Lauf09-06.scr".
  m_onWindow = [this] { m_now = COleDateTime(2026, 3, 5, 9, 6, 0); };
  m_windowAnswers.push_back({true, Script("WRITE('ok', '');")});
  auto main = Parse(Script("START 'Lauf[HOUR]-[MINUTE].scr';"));
  ASSERT_TRUE(main);
  ASSERT_TRUE(main->BeginRun());
  // False because START is the last statement and has finished; the script it started is on the
  // list but does not keep the caller running.
  EXPECT_FALSE(main->StepRun());
  EXPECT_EQ(ReadScript("Lauf09-05.scr"), Script("WRITE('ok', '');"));
  EXPECT_FALSE(QFile::exists(m_folder.filePath("Lauf09-06.scr")));
  ASSERT_EQ(CScriptRunList::Get().GetCount(), 1);
  EXPECT_EQ(CScriptRunList::Get().GetAt(0)->GetFilePath(), path);
}

TEST_F(CommandScriptRunTest, RunInARepeatParsesTheFileAnewOnEveryPass) {
  WriteScript("child.scr", Script("WRITE('child', '1');"));
  // The file is rewritten while the first child runs. That child was parsed before, so it still
  // writes '1', and the new text shows only if the second pass loads the file again.
  m_onRow = [this](const QString& kind, const QString&) {
    if (kind == u"child") WriteScript("child.scr", Script("WRITE('child', '2');"));
  };
  CScriptRunList::Get().Append(Parse(Script("REPEAT 2 TIMES RUN 'child.scr';")));
  ASSERT_TRUE(RunList());
  EXPECT_EQ(m_rows, (std::vector<QString>{"child|1", "child|2"}));
}

TEST_F(CommandScriptRunTest, AFileThatCannotBeOpenedThrowsOutOfTheStep) {
  auto main = Parse(Script("RUN 'fehlt.scr';"));
  ASSERT_TRUE(main);
  ASSERT_TRUE(main->BeginRun());
  // The exception passes through StepRun to whoever steps the script. The error window is for
  // texts that do not parse, so it must not appear for a file that cannot be opened.
  EXPECT_THROW(main->StepRun(), CFileException);
  EXPECT_TRUE(m_windowCalls.empty());
}

}  // namespace
