// Fuzz entry of the raster statements and functions: with their hooks
// installed, the input (read as Windows-1252 text) is parsed as a command
// script and as a text expression. The top-level raster statements are
// stepped and the text evaluated while the program has no document-view
// pane, so nothing is called and the rows about it go nowhere. Checked: a
// failed parse leaves the parser where it began with a failure position
// inside the text, every raster step finishes at once, and no nesting
// level stays open.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "mero/script/raster_statements.h"
#include "mero/script/script_parser.h"
#include "mero/script/script_run_list.h"
#include "platform/win/codepage.h"
#include "platform/win/fuzz_test_support.h"

using test_support::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TextOperandParseFn savedText = TextOperandHook;
  const StatementParseFn savedStatement = StatementHook;
  InstallRasterScriptHooks();
  const ScriptMessageSink savedSink = SetScriptMessageSink([](const QString&, const QString&) {});
  const QString text =
      QString::fromUtf8(Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(data), size)));

  CScriptParser parser(text);
  std::unique_ptr<CCommandScript> script = ParseScript(parser);
  FuzzCheck(CScriptNesting::Depth() == 0);
  if (!script) {
    FuzzCheck(parser.GetPosition() == 0);
    FuzzCheck(parser.GetErrorPosition() >= 0 && parser.GetErrorPosition() <= text.size());
  } else {
    for (const auto& statement : script->m_statements) {
      CCmdStatementForm* form = statement->m_pForm.get();
      if (dynamic_cast<CRasterStatement*>(form) || dynamic_cast<CRasterLoadStatement*>(form) ||
          dynamic_cast<CRasterSaveStatement*>(form)) {
        FuzzCheck(form->Step(*script));
      }
    }
  }
  CScriptParser textParser(text);
  auto expression = ParseTextExpression(textParser);
  FuzzCheck(expression != nullptr && CScriptNesting::Depth() == 0);
  CScriptScope scope;
  (void)expression->EvaluateText(scope);

  SetScriptMessageSink(savedSink);
  StatementHook = savedStatement;
  TextOperandHook = savedText;
  return 0;
}
