// Fuzz entry of the GIF LZW decoder: the first four bytes give the image
// size, the canvas and the placement, the rest is the image data (minimum
// code size byte and sub-blocks).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/codecs/gif_lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  TGifDescriptor d;
  d.Width = static_cast<uint16_t>(1 + data[0] % 64);
  d.Height = static_cast<uint16_t>(1 + data[1] % 64);
  d.Left = static_cast<uint16_t>(data[2] & 15);
  d.Top = static_cast<uint16_t>(data[3] & 15);
  d.Flags = static_cast<uint8_t>(data[3] & 0x40);
  const uint8_t* body = data + 4;
  const size_t len = size - 4;
  // An exact-size buffer, so that any write past it is seen by the sanitizer.
  std::vector<uint8_t> out(size_t{d.Width} * d.Height);
  size_t consumed = 0;
  const int64_t r = GifLzwDecode(body, len, out.data(), out.size(), &consumed);
  if (consumed > len || (r >= 0 && static_cast<size_t>(r) > out.size())) __builtin_trap();
  // Placement into a canvas of another size, at each depth.
  static constexpr int kBits[3] = {1, 4, 8};
  BITMAPINFOHEADER h{};
  h.biWidth = 1 + (data[0] >> 3) % 40;
  h.biHeight = 1 + (data[1] >> 3) % 40;
  h.biBitCount = static_cast<uint16_t>(kBits[(data[2] >> 4) % 3]);
  std::vector<uint8_t> bits(GifRowStride(h.biWidth, h.biBitCount) *
                            static_cast<size_t>(h.biHeight));
  GifDecodeFrame(bits.data(), bits.size(), h, d, body, len);
  return 0;
}
