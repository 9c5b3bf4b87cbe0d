// The fixtures of the GIF LZW tests and of the GIF corpora: a plain GIF LZW
// encoder (GifEncode), pixel rows of random values and of runs, and the
// header of a canvas. Plain
// C++, so that tools/make_raster_corpus uses them too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/win/win_types.h"

namespace gif_lzw_test {

using Bytes = std::vector<uint8_t>;

// A plain GIF LZW encoder for the fixtures: a clear code first, a clear
// whenever the table is full (unless NoClearWhenFull), then the end code
// (unless NoEnd). Sub-blocks of up to 255 bytes.
struct TEncodeOptions {
  bool NoClearWhenFull = false;
  bool NoEnd = false;
};

inline Bytes GifEncode(const Bytes& pixels, int min_size, const TEncodeOptions& o = {}) {
  const int clear = 1 << min_size;
  Bytes code_bytes;
  uint32_t acc = 0;
  int bits = 0;
  int width = min_size + 1;
  auto put = [&](int code) {
    acc |= static_cast<uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      code_bytes.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
  };
  std::vector<int> table(4096 * 256, -1);
  int next = clear + 2;
  bool full = false;
  auto reset = [&] {
    std::fill(table.begin(), table.end(), -1);
    next = clear + 2;
    width = min_size + 1;
    full = false;
  };
  put(clear);
  int cur = -1;
  for (uint8_t p : pixels) {
    if (cur < 0) {
      cur = p;
      continue;
    }
    const int t = table[static_cast<size_t>(cur) * 256 + p];
    if (t >= 0) {
      cur = t;
      continue;
    }
    put(cur);
    if (!full) {
      table[static_cast<size_t>(cur) * 256 + p] = next++;
      // The decoder adds its entry one code later, so it widens when it
      // reads the code after this one: widen now for that code.
      if (next - 1 == (1 << width) && width < 12) ++width;
      if (next == 4096) {
        full = true;
        if (!o.NoClearWhenFull) {
          put(clear);
          reset();
        }
      }
    }
    cur = p;
  }
  if (cur >= 0) put(cur);
  if (!o.NoEnd) {
    if (!full && next == (1 << width) && width < 12) ++width;
    put(clear + 1);
  }
  if (bits > 0) code_bytes.push_back(static_cast<uint8_t>(acc));
  Bytes out{static_cast<uint8_t>(min_size)};
  for (size_t i = 0; i < code_bytes.size(); i += 255) {
    const size_t n = std::min<size_t>(255, code_bytes.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), code_bytes.begin() + static_cast<ptrdiff_t>(i),
               code_bytes.begin() + static_cast<ptrdiff_t>(i + n));
  }
  out.push_back(0);
  return out;
}

inline Bytes Random(size_t n, int colours, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng() % static_cast<uint32_t>(colours));
  return b;
}

inline Bytes Runs(size_t n, int colours) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>((i / 7 + i / 50) % static_cast<size_t>(colours));
  return b;
}

// The header of a bottom-up canvas of the size and bit count.
inline BITMAPINFOHEADER Canvas(int32_t w, int32_t h, int bits) {
  BITMAPINFOHEADER b{};
  b.biSize = 40;
  b.biWidth = w;
  b.biHeight = h;
  b.biPlanes = 1;
  b.biBitCount = static_cast<uint16_t>(bits);
  return b;
}

}  // namespace gif_lzw_test
