// The stand-alone raster program as a user starts it, whole processes of
// bin/zevraster on the offscreen platform in a fresh home each:
//   - the time from its start to its main window shown;
//   - with an A0 400 dpi plan (Group 4 TIFF) on its command line, the time
//     to the plan drawn in its editor window, and to the plan drawn whole
//     in the overview window ("&Übersicht").
// The program's windows are watched by the driver library of its tests
// (zevraster_driver.so, preloaded), which notes the clock once the window
// it waits for is drawn. No public tool opens a raster window of its own
// the same way, so these are the program's own figures; the process's whole
// run (start to end after the main window closed) stands beside them.
// Prints each round, the minimum and maximum, and the load average at the
// start and the end.
//
//   cmake --preset bench && cmake --build build/bench --target bench_raster_program
//   build/bench/bin/bench_raster_program [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_driven_run.h"
#include "bench/bench_pages.h"
#include "platform/win/module.h"

namespace {

namespace fs = std::filesystem;

void Print(const char* what, const std::vector<double>& values) {
  if (values.empty()) return;
  double lo = values[0], hi = values[0];
  std::printf("%-44s", what);
  for (double v : values) {
    std::printf(" %7.0f", v);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  std::printf("   ms, %.0f-%.0f ms\n", lo, hi);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string bin = GetProgramFolder();
  const std::string program = bin + "/zevraster";
  const std::string driver = fs::path(bin).parent_path().string() + "/tests/zevraster_driver.so";
  for (const std::string& needed : {program, driver}) {
    if (!fs::exists(needed)) {
      std::printf("%s is missing (build zevraster and zevraster_driver)\n", needed.c_str());
      return 1;
    }
  }
  std::printf("load average at the start: %s\n", bench::LoadAverage().c_str());
  const std::string folder = bench::BenchFolder("bench_raster_program");
  const std::string plan = folder + "/plan_a0.tif";
  if (!bench::WritePage(plan, bench::PlanPage(), 400)) {
    std::printf("cannot write %s\n", plan.c_str());
    return 1;
  }
  std::printf("%s: 13244 x 18724 pixels, Group 4, %lld bytes\n\n", plan.c_str(),
              bench::SizeOf(plan));
  bool failed = false;
  std::vector<double> shown, shownTotal;
  for (int i = 0; i < rounds; ++i) {
    const bench::TDrivenRun r =
        bench::RunDriven({program}, driver, folder, {"wait Form1", "stamp", "close Form1"});
    if (!r.Run.Ok || r.Stamps.size() != 1) {
      failed = true;
      continue;
    }
    shown.push_back(r.Stamps[0]);
    shownTotal.push_back(r.Run.Seconds * 1e3);
  }
  Print("main window shown", shown);
  Print("  (whole process, to its end)", shownTotal);
  std::vector<double> editor, whole, planTotal;
  for (int i = 0; i < rounds; ++i) {
    const bench::TDrivenRun r =
        bench::RunDriven({program, plan}, driver, folder,
                         {"wait Form1", "waiteditor plan_a0", "stamp", "click Uebersicht1",
                          "wait MainMenu2", "stamp", "close Form1"});
    if (!r.Run.Ok || r.Stamps.size() != 2) {
      failed = true;
      continue;
    }
    editor.push_back(r.Stamps[0]);
    whole.push_back(r.Stamps[1]);
    planTotal.push_back(r.Run.Seconds * 1e3);
  }
  Print("A0 plan drawn in the editor", editor);
  Print("A0 plan drawn whole in the overview window", whole);
  Print("  (whole process, to its end)", planTotal);
  std::printf("\nload average at the end: %s\n", bench::LoadAverage().c_str());
  fs::remove_all(folder);
  if (failed) std::printf("a round failed: the program did not end by itself or noted nothing\n");
  return failed ? 1 : 0;
}
