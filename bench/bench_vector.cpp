// Vector model benchmark: writing and reading a vector file of 10^6
// elements against cat of a file of the same size, the linking of line
// ends (LinkEndpoints) over 10^4, 10^5 and 10^6 lines, to show that it
// grows linearly with the list, and DXF export and import of 10^6 lines
// against ezdxf writing and reading the same drawing (when python3-ezdxf
// is installed). Prints median times and the ratios, and the time of the
// first read, whose elements take fresh memory.
//
//   cmake --preset bench && cmake --build build/bench --target bench_vector
//   build/bench/bin/bench_vector [runs] [file]
// With "file" only the vector file is measured.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "platform/win/common_test_support.h"
#include "platform/win/process.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/dxf_reader.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

double Seconds(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double Median(const std::function<void()>& f, int runs) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) t.push_back(Seconds(f));
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Polylines of a plan: runs of connected lines in a band of rows, the
// list sorted by top coordinate, largest first, as the vectoriser leaves it.
void FillPlan(TVecList& list, int32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> step(-40, 40);
  const int32_t per_row = 1000;
  double x = 0, y = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (i % 50 == 0) {
      x = (i / 50 % (per_row / 50)) * 4000.0 + 100;
      y = (i / per_row) * 100.0 + 50;
    }
    const double nx = x + 20 + std::abs(step(random)), ny = y + step(random) / 4;
    auto v = TVec::CreateLine(1, x, y, nx, ny, 2);
    v->Chain = i / 50 + 1;
    list.AddVec(std::move(v));
    x = nx, y = ny;
  }
  list.SortByTopDesc();
}

// cat of the file with its output into the file `to` (/dev/null: thrown
// away): the process's standard output points there while cat runs. With
// flush, the copy is also flushed to the disk (fsync) inside the time, as
// our write's file is.
double CatSeconds(const std::string& cat, const std::string& file, const std::string& to,
                  bool flush = false) {
  std::fflush(stdout);
  const int saved = dup(1);
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  dup2(out, 1);
  DWORD code = 1;
  const double t = Seconds([&] {
    RunProgramAndWait({cat, file}, {}, &code);
    if (flush && fsync(out) != 0) code = 1;
  });
  dup2(saved, 1);
  close(saved);
  close(out);
  return code == 0 ? t : -1;
}

