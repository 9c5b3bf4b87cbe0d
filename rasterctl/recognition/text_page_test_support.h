// Pages of printed text for the text recognition's tests: lines set in the
// fonts of the system (the fonts the recognition's font files are made
// from) at a resolution, as bilevel rasters, and the engine's library
// folder pointed at the build's program folder, where the font files and
// the outside engine lie (MERO_RECOGNITION_FONTS).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/fonts/glyph_rendering.h"

namespace text_page_test {

inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kLiberationSerif =
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";

// The build's program folder (with "/"), where the font files lie.
inline std::string ProgramFolder() {
  const char* folder = std::getenv("MERO_RECOGNITION_FONTS");
  EXPECT_NE(folder, nullptr) << "MERO_RECOGNITION_FONTS is not set";
  return folder ? folder : "";
}

// Points for a capital height in millimetres in the font.
inline double PointsForCapHeight(double mm) {
  // The capital height of DejaVu Sans is 0.729 of its em.
  return mm / 25.4 * 72 / 0.729;
}

struct TLine {
  std::string Text;  // UTF-8
  double Points = 12;
  int32_t X = 50;
  int32_t BaseY = 100;
  double Slant = 0;
  std::string Font = kDejaVuSans;
};

// A white page of Width x Height at Dpi with the lines set on it.
inline std::unique_ptr<TCRaster> TextPage(TRasterEngine& engine, int32_t width, int32_t height,
                                          const std::vector<TLine>& lines, int32_t dpi = 300) {
  TGreyPage page(width, height);
  for (const TLine& line : lines) {
    TGlyphRenderer renderer;
    EXPECT_TRUE(renderer.Open(line.Font)) << renderer.Error();
    renderer.SetSize(line.Points, dpi);
    renderer.SetSlant(line.Slant);
    renderer.Draw(page, line.X, line.BaseY, line.Text);
  }
  return PageToRaster(engine, page, dpi);
}

}  // namespace text_page_test
