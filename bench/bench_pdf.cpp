// Image-only PDF benchmark: a 20-page document of A4 text pages at 300 dpi
// (bilevel), stored as Group 4, written by the engine in a process of its
// own, by img2pdf and by tiff2pdf, each timed as a whole process, in one
// run. Ours twice (this program started again): with --stored the engine's
// writer takes the 20 pages as one-page files, as the raster program's
// batch puts files into a combined PDF, each page stored as one clean G4
// strip copied in after its check without being loaded; with --ours it
// loads every page of the 20-page TIFF into a raster and writes it, as the
// editor's save does. The peers read the 20-page TIFF, made of the same
// pages. Our PDFs are checked with qpdf, every page's image taken out by
// pdfimages and compared with its source pixels, and pages rendered by
// pdftoppm against them. The pages are written once white as 0
// (min-is-white, as scanners and our writers store them) and once white as
// 1 (min-is-black): the sizes differ with the polarity, so both are given.
// Prints the median time of repeated runs, the file sizes and the ratios
// ours / theirs. The strips found sound are remembered in the benchmark's
// own folder: only the first run of --stored checks them.
//
//   cmake --preset bench && cmake --build --preset bench --target bench_pdf
//   build/bench/bin/bench_pdf [runs]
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
#include "bench/bench_load.h"
#include "bench/bench_pdf_check.h"
#include "platform/win/common_test_support.h"
#include "platform/win/module.h"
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

bool WriteG4Tiff(const std::string& path, const std::vector<TPage>& pages, bool WhiteIsZero) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  for (const TPage& p : pages) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 WhiteIsZero ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<uint8_t> row(p.Stride);
    for (int y = 0; y < kHeight; ++y) {
      // The page's bits are 1 = white.
      for (size_t i = 0; i < p.Stride; ++i)
        row[i] = WhiteIsZero ? static_cast<uint8_t>(~p.Bits[p.Stride * y + i])
                             : p.Bits[p.Stride * y + i];
      if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
        TIFFClose(tif);
        return false;
      }
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return true;
}

// Our side as the batch's combined PDF: each one-page file's stored G4
// strip copied in after its check, a page that is none loaded and coded.
int WriteStored(const std::string& Pdf, const std::vector<std::string>& Files) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  if (PdfBegin(engine, Pdf) != 1) return 1;
  for (const std::string& file : Files) {
    int32_t status = PdfAddStoredG4Page(engine, file);
    if (status == 0) {
      auto r = TCRaster::CreateFromFile(engine, file, false, false, 24, 0);
      status = r->FStatus > 0 && r->ReadImage() > 0 ? PdfAddPage(*r, false) : -1;
    }
    if (status != 1) {
      PdfAbort(engine);
      return 1;
    }
  }
  return PdfEnd(engine) == 1 ? 0 : 1;
}

// Our side as the editor's save: the pages of the TIFF file loaded by the
// engine and written as one PDF.
int WriteOurs(const std::string& Pdf, const std::string& Tiff) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  if (PdfBegin(engine, Pdf) != 1) return 1;
  for (int page = 0; page < kPages; ++page) {
    auto r = TCRaster::CreateFromFile(engine, Tiff, false, false, 24, page);
    if (r->FStatus <= 0 || r->ReadImage() <= 0 || PdfAddPage(*r, false) != 1) {
      PdfAbort(engine);
      return 1;
    }
  }
  return PdfEnd(engine) == 1 ? 0 : 1;
}

struct TTimes {
  double Wall = 0, Cpu = 0;
  bool Ok = true;
};

