#include "rasterctl/codecs/gif_lzw.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "rasterctl/core/raster_status.h"

namespace {

constexpr int kGifTableSize = 4096;
constexpr int kNone = kGifTableSize;

// The largest pixel buffer of one image (w × h of a GIF reaches 4 G); above
// it the image is left at colour 0 rather than asking for the memory.
constexpr size_t kMaxPixels = size_t{1} << 28;

}  // namespace

TGifDescriptor GifParseDescriptor(const uint8_t Bytes[9]) {
  TGifDescriptor d;
  d.Left = static_cast<uint16_t>(Bytes[0] | Bytes[1] << 8);
  d.Top = static_cast<uint16_t>(Bytes[2] | Bytes[3] << 8);
  d.Width = static_cast<uint16_t>(Bytes[4] | Bytes[5] << 8);
  d.Height = static_cast<uint16_t>(Bytes[6] | Bytes[7] << 8);
  d.Flags = Bytes[8];
  return d;
}

int64_t GifLzwDecode(const uint8_t* Data, size_t Length, uint8_t* Pixels, size_t PixelCount,
                     size_t* Consumed) {
  if (Consumed) *Consumed = 0;
  if (Length < 1) return kRowDataError;
  // 12 would put the clear code at 4096, outside the table. With a bad size
  // the sub-blocks are only skipped.
  const bool bad_size = Data[0] < 1 || Data[0] > 11;
  const int min_size = bad_size ? 2 : Data[0];

  uint16_t prefix[kGifTableSize];
  uint8_t suffix[kGifTableSize];
  uint8_t stack[kGifTableSize + 1];
  const int clear = 1 << min_size;
  const int end = clear + 1;
  for (int i = 0; i < clear; ++i) {
    prefix[i] = kNone;
    suffix[i] = static_cast<uint8_t>(i);
  }
  int next = clear + 2;
  int width = min_size + 1;
  uint32_t mask = (1u << width) - 1;
  int prev = kNone;
  uint8_t first = 0;
  uint32_t acc = 0;
  int bits = 0;
  size_t out = 0;      // pixels written
  bool full = false;   // PixelCount pixels were reached (more are dropped)
  bool ended = false;  // the end code came
  bool failed = bad_size;

  // One code; false when the code is bad.
  auto code_fn = [&](int code) -> bool {
    if (code == clear) {
      width = min_size + 1;
      mask = (1u << width) - 1;
      next = clear + 2;
      prev = kNone;
      return true;
    }
    if (prev == kNone) {
      if (code >= clear) return false;  // only a single pixel can follow a clear
      first = static_cast<uint8_t>(code);
      prev = code;
      if (out < PixelCount) Pixels[out++] = first;
      if (out == PixelCount) full = true;
      // Minimum code size 1: the next code may be the entry 4 being defined,
      // which 2 bits cannot hold.
      if (next > static_cast<int>(mask)) {
        ++width;
        mask = (1u << width) - 1;
      }
      return true;
    }
    if (code > next || (code == next && next >= kGifTableSize)) return false;
    int sp = 0;
    int c = code;
    if (code == next) {
      // The string being defined: the previous one plus its own first byte.
      stack[sp++] = first;
      c = prev;
    }
    while (c > clear) {  // entries above the end code; the chain is at most the table long
      stack[sp++] = suffix[c];
      c = prefix[c];
    }
    first = suffix[c];
    stack[sp++] = first;
    if (next < kGifTableSize) {
      prefix[next] = static_cast<uint16_t>(prev);
      suffix[next] = first;
      ++next;
      // The next entry no longer fits the width: a power of two reached.
      if (next > static_cast<int>(mask) && next < kGifTableSize) {
        ++width;
        mask = (1u << width) - 1;
      }
    }
    prev = code;
    const size_t room = PixelCount - out;
    const size_t n = std::min<size_t>(static_cast<size_t>(sp), room);
    for (size_t k = 0; k < n; ++k) Pixels[out + k] = stack[sp - 1 - static_cast<int>(k)];
    out += n;
    if (out == PixelCount) full = true;
    return true;
  };

  size_t pos = 1;
  while (pos < Length) {
    const size_t n = Data[pos++];
    if (n == 0) break;  // the terminating zero length
    const size_t avail = std::min(n, Length - pos);
    if (!ended && !failed) {
      for (size_t k = 0; k < avail && !ended && !failed; ++k) {
        acc |= static_cast<uint32_t>(Data[pos + k]) << bits;
        bits += 8;
        while (bits >= width) {
          const int code = static_cast<int>(acc & mask);
          acc >>= width;
          bits -= width;
          if (code == end) {
            ended = true;
            break;
          }
          if (!code_fn(code)) {
            failed = true;
            break;
          }
        }
      }
    }
    pos += avail;
    if (avail < n) break;  // the data end inside a sub-block
  }
  if (Consumed) *Consumed = pos;
  if (failed) return kRowDataError;
  if (!ended && !full) return kRowDataError;
  return static_cast<int64_t>(out);
}

