// The start of the two programs with a window of their own, as a user
// starts them: whole processes of bin/mero and bin/zevraster on the
// offscreen platform, each in a fresh home, from the start to their main
// window shown (no document in it), then closed. The windows are watched
// by the driver library of the raster program's tests (zevraster_driver.so,
// preloaded), which notes the clock once the main window is drawn. Beside
// it stand the whole process's wall and processor time and its peak
// resident memory (VmHWM). Neither program opens the web engine before a
// document is shown, so these are the figures of a Qt program of their
// size; no public tool starts the same windows, so they are the programs'
// own. Prints each round, the minimum and maximum, and the load average at
// the start and the end; pin it (taskset -c) on a shared machine.
//
//   cmake --preset bench && cmake --build build/bench --target bench_program_start
//   taskset -c 6,7 build/bench/bin/bench_program_start [rounds]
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
#include "platform/win/module.h"

namespace {

namespace fs = std::filesystem;

void Print(const char* what, const std::vector<double>& values, const char* unit) {
  if (values.empty()) return;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  std::printf("  %-34s", what);
  for (double v : values) std::printf(" %7.0f", v);
  std::printf("   %s, %.0f-%.0f\n", unit, *lo, *hi);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string bin = GetProgramFolder();
  const std::string driver = fs::path(bin).parent_path().string() + "/tests/zevraster_driver.so";
  struct TProgram {
    const char* name;
    const char* window;
  };
  const TProgram programs[] = {{"mero", "MainFrame"}, {"zevraster", "Form1"}};
  for (const TProgram& program : programs) {
    const std::string path = bin + '/' + program.name;
    for (const std::string& needed : {path, driver}) {
      if (!fs::exists(needed)) {
        std::printf("%s is missing (build mero, zevraster and zevraster_driver)\n", needed.c_str());
        return 1;
      }
    }
  }
  std::printf("load average at the start: %s\n", bench::LoadAverage().c_str());
  const std::string folder = bench::BenchFolder("bench_program_start");
  bool failed = false;
  for (const TProgram& program : programs) {
    std::vector<double> shown, wall, cpu, peak;
    for (int i = 0; i < rounds; ++i) {
      const bench::TDrivenRun r = bench::RunDriven(
          {bin + '/' + program.name}, driver, folder,
          {std::string("wait ") + program.window, "stamp", std::string("close ") + program.window});
      if (!r.Run.Ok || r.Stamps.size() != 1) {
        failed = true;
        continue;
      }
      shown.push_back(r.Stamps[0]);
      wall.push_back(r.Run.Seconds * 1e3);
      cpu.push_back(r.Run.CpuSeconds * 1e3);
      peak.push_back(static_cast<double>(r.Run.MaxRssKb) / 1024.0);
    }
    std::printf("%s\n", program.name);
    Print("main window shown", shown, "ms");
    Print("whole process, to its end", wall, "ms");
    Print("processor time of the process", cpu, "ms");
    Print("peak resident memory", peak, "MiB");
  }
  std::printf("\nload average at the end: %s\n", bench::LoadAverage().c_str());
  fs::remove_all(folder);
  if (failed) std::printf("a round failed: the program did not end by itself or noted nothing\n");
  return failed ? 1 : 0;
}
