// The layer table of the vector model: TLayer (number, drawing colour, DXF
// colour numbers and names for the plain, architecture and FM modes, the
// DXF import name), the built-in table of 14 layers, the layer file
// "ZevLayer.txt" of the library folder, and the layer queries that follow
// the digitiser's mode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

class TRasterEngine;
struct TVectorState;
class TVec;

struct TLayer {
  int32_t Number = 0;
  COLORREF DrawColor = 0;  // DXF palette colour of the low byte of DxfColor
  int32_t DxfColor = 7;
  int32_t ArchColor = 7;
  int32_t FmColor = 7;
  std::string Name;
  std::string ArchName;
  std::string FmName;
  std::string ImportName;  // compared without regard to case by the DXF reader
};
using TLayers = std::vector<TLayer>;

// Layers with fixed roles.
enum : int32_t {
  kLayerRoomOutline = 4,
  kLayerFloorOutline = 5,
  kLayerWalls = 6,
  kLayerClosedPolyline = 7,
  kLayerStamps = 8,
  kLayerTexts = 10,
};

// The most layers there are (an element's layer is one byte).
constexpr int32_t kMaxLayers = 256;

// The 14 built-in layers (numbers 0 to 13).
TLayers BuiltInLayers();
// The built-in table, then the rows of the layer file when it exists (row i
// describes layer i; the table keeps at least 14 entries and at most
// kMaxLayers). Problems of the
// file never fail: bad numbers give colour 7 or the first colour. False
// (the built-in table kept) when the file is too large to be read.
bool LoadLayersFromFile(TVectorState& state, const std::string& file_name);
// LoadLayersFromFile with "ZevLayer.txt" of the engine's library folder.
void LoadLayers(TRasterEngine& engine);

// Queries; a layer outside the table is clamped into it.
int32_t LayerCount(const TVectorState& state);
COLORREF LayerColor(const TVectorState& state, int32_t layer);
// The colour number for DXF output (negative: layer off).
int32_t LayerDxfColor(const TVectorState& state, int32_t layer);
// The name for the digitiser's mode; the number "%.2d" when it is empty.
std::string LayerName(const TVectorState& state, int32_t layer);
bool LayerHasName(const TVectorState& state, int32_t layer);
int32_t LayerTableCount(const TVectorState& state);

// True for an element on one of the two dimension layers (12 and 13).
bool IsDimensionLayer(const TVec& v);
