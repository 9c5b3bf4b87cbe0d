/*
 * Turns a DXF colour index into a Windows colour through a 256-entry table. The table joins ten
 * fixed colours, 240 computed hue entries and six greys, and DxfColorToRgb builds it on its first
 * call and then only reads it.
 */
#include "rasterctl/vector/dxf_colours.h"

#include <array>

namespace {

struct TRgb {
  uint8_t R, G, B;
};

// Indices 10 to 249 run through 24 hues in steps of 15 degrees; each hue has
// five brightnesses (255, 204, 153, 127, 76), each in full and in half
// saturation. The components are cut, not rounded, as the palette has them.
TRgb HueEntry(int index) {
  static constexpr double kValues[5] = {255, 204, 153, 127, 76};
  const int k = index - 10;
  const int hue = k / 10;
  const int step = k % 10;
  // Even steps are fully saturated, odd ones half: step 3 gives brightness 204 with a low
  // component of 102.
  const double v = kValues[step / 2];
  const double low = (step % 2) ? v / 2 : 0;
  // Index 30 has hue 2, so h is 0.5 and rising is 127.5, giving (255, 127, 0). The highest hue,
  // 23, gives 5.75, so the default case below handles sextant 5.
  const double h = hue * 15.0 / 60.0;  // sextant position 0 .. 6
  const int sextant = static_cast<int>(h);
  const double f = h - sextant;
  const double rising = low + (v - low) * f;
  const double falling = v - (v - low) * f;
  double r = 0, g = 0, b = 0;
  switch (sextant) {
    case 0:
      r = v, g = rising, b = low;
      break;
    case 1:
      r = falling, g = v, b = low;
      break;
    case 2:
      r = low, g = v, b = rising;
      break;
    case 3:
      r = low, g = falling, b = v;
      break;
    case 4:
      r = rising, g = low, b = v;
      break;
    default:
      r = v, g = low, b = falling;
      break;
  }
  return {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

std::array<TRgb, 256> MakeTable() {
  std::array<TRgb, 256> t{};
  const TRgb first[10] = {{0, 0, 0},       {255, 0, 0},    {255, 255, 0}, {0, 255, 0},
                          {0, 255, 255},   {0, 0, 255},    {255, 0, 255}, {0, 0, 0},
                          {128, 128, 128}, {192, 192, 192}};
  for (int i = 0; i < 10; ++i) t[i] = first[i];
  for (int i = 10; i < 250; ++i) t[i] = HueEntry(i);
  const uint8_t greys[6] = {51, 91, 132, 173, 214, 255};
  for (int i = 0; i < 6; ++i) t[250 + i] = {greys[i], greys[i], greys[i]};
  return t;
}

}  // namespace

COLORREF DxfColorToRgb(int32_t index) {
  static const std::array<TRgb, 256> table = MakeTable();
  // The mask keeps every index inside the table, negative ones too: -1 reads entry 255 and 256
  // reads entry 0.
  const TRgb& c = table[static_cast<uint32_t>(index) & 0xFF];
  return RGB(c.R, c.G, c.B);
}
