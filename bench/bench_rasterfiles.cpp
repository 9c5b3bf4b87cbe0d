// Raster file benchmark: loading and saving TIFF pages with the raster
// engine and with libtiff, on six generated pages:
//   - an A4 text page at 300 dpi and an A0 plan at 400 dpi, each Group 4
//     and uncompressed (bilevel; saved with the same compression)
//   - an A4 8-bit grey page at 300 dpi, LZW
//   - an A4 24-bit colour page at 300 dpi, JPEG in TIFF (saved as LZW by
//     both sides: the engine writes no JPEG strips)
// Four tables: the load alone (ours: TCRaster::CreateFromFile + ReadImage,
// into the engine's rows; libtiff: a TIFFReadScanline loop into one buffer
// of all rows, and for reference its strip reads), the save alone (SaveAs
// against TIFFWriteEncodedStrip, both flushed to the disk: the engine
// always does, a saved file is renamed into place only once it is safe) and
// load + save in one process; and load + save as whole processes against
// tiffcp, the saved files compared by their pixels.
// Every run happens in a child process of its own, so that its peak memory
// (getrusage ru_maxrss) is its own; the time is measured inside the child.
// Prints medians, the peak memory of each side and the ratios ours /
// libtiff; "net" memory leaves out what an idle child already holds, "cpu"
// is the ratio of the children's processor times (user and system), which
// a busy machine disturbs less than the wall times. The
// load average at the start and the end tells how quiet the machine was.
//
//   cmake --preset bench && cmake --build build/bench --target bench_rasterfiles
//   build/bench/bin/bench_rasterfiles [runs] [folder] [page]
// The folder defaults to /dev/shm (else $TMPDIR or /tmp; "-" keeps the
// default); name a folder on a disk to include the flush to the disk in the
// times. With page, only the pages whose names contain it are measured
// (e.g. "A4 300 dpi G4").
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_compare.h"
#include "bench/bench_load.h"
#include "bench/bench_pages.h"
#include "platform/win/module.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

// ---------------------------------------------------------------------------
// Generated pages

struct TGreyPage {
  int Width = 0, Height = 0, Samples = 1;
  std::vector<uint8_t> Pixels;  // Samples bytes per pixel, row after row
};

using TBitPage = bench::TPage;
using bench::PlanPage;
using bench::TextPage;

// A scanned-looking page: paper grey with noise, darker text blocks, a
// photo-like gradient; colour pages tint the channels differently.
TGreyPage ScanPage(int samples) {
  TGreyPage p;
  p.Width = 2480;
  p.Height = 3508;
  p.Samples = samples;
  p.Pixels.resize(static_cast<size_t>(p.Width) * p.Height * samples);
  std::mt19937 rng(3);
  for (int y = 0; y < p.Height; ++y) {
    uint8_t* row = p.Pixels.data() + static_cast<size_t>(y) * p.Width * samples;
    const bool text_line = (y / 40) % 3 == 0 && y > 300 && y < 2400;
    for (int x = 0; x < p.Width; ++x) {
      int v = 235 + static_cast<int>(rng() % 9);
      if (text_line && x > 240 && x < 2240 && ((x / 23) % 4) != 3 && (rng() % 3))
        v = 30 + static_cast<int>(rng() % 40);
      if (y > 2500 && y < 3300 && x > 240 && x < 2240)
        v = (x - 240) * 200 / 2000 + (y - 2500) / 16 + static_cast<int>(rng() % 5);
      for (int s = 0; s < samples; ++s)
        row[x * samples + s] = static_cast<uint8_t>(std::clamp(v - s * 25 * (y > 2500), 0, 255));
    }
  }
  return p;
}

bool WriteScanPage(const std::string& path, const TGreyPage& p, int compression) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.Width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.Height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, p.Samples);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_JPEG) {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    TIFFSetField(t, TIFFTAG_JPEGQUALITY, 75);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  } else {
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, p.Samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  }
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  bool ok = true;
  const size_t line = static_cast<size_t>(p.Width) * p.Samples;
  std::vector<uint8_t> buf(line);
  for (int y = 0; ok && y < p.Height; ++y) {
    std::memcpy(buf.data(), p.Pixels.data() + line * static_cast<size_t>(y), line);
    ok = TIFFWriteScanline(t, buf.data(), static_cast<uint32_t>(y)) == 1;
  }
  TIFFClose(t);
  return ok;
}

