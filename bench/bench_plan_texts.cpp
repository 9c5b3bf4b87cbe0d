// Benchmark of the vectoriser with its texts on a floor plan that nobody
// here drew by hand: a plan of five rooms with walls, seven door swings
// (leaf and quarter arc, every way round) and dimension texts ("2,00",
// "12,00", "1,50", ...) is written as DXF with python3-ezdxf and drawn by
// ezdxf's drawing add-on (matplotlib) at 200 and 300 dpi and two text
// heights; ImageMagick makes the drawing a G4 TIFF. Our vectoriser reads
// each file with text recognition on, in a forked child. The figures per
// drawing: the dimension and room texts read whole (the text as drawn),
// those read in pieces or not at all, the arcs of a door's radius and the
// full circles (the plan has none), and the time. A text not read whole
// or a door swing that is not an arc fails the benchmark.
//
// Usage: bench_plan_texts
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "bench/bench_text_compare.h"
#include "platform/win/module.h"
#include "platform/win/shell_folders.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/vectorise_commands.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

// The plan: argv 1 the PNG, 2 the resolution, 3 the text height (metres).
const char* const kPlanScript = R"(import sys, math, ezdxf
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
from ezdxf.addons.drawing import RenderContext, Frontend
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
from ezdxf.addons.drawing.properties import LayoutProperties
out, dpi, height = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
doc = ezdxf.new('R2010')
msp = doc.modelspace()
W, H = 12.0, 8.0
def wall(x1, y1, x2, y2, t=0.24):
    msp.add_lwpolyline([(x1, y1), (x2, y2)], dxfattribs={'const_width': t})
wall(0, 0, W, 0); wall(W, 0, W, H); wall(W, H, 0, H); wall(0, H, 0, 0)
wall(5, 0, 5, H, 0.115); wall(0, 4.5, 12, 4.5, 0.115); wall(8.5, 4.5, 8.5, 8, 0.115)
doors = [(1.0, 4.5, 0, 1), (5, 1.0, 90, 1), (5, 5.5, 90, -1), (6.0, 4.5, 0, -1),
         (9.5, 4.5, 180, 1), (8.5, 6.0, 270, 1), (2.0, 0, 0, 1)]
r = 0.9
for (x, y, a, s) in doors:
    b = a + 90 * s
    msp.add_line((x, y), (x + r * math.cos(math.radians(b)), y + r * math.sin(math.radians(b))))
    start, end = (a, b) if s > 0 else (b, a)
    msp.add_arc((x, y), r, start, end)
texts = [('2,00', 1.2, 2.2), ('12,00', 5.6, -0.6), ('1,50', 6.3, 2.5), ('3,75', 9.8, 6.5),
         ('0,90', 2.4, 5.5), ('4,50', 9.6, 2.0), ('Wohnen', 1.2, 6.5), ('Küche', 6.0, 6.4)]
for t, x, y in texts:
    msp.add_text(t, dxfattribs={'height': height}).set_placement((x, y))
fig = plt.figure(figsize=((W + 1) / 2.54, (H + 1.6) / 2.54))
ax = fig.add_axes([0, 0, 1, 1])
lp = LayoutProperties.from_layout(msp)
lp.set_colors('#ffffff')
Frontend(RenderContext(doc), MatplotlibBackend(ax)).draw_layout(msp, finalize=True,
                                                                layout_properties=lp)
fig.savefig(out, dpi=dpi, facecolor='white')
)";

const std::vector<std::string> kTexts = {"2,00", "12,00", "1,50",   "3,75",
                                         "0,90", "4,50",  "Wohnen", "Küche"};
constexpr int kDoors = 7;

