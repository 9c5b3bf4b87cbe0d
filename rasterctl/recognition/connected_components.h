// Connected components of a raster: TTop, one component (its box, its
// pixel count and the horizontal runs that make it up, kept as packed
// triples in one block), TTopList, the owning list of components, and
// ExtractComponents, which scans a raster from its bottom row upwards,
// connects the runs of adjacent rows and hands every complete component to
// its mode (keep it, paint it, fill its convex hull, fit line segments to
// it). Also the painting wrappers that the raster engine's spot and hole
// functions call (RemoveSmallComponents, RemoveComponentsMarked,
// FillComponentHulls) and the title-block score of the editor
// (TextBlockScore).
//
// With general connection every run is stored once in its component and
// counted once in its pixel count, also when it touches several runs of
// the row before.
#pragma once

#include <cstdint>
#include <memory>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/owning_list.h"
#include "rasterctl/core/raster_progress.h"

class TCRaster;
class TRasterEngine;
class TVecList;

// Bytes of one stored run (XStart, XEnd, Y).
constexpr int32_t kRunTripleBytes = 12;
// Largest shift of a stroke's edges from one row to the next, and largest
// difference of its run lengths from its first run's (stroke connection).
constexpr int32_t StrokeShiftLimit = 2;
constexpr int32_t StrokeDriftLimit = 4;
// Convex filling skips a component with PixelCount * factor below its box
// area.
constexpr double HullDensityFactor = 65536.0;

class TTop : public TRectObject {
 public:
  // A component of the one run, storing at most Limit bytes of runs.
  TTop(int32_t XStart, int32_t XEnd, int32_t Y, int32_t Limit);
  // Without Store no run is kept: the store's growth is only counted, so
  // that Overflow comes as it would with the runs.
  TTop(int32_t XStart, int32_t XEnd, int32_t Y, int32_t Limit, bool Store);
  ~TTop() override;
  // The parts of Source's runs in rows Top..Bottom clipped to columns
  // Left..Right; the run (0, 0, 0) when nothing is left.
  static std::unique_ptr<TTop> CreateBand(const TTop& Source, int32_t Left, int32_t Right,
                                          int32_t Top, int32_t Bottom);

  // Widens the box; unless Deleted or Overflow appends the run (Overflow
  // when the store cannot grow for it).
  void AddRun(int32_t XStart, int32_t XEnd, int32_t Y);
  // Grows the store to Needed bytes by doubling (each step capped at the
  // limit); nothing when it is large enough or Needed exceeds the limit.
  void GrowRuns(int32_t Needed);
  // Takes over Other's runs and pixels (both Overflow when they do not
  // fit); Other becomes Deleted, the box takes in Other's.
  void Absorb(TTop& Other);
  void Rewind() { RunCursor = 0; }
  // The run at the cursor, which advances; false after the last.
  bool NextRun(int32_t& XStart, int32_t& XEnd, int32_t& Y);
  int32_t RunCount() const;
  void FreeRuns();
  bool HasRuns() const { return Runs != nullptr && RunEnd > 0; }
  // The stored runs (RunCount of them).
  const int32_t* RunData() const { return Runs; }

  // Size tests; a span is XMax - XMin or YMax - YMin.
  bool FitsBoth(double MinSize, int32_t MaxSpan) const;
  bool FitsEither(double MinSize, int32_t MaxSpan) const;
  bool FitsHeight(double MinSize, int32_t MaxSpan) const;
  // min((h / w)^2, (w / h)^2) of the box.
  double Squareness() const;

  // Paints the runs into Target (or the redirected raster of the engine)
  // through its row cache; the code and colour choose the halo (7 with
  // 255, 8 with 0), the outline (7 with 0, 8 with 255) or the runs.
  void Paint(TCRaster& Target, int32_t Code, uint8_t Colour) const;
  // 8-bit targets only: every run's span with the grey value, with the
  // grey span fill's edge clean-up.
  void PaintGrey(TCRaster& Target, uint8_t Value) const;
  // Fills the convex hull with the colour, shifted by (DX, DY).
  void FillHull(TCRaster& Target, uint8_t Colour, int32_t DX, int32_t DY) const;
  // The four sides of the box as lines of width 1 on layer 1 + the low 8
  // bits of SpoolPos.
  void AddBoxSides(TVecList& Vectors) const;
  // Line fitting over the runs of a stroke (stroke_fitting.cpp).
  void FitSegments(TVecList& Vectors) const;
  void FitStroke(TVecList& Vectors) const;

