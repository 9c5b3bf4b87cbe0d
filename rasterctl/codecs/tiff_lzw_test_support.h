// The fixtures of the LZW and PackBits tests and of their corpora: bilevel
// pages of a few kinds and grey and colour images (Image), our own LZW code
// of a strip, and libtiff's coding of an image into raw strips. Plain C++
// over libtiff, so that tools/make_raster_corpus uses them too.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rasterctl/codecs/tiff_lzw.h"
#include "rasterctl/codecs/tiff_mem_file_test_support.h"

namespace lzw_test {

using Bytes = std::vector<uint8_t>;
using test_support::MemOpen;
using test_support::TMemFile;

// Our LZW code of a whole strip (empty when the encoder refused).
inline Bytes Encode(const Bytes& in) {
  Bytes out(LzwEncodeBound(in.size()));
  const int64_t n = LzwEncode(out.data(), out.size(), in.data(), in.size());
  out.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
  return out;
}

inline Bytes RandomBytes(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng() % alphabet);
  return b;
}

struct Image {
  std::string name;
  uint32_t width, height;
  uint16_t bps, spp;
  Bytes pixels;  // rows of (width * bps * spp + 7) / 8 bytes
  size_t RowBytes() const { return (static_cast<size_t>(width) * bps * spp + 7) / 8; }
};

// 1-bit rows, 1 = white (min-is-white does not matter for the codecs).
inline Image Bilevel(const std::string& kind, uint32_t width, uint32_t height, uint32_t seed) {
  Image im{kind + "/" + std::to_string(width), width, height, 1, 1, {}};
  const size_t rb = im.RowBytes();
  im.pixels.assign(rb * height, 0xFF);
  std::mt19937 rng(seed);
  auto set_black = [&](uint32_t x, uint32_t y) {
    if (x < width && y < height)
      im.pixels[y * rb + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  };
  if (kind == "black") {
    std::fill(im.pixels.begin(), im.pixels.end(), 0);
  } else if (kind == "noise") {
    for (auto& b : im.pixels) b = static_cast<uint8_t>(rng());
  } else if (kind == "text") {
    // Lines of glyph-like blobs: short strokes in a baseline band.
    for (uint32_t line = 4; line + 12 < height; line += 20)
      for (uint32_t x = 8; x + 10 < width; x += 9 + rng() % 6) {
        const uint32_t h = 6 + rng() % 7, w = 2 + rng() % 5;
        for (uint32_t dy = 0; dy < h; ++dy)
          for (uint32_t dx = 0; dx < w; ++dx)
            if (rng() % 5) set_black(x + dx, line + 12 - dy);
      }
  } else if (kind == "lines") {
    // A plan: a frame, a grid and diagonals two pixels wide.
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t t = 0; t < 2; ++t) {
        set_black(t, y);
        set_black(width - 1 - t, y);
        set_black(y * 3 % std::max<uint32_t>(width, 1) + t, y);
        set_black((width - 1) - (y * 2 % std::max<uint32_t>(width, 1)) + t, y);
      }
      if (y % 16 == 0 || y + 1 == height)
        for (uint32_t x = 0; x < width; ++x) set_black(x, y);
      for (uint32_t x = 0; x < width; x += 64) set_black(x, y);
    }
  }
  return im;
}

inline Image Grey(uint32_t width, uint32_t height, uint16_t spp, uint32_t seed) {
  Image im{"grey" + std::to_string(spp) + "/" + std::to_string(width), width, height, 8, spp, {}};
  im.pixels.resize(im.RowBytes() * height);
  std::mt19937 rng(seed);
  for (uint32_t y = 0; y < height; ++y)
    for (size_t i = 0; i < im.RowBytes(); ++i)
      im.pixels[y * im.RowBytes() + i] = static_cast<uint8_t>(i / spp + y * 3 + (rng() % 4));
  return im;
}

inline std::vector<Image> BilevelFixtures() {
  std::vector<Image> v;
  uint32_t seed = 1;
  for (uint32_t w : {1u, 7u, 8u, 1728u, 2480u, 19866u}) {
    const uint32_t h = w > 5000 ? 24 : 64;
    for (const char* kind : {"text", "lines", "noise", "white", "black"})
      v.push_back(Bilevel(kind, w, h, seed++));
  }
  return v;
}

using test_support::MemOpen;
using test_support::TMemFile;

inline void SetTags(TIFF* t, const Image& im, uint16_t compression, uint16_t predictor,
                    uint16_t fill, uint32_t rps) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, im.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, im.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, im.bps);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, im.spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
               im.spp == 3 ? PHOTOMETRIC_RGB
                           : (im.bps == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_FILLORDER, fill);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
  if (predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, predictor);
}

// libtiff codes the image; the raw strips are returned (none when libtiff
// could not code them).
inline std::vector<Bytes> LibtiffStrips(const Image& im, uint16_t compression, uint16_t predictor,
                                        uint16_t fill, uint32_t rps, size_t* file_bytes = nullptr) {
  TMemFile f;
  TIFF* t = MemOpen(f, "w");
  SetTags(t, im, compression, predictor, fill, rps);
  const size_t rb = im.RowBytes();
  const uint32_t strips = (im.height + rps - 1) / rps;
  for (uint32_t s = 0; s < strips; ++s) {
    const uint32_t rows = std::min(rps, im.height - s * rps);
    Bytes chunk(im.pixels.begin() + static_cast<ptrdiff_t>(s * rps * rb),
                im.pixels.begin() + static_cast<ptrdiff_t>((s * rps + rows) * rb));
    if (TIFFWriteEncodedStrip(t, s, chunk.data(), static_cast<tmsize_t>(chunk.size())) < 0)
      return {};
  }
  TIFFClose(t);
  t = MemOpen(f, "r");
  std::vector<Bytes> raw;
  size_t total = 0;
  for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
    toff_t* counts = nullptr;
    TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
    Bytes b(static_cast<size_t>(counts[s]));
    TIFFReadRawStrip(t, s, b.data(), static_cast<tmsize_t>(b.size()));
    total += b.size();
    raw.push_back(std::move(b));
  }
  TIFFClose(t);
  if (file_bytes) *file_bytes = total;
  return raw;
}

// libtiff decodes strips that we coded; the pixels are returned (none when
// libtiff could not read a strip).
inline Bytes LibtiffDecode(const Image& im, const std::vector<Bytes>& strips, uint16_t compression,
                           uint16_t predictor, uint16_t fill, uint32_t rps) {
  TMemFile f;
  TIFF* t = MemOpen(f, "w");
  SetTags(t, im, compression, predictor, fill, rps);
  for (uint32_t s = 0; s < strips.size(); ++s)
    TIFFWriteRawStrip(t, s, const_cast<uint8_t*>(strips[s].data()),
                      static_cast<tmsize_t>(strips[s].size()));
  TIFFClose(t);
  t = MemOpen(f, "r");
  Bytes pixels(im.RowBytes() * im.height);
  const size_t strip_bytes = im.RowBytes() * rps;
  for (uint32_t s = 0; s < strips.size(); ++s) {
    const size_t left = pixels.size() - s * strip_bytes;
    if (TIFFReadEncodedStrip(t, s, pixels.data() + s * strip_bytes,
                             static_cast<tmsize_t>(std::min(strip_bytes, left))) < 0) {
      TIFFClose(t);
      return {};
    }
  }
  TIFFClose(t);
  return pixels;
}

}  // namespace lzw_test
