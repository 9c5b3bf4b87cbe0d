/*
 * Converts, combines and resamples rows of pixels between caller-owned buffers. The public
 * functions are mostly independent loops, and the shared work sits in a few local helpers: the
 * zero-bit table behind the 1-bit expansions, the mask channels behind the bit-field formats, and
 * one template each for resampling and for bitwise combination. Callers size the buffers, since
 * the functions receive pixel or byte counts but no capacities. Two functions need memory of their
 * own: the window count borrows a scratch row, and the PNG reconstruction allocates a list of
 * filter bytes. Several loops depend on their direction, because they read neighbours from the
 * same row they are writing.
 */
#include "rasterctl/pixels/row_conversions.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "rasterctl/codecs/bit_order.h"
#include "rasterctl/codecs/packbits.h"

namespace {

// For each byte value the eight pixels as 1 where the bit is 0: the zero-bit
// expansion table, as 8 bytes so a whole source byte expands at once.
constexpr std::array<std::array<uint8_t, 8>, 256> MakeZeroExpand() {
  std::array<std::array<uint8_t, 8>, 256> t{};
  // The mask 0x80 >> b puts the leftmost pixel first: 0x5A (01011010) becomes 1,0,1,0,0,1,0,1.
  for (int v = 0; v < 256; ++v)
    for (int b = 0; b < 8; ++b) t[v][b] = (v & (0x80 >> b)) ? 0 : 1;
  return t;
}

// Built at compile time. ExpandZeroBits copies its entries as they are, while BitsToBytes and
// BitsToBgr turn a 1 into 0 and a 0 into 255.
constexpr auto kZeroExpand = MakeZeroExpand();

inline uint8_t Clamp255(int v) {
  return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
}

}  // namespace

// ---------------------------------------------------------------------------
// Row conversions

void NibblesToBytes(uint8_t* Target, const uint8_t* Source, int Count) {
  NibblesToBytesScaled(Target, Source, Count, false);
}

// The first pixel of each pair is the high nibble. Scaling only shifts, so 0xA becomes 0xA0 and
// the largest result is 240, not 255.
void NibblesToBytesScaled(uint8_t* Target, const uint8_t* Source, int Count, bool Scale) {
  const int shift = Scale ? 4 : 0;
  int i = 0;
  for (; i + 1 < Count; i += 2) {
    const uint8_t b = Source[i / 2];
    Target[i] = static_cast<uint8_t>((b >> 4) << shift);
    Target[i + 1] = static_cast<uint8_t>((b & 15) << shift);
  }
  // An odd Count leaves one pixel, taken from the high nibble; the low nibble of that last byte is
  // ignored.
  if (i < Count) Target[i] = static_cast<uint8_t>((Source[i / 2] >> 4) << shift);
}

// Keeps the upper four bits of each byte without rounding: 0x12 and 0x34 pack to 0x13. The write
// position i / 2 never passes the read position, so a row can be packed in place.
void BytesToNibbles(uint8_t* Target, const uint8_t* Source, int Count) {
  int i = 0;
  for (; i + 1 < Count; i += 2)
    Target[i / 2] = static_cast<uint8_t>((Source[i] & 0xF0) | (Source[i + 1] >> 4));
  // The unpaired last pixel goes in the high nibble and the low nibble is set to 0.
  if (i < Count) Target[i / 2] = static_cast<uint8_t>(Source[i] & 0xF0);
}

void BytesToNibblesQuantized(uint8_t* Target, const uint8_t* Source, int Count, int Levels) {
  // The clamp keeps s between 1 and 256, so neither division below can be by zero.
  Levels = std::clamp(Levels, 1, 256);
  const int s = 256 / Levels;
  // The step is slightly wider than the input band so that the top band comes near 255. Four
  // levels give s = 64 and step = 80, hence outputs 0, 80, 160 and 240. When 256 does not divide
  // evenly the product can overshoot: three levels give s = 85 and step = 113, and 255 maps to 113
  // * 3 = 339, which Clamp255 holds at 255.
  const int step = s + s / Levels;
  uint8_t map[256];
  for (int v = 0; v < 256; ++v) map[v] = Clamp255(step * (v / s));
  int i = 0;
  for (; i + 1 < Count; i += 2)
    Target[i / 2] = static_cast<uint8_t>((map[Source[i]] & 0xF0) | (map[Source[i + 1]] >> 4));
  if (i < Count) Target[i / 2] = static_cast<uint8_t>(map[Source[i]] & 0xF0);
}

