// The fixtures of the format reader tests and of the BMP, PCX and GIF
// corpora: byte helpers, a test picture, hand-made BMP, PCX and GIF files
// (also the forms ImageMagick does not write), the corpus seeds, and the
// loading of a file through the reader as RGB. Plain C++ (no GoogleTest),
// so that tools/make_raster_corpus uses them too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/core/scratch_rows.h"
#include "rasterctl/formats/raster_reader.h"

namespace scan_test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutBE16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void PutBE32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Set16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}
inline uint32_t Get16(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8;
}
inline uint32_t Get32(const Bytes& b, size_t at) {
  return Get16(b, at) | Get16(b, at + 2) << 16;
}

// The test picture: 37 x 23 (an odd width, so rows need padding) with
// smooth colour ramps and a few hard edges.
constexpr int kW = 37, kH = 23;
inline Bytes SourcePixels() {
  Bytes rgb;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool box = x > 10 && x < 20 && y > 5 && y < 15;
      rgb.push_back(static_cast<uint8_t>(box ? 250 : x * 7));
      rgb.push_back(static_cast<uint8_t>(box ? 20 : y * 11));
      rgb.push_back(static_cast<uint8_t>((x * y) & 0xFF));
    }
  return rgb;
}

// An indexed image taken apart from an uncompressed BMP (palette and
// indices, top row first), to build the forms ImageMagick does not write.
struct TIndexed {
  int w = 0, h = 0, bits = 0;
  std::vector<RGBQUAD> palette;
  Bytes index;  // one byte per pixel
};
inline TIndexed ParseBmp(const Bytes& f) {
  TIndexed im;
  const uint32_t offset = Get32(f, 10), header = Get32(f, 14);
  im.w = static_cast<int>(Get32(f, 18));
  im.h = static_cast<int>(Get32(f, 22));
  im.bits = static_cast<int>(Get16(f, 28));
  for (uint32_t p = 14 + header; p + 4 <= offset; p += 4)
    im.palette.push_back({f[p], f[p + 1], f[p + 2], 0});
  const size_t stride = (static_cast<size_t>(im.w) * im.bits + 31) / 32 * 4;
  for (int y = im.h - 1; y >= 0; --y)
    for (int x = 0; x < im.w; ++x) {
      const uint8_t* row = f.data() + offset + stride * static_cast<size_t>(y);
      uint8_t v = 0;
      if (im.bits == 8) v = row[x];
      if (im.bits == 4) v = (x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4;
      if (im.bits == 1) v = (row[x / 8] >> (7 - x % 8)) & 1;
      im.index.push_back(v);
    }
  return im;
}

// An info-header BMP of the rows given (in file order) with the palette.
inline Bytes BuildBmp(int w, int32_t h_field, int bits, uint32_t compression,
                      const std::vector<RGBQUAD>& palette, const Bytes& pixel_data) {
  Bytes f = {'B', 'M'};
  const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(palette.size());
  Put32(f, offset + static_cast<uint32_t>(pixel_data.size()));
  Put32(f, 0);
  Put32(f, offset);
  Put32(f, 40);
  Put32(f, static_cast<uint32_t>(w));
  Put32(f, static_cast<uint32_t>(h_field));
  Put16(f, 1);
  Put16(f, static_cast<uint32_t>(bits));
  Put32(f, compression);
  Put32(f, compression == 0 ? 0 : static_cast<uint32_t>(pixel_data.size()));
  Put32(f, 3780);
  Put32(f, 3780);
  Put32(f, static_cast<uint32_t>(palette.size()));
  Put32(f, 0);
  for (const RGBQUAD& c : palette) {
    f.push_back(c.rgbBlue);
    f.push_back(c.rgbGreen);
    f.push_back(c.rgbRed);
    f.push_back(0);
  }
  f.insert(f.end(), pixel_data.begin(), pixel_data.end());
  return f;
}

// RLE4 code of 4-bit indices, bottom row first: runs of one colour in
// encoded mode, everything else in absolute mode, an end of line per row.
inline Bytes EncodeRle4(const TIndexed& im) {
  Bytes out;
  for (int y = im.h - 1; y >= 0; --y) {
    const uint8_t* row = im.index.data() + static_cast<size_t>(y) * im.w;
    int x = 0;
    while (x < im.w) {
      int run = 1;
      while (x + run < im.w && run < 255 && row[x + run] == row[x]) ++run;
      if (run >= 2) {
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(static_cast<uint8_t>(row[x] << 4 | row[x]));
        x += run;
        continue;
      }
      int n = 1;  // absolute run up to the next pair of equal pixels
      while (x + n < im.w && n < 255 && !(x + n + 1 < im.w && row[x + n] == row[x + n + 1])) ++n;
      if (n < 3) {
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(row[x] << 4 | (n == 2 ? row[x + 1] : 0)));
      } else {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(n));
        const size_t start = out.size();
        for (int k = 0; k < n; k += 2)
          out.push_back(static_cast<uint8_t>(row[x + k] << 4 | (k + 1 < n ? row[x + k + 1] : 0)));
        if ((out.size() - start) & 1) out.push_back(0);
      }
      x += n;
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

// GIF LZW code that clears the table after every two codes, so that every
// code keeps minimum + 1 bits: plain, and what any decoder must read.
inline Bytes GifData(const Bytes& pixels, int min_code) {
  Bytes code = {static_cast<uint8_t>(min_code)};
  const int width = min_code + 1, clear = 1 << min_code;
  uint32_t acc = 0;
  int held = 0;
  Bytes packed;
  auto put = [&](int c) {
    acc |= static_cast<uint32_t>(c) << held;
    held += width;
    while (held >= 8) {
      packed.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      held -= 8;
    }
  };
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i % 2 == 0) put(clear);
    put(pixels[i]);
  }
  put(clear + 1);
  if (held > 0) packed.push_back(static_cast<uint8_t>(acc));
  for (size_t i = 0; i < packed.size(); i += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - i);
    code.push_back(static_cast<uint8_t>(n));
    code.insert(code.end(), packed.begin() + static_cast<long>(i),
                packed.begin() + static_cast<long>(i + n));
  }
  code.push_back(0);
  return code;
}

