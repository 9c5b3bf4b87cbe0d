// Fuzz entry of the vector file reader: the bytes are a vector file; the
// first byte also picks append, keep-chains and a scale.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRasterEngine& engine = RasterEngine();
  TVecList list(engine);
  list.AddVec(TVec::CreateLine(1, 0, 0, 1, 1, 1));
  const uint8_t pick = size > 3 ? data[3] : 0;
  const double scale = (pick & 4) ? 0.5 : 1.0;
  if (list.LoadVectorData(data, size, (pick & 1) != 0, (pick & 2) != 0, scale)) {
    if (size >= 4 && list.Count() > static_cast<int32_t>(1 + (size - 4) / 90)) __builtin_trap();
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TVec& v = *list.GetVec(i);
      if (v.Layer >= LayerCount(VectorState(engine)) || v.Kind > kVecCircle) __builtin_trap();
      (void)v.Length();
    }
    for (int32_t i = 0; i < list.Texts.Count(); ++i)
      if (list.Texts.GetText(i)->Layer == 0) __builtin_trap();
  }
  VectorState(engine).MaxChainNumber = 0;
  return 0;
}
