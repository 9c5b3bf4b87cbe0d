// Fuzz entry of the cross file reader: the bytes are a ".tpa" file; the
// crosses read are fitted in every model.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRasterEngine& engine = RasterEngine();
  TCrossList crosses(engine);
  crosses.ReadFileText(std::string(reinterpret_cast<const char*>(data), size));
  if (crosses.Count() > static_cast<int32_t>(size / 5 + 1)) __builtin_trap();
  TGeoRef georef(engine);
  for (int32_t n : {2, 3, 4, 9, 16}) {
    if (!FitCalibration(engine, crosses, georef, n)) continue;
    const TCalibration& c = CalibrationState(engine);
    for (int32_t k = 0; k < n && n > 2; ++k)
      if (!std::isfinite(c.CoefX[k]) || !std::isfinite(c.CoefY[k])) __builtin_trap();
    (void)c.CalibPixelX(1, 2);
  }
  (void)crosses.FileText();
  return 0;
}
