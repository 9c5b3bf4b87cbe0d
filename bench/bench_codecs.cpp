// Codec benchmark: our Group 4 and LZW coders against libtiff's on the same
// generated pages (an A4 text page at 300 dpi, an A0 plan at 400 dpi).
// Prints the median time of repeated runs and the ratio ours / libtiff.
//
//   cmake --preset bench && cmake --build build/bench --target bench_codecs
//   build/bench/bin/bench_codecs [runs]
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "rasterctl/raster/RA_CCITT.h"
#include "rasterctl/raster/RA_LZW.h"
#include "rasterctl/raster/tiff_mem_file_test_support.h"

namespace {

struct TPage {
  const char* Name;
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

TPage Blank(const char* name, int w, int h) {
  TPage p;
  p.Name = name;
  p.Width = w;
  p.Height = h;
  p.Stride = static_cast<size_t>((w + 7) / 8);
  p.Bits.assign(p.Stride * h, 0xFF);
  return p;
}

// Glyphs of strokes, set in lines of words: the run structure of a letter.
void Text(TPage& p, std::mt19937& rng, int x0, int y0, int x1, int y1, int size) {
  struct TStroke { int ax, ay, bx, by; };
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

TPage TextPage() {
  TPage p = Blank("A4 300 dpi text", 2480, 3508);
  std::mt19937 rng(1);
  Text(p, rng, 240, 300, 2240, 600, 60);   // heading
  Text(p, rng, 240, 700, 2240, 3200, 34);  // body
  p.Rect(240, 3300, 2000, 4);
  return p;
}

TPage PlanPage() {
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
    p.Line(x, y, x + static_cast<int>(rng() % 1200) - 600, y + static_cast<int>(rng() % 1200) - 600, 5);
  }
  Text(p, rng, 9000, 16000, 12800, 18300, 50);  // title block
  return p;
}

// libtiff over a memory buffer.
using test_support::MemOpen;
using test_support::TMemFile;

void SetFields(TIFF* t, const TPage& p, int compression) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.Width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.Height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  // MINISBLACK stores 1 = white, the engine's own bits, so both coders see
  // the same bytes.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, compression == COMPRESSION_LZW ? PHOTOMETRIC_MINISBLACK
                                                                    : PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(p.Height));
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
}

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool g_failed = false;

void Report(const char* page, const char* what, double ours, double theirs, size_t oursBytes,
            size_t theirBytes) {
  std::printf("%-18s %-11s ours %9.3f ms  libtiff %9.3f ms  ratio %5.2f", page, what, ours * 1e3,
              theirs * 1e3, ours / theirs);
  if (oursBytes || theirBytes) std::printf("  bytes %zu / %zu", oursBytes, theirBytes);
  std::printf("\n");
}

// The rows written through libtiff as one strip; only the strip write is
// timed (into times), not opening and closing the file.
TMemFile LibtiffEncodeTimed(const TPage& p, int compression, const std::vector<uint8_t>& rows,
                            std::vector<double>& times) {
  TMemFile f;
  f.Data.reserve(rows.size());
  TIFF* t = MemOpen(f, "w");
  SetFields(t, p, compression);
  times.push_back(Seconds([&] {
    // libtiff takes a writable buffer but leaves it alone without a predictor
    TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t*>(rows.data()),
                          static_cast<tmsize_t>(rows.size()));
  }));
  TIFFClose(t);
  return f;
}

