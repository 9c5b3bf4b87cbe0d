// Medians of a set of child runs for the benchmark programs (TSummary,
// Summarise) and their printing: ours with its parts (load, operation,
// save) and processor time, theirs with the ratios ours / theirs of time,
// processor time and peak memory. A failed run of ours or of a peer marks
// the program's result as failed (SummaryFailed).
#pragma once

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_child.h"

namespace bench {

inline bool& SummaryFailed() {
  static bool failed = false;
  return failed;
}

struct TSummary {
  double Seconds = 0;
  double CpuSeconds = 0;
  std::array<double, kParts> Parts{};
  long MaxRssKb = 0;
  bool Ok = false;
};

inline TSummary Summarise(const std::function<TChildRun()>& once, int runs) {
  TSummary s;
  std::vector<double> total, cpu;
  std::array<std::vector<double>, kParts> parts;
  for (int i = 0; i < runs; ++i) {
    const TChildRun r = once();
    if (!r.Ok) return s;
    total.push_back(r.Seconds);
    cpu.push_back(r.CpuSeconds);
    for (int k = 0; k < kParts; ++k) parts[k].push_back(r.Parts[k]);
    s.MaxRssKb = std::max(s.MaxRssKb, r.MaxRssKb);
  }
  s.Seconds = Median(total);
  s.CpuSeconds = Median(cpu);
  for (int k = 0; k < kParts; ++k) s.Parts[k] = Median(parts[k]);
  s.Ok = true;
  return s;
}

inline void PrintOurs(const char* what, const TSummary& ours) {
  if (!ours.Ok) {
    std::printf("%-30s ours failed\n", what);
    SummaryFailed() = true;
    return;
  }
  std::printf("%-30s ours %8.1f ms (load %.1f, operation %.1f, save %.1f; cpu %.1f)  %8ld KB\n",
              what, ours.Seconds * 1e3, ours.Parts[0] * 1e3, ours.Parts[1] * 1e3,
              ours.Parts[2] * 1e3, ours.CpuSeconds * 1e3, ours.MaxRssKb);
}

inline void PrintTheirs(const char* tool, const TSummary& ours, const TSummary& theirs) {
  if (!theirs.Ok) {
    // A peer that did not run leaves nothing to compare with: the
    // benchmark fails, so that a broken peer command is not read as a
    // result.
    std::printf("%30s %-10s failed or not installed\n", "", tool);
    SummaryFailed() = true;
    return;
  }
  if (!ours.Ok) return;
  std::printf(
      "%30s %-10s %8.1f ms (cpu %.1f) %8ld KB   ours / theirs: time %.2f, cpu %.2f, memory "
      "%.2f\n",
      "", tool, theirs.Seconds * 1e3, theirs.CpuSeconds * 1e3, theirs.MaxRssKb,
      ours.Seconds / theirs.Seconds, ours.CpuSeconds / theirs.CpuSeconds,
      double(ours.MaxRssKb) / double(theirs.MaxRssKb));
}

// Our side as whole processes (this program started again with argv):
// their medians, printed below our parts' line; a failed run marks the
// result as failed.
inline TSummary OursAsProcess(const std::vector<std::string>& argv, int runs) {
  const TSummary process = Summarise([&] { return RunTool(argv); }, runs);
  if (!process.Ok) {
    std::printf("%30s ours as a process failed\n", "");
    SummaryFailed() = true;
  } else {
    std::printf("%30s %-10s %8.1f ms (cpu %.1f) %8ld KB\n", "", "as process", process.Seconds * 1e3,
                process.CpuSeconds * 1e3, process.MaxRssKb);
  }
  return process;
}

}  // namespace bench
