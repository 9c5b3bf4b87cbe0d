// Fuzz entry of the row decoder of the file reader. The first byte picks the
// row's code (bits 3 to 5), its sample size (bits 6 and 7) and whether the row
// is decoded or only stepped over (bit 2); the second byte gives the row size
// (1 + 8 * n bytes) and the samples per pixel; the rest is the stored row.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/core/scratch_rows.h"
#include "rasterctl/pixels/row_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static TScratchRows scratch;
  const uint8_t pick = data[0];
  const int32_t bytes = 1 + data[1] * 8;
  const int32_t length = static_cast<int32_t>(size - 2);
  // An exact-size input, so that any read past it is seen by the sanitizer.
  std::vector<uint8_t> input(data + 2, data + size);
  static const int32_t codes[] = {
      kCompNone,    kCompPackBits,       kCompPcx,    kCompBmp, kCompBmpRle4,
      kCompBmpRle8, kCompBmpBitFields16, kCompBitRuns};
  TRowFormat f;
  f.Compression = codes[(pick >> 3) % 8];
  f.BitsPerSample = (pick >> 6) == 0 ? 8 : (pick >> 6) * 4 - 2;
  f.SamplesPerPixel = 1 + (data[1] & 3);
  f.BitCount = f.SamplesPerPixel * 8;
  f.Width = bytes / (f.SamplesPerPixel + 1) + 1;
  f.Masks[0] = 0xF800;
  f.Masks[1] = 0x07E0;
  f.Masks[2] = 0x001F;
  // Delivered rows are at most 4 bytes a pixel.
  std::vector<uint8_t> wide(static_cast<size_t>(f.Width) * 4 + static_cast<size_t>(bytes));
  DecodeRow(scratch, wide.data(), input.data(), bytes, length, f, (pick & 4) != 0);
  return 0;
}
