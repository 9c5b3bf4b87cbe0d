// Pages of printed text for the text recognition's tests: lines set in the
// fonts of the system (the fonts the recognition's font files are made
// from) at a resolution, as bilevel rasters, and the engine's library
// folder pointed at the build's program folder, where the font files and
// the outside engine lie (MERO_RECOGNITION_FONTS).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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

// A letter of paragraphs in the font, its base lines turned by Turn
// degrees counter-clockwise about the page's centre.
inline std::unique_ptr<TCRaster> TurnedLetter(TRasterEngine& engine, const std::string& font,
                                              double points, int32_t dpi, double turn) {
  const int32_t w = dpi * 6, h = dpi * 8;
  TGreyPage grey(w, h);
  TGlyphRenderer r;
  EXPECT_TRUE(r.Open(font)) << r.Error();
  r.SetSize(points, dpi);
  r.SetRotation(turn);
  const double c = std::cos(turn * 3.14159265358979323846 / 180);
  const double s = std::sin(turn * 3.14159265358979323846 / 180);
  const char* const lines[] = {
      "Sehr geehrte Damen und Herren, wir bestätigen Ihnen",
      "hiermit den Eingang Ihrer Bestellung vom 17.12.2026.",
      "Die Lieferung von 250 Stück (Artikel 4711/B) erfolgt",
      "voraussichtlich in der 17. Kalenderwoche; der Betrag",
      "beläuft sich auf 1.284,50 Euro zuzüglich Steuer.",
      "Bitte überweisen Sie den Betrag innerhalb von 30",
      "Tagen auf unser Konto. Für Rückfragen stehen wir",
      "Ihnen gern zur Verfügung: Telefon 0221 9876-543.",
  };
  const double pitch = points * dpi / 72 * 1.4;
  int32_t k = 0;
  for (double y = 0.6 * dpi; y < h - 0.6 * dpi; y += pitch, ++k) {
    if (k % 9 == 8) continue;  // a blank line between paragraphs
    const double x = 0.5 * dpi, dx = x - w / 2.0, dy = y - h / 2.0;
    const double tx = w / 2.0 + dx * c + dy * s, ty = h / 2.0 - dx * s + dy * c;
    r.Draw(grey, static_cast<int32_t>(std::lround(tx)), static_cast<int32_t>(std::lround(ty)),
           lines[k % 8]);
  }
  return PageToRaster(engine, grey, dpi);
}

}  // namespace text_page_test