// Ours in a child: part 0 the texts read whole, 1 the swings read as arcs,
// 2 the circles, 3 the vectorising time; the texts to Out.
bool VectoriseOnce(const std::string& library, const std::string& file, const std::string& out) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  StartRecognition(engine);
  engine.LibraryFolder = library;
  ResetVectorizeOptions(engine.RasterSettings.Vectorize);
  engine.RasterSettings.Vectorize.Intensive = false;
  auto r = TCRaster::CreateFromFile(engine, file);
  if (r->FStatus != 1 || r->ReadImage() != 1) return false;
  const auto t = std::chrono::steady_clock::now();
  TVecList found(engine);
  if (VectorizeRaster(*r, found, nullptr, {}, true, true, false, found.Texts) != 1) return false;
  bench::ChildParts()[3] = bench::SecondsSince(t);
  std::multiset<std::string> read;
  std::ofstream texts(out);
  for (int32_t i = 0; i < found.Texts.Count(); ++i) {
    read.insert(found.Texts.GetText(i)->Text);
    texts << found.Texts.GetText(i)->Text << "\n";
  }
  int whole = 0;
  for (const std::string& s : kTexts) whole += read.count(s) > 0;
  // The plan's only arcs are the swings: those of the common radius (the
  // median's, within 8 %) that sweep a quarter (within a fifth of it).
  std::vector<double> radii;
  int circles = 0;
  for (int32_t i = 0; i < found.Count(); ++i) {
    const TVec& v = *found.GetVec(i);
    if (v.IsCircle()) ++circles;
    if (!v.IsLine() && !v.IsCircle() && v.D > 10) radii.push_back(v.D);
  }
  int arcs = 0;
  if (!radii.empty()) {
    std::nth_element(radii.begin(), radii.begin() + long(radii.size() / 2), radii.end());
    const double radius = radii[radii.size() / 2];
    for (int32_t i = 0; i < found.Count(); ++i) {
      const TVec& v = *found.GetVec(i);
      if (v.IsLine() || v.IsCircle() || std::fabs(v.D - radius) > 0.08 * radius) continue;
      arcs += std::fabs(v.Length() - 3.14159265358979 / 2 * v.D) < 0.2 * v.Length();
    }
  }
  bench::ChildParts()[0] = whole;
  bench::ChildParts()[1] = arcs;
  bench::ChildParts()[2] = circles;
  rmdir(GetPrivateTempFolder().c_str());
  return true;
}

}  // namespace

int main() {
  const std::string folder = bench::BenchFolder("bench-plan-texts");
  if (folder.empty()) return 1;
  TIFFSetWarningHandler(nullptr);
  const std::string python = bench::PeerPath("/usr/bin/python3");
  const std::string convert = bench::PeerPath("/usr/bin/convert-im6.q16");
  const std::string library = GetProgramFolder() + "/";
  const std::string script = folder + "/plan.py";
  std::ofstream(script) << kPlanScript;
  bool failed = false;
  int all_texts = 0, all_whole = 0, all_arcs = 0, all_circles = 0;
  for (int dpi : {200, 300})
    for (double height : {0.25, 0.35}) {
      const std::string png = folder + "/plan.png", tif = folder + "/plan.tif";
      const std::string out = folder + "/texts.txt";
      const bench::TChildRun drawn =
          bench::RunTool({python, script, png, std::to_string(dpi), std::to_string(height)});
      if (!drawn.Ok) {
        std::printf("python3-ezdxf could not draw the plan (python3-ezdxf, python3-matplotlib)\n");
        return 1;
      }
      if (!bench::RunTool({convert, png, "-colorspace", "gray", "-threshold", "60%", "-type",
                           "bilevel", "-density", std::to_string(dpi), "-units", "PixelsPerInch",
                           "-compress", "group4", tif})
               .Ok)
        return 1;
      const bench::TChildRun run = bench::InChild([&] { return VectoriseOnce(library, tif, out); });
      if (!run.Ok) {
        std::printf("our vectoriser failed on the plan at %d dpi\n", dpi);
        return 1;
      }
      std::string texts = bench::ReadWholeFile(out);
      std::replace(texts.begin(), texts.end(), '\n', '|');
      std::printf(
          "plan at %d dpi, texts %.2f m: %d of %zu texts whole, %d of %d swings as arcs, "
          "%d circles, vectorised in %.0f ms; texts read: %s\n",
          dpi, height, int(run.Parts[0]), kTexts.size(), int(run.Parts[1]), kDoors,
          int(run.Parts[2]), run.Parts[3] * 1e3, texts.c_str());
      all_texts += int(kTexts.size()), all_whole += int(run.Parts[0]);
      all_arcs += int(run.Parts[1]), all_circles += int(run.Parts[2]);
      if (run.Parts[0] < kTexts.size() || run.Parts[1] < kDoors || run.Parts[2] > 0) failed = true;
      for (const std::string& f : {png, tif, out}) std::remove(f.c_str());
    }
  std::printf("all: %d of %d texts whole, %d of %d swings as arcs, %d circles\n", all_whole,
              all_texts, all_arcs, 4 * kDoors, all_circles);
  std::remove(script.c_str());
  rmdir(folder.c_str());
  if (failed) std::printf("FAILED: a text not read whole, a swing not an arc or a circle\n");
  return failed ? 1 : 0;
}
