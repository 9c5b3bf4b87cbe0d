/*
 * Classifies page sizes in millimetres, either by area alone or by how far both sides lie from the
 * rows of a format table, in either orientation. The long formats are tried when the nearest fixed
 * format misses the tolerance.
 */
#include "rasterctl/core/paper_formats.h"

#include <algorithm>
#include <cmath>

#include "rasterctl/core/numbers.h"

int32_t DinSizeClass(double width_mm, double height_mm) {
  // The area in units of 0.0625 square metres: A4 gives about 1, A3 2, A2 4, A1 8 and A0 16. So
  // 210 x 297 gives 0.998, rounded to 1, which is class 4.
  int32_t c = RoundHalfEven(width_mm / 1000 * height_mm / 1000 / 0.0625);
  if (c < 2) return 4;
  if (c < 4) return 3;
  if (c <= 5) return 2;
  if (c <= 11) return 1;
  return 0;
}

namespace {

struct TDinFormat {
  const char* name;
  double p, q;
};

const TDinFormat kDinFormats[26] = {
    {"A4", 297, 210},          {"A4R", 210, 297},  {"A3", 297, 420},    {"A3-2", 297, 594},
    {"A3-2-Schema", 297, 594}, {"A3-1", 297, 841}, {"A3-0", 297, 1189}, {"A3a", 297, 630},
    {"A3a-Schema", 297, 625},  {"A3b", 297, 840},  {"A3c", 297, 1050},  {"A3d", 297, 1260},
    {"A3e", 297, 1470},        {"A2", 420, 594},   {"A2-1", 420, 841},  {"A2-0", 420, 1189},
    {"A2a", 420, 804},         {"A2b", 420, 1014}, {"A2c", 420, 1224},  {"A1", 594, 841},
    {"A1-0", 594, 1189},       {"A1a", 594, 1050}, {"A1b", 594, 1260},  {"A0", 841, 1189},
    {"A0a", 841, 1486},        {"A0b", 841, 1783},
};

const TDinFormat kLongFormats[4] = {
    {"A0+", 841, 1783}, {"A1+", 594, 1260}, {"A2+", 420, 1224}, {"A3+", 297, 1470}};

}  // namespace

std::string DetectDinFormat(double W, double H, double tolerance_percent) {
  auto passes = [&](const TDinFormat& f, int32_t d) {
    // The tolerance is a share of both sides together: 5 percent of A4's 507 mm allows 25 mm.
    return tolerance_percent / 100 >= d / (f.p + f.q);
  };
  const TDinFormat* best = nullptr;
  int32_t best_d = 0;
  for (const auto& f : kDinFormats) {
    int32_t d = RoundHalfEven(
        std::min(std::fabs(W - f.p) + std::fabs(H - f.q), std::fabs(H - f.p) + std::fabs(W - f.q)));
    // Of equally near formats the earlier row wins: 297 x 594 is A3-2, not A3-2-Schema.
    if (!best || d < best_d) {
      best = &f;
      best_d = d;
    }
  }
  if (passes(*best, best_d)) return best->name;
  best = nullptr;
  for (const auto& f : kLongFormats) {
    // A length beyond the format's smallest length costs nothing.
    int32_t d = RoundHalfEven(std::min(std::fabs(std::min(f.q, H) - f.q) + std::fabs(W - f.p),
                                       std::fabs(std::min(f.q, W) - f.q) + std::fabs(H - f.p)));
    if (!best || d < best_d) {
      best = &f;
      best_d = d;
    }
  }
  if (passes(*best, best_d)) return best->name;
  return "kein DIN";
}
