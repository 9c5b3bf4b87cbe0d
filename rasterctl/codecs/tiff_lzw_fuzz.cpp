// Fuzz entry of the TIFF LZW decoder: the first byte picks the options and
// the output size, the rest is the strip.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/codecs/tiff_lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  TLzwDecodeOptions o;
  o.EarlyChange = (mode & 1) == 0;
  o.ReversedBits = (mode & 2) != 0;
  const size_t capacity = (size_t{1} << ((mode >> 2) & 15)) * 16;
  // An exact-size buffer, so that any write past it is seen by the sanitizer.
  std::vector<uint8_t> out(capacity);
  size_t produced = 0;
  const int64_t r = LzwDecode(out.data(), out.size(), data + 1, size - 1, o, &produced);
  if (produced > capacity || (r >= 0 && static_cast<size_t>(r) != produced)) __builtin_trap();
  std::vector<uint8_t> grown;
  LzwDecodeGrowing(grown, data + 1, size - 1, 1 + (mode >> 4) * 64, o, size_t{1} << 20);
  if (grown.size() > (size_t{1} << 20)) __builtin_trap();
  return 0;
}
