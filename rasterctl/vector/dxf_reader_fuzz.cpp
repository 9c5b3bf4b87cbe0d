// Fuzz entry of the DXF reader: the bytes are a DXF file. Whatever it
// holds, the reader ends with 1 or -1 and leaves well-formed elements.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/vector/dxf_reader.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRasterEngine& engine = RasterEngine();
  TVecList list(engine);
  const int32_t result =
      ImportDxfData(list, std::string_view(reinterpret_cast<const char*>(data), size));
  if (result != 1 && result != -1) __builtin_trap();
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVec& v = *list.GetVec(i);
    if (v.Kind > kVecCircle || v.Layer >= LayerCount(VectorState(engine))) __builtin_trap();
    (void)v.Length();
  }
  for (int32_t i = 0; i < list.Texts.Count(); ++i)
    if (list.Texts.GetText(i)->Text.size() > 255) __builtin_trap();
  VectorState(engine).MaxChainNumber = 0;
  return 0;
}
