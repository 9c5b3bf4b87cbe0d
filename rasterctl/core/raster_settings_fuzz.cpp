// Fuzz entry of the reader of "zev.cfg": the input is taken as the file.
// A file that is refused leaves the record at its defaults; one that is
// read stores into a file that reads back without a repair and stores to
// the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "rasterctl/core/raster_settings.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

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
    Check(SettingsToBytes(s) == defaults);
    return 0;
  }
  Check(repaired >= 0);
  const std::vector<uint8_t> stored = SettingsToBytes(s);
  Check(stored.size() == kRasterSettingsSize);
  TRasterSettings again = Defaults();
  int repaired_again = -1;
  Check(SettingsFromBytes(stored.data(), stored.size(), again, &repaired_again));
  Check(repaired_again == 0);
  Check(SettingsToBytes(again) == stored);
  return 0;
}