// ---------------------------------------------------------------------------
// The sides

using bench::ChildParts;
using bench::InChild;
using bench::Median;
using bench::SecondsSince;
using bench::TChildRun;

struct TCase {
  const char* Name;
  std::string Input;
  int OurCompression;         // the engine's TIFF compression word
  uint16_t TheirCompression;  // libtiff's for the output
  bool Bilevel;
  const char* TiffcpCompression = "";  // tiffcp's -c for the same output
  const char* LoadGoal = "-";          // of the load's time and memory ratios
};

// The engine: load the image (part 0), save it as TIFF (part 1) unless
// output is empty.
bool OursOnce(const TCase& c, const std::string& output) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  // The conversion library's switches: colour pages up to 1024 MB in
  // memory, 8-bit rows PackBits-coded.
  engine.RasterSettings.MaxColorMB = 1024;
  engine.RasterSettings.Pack8BitRows = true;
  const auto t0 = std::chrono::steady_clock::now();
  std::unique_ptr<TCRaster> r = TCRaster::CreateFromFile(engine, c.Input);
  if (r->FStatus != 1 || r->ReadImage() != 1) return false;
  ChildParts()[0] = SecondsSince(t0);
  if (output.empty()) return true;
  const auto t1 = std::chrono::steady_clock::now();
  TiffSaveState(engine).TiffTargetPage = kTiffNewFile;
  const bool saved = SaveAs(*r, output, kSignatureTiff, c.OurCompression, nullptr, nullptr) == 1;
  ChildParts()[1] = SecondsSince(t1);
  return saved;
}

