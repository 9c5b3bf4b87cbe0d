// Fuzz entry of the reader of "zev.cfg": the input is taken as the file.
// A file that is refused leaves the record at its defaults; one that is
// read stores into a file that reads back without a repair and stores to
// the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/win/fuzz_test_support.h"
#include "rasterctl/core/raster_settings.h"

namespace {

TRasterSettings Defaults() {
  TRasterSettings s;
  SetDefaultSettings(s, "/opt/mero/", "/home/benutzer/.local/share/mero/");
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> defaults = SettingsToBytes(Defaults());
  TRasterSettings s = Defaults();
  int repaired = 0;
  if (!SettingsFromBytes(data, size, s, &repaired)) {
    test_support::FuzzCheck(SettingsToBytes(s) == defaults);
    return 0;
  }
  test_support::FuzzCheck(repaired >= 0);
  const std::vector<uint8_t> stored = SettingsToBytes(s);
  test_support::FuzzCheck(stored.size() == kRasterSettingsSize);
  TRasterSettings again = Defaults();
  int repaired_again = -1;
  test_support::FuzzCheck(SettingsFromBytes(stored.data(), stored.size(), again, &repaired_again));
  test_support::FuzzCheck(repaired_again == 0);
  test_support::FuzzCheck(SettingsToBytes(again) == stored);
  return 0;
}
