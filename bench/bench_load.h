// The load average of the machine at a benchmark's start and at its end,
// printed by every benchmark program: a peer that starts processes slows
// down more on a busy machine than code running in this process, so the
// ratios are only comparable between runs at a similar, quiet load.
#pragma once

#include <stdlib.h>

#include <cstdio>

namespace bench {

struct TLoadReport {
  static void Print(const char* when) {
    double avg[3] = {0, 0, 0};
    if (getloadavg(avg, 3) == 3)
      std::printf("load average at the %s: %.2f %.2f %.2f\n", when, avg[0], avg[1], avg[2]);
    else
      std::printf("load average at the %s: unknown\n", when);
    std::fflush(stdout);
  }
  TLoadReport() { Print("start"); }
  ~TLoadReport() { Print("end"); }
};

// One per program: constructed before main, destroyed after it returns.
inline const TLoadReport kLoadReport;

}  // namespace bench