// A GIF file: logical screen with a global table of 2^bits colours, then
// the given blocks (images and extensions), then the trailer.
// Without colours there is no global table.
inline Bytes GifFile(int sw, int sh, int bits, const std::vector<RGBQUAD>& colours,
                     const Bytes& body, bool trailer = true) {
  Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(f, static_cast<uint32_t>(sw));
  Put16(f, static_cast<uint32_t>(sh));
  f.push_back(static_cast<uint8_t>((colours.empty() ? 0 : 0x80) | (bits - 1)));
  f.push_back(0);
  f.push_back(0);
  for (int i = 0; i < (colours.empty() ? 0 : 1 << bits); ++i) {
    const RGBQUAD c = i < static_cast<int>(colours.size()) ? colours[i] : RGBQUAD{0, 0, 0, 0};
    f.push_back(c.rgbRed);
    f.push_back(c.rgbGreen);
    f.push_back(c.rgbBlue);
  }
  f.insert(f.end(), body.begin(), body.end());
  if (trailer) f.push_back(0x3B);
  return f;
}

inline Bytes GifImage(int left, int top, int w, int h, uint8_t flags, const Bytes& data) {
  Bytes b = {0x2C};
  Put16(b, static_cast<uint32_t>(left));
  Put16(b, static_cast<uint32_t>(top));
  Put16(b, static_cast<uint32_t>(w));
  Put16(b, static_cast<uint32_t>(h));
  b.push_back(flags);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline Bytes GifComment(const std::string& text) {
  Bytes b = {0x21, 0xFE, static_cast<uint8_t>(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return b;
}

// A PCX file of the given planes; rows are coded with runs.
inline Bytes BuildPcx(int version, int w, int h, int plane_bits, int planes, int line_bytes,
                      const std::vector<Bytes>& plane_rows, const RGBQUAD* palette16,
                      const std::vector<RGBQUAD>* palette256, int palette_kind = 1, int dpi = 200) {
  Bytes f(128, 0);
  f[0] = 0x0A;
  f[1] = static_cast<uint8_t>(version);
  f[2] = 1;
  f[3] = static_cast<uint8_t>(plane_bits);
  Set16(f, 8, static_cast<uint32_t>(w - 1));
  Set16(f, 10, static_cast<uint32_t>(h - 1));
  Set16(f, 12, static_cast<uint32_t>(dpi));
  Set16(f, 14, static_cast<uint32_t>(dpi));
  if (palette16)
    for (int i = 0; i < 16; ++i) {
      f[16 + 3 * i] = palette16[i].rgbRed;
      f[17 + 3 * i] = palette16[i].rgbGreen;
      f[18 + 3 * i] = palette16[i].rgbBlue;
    }
  f[65] = static_cast<uint8_t>(planes);
  Set16(f, 66, static_cast<uint32_t>(line_bytes));
  Set16(f, 68, static_cast<uint32_t>(palette_kind));
  for (const Bytes& line : plane_rows) {
    size_t i = 0;
    while (i < line.size()) {
      size_t run = 1;
      while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
      if (run > 1 || line[i] >= 0xC0) f.push_back(static_cast<uint8_t>(0xC0 | run));
      f.push_back(line[i]);
      i += run;
    }
  }
  if (palette256) {
    f.push_back(12);
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD c = i < static_cast<int>(palette256->size()) ? (*palette256)[i] : RGBQUAD{};
      f.push_back(c.rgbRed);
      f.push_back(c.rgbGreen);
      f.push_back(c.rgbBlue);
    }
  }
  return f;
}

// Loading through the reader.

struct TLoaded {
  int32_t file_status = 0;
  int32_t image_status = 0;
  int32_t decode_status = 0;
  int width = 0, height = 0;
  Bytes rgb;  // top row first
};

// Decodes the rows of image `index` as the in-memory raster loads them and
// turns them into RGB through the delivered palette.
inline TLoaded Load(const std::string& file, int index = 0) {
  TLoaded out;
  TRaster raster(file, 0);
  out.file_status = raster.Status();
  if (raster.Status() != 1) return out;
  raster.SetImageIndex(index);
  TRasterInfo* info = raster.Image();
  out.image_status = info->FStatus;
  out.width = info->Width();
  out.height = info->Height();
  if (out.width < 1 || out.height < 1 || out.width > 4096 || out.height > 4096) return out;
  std::vector<uint8_t> row(kScratchRowBytes);
  Bytes rows;
  const uint8_t* base = raster.MapForDecode();
  const uint8_t* source = nullptr;
  int32_t strip = 0;
  if (!raster.BeginDecode(base, source, 0, 0)) {
    out.decode_status = raster.DecodeStatus();
    raster.UnmapForDecode(base);
    return out;
  }
  const int bits = info->BitCount();
  for (int y = 0; y < out.height; ++y) {
    const int32_t advance = raster.DecodeRow(row.data(), source, true, nullptr);
    for (int x = 0; x < out.width; ++x) {
      RGBQUAD c{};
      if (bits == 24) {
        c = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
      } else if (bits == 8) {
        c = info->Colors()[row[x]];
      } else {
        const bool white = (row[x / 8] >> (7 - x % 8)) & 1;
        c = white ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
      }
      rows.push_back(c.rgbRed);
      rows.push_back(c.rgbGreen);
      rows.push_back(c.rgbBlue);
    }
    raster.NextStrip(base, source, advance, strip, y);
  }
  out.decode_status = raster.DecodeStatus();
  raster.FreeDecodeBuffer();
  raster.UnmapForDecode(base);
  const size_t stride = static_cast<size_t>(out.width) * 3;
  out.rgb.resize(rows.size());
  for (int y = 0; y < out.height; ++y) {
    const int from = info->FTopDown ? y : out.height - 1 - y;
    std::memcpy(out.rgb.data() + y * stride, rows.data() + from * stride, stride);
  }
  return out;
}

// Pixels that differ by more than the tolerance in any channel.
inline size_t Differences(const Bytes& a, const Bytes& b, int tolerance) {
  if (a.size() != b.size()) return std::max(a.size(), b.size()) + 1;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 3)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int{a[i + c]} - int{b[i + c]}) > tolerance) {
        ++n;
        break;
      }
  return n;
}

