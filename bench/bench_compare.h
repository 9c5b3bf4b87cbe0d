// Comparing the outputs of the benchmark programs: PixelsOf, a TIFF file's
// first image as 8-bit samples; LargestDifference, the largest difference
// of a sample between two files' pixels; and ShareOfDifferentSamples, the
// share of samples that differ by more than a level, for two pictures that
// were resampled in different ways. A benchmark whose two sides wrote
// unlike pictures has no result.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

// The rows of a TIFF file's first image as 8-bit samples, white as 255
// for 1-bit and grey pages (min-is-white inverted), RGBA for the others.
// Empty when it cannot be read.
inline std::vector<uint8_t> PixelsOf(const std::string& path, bool& Rgba) {
  std::vector<uint8_t> pixels;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return pixels;
  uint32_t w = 0, h = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  Rgba = samples != 1;
  if (Rgba) {
    pixels.resize(static_cast<size_t>(w) * h * 4);
    if (!TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<uint32_t*>(pixels.data()),
                                   ORIENTATION_TOPLEFT, 0))
      pixels.clear();
  } else {
    pixels.resize(static_cast<size_t>(w) * h);
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
    const bool invert = photometric == PHOTOMETRIC_MINISWHITE;
    for (uint32_t y = 0; y < h && !pixels.empty(); ++y) {
      if (TIFFReadScanline(tif, line.data(), y, 0) != 1) {
        pixels.clear();
        break;
      }
      uint8_t* out = &pixels[static_cast<size_t>(y) * w];
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t v = bits == 1 ? ((line[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0) : line[x];
        out[x] = invert ? static_cast<uint8_t>(255 - v) : v;
      }
    }
  }
  TIFFClose(tif);
  return pixels;
}

// The largest difference of a sample between two files' pixels; -1 when
// they are of different sizes or one cannot be read.
inline int LargestDifference(const std::string& a, const std::string& b) {
  bool rgba_a = false, rgba_b = false;
  const std::vector<uint8_t> pa = PixelsOf(a, rgba_a), pb = PixelsOf(b, rgba_b);
  if (pa.empty() || pa.size() != pb.size() || rgba_a != rgba_b) return -1;
  int largest = 0;
  for (size_t i = 0; i < pa.size(); ++i)
    largest = std::max(largest, std::abs(int(pa[i]) - int(pb[i])));
  return largest;
}

// The share of the samples of two files' pictures that differ by more than
// Level, over the area both cover with their centres laid on each other;
// pictures resampled by different programs may differ in their extent by up
// to Slack pixels each way. -1 when the extents differ by more, the kinds
// differ or one cannot be read.
inline double ShareOfDifferentSamples(const std::string& a, const std::string& b, int Level,
                                      int Slack = 4) {
  const auto extent = [](const std::string& path, uint32_t& w, uint32_t& h) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return false;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFClose(tif);
    return true;
  };
  uint32_t wa = 0, ha = 0, wb = 0, hb = 0;
  if (!extent(a, wa, ha) || !extent(b, wb, hb)) return -1;
  if (std::abs(int64_t(wa) - int64_t(wb)) > Slack || std::abs(int64_t(ha) - int64_t(hb)) > Slack)
    return -1;
  bool rgba_a = false, rgba_b = false;
  const std::vector<uint8_t> pa = PixelsOf(a, rgba_a), pb = PixelsOf(b, rgba_b);
  if (pa.empty() || pb.empty() || rgba_a != rgba_b) return -1;
  const size_t samples = rgba_a ? 4 : 1;
  const uint32_t w = std::min(wa, wb), h = std::min(ha, hb);
  // Where one picture is larger, its margin is split on both sides.
  const size_t ax = (wa - w) / 2, ay = (ha - h) / 2, bx = (wb - w) / 2, by = (hb - h) / 2;
  size_t differ = 0;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* ra = &pa[((y + ay) * size_t(wa) + ax) * samples];
    const uint8_t* rb = &pb[((y + by) * size_t(wb) + bx) * samples];
    for (size_t i = 0; i < size_t(w) * samples; ++i)
      differ += std::abs(int(ra[i]) - int(rb[i])) > Level;
  }
  return w && h ? double(differ) / (double(w) * h * samples) : -1;
}

}  // namespace bench
