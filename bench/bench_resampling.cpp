// Resampling and painting benchmark: the raster engine against public tools
// on the same generated pages:
//   - the deskew of the A4 300 dpi bilevel text page by 0.7 degrees: the
//     general turn to the turned extent (RotateOrScaleRaster mode 2)
//     against `vips rotate` and `convert -rotate`, and the small-angle turn
//     in place (function code 7), which no peer does, with its parts only;
//   - the turn of the A0 plan by 60 degrees, against `vips rotate` (and
//     `convert -rotate` with its own runs);
//   - the scaling of an A4 300 dpi 24-bit page to half (RotateOrScaleRaster
//     mode 3, nearest pixel) against `vips resize 0.5 --kernel nearest`;
//   - painting the A0 plan at zoom 1/16 into a 1600 x 1000 view (the
//     smoothed view of TRasterPainter) against QImage::scaled(...,
//     Qt::SmoothTransformation) of the part of the plan the view shows,
//     held as a QImage.
// A peer that fails fails the benchmark.
// The file cases load a TIFF, work and save a TIFF on both sides (Group 4
// for bilevel, LZW for colour), every run a whole process (ours: this
// program started again with --op), and the saved pictures are compared:
// the two sides resample in their own ways, so a few samples at edges may
// differ, but a share above the case's bound fails the benchmark. Ours is
// also split into load, operation and save (in a forked child). The
// painting case times only the painting on both sides. Prints medians,
// peak memory and the ratios ours / theirs, with the load average at the
// start and the end.
//
//   cmake --preset bench && cmake --build build/bench --target bench_resampling
//   build/bench/bin/bench_resampling [runs] [ImageMagick runs]
#include <tiffio.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_compare.h"
#include "bench/bench_load.h"
#include "bench/bench_pages.h"
#include "bench/bench_summary.h"
#include "platform/win/module.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/ops/raster_painting.h"
#include "rasterctl/ops/resampling.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

using bench::ChildParts;
using bench::InChild;
using bench::Median;
using bench::PrintOurs;
using bench::PrintTheirs;
using bench::RunTool;
using bench::SecondsSince;
using bench::Summarise;
using bench::TChildRun;
using bench::TSummary;

// Our turns by 0.7 and 60 degrees as the tools' angles (clockwise when
// positive); vips takes the same turn as a positive angle, since its
// command line reads a leading minus as an option.
const char* const kPeerDeskew = "-0.7";
const char* const kPeerTurn = "-60";
const char* const kVipsDeskew = "359.3";
const char* const kVipsTurn = "300";

// Load, operate, save (Group 4 for bilevel, LZW for colour). Parts: load,
// operation, save.
bool OursOnce(const std::string& input, const std::string& output,
              const std::function<int32_t(TCRaster&)>& op) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  engine.RasterSettings.MaxColorMB = 2048;
  auto t = std::chrono::steady_clock::now();
  std::unique_ptr<TCRaster> r = TCRaster::CreateFromFile(engine, input);
  if (r->FStatus != 1 || r->ReadImage() != 1) return false;
  ChildParts()[0] = SecondsSince(t);
  t = std::chrono::steady_clock::now();
  if (op(*r) < 1) return false;
  ChildParts()[1] = SecondsSince(t);
  t = std::chrono::steady_clock::now();
  TiffSaveState(engine).TiffTargetPage = kTiffNewFile;
  const int32_t compression = r->GetBitCount() == 1 ? kCompG4 : kCompLzw;
  const bool saved = SaveAs(*r, output, kSignatureTiff, compression, nullptr, nullptr) == 1;
  ChildParts()[2] = SecondsSince(t);
  return saved;
}

// An A4 300 dpi colour page: a scanned-looking gradient with bands of ink.
bool WriteColourPage(const std::string& path) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  const int w = 2480, h = 3508;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 300.0f);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  bool ok = true;
  for (int y = 0; ok && y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool ink = (y / 40) % 3 == 0 && ((x / 23) % 4) != 3 && x > 200 && x < 2280;
      row[3 * x] = static_cast<uint8_t>(ink ? 20 : 240 - (x % 12));
      row[3 * x + 1] = static_cast<uint8_t>(ink ? 30 : 235 - (y % 16));
      row[3 * x + 2] = static_cast<uint8_t>(ink ? 40 : 230 + (x + y) % 20);
    }
    ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y)) == 1;
  }
  TIFFClose(t);
  return ok;
}

