// Raster operations benchmark: the raster engine's operations against public
// tools on the same generated A0 plan at 400 dpi (bilevel, Group 4 TIFF):
//   - the turn by 90 degrees to the right (RotateRaster90) against
//     `vips rot … d90` and `convert -rotate 90`;
//   - erosion and dilation by one pixel (ErodeDilate) against `convert
//     -morphology Dilate/Erode Square:1` (ImageMagick's morphology works on
//     the bright values: its Dilate is our erosion of the black);
// and the undo step of an A3 colour page at 300 dpi (push of the whole page,
// which goes to the step's private file, and restore): time and bytes on
// disk.
// Every run is a process of its own, so that its peak memory (getrusage
// ru_maxrss) is its own. Both sides load the TIFF, work and save a Group 4
// TIFF as whole processes (ours: this program started again with --op),
// and the pictures they saved are compared pixel by pixel: unlike
// pictures fail the benchmark. Ours is also split into load, operation and
// save (in a forked child). Prints medians, peak memory and the ratios
// ours / theirs of the same run set; the load average at the start and the
// end tells how quiet the machine was.
//
//   cmake --preset bench && cmake --build build/bench --target bench_rasterops
//   build/bench/bin/bench_rasterops [runs] [ImageMagick runs]
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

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
#include "platform/win/shell_folders.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/ops/quarter_turns.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"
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

// The engine: load, run the operation, save as Group 4 TIFF. Parts: load,
// operation, save.
bool OursOnce(const std::string& input, const std::string& output,
              const std::function<int32_t(TCRaster&)>& op) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  auto t = std::chrono::steady_clock::now();
  std::unique_ptr<TCRaster> r = TCRaster::CreateFromFile(engine, input);
  if (r->FStatus != 1 || r->ReadImage() != 1) return false;
  ChildParts()[0] = SecondsSince(t);
  t = std::chrono::steady_clock::now();
  if (op(*r) != 1) return false;
  ChildParts()[1] = SecondsSince(t);
  t = std::chrono::steady_clock::now();
  TiffSaveState(engine).TiffTargetPage = kTiffNewFile;
  const bool saved = SaveAs(*r, output, kSignatureTiff, 4, nullptr, nullptr) == 1;
  ChildParts()[2] = SecondsSince(t);
  return saved;
}

// The undo step of an A3 colour page: parts push seconds, restore seconds,
// bytes of the step's file (size and allocated), image bytes.
bool UndoOnce() {
  TRasterEngine engine;
  engine.SilentMessages = true;
  engine.RasterSettings.MaxColorMB = 1024;
  const int32_t w = 3508, h = 4961;
  auto r = TCRaster::CreateBlank(engine, w, h, 24, 300, 255);
  if (r->FStatus != 2) return false;
  // A scanned-looking page: a gradient with bands of darker "text".
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = r->FRowBuffer.data();
    for (int32_t x = 0; x < w; ++x) {
      const bool ink = (y / 40) % 3 == 0 && ((x / 23) % 4) != 3;
      row[3 * x] = static_cast<uint8_t>(ink ? 40 : 230 + (x + y) % 20);
      row[3 * x + 1] = static_cast<uint8_t>(ink ? 30 : 235 - (y % 16));
      row[3 * x + 2] = static_cast<uint8_t>(ink ? 20 : 240 - (x % 12));
    }
    r->StoreRow(y);
  }
  TFuncList undo(true);
  auto t = std::chrono::steady_clock::now();
  if (undo.Push(*r, nullptr, 0, "Bench", true) <= 0) return false;
  ChildParts()[0] = SecondsSince(t);
  const TRFunc* step = undo.Last();
  struct stat st {};
  if (!step || step->File < 0 || fstat(step->File, &st) != 0) return false;
  ChildParts()[2] = static_cast<double>(st.st_size);
  ChildParts()[3] = static_cast<double>(st.st_blocks) * 512;
  // Change the page, then take it back.
  for (int32_t y = 0; y < h; y += 2) {
    std::memset(r->FRowBuffer.data(), 0, static_cast<size_t>(r->GetRowBytes()));
    r->StoreRow(y);
  }
  t = std::chrono::steady_clock::now();
  if (undo.Undo() != 1) return false;
  ChildParts()[1] = SecondsSince(t);
  r->LoadRow(0);
  const bool restored = r->FRowBuffer[1] == 30;  // row 0 starts with ink
  // The child ends without exit handlers: the private folder goes here.
  rmdir(GetPrivateTempFolder().c_str());
  return restored;
}