// Drops every fourth byte and keeps the order of the other three.
void Rgb32To24(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    Target[3 * i] = Source[4 * i];
    Target[3 * i + 1] = Source[4 * i + 1];
    Target[3 * i + 2] = Source[4 * i + 2];
  }
}

namespace {

// One colour mask of a bit-field pixel: the value is shifted down by the
// mask's lowest set bit and widened (or narrowed) from the mask's width to 8
// bits as value * 255 / max, rounded, so that black stays 0 and the largest
// value is 255. Masks up to 8 bits wide go through a table of their values.
class TMaskChannel {
 public:
  explicit TMaskChannel(uint32_t mask) {
    // An empty mask has no lowest bit: countr_zero would give 32, and shifting a 32-bit value by
    // that is undefined. Returning here leaves max_ at 0, which the call operator tests before it
    // shifts or divides.
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    max_ = mask >> shift_;
    // A mask with gaps counts from its lowest to its highest bit.
    if (max_ <= 255) {
      for (uint32_t v = 0; v <= max_; ++v) table_[v] = Widen(v);
    }
  }
  uint8_t operator()(uint32_t pixel) const {
    if (max_ == 0) return 0;
    // The mask shifted down serves both as the filter and as the largest value, so v never exceeds
    // max_ and stays inside the filled part of the table.
    const uint32_t v = (pixel >> shift_) & max_;
    return max_ <= 255 ? table_[v] : Widen(v);
  }

 private:
  uint8_t Widen(uint32_t v) const {
    // Adding half of max_ rounds to nearest: for a 5-bit channel, 28 gives (28 * 255 + 15) / 31 =
    // 230. The product is 64 bits wide because a wide mask times 255 would overflow 32 bits.
    return static_cast<uint8_t>((uint64_t{v} * 255 + max_ / 2) / max_);
  }
  int shift_ = 0;
  uint32_t max_ = 0;
  uint8_t table_[256] = {};
};

// Pixels of Bytes bytes (2 or 4, little-endian) through three masks into
// blue, green, red bytes.
template <int Bytes>
void BitFieldsToRgb(uint8_t* Target, const uint8_t* Source, int Count, const uint32_t Masks[3]) {
  // The masks arrive red first but the bytes are written blue first. Building the channels fills
  // their tables, so this is done once per call and not per pixel.
  const TMaskChannel red(Masks[0]), green(Masks[1]), blue(Masks[2]);
  for (int i = 0; i < Count; ++i) {
    uint32_t p = 0;
    // Starts from the highest byte so that the first byte in memory ends up lowest: FF 7F reads as
    // 0x7FFF on a machine of either byte order.
    for (int b = Bytes - 1; b >= 0; --b) p = p << 8 | Source[Bytes * i + b];
    Target[3 * i] = blue(p);
    Target[3 * i + 1] = green(p);
    Target[3 * i + 2] = red(p);
  }
}

}  // namespace

void Rgb555To24(uint8_t* Target, const uint8_t* Source, int Count) {
  // The top bit of the 16 lies in none of the masks, so it has no effect on the result.
  static const uint32_t kMasks555[3] = {0x7C00, 0x03E0, 0x001F};
  BitFieldsToRgb<2>(Target, Source, Count, kMasks555);
}

void BitFields16ToRgb(uint8_t* Target, const uint8_t* Source, int Count, const uint32_t Masks[3]) {
  BitFieldsToRgb<2>(Target, Source, Count, Masks);
}

void BitFields32ToRgb(uint8_t* Target, const uint8_t* Source, int Count, const uint32_t Masks[3]) {
  BitFieldsToRgb<4>(Target, Source, Count, Masks);
}

void SwapRedBlue(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    // All three bytes are read before the first write; otherwise a swap in place would lose the
    // first byte before it reached the third position.
    const uint8_t a = Source[3 * i], g = Source[3 * i + 1], c = Source[3 * i + 2];
    Target[3 * i] = c;
    Target[3 * i + 1] = g;
    Target[3 * i + 2] = a;
  }
}

// Discards alpha without blending. The buffers must be separate: in place, the first write would
// replace the red byte that the third one still needs.
void Rgba32ToBgr24(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    Target[3 * i] = Source[4 * i + 2];
    Target[3 * i + 1] = Source[4 * i + 1];
    Target[3 * i + 2] = Source[4 * i];
  }
}

