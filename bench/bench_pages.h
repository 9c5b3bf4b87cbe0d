// Generated bilevel test pages of the benchmark programs: an A4 text page
// and an A0 plan, the same pixels in every program so that their figures
// compare; WritePage writes one as a bilevel TIFF.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace bench {

struct TPage {
  const char* Name = "";
  int Width = 0;
  int Height = 0;
  size_t Stride = 0;
  std::vector<uint8_t> Bits;  // 1 = white

  void Black(int x, int y) {
    if (x < 0 || y < 0 || x >= Width || y >= Height) return;
    Bits[Stride * y + (x >> 3)] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
  }
  void Rect(int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Black(x, y);
  }
  void Line(int x0, int y0, int x1, int y1, int thick) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i) {
      const int x = x0 + (n ? (x1 - x0) * i / n : 0);
      const int y = y0 + (n ? (y1 - y0) * i / n : 0);
      Rect(x - thick / 2, y - thick / 2, thick, thick);
    }
  }
};

inline TPage Blank(const char* name, int w, int h) {
  TPage p;
  p.Name = name;
  p.Width = w;
  p.Height = h;
  p.Stride = static_cast<size_t>((w + 7) / 8);
  p.Bits.assign(p.Stride * h, 0xFF);
  return p;
}

// Glyphs of strokes, set in lines of words: the run structure of a letter.
inline void Text(TPage& p, std::mt19937& rng, int x0, int y0, int x1, int y1, int size) {
  struct TStroke {
    int ax, ay, bx, by;
  };
  std::vector<std::vector<TStroke>> glyphs(70);
  const int gw = size * 6 / 10;
  for (auto& g : glyphs) {
    const int strokes = 2 + static_cast<int>(rng() % 3);
    for (int s = 0; s < strokes; ++s)
      g.push_back({static_cast<int>(rng() % gw), static_cast<int>(rng() % size),
                   static_cast<int>(rng() % gw), static_cast<int>(rng() % size)});
  }
  const int thick = std::max(2, size / 10);
  for (int y = y0; y + size < y1; y += size * 3 / 2) {
    int x = x0;
    while (x + gw < x1) {
      const int word = 2 + static_cast<int>(rng() % 9);
      for (int k = 0; k < word && x + gw < x1; ++k, x += gw + thick) {
        for (const TStroke& s : glyphs[rng() % glyphs.size()])
          p.Line(x + s.ax, y + s.ay, x + s.bx, y + s.by, thick);
      }
      x += gw;
    }
  }
}

inline TPage TextPage() {
  TPage p = Blank("A4 300 dpi text", 2480, 3508);
  std::mt19937 rng(1);
  Text(p, rng, 240, 300, 2240, 600, 60);   // heading
  Text(p, rng, 240, 700, 2240, 3200, 34);  // body
  p.Rect(240, 3300, 2000, 4);
  return p;
}

inline TPage PlanPage() {
  TPage p = Blank("A0 400 dpi plan", 13244, 18724);
  std::mt19937 rng(2);
  // Frame, grid of walls, rooms with doors and hatching, dimension lines.
  p.Rect(300, 300, 12644, 12);
  p.Rect(300, 18412, 12644, 12);
  p.Rect(300, 300, 12, 18124);
  p.Rect(12932, 300, 12, 18124);
  for (int i = 0; i < 40; ++i) {
    const int x = 600 + static_cast<int>(rng() % 11800);
    const int y = 600 + static_cast<int>(rng() % 15000);
    const int w = 400 + static_cast<int>(rng() % 2500);
    const int h = 400 + static_cast<int>(rng() % 2500);
    p.Line(x, y, x + w, y, 24);
    p.Line(x, y, x, y + h, 24);
    p.Line(x + w, y, x + w, y + h, 24);
    p.Line(x, y + h, x + w, y + h, 24);
    if (i % 4 == 0)
      for (int d = 0; d < w + h; d += 60)
        p.Line(x + std::max(0, d - h), y + std::min(d, h), x + std::min(d, w),
               y + std::max(0, d - w), 3);
    p.Line(x, y - 200, x + w, y - 200, 3);
    Text(p, rng, x + 40, y + 40, x + std::min(w, 900), y + 200, 40);
  }
  for (int i = 0; i < 300; ++i) {
    const int x = 400 + static_cast<int>(rng() % 12400);
    const int y = 400 + static_cast<int>(rng() % 17900);
    p.Line(x, y, x + static_cast<int>(rng() % 1200) - 600, y + static_cast<int>(rng() % 1200) - 600,
           5);
  }
  Text(p, rng, 9000, 16000, 12800, 18300, 50);  // title block
  return p;
}

// The page as a bilevel TIFF (white is 0) of the compression (Group 4 in
// one strip, else strips of 64 rows) at the resolution: false when it could
// not be written.
inline bool WritePage(const std::string& path, const TPage& p, double dpi,
                      uint16_t compression = COMPRESSION_CCITTFAX4) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.Width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.Height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
               compression == COMPRESSION_CCITTFAX4 ? static_cast<uint32_t>(p.Height) : 64u);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, dpi);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, dpi);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<uint8_t> line(p.Stride);
  bool ok = true;
  for (int y = 0; ok && y < p.Height; ++y) {
    const uint8_t* row = p.Bits.data() + p.Stride * static_cast<size_t>(y);
    for (size_t i = 0; i < p.Stride; ++i) line[i] = static_cast<uint8_t>(~row[i]);
    ok = TIFFWriteScanline(t, line.data(), static_cast<uint32_t>(y)) == 1;
  }
  TIFFClose(t);
  return ok;
}

}  // namespace bench