// libtiff's scanline loop: every row read with TIFFReadScanline into one
// buffer of the image's rows (part 0).
bool ScanlinesOnce(const TCase& c) {
  const auto t0 = std::chrono::steady_clock::now();
  TIFF* in = TIFFOpen(c.Input.c_str(), "r");
  if (!in) return false;
  uint32_t h = 0;
  uint16_t compression = 1;
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetField(in, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_JPEG) TIFFSetField(in, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  const tmsize_t line = TIFFScanlineSize(in);
  std::vector<uint8_t> image(static_cast<size_t>(line) * h);
  bool ok = true;
  for (uint32_t y = 0; ok && y < h; ++y)
    ok = TIFFReadScanline(in, image.data() + static_cast<size_t>(line) * y, y) == 1;
  TIFFClose(in);
  ChildParts()[0] = SecondsSince(t0);
  return ok;
}

// libtiff: the decoded image into memory, then written with the same tags
// (one strip for Group 4, 16 rows per strip otherwise) and flushed to the
// disk (TIFFFlush, then fsync of its file), as the engine syncs the file
// it renames into place: libtiff's save with its fsync is the fair
// reference of the save rows, so no second one is needed.
bool TheirsOnce(const TCase& c, const std::string& output) {
  const auto t0 = std::chrono::steady_clock::now();
  TIFF* in = TIFFOpen(c.Input.c_str(), "r");
  if (!in) return false;
  uint32_t w = 0, h = 0;
  uint16_t bits = 1, samples = 1, photometric = 0, compression = 1;
  float xres = 0, yres = 0;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(in, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(in, TIFFTAG_XRESOLUTION, &xres);
  TIFFGetField(in, TIFFTAG_YRESOLUTION, &yres);
  if (compression == COMPRESSION_JPEG) {
    // decoded to RGB by libtiff's JPEG codec
    TIFFSetField(in, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    photometric = PHOTOMETRIC_RGB;
  }
  const tmsize_t line = TIFFScanlineSize(in);
  std::vector<uint8_t> image(static_cast<size_t>(line) * h);
  bool ok = true;
  const tstrip_t strips = TIFFNumberOfStrips(in);
  tmsize_t at = 0;
  for (tstrip_t s = 0; ok && s < strips; ++s) {
    const tmsize_t n =
        TIFFReadEncodedStrip(in, s, image.data() + at, static_cast<tmsize_t>(image.size()) - at);
    ok = n > 0;
    at += n;
  }
  TIFFClose(in);
  if (!ok) return false;
  ChildParts()[0] = SecondsSince(t0);
  const auto t1 = std::chrono::steady_clock::now();

  TIFF* out = TIFFOpen(output.c_str(), "w");
  if (!out) return false;
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(out, TIFFTAG_COMPRESSION, c.TheirCompression);
  const uint32_t rows_per_strip = c.TheirCompression == COMPRESSION_CCITTFAX4 ? h : 16;
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
  TIFFSetField(out, TIFFTAG_XRESOLUTION, xres);
  TIFFSetField(out, TIFFTAG_YRESOLUTION, yres);
  TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  for (uint32_t row = 0; ok && row < h; row += rows_per_strip) {
    const uint32_t n = std::min(rows_per_strip, h - row);
    ok = TIFFWriteEncodedStrip(out, row / rows_per_strip,
                               image.data() + static_cast<size_t>(line) * row,
                               static_cast<tmsize_t>(line) * n) >= 0;
  }
  ok = TIFFFlush(out) == 1 && ok;
  ok = fsync(TIFFFileno(out)) == 0 && ok;
  TIFFClose(out);
  ChildParts()[1] = SecondsSince(t1);
  return ok;
}

long FileKb(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n / 1024;
}

// Median times of the parts of a series of runs and the highest peak.
struct TSeries {
  std::vector<double> Total, Load, Save, Cpu;
  long MaxRssKb = 0;
  bool Ok = true;
  void Add(const TChildRun& r) {
    Ok = Ok && r.Ok;
    Total.push_back(r.Seconds);
    Load.push_back(r.Parts[0]);
    Save.push_back(r.Parts[1]);
    Cpu.push_back(r.CpuSeconds);
    MaxRssKb = std::max(MaxRssKb, r.MaxRssKb);
  }
  double MedianTotal() const { return Median(Total); }
  double MedianLoad() const { return Median(Load); }
  double MedianSave() const { return Median(Save); }
  double MedianCpu() const { return Median(Cpu); }
};

// The program started again as our side of the whole-process comparison:
// --copy input output compression loads the input and saves it.
int CopyAsProcess(char** argv) {
  TCase c{"copy", argv[2], std::atoi(argv[4]), 0, false};
  return OursOnce(c, argv[3]) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--copy") return CopyAsProcess(argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string folder;
  const std::string only = argc > 3 ? argv[3] : "";
  if (argc > 2 && std::string(argv[2]) != "-") {
    folder = argv[2];
  } else {
    folder = bench::BenchFolder("bench-rasterfiles");
    if (folder.empty()) {
      std::fprintf(stderr, "no temporary folder\n");
      return 1;
    }
  }
  TIFFSetWarningHandler(nullptr);

  std::vector<TCase> cases = {
      {"A4 300 dpi G4", folder + "/a4_g4.tif", 4, COMPRESSION_CCITTFAX4, true, "g4"},
      {"A0 400 dpi G4 plan", folder + "/a0_g4.tif", 4, COMPRESSION_CCITTFAX4, true, "g4"},
      {"A4 300 dpi none", folder + "/a4_none.tif", 1, COMPRESSION_NONE, true, "none"},
      {"A0 400 dpi none plan", folder + "/a0_none.tif", 1, COMPRESSION_NONE, true, "none"},
      {"A4 8-bit LZW", folder + "/a4_grey_lzw.tif", 5, COMPRESSION_LZW, false, "lzw",
       "time <= 1.0"},
      {"A4 24-bit JPEG", folder + "/a4_rgb_jpeg.tif", 5, COMPRESSION_LZW, false, "lzw",
       "time <= 1.0, mem <= 1.2"},
  };
  // The inputs are made in a child, so that this process stays small and
  // the children it forks start from the same footprint.
  const TChildRun made = InChild([&] {
    const bench::TPage text = TextPage(), plan = PlanPage();
    return bench::WritePage(cases[0].Input, text, 300) &&
           bench::WritePage(cases[1].Input, plan, 400) &&
           bench::WritePage(cases[2].Input, text, 300, COMPRESSION_NONE) &&
           bench::WritePage(cases[3].Input, plan, 400, COMPRESSION_NONE) &&
           WriteScanPage(cases[4].Input, ScanPage(1), COMPRESSION_LZW) &&
           WriteScanPage(cases[5].Input, ScanPage(3), COMPRESSION_JPEG);
  });
  if (!made.Ok) {
    std::fprintf(stderr, "could not write the input pages to %s\n", folder.c_str());
    return 1;
  }
  const long base = bench::IdleChildKb();
  std::printf("%s, median of %d runs; memory = peak resident set (idle child %ld KB)\n",
              folder.c_str(), runs, base);

  struct TResult {
    TSeries Ours, Theirs, OurLoad, Scanlines;
  };
  std::vector<TResult> results(cases.size());
  bool failed = false;
  const std::string our_out = folder + "/ours.tif", their_out = folder + "/theirs.tif";
  std::vector<long> our_file_kb(cases.size()), their_file_kb(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    TResult& res = results[i];
    if (std::string(c.Name).find(only) == std::string::npos) {
      res.Ours.Ok = res.Theirs.Ok = res.OurLoad.Ok = res.Scanlines.Ok = false;
      continue;
    }
    // The sides take turns run by run, so that a busy moment of the machine
    // falls on both.
    for (int r = 0; r < runs; ++r) {
      res.OurLoad.Add(InChild([&] { return OursOnce(c, std::string()); }));
      res.Scanlines.Add(InChild([&] { return ScanlinesOnce(c); }));
      res.Ours.Add(InChild([&] { return OursOnce(c, our_out); }));
      res.Theirs.Add(InChild([&] { return TheirsOnce(c, their_out); }));
    }
    our_file_kb[i] = FileKb(our_out);
    their_file_kb[i] = FileKb(their_out);
    if (!(res.Ours.Ok && res.Theirs.Ok && res.OurLoad.Ok && res.Scanlines.Ok)) {
      std::printf("%-20s failed (ours %s, libtiff %s)\n", c.Name,
                  res.Ours.Ok && res.OurLoad.Ok ? "ok" : "failed",
                  res.Theirs.Ok && res.Scanlines.Ok ? "ok" : "failed");
      failed = true;
    }
  }
  const auto net = [base](long ours, long theirs) {
    return theirs > base ? double(std::max(0L, ours - base)) / double(theirs - base) : 0.0;
  };

  std::printf(
      "\nload: the image into memory (ours: TCRaster::CreateFromFile + ReadImage; libtiff: "
      "TIFFReadScanline of every row into one buffer; strips: TIFFReadEncodedStrip)\n");
  std::printf("%-20s %9s %9s %6s %9s | %6s | %9s %9s %6s %6s | %s\n", "page", "ours ms", "scanl ms",
              "time", "strips ms", "cpu", "ours KB", "scanl KB", "mem", "net", "goal");
  for (size_t i = 0; i < cases.size(); ++i) {
    const TResult& r = results[i];
    if (!r.OurLoad.Ok || !r.Scanlines.Ok) continue;
    const double lo = r.OurLoad.MedianLoad(), ls = r.Scanlines.MedianLoad();
    std::printf("%-20s %9.1f %9.1f %6.2f %9.1f | %6.2f | %9ld %9ld %6.2f %6.2f | %s\n",
                cases[i].Name, lo * 1e3, ls * 1e3, lo / ls, r.Theirs.MedianLoad() * 1e3,
                r.OurLoad.MedianCpu() / r.Scanlines.MedianCpu(), r.OurLoad.MaxRssKb,
                r.Scanlines.MaxRssKb, double(r.OurLoad.MaxRssKb) / double(r.Scanlines.MaxRssKb),
                net(r.OurLoad.MaxRssKb, r.Scanlines.MaxRssKb), cases[i].LoadGoal);
  }

  std::printf(
      "\nsave: the loaded image as TIFF, flushed to the disk (ours: SaveAs; libtiff: "
      "TIFFWriteEncodedStrip of the strip-read buffer)\n");
  std::printf("%-20s %9s %9s %6s %5s | %s\n", "page", "ours ms", "lib ms", "time", "goal",
              "file KB in / ours / libtiff");
  for (size_t i = 0; i < cases.size(); ++i) {
    const TResult& r = results[i];
    if (!r.Ours.Ok || !r.Theirs.Ok) continue;
    const double so = r.Ours.MedianSave(), st = r.Theirs.MedianSave();
    std::printf("%-20s %9.1f %9.1f %6.2f %5s | %ld / %ld / %ld%s\n", cases[i].Name, so * 1e3,
                st * 1e3, so / st, "<=1.0", FileKb(cases[i].Input), our_file_kb[i],
                their_file_kb[i], cases[i].Bilevel ? "" : "  (saved as LZW)");
  }

  std::printf("\nload + save in one process\n");
  std::printf("%-20s %9s %9s %6s %5s | %9s %9s %6s %6s\n", "page", "ours ms", "lib ms", "time",
              "goal", "ours KB", "lib KB", "mem", "net");
  for (size_t i = 0; i < cases.size(); ++i) {
    const TResult& r = results[i];
    if (!r.Ours.Ok || !r.Theirs.Ok) continue;
    const double mo = r.Ours.MedianTotal(), mt = r.Theirs.MedianTotal();
    std::printf("%-20s %9.1f %9.1f %6.2f %5s | %9ld %9ld %6.2f %6.2f\n", cases[i].Name, mo * 1e3,
                mt * 1e3, mo / mt, "<=1.0", r.Ours.MaxRssKb, r.Theirs.MaxRssKb,
                double(r.Ours.MaxRssKb) / double(r.Theirs.MaxRssKb),
                net(r.Ours.MaxRssKb, r.Theirs.MaxRssKb));
  }
  // Whole processes: this program started again to load and save the page
  // against tiffcp doing the same, the saved files compared by pixels.
  std::printf(
      "\nload + save as whole processes (ours: this program --copy; tiffcp -c as the same "
      "compression), the saved files compared by their pixels\n");
  std::printf("%-20s %9s %9s %6s %6s | %s\n", "page", "ours ms", "tiffcp ms", "time", "cpu",
              "pixels");
  const std::string self = GetProgramPath();
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    if (std::string(c.Name).find(only) == std::string::npos) continue;
    std::vector<double> wall_o, wall_t, cpu_o, cpu_t;
    bool ok = true;
    for (int r = 0; r < runs; ++r) {
      const TChildRun o =
          bench::RunTool({self, "--copy", c.Input, our_out, std::to_string(c.OurCompression)});
      const TChildRun t =
          bench::RunTool({"/usr/bin/tiffcp", "-c", c.TiffcpCompression, c.Input, their_out});
      ok &= o.Ok && t.Ok;
      wall_o.push_back(o.Seconds);
      wall_t.push_back(t.Seconds);
      cpu_o.push_back(o.CpuSeconds);
      cpu_t.push_back(t.CpuSeconds);
    }
    if (!ok) {
      std::printf("%-20s failed\n", c.Name);
      failed = true;
      continue;
    }
    const int largest = bench::LargestDifference(our_out, their_out);
    failed |= largest < 0 || (c.Bilevel && largest != 0);
    std::printf("%-20s %9.1f %9.1f %6.2f %6.2f | %s\n", c.Name, Median(wall_o) * 1e3,
                Median(wall_t) * 1e3, Median(wall_o) / Median(wall_t),
                Median(cpu_o) / Median(cpu_t),
                largest < 0    ? "DIFFERENT SIZES OR UNREADABLE"
                : largest == 0 ? "equal"
                               : ("differ by up to " + std::to_string(largest)).c_str());
  }
  if (argc <= 2 || std::string(argv[2]) == "-") {
    for (const TCase& c : cases) std::remove(c.Input.c_str());
    std::remove(our_out.c_str());
    std::remove(their_out.c_str());
    rmdir(folder.c_str());
  }
  return failed ? 1 : 0;
}