void Rgba32OnWhiteToBgr24(uint8_t* Target, const uint8_t* Source, int Count, bool associated) {
  for (int i = 0; i < Count; ++i) {
    const uint8_t* s = Source + 4 * i;
    const unsigned a = s[3];
    for (int c = 0; c < 3; ++c) {
      // The index 2 - c reverses the channel order. With alpha 128, an unmultiplied channel of 0
      // becomes (0 + 255 * 127 + 127) / 255 = 127, where the added 127 rounds the division.
      // Already multiplied colours only need the uncovered white added: 0 with alpha 100 gives
      // 155, while 200 would give 355 and is held at 255.
      const unsigned v = s[2 - c];
      // White behind what the alpha leaves uncovered; a multiplied colour
      // brighter than its alpha (damaged data) stays white at most.
      const unsigned out =
          associated ? std::min(255u, v + 255 - a) : (v * a + 255 * (255 - a) + 127) / 255;
      Target[3 * i + c] = static_cast<uint8_t>(out);
    }
  }
}

void Cmyk32ToBgr24(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    const uint8_t* s = Source + 4 * i;
    // Each ink darkens its complementary colour, so yellow (s[2]) determines blue, magenta green
    // and cyan red. An ink of 10 with black 100 gives 245 * 155 / 255 = 148.
    Target[3 * i] = CmykToRgbLevel(s[2], s[3]);
    Target[3 * i + 1] = CmykToRgbLevel(s[1], s[3]);
    Target[3 * i + 2] = CmykToRgbLevel(s[0], s[3]);
  }
}

void Cmyk32ToRgb24(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    const uint8_t* s = Source + 4 * i;
    Target[3 * i] = CmykToRgbLevel(s[0], s[3]);
    Target[3 * i + 1] = CmykToRgbLevel(s[1], s[3]);
    Target[3 * i + 2] = CmykToRgbLevel(s[2], s[3]);
  }
}

// The four 1-bit planes start PlaneLength bytes apart, and plane p supplies bit p of the pixel. A
// pixel whose bits in planes 0 to 3 are 1, 0, 1, 1 becomes 1 + 4 + 8 = 13.
void Planes4ToPixels(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength) {
  for (int x = 0; x < Count; ++x) {
    const int byte = x >> 3, shift = 7 - (x & 7);
    uint8_t v = 0;
    for (int p = 0; p < 4; ++p)
      v |= static_cast<uint8_t>(((Source[p * PlaneLength + byte] >> shift) & 1) << p);
    Target[x] = v;
  }
}

// The first plane lands in the third byte of each pixel and the last plane in the first.
// PlaneLength is the distance between planes and may exceed Count.
void Planes3ToBgr(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength) {
  for (int x = 0; x < Count; ++x) {
    Target[3 * x] = Source[2 * PlaneLength + x];
    Target[3 * x + 1] = Source[PlaneLength + x];
    Target[3 * x + 2] = Source[x];
  }
}

// The inverse of Planes3ToBgr for the same PlaneLength; bytes between Count and PlaneLength in
// each plane are left untouched.
void BgrToPlanes3(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength) {
  for (int x = 0; x < Count; ++x) {
    Target[x] = Source[3 * x + 2];
    Target[PlaneLength + x] = Source[3 * x + 1];
    Target[2 * PlaneLength + x] = Source[3 * x];
  }
}

void SampleExtract(uint8_t* Target, const uint8_t* Source, int Count, int BitsPerSample,
                   bool ScaleUp, bool BigEndian) {
  const int bits = std::clamp(BitsPerSample, 1, 32);
  // Must come before the length calculation, where a negative Count would convert to a huge
  // size_t.
  if (Count <= 0) return;
  // The samples occupy this many bytes; the look-ahead of the reads below
  // counts bytes beyond them as 0.
  const size_t length = (static_cast<size_t>(Count) * bits + 7) / 8;
  auto at = [&](size_t i) -> uint32_t { return i < length ? Source[i] : 0; };
  size_t src = 0;
  int pos = 0;
  for (int i = 0; i < Count; ++i) {
    uint32_t sample;
    if (bits < 8) {
      // A window of two bytes is enough, because a sample of at most 7 bits starting at bit 7 or
      // earlier ends within 16 bits. Scaling up moves the sample to the top of the byte without
      // filling the lower bits, so a 2-bit 3 becomes 0xC0.
      const uint32_t v = (at(src) << 8) | at(src + 1);
      sample = (v >> (16 - (pos + bits))) & (255u >> (8 - bits));
      if (ScaleUp) sample <<= 8 - bits;
    } else if (BigEndian || bits % 8 != 0) {
      // Shifting by 24 - pos brings the sample's top 8 bits to the bottom, and the cast below
      // drops what lies above them. For the second 12-bit sample of AB C1 23, src is 1 and pos is
      // 4: 0xC1230000 >> 20 is 0xC12, stored as 0x12.
      const uint32_t v = (at(src) << 24) | (at(src + 1) << 16) | (at(src + 2) << 8) | at(src + 3);
      sample = v >> (24 - pos);
    } else {
      // Only whole-byte samples get here, so pos is 0 and the shift is bits - 8. The bytes 34 12
      // form 0x1234, whose top byte is 0x12.
      const uint32_t v = at(src) | (at(src + 1) << 8) | (at(src + 2) << 16) | (at(src + 3) << 24);
      sample = v >> (pos + bits - 8);
    }
    Target[i] = static_cast<uint8_t>(sample);
    src += (pos + bits) / 8;
    pos = (pos + bits) % 8;
  }
}

