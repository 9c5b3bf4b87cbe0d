// Fuzz entry of the page-frame script grammar: the input, read as
// Windows-1252 text, is parsed as a report script and, when it parses, run
// on a recording canvas that loads no pictures and keeps a bounded record of
// what is drawn (a script may draw a million times before the loop bound
// stops it), with page values added as the report page frame adds them and
// read back. Checked: a failed parse
// leaves the parser where it began with a failure position inside the text
// and the message "Syntaxerror", a successful one ends inside the text, no
// nesting level stays open, and a run either ends or stops at the loop
// bound.
#include <cstddef>
#include <cstdint>

#include <QString>

#include "mero/framework/recording_canvas_test_support.h"
#include "mero/script/report_script.h"
#include "mero/script/script_environment.h"
#include "mero/script/script_parser.h"
#include "platform/win/codepage.h"
#include "platform/win/fuzz_test_support.h"

using test_support::FuzzCheck;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ScriptClock savedClock = SetScriptClock([] { return COleDateTime(2026, 3, 5, 9, 5, 7); });
  const ScriptRandomSource savedRandom = SetScriptRandomSource([] { return 12345; });
  const QString text =
      QString::fromUtf8(Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(data), size)));

  CScriptParser parser(text);
  std::unique_ptr<CReportScript> script = ParseReportScript(parser);
  FuzzCheck(CScriptNesting::Depth() == 0);
  if (!script) {
    FuzzCheck(parser.GetPosition() == 0);
    FuzzCheck(parser.GetErrorPosition() >= 0 && parser.GetErrorPosition() <= text.size());
    FuzzCheck(parser.GetErrorText() == QStringLiteral("Syntaxerror"));
  } else {
    FuzzCheck(parser.GetPosition() > 0 && parser.GetPosition() <= text.size());
    script->SetSourceText(text);
    script->AddNumberVariable(QStringLiteral("CurrentPage"), 1);
    script->AddTextVariable(QStringLiteral("FooterLeft"), QStringLiteral("links"));
    script->AddScaledNumberVariable(QStringLiteral("BorderLeft"), 473);
    CRecordingCanvas canvas;
    try {
      script->Run(canvas);
    } catch (const CReportLoopException& e) {
      FuzzCheck(!e.GetErrorMessage().isEmpty());
    }
    FuzzCheck(canvas.calls.size() <= CRecordingCanvas::kKeptCalls);
    FuzzCheck(canvas.count >= qint64(canvas.calls.size()));
    QString footer;
    int border = 0;
    script->GetTextVariable(QStringLiteral("FooterLeft"), footer);
    script->GetScaledIntVariable(QStringLiteral("BorderLeft"), border);
  }

  SetScriptRandomSource(savedRandom);
  SetScriptClock(savedClock);
  return 0;
}
