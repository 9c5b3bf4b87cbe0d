// make_font_templates: writes a font file of the own text recognition
// ("gs<n>.gcr") from outline fonts of the system. Every character of the
// recognition's set is set in each of the given fonts at 300 dpi in three
// sizes upright and in the middle size turned by a little more than a
// degree either way, as a page is scanned a little askew (variants 0, 1,
// ...), and once slanted by 15 degrees (variants 50, 51, ...); its largest
// component is sampled exactly as the recognition samples a candidate on a
// page.
//
//   make_font_templates <font file to write> <outline font>...
//
// An outline font given as "oldstyle:<file>" adds only its old-style
// figures (x-height figures with ascenders and descenders, the default
// figures of many book faces) to the templates of the digits, one given as
// "figures:<file>" only its figures.
//
// Exit status 0 when the file was written, 1 on a bad argument or an
// unreadable font, 2 when the file could not be written.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/character_candidates.h"
#include "rasterctl/recognition/character_classifier.h"
#include "rasterctl/recognition/character_samples.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/fonts/glyph_rendering.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/text_recognition.h"

namespace {

constexpr int32_t kDpi = 300;
// The sizes in points of the upright variants and of the slanted one. The
// smallest is 9 points at 200 dpi, where strokes are two pixels wide and
// the bowls close up.
constexpr double kUprightSizes[] = {6.0, 9.0, 11.5, 14.0};
constexpr double kObliqueSize = 11.0;
constexpr double kSlantDegrees = 15.0;
constexpr double kTurnedSize = 11.5;
constexpr double kTurnDegrees = 1.2;

// The characters of the templates. Dots, commas, dashes, the middle dot
// and the dots of umlauts are read as marks beside their characters, "i"
// and "j" by their stems. No backslash: it is rare in text, and a stem
// scanned a little askew would take its shape. The signs of letters and
// invoices ("%", "€", "§", "°") follow the letters and digits.
const char* const kCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789\xC3\x9F&()*+/<>?@[]#$"
    "%\xE2\x82\xAC\xC2\xA7\xC2\xB0";

// A character whose largest component holds less of its ink than this is
// set in pieces in the font (a percent sign of three, a "%" or "§" in
// some faces): its largest piece is no shape of the character, and the
// font gives it no template.
constexpr double kLargestShare = 0.85;

// The sample of the largest component of the character, or false when the
// font has no ink for it.
bool SampleCharacter(TRasterEngine& engine, TGlyphRenderer& renderer, const std::string& utf8,
                     double points, double slant, double turn, tOCR& sample) {
  renderer.SetSize(points, kDpi);
  renderer.SetSlant(slant);
  renderer.SetRotation(turn);
  const int32_t em = static_cast<int32_t>(points * kDpi / 72) + 1;
  TGreyPage page(3 * em, 3 * em);
  renderer.Draw(page, em, 2 * em, utf8);
  std::unique_ptr<TCRaster> raster = PageToRaster(engine, page, kDpi);
  if (raster->FStatus != 2) return false;
  PrepareRecognition(*raster);
  const TTextRecognitionParams& params = TextRecognitionParams(engine);
  TopGlobals(engine).CharacterParam = 1;
  TGCRTopList candidates;
  ExtractComponents(*raster, TRect{0, 0, raster->GetWidth() - 1, raster->GetHeight() - 1},
                    &candidates, nullptr, 1, 4 * em, 5, 1, false, {});
  const TGCRTop* largest = nullptr;
  int64_t ink = 0;
  for (int32_t i = 0; i < candidates.Count(); ++i) {
    const TGCRTop* c = candidates.GetCandidate(i);
    ink += c->PixelCount;
    if (!largest || c->PixelCount > largest->PixelCount) largest = c;
  }
  if (!largest) return false;
  // "i" and "j" are read by their stems, the dots beside them.
  const bool stem = utf8 == "i" || utf8 == "j";
  if (!stem && static_cast<double>(largest->PixelCount) < kLargestShare * static_cast<double>(ink))
    return false;
  const TFontTemplates none;
  TCharacterSampler sampler(params, none, nullptr);
  sampler.ComputeSample(*largest, sample, 0);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Aufruf: make_font_templates <Ausgabedatei> <Schriftdatei>...\n");
    return 1;
  }
  TRasterEngine engine;
  StartRecognition(engine);
  std::vector<std::unique_ptr<TGlyphRenderer>> fonts;
  std::vector<bool> figures_only;
  static constexpr std::string_view kOldStyle = "oldstyle:", kFigures = "figures:";
  for (int i = 2; i < argc; ++i) {
    std::string file = argv[i];
    const bool old_style = file.starts_with(kOldStyle);
    const bool figures = file.starts_with(kFigures);
    if (old_style) file.erase(0, kOldStyle.size());
    if (figures) file.erase(0, kFigures.size());
    auto r = std::make_unique<TGlyphRenderer>();
    if (!r->Open(file)) {
      std::fprintf(stderr, "%s\n", r->Error().c_str());
      return 1;
    }
    if (old_style && !r->SetOldStyleFigures(true)) {
      std::fprintf(stderr, "Die Schrift %s hat keine Mediävalziffern.\n", file.c_str());
      return 1;
    }
    fonts.push_back(std::move(r));
    figures_only.push_back(old_style || figures);
  }
  std::string out;
  const std::string characters = kCharacters;
  for (size_t pos = 0; pos < characters.size();) {
    const size_t start = pos;
    DecodeUtf8(characters, pos);
    const std::string utf8 = characters.substr(start, pos - start);
    const std::string code = Utf8ToCp1252(utf8);
    int32_t upright = 0, oblique = kObliqueVariant;
    // Upright variants run from 0 below the slanted ones' 50; past 49 they
    // start again at 0, which begins a further library entry of the
    // character.
    auto next_upright = [&]() {
      const int32_t v = upright;
      upright = upright + 1 < kObliqueVariant ? upright + 1 : 0;
      return v;
    };
    auto add = [&](const tOCR& t, int32_t variant) {
      tOCR record = t;
      record.Char = static_cast<uint8_t>(code[0]);
      record.Variant = static_cast<uint8_t>(variant);
      out.append(2, '\0');
      record.WriteTo(out);
    };
    const bool digit = code.size() == 1 && code[0] >= '0' && code[0] <= '9';
    for (size_t f = 0; f < fonts.size(); ++f) {
      if (figures_only[f] && !digit) continue;
      TGlyphRenderer* font = fonts[f].get();
      for (double size : kUprightSizes) {
        tOCR sample;
        if (SampleCharacter(engine, *font, utf8, size, 0, 0, sample)) add(sample, next_upright());
      }
      for (double turn : {kTurnDegrees, -kTurnDegrees}) {
        tOCR sample;
        if (SampleCharacter(engine, *font, utf8, kTurnedSize, 0, turn, sample))
          add(sample, next_upright());
      }
    }
    for (size_t f = 0; f < fonts.size(); ++f) {
      if (figures_only[f] && !digit) continue;
      tOCR sample;
      if (SampleCharacter(engine, *fonts[f], utf8, kObliqueSize, kSlantDegrees, 0, sample))
        add(sample, oblique++);
    }
  }
  std::string error;
  if (!WriteFileAtomically(argv[1], out, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  return 0;
}