void PngUnfilter(uint8_t* Data, int RowCount, int RowLength, int BitsPerPixel) {
  if (RowCount <= 0 || RowLength <= 0) return;
  // The filter bytes are saved first because closing the gaps between rows overwrites them, while
  // reconstruction needs the rows already packed, with the row above exactly len bytes back.
  std::vector<uint8_t> filters(static_cast<size_t>(RowCount));
  const size_t len = static_cast<size_t>(RowLength);
  for (size_t r = 0; r < filters.size(); ++r) {
    filters[r] = Data[r * (len + 1)];
    // Going from the first row to the last is required: the packed row r ends before the filter
    // byte of row r + 1, so nothing unread is destroyed. Source and destination of one row can
    // overlap, hence memmove.
    std::memmove(Data + r * len, Data + r * (len + 1) + 1, len);
  }
  // The filters work on bytes, so pixels smaller than a byte use a distance of 1.
  const size_t bpp = static_cast<size_t>(std::max(1, BitsPerPixel / 8));
  for (size_t r = 0; r < filters.size(); ++r) {
    uint8_t* row = Data + r * len;
    // The first row has no row above it; the cases below then treat those bytes as 0.
    const uint8_t* up = r ? row - len : nullptr;
    switch (filters[r]) {
      case 1:
        // The first pixel has no left neighbour and keeps its bytes. Later bytes add neighbours
        // that this same loop has already restored.
        for (size_t i = bpp; i < len; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        break;
      case 2:
        if (up)
          for (size_t i = 0; i < len; ++i) row[i] = static_cast<uint8_t>(row[i] + up[i]);
        break;
      case 3:
        for (size_t i = 0; i < len; ++i) {
          // The sum is taken in int, so two bytes adding up to 510 are halved without losing the
          // carry.
          const int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0;
          row[i] = static_cast<uint8_t>(row[i] + (a + b) / 2);
        }
        break;
      case 4:
        for (size_t i = 0; i < len; ++i) {
          const int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0;
          const int c = (up && i >= bpp) ? up[i - bpp] : 0;
          const int p = a + b - c;
          const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          // Picks whichever of left, above and upper left is nearest to a + b - c, with ties going
          // in that order. For a = 6, b = 6, c = 5, p is 7 and the distances are 1, 1 and 2, so
          // the left byte wins. Changing the order of the comparisons would decode ties wrongly.
          const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          row[i] = static_cast<uint8_t>(row[i] + pred);
        }
        break;
      // Filter 0 stores the bytes unchanged, and any unknown filter value is treated the same way.
      default:
        break;
    }
  }
}

void TiffPredictorUndo(uint8_t* Row, int PixelCount, int ByteCount, int BitsPerPixel) {
  if (BitsPerPixel == 4) {
    uint8_t prev = 0;
    for (int i = 0; i < PixelCount; ++i) {
      uint8_t& b = Row[i / 2];
      uint8_t v = (i & 1) ? (b & 15) : (b >> 4);
      // The sum wraps within four bits: the nibbles 3, 1, 15 restore to 3, then 4, then 19 & 15 =
      // 3. Only the current nibble of the shared byte is replaced, since the other belongs to its
      // neighbour.
      if (i) v = static_cast<uint8_t>((v + prev) & 15);
      b = (i & 1) ? static_cast<uint8_t>((b & 0xF0) | v)
                  : static_cast<uint8_t>((b & 0x0F) | (v << 4));
      prev = v;
    }
    return;
  }
  const int step = std::max(1, BitsPerPixel / 8);
  // Must run left to right so that each byte adds an already restored one: 10, 1, 1, 255 becomes
  // 10, 11, 12, 11 modulo 256.
  for (int i = step; i < ByteCount; ++i) Row[i] = static_cast<uint8_t>(Row[i] + Row[i - step]);
}

void TiffPredictorApply(uint8_t* Row, int PixelCount, int ByteCount, int BitsPerPixel) {
  if (BitsPerPixel == 4) {
    // Runs from the right so that the left neighbour still holds its original value when it is
    // subtracted. Pixel 0 has none and stays as it is.
    for (int i = PixelCount - 1; i > 0; --i) {
      auto nib = [&](int k) { return (k & 1) ? (Row[k / 2] & 15) : (Row[k / 2] >> 4); };
      const uint8_t v = static_cast<uint8_t>((nib(i) - nib(i - 1)) & 15);
      uint8_t& b = Row[i / 2];
      b = (i & 1) ? static_cast<uint8_t>((b & 0xF0) | v)
                  : static_cast<uint8_t>((b & 0x0F) | (v << 4));
    }
    return;
  }
  const int step = std::max(1, BitsPerPixel / 8);
  // Right to left for the same reason as the nibble loop; the first step bytes are the starting
  // values that TiffPredictorUndo builds on.
  for (int i = ByteCount - 1; i >= step; --i) Row[i] = static_cast<uint8_t>(Row[i] - Row[i - step]);
}

namespace {

// Sixteen bytes at a time (one vector register where the machine has them),
// then words, then bytes; a machine with 32-byte registers takes long rows
// 128 bytes a step.
using TBytes16 = uint8_t __attribute__((vector_size(16)));

#if defined(__x86_64__) || defined(__i386__)
// Tells InvertInto that InvertWide exists on this architecture.
#define MERO_INVERT_WIDE 1

// The attribute allows AVX2 instructions in this one function whatever the build targets, so it
// may be called only after a processor check. It returns how many bytes it handled, a multiple of
// 32: of 200 bytes it takes 128 + 64 and returns 192, leaving 8 to the caller.
__attribute__((target("avx2"))) int InvertWide(uint8_t* target, const uint8_t* source, int count) {
  const __m256i ones = _mm256_set1_epi8(-1);
  const auto* in = reinterpret_cast<const __m256i*>(source);
  auto* out = reinterpret_cast<__m256i*>(target);
  int i = 0;
  for (; i + 128 <= count; i += 128, in += 4, out += 4) {
    // The unaligned load and store forms are needed because rows can start at any address.
    const __m256i a = _mm256_loadu_si256(in), b = _mm256_loadu_si256(in + 1);
    const __m256i c = _mm256_loadu_si256(in + 2), d = _mm256_loadu_si256(in + 3);
    _mm256_storeu_si256(out, _mm256_xor_si256(a, ones));
    _mm256_storeu_si256(out + 1, _mm256_xor_si256(b, ones));
    _mm256_storeu_si256(out + 2, _mm256_xor_si256(c, ones));
    _mm256_storeu_si256(out + 3, _mm256_xor_si256(d, ones));
  }
  for (; i + 32 <= count; i += 32, ++in, ++out)
    _mm256_storeu_si256(out, _mm256_xor_si256(_mm256_loadu_si256(in), ones));
  return i;
}
#endif

void InvertInto(uint8_t* target, const uint8_t* source, int count) {
  int i = 0;
#ifdef MERO_INVERT_WIDE
  // The processor is asked once, on the first call, and the answer is kept for later rows.
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide && count >= 64) i = InvertWide(target, source, count);
#endif
  for (; i + 16 <= count; i += 16) {
    TBytes16 v;
    // Copying through a local with memcpy allows any alignment and avoids reading the bytes
    // through a pointer of another type.
    std::memcpy(&v, source + i, 16);
    v = ~v;
    std::memcpy(target + i, &v, 16);
  }
  // At most 15 bytes remain here, so a single 8-byte step is enough and at most 7 are left for the
  // last loop.
  if (i + 8 <= count) {
    uint64_t w;
    std::memcpy(&w, source + i, 8);
    w = ~w;
    std::memcpy(target + i, &w, 8);
    i += 8;
  }
  for (; i < count; ++i) target[i] = static_cast<uint8_t>(~source[i]);
}

}  // namespace