// The seeds of the BMP, PCX and GIF corpora: small valid and damaged files.
inline std::vector<std::pair<std::string, Bytes>> BmpSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  const std::vector<RGBQUAD> bw = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::vector<RGBQUAD> p16;
  for (int i = 0; i < 16; ++i) p16.push_back({static_cast<uint8_t>(i * 16), 0, 0, 0});
  TIndexed im;
  im.w = 9;
  im.h = 5;
  for (int i = 0; i < 45; ++i) im.index.push_back(static_cast<uint8_t>((i / 4) % 16));
  seeds.push_back({"rle4", BuildBmp(9, 5, 4, BI_RLE4, p16, EncodeRle4(im))});
  seeds.push_back({"bw_topdown", BuildBmp(9, -3, 1, BI_RGB, bw, Bytes(12, 0x5A))});
  seeds.push_back({"rgb24", BuildBmp(3, 2, 24, BI_RGB, {}, Bytes(24, 0x80))});
  seeds.push_back({"rle8", BuildBmp(4, 2, 8, BI_RLE8, p16, {4, 1, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1})});
  Bytes fields = BuildBmp(2, 2, 16, BI_BITFIELDS, {}, Bytes(20, 0x31));
  seeds.push_back({"bitfields16", fields});
  // Bit fields with alpha: the four masks after the 40-byte header.
  Bytes alpha;
  for (uint32_t mask : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u}) Put32(alpha, mask);
  for (uint32_t pixel : {0x00FF0000u, 0x80102030u, 0xFF0000FFu, 0x40FFFFFFu}) Put32(alpha, pixel);
  seeds.push_back({"alpha32", BuildBmp(2, 2, 32, 6, {}, alpha)});
  seeds.push_back({"cut", Bytes(fields.begin(), fields.begin() + 30)});
  return seeds;
}

