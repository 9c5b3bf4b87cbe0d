// Benchmark of recognition's vectoriser and skew measurement against public
// tools on the same generated pages:
//   - vectorising the A0 plan at 400 dpi (lines, arcs and circles, joined
//     and met at their intersections) against `potrace` on the same bitmap,
//     which traces outlines rather than centre lines: a reference for the
//     work of one pass over the ink; and the same vectorising of the plan
//     tiled 2 and 4 times, to show how the cost grows with the ink;
//   - the skew measurement of an A4 text page at 300 dpi turned by 1.5
//     degrees (the editor's alignment: the lines around the middle half,
//     then the text rows) against ImageMagick's `-deskew 40%`, with the
//     angles both find.
// Usage: bench_vectorise [runs] [potrace runs]
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "bench/bench_pages.h"
#include "bench/bench_summary.h"
#include "platform/win/process.h"
#include "platform/win/shell_folders.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/straightening.h"
#include "rasterctl/recognition/vectorise_commands.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

using bench::InChild;
using bench::RunTool;
using bench::TChildRun;
using bench::TSummary;

// The page repeated across and down.
bench::TPage Tiled(const bench::TPage& page, int across, int down) {
  bench::TPage t = bench::Blank(page.Name, page.Width * across, page.Height * down);
  for (int ty = 0; ty < down; ++ty)
    for (int y = 0; y < page.Height; ++y) {
      const uint8_t* src = page.Bits.data() + page.Stride * static_cast<size_t>(y);
      for (int tx = 0; tx < across; ++tx)
        for (int x = 0; x < page.Width; ++x)
          if (!(src[x >> 3] & (0x80 >> (x & 7))))
            t.Black(tx * page.Width + x, ty * page.Height + y);
    }
  return t;
}

// The page as a binary PBM (1 = black), potrace's input.
bool WritePbm(const std::string& path, const bench::TPage& p) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P4\n%d %d\n", p.Width, p.Height);
  std::vector<uint8_t> row(p.Stride);
  bool ok = true;
  for (int y = 0; ok && y < p.Height; ++y) {
    const uint8_t* src = p.Bits.data() + p.Stride * static_cast<size_t>(y);
    for (size_t i = 0; i < p.Stride; ++i) row[i] = static_cast<uint8_t>(~src[i]);
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  return std::fclose(f) == 0 && ok;
}

std::unique_ptr<TCRaster> Load(TRasterEngine& engine, const std::string& file) {
  auto r = TCRaster::CreateFromFile(engine, file);
  if (r->FStatus != 1 || r->ReadImage() != 1) return nullptr;
  return r;
}

// One vectorising run: load (part 0), vectorise (part 1), the element count
// (part 2).
bool VectoriseOnce(const std::string& file) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  StartRecognition(engine);
  ResetVectorizeOptions(engine.RasterSettings.Vectorize);
  engine.RasterSettings.Vectorize.Intensive = false;
  auto t = std::chrono::steady_clock::now();
  std::unique_ptr<TCRaster> r = Load(engine, file);
  if (!r) return false;
  bench::ChildParts()[0] = bench::SecondsSince(t);
  t = std::chrono::steady_clock::now();
  TVecList vectors(engine);
  const int32_t status =
      VectorizeRaster(*r, vectors, nullptr, TRasterProgress(), false, true, false, vectors.Texts);
  bench::ChildParts()[1] = bench::SecondsSince(t);
  bench::ChildParts()[2] = vectors.Count();
  rmdir(GetPrivateTempFolder().c_str());
  return status == 1 && vectors.Count() > 0;
}

