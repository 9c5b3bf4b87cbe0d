// Conversion library benchmark: libzevv.so loaded with dlopen from the
// program folder, exactly as Mero loads it, against the public tools on the
// same generated input, in one run, every side a whole process:
//   1. ZEVFileToDIB + ZEVDIBToFile "g4" of an A4 300 dpi and an A0 400 dpi
//      bilevel page by the caller zevv_call vs tiffcp -c g4 (time, output
//      size; the pictures must be equal);
//   2. ZEVRasterSizeQM + ZEVFileImageCount over 10,000 TIFF files by
//      zevv_call vs tiffinfo over the same files (the areas and image
//      counts read from tiffinfo's report must be ours);
//   3. the grey image processor (brightness normalisation and binarisation)
//      on an A4 300 dpi grey page, this program started again with --grey,
//      vs convert -normalize -dither FloydSteinberg -monochrome (both must
//      keep the page's text: its ink black and the paper around it white);
//   4. ZEVFilterHDIBGray "filterfein" in megapixels per second (one core);
//   5. PDF documents of 1, 20 and 200 single-strip G4 pages (light, dense,
//      light stored min-is-black, and pages of another face of about 390 kB
//      stored either way; every page another strip), first converted and
//      converted again, written by
//      the caller zevv_pdf (a program of its own that loads the library and
//      calls ZEV_PDF_Init / ZEV_PDF_Add / ZEV_PDF_Done) vs tiff2pdf of the
//      same pages as one multi-page TIFF, both timed as whole processes
//      (time, the cost of each page beyond the first, size, qpdf --check,
//      every page's image compared with its source pixels, the first and
//      last rendered by pdftoppm);
//   6. Mero's own caller of the PDF calls: a bundle's mail of a TIFF
//      document of 1 and of 20 dense pages by the program zevv_mail_pdf
//      (WriteMailPdfOfAllPages with the library loaded as Mero loads it)
//      vs tiff2pdf of the document, both whole processes (time, the cost
//      of each page beyond the first, qpdf --check, every page's image
//      compared with its source pixels).
// Prints the median (and for the PDF documents also the least) of repeated
// runs of the wall time and of the processor time of the processes, the
// ratios ours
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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_compare.h"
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

struct TTimes {
  double Wall = 0;
  double Cpu = 0;
  // The least of the runs: the figure of a run no other work slowed.
  double MinWall = 0;
  double MinCpu = 0;
};

// The median (and least) wall and processor times of runs whole processes
// of the program; Failed set when one of them did not end with 0.
TTimes ProcessTimes(const std::vector<std::string>& argv, int runs, bool& Failed,
                    const std::string& OutputFile = std::string(),
                    const std::function<void()>& BeforeEach = {}) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    if (BeforeEach) BeforeEach();
    const bench::TChildRun r = bench::RunTool(argv, OutputFile);
    Failed |= !r.Ok;
    wall.push_back(r.Seconds);
    cpu.push_back(r.CpuSeconds);
  }
  const double min_wall = wall.empty() ? 0 : *std::min_element(wall.begin(), wall.end());
  const double min_cpu = cpu.empty() ? 0 : *std::min_element(cpu.begin(), cpu.end());
  return {bench::Median(std::move(wall)), bench::Median(std::move(cpu)), min_wall, min_cpu};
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

