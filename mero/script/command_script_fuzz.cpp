// Fuzz entry of the script grammars: the input, read as Windows-1252 text,
// is parsed as a command script, and as a numeric expression, a condition
// and a text expression, each of which is then evaluated with a fixed clock
// and generator. A command script that parses also runs, for a bounded
// number of steps, with a fake tick count, no messages pane, an error
// window that cancels, message boxes answered at once and a script folder
// that does not exist. Checked: a failed parse leaves the parser where it
// began with a failure position inside the text and the message
// "Syntaxerror", a successful one ends inside the text, no nesting level
// stays open, and running never crashes.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "mero/script/command_script.h"
#include "mero/script/condition.h"
#include "mero/script/numeric_expression.h"
#include "mero/script/script_environment.h"
#include "mero/script/script_error_window.h"
#include "mero/script/script_parser.h"
#include "mero/script/script_run_list.h"
#include "mero/script/text_expression.h"
#include "mero/services/options.h"
#include "platform/mfc/exception.h"
#include "platform/ui/prompt.h"
#include "platform/win/codepage.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

void CheckFailure(const CParser& parser) {
  Check(parser.GetPosition() == 0);
  Check(parser.GetErrorPosition() >= 0 && parser.GetErrorPosition() <= parser.GetText().size());
  Check(parser.GetErrorText() == QStringLiteral("Syntaxerror"));
}

void CheckSuccess(const CParser& parser) {
  Check(parser.GetPosition() >= 0 && parser.GetPosition() <= parser.GetText().size());
}

template <class Node, class Parse, class Use>
void ParseAndUse(const QString& text, Parse parse, Use use) {
  CScriptParser parser(text);
  std::unique_ptr<Node> node = parse(parser);
  Check(CScriptNesting::Depth() == 0);
  if (!node) {
    CheckFailure(parser);
    return;
  }
  CheckSuccess(parser);
  use(*node);
}

constexpr int kMaxSteps = 2000;

// Runs the script (not the scripts it starts) for at most kMaxSteps steps.
void RunBounded(CCommandScript& script) {
  std::uint32_t ticks = 0xFFFFFF00u;  // the wrap comes within the run
  const ScriptTickClock savedTicks = SetScriptTickClock([&ticks] { return ticks += 7; });
  const ScriptMessageSink savedSink = SetScriptMessageSink([](const QString&, const QString&) {});
  const ScriptErrorWindowFunction savedWindow =
      SetScriptErrorWindowFunction([](CErrorwin&, QWidget*) -> BOOL { return FALSE; });
  const QString savedFolder = g_Options.GetScriptverzeichnis();
  g_Options.SetScriptverzeichnis(QStringLiteral("/nonexistent/mero-fuzz-scripts"));
  {
    ui::CScriptedPrompt prompt;  // every message box answers at once
    try {
      if (script.BeginRun()) {
        for (int step = 0; step < kMaxSteps && script.StepRun(); ++step) {
        }
      }
    } catch (const CException&) {
      // A RUN or START of a file that cannot be opened.
    }
  }
  CScriptRunList::Get().Clear();
  g_Options.SetScriptverzeichnis(savedFolder);
  SetScriptErrorWindowFunction(savedWindow);
  SetScriptMessageSink(savedSink);
  SetScriptTickClock(savedTicks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ScriptClock savedClock = SetScriptClock([] { return COleDateTime(2026, 3, 5, 9, 5, 7); });
  const ScriptRandomSource savedRandom = SetScriptRandomSource([] { return 12345; });
  const QString text =
      QString::fromUtf8(Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(data), size)));
  CScriptScope scope;

  ParseAndUse<CCommandScript>(text, ParseScript, [](CCommandScript& script) {
    Check(script.m_pTitle && script.m_pDeclarations);
    for (const auto& statement : script.m_statements) Check(statement->m_pForm != nullptr);
    RunBounded(script);
  });
  ParseAndUse<CExpression>(text, ParseExpression,
                           [&scope](CExpression& expression) { (void)expression.Evaluate(scope); });
  ParseAndUse<CCondition>(text, ParseCondition, [&scope](CCondition& condition) {
    const int result = condition.Test(scope);
    Check(result == 0 || result == 1);
  });
  // A text expression never fails.
  CScriptParser parser(text);
  auto expression = ParseTextExpression(parser);
  Check(expression != nullptr && CScriptNesting::Depth() == 0);
  CheckSuccess(parser);
  (void)expression->EvaluateText(scope);

  SetScriptRandomSource(savedRandom);
  SetScriptClock(savedClock);
  return 0;
}
