#include "rasterctl/raster/RA_Compress.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "rasterctl/raster/RA_Context.h"

namespace {

// For each byte value the eight pixels as 1 where the bit is 0: the zero-bit
// expansion table, as 8 bytes so a whole source byte expands at once.
constexpr std::array<std::array<uint8_t, 8>, 256> MakeZeroExpand() {
  std::array<std::array<uint8_t, 8>, 256> t{};
  for (int v = 0; v < 256; ++v)
    for (int b = 0; b < 8; ++b) t[v][b] = (v & (0x80 >> b)) ? 0 : 1;
  return t;
}

constexpr auto kZeroExpand = MakeZeroExpand();

inline uint8_t Clamp255(int v) {
  return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
}

}  // namespace

const uint8_t kBitReverse[256] = {
#define R2(n) n, n + 2 * 64, n + 1 * 64, n + 3 * 64
#define R4(n) R2(n), R2(n + 2 * 16), R2(n + 1 * 16), R2(n + 3 * 16)
#define R6(n) R4(n), R4(n + 2 * 4), R4(n + 1 * 4), R4(n + 3 * 4)
    R6(0), R6(2), R6(1), R6(3)
#undef R6
#undef R4
#undef R2
};

void ReverseBitOrder(uint8_t* Data, size_t ByteCount) {
  for (size_t i = 0; i < ByteCount; ++i) Data[i] = kBitReverse[Data[i]];
}

// ---------------------------------------------------------------------------
// Row conversions

void NibblesToBytes(uint8_t* Target, const uint8_t* Source, int Count) {
  NibblesToBytesScaled(Target, Source, Count, false);
}

void NibblesToBytesScaled(uint8_t* Target, const uint8_t* Source, int Count, bool Scale) {
  const int shift = Scale ? 4 : 0;
  int i = 0;
  for (; i + 1 < Count; i += 2) {
    const uint8_t b = Source[i / 2];
    Target[i] = static_cast<uint8_t>((b >> 4) << shift);
    Target[i + 1] = static_cast<uint8_t>((b & 15) << shift);
  }
  if (i < Count) Target[i] = static_cast<uint8_t>((Source[i / 2] >> 4) << shift);
}

void BytesToNibbles(uint8_t* Target, const uint8_t* Source, int Count) {
  int i = 0;
  for (; i + 1 < Count; i += 2)
    Target[i / 2] = static_cast<uint8_t>((Source[i] & 0xF0) | (Source[i + 1] >> 4));
  if (i < Count) Target[i / 2] = static_cast<uint8_t>(Source[i] & 0xF0);
}

void BytesToNibblesQuantized(uint8_t* Target, const uint8_t* Source, int Count, int Levels) {
  Levels = std::clamp(Levels, 1, 256);
  const int s = 256 / Levels;
  const int step = s + s / Levels;
  uint8_t map[256];
  for (int v = 0; v < 256; ++v) map[v] = Clamp255(step * (v / s));
  int i = 0;
  for (; i + 1 < Count; i += 2)
    Target[i / 2] = static_cast<uint8_t>((map[Source[i]] & 0xF0) | (map[Source[i + 1]] >> 4));
  if (i < Count) Target[i / 2] = static_cast<uint8_t>(map[Source[i]] & 0xF0);
}

void Rgb32To24(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    Target[3 * i] = Source[4 * i];
    Target[3 * i + 1] = Source[4 * i + 1];
    Target[3 * i + 2] = Source[4 * i + 2];
  }
}

void Rgb555To24(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    const unsigned p = Source[2 * i] | (Source[2 * i + 1] << 8);
    Target[3 * i] = static_cast<uint8_t>(((p & 31) << 3) | 7);
    Target[3 * i + 1] = static_cast<uint8_t>((((p >> 5) & 31) << 3) | 7);
    Target[3 * i + 2] = static_cast<uint8_t>((((p >> 10) & 31) << 3) | 7);
  }
}

void BitFields16ToRgb(uint8_t* Target, const uint8_t* Source, int Count, const uint32_t Masks[3]) {
  // A 5-6-5 layout has its red mask up to bit 15; 5-5-5 stops at bit 14.
  const bool wide_green = (Masks[0] & 0x8000) != 0;
  const int green_shift = wide_green ? 3 : 2;
  const int red_shift = wide_green ? 8 : 7;
  for (int i = 0; i < Count; ++i) {
    const uint32_t p = Source[2 * i] | (Source[2 * i + 1] << 8);
    Target[3 * i] = static_cast<uint8_t>(((p & Masks[2]) << 3) | 7);
    Target[3 * i + 1] = static_cast<uint8_t>(((p & Masks[1]) >> green_shift) | 7);
    Target[3 * i + 2] = static_cast<uint8_t>(((p & Masks[0]) >> red_shift) | 7);
  }
}