// A bilevel page of another face and grain (1 = black), made apart from
// TextPage: 7-point letters of slanted and round strokes set close on
// every line, a speck of dust beside every few letters, and a grey band
// of ordered dots (a stamp or a shaded table head) every ten lines; on A4
// at 300 dpi about 100 kB and more in G4.
std::vector<uint8_t> ScanLikePage(int w, int h, int dpi, unsigned seed) {
  const size_t stride = static_cast<size_t>(w + 7) / 8;
  std::vector<uint8_t> bits(stride * static_cast<size_t>(h), 0);
  auto ink = [&](int x, int y) {
    if (x >= 0 && x < w && y >= 0 && y < h)
      bits[stride * static_cast<size_t>(y) + static_cast<size_t>(x >> 3)] |=
          static_cast<uint8_t>(0x80 >> (x & 7));
  };
  std::mt19937 rng(seed);
  const int size = dpi * 7 / 72 + 1;
  const int pen = std::max(dpi / 150, 1);
  int line = 0;
  for (int y = dpi / 2; y + size < h - dpi / 2; y += size * 5 / 4, ++line) {
    if (line % 10 == 9) {
      for (int yy = y; yy < y + size; ++yy)
        for (int x = dpi / 2; x < w - dpi / 2; x += 3) ink(x + (yy & 1), yy);
      continue;
    }
    for (int x = dpi / 2; x + size < w - dpi / 2; x += size * 55 / 100) {
      if (rng() % 7 == 0) {
        x += size / 2;  // a space
        continue;
      }
      const unsigned shape = rng();
      for (int k = 0; k < size; ++k)
        for (int p = 0; p < pen; ++p) {
          if (shape & 1) ink(x + k / 3 + p, y + size - 1 - k);  // slanted up
          if (shape & 2) ink(x + size / 3 - k / 3 + p, y + k);  // slanted down
          if (shape & 4) {                                      // a bowl
            const double a = 6.2832 * k / size;
            ink(x + size / 4 + static_cast<int>(size / 4 * std::cos(a)) + p,
                y + size * 2 / 3 + static_cast<int>(size / 3 * std::sin(a)));
          }
          if (shape & 8) ink(x + p, y + k);  // upright
        }
      if (rng() % 5 == 0) ink(x + static_cast<int>(rng() % 9), y + size + 2);
    }
  }
  return bits;
}

// A TIFF page of 1-bit rows (1 = black) in one strip; with WhiteIsOne
// stored min-is-black (the bits inverted).
bool WriteBilevelTiff(const std::string& path, int w, int h, int dpi,
                      const std::vector<uint8_t>& bits, uint16_t compression,
                      bool WhiteIsOne = false) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               WhiteIsOne ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  const size_t stride = static_cast<size_t>(w + 7) / 8;
  std::vector<uint8_t> row(stride);
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    std::memcpy(row.data(), &bits[stride * static_cast<size_t>(y)], stride);
    if (WhiteIsOne)
      for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
    ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  TIFFClose(tif);
  return ok;
}

// The areas in square metres and the number of images that tiffinfo's
// report gives: each directory's width and length over its resolution.
void TiffinfoAreas(const std::string& report, double& SquareMetres, long& Images) {
  SquareMetres = 0;
  Images = 0;
  FILE* f = std::fopen(report.c_str(), "r");
  if (!f) return;
  char line[512];
  double w = 0, h = 0;
  while (std::fgets(line, sizeof line, f)) {
    double x = 0, y = 0;
    if (std::sscanf(line, "  Image Width: %lf Image Length: %lf", &x, &y) == 2) {
      w = x;
      h = y;
    } else if (std::sscanf(line, "  Resolution: %lf, %lf pixels/inch", &x, &y) == 2 && x > 0 &&
               y > 0) {
      SquareMetres += (w / x * 0.0254) * (h / y * 0.0254);
      ++Images;
    }
  }
  std::fclose(f);
}

// How much of a page's text a binarised picture (a PBM file) kept: the
// share of the text's ink pixels that are black, and of the paper pixels
// within three pixels of the ink that are white.
struct TTextKept {
  double Ink = 0;
  double Paper = 0;
};

