// Fuzz entry of the parser of the key store's root files: the input is
// taken as a whole file. A file that parses must format into a file that
// parses to the same tree and formats to the same text again; one that does
// not parse leaves the tree empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/store_file.h"
#include "platform/win/fuzz_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RegKey root;
  StoreParseError error;
  if (!ParseStore(text, &root, &error)) {
    test_support::FuzzCheck(root == RegKey{});
    test_support::FuzzCheck(error.line > 0 && !error.reason.empty());
    return 0;
  }
  const std::string formatted = FormatStore(root);
  RegKey again;
  test_support::FuzzCheck(ParseStore(formatted, &again));
  test_support::FuzzCheck(again == root);
  test_support::FuzzCheck(FormatStore(again) == formatted);
  return 0;
}
