// Raster file benchmark: load a TIFF and save it again, with the raster
// engine (TCRaster::CreateFromFile + ReadImage + SaveAs) and with libtiff
// (the decoded image read into memory through its API, then written with
// the same compression), on four generated pages:
//   - an A4 text page at 300 dpi, Group 4
//   - an A0 plan at 400 dpi, Group 4
//   - an A4 8-bit grey page at 300 dpi, LZW
//   - an A4 24-bit colour page at 300 dpi, JPEG in TIFF (saved as LZW by
//     both sides: the engine writes no JPEG strips)
// Every run happens in a child process of its own, so that its peak memory
// (getrusage ru_maxrss) is its own; the time is measured inside the child.
// Both sides flush their output to the disk before they end (the engine
// always does: a saved file is renamed into place only once it is safe).
// Prints the median time (and its load and save shares, from medians of
// their own) and the peak memory of each side and their ratios ours /
// libtiff; "net" memory leaves out what an idle child already holds.
//
//   cmake --preset bench && cmake --build build/bench --target bench_rasterfiles
//   build/bench/bin/bench_rasterfiles [runs] [folder]
// The folder defaults to /dev/shm (else $TMPDIR or /tmp); name a folder on
// a disk to include the flush to the disk in the times.
#include <sys/resource.h>
#include <sys/wait.h>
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

#include "bench/bench_pages.h"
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

bool WriteBitPage(const std::string& path, const TBitPage& p, double dpi) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.Width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.Height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(p.Height));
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
// The two sides

// Seconds the current child spent loading (set by the job; the rest of its
// time is the save).
double g_load_seconds = 0;

double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct TCase {
  const char* Name;
  std::string Input;
  int OurCompression;         // the engine's TIFF compression word
  uint16_t TheirCompression;  // libtiff's for the output
  bool Bilevel;
};

// The engine: load the image, save it as TIFF.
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
  g_load_seconds = SecondsSince(t0);
  TiffSaveState(engine).TiffTargetPage = kTiffNewFile;
  return SaveAs(*r, output, kSignatureTiff, c.OurCompression, nullptr, nullptr) == 1;
}

// libtiff: the decoded image into memory, then written with the same tags
// (one strip for Group 4, 16 rows per strip otherwise) and flushed.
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
  g_load_seconds = SecondsSince(t0);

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
  return ok;
}

struct TRun {
  double Seconds = 0;
  double LoadSeconds = 0;
  long MaxRssKb = 0;
  bool Ok = false;
};

