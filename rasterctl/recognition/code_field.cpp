#include "rasterctl/recognition/code_field.h"

#include <algorithm>
#include <array>
#include <memory>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_interface.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/text_recognition.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/writers/raster_saving.h"

// ---------------------------------------------------------------------------
// Code field

TRect FindCodeField(TCRaster& Raster) {
  const TRect none{-1, -1, 0, 0};
  const int32_t width = Raster.GetWidth();
  TTopList marks(100);
  ExtractComponents(Raster, TRect{0, 0, width, Raster.GetHeight() / 6}, &marks, nullptr, 1,
                    MmToRasterPixels(Raster, 10), 6, 0, false, {});
  if (marks.Count() < 6) return none;
  // Tall, narrow marks.
  const int32_t min_height = MmToRasterPixels(Raster, 2);
  for (int32_t i = 0; i < marks.Count(); ++i) {
    TTop* t = marks.Get(i);
    if (t->Height() < 3 * t->Width() || t->Height() < min_height) t->Deleted = 1;
  }
  marks.PurgeDeleted();
  if (marks.Count() < 5) return none;
  // The last one appended is among the uppermost: the marks lie beside it,
  // not wholly below it.
  const int32_t bottom = marks.Get(marks.Count() - 1)->YMax;
  for (int32_t i = 0; i < marks.Count(); ++i)
    if (marks.Get(i)->YMin > bottom) marks.Get(i)->Deleted = 1;
  marks.PurgeDeleted();
  if (marks.Count() < 5) return none;
  marks.SortByLeft();
  std::array<int32_t, 5> x{};
  for (size_t i = 0; i < x.size(); ++i) x[i] = marks.Get(static_cast<int32_t>(i))->XMin;
  const int32_t g1 = x[1] - x[0], g2 = x[2] - x[1], g3 = x[3] - x[2], g4 = x[4] - x[3];
  if (!(g1 >= g2 && g3 >= g2 && g3 >= g4)) return none;
  const TTop* fifth = marks.Get(4);
  return TRect{fifth->XMax, fifth->YMin - 8, width - 1, fifth->YMax + 8};
}

// ---------------------------------------------------------------------------
// Content score

namespace {

// The recognition block of the settings record, put back when the scope
// ends.
class TRecognitionSettingsScope {
 public:
  explicit TRecognitionSettingsScope(TRasterSettings& s)
      : s_(s),
        vectorize_(s.Vectorize),
        enabled_(s.OcrEnabled),
        remove_lines_(s.OcrRemoveLines),
        min_height_(s.OcrMinHeightMM),
        max_height_(s.OcrMaxHeightMM),
        hatched_(s.OcrHatched),
        hatch_density_(s.OcrHatchDensity),
        angles_(s.OcrAngles) {}
  ~TRecognitionSettingsScope() {
    s_.Vectorize = vectorize_;
    s_.OcrEnabled = enabled_;
    s_.OcrRemoveLines = remove_lines_;
    s_.OcrMinHeightMM = min_height_;
    s_.OcrMaxHeightMM = max_height_;
    s_.OcrHatched = hatched_;
    s_.OcrHatchDensity = hatch_density_;
    s_.OcrAngles = angles_;
  }
  TRecognitionSettingsScope(const TRecognitionSettingsScope&) = delete;
  TRecognitionSettingsScope& operator=(const TRecognitionSettingsScope&) = delete;

 private:
  TRasterSettings& s_;
  TVectorizeOptions vectorize_;
  bool enabled_, remove_lines_;
  double min_height_, max_height_;
  bool hatched_;
  int32_t hatch_density_;
  std::array<bool, 10> angles_;
};

// The component limit of the engine, put back when the scope ends.
class TComponentLimitScope {
 public:
  TComponentLimitScope(TTopGlobals& g, int32_t limit) : g_(g), saved_(g.ComponentLimit) {
    g_.ComponentLimit = limit;
  }
  ~TComponentLimitScope() { g_.ComponentLimit = saved_; }
  TComponentLimitScope(const TComponentLimitScope&) = delete;
  TComponentLimitScope& operator=(const TComponentLimitScope&) = delete;

