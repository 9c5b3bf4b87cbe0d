// Conversion library benchmark: libzevv.so loaded with dlopen from the
// program folder, exactly as Mero loads it, against the public tools on the
// same generated input, in one run:
//   1. ZEVFileToDIB + ZEVDIBToFile "g4" of an A4 300 dpi and an A0 400 dpi
//      bilevel page vs tiffcp -c g4 (time, output size);
//   2. ZEVRasterSizeQM + ZEVFileImageCount over 10,000 TIFF files vs
//      tiffinfo over the same files;
//   3. the grey image processor (brightness normalisation and binarisation)
//      on an A4 300 dpi grey page vs convert -normalize -dither
//      FloydSteinberg -monochrome;
//   4. ZEVFilterHDIBGray "filterfein" in megapixels per second (one core);
//   5. a 20-page PDF of 20 single-strip G4 pages, light and dense, written
//      by the caller zevv_pdf (a program of its own that loads the library
//      and calls ZEV_PDF_Init / ZEV_PDF_Add / ZEV_PDF_Done) vs tiff2pdf of
//      the same pages as one multi-page TIFF, both timed as whole processes
//      (time, size, qpdf --check, and every page rendered by pdftoppm
//      compared with its source pixels).
// Prints the median of repeated runs of the wall time and of the processor
// time (ours: this process, or the caller's process for the PDF; theirs:
// the tools' processes), the ratios ours
// / theirs and the load average of the machine. The files go to
// bench::BenchFolder (memory, where there is one), so that the flushes of
// a busy disk do not hide the work; with "disk" below $TMPDIR or /tmp.
//
//   cmake --preset bench && cmake --build --preset bench --target bench_zevv
//   build/bench/bin/bench_zevv [runs] [parts, e.g. 25] [disk]
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "bench/bench_pdf_check.h"
#include "convert/zevv_exports.h"
#include "mero/panes/grey_image_processor.h"
#include "platform/com/access_string.h"
#include "platform/win/common_test_support.h"
#include "platform/win/global_memory.h"
#include "platform/win/module.h"

namespace {

struct TZevv {
  TZEVFileToDIB FileToDIB = nullptr;
  TZEVDIBToFile DIBToFile = nullptr;
  TZEV_PDF_Init PdfInit = nullptr;
  TZEV_PDF_Add PdfAdd = nullptr;
  TZEV_PDF_Done PdfDone = nullptr;
  TZEVRasterSizeQM RasterSizeQM = nullptr;
  TZEVFilterHDIBGray FilterHDIBGray = nullptr;
  TZEVFileImageCount FileImageCount = nullptr;
};

// The library of the program folder, by absolute path.
bool LoadZevv(TZevv& z) {
  const std::string path = GetProgramFolder() + "/" + kZevvLibraryName;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), dlerror());
    return false;
  }
  auto bind = [&](int ordinal) { return dlsym(handle, ZevvExportName(ordinal)); };
  z.FileToDIB = reinterpret_cast<TZEVFileToDIB>(bind(1));
  z.DIBToFile = reinterpret_cast<TZEVDIBToFile>(bind(2));
  z.PdfInit = reinterpret_cast<TZEV_PDF_Init>(bind(5));
  z.PdfAdd = reinterpret_cast<TZEV_PDF_Add>(bind(6));
  z.PdfDone = reinterpret_cast<TZEV_PDF_Done>(bind(7));
  z.RasterSizeQM = reinterpret_cast<TZEVRasterSizeQM>(bind(8));
  z.FilterHDIBGray = reinterpret_cast<TZEVFilterHDIBGray>(bind(9));
  z.FileImageCount = reinterpret_cast<TZEVFileImageCount>(bind(12));
  return z.FileToDIB && z.DIBToFile && z.PdfInit && z.PdfAdd && z.PdfDone && z.RasterSizeQM &&
         z.FilterHDIBGray && z.FileImageCount;
}

using bench::SizeOf;

double Seconds(const std::function<void()>& fn, int runs) {
  return bench::MedianSeconds(fn, runs);
}

// The median wall and processor times of runs calls of fn: the processor
// time of this process, or with Children that of the tools it started.
struct TTimes {
  double Wall = 0;
  double Cpu = 0;
};

