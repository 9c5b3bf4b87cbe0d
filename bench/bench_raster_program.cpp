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
#include "bench/bench_pages.h"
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
  double Total = 0;
  std::vector<double> Stamps;  // milliseconds after the start
};

// One run of the program with the steps; the stamps the driver noted.
TRound RunRound(const std::string& program, const std::string& driver, const std::string& folder,
                const std::vector<std::string>& steps, const std::vector<std::string>& files) {
  TRound round;
  const std::string home = folder + "/home";
  fs::remove_all(home);
  fs::create_directories(home);
  const std::string script = folder + "/steps.txt";
  const std::string stamps = folder + "/stamps.txt";
  fs::remove(stamps);
  {
    std::ofstream out(script);
    for (const std::string& step : steps)
      out << step << (step == "stamp" ? " " + stamps : "") << '\n';
  }
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("ZEVRASTER_DRIVE", script.c_str(), 1);
  setenv("LD_PRELOAD", driver.c_str(), 1);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), files.begin(), files.end());
  const long long start = NowMs();
  const bench::TChildRun run = bench::RunTool(argv);
  unsetenv("LD_PRELOAD");
  unsetenv("ZEVRASTER_DRIVE");
  round.Ok = run.Ok;
  round.Total = run.Seconds * 1e3;
  std::ifstream in(stamps);
  long long stamp = 0;
  while (in >> stamp) round.Stamps.push_back(static_cast<double>(stamp - start));
  return round;
}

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
    const TRound r = RunRound(program, driver, folder, {"wait Form1", "stamp", "close Form1"}, {});
    if (!r.Ok || r.Stamps.size() != 1) {
      failed = true;
      continue;
    }
    shown.push_back(r.Stamps[0]);
    shownTotal.push_back(r.Total);
  }
  Print("main window shown", shown);
  Print("  (whole process, to its end)", shownTotal);
  std::vector<double> editor, whole, planTotal;
  for (int i = 0; i < rounds; ++i) {
    const TRound r = RunRound(program, driver, folder,
                              {"wait Form1", "waiteditor plan_a0", "stamp", "click Uebersicht1",
                               "wait MainMenu2", "stamp", "close Form1"},
                              {plan});
    if (!r.Ok || r.Stamps.size() != 2) {
      failed = true;
      continue;
    }
    editor.push_back(r.Stamps[0]);
    whole.push_back(r.Stamps[1]);
    planTotal.push_back(r.Total);
  }
  Print("A0 plan drawn in the editor", editor);
  Print("A0 plan drawn whole in the overview window", whole);
  Print("  (whole process, to its end)", planTotal);
  std::printf("\nload average at the end: %s\n", bench::LoadAverage().c_str());
  fs::remove_all(folder);
  if (failed) std::printf("a round failed: the program did not end by itself or noted nothing\n");
  return failed ? 1 : 0;
}