void BitFields32ToRgb(uint8_t* Target, const uint8_t* Source, int Count, const uint32_t Masks[3]) {
  const uint32_t mask = Masks[0] | Masks[1] | Masks[2];
  for (int i = 0; i < Count; ++i) {
    uint32_t p;
    std::memcpy(&p, Source + 4 * i, 4);
    p &= mask;
    Target[3 * i] = static_cast<uint8_t>(p);
    Target[3 * i + 1] = static_cast<uint8_t>(p >> 8);
    Target[3 * i + 2] = static_cast<uint8_t>(p >> 16);
  }
}

void SwapRedBlue(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    const uint8_t a = Source[3 * i], g = Source[3 * i + 1], c = Source[3 * i + 2];
    Target[3 * i] = c;
    Target[3 * i + 1] = g;
    Target[3 * i + 2] = a;
  }
}

void Rgba32ToBgr24(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    Target[3 * i] = Source[4 * i + 2];
    Target[3 * i + 1] = Source[4 * i + 1];
    Target[3 * i + 2] = Source[4 * i];
  }
}

void Cmyk32ToBgr24(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    Target[3 * i] = static_cast<uint8_t>(255 - Source[4 * i + 2]);
    Target[3 * i + 1] = static_cast<uint8_t>(255 - Source[4 * i + 1]);
    Target[3 * i + 2] = static_cast<uint8_t>(255 - Source[4 * i]);
  }
}

void Cmyk32ToRgb24(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int i = 0; i < Count; ++i) {
    Target[3 * i] = static_cast<uint8_t>(255 - Source[4 * i]);
    Target[3 * i + 1] = static_cast<uint8_t>(255 - Source[4 * i + 1]);
    Target[3 * i + 2] = static_cast<uint8_t>(255 - Source[4 * i + 2]);
  }
}

void Planes4ToPixels(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength) {
  for (int x = 0; x < Count; ++x) {
    const int byte = x >> 3, shift = 7 - (x & 7);
    uint8_t v = 0;
    for (int p = 0; p < 4; ++p)
      v |= static_cast<uint8_t>(((Source[p * PlaneLength + byte] >> shift) & 1) << p);
    Target[x] = v;
  }
}

