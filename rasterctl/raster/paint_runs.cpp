/*
 * Gathers the rectangles of a polygon's outline as inclusive column runs per row, then paints them
 * in one pass over the rows. PaintPolygonRuns takes the undo step, fills the run list and paints
 * it, with the gaps inside the polygon when an edge list is used. MaskRasterByPolygon sends a
 * scratch raster down the same path and merges it into the real one.
 */
#include "rasterctl/raster/paint_runs.h"

#include <algorithm>
#include <cstdlib>

#include "rasterctl/core/numbers.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"

// Both rows are inclusive, so 5 to 7 gives three entries; a LastRow below FirstRow gives a list
// that drops every span.
TPaintRunList::TPaintRunList(int32_t FirstRow, int32_t LastRow)
    : first_row_(FirstRow),
      rows_(LastRow >= FirstRow ? static_cast<size_t>(int64_t{LastRow} - FirstRow + 1) : 0) {}

const std::vector<TPaintRun>& TPaintRunList::Runs(int32_t Row) const {
  static const std::vector<TPaintRun> none;
  const int64_t i = int64_t{Row} - first_row_;
  if (i < 0 || i >= static_cast<int64_t>(rows_.size())) return none;
  return rows_[static_cast<size_t>(i)];
}

void TPaintRunList::AddSpan(int32_t X0, int32_t X1, int32_t Row) {
  const int64_t i = int64_t{Row} - first_row_;
  if (i < 0 || i >= static_cast<int64_t>(rows_.size())) return;
  std::vector<TPaintRun>& runs = rows_[static_cast<size_t>(i)];
  for (auto it = runs.begin(); it != runs.end(); ++it) {
    // Spans that merely touch become one run: with 6..8 stored, adding 2..5 widens it to 2..8,
    // while 2..4 is inserted before it.
    if (int64_t{X1} + 1 < it->X0) {
      runs.insert(it, TPaintRun{X0, X1});
      return;
    }
    if (int64_t{it->X1} < int64_t{X0} - 1) continue;
    it->X0 = std::min(it->X0, X0);
    // Later runs are left as they are, so neighbours may overlap: 0..2 and 6..8 plus 2..7 gives
    // 0..7 and 6..8.
    it->X1 = std::max(it->X1, X1);
    return;
  }
  runs.push_back(TPaintRun{X0, X1});
}

void TPaintRunList::AddRect(const TRect& Rect) {
  for (int32_t y = Rect.top; y <= Rect.bottom; ++y) AddSpan(Rect.left, Rect.right, y);
}

void TPaintRunList::Paint(TCRaster& Raster, const TRectList* EdgeList, uint8_t Value) const {
  const int32_t bits = Raster.GetBitCount();
  if (Raster.FStatus != 2 || (bits != 1 && bits != 8)) return;
  Raster.OpenRowCache(3, false);
  for (size_t i = 0; i < rows_.size(); ++i) {
    const int32_t row = first_row_ + static_cast<int32_t>(i);
    const std::vector<TPaintRun>& runs = rows_[i];
    for (size_t k = 0; k < runs.size(); ++k) {
      if (EdgeList && k > 0) {
        const int32_t gap0 = runs[k - 1].X1 + 1, gap1 = runs[k].X0 - 1;
        // One parity test at the gap's first column decides for the whole gap, odd meaning inside.
        // Overlapping runs leave gap0 above gap1, with nothing to fill.
        if (gap0 <= gap1 && (CountCrossings(*EdgeList, gap0, row) & 1))
          Raster.FillSpan(gap0, gap1, row, Value);
      }
      Raster.FillSpan(runs[k].X0, runs[k].X1, row, Value);
    }
  }
  Raster.FlushRowCache();
}

void TPaintRunList::PaintRuns(TCRaster& Raster, uint8_t Value) const {
  Paint(Raster, nullptr, Value);
}

void TPaintRunList::PaintRunsFilled(TCRaster& Raster, const TRectList& EdgeList,
                                    uint8_t Value) const {
  Paint(Raster, &EdgeList, Value);
}

