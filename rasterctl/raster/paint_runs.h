// Paint runs: the spans of rectangles, brush strokes and polygons collected
// per row (TPaintRunList, with its runs TPaintRun kept ordered and merged)
// and painted in one pass through the row cache; PaintPolygonRuns, which
// paints a brush outline or a filled polygon as an undoable operation; and
// MaskRasterByPolygon, which whitens a 1-bit raster outside a polygon.
//
// An outline list holds rectangles (the footprints of a brush or the pixels
// of an outline); an edge list holds the polygon's edges, each record read as
// the segment (Left, Top)-(Right, Bottom).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rasterctl/core/geometry.h"

class TCRaster;
class TFuncList;

// One span of a row, columns X0..X1 inclusive.
struct TPaintRun {
  int32_t X0 = 0;
  int32_t X1 = 0;
};

class TPaintRunList {
 public:
  // Rows FirstRow..LastRow (inclusive), all empty.
  TPaintRunList(int32_t FirstRow, int32_t LastRow);

  // Nothing for a row outside the list. The span goes before the first run
  // it neither overlaps nor touches from the left, or widens the first run
  // it overlaps or touches (which is not merged with the runs after it).
  void AddSpan(int32_t X0, int32_t X1, int32_t Row);
  // AddSpan(Left, Right, y) for y = Top..Bottom.
  void AddRect(const TRect& Rect);
  // Every run painted with Value (rasters of status 2 with 1 or 8 bits).
  void PaintRuns(TCRaster& Raster, uint8_t Value) const;
  // The same; in addition the gap before each further run of a row is
  // filled where the ray from its first column crosses an odd number of
  // edges of EdgeList (the inside of the polygon).
  void PaintRunsFilled(TCRaster& Raster, const TRectList& EdgeList, uint8_t Value) const;

  int32_t FirstRow() const { return first_row_; }
  int32_t LastRow() const { return first_row_ + static_cast<int32_t>(rows_.size()) - 1; }
  // The runs of a row from left to right (empty outside the list).
  const std::vector<TPaintRun>& Runs(int32_t Row) const;

 private:
  void Paint(TCRaster& Raster, const TRectList* EdgeList, uint8_t Value) const;
  int32_t first_row_;
  std::vector<std::vector<TPaintRun>> rows_;
};

// Paints the rectangles of OutlineList (with Join, also the rectangles that
// drag each one toward the next) with Value, and with Filled the inside of
// the polygon of EdgeList with the low byte of Value; with an undo list a
// step of the outline's bounding rectangle first (its failure is returned).
// 1 when the outline is empty.
int32_t PaintPolygonRuns(TCRaster& Raster, const TRectList& OutlineList, const TRectList* EdgeList,
                         uint8_t Value, bool Join, bool Filled, const std::string& Caption,
                         TFuncList* UndoList);
// Whitens the 1-bit raster outside the polygon (both lists shifted by Dx,
// Dy); false, and nothing done, for other depths, a missing list or fewer
// than 3 edges.
bool MaskRasterByPolygon(TCRaster& Raster, const TRectList* OutlineList, const TRectList* EdgeList,
                         int32_t Dx, int32_t Dy);