void BenchG4(const TPage& p, int runs) {
  // libtiff's data is 0 = white for the fax coders.
  std::vector<uint8_t> inverted(p.Bits);
  for (auto& b : inverted) b = static_cast<uint8_t>(~b);

  std::vector<uint8_t> ours;
  ours.reserve(p.Bits.size() / 4);
  std::vector<double> tOursEnc, tTheirEnc, tOursDec, tTheirDec;
  TMemFile theirFile;
  for (int r = 0; r < runs; ++r) {
    tOursEnc.push_back(Seconds([&] {
      ours.clear();
      CCITTEncodeStripG4(p.Bits.data(), p.Stride, p.Width, p.Height, ours);
    }));
    theirFile = LibtiffEncodeTimed(p, COMPRESSION_CCITTFAX4, inverted, tTheirEnc);
  }
  TIFF* t = MemOpen(theirFile, "r");
  const size_t theirBytes = static_cast<size_t>(TIFFRawStripSize(t, 0));
  std::vector<uint8_t> rows(p.Bits.size());
  std::vector<uint8_t> theirRows(p.Bits.size());
  TCCITTState st;
  TCCITTStripFormat g4;
  for (int r = 0; r < runs; ++r) {
    tOursDec.push_back(Seconds([&] {
      if (CCITTDecodeStrip(st, ours.data(), ours.size(), g4, p.Width, p.Height, rows.data(),
                           p.Stride) != p.Height)
        g_failed = true;
    }));
    tTheirDec.push_back(Seconds([&] {
      TIFFReadEncodedStrip(t, 0, theirRows.data(), static_cast<tmsize_t>(theirRows.size()));
    }));
  }
  TIFFClose(t);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] != static_cast<uint8_t>(~theirRows[i]) && (i + 1) % p.Stride != 0) {
      g_failed = true;
      break;
    }
  if (rows != p.Bits) g_failed = true;
  Report(p.Name, "G4 encode", Median(tOursEnc), Median(tTheirEnc), ours.size(), theirBytes);
  Report(p.Name, "G4 decode", Median(tOursDec), Median(tTheirDec), 0, 0);
}

void BenchLzw(const TPage& p, int runs) {
  std::vector<uint8_t> ours(LzwEncodeBound(p.Bits.size()));
  size_t oursSize = 0;
  std::vector<double> tOursEnc, tTheirEnc, tOursDec, tTheirDec;
  TMemFile theirFile;
  for (int r = 0; r < runs; ++r) {
    tOursEnc.push_back(Seconds([&] {
      const int64_t n = LzwEncode(ours.data(), ours.size(), p.Bits.data(), p.Bits.size());
      if (n < 0) g_failed = true;
      oursSize = n > 0 ? static_cast<size_t>(n) : 0;
    }));
    theirFile = LibtiffEncodeTimed(p, COMPRESSION_LZW, p.Bits, tTheirEnc);
  }
  TIFF* t = MemOpen(theirFile, "r");
  const size_t theirBytes = static_cast<size_t>(TIFFRawStripSize(t, 0));
  std::vector<uint8_t> rows(p.Bits.size());
  std::vector<uint8_t> theirRows(p.Bits.size());
  for (int r = 0; r < runs; ++r) {
    tOursDec.push_back(Seconds([&] {
      if (LzwDecode(rows.data(), rows.size(), ours.data(), oursSize) !=
          static_cast<int64_t>(rows.size()))
        g_failed = true;
    }));
    tTheirDec.push_back(Seconds([&] {
      TIFFReadEncodedStrip(t, 0, theirRows.data(), static_cast<tmsize_t>(theirRows.size()));
    }));
  }
  TIFFClose(t);
  if (rows != p.Bits || theirRows != p.Bits) g_failed = true;
  Report(p.Name, "LZW encode", Median(tOursEnc), Median(tTheirEnc), oursSize, theirBytes);
  Report(p.Name, "LZW decode", Median(tOursDec), Median(tTheirDec), 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  TIFFSetWarningHandler(nullptr);
  const TPage pages[] = {TextPage(), PlanPage()};
  for (const TPage& p : pages) {
    const int n = &p == &pages[0] ? runs : std::max(3, runs / 2);
    BenchG4(p, n);
    BenchLzw(p, n);
  }
  if (g_failed) {
    std::printf("MISMATCH: a decoded page differs from the original\n");
    return 1;
  }
  return 0;
}
