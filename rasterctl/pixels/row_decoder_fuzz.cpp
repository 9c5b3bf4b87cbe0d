// Fuzz entry of the row decoders (PackBits, bit runs, PCX, BMP run lengths
// and the common row decoder): the first two bytes pick the decoder and the
// row size, the rest is the coded row.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/raster/RA_Compress.h"
#include "rasterctl/raster/RA_Context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t pick = data[0];
  const int32_t bytes = 1 + data[1] * 8;
  const uint8_t* code = data + 2;
  const int32_t length = static_cast<int32_t>(size - 2);
  // Exact-size buffers, so that any access past them is seen by the sanitizer.
  std::vector<uint8_t> row(static_cast<size_t>(bytes));
  std::vector<uint8_t> input(code, code + length);
  const uint8_t* in = input.data();
  int32_t r = 0;
  switch (pick % 8) {
    case 0:
      r = PackBitsDecode(row.data(), in, length, bytes);
      break;
    case 1:
      r = PackBitsSkip(in, length, bytes);
      break;
    case 2:
      r = DecodeBitRuns(row.data(), bytes, in, length);
      break;
    case 3: {
      std::vector<int32_t> t(static_cast<size_t>(bytes));
      r = BitRunsToTransitions(t.data(), bytes, in, length, bytes * 8);
      if (r > bytes) __builtin_trap();
      break;
    }
    case 4:
      r = PcxRleDecode(row.data(), in, length, bytes);
      break;
    case 5:
      r = BmpRle8Decode(row.data(), in, length, bytes);
      break;
    case 6:
      r = BmpRle4Decode(row.data(), in, length, bytes);
      break;
    default: {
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
      r = DecodeRow(RasterEngine(), wide.data(), in, bytes, length, f, (pick & 4) != 0);
      break;
    }
  }
  if (r > length && pick % 8 != 2 && pick % 8 != 3 && pick % 8 < 7) __builtin_trap();
  return 0;
}