void Planes3ToBgr(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength) {
  for (int x = 0; x < Count; ++x) {
    Target[3 * x] = Source[2 * PlaneLength + x];
    Target[3 * x + 1] = Source[PlaneLength + x];
    Target[3 * x + 2] = Source[x];
  }
}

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
      const uint32_t v = (at(src) << 8) | at(src + 1);
      sample = (v >> (16 - (pos + bits))) & (255u >> (8 - bits));
      if (ScaleUp) sample <<= 8 - bits;
    } else if (BigEndian) {
      const uint32_t v = (at(src) << 24) | (at(src + 1) << 16) | (at(src + 2) << 8) | at(src + 3);
      sample = v >> (24 - pos);
    } else {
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
  std::vector<uint8_t> filters(static_cast<size_t>(RowCount));
  const size_t len = static_cast<size_t>(RowLength);
  for (size_t r = 0; r < filters.size(); ++r) {
    filters[r] = Data[r * (len + 1)];
    std::memmove(Data + r * len, Data + r * (len + 1) + 1, len);
  }
  const size_t bpp = static_cast<size_t>(std::max(1, BitsPerPixel / 8));
  for (size_t r = 0; r < filters.size(); ++r) {
    uint8_t* row = Data + r * len;
    const uint8_t* up = r ? row - len : nullptr;
    switch (filters[r]) {
      case 1:
        for (size_t i = bpp; i < len; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
        break;
      case 2:
        if (up)
          for (size_t i = 0; i < len; ++i) row[i] = static_cast<uint8_t>(row[i] + up[i]);
        break;
      case 3:
        for (size_t i = 0; i < len; ++i) {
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
          const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          row[i] = static_cast<uint8_t>(row[i] + pred);
        }
        break;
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
      if (i) v = static_cast<uint8_t>((v + prev) & 15);
      b = (i & 1) ? static_cast<uint8_t>((b & 0xF0) | v)
                  : static_cast<uint8_t>((b & 0x0F) | (v << 4));
      prev = v;
    }
    return;
  }
  const int step = std::max(1, BitsPerPixel / 8);
  for (int i = step; i < ByteCount; ++i) Row[i] = static_cast<uint8_t>(Row[i] + Row[i - step]);
}

void TiffPredictorApply(uint8_t* Row, int PixelCount, int ByteCount, int BitsPerPixel) {
  if (BitsPerPixel == 4) {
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
  for (int i = ByteCount - 1; i >= step; --i) Row[i] = static_cast<uint8_t>(Row[i] - Row[i - step]);
}

void InvertBytes(uint8_t* Data, int ByteCount) {
  int i = 0;
  for (; i + 8 <= ByteCount; i += 8) {
    uint64_t w;
    std::memcpy(&w, Data + i, 8);
    w = ~w;
    std::memcpy(Data + i, &w, 8);
  }
  for (; i < ByteCount; ++i) Data[i] = static_cast<uint8_t>(~Data[i]);
}

void ThresholdToBits(uint8_t* Target, const uint8_t* Source, int Count, int Threshold) {
  if (Count <= 0) return;
  std::memset(Target, 255, (static_cast<size_t>(Count) + 7) / 8);
  for (int x = 0; x < Count; ++x)
    if (Source[x] <= Threshold) Target[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
}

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
    if (b == 255) {
      std::memset(Target + x, 255, 8);
    } else {
      for (int k = 0; k < 8; ++k) Target[x + k] = kZeroExpand[b][k] ? 0 : 255;
    }
  }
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
  put(TargetCount - 1, SourceCount - 1);
  if (SourceCount >= TargetCount) {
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
  if (SourceCount == TargetCount) {
    if (SourceCount > 0) std::memmove(Target, Source, static_cast<size_t>(SourceCount));
    return;
  }
  Resample(SourceCount, TargetCount, [&](int t, int s) { Target[t] = Source[s]; });
}

void ResampleTriples(uint8_t* Target, const uint8_t* Source, int SourceCount, int TargetCount,
                     bool Swap) {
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
  for (int i = 0, j = Count - 1; i < j; ++i, --j)
    for (int k = 0; k < 3; ++k) std::swap(Row[3 * i + k], Row[3 * j + k]);
}

void ReverseBytes(uint8_t* Target, const uint8_t* Source, int Count) {
  for (int j = 0; j < Count; ++j) Target[j] = Source[Count - 1 - j];
}

void MirrorBitsBytes(uint8_t* Target, const uint8_t* Source, int ByteCount) {
  for (int j = 0; j < ByteCount; ++j) Target[j] = kBitReverse[Source[ByteCount - 1 - j]];
}

void ShiftBitsLeft(uint8_t* Target, const uint8_t* Source, int ByteCount, int Shift) {
  if (ByteCount <= 0) return;
  Shift &= 7;
  if (Shift == 0) {
    std::memmove(Target, Source, static_cast<size_t>(ByteCount));
    return;
  }
  for (int i = 0; i + 1 < ByteCount; ++i)
    Target[i] = static_cast<uint8_t>((Source[i] << Shift) | (Source[i + 1] >> (8 - Shift)));
  Target[ByteCount - 1] = static_cast<uint8_t>(Source[ByteCount - 1] << Shift);
}

namespace {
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
    const unsigned prev = Row[i], v = Row[i + 1], next = Row[i + 2];
    unsigned n = (v | (v << 1) | (v >> 1)) & 0xFF;
    if (prev & 1) n |= 0x80;
    if (next & 0x80) n |= 1;
    Row[i] = static_cast<uint8_t>(n);
  }
}

void ErodeBitsRow(uint8_t* Row, int ByteCount) {
  for (int i = 0; i < ByteCount; ++i) {
    const unsigned prev = Row[i], v = Row[i + 1], next = Row[i + 2];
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

void CountZeroBitsWindow(TRasterEngine& Engine, uint8_t* Target, const uint8_t* Source,
                         int PixelCount, int Window) {
  if (PixelCount <= 0) return;
  Window = std::clamp(Window, 1, 17);
  PixelCount = std::min<int>(PixelCount, static_cast<int>(kScratchRowBytes) - 16);
  uint8_t* row = Engine.ScratchRow1();
  std::memset(row, 0, 8);
  ExpandZeroBits(row + 8, Source, PixelCount);
  std::memset(row + 8 + PixelCount, 0, 8);
  std::memset(Target, 0, static_cast<size_t>(PixelCount));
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
  if (Count <= 0) Count = 1;
  const int step = 255 / Count;
  for (int i = 0; i < 256; ++i) {
    const uint8_t g = i < Count ? Clamp255(255 - step * i) : 0;
    Palette[4 * i] = Palette[4 * i + 1] = Palette[4 * i + 2] = g;
    Palette[4 * i + 3] = 0;
  }
}

// ---------------------------------------------------------------------------
// Bit-run code of 1-bit rows

size_t BitRunsBound(size_t ByteCount) {
  return ByteCount + ByteCount / 8 + 2;
}
size_t PackBitsBound(size_t ByteCount) {
  return ByteCount + ByteCount / 2 + 2;
}
size_t PcxRleBound(size_t ByteCount) {
  return 2 * ByteCount + 1;
}

namespace {

// Writes tokens in groups of eight behind a flag byte.
class TRunWriter {
 public:
  explicit TRunWriter(uint8_t* out) : out_(out) { StartGroup(); }
  void Literal(uint8_t b) { Token(b, false); }
  void Run(unsigned colour, uint32_t n) {
    const uint8_t high = colour ? 0x80 : 0;
    while (n > 0) {
      uint32_t m = std::min<uint32_t>(n, 4096);
      uint8_t token;
      if (m >= 64) {
        token = static_cast<uint8_t>(m / 64 + 63);
        m = m / 64 * 64;
      } else {
        token = static_cast<uint8_t>(m);
      }
      Token(static_cast<uint8_t>(token | high), true);
      n -= m;
    }
  }
  int32_t Length() const { return static_cast<int32_t>(pos_); }

 private:
  void StartGroup() {
    flag_ = pos_++;
    out_[flag_] = 0;
    slot_ = 0;
  }
  void Token(uint8_t t, bool run) {
    if (run) out_[flag_] |= static_cast<uint8_t>(0x80 >> slot_);
    out_[pos_++] = t;
    if (++slot_ == 8) StartGroup();
  }
  uint8_t* out_;
  size_t pos_ = 0, flag_ = 0;
  int slot_ = 0;
};

}  // namespace

int32_t EncodeBitRuns(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  TRunWriter w(Target);
  int open = -1;  // colour of the open run, -1 none
  uint32_t length = 0;
  int32_t i = 0;
  while (i < ByteCount) {
    const uint8_t b = Source[i];
    if (open >= 0) {
      const uint8_t full = open ? 0xFF : 0x00;
      if (b == full) {
        // Whole bytes of the run's colour: take them in one sweep.
        int32_t j = i + 1;
        while (j < ByteCount && Source[j] == full) ++j;
        length += 8u * static_cast<uint32_t>(j - i);
        i = j;
        continue;
      }
      // k bits of the run's colour at the top, the rest the other colour.
      const uint8_t probe = open ? static_cast<uint8_t>(~b) : b;
      if (probe != 0 && probe < 128 && (probe & (probe + 1)) == 0) {
        // probe is 255 >> k, so it has k leading zero bits.
        const int k = __builtin_clz(static_cast<unsigned>(probe)) - 24;
        w.Run(static_cast<unsigned>(open), length + static_cast<uint32_t>(k));
        open = -1;
        ++i;
        continue;
      }
      w.Run(static_cast<unsigned>(open), length);
      open = -1;
    }
    if (b == 0 || b == 255) {
      open = b ? 1 : 0;
      length = 8;
    } else {
      w.Literal(b);
    }
    ++i;
  }
  if (open >= 0) w.Run(static_cast<unsigned>(open), length);
  return w.Length();
}

int32_t DecodeBitRuns(uint8_t* Target, int32_t TargetBytes, const uint8_t* Code,
                      int32_t CodeLength) {
  int32_t in = 0, out = 0;
  while (in < CodeLength) {
    const uint8_t flag = Code[in++];
    for (int slot = 0; slot < 8 && in < CodeLength; ++slot) {
      const uint8_t t = Code[in++];
      if (!(flag & (0x80 >> slot))) {
        if (out >= TargetBytes) return kRowDataError;
        Target[out++] = t;
        continue;
      }
      const unsigned l = t & 0x7F;
      const uint32_t bits = l < 64 ? l : (l - 63) * 64;
      const uint8_t fill = (t & 0x80) ? 0xFF : 0x00;
      const int32_t whole = static_cast<int32_t>(bits / 8);
      const int k = static_cast<int>(bits % 8);
      if (whole + (k ? 1 : 0) > TargetBytes - out) return kRowDataError;
      if (whole) std::memset(Target + out, fill, static_cast<size_t>(whole));
      out += whole;
      if (k)
        Target[out++] = fill ? static_cast<uint8_t>(~(255u >> k)) : static_cast<uint8_t>(255u >> k);
    }
  }
  return out;
}

int32_t BitRunsToTransitions(int32_t* Target, int32_t TargetCapacity, const uint8_t* Code,
                             int32_t CodeLength, int32_t MaxX) {
  int32_t count = 0;
  if (TargetCapacity <= 0) return 0;
  unsigned colour = 1;
  int64_t pos = 0;
  bool done = false;
  auto segment = [&](unsigned c, int64_t n) {
    if (n <= 0 || done) return;
    if (c != colour) {
      if (count < TargetCapacity - 1) Target[count++] = static_cast<int32_t>(pos);
      colour = c;
    }
    pos += n;
    if (pos > MaxX) done = true;
  };
  int32_t in = 0;
  while (in < CodeLength && !done) {
    const uint8_t flag = Code[in++];
    for (int slot = 0; slot < 8 && in < CodeLength && !done; ++slot) {
      const uint8_t t = Code[in++];
      if (flag & (0x80 >> slot)) {
        const unsigned l = t & 0x7F;
        const int64_t bits = l < 64 ? l : (l - 63) * 64;
        const unsigned c = t >> 7;
        segment(c, bits);
        if (bits % 8) segment(c ^ 1, 8 - bits % 8);
      } else {
        // A literal byte: its runs of equal bits.
        int b = 0;
        while (b < 8) {
          const unsigned c = (t >> (7 - b)) & 1;
          int e = b + 1;
          while (e < 8 && ((t >> (7 - e)) & 1) == c) ++e;
          segment(c, e - b);
          b = e;
        }
      }
    }
  }
  Target[count++] = static_cast<int32_t>(pos);
  return count;
}

// ---------------------------------------------------------------------------
// PackBits

int32_t PackBitsEncode(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  if (ByteCount <= 0) return 0;
  int32_t out = 0;
  int32_t header = out++;
  bool literal = true;
  int count = 1;
  Target[out++] = Source[0];
  Target[header] = 0;
  auto open_literal = [&](uint8_t b) {
    header = out++;
    Target[header] = 0;
    Target[out++] = b;
    literal = true;
    count = 1;
  };
  for (int32_t i = 1; i < ByteCount; ++i) {
    const uint8_t b = Source[i];
    if (b == Source[i - 1]) {
      if (!literal && count < 128) {
        ++count;
        Target[header] = static_cast<uint8_t>(257 - count);
      } else if (literal && count < 128) {
        // Take the predecessor back out of the literal packet.
        --out;
        if (--count == 0)
          out = header;
        else
          Target[header] = static_cast<uint8_t>(count - 1);
        header = out++;
        Target[out++] = b;
        Target[header] = 255;  // a repeat of 2
        literal = false;
        count = 2;
      } else {
        open_literal(b);
      }
    } else if (literal && count < 128) {
      Target[out++] = b;
      Target[header] = static_cast<uint8_t>(count++);
    } else {
      open_literal(b);
    }
  }
  return out;
}

namespace {

// Walks PackBits code; Target null only measures. Stops after ByteCount
// output bytes.
int32_t PackBitsWalk(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  int32_t in = 0, out = 0;
  while (out < ByteCount) {
    if (in >= CodeLength) return kRowDataError;
    const uint8_t n = Code[in++];
    if (n < 128) {
      const int32_t len = n + 1;
      const int32_t have = std::min(len, CodeLength - in);
      const int32_t fit = std::min(have, ByteCount - out);
      if (Target) std::memcpy(Target + out, Code + in, static_cast<size_t>(fit));
      out += fit;
      in += have;
      if (have < len || fit < len) return kRowDataError;
    } else if (n > 128) {
      const int32_t len = 257 - n;
      if (in >= CodeLength) return kRowDataError;
      const int32_t fit = std::min(len, ByteCount - out);
      if (Target) std::memset(Target + out, Code[in], static_cast<size_t>(fit));
      ++in;
      out += fit;
      if (fit < len) return kRowDataError;
    }
  }
  return in;
}

}  // namespace

int32_t PackBitsDecode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength,
                       int32_t ByteCount) {
  return PackBitsWalk(Target, Code, CodeLength, ByteCount);
}

int32_t PackBitsSkip(const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  return PackBitsWalk(nullptr, Code, CodeLength, ByteCount);
}

int32_t PackBitsNibbleEncode(uint8_t* Target, uint8_t* Work, const uint8_t* Source,
                             int32_t PixelCount) {
  if (PixelCount <= 0) return 0;
  BytesToNibbles(Work, Source, PixelCount);
  return PackBitsEncode(Target, Work, (PixelCount + 1) / 2);
}

// ---------------------------------------------------------------------------
// PCX run lengths

int32_t PcxRleEncode(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  int32_t out = 0, i = 0;
  while (i < ByteCount) {
    const uint8_t b = Source[i];
    int32_t n = 1;
    while (n < 63 && i + n < ByteCount && Source[i + n] == b) ++n;
    if (n == 1 && b < 192) {
      Target[out++] = b;
    } else {
      Target[out++] = static_cast<uint8_t>(192 + n);
      Target[out++] = b;
    }
    i += n;
  }
  return out;
}

namespace {
int32_t PcxWalk(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  int32_t in = 0, out = 0;
  while (out < ByteCount) {
    if (in >= CodeLength) return kRowDataError;
    const uint8_t b = Code[in++];
    if (b >= 192 && (b & 63) != 0) {
      if (in >= CodeLength) return kRowDataError;
      const int32_t fit = std::min<int32_t>(b & 63, ByteCount - out);
      if (Target) std::memset(Target + out, Code[in], static_cast<size_t>(fit));
      ++in;
      out += fit;
    } else {
      if (Target) Target[out] = b;
      ++out;
    }
  }
  return in;
}
}  // namespace

int32_t PcxRleDecode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  return PcxWalk(Target, Code, CodeLength, ByteCount);
}

int32_t PcxRleSkip(const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  return PcxWalk(nullptr, Code, CodeLength, ByteCount);
}

// ---------------------------------------------------------------------------
// BMP run lengths

namespace {

// Consumes the end-of-line pair that may follow a full row.
int32_t EndOfFullRow(const uint8_t* Code, int32_t CodeLength, int32_t in) {
  if (in + 1 < CodeLength && Code[in] == 0 && Code[in + 1] == 0) return in + 2;
  return in;
}

}  // namespace

int32_t BmpRle8Decode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  int32_t in = 0, out = 0;
  // Every stop before the row is full (end of line, end of bitmap, a
  // position change, code that ends) leaves the rest of the row index 0,
  // never what the buffer held before.
  auto stop = [&](int32_t result) {
    if (Target && out < ByteCount)
      std::memset(Target + out, 0, static_cast<size_t>(ByteCount - out));
    return result;
  };
  for (;;) {
    if (out >= ByteCount) return EndOfFullRow(Code, CodeLength, in);
    if (in + 2 > CodeLength) return stop(kRowDataError);
    const uint8_t count = Code[in], value = Code[in + 1];
    in += 2;
    if (count > 0) {
      const int32_t fit = std::min<int32_t>(count, ByteCount - out);
      if (Target) std::memset(Target + out, value, static_cast<size_t>(fit));
      out += fit;
      continue;
    }
    if (value == 0) return stop(in);      // end of line
    if (value == 1) return stop(in - 2);  // end of bitmap: it ends every later row too
    if (value == 2) return stop(-1);      // position change: not supported
    if (in + value > CodeLength) return stop(kRowDataError);
    const int32_t fit = std::min<int32_t>(value, ByteCount - out);
    if (Target) std::memcpy(Target + out, Code + in, static_cast<size_t>(fit));
    out += fit;
    in = std::min(CodeLength, in + value + (value & 1));
  }
}