// The operations by the names of --op.
std::function<int32_t(TCRaster&)> Operation(const std::string& name) {
  if (name == "turn") return [](TCRaster& r) { return RotateRaster90(r, 2, {}, nullptr); };
  if (name == "erode") return [](TCRaster& r) { return ErodeDilate(r, 1, 0, {}); };
  if (name == "dilate") return [](TCRaster& r) { return ErodeDilate(r, 1 << 16, 0, {}); };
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
  const std::string folder = bench::BenchFolder("bench-rasterops");
  if (folder.empty()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  TIFFSetWarningHandler(nullptr);
  const std::string plan = folder + "/a0_plan.tif", out = folder + "/out.tif";
  const std::string their_out = folder + "/theirs.tif";
  const TChildRun made = InChild([&] { return bench::WritePage(plan, bench::PlanPage(), 400); });
  if (!made.Ok) {
    std::fprintf(stderr, "could not write the plan to %s\n", folder.c_str());
    return 1;
  }
  // ImageMagick's own policy caps the plan's height at 16K pixels and its
  // memory at 256 MB: its runs get a policy of their own with room for it.
  if (FILE* policy = std::fopen((folder + "/policy.xml").c_str(), "w")) {
    std::fputs(
        "<policymap>\n"
        "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
        "  <policy domain=\"resource\" name=\"map\" value=\"4GiB\"/>\n"
        "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
        "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
        "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
        "</policymap>\n",
        policy);
    std::fclose(policy);
    setenv("MAGICK_CONFIGURE_PATH", folder.c_str(), 1);
  }
  std::printf(
      "%s, Group 4 TIFF in %s; median of %d runs (ImageMagick %d); memory = peak "
      "resident set (idle child %ld KB)\n",
      bench::PlanPage().Name, folder.c_str(), runs, magick_runs, bench::IdleChildKb());

  const std::string self = GetProgramPath();
  // Ours: the parts in a forked child, then the whole process that is
  // compared with the tools.
  const auto ours = [&](const char* name, const char* label) {
    PrintOurs(
        label,
        Summarise([&] { return InChild([&] { return OursOnce(plan, out, Operation(name)); }); },
                  runs));
    return bench::OursAsProcess({self, "--op", name, plan, out}, runs);
  };
  // A tool's runs beside ours, its picture compared with ours.
  const auto theirs = [&](const TSummary& our, std::vector<std::string> argv, int n) {
    const std::string name = bench::ToolName(argv.at(0));
    const char* tool = name.c_str();
    const TSummary t = Summarise([&] { return RunTool(argv); }, n);
    PrintTheirs(tool, our, t);
    if (!t.Ok || !our.Ok) return;
    const int largest = bench::LargestDifference(out, their_out);
    if (largest != 0) {
      std::printf("%30s %-10s the pictures differ (%s)\n", "", tool,
                  largest < 0 ? "sizes, or one unreadable"
                              : ("samples by up to " + std::to_string(largest)).c_str());
      bench::SummaryFailed() = true;
    }
    std::remove(their_out.c_str());
  };

  // The turn to the right.
  const TSummary turn = ours("turn", "turn by 90 degrees");
  theirs(turn,
         {"/usr/bin/vips", "rot", plan, their_out + "[compression=ccittfax4,bitdepth=1]", "d90"},
         runs);
  theirs(turn,
         {"/usr/bin/convert-im6.q16", plan, "-rotate", "90", "-compress", "Group4", their_out},
         magick_runs);

  // Erosion and dilation by one pixel.
  const TSummary erode = ours("erode", "erosion by 1 pixel");
  theirs(erode,
         {"/usr/bin/convert-im6.q16", plan, "-morphology", "Dilate", "Square:1", "-compress",
          "Group4", their_out},
         magick_runs);
  const TSummary dilate = ours("dilate", "dilation by 1 pixel");
  theirs(dilate,
         {"/usr/bin/convert-im6.q16", plan, "-morphology", "Erode", "Square:1", "-compress",
          "Group4", their_out},
         magick_runs);

  // The undo step of an A3 colour page.
  const TSummary undo = Summarise([] { return InChild(UndoOnce); }, runs);
  if (undo.Ok) {
    const double image = 3508.0 * 3 * 4961;  // rows of 10524 bytes, no padding
    std::printf(
        "undo step, A3 300 dpi 24-bit: push %.1f ms, restore %.1f ms, file %.1f MB "
        "(%.1f MB allocated, %.2f of the image's %.1f MB), peak %ld KB\n",
        undo.Parts[0] * 1e3, undo.Parts[1] * 1e3, undo.Parts[2] / 1e6, undo.Parts[3] / 1e6,
        undo.Parts[2] / image, image / 1e6, undo.MaxRssKb);
  } else {
    std::printf("undo step failed\n");
    bench::SummaryFailed() = true;
  }
  std::remove(plan.c_str());
  std::remove(out.c_str());
  std::remove((folder + "/policy.xml").c_str());
  rmdir(folder.c_str());
  return bench::SummaryFailed() ? 1 : 0;
}