void InvertBytes(uint8_t* Data, int ByteCount) {
  InvertInto(Data, Data, ByteCount);
}

void CopyInvertedBytes(uint8_t* Target, const uint8_t* Source, int ByteCount) {
  InvertInto(Target, Source, ByteCount);
}

void ThresholdToBits(uint8_t* Target, const uint8_t* Source, int Count, int Threshold) {
  if (Count <= 0) return;
  // Every pixel starts out white and only the dark ones are cleared, so the unused bits of the
  // last byte remain 1. A pixel equal to Threshold counts as black.
  std::memset(Target, 255, (static_cast<size_t>(Count) + 7) / 8);
  for (int x = 0; x < Count; ++x)
    if (Source[x] <= Threshold) Target[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

// Only a pixel with all three channels at 0 becomes black; a channel value of 1 already makes it
// white.
void Rgb24ToBits(uint8_t* Target, const uint8_t* Source, int Count) {
  if (Count <= 0) return;
  std::memset(Target, 255, (static_cast<size_t>(Count) + 7) / 8);
  for (int x = 0; x < Count; ++x)
    if ((Source[3 * x] | Source[3 * x + 1] | Source[3 * x + 2]) == 0)
      Target[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

void BitsToBytes(uint8_t* Target, const uint8_t* Source, int Count) {
  int x = 0;
  for (; x + 8 <= Count; x += 8) {
    const uint8_t b = Source[x >> 3];
    // All-white bytes take a shortcut that gives the same result as the table.
    if (b == 255) {
      std::memset(Target + x, 255, 8);
    } else {
      for (int k = 0; k < 8; ++k) Target[x + k] = kZeroExpand[b][k] ? 0 : 255;
    }
  }
  // The remaining pixels are tested bit by bit, so the padding bits of the last source byte never
  // reach Target.
  for (; x < Count; ++x) Target[x] = (Source[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
}

void BitsToBgr(uint8_t* Target, const uint8_t* Source, int Count) {
  int x = 0;
  for (; x + 8 <= Count; x += 8) {
    const uint8_t b = Source[x >> 3];
    if (b == 255) {
      std::memset(Target + 3 * x, 255, 24);
    } else {
      for (int k = 0; k < 8; ++k) std::memset(Target + 3 * (x + k), kZeroExpand[b][k] ? 0 : 255, 3);
    }
  }
  for (; x < Count; ++x)
    std::memset(Target + 3 * x, (Source[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0, 3);
}

namespace {

// Nearest-neighbour resampling with an integer error term; Put copies one
// pixel from source index s to target index t.
template <class Put>
void Resample(int SourceCount, int TargetCount, Put put) {
  if (SourceCount <= 0 || TargetCount <= 0) return;
  // The growing branch stops one short of the end and relies on this write for its last pixel.
  // Because it happens before most of the source is read, Target and Source must not overlap.
  put(TargetCount - 1, SourceCount - 1);
  if (SourceCount >= TargetCount) {
    // Each source pixel is either skipped or copied, depending on the sign of e. For 4 to 2, e
    // runs -4, 0, -4, 0, so source pixels 1 and 3 are kept.
    int e = 2 * (TargetCount - SourceCount);
    int t = 0;
    for (int j = 0; j < SourceCount && t < TargetCount; ++j) {
      if (e < 0) {
        e += 2 * TargetCount;
      } else {
        put(t++, j);
        e += 2 * (TargetCount - SourceCount);
      }
    }
  } else {
    const int S = SourceCount - 1, T = TargetCount - 1;
    // Here the target advances every time and the source only when e is not negative. For 2 to 4,
    // S = 1 and T = 3, so e runs -2, 0, -4 and targets 0 to 2 take sources 0, 0, 1; target 3 was
    // written above.
    int e = S - T;
    int s = 0;
    for (int i = 0; i < T; ++i) {
      put(i, std::min(s, S));
      if (e < 0) {
        e += 2 * S;
      } else {
        ++s;
        e += 2 * (S - T);
      }
    }
  }
}

}  // namespace

void ResampleBytes(uint8_t* Target, const uint8_t* Source, int SourceCount, int TargetCount) {
  // Equal counts need a plain copy, and memmove lets the two buffers overlap, unlike the
  // resampling path.
  if (SourceCount == TargetCount) {
    if (SourceCount > 0) std::memmove(Target, Source, static_cast<size_t>(SourceCount));
    return;
  }
  Resample(SourceCount, TargetCount, [&](int t, int s) { Target[t] = Source[s]; });
}

void ResampleTriples(uint8_t* Target, const uint8_t* Source, int SourceCount, int TargetCount,
                     bool Swap) {
  // With Swap set, even equal counts go through Resample, which then visits each pixel and
  // exchanges its first and third bytes.
  if (SourceCount == TargetCount && !Swap) {
    if (SourceCount > 0) std::memmove(Target, Source, 3 * static_cast<size_t>(SourceCount));
    return;
  }
  Resample(SourceCount, TargetCount, [&](int t, int s) {
    const uint8_t* p = Source + 3 * s;
    uint8_t* q = Target + 3 * t;
    const uint8_t a = p[0], b = p[1], c = p[2];
    q[0] = Swap ? c : a;
    q[1] = b;
    q[2] = Swap ? a : c;
  });
}

void MirrorBytes(uint8_t* Row, int Count) {
  if (Count > 1) std::reverse(Row, Row + Count);
}

void MirrorTriples(uint8_t* Row, int Count) {
  // Exchanges whole pixels, so the channel order inside each one survives. The middle pixel of an
  // odd row stays put.
  for (int i = 0, j = Count - 1; i < j; ++i, --j)
    for (int k = 0; k < 3; ++k) std::swap(Row[3 * i + k], Row[3 * j + k]);
}

void ReverseBytes(uint8_t* Target, const uint8_t* Source, int Count) {
  // Needs separate buffers: in place, the second half would read bytes that the first half had
  // already replaced.
  for (int j = 0; j < Count; ++j) Target[j] = Source[Count - 1 - j];
}

void MirrorBitsBytes(uint8_t* Target, const uint8_t* Source, int ByteCount) {
  // Reversing both the byte order and the bits in each byte mirrors the whole row: 01 F0 becomes
  // 0F 80. Padding bits at the end of the source therefore come out at the start of Target.
  for (int j = 0; j < ByteCount; ++j) Target[j] = kBitReverse[Source[ByteCount - 1 - j]];
}

void ShiftBitsLeft(uint8_t* Target, const uint8_t* Source, int ByteCount, int Shift) {
  if (ByteCount <= 0) return;
  // Only shifts of 0 to 7 bits are made, so 9 acts as 1; whole bytes are left to the caller's
  // pointer.
  Shift &= 7;
  if (Shift == 0) {
    std::memmove(Target, Source, static_cast<size_t>(ByteCount));
    return;
  }
  // Each byte is written after it and its right neighbour have been read, so shifting in place
  // works. Shifting 01 F0 by 4 gives 1F 00.
  for (int i = 0; i + 1 < ByteCount; ++i)
    Target[i] = static_cast<uint8_t>((Source[i] << Shift) | (Source[i + 1] >> (8 - Shift)));
  // No byte follows the last one, so its vacated low bits become 0, which is black in a 1-bit row.
  Target[ByteCount - 1] = static_cast<uint8_t>(Source[ByteCount - 1] << Shift);
}

namespace {
// The operation must be purely bitwise, with nothing carried between bits. Only then do eight
// bytes at once give the same result as single bytes, in either byte order.
template <class Op>
void CombineBytes(uint8_t* Target, const uint8_t* Source, int ByteCount, Op op) {
  int i = 0;
  for (; i + 8 <= ByteCount; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, Target + i, 8);
    std::memcpy(&b, Source + i, 8);
    a = op(a, b);
    std::memcpy(Target + i, &a, 8);
  }
  // The cast discards the upper 56 bits, which the XNOR operation sets to 1 for single bytes.
  for (; i < ByteCount; ++i)
    Target[i] = static_cast<uint8_t>(op(uint64_t{Target[i]}, uint64_t{Source[i]}));
}
}  // namespace

void OrBytes(uint8_t* Target, const uint8_t* Source, int ByteCount) {
  CombineBytes(Target, Source, ByteCount, [](uint64_t a, uint64_t b) { return a | b; });
}

void AndBytes(uint8_t* Target, const uint8_t* Source, int ByteCount) {
  CombineBytes(Target, Source, ByteCount, [](uint64_t a, uint64_t b) { return a & b; });
}

void XnorBytes(uint8_t* Target, const uint8_t* Source, int ByteCount) {
  CombineBytes(Target, Source, ByteCount, [](uint64_t a, uint64_t b) { return ~(a ^ b); });
}

void DilateBitsRow(uint8_t* Row, int ByteCount) {
  for (int i = 0; i < ByteCount; ++i) {
    // Storing the result one byte to the left makes this work in place: Row[i] has just been read
    // as prev, and the next step still finds Row[i + 1] unchanged. The row must have ByteCount + 2
    // readable bytes.
    const unsigned prev = Row[i], v = Row[i + 1], next = Row[i + 2];
    unsigned n = (v | (v << 1) | (v >> 1)) & 0xFF;
    // Pixels also spread across byte borders: the bytes 01 80 become 03 C0. The guard bytes act as
    // the neighbours beyond the two ends of the row.
    if (prev & 1) n |= 0x80;
    if (next & 0x80) n |= 1;
    Row[i] = static_cast<uint8_t>(n);
  }
}

void ErodeBitsRow(uint8_t* Row, int ByteCount) {
  for (int i = 0; i < ByteCount; ++i) {
    const unsigned prev = Row[i], v = Row[i + 1], next = Row[i + 2];
    // A pixel stays 1 only if both neighbours are 1. The shifts first assume that the neighbours
    // outside the byte are 1, and the two tests below correct that from the adjoining bytes. With
    // guards of 0xFF the edges are not thinned; with 0 they are.
    unsigned n = v & (((v << 1) | 1) & 0xFF) & ((v >> 1) | 0x80);
    if (!(prev & 1)) n &= 0x7F;
    if (!(next & 0x80)) n &= 0xFE;
    Row[i] = static_cast<uint8_t>(n);
  }
}

void ExpandZeroBits(uint8_t* Target, const uint8_t* Source, int PixelCount) {
  int x = 0;
  for (; x + 8 <= PixelCount; x += 8) {
    const uint8_t b = Source[x >> 3];
    if (b == 255)
      std::memset(Target + x, 0, 8);
    else
      std::memcpy(Target + x, kZeroExpand[b].data(), 8);
  }
  for (; x < PixelCount; ++x) Target[x] = kZeroExpand[Source[x >> 3]][x & 7];
}

void CountZeroBitsWindow(TScratchRows& Scratch, uint8_t* Target, const uint8_t* Source,
                         int PixelCount, int Window) {
  if (PixelCount <= 0) return;
  // A window of 17 reaches 8 pixels to each side, exactly the margins cleared below. An even
  // window reaches one pixel further to the right: 4 covers offsets -1 to 2.
  Window = std::clamp(Window, 1, 17);
  // The row and its two 8-byte margins must fit the scratch row; pixels beyond that limit get no
  // count, and their Target bytes are not written.
  PixelCount = std::min<int>(PixelCount, static_cast<int>(kScratchRowBytes) - 16);
  uint8_t* row = Scratch.Row1();
  // Zero margins make everything outside the row count as white, so edge pixels need no special
  // case.
  std::memset(row, 0, 8);
  ExpandZeroBits(row + 8, Source, PixelCount);
  std::memset(row + 8 + PixelCount, 0, 8);
  std::memset(Target, 0, static_cast<size_t>(PixelCount));
  // Adds the expanded row to Target once per window offset. With four black pixels and a window of
  // 3, pixel 0 gets 2, because its left neighbour is in the margin, and pixel 1 gets 3.
  for (int d = -((Window - 1) / 2); d <= Window / 2; ++d) {
    // Counts stay below 18, so four byte lanes never carry into each other.
    const uint8_t* src = row + 8 + d;
    int x = 0;
    for (; x + 4 <= PixelCount; x += 4) {
      uint32_t a, b;
      std::memcpy(&a, Target + x, 4);
      std::memcpy(&b, src + x, 4);
      a += b;
      std::memcpy(Target + x, &a, 4);
    }
    for (; x < PixelCount; ++x) Target[x] = static_cast<uint8_t>(Target[x] + src[x]);
  }
}

void GreyRampPalette(uint8_t* Palette, int Count) {
  // Avoids dividing by zero: a Count of 0 or less gives one white entry and 255 black ones.
  if (Count <= 0) Count = 1;
  const int step = 255 / Count;
  for (int i = 0; i < 256; ++i) {
    // The ramp falls from white. For a Count of 4 the step is 63, giving 255, 192, 129 and 66, and
    // the entries after them are 0.
    const uint8_t g = i < Count ? Clamp255(255 - step * i) : 0;
    Palette[4 * i] = Palette[4 * i + 1] = Palette[4 * i + 2] = g;
    Palette[4 * i + 3] = 0;
  }
}

int32_t PackBitsNibbleEncode(uint8_t* Target, uint8_t* Work, const uint8_t* Source,
                             int32_t PixelCount) {
  if (PixelCount <= 0) return 0;
  // BytesToNibbles takes the upper four bits, so each pixel's value must sit in the high nibble of
  // its Source byte. An odd count pads the last Work byte with a zero nibble, which is encoded
  // too.
  BytesToNibbles(Work, Source, PixelCount);
  return PackBitsEncode(Target, Work, (PixelCount + 1) / 2);
}
