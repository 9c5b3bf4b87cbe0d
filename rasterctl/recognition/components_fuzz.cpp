// Fuzz entry of the component extraction and the page services on a page
// from outside: the first bytes give width, height, resolution and gap,
// the rest are the page's bits (1 black). Every black pixel belongs to
// exactly one component (their pixel counts add up to the black pixels,
// every box lies in the page), and the painting passes, the content score,
// the code field and the stroke modes run without fault.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/code_field.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/vector/vector_list.h"

namespace components_fuzz {

TRasterEngine& Engine() {
  static TRasterEngine& engine = []() -> TRasterEngine& {
    static TRasterEngine e;
    StartRecognition(e);
    return e;
  }();
  return engine;
}

std::unique_ptr<TCRaster> Page(const uint8_t* data, size_t size, int32_t& gap) {
  if (size < 4) return nullptr;
  const int32_t w = 1 + data[0] % 96, h = 1 + data[1] % 96;
  const int32_t dpi = (data[2] % 4) * 100;
  gap = data[3] % 3;
  auto page = TCRaster::CreateBlank(Engine(), w, h, 1, dpi, 255);
  page->OpenRowCacheDefault();
  size_t bit = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x, ++bit) {
      const size_t byte = 4 + bit / 8;
      if (byte >= size) break;
      if (data[byte] & (0x80 >> (bit % 8))) page->SetPixelCached(x, y, 0);
    }
  page->FlushRowCache();
  return page;
}

}  // namespace components_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using components_fuzz::Page;
  int32_t gap = 0;
  std::unique_ptr<TCRaster> page = Page(data, size, gap);
  if (!page) return 0;
  TRasterEngine& engine = components_fuzz::Engine();
  const TRect whole{0, 0, page->GetWidth() - 1, page->GetHeight() - 1};
  TTopList list;
  ExtractComponents(*page, whole, &list, nullptr, 1, 1 << 20, 0, gap, false, {});
  int64_t pixels = 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TTop* t = list.Get(i);
    if (t->XMin < 0 || t->YMin < 0 || t->XMax > whole.right || t->YMax > whole.bottom)
      __builtin_trap();
    int64_t runs = 0;
    const int32_t* r = t->RunData();
    for (int32_t k = 0; k < t->RunCount(); ++k, r += 3) runs += r[1] - r[0] + 1;
    if (runs != t->PixelCount) __builtin_trap();
    pixels += t->PixelCount;
  }
  if (pixels != page->CountBlackPixels()) __builtin_trap();
  // White components with the gap, the stroke modes and their fits.
  ExtractComponents(*page, whole, &list, nullptr, 1, 1 << 20, 6, gap, true, {});
  TVecList vectors(engine);
  for (int32_t mode : {3, 10, 11, 13, 21, 120})
    ExtractComponents(*page, whole, &list, &vectors, 1, 1 << 20, mode, gap, false, {});
  TRect area = whole;
  TextBlockScore(*page, area, {});
  FindCodeField(*page);
  FillComponentHulls(*page, 20, gap, 0, {});
  RemoveComponentsMarked(*page, 8, (data[3] & 4) != 0, (data[3] & 8) != 0, (data[3] & 16) != 0, {});
  RemoveSmallComponents(*page, 6, gap, (data[3] & 32) ? 255 : 0, {});
  const int32_t score = ContentScore(*page, 1, 300);
  if (score < 0 || score > 100) __builtin_trap();
  return 0;
}
