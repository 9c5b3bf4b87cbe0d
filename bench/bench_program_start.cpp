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
#include "platform/win/module.h"

namespace {

namespace fs = std::filesystem;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct TRound {
  bool Ok = false;
  double Shown = 0;  // milliseconds from the start to the window drawn
  bench::TChildRun Run;
};

// One start of the program up to its window NAME shown, then closed.
TRound RunRound(const std::string& program, const std::string& driver, const std::string& folder,
                const std::string& window) {
  TRound round;
  const std::string home = folder + "/home";
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string script = folder + "/steps.txt";
  const std::string stamps = folder + "/stamps.txt";
  fs::remove(stamps);
  {
    std::ofstream out(script);
    out << "wait " << window << "\nstamp " << stamps << "\nclose " << window << '\n';
  }
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("ZEVRASTER_DRIVE", script.c_str(), 1);
  setenv("LD_PRELOAD", driver.c_str(), 1);
  const long long start = NowMs();
  round.Run = bench::RunTool({program});
  unsetenv("LD_PRELOAD");
  unsetenv("ZEVRASTER_DRIVE");
  std::ifstream in(stamps);
  long long stamp = 0;
  round.Ok = round.Run.Ok && static_cast<bool>(in >> stamp);
  round.Shown = static_cast<double>(stamp - start);
  return round;
}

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
      const TRound r = RunRound(bin + '/' + program.name, driver, folder, program.window);
      if (!r.Ok) {
        failed = true;
        continue;
      }
      shown.push_back(r.Shown);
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
