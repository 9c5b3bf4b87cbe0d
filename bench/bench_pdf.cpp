// Image-only PDF benchmark: a 20-page document of A4 text pages at 300 dpi
// (bilevel) written by our writer, by img2pdf and by tiff2pdf (the latter
// two from the same pages as a Group 4 TIFF), in one run. Prints the median
// time of repeated runs, the file sizes and the ratios ours / theirs.
//
//   cmake --preset bench -B build/bench-pdf && cmake --build build/bench-pdf --target bench_pdf
//   build/bench-pdf/bin/bench_pdf [runs]
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "platform/win/common_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/pdf/pdf_writer.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/pdf_pages.h"

namespace {

constexpr int kPages = 20;
constexpr int kWidth = 2480, kHeight = 3508;

struct TPage {
  size_t Stride = static_cast<size_t>((kWidth + 7) / 8);
  std::vector<uint8_t> Bits = std::vector<uint8_t>(Stride * kHeight, 0xFF);  // 1 = white
  void Rect(int x0, int y0, int w, int h) {
    for (int y = std::max(y0, 0); y < std::min(y0 + h, kHeight); ++y)
      for (int x = std::max(x0, 0); x < std::min(x0 + w, kWidth); ++x)
        Bits[Stride * y + (x >> 3)] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
  }
  void Line(int x0, int y0, int x1, int y1, int thick) {
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= n; ++i)
      Rect(x0 + (n ? (x1 - x0) * i / n : 0) - thick / 2,
           y0 + (n ? (y1 - y0) * i / n : 0) - thick / 2, thick, thick);
  }
};

// Lines of stroke glyphs: the run structure of a typed letter.
TPage TextPage(unsigned seed) {
  TPage p;
  std::mt19937 rng(seed);
  struct TStroke {
    int ax, ay, bx, by;
  };
  const int size = 34, gw = size * 6 / 10, thick = 3;
  std::vector<std::vector<TStroke>> glyphs(70);
  for (auto& g : glyphs)
    for (int s = 0, n = 2 + static_cast<int>(rng() % 3); s < n; ++s)
      g.push_back({static_cast<int>(rng() % gw), static_cast<int>(rng() % size),
                   static_cast<int>(rng() % gw), static_cast<int>(rng() % size)});
  for (int y = 300; y + size < 3200; y += size * 3 / 2) {
    for (int x = 240; x + gw < 2240;) {
      const int word = 2 + static_cast<int>(rng() % 9);
      for (int k = 0; k < word && x + gw < 2240; ++k, x += gw + thick)
        for (const TStroke& s : glyphs[rng() % glyphs.size()])
          p.Line(x + s.ax, y + s.ay, x + s.bx, y + s.by, thick);
      x += gw;
    }
  }
  p.Rect(240, 3300, 2000, 4);
  return p;
}

using bench::SizeOf;

double Seconds(const std::function<void()>& fn, int runs) {
  return bench::MedianSeconds(fn, runs);
}

bool OnPath(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

bool WriteG4Tiff(const std::string& path, const std::vector<TPage>& pages) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  for (const TPage& p : pages) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);  // 1 = white as in our rows
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    for (int y = 0; y < kHeight; ++y)
      if (TIFFWriteScanline(tif, const_cast<uint8_t*>(p.Bits.data() + p.Stride * y), y, 0) < 0) {
        TIFFClose(tif);
        return false;
      }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  test_support::CTempFolder tmp("bench-pdf");
  if (!tmp.IsValid()) return 1;
  TRasterEngine engine;
  engine.SilentMessages = true;

  std::printf("generating %d pages of %d x %d ...\n", kPages, kWidth, kHeight);
  std::vector<TPage> pages;
  std::vector<std::unique_ptr<TCRaster>> rasters;
  for (int i = 0; i < kPages; ++i) {
    pages.push_back(TextPage(static_cast<unsigned>(i + 1)));
    auto r = TCRaster::CreateBlank(engine, kWidth, kHeight, 1, 300, 255);
    std::vector<uint8_t> row(static_cast<size_t>(r->GetRowBytes()), 0xFF);
    for (int y = 0; y < kHeight; ++y) {
      std::memcpy(row.data(), pages.back().Bits.data() + pages.back().Stride * y,
                  pages.back().Stride);
      r->StoreRowFrom(row.data(), r->GetRowBytes(), 0, y, kCompNone);
    }
    rasters.push_back(std::move(r));
  }
  const std::string tiff = tmp.File("pages.tif");
  if (!WriteG4Tiff(tiff, pages)) {
    std::fprintf(stderr, "cannot write %s\n", tiff.c_str());
    return 1;
  }

  const std::string ours = tmp.File("ours.pdf");
  const double t_ours = Seconds(
      [&] {
        if (PdfBegin(engine, ours) != 1) std::abort();
        for (auto& r : rasters)
          if (PdfAddPage(*r, false) != 1) std::abort();
        if (PdfEnd(engine) != 1) std::abort();
      },
      runs);
  const long long s_ours = SizeOf(ours);
  std::printf("%-10s %8.3f s  %10lld bytes\n", "ours", t_ours, s_ours);

  struct TPeer {
    const char* Tool;
    std::string Command;
    std::string Output;
  };
  const std::string img2pdf_out = tmp.File("img2pdf.pdf"), tiff2pdf_out = tmp.File("tiff2pdf.pdf");
  const TPeer peers[] = {
      {"img2pdf", "img2pdf -o '" + img2pdf_out + "' '" + tiff + "'", img2pdf_out},
      {"tiff2pdf", "tiff2pdf -o '" + tiff2pdf_out + "' '" + tiff + "'", tiff2pdf_out},
  };
  for (const TPeer& p : peers) {
    if (!OnPath(p.Tool)) {
      std::printf("%-10s not installed\n", p.Tool);
      continue;
    }
    bool failed = false;
    const double t = Seconds(
        [&] { failed |= std::system((p.Command + " >/dev/null 2>&1").c_str()) != 0; }, runs);
    if (failed) {
      std::printf("%-10s failed\n", p.Tool);
      continue;
    }
    const long long size = SizeOf(p.Output);
    std::printf("%-10s %8.3f s  %10lld bytes   time ours/%s %.3f   size ours/%s %.4f\n", p.Tool, t,
                size, p.Tool, t_ours / t, p.Tool, static_cast<double>(s_ours) / size);
  }
  return 0;
}
