/*
 * Works out what room labels and legends say and where their lines go, without keeping any state
 * between calls. Usage codes are found by substring search, so the order of the tests matters. For
 * layout, a height is chosen first and the block and line offsets are then derived from it;
 * fitting and line offsets share a line pitch of 1.4 heights.
 */
#include "rasterctl/vector/room_texts.h"

#include <algorithm>
#include <cstdio>

#include "platform/win/codepage.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/grid_text_table.h"

// A row naming both codes counts as "HNF"; a table naming neither, or an empty one, gives true.
bool DetectScheme(const TStringGrid& code_table) {
  for (int32_t r = 0; r < code_table.RowCount(); ++r) {
    const std::string& code = code_table.Cell(1, r);
    if (code.find("HNF") != std::string::npos) return false;
    if (code.find("TF") != std::string::npos) return true;
  }
  return true;
}

int32_t CategoryOfCode(const std::string& text) {
  // Table order decides, not position in the text. "NF" must follow "NNF", which contains it, or
  // "NNF" would give 1 instead of 2.
  static const std::pair<const char*, int32_t> kCodes[] = {
      {"HNF", 1}, {"NNF", 2}, {"VF", 3}, {"FF", 4}, {"AGF", 5}, {"NF", 1}, {"TF", 2}, {"KGF", 4}};
  for (const auto& [code, category] : kCodes)
    if (text.find(code) != std::string::npos) return category;
  return 0;
}

std::string PadCode(const std::string& text) {
  if (text == "-" || text.size() >= 3) return text;
  return std::string(3 - text.size(), ' ') + text;
}

std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (parts.size() < 1024) {
    const size_t cut = text.find(separator, start);
    // The 1024th part takes the whole rest, separators included, so no text is lost.
    if (cut == std::string::npos || parts.size() == 1023) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  return parts;
}

size_t LongestLine(const std::vector<std::string>& lines) {
  size_t n = 0;
  // Characters, as the label's Windows text counts them.
  for (const std::string& l : lines) n = std::max(n, Utf8ToCp1252(l).size());
  return n;
}

double LabelHeightToWorld(double mm, const TGeoRef* g) {
  if (!g) return mm;
  return g->PixelsToUnits(g->RasterDpi() * mm / 25.4);
}

double FitLabelHeight(int32_t smallest, int32_t largest, const std::vector<std::string>& lines,
                      double width, double height, const TGeoRef* georef) {
  const double chars = static_cast<double>(LongestLine(lines));
  const double n = static_cast<double>(lines.size());
  int32_t h = largest;
  // The smallest height is never tested: it is the fallback even when the block does not fit.
  for (; h > smallest; --h) {
    const double world = LabelHeightToWorld(h, georef);
    if (world * chars <= width && world * n * 1.4 <= height) break;
  }
  // The maximum matters when smallest exceeds largest: the loop is skipped and smallest wins.
  return LabelHeightToWorld(std::max(h, smallest), georef);
}

double LabelBlockOffsetX(const std::vector<std::string>& lines, double height) {
  return -0.375 * static_cast<double>(LongestLine(lines)) * height;
}

double LabelLineOffsetY(int32_t line, int32_t count, double h) {
  return (count - 1) * 1.4 * h / 2 - 1.4 * h * line - h / 2;
}

std::string JoinTab(const std::string& a, const std::string& b) {
  return a.empty() ? b : a + "\t" + b;
}

std::string RoomNumber(int32_t k) {
  char buffer[24];
  // The precision pads with zeros but does not cut: 7 gives "R007", 1234 gives "R1234".
  std::snprintf(buffer, sizeof buffer, "R%.3d", k);
  return buffer;
}