 private:
  TTopGlobals& g_;
  int32_t saved_;
};

// Whether text is recognised in the strip of the page (its edges px(20)
// in from the left and right), eroded and dilated by one step first.
bool StripHoldsText(TCRaster& raster) {
  TRasterEngine& engine = raster.Engine();
  const int32_t inset = MmToRasterPixels(raster, 20);
  const int32_t w = raster.GetWidth();
  const TRect strip{std::min(w - 1, inset), 0, std::max(0, w - inset), raster.GetHeight() - 1};
  // A page narrower than 40 mm has no strip.
  if (strip.left > strip.right) return false;
  TRasterSettings& s = engine.RasterSettings;
  const TRecognitionSettingsScope saved(s);
  s.OcrEnabled = true;
  s.OcrRemoveLines = false;
  s.OcrMinHeightMM = 1.5;
  s.OcrMaxHeightMM = 20;
  s.OcrHatched = false;
  // Main angle 0 only, possible angle 0 only, neither "beliebig" nor "keine
  // Orientierung".
  s.OcrAngles = {true, false, false, false, true, false, false, false, false, false};
  std::unique_ptr<TCRaster> copy = TCRaster::CreateFromRegion(raster, strip, true);
  if (copy->FStatus != 2) return false;
  ErodeRaster(*copy, 1);
  DilateRaster(*copy, 1);
  TVecList found(engine);
  // Whether the strip holds text at all: the templates tell that alone.
  TWithoutOutsideEngine without_engine(engine);
  RecognitionServices(engine).RecogniseText(*copy, nullptr, {}, found.Texts);
  for (int32_t i = 0; i < found.Texts.Count(); ++i)
    if (!found.Texts.GetText(i)->Text.empty()) return true;
  return false;
}

}  // namespace

int32_t ContentScore(TCRaster& Raster, double MinMm, double MaxMm) {
  if (Raster.IsMultiBit()) return 100;
  TTopGlobals& g = TopGlobals(Raster.Engine());
  const int32_t low = MmToRasterPixels(Raster, MinMm);
  const int32_t high = MmToRasterPixels(Raster, MaxMm);
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  TTopList components(100);
  int32_t score = 0;
  {
    const TComponentLimitScope limit(g, 100);
    // The middle fifth of the page, then the whole page.
    const TRect band{0, static_cast<int32_t>(int64_t{2} * h / 5), w - 1,
                     static_cast<int32_t>(int64_t{3} * h / 5) - 1};
    ExtractComponents(Raster, band, &components, nullptr, low, high, 6, 0, false, {});
    score = std::min(100, components.Count());
    if (score >= 100) return 100;
    ExtractComponents(Raster, RasterBounds(Raster), &components, nullptr, low, high, 6, 0, false,
                      {});
    score = std::min(100, components.Count());
    if (score >= 100) return 100;
  }
  // Solid blobs are no content (and are whitened before the text strip is
  // cut); every large component counts its smaller side.
  const int32_t blob = MmToRasterPixels(Raster, 4.5);
  const int32_t large = MmToRasterPixels(Raster, 10);
  // A pen stroke is content however few strokes the page has (a signature
  // of two): connected ink at least 10 mm long that is no solid blob and
  // keeps 2 mm off the page's edges (a scanner's dark border runs along
  // them). Specks of dust are far shorter.
  const int32_t margin = MmToRasterPixels(Raster, 2);
  bool stroke = false;
  Raster.OpenRowCacheDefault();
  for (int32_t i = 0; i < components.Count(); ++i) {
    const TTop* t = components.Get(i);
    const bool solid = t->Width() > blob && t->Height() > blob &&
                       static_cast<double>(t->PixelCount) > 0.65 * static_cast<double>(t->Area());
    if (solid) {
      Raster.FillRect(TRect{t->XMin, t->YMin, t->XMax, t->YMax}, 255);
      --score;
    }
    const int64_t side = std::min(t->Width(), t->Height());
    if (side >= large) score = static_cast<int32_t>(std::min<int64_t>(score + side, 100000));
    if (!solid && std::max(t->Width(), t->Height()) >= large && t->XMin >= margin &&
        t->YMin >= margin && t->XMax < w - margin && t->YMax < h - margin)
      stroke = true;
  }
  Raster.FlushRowCache();
  if (stroke) score = std::max(score, 50);
  if (score >= 100) return 100;
  // The text strip can only raise a score below 50.
  if (score < 50 && StripHoldsText(Raster)) score = std::max(score, 50);
  return std::clamp(score, 0, 100);
}

// ---------------------------------------------------------------------------
// Character page

namespace {

constexpr int32_t kCharacterPageGap = 1;

}  // namespace

int32_t WriteCharacterPage(TCRaster& Raster, const std::string& FileName, double MinMm,
                           double MaxMm) {
  if (Raster.IsMultiBit())
    return SaveAs(Raster, FileName, kSignatureTiff, kCompPackBits, nullptr, nullptr);
  TRasterEngine& engine = Raster.Engine();
  TTopList components(100);
  // Runs touching at a corner belong to one component: a character whose
  // feet or hairlines hang on it only diagonally keeps them (a foot cut off
  // would be a speck below the size and be lost).
  ExtractComponents(Raster, RasterBounds(Raster), &components, nullptr,
                    MmToRasterPixels(Raster, MinMm), MmToRasterPixels(Raster, MaxMm), 0,
                    kCharacterPageGap, false, {});
  std::unique_ptr<TCRaster> page =
      TCRaster::CreateBlank(engine, Raster.GetWidth(), Raster.GetHeight(), 1, Raster.GetDpi(), 255);
  if (page->FStatus != 2) return page->FStatus;
  components.PaintAll(*page, 0);
  return SaveAs(*page, FileName, kSignatureTiff, kCompG4, nullptr, nullptr);
}