TTextKept TextKept(const std::string& pbm, const std::vector<uint8_t>& text, int w, int h) {
  TTextKept kept;
  FILE* f = std::fopen(pbm.c_str(), "rb");
  if (!f) return kept;
  int pw = 0, ph = 0;
  const bool header = std::fscanf(f, "P4 %d %d", &pw, &ph) == 2 && std::fgetc(f) != EOF;
  const size_t stride = static_cast<size_t>(w + 7) / 8;
  std::vector<uint8_t> bits(stride * static_cast<size_t>(h));
  const bool read =
      header && pw == w && ph == h && std::fread(bits.data(), 1, bits.size(), f) == bits.size();
  std::fclose(f);
  if (!read) return kept;
  const auto at = [&](const std::vector<uint8_t>& b, int x, int y) {
    return (b[stride * static_cast<size_t>(y) + static_cast<size_t>(x >> 3)] & (0x80 >> (x & 7))) !=
           0;
  };
  long ink = 0, ink_black = 0, paper = 0, paper_white = 0;
  for (int y = 3; y < h - 3; ++y)
    for (int x = 3; x < w - 3; ++x) {
      if (at(text, x, y)) {
        ++ink;
        ink_black += at(bits, x, y);
        continue;
      }
      bool near = false;
      for (int d = -3; d <= 3 && !near; d += 3) near = at(text, x + d, y) || at(text, x, y + d);
      if (!near) continue;
      ++paper;
      paper_white += !at(bits, x, y);
    }
  kept.Ink = ink ? double(ink_black) / double(ink) : 0;
  kept.Paper = paper ? double(paper_white) / double(paper) : 0;
  return kept;
}

// A packed 8-bit grey DIB of w x h pixels (header, grey palette, rows of
// 4-byte multiples, bottom-up), its rows still black.
std::vector<uint8_t> GreyDibBlock(int w, int h) {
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
  return block;
}

// The program started again as the grey processor's side of the
// comparison: --grey in.pgm out.pbm normalises the page's brightness,
// binarises it and writes the result.
int GreyAsProcess(char** argv) {
  FILE* in = std::fopen(argv[2], "rb");
  if (!in) return 1;
  int w = 0, h = 0, maxval = 0;
  if (std::fscanf(in, "P5 %d %d %d", &w, &h, &maxval) != 3 || std::fgetc(in) == EOF || w <= 0 ||
      h <= 0 || maxval != 255) {
    std::fclose(in);
    return 1;
  }
  const int stride = (w + 3) / 4 * 4;
  std::vector<uint8_t> block = GreyDibBlock(w, h);
  bool ok = true;
  for (int y = 0; y < h && ok; ++y)
    ok = std::fread(&block[1064 + static_cast<size_t>(h - 1 - y) * stride], 1,
                    static_cast<size_t>(w), in) == static_cast<size_t>(w);
  std::fclose(in);
  GreyImageProcessor p;
  if (!ok || !p.LoadFromPacked(block.data(), block.size())) return 1;
  p.NormalizeBrightness();
  p.Binarize();
  FILE* out = std::fopen(argv[3], "wb");
  if (!out) return 1;
  std::fprintf(out, "P4\n%d %d\n", w, h);
  std::vector<uint8_t> row(static_cast<size_t>(w + 7) / 8);
  for (int y = 0; y < h && ok; ++y) {
    std::fill(row.begin(), row.end(), 0);
    const BYTE* samples = p.Row(y);
    for (int x = 0; x < w; ++x)
      if (samples[x] < 128)
        row[static_cast<size_t>(x >> 3)] |= static_cast<uint8_t>(0x80 >> (x & 7));
    ok = std::fwrite(row.data(), 1, row.size(), out) == row.size();
  }
  return std::fclose(out) == 0 && ok && p.BitCount() == 8 ? 0 : 1;
}

void Line(const char* what, double ours, double theirs, const char* unit = "s") {
  std::printf("%-52s ours %9.4f %s  theirs %9.4f %s  ratio %.2f\n", what, ours, unit, theirs, unit,
              theirs > 0 ? ours / theirs : 0.0);
}

void Line(const char* what, const TTimes& ours, const TTimes& theirs) {
  Line(what, ours.Wall, theirs.Wall);
  Line("  processor time", ours.Cpu, theirs.Cpu);
}