namespace {

// The rectangles between rectangle a and rectangle b: a moved in steps
// toward b's top left corner.
void JoinRects(TPaintRunList& list, const TRect& a, const TRect& b) {
  const int64_t dx = int64_t{b.left} - a.left, dy = int64_t{b.top} - a.top;
  // One more than the larger offset keeps each move under a pixel before rounding: lefts 0 and 4
  // give n = 5 and copies at 1, 2, 2, 3.
  const int64_t n = std::max(std::abs(dx) + 1, std::abs(dy) + 1);
  const int64_t w = int64_t{a.right} - a.left, h = int64_t{a.bottom} - a.top;
  for (int64_t k = 1; k < n; ++k) {
    const double f = static_cast<double>(n - k), g = static_cast<double>(k);
    const int32_t l = RoundHalfEven((f * a.left + g * b.left) / static_cast<double>(n));
    const int32_t t = RoundHalfEven((f * a.top + g * b.top) / static_cast<double>(n));
    list.AddRect(TRect{l, t, static_cast<int32_t>(l + w), static_cast<int32_t>(t + h)});
  }
}

}  // namespace

int32_t PaintPolygonRuns(TCRaster& Raster, const TRectList& OutlineList, const TRectList* EdgeList,
                         uint8_t Value, bool Join, bool Filled, const std::string& Caption,
                         TFuncList* UndoList) {
  const TRect bounds = OutlineList.Bounds;
  if (bounds.bottom < bounds.top) return 1;
  int32_t result = 1;
  if (UndoList) {
    // The undo step comes before the first pixel changes; a result of zero or less ends the
    // operation with nothing painted.
    result = UndoList->Push(Raster, &bounds, 0, Caption, true);
    if (result <= 0) return result;
  }
  // Copies from JoinRects keep the earlier rectangle's size and can reach past these rows when
  // sizes differ; AddSpan drops that part.
  TPaintRunList list(bounds.top, bounds.bottom);
  const auto& rects = OutlineList.Items();
  for (size_t k = 0; k < rects.size(); ++k) {
    if (Join && k > 0) JoinRects(list, rects[k - 1], rects[k]);
    list.AddRect(rects[k]);
  }
  if (Filled && EdgeList)
    list.PaintRunsFilled(Raster, *EdgeList, Value);
  else
    list.PaintRuns(Raster, Value);
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}

// Sets the bits outside the polygon, which is first moved by Dx and Dy. A false result leaves the
// raster's rows untouched, and no undo step is taken here.
bool MaskRasterByPolygon(TCRaster& Raster, const TRectList* OutlineList, const TRectList* EdgeList,
                         int32_t Dx, int32_t Dy) {
  if (Raster.GetBitCount() != 1 || !OutlineList || !EdgeList || EdgeList->Count() < 3) return false;
  auto shifted = [Dx, Dy](const TRectList& list) {
    TRectList out;
    for (const TRect& r : list.Items())
      out.AddRect(TRect{r.left + Dx, r.top + Dy, r.right + Dx, r.bottom + Dy});
    return out;
  };
  const TRectList outline = shifted(*OutlineList), edges = shifted(*EdgeList);
  auto mask = TCRaster::CreateBlank(Raster.Engine(), Raster.GetWidth(), Raster.GetHeight(), 1,
                                    Raster.GetDpi(), 255);
  if (mask->FStatus != 2) return false;
  PaintPolygonRuns(*mask, outline, &edges, 0, true, true, {}, nullptr);
  const int32_t bytes = Raster.GetRowBytes();
  std::vector<uint8_t> row(static_cast<size_t>(bytes) + 8), other(row.size());
  for (int32_t y = 0; y < Raster.Count(); ++y) {
    Raster.LoadRowInto(y, row.data(), bytes);
    mask->LoadRowInto(y, other.data(), bytes);
    // The mask is 0 on the polygon and 1 elsewhere, so the OR keeps the row's own bits inside and
    // forces 1 outside.
    OrBytes(row.data(), other.data(), bytes);
    Raster.StoreRowFrom(row.data(), bytes, 0, y, kCompNone);
  }
  return true;
}
