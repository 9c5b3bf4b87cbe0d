/*
 * Runs one registration from arguments to exit code: parse the switches, load the library, look up
 * the entry point, call it, unload. Each stage that fails returns its own code, and a library that
 * was loaded is released on every path after that.
 */
#include "platform/com/regsvr32.h"

#include <cstdio>
#include <filesystem>

#include "platform/com/zev_active_form_x.h"
#include "platform/win/module.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A failed HRESULT is negative and is sign-extended where long has 64 bits; the mask keeps the low
// 32, so SELFREG_E_CLASS prints as 0x80040201.
std::string Hex(long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", value & 0xFFFFFFFFL);
  return text;
}

}  // namespace

int RunRegsvr32(const std::vector<std::string>& arguments, std::string* message) {
  bool unregister = false;
  bool silent = false;
  std::string file;
  for (const std::string& argument : arguments) {
    // A switch is one letter after "/" or "-"; anything longer is a path
    // (an absolute one starts with "/" too).
    if (argument.size() == 2 && (argument[0] == '/' || argument[0] == '-')) {
      const std::string sw = Lower(argument.substr(1));
      if (sw == "u") {
        unregister = true;
      } else if (sw == "s") {
        silent = true;
      } else {
        if (message) *message = "Unbekannte Option: " + argument;
        return kRegsvr32BadArguments;
      }
    } else if (file.empty()) {
      file = argument;
    } else {
      if (message) *message = "Es kann nur eine Datei angegeben werden.";
      return kRegsvr32BadArguments;
    }
  }
  // Defined after the loop, when silent has its final value, so a "/s" behind the file name counts
  // too.
  const auto tell = [&](const std::string& text) {
    if (message) *message = silent ? std::string() : text;
  };
  if (file.empty()) {
    tell("Aufruf: regsvr32 [/u] [/s] <Datei>");
    return kRegsvr32BadArguments;
  }
  std::error_code error;
  // If the absolute path can't be determined, the result is empty and the run ends as a failed
  // load.
  const std::string path = std::filesystem::absolute(file, error).lexically_normal().string();
  HMODULE module = path.empty() ? nullptr : LoadLibrary(path);
  if (!module) {
    tell("Das Modul \"" + file + "\" konnte nicht geladen werden. " + GetModuleErrorText());
    return kRegsvr32LoadFailed;
  }
  const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  auto call = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, entry));
  if (!call) {
    tell("Der Einstiegspunkt " + std::string(entry) + " wurde im Modul \"" + file +
         "\" nicht gefunden.");
    FreeLibrary(module);
    return kRegsvr32NoEntryPoint;
  }
  // The entry point lies inside the library, so the library may be freed only after the call has
  // returned.
  const HRESULT hr = call();
  FreeLibrary(module);
  // Only negative results are failures; S_FALSE, which is 1, counts as success.
  if (FAILED(hr)) {
    tell("Das Modul \"" + file + "\" wurde geladen, aber der Aufruf von " + entry +
         " ist mit dem Fehlercode " + Hex(hr) + " fehlgeschlagen.");
    return kRegsvr32CallFailed;
  }
  tell(std::string(entry) + " in \"" + file + "\" erfolgreich durchgeführt.");
  return kRegsvr32Done;
}