void GifPutRow(uint8_t* Destination, const uint8_t* Source, size_t Count, int Bits) {
  switch (Bits) {
    case 1: {
      size_t i = 0;
      for (; i + 8 <= Count; i += 8) {
        uint8_t b = 0;
        for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | (Source[i + k] & 1));
        *Destination++ = b;
      }
      if (i < Count) {
        uint8_t b = 0;
        int k = 0;
        for (; i < Count; ++i, ++k) b = static_cast<uint8_t>(b | (Source[i] & 1) << (7 - k));
        *Destination = b;
      }
      break;
    }
    case 4: {
      size_t i = 0;
      for (; i + 2 <= Count; i += 2)
        *Destination++ = static_cast<uint8_t>((Source[i] & 15) << 4 | (Source[i + 1] & 15));
      if (i < Count) *Destination = static_cast<uint8_t>((Source[i] & 15) << 4);
      break;
    }
    case 8:
      std::memcpy(Destination, Source, Count);
      break;
    default:
      break;
  }
}

size_t GifRowStride(int32_t Width, int Bits) {
  return (static_cast<size_t>(Width) * static_cast<size_t>(Bits) + 31) / 32 * 4;
}

int GifDecodeFrame(uint8_t* Bits, size_t BitsSize, const BITMAPINFOHEADER& Header,
                   const TGifDescriptor& Descriptor, const uint8_t* Data, size_t Length) {
  const int32_t W = Header.biWidth;
  const int32_t H = Header.biHeight;
  const int B = Header.biBitCount;
  if (W <= 0 || H <= 0 || (B != 1 && B != 4 && B != 8)) return kRasterInternalError;
  const size_t stride = GifRowStride(W, B);
  if (stride * static_cast<size_t>(H) > BitsSize) return kRasterInternalError;

  const size_t w = Descriptor.Width, h = Descriptor.Height;
  const size_t count = w * h;
  if (count > kMaxPixels) return kRasterOutOfMemory;
  std::vector<uint8_t> pixels;
  try {
    pixels.assign(count + 256, 0);
  } catch (const std::bad_alloc&) {
    return kRasterOutOfMemory;
  }
  const int64_t r = GifLzwDecode(Data, Length, pixels.data(), count, nullptr);
  if (r < 0) return static_cast<int>(r);

  const size_t T = Descriptor.Top;
  if (T >= static_cast<size_t>(H) || w == 0 || h == 0) return 1;
  const size_t e = std::min(h, static_cast<size_t>(H) - T);
  const size_t m = static_cast<size_t>(Descriptor.Left) * B / 8 * 8 / B;
  if (m >= static_cast<size_t>(W)) return 1;
  const size_t o = std::min(w, static_cast<size_t>(W) - m);

  // Decoded position of each frame row.
  std::vector<size_t> map(h);
  if (Descriptor.Flags & kGifInterlaced) {
    size_t k = 0;
    static constexpr size_t kStart[4] = {0, 4, 2, 1};
    static constexpr size_t kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (size_t row = kStart[pass]; row < h; row += kStep[pass]) map[row] = k++;
  } else {
    for (size_t row = 0; row < h; ++row) map[row] = row;
  }
  uint8_t* dst = Bits + stride * (static_cast<size_t>(H) - T - e) + m * B / 8;
  for (size_t row = e; row-- > 0;) {
    GifPutRow(dst, pixels.data() + map[row] * w, o, B);
    dst += stride;
  }
  return 1;
}
