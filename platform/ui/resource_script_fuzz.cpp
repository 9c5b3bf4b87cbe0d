// Fuzz entry of the resource-script parser: the input is taken as a script
// (UTF-8) as one added at run time. It is parsed on its own and then added
// in front of the program's scripts, which also know their symbols. A
// script that does not parse says where and why; the dialogs of one that
// is added are found by their ids afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "platform/ui/resource_script.h"
#include "platform/win/fuzz_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString source = QStringLiteral("fuzz.rc");
  ui::ResourceScript script;
  ui::ScriptError error;
  const bool alone = ui::ParseResourceScript(text, source, script, error);
  if (!alone)
    test_support::FuzzCheck(error.line >= 0 && !error.message.isEmpty() && error.source == source);

  ui::SymbolTable symbols;
  ui::ScriptError define_error;
  if (!ui::CollectScriptSymbols(text, source, symbols, define_error))
    test_support::FuzzCheck(!define_error.message.isEmpty());

  ui::ScriptError added_error;
  const bool added = ui::AddResourceScript(text, source, &added_error);
  if (added) {
    if (alone)
      for (const ui::DialogTemplate& dialog : script.dialogs)
        test_support::FuzzCheck(ui::FindDialogTemplate(dialog.id) != nullptr);
  } else {
    test_support::FuzzCheck(!added_error.message.isEmpty());
  }
  ui::ClearAddedResourceScripts();
  return 0;
}
