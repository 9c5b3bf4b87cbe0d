// Fuzz entry of the install-script parser: the input is taken as a script
// file (Windows-1252). Whatever the text, the parse ends, and a script that
// does not parse names a rule and its expected token at a place inside the
// text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QString>

#include "platform/win/codepage.h"
#include "uninstall/install_script.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  uninst::CInstallParser parser;
  parser.SetProgramFolder(QStringLiteral("/opt/programm/"));
  parser.SetScriptText(QString::fromStdString(Cp1252ToUtf8(bytes)));
  const auto script = uninst::ParseInstallScript(parser);
  if (!script) {
    Check(parser.GetFailureMessage().endsWith(QStringLiteral("\" erwartet")));
    Check(parser.GetErrorPosition() >= 0 && parser.GetErrorPosition() <= parser.GetText().size());
    Check(parser.GetFailureLine() >= 1 && parser.GetFailureColumn() >= 0);
  }
  return 0;
}
