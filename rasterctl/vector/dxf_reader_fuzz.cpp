// Fuzz entry of the DXF reader: the bytes are a DXF file. Whatever it
// holds, the reader ends with 1 or -1 and leaves well-formed elements and
// texts of at most 255 characters of well-formed UTF-8; the sanitizers
// watch every number it converts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/win/codepage.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/vector/dxf_reader.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRasterEngine& engine = RasterEngine();
  TVecList list(engine);
  TDxfReadCounts counts;
  const int32_t result =
      ImportDxfData(list, std::string_view(reinterpret_cast<const char*>(data), size), &counts);
  if (result != 1 && result != -1) __builtin_trap();
  if (counts.Skipped < 0 || counts.Approximated < 0) __builtin_trap();
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVec& v = *list.GetVec(i);
    if (v.Kind > kVecCircle || v.Layer >= LayerCount(VectorState(engine))) __builtin_trap();
    (void)v.Length();
  }
  for (int32_t i = 0; i < list.Texts.Count(); ++i) {
    const std::string& text = list.Texts.GetText(i)->Text;
    size_t characters = 0;
    for (size_t pos = 0; pos < text.size(); ++characters) {
      const size_t at = pos;
      if (DecodeUtf8(text, pos) == 0xFFFD && pos - at == 1) __builtin_trap();
    }
    if (characters > 255) __builtin_trap();
  }
  VectorState(engine).MaxChainNumber = 0;
  return 0;
}
