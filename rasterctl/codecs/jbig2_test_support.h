// The fixtures of the JBIG2 tests and of the JBIG2 corpus: one bilevel page
// (a frame and a diagonal band) coded as an immediate generic region in MMR
// (libtiff's Group 4 code, whose 1 bits are black as in JBIG2), as page
// segments and as a whole JBIG2 file. Plain C++ over libtiff, so that
// tools/make_raster_corpus uses them too.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rasterctl/codecs/tiff_mem_file_test_support.h"

namespace jbig2_test {

constexpr int kW = 45, kH = 20;
constexpr int kRowBytes = (kW + 7) / 8;

// Black (1 in JBIG2's sense) on a diagonal band and a frame.
inline bool Black(int x, int y) {
  return x == 0 || y == kH - 1 || (x >= y && x < y + 5);
}

inline void PutBE(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

inline void Segment(std::vector<uint8_t>& v, uint32_t number, uint8_t type,
                    const std::vector<uint8_t>& data) {
  PutBE(v, number);
  v.push_back(type);  // page association in one byte
  v.push_back(0);     // no referred-to segments
  v.push_back(1);     // page 1
  PutBE(v, static_cast<uint32_t>(data.size()));
  v.insert(v.end(), data.begin(), data.end());
}

// The page's rows coded as T.6 (MMR) by libtiff: black is 1 in a
// min-is-white TIFF, as in JBIG2.
inline std::vector<uint8_t> G4Data() {
  test_support::TMemFile file;
  TIFF* t = test_support::MemOpen(file, "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kH);
  std::vector<uint8_t> row(kRowBytes);
  for (int y = 0; y < kH; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < kW; ++x)
      if (Black(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(t);
  return test_support::FirstRawStrip(file);
}

// Page information, an immediate generic region in MMR and the page end.
inline std::vector<uint8_t> PageSegments(const std::vector<uint8_t>& mmr) {
  std::vector<uint8_t> v, info, region;
  PutBE(info, kW);
  PutBE(info, kH);
  PutBE(info, 0);
  PutBE(info, 0);
  info.insert(info.end(), {0, 0, 0});
  Segment(v, 0, 48, info);
  PutBE(region, kW);
  PutBE(region, kH);
  PutBE(region, 0);
  PutBE(region, 0);
  region.push_back(0);  // combination OR
  region.push_back(1);  // MMR
  region.insert(region.end(), mmr.begin(), mmr.end());
  Segment(v, 1, 38, region);
  Segment(v, 2, 49, {});
  return v;
}

// A JBIG2 file of one page: the file header, then the segments.
inline std::vector<uint8_t> FileOf(const std::vector<uint8_t>& segments) {
  std::vector<uint8_t> f = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
  PutBE(f, 1);
  f.insert(f.end(), segments.begin(), segments.end());
  return f;
}

}  // namespace jbig2_test
