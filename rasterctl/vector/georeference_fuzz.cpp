// Fuzz entry of the georeference readers: the bytes are read as a ".grf"
// file and as a world file ".tfw" into georeferences of a small raster.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRasterEngine& engine = RasterEngine();
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto raster = TCRaster::CreateBlank(engine, 16, 16, 1, 300, 0);
  TGeoRef grf(engine);
  grf.Init(raster.get(), 0, 2, 1, 100, 10, true);
  grf.ReadGrfText(text);
  grf.SetDecimals(grf.Dec);
  grf.SetScale(grf.ScaleX, grf.ScaleY);
  if (grf.Unit >= kUnitCount || grf.Dec < 0 || grf.Dec > 8) __builtin_trap();
  (void)grf.GetUnitName();
  (void)grf.FormatPoint(3, 4);
  (void)grf.TafText();
  grf.SetGridSpacing(grf.ScaleX);
  (void)grf.Grid.NearestX(grf.x_O);
  TGeoRef tfw(engine);
  tfw.Init(raster.get(), 0, 2, 1, 100, 10, false);
  const int32_t r = tfw.ReadTfwText(text);
  if (r != 1 && r != kGeoWorldFileRefused) __builtin_trap();
  if (r == 1 && !(std::fabs(tfw.UnitsPerPixel) >= 1e-4)) __builtin_trap();
  return 0;
}