// The times of a PDF of Pages pages beside tiff2pdf's. Those of one page
// are kept in FirstOurs and FirstTheirs; a document of more pages also
// gives the cost of each page beyond the first, from the medians and from
// the least of the runs.
void PdfLines(int Pages, const TTimes& Ours, const TTimes& Theirs, TTimes& FirstOurs,
              TTimes& FirstTheirs) {
  Line(("  " + std::to_string(Pages) + " pages: PDF (vs tiff2pdf)").c_str(), Ours, Theirs);
  Line("    least of the runs", Ours.MinWall, Theirs.MinWall);
  if (Pages == 1) {
    FirstOurs = Ours;
    FirstTheirs = Theirs;
    return;
  }
  // In milliseconds: a page of a few tenths of one stands clear.
  const double each = 1e3 / (Pages - 1);
  Line("    each page beyond the first", (Ours.Wall - FirstOurs.Wall) * each,
       (Theirs.Wall - FirstTheirs.Wall) * each, "ms");
  Line("    its processor time", (Ours.Cpu - FirstOurs.Cpu) * each,
       (Theirs.Cpu - FirstTheirs.Cpu) * each, "ms");
  Line("    each page beyond the first, least of the runs",
       (Ours.MinWall - FirstOurs.MinWall) * each, (Theirs.MinWall - FirstTheirs.MinWall) * each,
       "ms");
  Line("    its processor time, least of the runs", (Ours.MinCpu - FirstOurs.MinCpu) * each,
       (Theirs.MinCpu - FirstTheirs.MinCpu) * each, "ms");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--grey") return GreyAsProcess(argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string parts = argc > 2 ? argv[2] : "123456";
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
  bool failed = false;
  const std::string caller = GetProgramFolder() + "/zevv_call";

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
    const TTimes t_ours = ProcessTimes({caller, "g4", in, ours}, runs, failed);
    const TTimes t_theirs = ProcessTimes({"/usr/bin/tiffcp", "-c", "g4", in, theirs}, runs, failed);
    Line((std::string("file -> DIB -> G4 file, ") + p.name + " (vs tiffcp -c g4)").c_str(), t_ours,
         t_theirs);
    std::printf("%-52s ours %lld bytes  theirs %lld bytes  ratio %.3f\n", "  output size",
                SizeOf(ours), SizeOf(theirs),
                static_cast<double>(SizeOf(ours)) / static_cast<double>(SizeOf(theirs)));
    const bool equal = bench::LargestDifference(ours, theirs) == 0;
    std::printf("%-52s %s\n", "  pictures", equal ? "equal" : "DIFFER");
    failed |= !equal;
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
    std::vector<std::string> ours_argv{caller, "headers"}, theirs_argv{"/usr/bin/tiffinfo"};
    ours_argv.insert(ours_argv.end(), files.begin(), files.end());
    theirs_argv.insert(theirs_argv.end(), files.begin(), files.end());
    const std::string ours_report = dir.File("headers-ours.txt");
    const std::string theirs_report = dir.File("headers-tiffinfo.txt");
    const TTimes t_ours = ProcessTimes(ours_argv, runs, failed, ours_report);
    const TTimes t_theirs = ProcessTimes(theirs_argv, runs, failed, theirs_report);
    Line("area + image count of 10,000 TIFF files (vs tiffinfo)", t_ours, t_theirs);
    double our_area = 0, their_area = 0;
    long our_images = 0, their_images = 0;
    if (FILE* f = std::fopen(ours_report.c_str(), "r")) {
      if (std::fscanf(f, "%lf %ld", &our_area, &our_images) != 2) our_images = -1;
      std::fclose(f);
    }
    TiffinfoAreas(theirs_report, their_area, their_images);
    const bool same = our_images == their_images &&
                      std::fabs(our_area - their_area) <= 1e-6 * std::max(their_area, 1.0);
    std::printf("%-52s ours %.4f m2, %ld images; tiffinfo %.4f m2, %ld images%s\n", "  answers",
                our_area, our_images, their_area, their_images, same ? "" : "  DIFFER");
    failed |= !same;
  }

  // 3. and 4. An A4 grey page: the grey processor against ImageMagick, and
  // the fine filter's rate.
  if (part('3') || part('4')) {
    const int w = 2480, h = 3508;
    const int stride = (w + 3) / 4 * 4;
    std::vector<uint8_t> block = GreyDibBlock(w, h);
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
    const std::string ours_pbm = dir.File("grey-ours.pbm"), theirs_pbm = dir.File("mono.pbm");
    const TTimes t_ours = ProcessTimes({GetProgramPath(), "--grey", pgm, ours_pbm}, runs, failed);
    const TTimes t_theirs = ProcessTimes({"/usr/bin/convert-im6.q16", pgm, "-normalize", "-dither",
                                          "FloydSteinberg", "-monochrome", theirs_pbm},
                                         runs, failed);
    Line("grey processor, A4 300 dpi (vs convert -normalize ...)", t_ours, t_theirs);
    for (const auto& [who, file] :
         {std::pair{"ours", ours_pbm}, std::pair{"/usr/bin/convert-im6.q16", theirs_pbm}}) {
      const TTextKept kept = TextKept(file, text, w, h);
      const bool ok = kept.Ink >= 0.99 && kept.Paper >= 0.99;
      std::printf("%-52s %s: %.2f %% of the ink black, %.2f %% of the paper beside it white%s\n",
                  "  text kept", who, kept.Ink * 100, kept.Paper * 100, ok ? "" : "  TEXT LOST");
      failed |= !ok;
    }

    HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(GlobalLock(dib), block.data(), block.size());
    GlobalUnlock(dib);
    const double t_filter =
        Seconds([&] { failed |= z.FilterHDIBGray(dib, "filterfein") != 1; }, runs);
    GlobalFree(dib);
    std::printf("%-52s %9.1f Mpx/s (%.4f s)\n", "ZEVFilterHDIBGray filterfein, A4 300 dpi",
                w * static_cast<double>(h) / t_filter / 1e6, t_filter);
  }

  // 5. PDF documents of 1, 20 and 200 pages, against tiff2pdf, both as
  // whole processes: ours the caller zevv_pdf beside this program (it
  // loads the library, as any program calling it does), on the page files;
  // tiff2pdf on the same pages as one multi-page TIFF. Light and dense
  // pages, and light pages stored min-is-black (white as 1). Every page of
  // ours is taken out of the document by pdfimages and compared with its
  // source pixels; the first and the last are rendered by pdftoppm too.
  if (part('5')) {
    const std::string caller = GetProgramFolder() + "/zevv_pdf";
    const std::string pdfimages = bench::PeerPath("/usr/bin/pdfimages");
    struct TKind {
      const char* Name;
      bool Dense;
      bool WhiteIsOne;
      bool ScanLike;
    } kinds[] = {{"light", false, false, false},
                 {"dense", true, false, false},
                 {"light min-is-black", false, true, false},
                 {"dense of another face, 100 kB and more", false, false, true},
                 {"dense of another face, min-is-black", false, true, true}};
    constexpr int kDistinct = 20;
    // The list of strips found sound, of this benchmark's own: emptied
    // before each run of a first conversion, kept for the conversions of
    // the same files again.
    const std::string cache = dir.File("cache");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const auto forget = [&] { std::filesystem::remove_all(cache); };
    for (const TKind& kind : kinds) {
      // Twenty pages, each written once; the documents of more pages take
      // them again in turn, as files of their own, each with a speck of its
      // own in the top margin: every page of a document is another strip
      // (a strip found sound is known by its bytes in any file).
      std::vector<std::vector<uint8_t>> sources;
      std::vector<std::string> page_files;
      long long page_bytes = 0;
      for (int i = 0; i < kDistinct; ++i) {
        sources.push_back(
            kind.ScanLike ? ScanLikePage(2480, 3508, 300, 500 + static_cast<unsigned>(i))
                          : TextPage(2480, 3508, 300, 100 + static_cast<unsigned>(i), kind.Dense));
        page_files.push_back(dir.File("page" + std::to_string(i) + ".tif"));
        if (!WriteBilevelTiff(page_files.back(), 2480, 3508, 300, sources.back(),
                              COMPRESSION_CCITTFAX4, kind.WhiteIsOne))
          return 1;
        page_bytes += SizeOf(page_files.back());
      }
      std::printf("%s A4 300 dpi G4 pages, %lld bytes a page on average\n", kind.Name,
                  page_bytes / kDistinct);
      // The pixels of page I of a document (1 = black).
      std::vector<uint8_t> page_bits;
      const auto source_of = [&](int i) -> const std::vector<uint8_t>& {
        page_bits = sources[static_cast<size_t>(i % kDistinct)];
        if (i >= kDistinct)
          page_bits[static_cast<size_t>(20 + 4 * (i / 100)) * (2480 / 8) +
                    static_cast<size_t>(5 + i % 100)] |= 0x10;
        return page_bits;
      };
      TTimes first_ours, first_theirs, first_cold, first_cold_theirs;
      for (const int pages : {1, 20, 200}) {
        std::vector<std::string> files;
        for (int i = 0; i < pages; ++i) {
          if (i < kDistinct) {
            files.push_back(page_files[static_cast<size_t>(i)]);
            continue;
          }
          files.push_back(dir.File("copy" + std::to_string(i) + ".tif"));
          if (!WriteBilevelTiff(files.back(), 2480, 3508, 300, source_of(i), COMPRESSION_CCITTFAX4,
                                kind.WhiteIsOne))
            return 1;
        }
        const std::string ours = dir.File("ours.pdf"), theirs = dir.File("theirs.pdf");
        const std::string multi = dir.File("multi.tif");
        std::vector<std::string> ours_argv{caller, ours}, tiffcp_argv{"/usr/bin/tiffcp"};
        ours_argv.insert(ours_argv.end(), files.begin(), files.end());
        tiffcp_argv.insert(tiffcp_argv.end(), files.begin(), files.end());
        tiffcp_argv.push_back(multi);
        if (!bench::RunTool(tiffcp_argv).Ok) return 1;
        // Every document gives the cost of each page beyond the first: three
        // times the runs, so that it stands clear of the spread of single
        // runs (of 20 light pages a few milliseconds in all).
        const int page_runs = 3 * runs;
        std::printf("  first conversion of the files (no strip remembered):\n");
        const TTimes t_cold = ProcessTimes(ours_argv, page_runs, failed, {}, forget);
        const TTimes t_theirs =
            ProcessTimes({"/usr/bin/tiff2pdf", "-o", theirs, multi}, page_runs, failed);
        PdfLines(pages, t_cold, t_theirs, first_cold, first_cold_theirs);
        std::printf("  the same files again (their strips remembered as sound):\n");
        const TTimes t_ours = ProcessTimes(ours_argv, page_runs, failed);
        PdfLines(pages, t_ours, t_theirs, first_ours, first_theirs);
        std::printf("%-52s ours %lld bytes  theirs %lld bytes  ratio %.4f\n", "    output size",
                    SizeOf(ours), SizeOf(theirs),
                    static_cast<double>(SizeOf(ours)) / static_cast<double>(SizeOf(theirs)));
        const bool checked = bench::QpdfChecks(ours);
        const int same = bench::PagesOfTheirSourcePixels(pdfimages, ours, pages, 2480, 3508,
                                                         source_of, dir.File("img"));
        int rendered = 0;
        for (const int page : {1, pages})
          rendered += bench::DifferentPixels(
                          bench::RenderedPage(ours, page, 2480, 3508, dir.File("render")),
                          source_of(page - 1), 2480, 3508) == 0;
        std::printf("%-52s qpdf --check %s; %d of %d pages the source pixels; pdftoppm: %d of 2\n",
                    "    checks of ours", checked ? "passes" : "FAILS", same, pages, rendered);
        failed |= !checked || same != pages || rendered != 2;
        for (size_t i = kDistinct; i < files.size(); ++i) std::remove(files[i].c_str());
      }
    }
  }

  if (part('6')) {
    // Mero's own caller: a bundle's mail of one multi-page TIFF document
    // (its pages after the first copied into page files, then the PDF
    // calls), against tiff2pdf of the same document.
    const std::string mailer = GetProgramFolder() + "/zevv_mail_pdf";
    const std::string pdfimages = bench::PeerPath("/usr/bin/pdfimages");
    constexpr int kPages = 20;
    std::vector<std::vector<uint8_t>> sources;
    std::vector<std::string> page_files;
    for (int i = 0; i < kPages; ++i) {
      sources.push_back(TextPage(2480, 3508, 300, 300 + static_cast<unsigned>(i), true));
      page_files.push_back(dir.File("mail" + std::to_string(i) + ".tif"));
      if (!WriteBilevelTiff(page_files.back(), 2480, 3508, 300, sources.back(),
                            COMPRESSION_CCITTFAX4, false))
        return 1;
    }
    const std::string out = dir.File("mail-out");
    std::filesystem::create_directories(out);
    const std::string cache = dir.File("mail-cache");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const auto forget = [&] { std::filesystem::remove_all(cache); };
    TTimes first_ours, first_theirs, first_cold, first_cold_theirs;
    for (const int pages : {1, kPages}) {
      const std::string document = dir.File("document" + std::to_string(pages) + ".tif");
      std::vector<std::string> tiffcp_argv{"/usr/bin/tiffcp"};
      tiffcp_argv.insert(tiffcp_argv.end(), page_files.begin(), page_files.begin() + pages);
      tiffcp_argv.push_back(document);
      if (!bench::RunTool(tiffcp_argv).Ok) return 1;
      std::printf("a bundle's mail of a document of %d dense A4 G4 pages, %lld bytes\n", pages,
                  SizeOf(document));
      const std::string ours = out + "/document" + std::to_string(pages) + ".pdf";
      const std::string theirs = dir.File("theirs.pdf");
      const int page_runs = 3 * runs;
      std::printf("  first mail of the document (no strip remembered):\n");
      const TTimes t_cold = ProcessTimes({mailer, document, out}, page_runs, failed, {}, forget);
      const TTimes t_theirs =
          ProcessTimes({"/usr/bin/tiff2pdf", "-o", theirs, document}, page_runs, failed);
      PdfLines(pages, t_cold, t_theirs, first_cold, first_cold_theirs);
      std::printf("  the document mailed again:\n");
      const TTimes t_ours = ProcessTimes({mailer, document, out}, page_runs, failed);
      PdfLines(pages, t_ours, t_theirs, first_ours, first_theirs);
      const bool checked = bench::QpdfChecks(ours);
      const int same = bench::PagesOfTheirSourcePixels(
          pdfimages, ours, pages, 2480, 3508,
          [&](int i) -> const std::vector<uint8_t>& { return sources[static_cast<size_t>(i)]; },
          dir.File("img"));
      std::printf(
          "%-52s ours %lld bytes  theirs %lld bytes; qpdf --check %s; %d of %d pages "
          "the source pixels\n",
          "    checks of ours", SizeOf(ours), SizeOf(theirs), checked ? "passes" : "FAILS", same,
          pages);
      failed |= !checked || same != pages;
    }
  }

  if (failed) std::printf("some calls failed\n");
  return failed ? 1 : 0;
}
