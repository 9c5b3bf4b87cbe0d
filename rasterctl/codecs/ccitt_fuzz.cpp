// Fuzz entry of the CCITT decoders. The first four bytes choose the coding,
// fill order, width and row count; the rest is the strip. Besides "no stray
// access" it checks that the row calls and the strip decoder agree, that the
// check without painting answers as the decoder, and that whatever was
// decoded survives a Group 4 round trip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/core/raster_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const int kCodings[4] = {kCompHuffman, kCompG3, kCompG3TwoD, kCompG4};
  const int compression = kCodings[data[0] & 3];
  const int fillOrder = (data[0] & 4) ? 2 : 1;
  const int width = 1 + ((data[1] | (data[2] << 8)) % 4096);
  const int rows = 1 + (data[3] % 64);
  const uint8_t* strip = data + 4;
  const size_t len = size - 4;
  const size_t rowBytes = static_cast<size_t>((width + 7) / 8);

  static std::unique_ptr<TCCITTState> state(new TCCITTState);
  TCCITTState& st = *state;

  std::vector<uint8_t> image(rowBytes * rows);
  TCCITTStripFormat format;
  format.Compression = compression;
  format.FillOrder = fillOrder;
  const int result = CCITTDecodeStrip(st, strip, len, format, width, rows, image.data(), rowBytes);
  if (result != rows && result >= 0) std::abort();
  if (CCITTCheckStrip(st, strip, len, format, width, rows) != result) std::abort();

  // The same through the row calls, as the file reader uses them.
  st.BeginStrip(static_cast<int64_t>(len), width);
  std::vector<uint8_t> row(rowBytes + 1);
  const uint8_t* in = strip;
  for (int r = 0; r < rows; ++r) {
    const bool hadError = st.CCITTStatus != 0;
    int passed;
    if (compression == kCompHuffman || compression == kCompG3)
      passed = CCITTDecodeRow1D(st, row.data(), in, width, fillOrder, compression == kCompG3,
                                compression == kCompHuffman, true);
    else
      passed = CCITTDecodeRow2D(st, row.data(), in, width, fillOrder, compression == kCompG3TwoD,
                                false, compression == kCompG3TwoD);
    in += passed;
    if (st.CCITTBytesRead > static_cast<int64_t>(len)) std::abort();
    std::memcpy(st.CCITTRefRow.data(), row.data(), rowBytes + 1);
    if (hadError) break;  // the strip decoder leaves later rows white
    if (std::memcmp(row.data(), image.data() + r * rowBytes, rowBytes) != 0) std::abort();
  }

  // Round trip of the decoded image.
  std::vector<uint8_t> code;
  CCITTEncodeStripG4(image.data(), rowBytes, width, rows, code);
  std::vector<uint8_t> back(rowBytes * rows);
  TCCITTStripFormat g4;
  if (CCITTDecodeStrip(st, code.data(), code.size(), g4, width, rows, back.data(), rowBytes) !=
      rows)
    std::abort();
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < width; ++x)
      if (PixelColour(back.data() + r * rowBytes, x) != PixelColour(image.data() + r * rowBytes, x))
        std::abort();
  return 0;
}
