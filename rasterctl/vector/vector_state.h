// TVectorState, the process-wide values of the vector model, kept in the
// engine context (VectorState(engine)): the drawing's main direction, the
// chain numbering, the swapping of fit records, the small-text switch, the
// layer table, the digitiser's options as the model reads them
// (TDigitizerView), the room category lists (TNameList) and the links to the
// current editor's georeference and cross list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rasterctl/vector/layers.h"

class TGeoRef;
class TCrossList;
class TRasterEngine;

// What the vector model reads of the digitiser window and its options. The
// digitiser fills it; until then the values below stand.
struct TDigitizerView {
  bool Visible = false;
  int32_t Mode = 0;             // 0 none, 1 architecture, 2 FM
  int32_t ColouringMode = 1;    // 2 when "Färbung nach" is ticked
  int32_t ColouringColumn = 0;  // the column choice beside it (item index)
  bool ShowLegend = false;      // "Legende anzeigen"
  bool WithAreaSum = false;     // "mit m2-Summe"
  bool RoomNumber = true;       // "Raumnummer"
  bool Designation = true;      // "Bezeichnung"
  bool AreaValue = true;        // "Flächeninhalt"
  bool UsageCode = false;       // "Nutzungscode"
  bool ObjectNumber = false;    // "Objektnummer"
  bool FloorPolygon = false;    // "Geschosspolygon"
  bool BlackText = false;       // "Text schwarz"
  int32_t TextHeight1 = 3;      // H1, 1..32 mm
  int32_t TextHeight2 = 5;      // H2, 1..32 mm
  // The rule beside "Texthöhe [mm]".
  enum THeightRule { kHeightH1, kHeightH2, kHeightH1OrH2, kHeightBetween };
  THeightRule HeightRule = kHeightH1;
  double ShowFromArea = 0;        // "Anzeige ab qm"
  bool HideLayer2 = false;        // "Layer 2 ausblenden (nur im FM-Modus)"
  bool BatchVectorizing = false;  // set by the batch runner while it vectorises
  bool OnGrid = false;            // "Auf Raster"
  bool Ortho = false;             // "Ortho (x,y)"
  bool Only0And90 = false;        // "Nur 0 und 90 Grad"
  bool CaptureMode = false;       // "Erfassungsmodus"
  double SideOffset = 0;          // "Offset:", world units
  bool Polylines = false;         // "Polylinien": chains go to DXF as polylines
  bool SolidHatch = false;        // "Schraffur (SOLID R14)"
  int32_t ArcStepDegrees = 5;     // "Segmentierung Bögen [Grad]:", 1..15

  // The tolerances "Toleranz [pixel]:" of the groups "Bemaßung" (4..63)
  // and "Wände" (1..63), and the layer chosen in the layer box.
  int32_t DimensionTolerance = 8;
  int32_t WallTolerance = 4;
  int32_t Layer = 4;
};

// A list of names, either kept sorted with duplicates ignored or in the
// order of adding.
class TNameList {
 public:
  void Clear(bool sorted);
  // Index of the added name (of the name already there when sorted).
  int32_t Add(const std::string& name);
  // Index of the name; -1 when it is not in the list.
  int32_t IndexOf(const std::string& name) const;
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  bool Sorted() const { return sorted_; }
  // Keeps the order from now on (the sorting ends).
  void Unsort() { sorted_ = false; }
  std::vector<std::string> Items;

 private:
  bool sorted_ = false;
};

struct TVectorState {
  TVectorState();

  // The drawing's main direction, radians, 0 to below pi/2.
  double MainAngle = 0;
  double PreviousMainAngle = 0;
  // The largest chain number in use, and the offset added to the chains of
  // a vector file while it is read.
  int32_t MaxChainNumber = 0;
  int32_t ChainNumberBase = 0;
  // Fit accumulators of list elements go to the list's swap stream.
  bool SwapFits = true;
  // Every text is drawn as a marker.
  bool SmallTexts = false;
  TLayers Layers;
  // The DXF writer's R12 dimension option (one more table entry).
  bool DxfR12Dimensions = false;
  TDigitizerView Digitizer;

  // Room categories and usage codes.
  TNameList CategoryNames;
  TNameList CodeNames;
  bool UseCodes = false;
  bool SchemeB = false;
  std::vector<double> AreaSums{0.0};

  // The current editor's georeference and cross list (none without an
  // editor); the editor sets them.
  TGeoRef* ActiveGeoRef = nullptr;
  TCrossList* ActiveCrosses = nullptr;
  // Called after the crosses were snapped to the grid again (the
  // calibration dialog refreshes itself).
  std::function<void()> CrossesChanged;
};

// The vector model's values of the engine.
TVectorState& VectorState(TRasterEngine& engine);