// One skew measurement as the editor's alignment makes it: load (part 0),
// measure (part 1), the angle (part 2).
bool SkewOnce(const std::string& file) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  StartRecognition(engine);
  auto t = std::chrono::steady_clock::now();
  std::unique_ptr<TCRaster> r = Load(engine, file);
  if (!r) return false;
  bench::ChildParts()[0] = bench::SecondsSince(t);
  t = std::chrono::steady_clock::now();
  const int32_t w = r->GetWidth(), h = r->GetHeight();
  const TRect middle{w / 4, h / 4, w * 3 / 4, h * 3 / 4};
  double angle = DetectSkew(*r, nullptr, &middle, 5.0);
  if (angle > 65534) angle = DetectSkewFromText(*r, nullptr);
  bench::ChildParts()[1] = bench::SecondsSince(t);
  bench::ChildParts()[2] = angle;
  rmdir(GetPrivateTempFolder().c_str());
  return angle < 65534;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int tool_runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string folder = bench::BenchFolder("bench-vectorise");
  if (folder.empty()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  TIFFSetWarningHandler(nullptr);
  const std::string convert = bench::PeerPath("/usr/bin/convert-im6.q16");

  // --- Vectorising the plan -----------------------------------------------------
  const bench::TPage plan = bench::PlanPage();
  const std::string plan_tif = folder + "/plan.tif", plan_pbm = folder + "/plan.pbm";
  if (!bench::WritePage(plan_tif, plan, 400) || !WritePbm(plan_pbm, plan)) {
    std::fprintf(stderr, "could not write the plan to %s\n", folder.c_str());
    return 1;
  }
  std::printf("%s (%d x %d), median of %d runs (potrace %d)\n", plan.Name, plan.Width, plan.Height,
              runs, tool_runs);
  const TSummary ours =
      bench::Summarise([&] { return InChild([&] { return VectoriseOnce(plan_tif); }); }, runs);
  if (ours.Ok)
    std::printf(
        "%-30s ours %8.1f ms (load %.1f, vectorise %.1f; cpu %.1f)  %8ld KB, %.0f elements\n",
        "vectorise", ours.Seconds * 1e3, ours.Parts[0] * 1e3, ours.Parts[1] * 1e3,
        ours.CpuSeconds * 1e3, ours.MaxRssKb, ours.Parts[2]);
  else
    bench::PrintOurs("vectorise", ours);
  const TSummary potrace = bench::Summarise(
      [&] {
        return RunTool({"/usr/bin/potrace", "-b", "svg", "-o", folder + "/plan.svg", plan_pbm});
      },
      tool_runs);
  bench::PrintTheirs("potrace", ours, potrace);
  std::remove((folder + "/plan.svg").c_str());

  // The same plan tiled: the cost against the ink.
  const struct { int across, down; } tilings[] = {{2, 1}, {2, 2}};
  for (const auto& tiling : tilings) {
    const std::string file = folder + "/tiled.tif";
    if (!bench::WritePage(file, Tiled(plan, tiling.across, tiling.down), 400)) continue;
    const int factor = tiling.across * tiling.down;
    const TSummary tiled =
        bench::Summarise([&] { return InChild([&] { return VectoriseOnce(file); }); }, runs);
    if (tiled.Ok && ours.Ok)
      std::printf(
          "%-30s ours %8.1f ms (vectorise %.1f; cpu %.1f)  %8ld KB, %.0f elements; "
          "vectorise %.2f x the plan's\n",
          (std::to_string(factor) + " x the plan").c_str(), tiled.Seconds * 1e3,
          tiled.Parts[1] * 1e3, tiled.CpuSeconds * 1e3, tiled.MaxRssKb, tiled.Parts[2],
          tiled.Parts[1] / ours.Parts[1]);
    else
      bench::PrintOurs("tiled plan", tiled);
    std::remove(file.c_str());
  }

  // --- The skew of a text page ----------------------------------------------------
  const std::string page_tif = folder + "/page.tif";
  {
    TRasterEngine engine;
    engine.SilentMessages = true;
    const std::string straight = folder + "/straight.tif";
    if (!bench::WritePage(straight, bench::TextPage(), 300)) return 1;
    std::unique_ptr<TCRaster> r = Load(engine, straight);
    TMonoResampleArguments turn;
    turn.Angle = -1.5;
    if (!r ||
        ApplyMonoFunction(*r, kMonoSmallAngle, 0, 0, nullptr, nullptr, nullptr, {}, "", nullptr,
                          &turn) != 1 ||
        WriteTiff(*r, page_tif, 4, nullptr) != 1) {
      std::fprintf(stderr, "could not write the text page\n");
      return 1;
    }
    std::remove(straight.c_str());
  }
  std::printf("A4 300 dpi text page turned by 1.5 degrees, median of %d runs\n", runs);
  const TSummary skew =
      bench::Summarise([&] { return InChild([&] { return SkewOnce(page_tif); }); }, runs);
  if (skew.Ok)
    std::printf("%-30s ours %8.1f ms (load %.1f, measure %.1f; cpu %.1f)  %8ld KB, angle %.3f\n",
                "skew measurement", skew.Seconds * 1e3, skew.Parts[0] * 1e3, skew.Parts[1] * 1e3,
                skew.CpuSeconds * 1e3, skew.MaxRssKb, skew.Parts[2]);
  else
    bench::PrintOurs("skew measurement", skew);
  const TSummary deskew = bench::Summarise(
      [&] {
        return RunTool(
            {convert, page_tif, "-deskew", "40%", "-format", "%[deskew:angle]", "info:"});
      },
      tool_runs);
  bench::PrintTheirs("convert", skew, deskew);
  std::printf("%30s %-10s angle %.3f (the page needs 1.500)\n", "", "convert",
              bench::MagickDeskewAngle(convert, page_tif));
  for (const std::string& f : {plan_tif, plan_pbm, page_tif}) std::remove(f.c_str());
  rmdir(folder.c_str());
  return bench::SummaryFailed() ? 1 : 0;
}