// The painting of the plan at zoom 1/16 into a 1600 x 1000 view; part 1:
// the painting alone.
bool PaintOnce(const std::string& plan) {
  TRasterEngine engine;
  auto r = TCRaster::CreateFromFile(engine, plan);
  if (r->FStatus != 1 || r->ReadImage() != 1) return false;
  TRasterPainter painter;
  const auto t = std::chrono::steady_clock::now();
  const QImage& view = painter.BuildPaintBits(*r, 1.0 / 16, 0, 0, 1599, 999);
  ChildParts()[1] = SecondsSince(t);
  return !view.isNull() && painter.LastSmoothed();
}

// The part of the plan that the view shows, as a QImage scaled smoothly to
// the size of the view's picture of it; part 1: the scaling alone. The
// view of 1600 x 1000 pixels at 1/16 shows the plan's full width and its
// top 16,000 rows.
bool QtScaleOnce(const bench::TPage& page) {
  const int rows = std::min(page.Height, 1000 * 16);
  QImage image(page.Width, rows, QImage::Format_Mono);
  image.setColor(0, qRgb(0, 0, 0));
  image.setColor(1, qRgb(255, 255, 255));
  for (int y = 0; y < rows; ++y) {
    uchar* line = image.scanLine(y);
    const uint8_t* row = page.Bits.data() + page.Stride * static_cast<size_t>(y);
    // 1 = white in the page, index 1 = white in the image.
    std::memcpy(line, row, page.Stride);
  }
  const auto t = std::chrono::steady_clock::now();
  const QImage small = image.scaled((page.Width + 15) / 16, (rows + 15) / 16, Qt::IgnoreAspectRatio,
                                    Qt::SmoothTransformation);
  ChildParts()[1] = SecondsSince(t);
  return !small.isNull();
}

// The turns and the scaling by the names of --op.
std::function<int32_t(TCRaster&)> Operation(const std::string& name) {
  if (name == "deskew-in-place")
    return [](TCRaster& r) {
      TMonoResampleArguments args;
      args.Angle = 0.7;
      return ApplyMonoFunction(r, kMonoSmallAngle, 0, 0, nullptr, nullptr, nullptr, {}, {}, nullptr,
                               &args);
    };
  if (name == "deskew")
    return
        [](TCRaster& r) { return RotateOrScaleRaster(r, kTurnExtent, {}, 1, 1, 0.7, {}, nullptr); };
  if (name == "turn60")
    return
        [](TCRaster& r) { return RotateOrScaleRaster(r, kTurnExtent, {}, 1, 1, 60, {}, nullptr); };
  if (name == "half")
    return [](TCRaster& r) {
      return RotateOrScaleRaster(r, kScaleByFactors, {}, 0.5, 0.5, 0, {}, nullptr);
    };
  return nullptr;
}