inline std::vector<std::pair<std::string, Bytes>> PcxSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  std::vector<RGBQUAD> p256(256, RGBQUAD{1, 2, 3, 0});
  RGBQUAD p16[16] = {};
  seeds.push_back(
      {"pal8", BuildPcx(5, 5, 3, 8, 1, 6, std::vector<Bytes>(3, Bytes{1, 1, 1, 200, 5, 0}), nullptr,
                        &p256)});
  seeds.push_back({"rgb24", BuildPcx(5, 3, 2, 8, 3, 4, std::vector<Bytes>(6, Bytes{9, 9, 9, 0}),
                                     nullptr, nullptr)});
  seeds.push_back({"ega4", BuildPcx(5, 10, 2, 1, 4, 2, std::vector<Bytes>(8, Bytes{0xF0, 0x0F}),
                                    p16, nullptr)});
  seeds.push_back(
      {"bw", BuildPcx(5, 16, 2, 1, 1, 2, std::vector<Bytes>(2, Bytes{0xAA, 0x55}), p16, nullptr)});
  // The layouts expanded after decoding: packed 2 bits, three planes,
  // red, green, blue and alpha.
  seeds.push_back({"packed2", BuildPcx(5, 7, 2, 2, 1, 2, std::vector<Bytes>(2, Bytes{0x1B, 0xE4}),
                                       p16, nullptr)});
  seeds.push_back({"planes3", BuildPcx(5, 9, 2, 1, 3, 2, std::vector<Bytes>(6, Bytes{0xF0, 0x80}),
                                       p16, nullptr)});
  seeds.push_back({"rgba32", BuildPcx(5, 3, 2, 8, 4, 4, std::vector<Bytes>(8, Bytes{9, 200, 9, 0}),
                                      nullptr, nullptr)});
  Bytes cut = BuildPcx(5, 40, 40, 8, 1, 40, std::vector<Bytes>(2, Bytes(40, 7)), nullptr, nullptr);
  seeds.push_back({"cut_rows", cut});
  // Rows without run-length coding at 15 bits (refused, and never widened
  // into a row too small for them).
  const Bytes varied = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Bytes plain = BuildPcx(5, 40, 2, 5, 3, 10, std::vector<Bytes>(24, varied), nullptr, nullptr);
  plain[2] = 0;
  seeds.push_back({"refused_plain15", plain});
  return seeds;
}

inline std::vector<std::pair<std::string, Bytes>> GifSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  const std::vector<RGBQUAD> four = {
      {0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
  Bytes pixels(12);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 4);
  seeds.push_back({"one", GifFile(4, 3, 2, four, GifImage(0, 0, 4, 3, 0, GifData(pixels, 2)))});
  seeds.push_back(
      {"interlaced", GifFile(4, 3, 2, four, GifImage(0, 0, 4, 3, 0x40, GifData(pixels, 2)))});
  Bytes two = GifImage(0, 0, 4, 3, 0, GifData(pixels, 2));
  const Bytes comment = GifComment("x");
  two.insert(two.end(), comment.begin(), comment.end());
  const Bytes second = GifImage(1, 1, 2, 2, 0x81, {});
  two.insert(two.end(), second.begin(), second.end());
  for (int i = 0; i < 12; ++i) two.push_back(static_cast<uint8_t>(i * 20));
  const Bytes data = GifData({0, 1, 2, 3}, 2);
  two.insert(two.end(), data.begin(), data.end());
  seeds.push_back({"two_frames", GifFile(4, 3, 2, four, two)});
  Bytes cut = GifFile(4, 3, 2, four, GifImage(0, 0, 4, 3, 0, GifData(pixels, 2)));
  cut.erase(cut.end() - 6, cut.end());
  seeds.push_back({"cut", cut});
  return seeds;
}

}  // namespace scan_test
