// Fuzz entry of the reader of the XDG user directories: the input is taken
// as $XDG_CONFIG_HOME/user-dirs.dirs (in a folder of its own, the variable
// set for the call and put back after it), and every shell folder is asked
// for. Whatever the file says, a folder is absolute, without a trailing
// slash (unless it is the root) and free of zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "platform/win/shell_folders.h"

namespace {

bool Sound(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return false;
  if (folder.size() > 1 && folder.back() == '/') return false;
  return folder.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test_support::CTempFolder config("user-dirs-fuzz");
  if (!config.IsValid() ||
      !test_support::WriteBinaryFile(config.File("user-dirs.dirs"), data, size))
    return 0;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> before = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  for (const char* name :
       {"Personal", "Desktop", "My Pictures", "My Music", "My Video", "Templates", "Startup"})
    test_support::FuzzCheck(Sound(GetShellFolder(name)));
  if (before)
    setenv("XDG_CONFIG_HOME", before->c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  return 0;
}
