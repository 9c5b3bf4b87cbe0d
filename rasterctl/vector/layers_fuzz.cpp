// Fuzz entry of the layer file "ZevLayer.txt" (kept by hand beside the
// program): the input is the file. Whatever it says, the table keeps the
// 14 built-in layers at least and no more than there are layer numbers,
// each layer is numbered by its row, and every query answers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using test_support::FuzzCheck;
  static test_support::CTempFolder folder("layers-fuzz");
  if (!folder.IsValid()) return 0;
  const std::string file = folder.File("ZevLayer.txt");
  if (!test_support::WriteBinaryFile(file, data, size)) return 0;
  TRasterEngine& engine = RasterEngine();
  TVectorState& state = VectorState(engine);
  FuzzCheck(LoadLayersFromFile(state, file));
  const int32_t count = LayerCount(state);
  FuzzCheck(count >= 14 && count <= kMaxLayers);
  for (int32_t layer = 0; layer < count; ++layer) {
    FuzzCheck(state.Layers[static_cast<size_t>(layer)].Number == layer);
    FuzzCheck(state.Layers[static_cast<size_t>(layer)].DxfColor != 0);
    for (int32_t mode = 0; mode <= 2; ++mode) {
      state.Digitizer.Visible = mode != 0;
      state.Digitizer.Mode = mode;
      FuzzCheck(!LayerName(state, layer).empty());
      (void)LayerDxfColor(state, layer);
      (void)LayerColor(state, layer);
    }
  }
  FuzzCheck(LayerTableCount(state) <= count + 1);
  state.Digitizer.Visible = false;
  state.Digitizer.Mode = 0;
  state.Layers = BuiltInLayers();
  return 0;
}