double MedianOf(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// ezdxf writes and reads a drawing of the same number of lines; its own
// times (seconds) of the save alone (the drawing built before it, as ours
// is) and of the read go to the output file. False when ezdxf is missing.
bool EzdxfSeconds(const std::string& dxf, const std::string& times, int32_t lines, double& write,
                  double& read) {
  const char* script = R"(
import sys, time, random, ezdxf
path, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
doc = ezdxf.new('R12')
msp = doc.modelspace()
rnd = random.Random(1)
for i in range(n):
    x, y = rnd.uniform(0, 4000), rnd.uniform(0, 4000)
    msp.add_line((x, y), (x + 20, y + 5), dxfattribs={'layer': '01'})
t0 = time.perf_counter()
doc.saveas(path)
t1 = time.perf_counter()
ezdxf.readfile(path)
t2 = time.perf_counter()
open(out, 'w').write('%f %f' % (t1 - t0, t2 - t1))
)";
  DWORD code = 1;
  if (!RunProgramAndWait(
          {bench::PeerPath("/usr/bin/python3"), "-c", script, dxf, times, std::to_string(lines)},
          {}, &code) ||
      code != 0)
    return false;
  FILE* f = std::fopen(times.c_str(), "r");
  if (!f) return false;
  const bool ok = std::fscanf(f, "%lf %lf", &write, &read) == 2;
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  TRasterEngine& engine = RasterEngine();
  test_support::CTempFolder temp("bench-vector");
  const std::string file = temp.File("plan.kmd");
  const std::string cat = bench::PeerPath("/usr/bin/cat");

  TVecList plan(engine);
  FillPlan(plan, 1000000, 1);
  bool ok = true;
  const double write = Median([&] { ok &= plan.SaveVectorFile(file); }, runs);
  TVecList loaded(engine);
  // Reading into an empty list, as the editor and the file browser do.
  std::vector<double> reads;
  int32_t read_count = 0;
  for (int i = 0; i < runs; ++i) {
    auto loaded = std::make_unique<TVecList>(engine);
    reads.push_back(Seconds([&] { ok &= loaded->LoadVectorFile(file, false, true, 1); }));
    read_count = loaded->Count();
  }
  // The first read builds its elements in fresh memory (the later ones
  // reuse those the one before freed).
  const double first_read = reads.front();
  const double read = MedianOf(reads);
  std::vector<double> cat_reads, cat_writes, cat_syncs;
  for (int i = 0; i < runs; ++i) {
    cat_reads.push_back(CatSeconds(cat, file, "/dev/null"));
    std::remove(temp.File("copy.kmd").c_str());
    cat_writes.push_back(CatSeconds(cat, file, temp.File("copy.kmd")));
    std::remove(temp.File("copy.kmd").c_str());
    cat_syncs.push_back(CatSeconds(cat, file, temp.File("copy.kmd"), true));
  }
  const double cat_read = MedianOf(cat_reads), cat_write = MedianOf(cat_writes);
  const double cat_sync = MedianOf(cat_syncs);
  // The floor of every durable write: the same bytes through the safe
  // writer (temporary file, flush to the disk, rename).
  std::string bytes;
  ReadWholeFile(file, bytes);
  const double floor =
      Median([&] { ok &= WriteFileAtomically(temp.File("floor.kmd"), bytes); }, runs);
  if (!ok || read_count != plan.Count() || cat_read <= 0 || cat_write <= 0 || cat_sync <= 0) {
    std::fprintf(stderr, "vector file round trip failed\n");
    return 1;
  }
  std::printf("vector file, 10^6 elements (%.1f MB), median of %d runs\n",
              (4 + 90.0 * plan.Count()) / 1e6, runs);
  std::printf("  write (flushed to the disk)  %8.1f ms   cat into a file %7.1f ms   ratio %5.2f\n",
              write * 1e3, cat_write * 1e3, write / cat_write);
  std::printf(
      "  write (flushed to the disk)  %8.1f ms   cat into a file + fsync %6.1f ms   ratio %5.2f"
      " (goal <= 3.0)\n",
      write * 1e3, cat_sync * 1e3, write / cat_sync);
  std::printf(
      "  write                        %8.1f ms   the same bytes written safely %6.1f ms"
      "   ratio %5.2f\n",
      write * 1e3, floor * 1e3, write / floor);
  std::printf("  read                         %8.1f ms   cat to /dev/null %6.1f ms   ratio %5.2f\n",
              read * 1e3, cat_read * 1e3, read / cat_read);
  std::printf("  first read (fresh memory)    %8.1f ms\n", first_read * 1e3);
  if (argc > 2 && std::string(argv[2]) == "file") return 0;

  std::printf("LinkEndpoints (lines only, tolerance 0.1), median of %d runs\n", runs);
  double previous = 0;
  for (int32_t n : {10000, 100000, 1000000}) {
    TVecList lines(engine);
    FillPlan(lines, n, 2);
    const double t = Median([&] { lines.LinkEndpoints(true, false, 0.1); }, runs);
    int32_t linked = 0;
    for (int32_t i = 0; i < lines.Count(); ++i) linked += lines.GetVec(i)->EndJunction ? 1 : 0;
    std::printf("  %8d lines  %9.2f ms  %7.1f ns per line  %d ends linked", n, t * 1e3, t / n * 1e9,
                linked);
    if (previous > 0) std::printf("  x%.1f for 10x the lines", t / previous);
    std::printf("\n");
    previous = t;
  }

  // DXF of the plan: every element a LINE in world coordinates.
  auto raster = TCRaster::CreateBlank(engine, 40000, 40000, 1, 400, 0);
  TGeoRef georef(engine);
  georef.Init(raster.get(), 0, 2, 1, 1, 100, false);
  const std::string dxf = temp.File("plan.dxf");
  const double dxf_write = Median(
      [&] {
        ok &= plan.ExportDxf(dxf, {0, 0, 40000, 40000}, nullptr, 0, 0, 4, georef) == 1;
      },
      runs);
  int32_t dxf_count = 0;
  const double dxf_read = Median(
      [&] {
        TVecList back(engine);
        ok &= ImportDxf(back, dxf) == 1;
        dxf_count = back.Count();
      },
      runs);
  if (!ok || dxf_count != plan.Count()) {
    std::fprintf(stderr, "DXF round trip failed\n");
    return 1;
  }
  std::printf("DXF, 10^6 lines, median of %d runs\n", runs);
  double ez_write = 0, ez_read = 0;
  if (EzdxfSeconds(temp.File("ezdxf.dxf"), temp.File("ezdxf.txt"), plan.Count(), ez_write,
                   ez_read)) {
    std::printf("  write  %8.1f ms   ezdxf's save %9.1f ms   ratio %5.3f\n", dxf_write * 1e3,
                ez_write * 1e3, dxf_write / ez_write);
    std::printf("  read   %8.1f ms   ezdxf %9.1f ms   ratio %5.3f\n", dxf_read * 1e3, ez_read * 1e3,
                dxf_read / ez_read);
  } else {
    std::printf("  write  %8.1f ms   read %8.1f ms   (python3-ezdxf not installed)\n",
                dxf_write * 1e3, dxf_read * 1e3);
  }
  return 0;
}
