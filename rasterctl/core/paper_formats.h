// The DIN paper formats: the size class of a page and the name of the DIN
// format (with the long and plus formats of plans) that a page size fits.
#pragma once

#include <cstdint>
#include <string>

// 0 (A0 and larger) to 4 (A4 and smaller) from the size in millimetres.
int32_t DinSizeClass(double width_mm, double height_mm);
// "A4", "A0+", ... or "kein DIN".
std::string DetectDinFormat(double width_mm, double height_mm, double tolerance_percent);