// One run in a child process: its time (measured in the child) and its peak
// resident memory.
TRun InChild(const std::function<bool()>& job) {
  int fds[2];
  TRun run;
  if (pipe(fds) != 0) return run;
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = job();
    const double msg[3] = {SecondsSince(t0), ok ? 1.0 : 0.0, g_load_seconds};
    ssize_t written = write(fds[1], msg, sizeof msg);
    _exit(written == sizeof msg ? 0 : 1);
  }
  close(fds[1]);
  double msg[3] = {0, 0, 0};
  const bool got = pid > 0 && read(fds[0], msg, sizeof msg) == sizeof msg;
  close(fds[0]);
  int status = 0;
  rusage usage{};
  if (pid > 0) wait4(pid, &status, 0, &usage);
  run.Seconds = msg[0];
  run.LoadSeconds = msg[2];
  run.Ok = got && msg[1] == 1.0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.MaxRssKb = usage.ru_maxrss;
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long FileKb(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  return n / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string folder;
  if (argc > 2) {
    folder = argv[2];
  } else {
    // A memory file system by default: on a disk the flush at the end of
    // each save varies by tens of milliseconds and hides the work itself.
    const char* tmp = std::getenv("TMPDIR");
    std::string root =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp == '/' ? tmp : "/tmp");
    std::string pattern = root + "/bench-rasterfiles-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::fprintf(stderr, "no temporary folder\n");
      return 1;
    }
    folder = pattern;
  }
  TIFFSetWarningHandler(nullptr);

  std::vector<TCase> cases = {
      {"A4 300 dpi G4", folder + "/a4_g4.tif", 4, COMPRESSION_CCITTFAX4, true},
      {"A0 400 dpi G4 plan", folder + "/a0_g4.tif", 4, COMPRESSION_CCITTFAX4, true},
      {"A4 8-bit LZW", folder + "/a4_grey_lzw.tif", 5, COMPRESSION_LZW, false},
      {"A4 24-bit JPEG", folder + "/a4_rgb_jpeg.tif", 5, COMPRESSION_LZW, false},
  };
  // The inputs are made in a child, so that this process stays small and
  // the children it forks start from the same footprint.
  const TRun made = InChild([&] {
    return WriteBitPage(cases[0].Input, TextPage(), 300) &&
           WriteBitPage(cases[1].Input, PlanPage(), 400) &&
           WriteScanPage(cases[2].Input, ScanPage(1), COMPRESSION_LZW) &&
           WriteScanPage(cases[3].Input, ScanPage(3), COMPRESSION_JPEG);
  });
  if (!made.Ok) {
    std::fprintf(stderr, "could not write the input pages to %s\n", folder.c_str());
    return 1;
  }
  std::vector<long> idle;
  for (int i = 0; i < 3; ++i) idle.push_back(InChild([] { return true; }).MaxRssKb);
  const long base = *std::min_element(idle.begin(), idle.end());

  std::printf(
      "load + save in %s, median of %d runs; memory = peak resident set (idle child %ld KB)\n",
      folder.c_str(), runs, base);
  std::printf("%-20s %10s %10s %6s | %15s %15s | %9s %9s %6s %6s | %s\n", "page", "ours ms",
              "libtiff ms", "time", "ours load+save", "lib load+save", "ours KB", "lib KB", "mem",
              "net", "file KB in / ours / libtiff");
  bool failed = false;
  for (const TCase& c : cases) {
    const std::string our_out = folder + "/ours.tif", their_out = folder + "/theirs.tif";
    std::vector<double> ours_t, theirs_t, ours_load, theirs_load;
    long ours_kb = 0, theirs_kb = 0;
    for (int r = 0; r < runs; ++r) {
      const TRun o = InChild([&] { return OursOnce(c, our_out); });
      const TRun t = InChild([&] { return TheirsOnce(c, their_out); });
      if (!o.Ok || !t.Ok) {
        std::printf("%-20s failed (ours %s, libtiff %s)\n", c.Name, o.Ok ? "ok" : "failed",
                    t.Ok ? "ok" : "failed");
        failed = true;
        break;
      }
      ours_t.push_back(o.Seconds);
      theirs_t.push_back(t.Seconds);
      ours_load.push_back(o.LoadSeconds);
      theirs_load.push_back(t.LoadSeconds);
      ours_kb = std::max(ours_kb, o.MaxRssKb);
      theirs_kb = std::max(theirs_kb, t.MaxRssKb);
    }
    if (ours_t.empty()) continue;
    const double mo = Median(ours_t), mt = Median(theirs_t);
    const double net =
        theirs_kb > base ? double(std::max(0L, ours_kb - base)) / double(theirs_kb - base) : 0;
    const double lo = Median(ours_load), lt = Median(theirs_load);
    std::printf(
        "%-20s %10.1f %10.1f %6.2f | %7.1f+%7.1f %7.1f+%7.1f | %9ld %9ld %6.2f %6.2f | "
        "%ld / %ld / %ld%s\n",
        c.Name, mo * 1e3, mt * 1e3, mo / mt, lo * 1e3, (mo - lo) * 1e3, lt * 1e3, (mt - lt) * 1e3,
        ours_kb, theirs_kb, double(ours_kb) / double(theirs_kb), net, FileKb(c.Input),
        FileKb(our_out), FileKb(their_out), c.Bilevel ? "" : "  (saved as LZW)");
  }
  if (argc <= 2) {
    for (const TCase& c : cases) std::remove(c.Input.c_str());
    std::remove((folder + "/ours.tif").c_str());
    std::remove((folder + "/theirs.tif").c_str());
    rmdir(folder.c_str());
  }
  return failed ? 1 : 0;
}