TTimes MedianTimes(const std::function<void()>& fn, int runs, bool Children) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    rusage before{}, after{};
    getrusage(Children ? RUSAGE_CHILDREN : RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    wall.push_back(bench::SecondsSince(t0));
    getrusage(Children ? RUSAGE_CHILDREN : RUSAGE_SELF, &after);
    cpu.push_back(bench::CpuSecondsOf(after) - bench::CpuSecondsOf(before));
  }
  return {bench::Median(std::move(wall)), bench::Median(std::move(cpu))};
}

// The median wall and processor times of runs whole processes of the
// program; Failed set when one of them did not end with 0.
TTimes ProcessTimes(const std::vector<std::string>& argv, int runs, bool& Failed) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    const bench::TChildRun r = bench::RunTool(argv);
    Failed |= !r.Ok;
    wall.push_back(r.Seconds);
    cpu.push_back(r.CpuSeconds);
  }
  return {bench::Median(std::move(wall)), bench::Median(std::move(cpu))};
}

bool Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A bilevel page of typed text (1 = black): lines of words of glyph-like
// strokes at the page's resolution; 10-point letters on every other line,
// or with Dense 8-point letters set close (about three times the code of
// the light page in G4).
std::vector<uint8_t> TextPage(int w, int h, int dpi, unsigned seed, bool Dense = false) {
  const size_t stride = static_cast<size_t>(w + 7) / 8;
  std::vector<uint8_t> bits(stride * static_cast<size_t>(h), 0);
  auto black = [&](int x0, int y0, int bw, int bh) {
    for (int y = std::max(y0, 0); y < std::min(y0 + bh, h); ++y)
      for (int x = std::max(x0, 0); x < std::min(x0 + bw, w); ++x)
        bits[stride * static_cast<size_t>(y) + static_cast<size_t>(x >> 3)] |=
            static_cast<uint8_t>(0x80 >> (x & 7));
  };
  std::mt19937 rng(seed);
  const int size = dpi * (Dense ? 8 : 10) / 72 + 1;
  const int thick = std::max(dpi / 100, 1);
  const int line_step = Dense ? size * 4 / 3 : size * 2;
  const int letter_step = Dense ? size / 2 : size * 6 / 10;
  for (int y = dpi; y + size < h - dpi; y += line_step) {
    for (int x = dpi; x + size < w - dpi;) {
      const int letters = 2 + static_cast<int>(rng() % 8);
      for (int l = 0; l < letters && x + size < w - dpi; ++l, x += letter_step) {
        const unsigned shape = rng();
        if (shape & 1) black(x, y, thick, size);
        if (shape & 2) black(x + size / 2, y, thick, size);
        if (shape & 4) black(x, y, size / 2, thick);
        if (shape & 8) black(x, y + size / 2, size / 2, thick);
        if (shape & 16) black(x, y + size - thick, size / 2, thick);
      }
      x += size;
    }
  }
  return bits;
}

// A TIFF page of 1-bit rows (1 = black) in one strip.
bool WriteBilevelTiff(const std::string& path, int w, int h, int dpi,
                      const std::vector<uint8_t>& bits, uint16_t compression) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  const size_t stride = static_cast<size_t>(w + 7) / 8;
  std::vector<uint8_t> row(stride);
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    std::memcpy(row.data(), &bits[stride * static_cast<size_t>(y)], stride);
    ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  TIFFClose(tif);
  return ok;
}

void Line(const char* what, double ours, double theirs, const char* unit = "s") {
  std::printf("%-52s ours %9.4f %s  theirs %9.4f %s  ratio %.2f\n", what, ours, unit, theirs, unit,
              theirs > 0 ? ours / theirs : 0.0);
}

