/*
 * Builds the layer table and answers colour and name questions about it. Loading resets the table
 * in the state to the built-in layers and then writes the rows of the layer file over it, so
 * layers without a row keep their built-in values. The queries read that shared table, and those
 * for DXF colour and name also choose among three sets of values by the digitiser's mode. The
 * table has to be filled before the first query.
 */
#include "rasterctl/vector/layers.h"

#include <algorithm>
#include <cstdio>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/dxf_colours.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_state.h"

namespace {

std::string TwoDigits(int32_t n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2d", n);
  return buffer;
}

// An index outside the table ends at its nearest edge: with 14 layers, 99 reads layer 13 and -1
// reads layer 0. The table must not be empty, because the bounds would then be 0 and -1.
const TLayer& LayerAt(const TVectorState& state, int32_t layer) {
  const int32_t n = static_cast<int32_t>(state.Layers.size());
  return state.Layers[static_cast<size_t>(std::clamp(layer, 0, n - 1))];
}

// A colour cell: a whole number above 0, else the fallback.
int32_t ColourCell(const std::string& text, int32_t fallback) {
  int32_t v;
  return ParseInt32(text, v) && v > 0 ? v : fallback;
}

}  // namespace

TLayers BuiltInLayers() {
  static constexpr int32_t kColours[14] = {7, 3, 4, 5, 2, 26, 1, 9, 56, 86, 6, 216, 136, 176};
  TLayers layers(14);
  for (int32_t i = 0; i < 14; ++i) {
    TLayer& l = layers[static_cast<size_t>(i)];
    l.Number = i;
    l.DxfColor = l.ArchColor = l.FmColor = kColours[i];
    l.DrawColor = DxfColorToRgb(l.DxfColor & 0xFF);
    l.Name = l.ArchName = l.FmName = i == 0 ? "0" : TwoDigits(i);
  }
  return layers;
}

bool LoadLayersFromFile(TVectorState& state, const std::string& file_name) {
  state.Layers = BuiltInLayers();
  TStringGrid grid(1, 1);
  // An element's layer is one byte: rows after the 256th name no layer.
  if (!LoadGridFromText(file_name, grid, kMaxLayers)) return false;
  if (grid.ColCount() < 2 && grid.Cell(0, 0).empty()) return true;  // no file, or not delimited
  const int32_t rows = grid.RowCount();
  if (rows > static_cast<int32_t>(state.Layers.size()))
    state.Layers.resize(static_cast<size_t>(rows));
  for (int32_t r = 0; r < rows; ++r) {
    TLayer& l = state.Layers[static_cast<size_t>(r)];
    l.Number = r;
    l.DxfColor = ColourCell(grid.Cell(0, r), 7);
    // Read after DxfColor, which is the fallback: a row with 5 and an empty second cell gives 5 in
    // all three modes.
    l.FmColor = l.ArchColor = ColourCell(grid.Cell(1, r), l.DxfColor);
    l.Name = grid.Cell(2, r);
    l.ArchName = l.FmName = grid.Cell(3, r);
    l.ImportName = grid.Cell(4, r);
    // Only the low byte picks the palette entry, so colour 263 is drawn as 7 although DxfColor
    // keeps 263.
    l.DrawColor = DxfColorToRgb(l.DxfColor & 0xFF);
  }
  return true;
}

void LoadLayers(TRasterEngine& engine) {
  const std::string file_name = engine.LibraryFolder + "ZevLayer.txt";
  if (!LoadLayersFromFile(VectorState(engine), file_name)) ReportGridTooLarge(engine, file_name);
}

int32_t LayerCount(const TVectorState& state) {
  return static_cast<int32_t>(state.Layers.size());
}

COLORREF LayerColor(const TVectorState& state, int32_t layer) {
  return LayerAt(state, layer).DrawColor;
}

int32_t LayerDxfColor(const TVectorState& state, int32_t layer) {
  const TLayer& l = LayerAt(state, layer);
  const TDigitizerView& d = state.Digitizer;
  if (!d.Visible) return l.DxfColor;
  if (d.Mode == 1) return l.ArchColor;
  if (d.Mode != 2) return l.DxfColor;
  // The index is clamped here as well, so that the test sees the layer LayerAt really chose. With
  // the built-in table layer 2 gives -4 when it is hidden in a batch run and 4 otherwise.
  const bool off =
      std::clamp(layer, 0, LayerCount(state) - 1) == 2 && d.BatchVectorizing && d.HideLayer2;
  return off ? -l.FmColor : l.FmColor;
}

std::string LayerName(const TVectorState& state, int32_t layer) {
  const TLayer& l = LayerAt(state, layer);
  const TDigitizerView& d = state.Digitizer;
  const std::string& name = !d.Visible    ? l.Name
                            : d.Mode == 1 ? l.ArchName
                            : d.Mode == 2 ? l.FmName
                                          : l.Name;
  // The number comes from the layer found, not from the argument, so a clamped index still yields
  // the number of the layer that answers.
  return name.empty() ? TwoDigits(l.Number) : name;
}

bool LayerHasName(const TVectorState& state, int32_t layer) {
  const TLayer& l = LayerAt(state, layer);
  const int32_t mode = state.Digitizer.Mode;
  return !(mode == 1 ? l.ArchName : mode == 2 ? l.FmName : l.Name).empty();
}

int32_t LayerTableCount(const TVectorState& state) {
  int32_t n = 0;
  for (int32_t i = 0; i < LayerCount(state); ++i) n += LayerHasName(state, i) ? 1 : 0;
  return n + (state.DxfR12Dimensions ? 1 : 0);
}

bool IsDimensionLayer(const TVec& v) {
  return v.Layer == 12 || v.Layer == 13;
}
