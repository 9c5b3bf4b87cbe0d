/*
 * Rasters are changed here in two ways. Inverting, mirroring and clearing edit the palette or pass
 * one row at a time through a buffer, while crop and canvas change build a new raster from the
 * rectangle and move its content into the caller's object. The in-place operations test depth and
 * status before they push an undo step, so a refused call records nothing, and the push comes
 * before the first write because it has to capture the old state.
 */
#include "rasterctl/ops/raster_geometry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/operation_progress.h"
#include "rasterctl/raster/undo_list.h"

namespace {

// Works on a local copy, so the caller's rectangle stays as given. The limits are width - 1 and
// height - 1 because right and bottom are inclusive.
TRect ClampedOrWhole(const TCRaster& raster, const TRect* rect) {
  TRect r = rect ? *rect : raster.FBounds;
  NormalizeClampRect(r, 0, 0, raster.GetWidth() - 1, raster.GetHeight() - 1);
  return r;
}

// The new rows of a copy of the rectangle (unclamped; outside the raster
// the copy is white) with the paste mode that copies rows as they are.
std::unique_ptr<TCRaster> CopyOfRect(TCRaster& raster, const TRect& rect) {
  // The mode is a reference into the engine's own setting, so it is put back after the copy;
  // otherwise later pastes through this engine would run with kPasteSrcCopy.
  uint32_t& mode = PasteMode(raster.Engine());
  const uint32_t saved = mode;
  mode = kPasteSrcCopy;
  auto copy = TCRaster::CreateFromRegion(raster, rect, false);
  mode = saved;
  return copy;
}

}  // namespace

int32_t InvertColorRaster(TCRaster& Raster, TFuncList* UndoList) {
  const int32_t bits = Raster.GetBitCount();
  if (bits == 1) return kRasterInternalError;
  // Colour pixels carry their values in the rows, which must be rewritten in memory. A palette
  // raster passes with status 3 because its rows stay untouched.
  if (bits == 24 && Raster.FStatus != 2) return kRasterImageTooLarge;
  int32_t result = 1;
  if (UndoList) {
    // Rows are saved for 24 bits only; for a palette raster the step needs just the palette.
    result = UndoList->Push(Raster, nullptr, 0, "Invertieren", bits == 24);
    if (result <= 0) return result;
  }
  if (bits == 24) {
    const int32_t bytes = Raster.GetRowBytes();
    for (int32_t y = 0; y < Raster.Count(); ++y) {
      Raster.LoadRow(y);
      InvertBytes(Raster.FRowBuffer.data(), bytes);
      Raster.StoreRow(y);
    }
  } else {
    // Covers all 256 entries of four bytes, whatever number the image uses: a grey entry of 10
    // becomes 245. The rebuild follows because the entries were edited directly.
    InvertBytes(reinterpret_cast<uint8_t*>(Raster.GetPalette()), 256 * 4);
    Raster.FInfo->RebuildPalette();
  }
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}

// With both flags pixel (x, y) ends at (left + right - x, top + bottom - y), a half turn. The two
// passes are independent of each other.
int32_t MirrorColorRect(TCRaster& Raster, const TRect* Rect, bool ExchangeRows, bool ReverseRows,
                        TFuncList* UndoList) {
  const int32_t bits = Raster.GetBitCount();
  if (bits != 8 && bits != 24) return kRasterInternalError;
  if (Raster.FStatus != 2) return kRasterImageTooLarge;
  int32_t step = 1;
  if (UndoList) {
    const bool both = ExchangeRows && ReverseRows;
    const char* caption = both           ? "Drehen 180 Grad"
                          : ExchangeRows ? "Spiegeln Horizontale Achse"
                                         : "Spiegeln Vertikale Achse";
    step = UndoList->Push(Raster, Rect, both ? 6 : ExchangeRows ? 2 : 3, caption, true);
    if (step <= 0) return step;
  }
  const TRect r = ClampedOrWhole(Raster, Rect);
  const int32_t px = bits / 8;
  // Byte length and byte offset of the rectangle within a row: columns 2 to 6 at 24 bits give span
  // 15 and at 6.
  const size_t span = static_cast<size_t>(px) * static_cast<size_t>(r.right - r.left + 1);
  const size_t at = static_cast<size_t>(r.left) * static_cast<size_t>(px);
  const int32_t bytes = Raster.GetRowBytes();
  std::vector<uint8_t> a(static_cast<size_t>(Raster.FRowBufferSize)),
      b(static_cast<size_t>(Raster.FRowBufferSize)), piece(span);
  if (ExchangeRows) {
    // The halved height rounds down, so rows 3 to 7 give two pairs, 3/7 and 4/6, and row 5 stays.
    // A single row is left alone.
    for (int32_t i = 0; i < (r.bottom - r.top + 1) / 2; ++i) {
      const int32_t top = r.top + i, bottom = r.bottom - i;
      Raster.LoadRowInto(top, a.data(), bytes);
      Raster.LoadRowInto(bottom, b.data(), bytes);
      // Only the span is exchanged; both rows are loaded and stored whole, which keeps the columns
      // outside the rectangle.
      std::memcpy(piece.data(), a.data() + at, span);
      std::memcpy(a.data() + at, b.data() + at, span);
      std::memcpy(b.data() + at, piece.data(), span);
      Raster.StoreRowFrom(a.data(), bytes, 0, top, kCompNone);
      Raster.StoreRowFrom(b.data(), bytes, 0, bottom, kCompNone);
    }
  }
  if (ReverseRows) {
    for (int32_t y = r.top; y <= r.bottom; ++y) {
      Raster.LoadRowInto(y, a.data(), bytes);
      std::memcpy(piece.data(), a.data() + at, span);
      // Reversing the bytes reverses each pixel's bytes too: swapping the
      // first and third byte first keeps blue, green, red in order.
      if (bits == 24) SwapRedBlue(piece.data(), piece.data(), static_cast<int>(span / 3));
      // Pixels 1 2 3 and 2 4 6 stand in piece as 3 2 1 and 6 4 2 by now, and reversing all six
      // bytes gives 2 4 6, 1 2 3.
      ReverseBytes(a.data() + at, piece.data(), static_cast<int>(span));
      Raster.StoreRowFrom(a.data(), bytes, 0, y, kCompNone);
    }
  }
  // The step can be 2 when its rows are held in memory; callers get 1 for any success.
  const int32_t result = std::min(step, 1);
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}