TTimes ProcessTimes(const std::vector<std::string>& argv, int runs) {
  std::vector<double> wall, cpu;
  TTimes t;
  for (int i = 0; i < runs; ++i) {
    const bench::TChildRun r = bench::RunTool(argv);
    t.Ok &= r.Ok;
    wall.push_back(r.Seconds);
    cpu.push_back(r.CpuSeconds);
  }
  t.Wall = bench::Median(std::move(wall));
  t.Cpu = bench::Median(std::move(cpu));
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--ours") return WriteOurs(argv[2], argv[3]);
  if (argc > 3 && std::string(argv[1]) == "--stored")
    return WriteStored(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  test_support::CTempFolder tmp("bench-pdf");
  if (!tmp.IsValid()) return 1;
  // The strips found sound are remembered in a list of this benchmark's
  // own: the first run of --stored checks them, the later ones take them
  // as remembered (the pages' files stay as they were).
  setenv("XDG_CACHE_HOME", tmp.File("cache").c_str(), 1);

  std::printf("generating %d pages of %d x %d ...\n", kPages, kWidth, kHeight);
  std::vector<TPage> pages;
  for (int i = 0; i < kPages; ++i) pages.push_back(TextPage(static_cast<unsigned>(i + 1)));
  bool failed = false;
  const std::string pdfimages = bench::PeerPath("/usr/bin/pdfimages");
  // The pages as the PDFs' images and renderings give them: 1 = black (the
  // pages' bits are 1 = white).
  std::vector<std::vector<uint8_t>> black;
  for (const TPage& page : pages) {
    black.push_back(page.Bits);
    for (uint8_t& b : black.back()) b = static_cast<uint8_t>(~b);
  }
  for (const bool white_is_zero : {true, false}) {
    const std::string tiff = tmp.File("pages.tif");
    std::vector<std::string> files;
    bool written = WriteG4Tiff(tiff, pages, white_is_zero);
    for (int i = 0; i < kPages && written; ++i) {
      files.push_back(tmp.File("page" + std::to_string(i) + ".tif"));
      written = WriteG4Tiff(files.back(), {pages[static_cast<size_t>(i)]}, white_is_zero);
    }
    if (!written) {
      std::fprintf(stderr, "cannot write the pages in %s\n", tmp.File("").c_str());
      return 1;
    }
    std::printf("%d pages as one G4 TIFF of %lld bytes, white as %d (%s)\n", kPages, SizeOf(tiff),
                white_is_zero ? 0 : 1, white_is_zero ? "min-is-white" : "min-is-black");
    struct TOurs {
      const char* What;
      std::vector<std::string> Argv;
      std::string Output;
      bool RenderAll;  // pdftoppm on every page, else on the first and the last
      TTimes Times;
    };
    std::vector<std::string> stored_argv{GetProgramPath(), "--stored", tmp.File("stored.pdf")};
    stored_argv.insert(stored_argv.end(), files.begin(), files.end());
    TOurs ours[] = {{"ours, the 20 page files passed through (batch)",
                     stored_argv,
                     tmp.File("stored.pdf"),
                     false,
                     {}},
                    {"ours, every page loaded (editor's save)",
                     {GetProgramPath(), "--ours", tmp.File("ours.pdf"), tiff},
                     tmp.File("ours.pdf"),
                     true,
                     {}}};
    for (TOurs& o : ours) {
      o.Times = ProcessTimes(o.Argv, runs);
      if (!o.Times.Ok) {
        std::printf("%s: failed\n", o.What);
        failed = true;
        continue;
      }
      std::printf("%s\n%-10s %8.3f s (cpu %.3f)  %10lld bytes\n", o.What, "", o.Times.Wall,
                  o.Times.Cpu, SizeOf(o.Output));
      // Every page's image as pdfimages decodes it and the rendered pages
      // (both 1 = black).
      const int same = bench::PagesOfTheirSourcePixels(
          pdfimages, o.Output, kPages, kWidth, kHeight,
          [&](int i) -> const std::vector<uint8_t>& { return black[static_cast<size_t>(i)]; },
          tmp.File("img"));
      int rendered = 0, renders = 0;
      for (int i = 0; i < kPages; ++i) {
        if (!o.RenderAll && i != 0 && i != kPages - 1) continue;
        ++renders;
        rendered += bench::DifferentPixels(
                        bench::RenderedPage(o.Output, i + 1, kWidth, kHeight, tmp.File("render")),
                        black[static_cast<size_t>(i)], kWidth, kHeight) == 0;
      }
      const bool checked = bench::QpdfChecks(o.Output);
      std::printf(
          "%-10s qpdf --check %s, %d of %d pages the source pixels, pdftoppm renders them on %d "
          "of %d\n",
          "", checked ? "passes" : "FAILS", same, kPages, rendered, renders);
      failed |= !checked || same != kPages || rendered != renders;
    }

    const std::string img2pdf_out = tmp.File("img2pdf.pdf"),
                      tiff2pdf_out = tmp.File("tiff2pdf.pdf");
    const struct {
      const char* Tool;
      std::vector<std::string> Argv;
      std::string Output;
    } peers[] = {
        {"/usr/bin/img2pdf", {"/usr/bin/img2pdf", "-o", img2pdf_out, tiff}, img2pdf_out},
        {"/usr/bin/tiff2pdf", {"/usr/bin/tiff2pdf", "-o", tiff2pdf_out, tiff}, tiff2pdf_out},
    };
    for (const auto& p : peers) {
      const TTimes t = ProcessTimes(p.Argv, runs);
      if (!t.Ok) {
        std::printf("%-10s failed or not installed\n", p.Tool);
        failed = true;
        continue;
      }
      const long long size = SizeOf(p.Output);
      std::printf("%-10s %8.3f s (cpu %.3f)  %10lld bytes\n", p.Tool, t.Wall, t.Cpu, size);
      for (const TOurs& o : ours)
        std::printf("%-10s time %s / %s %.3f (cpu %.3f), size %.4f\n", "", o.What, p.Tool,
                    o.Times.Wall / t.Wall, o.Times.Cpu / t.Cpu,
                    static_cast<double>(SizeOf(o.Output)) / static_cast<double>(size));
    }
  }
  return failed ? 1 : 0;
}