void Line(const char* what, const TTimes& ours, const TTimes& theirs) {
  Line(what, ours.Wall, theirs.Wall);
  Line("  processor time", ours.Cpu, theirs.Cpu);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string parts = argc > 2 ? argv[2] : "12345";
  auto part = [&](char p) { return parts.find(p) != std::string::npos; };
  TZevv z;
  if (!LoadZevv(z)) {
    std::fprintf(stderr, "libzevv.so or one of its exports is missing\n");
    return 1;
  }
  const bool on_disk = argc > 3 && std::string(argv[3]) == "disk";
  struct TFolder {
    std::string Path;
    ~TFolder() {
      std::error_code ec;
      if (!Path.empty()) std::filesystem::remove_all(Path, ec);
    }
    std::string File(const std::string& name) const { return Path + "/" + name; }
  } dir;
  if (on_disk) {
    std::string pattern = test_support::TempBase() + "/bench-zevv-XXXXXX";
    if (mkdtemp(pattern.data())) dir.Path = pattern;
  } else {
    dir.Path = bench::BenchFolder("bench-zevv");
  }
  if (dir.Path.empty()) return 1;
  std::printf("median of %d runs; files in %s\n", runs, dir.Path.c_str());
  const char* access = kZevAccessString;
  bool failed = false;

  // 1. File to bitmap to G4 file, against tiffcp.
  struct TPageSize {
    const char* name;
    int w, h, dpi;
  } pages[] = {{"A4 300 dpi", 2480, 3508, 300}, {"A0 400 dpi", 13244, 18724, 400}};
  for (const TPageSize& p : pages) {
    if (!part('1')) break;
    const std::string in = dir.File(std::string("in-") + std::to_string(p.dpi) + ".tif");
    const std::string ours = dir.File("ours.tif"), theirs = dir.File("theirs.tif");
    if (!WriteBilevelTiff(in, p.w, p.h, p.dpi, TextPage(p.w, p.h, p.dpi, 7), COMPRESSION_CCITTFAX4))
      return 1;
    const double t_ours = Seconds(
        [&] {
          HGLOBAL dib = nullptr;
          failed |= z.FileToDIB(in.c_str(), access, &dib) != 1;
          failed |= z.DIBToFile(ours.c_str(), "g4", access, dib) != 1;
          GlobalFree(dib);
        },
        runs);
    const double t_theirs =
        Seconds([&] { failed |= !Run("tiffcp -c g4 '" + in + "' '" + theirs + "'"); }, runs);
    Line((std::string("file -> DIB -> G4 file, ") + p.name + " (vs tiffcp -c g4)").c_str(), t_ours,
         t_theirs);
    std::printf("%-52s ours %lld bytes  theirs %lld bytes  ratio %.3f\n", "  output size",
                SizeOf(ours), SizeOf(theirs),
                static_cast<double>(SizeOf(ours)) / static_cast<double>(SizeOf(theirs)));
  }

  // 2. Headers of 10,000 TIFF files, against tiffinfo.
  if (part('2')) {
    const std::string folder = dir.File("many");
    std::filesystem::create_directory(folder);
    const std::string first = folder + "/f00000.tif";
    WriteBilevelTiff(first, 300, 200, 300, TextPage(300, 200, 300, 3), COMPRESSION_CCITTFAX4);
    std::vector<std::string> files{first};
    for (int i = 1; i < 10000; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/f%05d.tif", i);
      files.push_back(folder + name);
      std::filesystem::copy_file(first, files.back());
    }
    const TTimes t_ours = MedianTimes(
        [&] {
          for (const std::string& f : files) {
            failed |= z.RasterSizeQM(f.c_str(), false, 200) <= 0;
            failed |= z.FileImageCount(f.c_str()) != 1;
          }
        },
        runs, false);
    const TTimes t_theirs = MedianTimes(
        [&] { failed |= !Run("find '" + folder + "' -name '*.tif' -print0 | xargs -0 tiffinfo"); },
        runs, true);
    Line("area + image count of 10,000 TIFF files (vs tiffinfo)", t_ours, t_theirs);
  }

  // 3. and 4. An A4 grey page: the grey processor against ImageMagick, and
  // the fine filter's rate.
  if (part('3') || part('4')) {
    const int w = 2480, h = 3508;
    const int stride = (w + 3) / 4 * 4;
    std::vector<uint8_t> block(40 + 1024 + static_cast<size_t>(stride) * h);
    BITMAPINFOHEADER hd{};
    hd.biSize = 40;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = 8;
    std::memcpy(block.data(), &hd, 40);
    for (int i = 0; i < 256; ++i) std::memset(&block[40 + 4 * static_cast<size_t>(i)], i, 3);
    const std::vector<uint8_t> text = TextPage(w, h, 300, 9);
    std::mt19937 rng(4);
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool ink = text[static_cast<size_t>(y) * ((w + 7) / 8) + x / 8] & (0x80 >> (x & 7));
        const int paper = 205 - 60 * (x + y) / (w + h);
        grey[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(
            std::clamp((ink ? paper - 120 : paper) + static_cast<int>(rng() % 17) - 8, 0, 255));
      }
    for (int y = 0; y < h; ++y)
      std::memcpy(&block[1064 + static_cast<size_t>(h - 1 - y) * stride],
                  &grey[static_cast<size_t>(y) * w], static_cast<size_t>(w));
    const std::string pgm = dir.File("grey.pgm");
    {
      FILE* f = std::fopen(pgm.c_str(), "wb");
      if (!f) return 1;
      std::fprintf(f, "P5\n%d %d\n255\n", w, h);
      std::fwrite(grey.data(), 1, grey.size(), f);
      std::fclose(f);
    }
    const double t_ours = Seconds(
        [&] {
          GreyImageProcessor p;
          failed |= !p.LoadFromPacked(block.data(), block.size());
          p.NormalizeBrightness();
          p.Binarize();
        },
        runs);
    const double t_theirs = Seconds(
        [&] {
          failed |= !Run("convert '" + pgm + "' -normalize -dither FloydSteinberg -monochrome '" +
                         dir.File("mono.pbm") + "'");
        },
        runs);
    Line("grey processor, A4 300 dpi (vs convert -normalize ...)", t_ours, t_theirs);

    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(GlobalLock(dib), block.data(), block.size());
    GlobalUnlock(dib);
    const double t_filter =
        Seconds([&] { failed |= z.FilterHDIBGray(dib, "filterfein") != 1; }, runs);
    GlobalFree(dib);
    std::printf("%-52s %9.1f Mpx/s (%.4f s)\n", "ZEVFilterHDIBGray filterfein, A4 300 dpi",
                w * static_cast<double>(h) / t_filter / 1e6, t_filter);
  }

  // 5. A 20-page PDF, against tiff2pdf, both as whole processes: ours the
  // caller zevv_pdf beside this program (it loads the library, as any
  // program calling it does), on the 20 page files; tiff2pdf on the same
  // pages as one multi-page TIFF. Light and dense pages.
  if (part('5')) {
    const std::string caller = GetProgramFolder() + "/zevv_pdf";
    for (const bool dense : {false, true}) {
      const char* kind = dense ? "dense" : "light";
      std::vector<std::string> files;
      std::vector<std::string> ours_argv{caller, dir.File("ours.pdf")};
      std::vector<std::string> tiffcp_argv{"tiffcp"};
      long long page_bytes = 0;
      for (int i = 0; i < 20; ++i) {
        files.push_back(dir.File(std::string(kind) + std::to_string(i) + ".tif"));
        WriteBilevelTiff(files.back(), 2480, 3508, 300, TextPage(2480, 3508, 300, 100 + i, dense),
                         COMPRESSION_CCITTFAX4);
        ours_argv.push_back(files.back());
        tiffcp_argv.push_back(files.back());
        page_bytes += SizeOf(files.back());
      }
      const std::string multi = dir.File("multi.tif");
      tiffcp_argv.push_back(multi);
      if (!bench::RunTool(tiffcp_argv).Ok) return 1;
      const std::string ours = dir.File("ours.pdf"), theirs = dir.File("theirs.pdf");
      const TTimes t_ours = ProcessTimes(ours_argv, runs, failed);
      const TTimes t_theirs = ProcessTimes({"tiff2pdf", "-o", theirs, multi}, runs, failed);
      std::printf("20 %s A4 300 dpi G4 pages, %lld bytes a page on average\n", kind,
                  page_bytes / 20);
      Line("  PDF, whole processes (vs tiff2pdf)", t_ours, t_theirs);
      std::printf("%-52s ours %lld bytes  theirs %lld bytes  ratio %.4f\n", "  output size",
                  SizeOf(ours), SizeOf(theirs),
                  static_cast<double>(SizeOf(ours)) / static_cast<double>(SizeOf(theirs)));
      const bool checked = bench::QpdfChecks(ours);
      std::printf("%-52s %s\n", "  qpdf --check of ours", checked ? "passes" : "FAILS");
      int same = 0;
      for (int i = 0; i < 20; ++i)
        same +=
            bench::DifferentPixels(bench::RenderedPage(ours, i + 1, 2480, 3508, dir.File("render")),
                                   TextPage(2480, 3508, 300, 100 + static_cast<unsigned>(i), dense),
                                   2480, 3508) == 0;
      std::printf("%-52s %d of 20 pages\n", "  pdftoppm renders the source pixels", same);
      failed |= !checked || same != 20;
    }
  }

  if (failed) std::printf("some calls failed\n");
  return failed ? 1 : 0;
}