// The program started again as our side of the whole-process comparison:
// --op name input output.
int OperationAsProcess(char** argv) {
  const std::function<int32_t(TCRaster&)> op = Operation(argv[2]);
  return op && OursOnce(argv[3], argv[4], op) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--op") return OperationAsProcess(argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int magick_runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const std::string folder = bench::BenchFolder("bench-resampling");
  if (folder.empty()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  TIFFSetWarningHandler(nullptr);
  const std::string text = folder + "/a4_text.tif", plan = folder + "/a0_plan.tif";
  const std::string colour = folder + "/a4_colour.tif";
  const std::string out = folder + "/out.tif";
  const TChildRun made = InChild([&] {
    return bench::WritePage(text, bench::TextPage(), 300) &&
           bench::WritePage(plan, bench::PlanPage(), 400) && WriteColourPage(colour);
  });
  if (!made.Ok) {
    std::fprintf(stderr, "could not write the pages to %s\n", folder.c_str());
    return 1;
  }
  if (FILE* policy = std::fopen((folder + "/policy.xml").c_str(), "w")) {
    std::fputs(
        "<policymap>\n"
        "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
        "  <policy domain=\"resource\" name=\"map\" value=\"16GiB\"/>\n"
        "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
        "  <policy domain=\"resource\" name=\"area\" value=\"2GP\"/>\n"
        "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
        "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
        "</policymap>\n",
        policy);
    std::fclose(policy);
    setenv("MAGICK_CONFIGURE_PATH", folder.c_str(), 1);
  }
  std::printf("files in %s; median of %d runs (ImageMagick %d); memory = peak resident set\n",
              folder.c_str(), runs, magick_runs);

  const std::string self = GetProgramPath();
  const std::string theirs_out = folder + "/theirs.tif";
  // Ours: the parts in a forked child, then the whole process that is
  // compared with the tools.
  const auto parts = [&](const std::string& input, const char* name, const char* label) {
    PrintOurs(
        label,
        Summarise([&] { return InChild([&] { return OursOnce(input, out, Operation(name)); }); },
                  runs));
  };
  const auto ours = [&](const std::string& input, const char* name, const char* label) {
    parts(input, name, label);
    return bench::OursAsProcess({self, "--op", name, input, out}, runs);
  };
  // A tool's runs beside ours, its picture compared with ours: at most
  // Bound of the samples may differ by more than a quarter of the range.
  const auto theirs = [&](const TSummary& our, std::vector<std::string> argv, int n, double bound) {
    const std::string name = bench::ToolName(argv.at(0));
    const char* tool = name.c_str();
    const TSummary t = Summarise([&] { return RunTool(argv); }, n);
    PrintTheirs(tool, our, t);
    if (!t.Ok || !our.Ok) return;
    const double share = bench::ShareOfDifferentSamples(out, theirs_out, 64);
    std::printf("%30s %-10s pictures: ", "", tool);
    if (share < 0 || share > bound) {
      std::printf("UNLIKE (%s)\n",
                  share < 0 ? "extents, or one unreadable"
                            : (std::to_string(share * 100) + " % of the samples differ").c_str());
      bench::SummaryFailed() = true;
    } else {
      std::printf("%.3f %% of the samples differ (bound %.1f %%)\n", share * 100, bound * 100);
    }
    std::remove(theirs_out.c_str());
  };
  // vips writes Group 4 only of a one-bit image, and fills the corners it
  // adds with white as the others do only when told. The tools turn
  // clockwise for a positive angle.
  const std::string g4 = theirs_out + "[compression=ccittfax4,bitdepth=1]";

  // The deskew of the A4 page by 0.7 degrees.
  parts(text, "deskew-in-place", "A4 deskew 0.7 (in place)");
  const TSummary deskew = ours(text, "deskew", "A4 turn 0.7 (extent)");
  theirs(deskew, {"/usr/bin/vips", "rotate", text, g4, kVipsDeskew, "--background", "255"}, runs,
         0.02);
  theirs(deskew,
         {"/usr/bin/convert-im6.q16", text, "-rotate", kPeerDeskew, "+repage", "-monochrome",
          "-compress", "Group4", theirs_out},
         magick_runs, 0.02);

  // The A0 plan by 60 degrees.
  const TSummary turn = ours(plan, "turn60", "A0 plan turn 60");
  theirs(turn, {"/usr/bin/vips", "rotate", plan, g4, kVipsTurn, "--background", "255"}, runs, 0.02);
  theirs(turn,
         {"/usr/bin/convert-im6.q16", plan, "-rotate", kPeerTurn, "+repage", "-monochrome",
          "-compress", "Group4", theirs_out},
         1, 0.02);

  // The A4 colour page to half.
  const TSummary half = ours(colour, "half", "A4 24-bit scale 0.5");
  theirs(half,
         {"/usr/bin/vips", "resize", colour, theirs_out + "[compression=lzw]", "0.5", "--kernel",
          "nearest"},
         runs, 0.02);

  // Painting the plan at 1/16.
  const TSummary paint = Summarise([&] { return InChild([&] { return PaintOnce(plan); }); }, runs);
  const bench::TPage page = bench::PlanPage();
  const TSummary qt = Summarise([&] { return InChild([&] { return QtScaleOnce(page); }); }, runs);
  if (paint.Ok && qt.Ok) {
    std::printf(
        "%-30s ours %8.1f ms, QImage::scaled smooth of the part shown %8.1f ms   ours / "
        "theirs: time %.3f\n",
        "A0 plan painted at 1/16", paint.Parts[1] * 1e3, qt.Parts[1] * 1e3,
        paint.Parts[1] / qt.Parts[1]);
  } else {
    std::printf("painting failed\n");
    bench::SummaryFailed() = true;
  }
  for (const std::string& f : {text, plan, colour, out, theirs_out, folder + "/policy.xml"})
    std::remove(f.c_str());
  rmdir(folder.c_str());
  return bench::SummaryFailed() ? 1 : 0;
}