  uint8_t Overflow = 0;
  int32_t RunEnd = 0;       // bytes used
  int32_t RunCursor = 0;    // read position (bytes)
  int32_t RunCapacity = 0;  // bytes of the block; after spooling the bytes written
  int32_t SpoolPos = 0;
  int32_t PixelCount = 0;
  int32_t ComponentLayer = 0;
  int32_t LastRunLength = 0;
  int32_t LengthDrift = 0;
  // Closing: set while the extraction hands the component to its mode.
  uint8_t Closing = 0;

 private:
  int32_t* Runs = nullptr;
  int32_t Limit_ = 65536;
  bool Store_ = true;
};

class TTopList : public TAtList {
 public:
  explicit TTopList(int32_t Capacity = 0) : TAtList(Capacity) {}
  TTop* Get(int32_t Index) const { return static_cast<TTop*>(GetItem(Index)); }
  // Every component's box sides; nothing without a list.
  void AddBoxes(TVecList* Vectors) const;
  // The union of the boxes (all zero for an empty list).
  TRect Bounds() const;
  // Appends the component; with a swap stream its runs go there (SpoolPos,
  // RunCapacity) and the store is freed, else SwapError is set and the
  // runs stay.
  void AddSpooled(TTop* Top);
  // Paints every component black or white (colour) into the raster with
  // the run limit lifted.
  void PaintAll(TCRaster& Raster, uint8_t Colour);
};

// Splits the black pixels (or, with Invert, the white ones) of Clip into
// components and hands each to Mode. 1 when the scan ended normally or by
// the component or time limit, kRasterCancelled when Progress asked to
// stop. Result (emptied first) and Vectors may be null.
int32_t ExtractComponents(TCRaster& Raster, TRect Clip, TTopList* Result, TVecList* Vectors,
                          double MinSize, int32_t MaxSpan, int32_t Mode, int32_t Gap, bool Invert,
                          const TRasterProgress& Progress);

// --- The painting wrappers of the raster engine ---

// Fills the convex hull of every component of Colour (0 black, 255 white)
// that fits in Size x Size pixels with that colour.
int32_t FillComponentHulls(TCRaster& Raster, int32_t Size, int32_t Gap, uint8_t Colour,
                           const TRasterProgress& Progress);
// Paints every component of Colour that fits in Size x Size pixels in the
// other colour (0 removes black spots, 255 fills white holes). On an 8-bit
// raster the components are the pixels of the engine's grey range, painted
// with its paint colour.
int32_t RemoveSmallComponents(TCRaster& Raster, int32_t Size, int32_t Gap, uint8_t Colour,
                              const TRasterProgress& Progress);
// The same on an 8-bit raster for the grey values Low..High, painted with
// Fill into Target (Raster itself when null).
int32_t RemoveGreyComponents(TCRaster& Raster, int32_t Size, uint8_t Low, uint8_t High,
                             uint8_t Fill, TCRaster* Target, const TRasterProgress& Progress);
// The marking pass: with Eroded the white components of a copy eroded by
// one step that fit are painted white into the raster; otherwise the
// components of White (0 or 255) that fit get their halo or outline
// painted (black when Colour, else white).
int32_t RemoveComponentsMarked(TCRaster& Raster, int32_t Size, bool White, bool Colour, bool Eroded,
                               const TRasterProgress& Progress);

// The text-likeness of Area: the squareness summed over the components that
// have a neighbour below them; Area becomes the union of their boxes (all
// zero when none).
double TextBlockScore(TCRaster& Raster, TRect& Area, const TRasterProgress& Progress);

// Installs the engine's component passes (the raster engine's spot, hole
// and hull functions call them) and starts the module values.
void StartRecognition(TRasterEngine& Engine);