int32_t BmpRle4Decode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  int32_t in = 0;
  const int64_t limit = 2 * static_cast<int64_t>(ByteCount);
  int64_t p = 0;  // pixel (nibble) position
  auto put = [&](unsigned v) {
    if (Target) {
      uint8_t& b = Target[p >> 1];
      b = (p & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>(v << 4);
    }
    ++p;
  };
  // As for 8 bits, a row that stops early is index 0 up to its end. A pixel
  // written at an even position has cleared its byte's second nibble.
  auto stop = [&](int32_t result) {
    const int64_t from = (p + 1) >> 1;
    if (Target && from < ByteCount)
      std::memset(Target + from, 0, static_cast<size_t>(ByteCount - from));
    return result;
  };
  for (;;) {
    if (p >= limit) return EndOfFullRow(Code, CodeLength, in);
    if (in + 2 > CodeLength) return stop(kRowDataError);
    const uint8_t count = Code[in], value = Code[in + 1];
    in += 2;
    if (count > 0) {
      for (unsigned k = 0; k < count && p < limit; ++k) put((k & 1) ? (value & 15u) : (value >> 4));
      continue;
    }
    if (value == 0) return stop(in);
    if (value == 1) return stop(in - 2);
    if (value == 2) return stop(-1);
    const int32_t bytes = (value + 1) / 2;
    if (in + bytes > CodeLength) return stop(kRowDataError);
    for (unsigned k = 0; k < value && p < limit; ++k) {
      const uint8_t b = Code[in + static_cast<int32_t>(k / 2)];
      put((k & 1) ? (b & 15u) : (b >> 4));
    }
    in = std::min(CodeLength, in + bytes + (bytes & 1));
  }
}