int32_t MirrorColorHorizontal(TCRaster& Raster, const TRect* Rect, TFuncList* UndoList) {
  return MirrorColorRect(Raster, Rect, true, false, UndoList);
}

int32_t MirrorColorVertical(TCRaster& Raster, const TRect* Rect, TFuncList* UndoList) {
  return MirrorColorRect(Raster, Rect, false, true, UndoList);
}

int32_t RotateColor180(TCRaster& Raster, const TRect* Rect, TFuncList* UndoList) {
  return MirrorColorRect(Raster, Rect, true, true, UndoList);
}

int32_t ClearRectColor(TCRaster& Raster, const TRect* Rect, uint8_t Value, TFuncList* UndoList) {
  const int32_t bits = Raster.GetBitCount();
  if (bits != 8 && bits != 24) return kRasterInternalError;
  if (Raster.FStatus != 2) return kRasterImageTooLarge;
  int32_t step = 1;
  if (UndoList) {
    step = UndoList->Push(Raster, Rect, 24, "Löschen", true);
    if (step <= 0) return step;
  }
  // Value 255 wins over any background index through the or, and Value 0 leaves the index as it
  // is. At 24 bits the result is 255 either way, so one byte serves all three channels.
  const uint8_t fill =
      static_cast<uint8_t>((bits == 8 ? Raster.GetBackgroundIndex() : 255) | Value);
  const TRect r = ClampedOrWhole(Raster, Rect);
  const int32_t px = bits / 8;
  for (int32_t y = r.top; y <= r.bottom; ++y) {
    Raster.LoadRow(y);
    std::memset(Raster.FRowBuffer.data() + static_cast<size_t>(r.left) * px, fill,
                static_cast<size_t>(r.right - r.left + 1) * px);
    Raster.StoreRow(y);
  }
  const int32_t result = std::min(step, 1);
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}

int32_t CropToRect(TCRaster& Raster, const TRect& Rect) {
  TRasterEngine& engine = Raster.Engine();
  ShowWaitCursor(engine);
  auto copy = CopyOfRect(Raster, Rect);
  const int32_t result = ReplaceRasterContent(Raster, *copy);
  if (result > 0) {
    // The smaller coordinate of each pair is the new origin, even if the corners come exchanged.
    // Cropping at (5, 3) moves a part rectangle from (8, 8) to (3, 5); after a failure it stays
    // put.
    const int32_t dx = std::min(Rect.left, Rect.right), dy = std::min(Rect.top, Rect.bottom);
    Raster.FPartRect.left -= dx;
    Raster.FPartRect.right -= dx;
    Raster.FPartRect.top -= dy;
    Raster.FPartRect.bottom -= dy;
  }
  RestoreCursor(engine);
  FinishRasterOp(Raster, result, false, nullptr);
  return result;
}

int32_t ResizeCanvas(TCRaster& Raster, const TRect& Rect, const TRasterProgress& Progress,
                     const std::string& Caption, TFuncList* UndoList) {
  if (UndoList) {
    const int32_t step = UndoList->Push(Raster, nullptr, 0, Caption, true);
    if (step < 0) return step;
  }
  int32_t result = 1;
  {
    // The block limits the bracket's life to the copy and the replacement, so it has ended before
    // FinishRasterOp runs.
    const TOperationProgress bracket(Raster.Engine(), Progress);
    auto canvas = CopyOfRect(Raster, Rect);
    result = ReplaceRasterContent(Raster, *canvas);
  }
  result = std::min(result, 1);
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}
