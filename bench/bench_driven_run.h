// One whole run of a program with windows, driven by the driver library of
// the raster program's tests (zevraster_driver.so, preloaded): the steps
// ("wait NAME", "stamp", "close NAME", ...) go to the driver as a script,
// each "stamp" notes the clock once the window waited for is drawn. The
// program runs offscreen in a fresh home below the folder.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_child.h"

namespace bench {

struct TDrivenRun {
  TChildRun Run;
  std::vector<double> Stamps;  // milliseconds after the start
};

inline long long WallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

inline TDrivenRun RunDriven(const std::vector<std::string>& argv, const std::string& driver,
                            const std::string& folder, const std::vector<std::string>& steps) {
  namespace fs = std::filesystem;
  TDrivenRun round;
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
  // The driver's stamps are of the wall clock: so is the start.
  const long long start = WallClockMs();
  round.Run = RunTool(argv);
  unsetenv("LD_PRELOAD");
  unsetenv("ZEVRASTER_DRIVE");
  std::ifstream in(stamps);
  long long stamp = 0;
  while (in >> stamp) round.Stamps.push_back(static_cast<double>(stamp - start));
  return round;
}

}  // namespace bench