// ---------------------------------------------------------------------------
// The common row decoder

namespace {

// Bytes of a row of Width pixels of Bits bits, unpadded.
int64_t RowBytes(int64_t Width, int64_t Bits) {
  return (Width * Bits + 7) / 8;
}

// A row of samples in file order (code 1) into a delivered row.
int32_t RawRowConvert(TRasterEngine& Engine, uint8_t* Target, const uint8_t* Source,
                      int32_t ByteCount, int32_t SourceLength, const TRowFormat& f) {
  const int64_t spp = std::max(1, f.SamplesPerPixel);
  int64_t bits = f.BitsPerSample;
  // Bytes of the delivered row that a plain copy fills: the file row, or
  // one byte per sample once wider or narrower samples are extracted.
  int32_t copy = ByteCount;
  if (bits != 1 && bits != 8) {
    const int64_t samples = spp * f.Width;
    if (samples > static_cast<int64_t>(kScratchRowBytes) || bits < 1 || bits > 32 ||
        RowBytes(samples, bits) > SourceLength)
      return kRowDataError;
    uint8_t* scratch = Engine.ScratchRow1();
    SampleExtract(scratch, Source, static_cast<int>(samples), static_cast<int>(bits), spp > 1,
                  f.BigEndian);
    Source = scratch;
    SourceLength = static_cast<int32_t>(samples);
    copy = SourceLength;
    bits = 8;
  }
  switch (spp * bits) {
    case 4:
      if (RowBytes(f.Width, 4) > SourceLength) return kRowDataError;
      NibblesToBytes(Target, Source, f.Width);
      break;
    case 24:
      if (3 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      SwapRedBlue(Target, Source, f.Width);
      break;
    case 32:
      if (4 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      if (f.Separated)
        Cmyk32ToBgr24(Target, Source, f.Width);
      else
        Rgba32ToBgr24(Target, Source, f.Width);
      break;
    default:
      if (std::min(copy, SourceLength) > 0)
        std::memcpy(Target, Source, static_cast<size_t>(std::min(copy, SourceLength)));
      if (SourceLength < copy) return kRowDataError;
      break;
  }
  return ByteCount;
}

int32_t BmpRowConvert(uint8_t* Target, const uint8_t* Source, int32_t ByteCount,
                      int32_t SourceLength, const TRowFormat& f) {
  switch (f.BitCount) {
    case 4:
      if (RowBytes(f.Width, 4) > SourceLength) return kRowDataError;
      NibblesToBytes(Target, Source, f.Width);
      break;
    case 15:
      if (2 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      Rgb555To24(Target, Source, f.Width);
      break;
    case 32:
      if (4 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      Rgb32To24(Target, Source, f.Width);
      break;
    default:
      if (std::min(ByteCount, SourceLength) > 0)
        std::memcpy(Target, Source, static_cast<size_t>(std::min(ByteCount, SourceLength)));
      if (SourceLength < ByteCount) return kRowDataError;
      break;
  }
  return ByteCount;
}

}  // namespace

int32_t DecodeRow(TRasterEngine& Engine, uint8_t* Target, const uint8_t* Source, int32_t ByteCount,
                  int32_t SourceLength, const TRowFormat& f, bool Decode) {
  if (ByteCount < 0 || SourceLength < 0 || ByteCount > static_cast<int32_t>(kScratchRowBytes) ||
      f.Width < 0 || f.Width > static_cast<int32_t>(kScratchRowBytes))
    return kRowDataError;
  if (!Decode) {
    switch (f.Compression) {
      case kCompPcx:
        return PcxRleSkip(Source, SourceLength, ByteCount);
      case kCompPackBits:
        return PackBitsSkip(Source, SourceLength, ByteCount);
      case kCompBmpRle8:
        return BmpRle8Decode(nullptr, Source, SourceLength, ByteCount);
      case kCompBmpRle4:
        return BmpRle4Decode(nullptr, Source, SourceLength, ByteCount);
      case kCompBitRuns:
        return SourceLength;
      default:
        return ByteCount;
    }
  }
  switch (f.Compression) {
    case kCompNone:
      return RawRowConvert(Engine, Target, Source, ByteCount, SourceLength, f);
    case kCompPackBits: {
      if ((f.BitsPerSample == 1 || f.BitsPerSample == 8) && f.SamplesPerPixel <= 1)
        return PackBitsDecode(Target, Source, SourceLength, ByteCount);
      uint8_t* scratch = Engine.ScratchRow2();
      const int32_t used = PackBitsDecode(scratch, Source, SourceLength, ByteCount);
      if (used < 0) return used;
      const int32_t r = RawRowConvert(Engine, Target, scratch, ByteCount, ByteCount, f);
      return r < 0 ? r : used;
    }
    case kCompPcx: {
      if (f.BitCount != 4 && f.BitCount != 24)
        return PcxRleDecode(Target, Source, SourceLength, ByteCount);
      uint8_t* scratch = Engine.ScratchRow2();
      const int32_t used = PcxRleDecode(scratch, Source, SourceLength, ByteCount);
      if (used < 0) return used;
      const int planes = f.BitCount == 4 ? 4 : 3;
      const int plane = ByteCount / planes;
      const int32_t width = std::min<int32_t>(f.Width, f.BitCount == 4 ? plane * 8 : plane);
      if (f.BitCount == 4)
        Planes4ToPixels(Target, scratch, width, plane);
      else
        Planes3ToBgr(Target, scratch, width, plane);
      return used;
    }
    case kCompBmp:
      return BmpRowConvert(Target, Source, ByteCount, SourceLength, f);
    case kCompBmpBitFields16:
      if (2 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      BitFields16ToRgb(Target, Source, f.Width, f.Masks);
      return ByteCount;
    case kCompBmpBitFields32:
      if (4 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      BitFields32ToRgb(Target, Source, f.Width, f.Masks);
      return ByteCount;
    case kCompBmpRle8:
      return BmpRle8Decode(Target, Source, SourceLength, ByteCount);
    case kCompBmpRle4: {
      uint8_t* scratch = Engine.ScratchRow2();
      const int32_t used = BmpRle4Decode(scratch, Source, SourceLength, ByteCount);
      // Expanded also when the code stopped early: the row is then index 0
      // from there on, as for 8 bits.
      NibblesToBytes(Target, scratch, std::min<int32_t>(f.Width, 2 * ByteCount));
      return used;
    }
    case kCompBitRuns: {
      const int32_t r = DecodeBitRuns(Target, ByteCount, Source, SourceLength);
      return r < 0 ? r : SourceLength;
    }
    default:
      return ByteCount;
  }
}

// ---------------------------------------------------------------------------
// Random access to PackBits rows

namespace {
struct TPackBitsRandom {
  // Per row: output position and code position of the packet reached last.
  std::vector<int32_t> OutPos, CodePos;
};
}  // namespace

void PackBitsRandomInit(TRasterEngine& Engine, int32_t RowCount) {
  auto& s = Engine.State<TPackBitsRandom>();
  const size_t n = RowCount > 0 ? static_cast<size_t>(RowCount) : 0;
  s.OutPos.assign(n, -1);
  s.CodePos.assign(n, -1);
}

uint8_t PackBitsRandomByte(TRasterEngine& Engine, const uint8_t* Code, int32_t CodeLength,
                           int32_t ByteCount, int32_t Row, int32_t X) {
  if (X < 0 || X >= ByteCount) return 0;
  auto& s = Engine.State<TPackBitsRandom>();
  const bool cached = Row >= 0 && static_cast<size_t>(Row) < s.OutPos.size();
  int32_t op = 0, cp = 0;
  if (cached && s.OutPos[Row] >= 0 && s.OutPos[Row] <= X) {
    op = s.OutPos[Row];
    cp = s.CodePos[Row];
  }
  while (cp < CodeLength && op < ByteCount) {
    const uint8_t n = Code[cp];
    int32_t len = 0;
    if (n < 128)
      len = n + 1;
    else if (n > 128)
      len = 257 - n;
    if (len && X < op + len) {
      if (cached) {
        s.OutPos[Row] = op;
        s.CodePos[Row] = cp;
      }
      const int32_t at = n < 128 ? cp + 1 + (X - op) : cp + 1;
      return at < CodeLength ? Code[at] : 0;
    }
    op += len;
    cp += n < 128 ? 1 + len : (n > 128 ? 2 : 1);
  }
  return 0;
}

void PackBitsRandomDone(TRasterEngine& Engine) {
  auto& s = Engine.State<TPackBitsRandom>();
  s.OutPos = {};
  s.CodePos = {};
}

void MapPackBitsRow(uint8_t* Code, int32_t CodeLength, int32_t ByteCount, const uint8_t Table[256],
                    bool Map, bool ReplaceWhite, const uint8_t* Palette, uint8_t Replacement) {
  auto recolour = [&](uint8_t& v) {
    const uint8_t* e = Palette ? Palette + 4 * v : nullptr;
    if (ReplaceWhite && e && e[0] == 255 && e[1] == 255 && e[2] == 255)
      v = Replacement;
    else if (Map)
      v = Table[v];
  };
  int32_t in = 0, out = 0;
  while (in < CodeLength && out < ByteCount) {
    const uint8_t n = Code[in++];
    if (n < 128) {
      const int32_t len = std::min<int32_t>(n + 1, CodeLength - in);
      for (int32_t k = 0; k < len; ++k) recolour(Code[in + k]);
      in += len;
      out += n + 1;
    } else if (n > 128) {
      if (in >= CodeLength) break;
      recolour(Code[in++]);
      out += 257 - n;
    }
  }
}
