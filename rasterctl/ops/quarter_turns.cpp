#include "rasterctl/ops/quarter_turns.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/mono_paste.h"
#include "rasterctl/ops/mono_rows.h"
#include "rasterctl/ops/vertical_run_table.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/operation_progress.h"
#include "rasterctl/raster/runs.h"
#include "rasterctl/raster/undo_list.h"

namespace {

// Source rows taken together when the columns of a band of target rows are
// filled: each target row then receives runs of this many pixels at once.
constexpr int32_t kRowBlock = 16;
// Bytes of target rows filled in one pass over the source.
constexpr int64_t kBandBytes = int64_t{32} << 20;

// Walks the source's rows from the last to the first and adds the turned
// cells to the table: a right turn puts source column x into target row x,
// a left turn into target row W - 1 - x. With reversed the rows are taken in
// reverse order (the source's first row is visited first), which the left
// turn and the transposition need.
int32_t TurnThroughTable(TCRaster& Source, TCRaster& Target, bool mirror_columns, bool reversed,
                         const TRasterProgress& Progress) {
  const int32_t w = Source.GetWidth(), h = Source.GetHeight();
  TVertTable table(w, h);
  if (table.Status() != 1) return table.Status();
  TRuns runs(Source, w, 0, 0);
  int32_t result = 1;
  for (int32_t i = 0; i < h; ++i) {
    // Visited row v (from H - 1 down to 0) marks target column H - 1 - v.
    const int32_t v = h - 1 - i;
    const int32_t y = reversed ? h - 1 - v : v;
    int32_t x0 = 0, x1 = 0;
    for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1)) {
      if (x1 < x0) continue;
      if (mirror_columns)
        table.AddColumnRun(Target, w - 1 - x1, w - 1 - x0, v);
      else
        table.AddColumnRun(Target, x0, x1, v);
    }
    if (Progress && Progress(i + 1, h, 1)) {
      result = kRasterCancelled;
      break;
    }
  }
  if (result == 1) table.FlushAll(Target, 1);
  return result;
}

int32_t MakeMonoCopy(TCRaster& Source, std::unique_ptr<TCRaster>& Target, bool transpose,
                     const TRasterProgress& Progress) {
  Target = TCRaster::CreateBlank(Source.Engine(), Source.GetHeight(), Source.GetWidth(), 1,
                                 Source.GetDpi(), 255);
  Target->SetFileName(Source.GetFileName());
  if (Target->FStatus != 2) return Target->FStatus;
  return TurnThroughTable(Source, *Target, false, transpose, Progress);
}

}  // namespace

int32_t RotateMono90Into(TCRaster& Source, TCRaster& Target, int32_t Direction,
                         const TRasterProgress& Progress) {
  MonoFillRows(Target, 255);
  const bool left = Direction == kTurnLeft;
  return TurnThroughTable(Source, Target, left, left, Progress);
}

int32_t CreateRotatedRight(TCRaster& Source, std::unique_ptr<TCRaster>& Target,
                           const TRasterProgress& Progress) {
  return MakeMonoCopy(Source, Target, false, Progress);
}

int32_t CreateTransposed(TCRaster& Source, std::unique_ptr<TCRaster>& Target,
                         const TRasterProgress& Progress) {
  return MakeMonoCopy(Source, Target, true, Progress);
}

int32_t RotateColor90Into(TCRaster& Source, TCRaster& Target, int32_t Direction) {
  const int32_t bits = Target.GetBitCount();
  if (bits != 8 && bits != 24) return kRasterInternalError;
  if (Target.FStatus != 2) return kRasterImageTooLarge;
  Target.SetFileName(Source.GetFileName());
  Target.FInfo->SetPalette(&Source.FInfo->Header(), 256);
  const bool left = Direction == kTurnLeft;
  const int32_t w = Source.GetWidth(), h = Source.GetHeight();
  const int32_t px = bits / 8;
  const int64_t target_bytes = Target.GetRowBytes();
  // Target rows (source columns) are filled in bands of whole rows; each
  // band is one pass over the source.
  const int32_t band = static_cast<int32_t>(
      std::clamp<int64_t>(kBandBytes / std::max<int64_t>(target_bytes, 1), 1, w));
  std::vector<uint8_t> rows(static_cast<size_t>(target_bytes) * static_cast<size_t>(band));
  const int32_t source_bytes = Source.GetRowBytes();
  std::vector<uint8_t> loaded(static_cast<size_t>(source_bytes + 8) * kRowBlock);
  const uint8_t* block[kRowBlock];
  for (int32_t r0 = 0; r0 < w; r0 += band) {
    const int32_t r1 = std::min(w, r0 + band);
    for (int32_t y0 = 0; y0 < h; y0 += kRowBlock) {
      const int32_t n = std::min(kRowBlock, h - y0);
      for (int32_t k = 0; k < n; ++k) {
        uint8_t* own = loaded.data() + static_cast<size_t>(source_bytes + 8) * k;
        Source.LoadRowInto(y0 + k, own, source_bytes);
        block[k] = own;
      }
      for (int32_t t = r0; t < r1; ++t) {
        // Left: target row t holds source column W - 1 - t at column y;
        // right: source column t at column H - 1 - y.
        const int32_t sx = left ? w - 1 - t : t;
        uint8_t* out =
            rows.data() + static_cast<size_t>(t - r0) * static_cast<size_t>(target_bytes);
        for (int32_t k = 0; k < n; ++k) {
          const int32_t y = y0 + k;
          const int32_t tc = left ? y : h - 1 - y;
          std::memcpy(out + static_cast<size_t>(tc) * px, block[k] + static_cast<size_t>(sx) * px,
                      static_cast<size_t>(px));
        }
      }
    }
    for (int32_t t = r0; t < r1; ++t)
      Target.StoreRowFrom(
          rows.data() + static_cast<size_t>(t - r0) * static_cast<size_t>(target_bytes),
          static_cast<int32_t>(target_bytes), 0, t, kCompNone);
  }
  return 1;
}

int32_t RotateRaster90(TCRaster& Raster, int32_t Direction, const TRasterProgress& Progress,
                       TFuncList* UndoList) {
  const bool left = Direction == kTurnLeft;
  if (UndoList) {
    const int32_t step = UndoList->Push(
        Raster, nullptr, 0, left ? "Drehen 90 Grad links" : "Drehen 90 Grad rechts", true);
    if (step < 0) return step;
  }
  TRasterEngine& engine = Raster.Engine();
  int32_t result = 1;
  {
    const TOperationProgress bracket(engine, Progress);
    if (Progress) ShowWaitCursor(engine);
    auto target =
        TCRaster::CreateBlank(engine, Raster.GetHeight(), Raster.GetWidth(), Raster.GetBitCount(),
                              Raster.GetDpi(), 255, false, Raster.FInfo.get());
    if (Progress) RestoreCursor(engine);
    if (target->FStatus == 2) {
      result = Raster.IsMultiBit() ? RotateColor90Into(Raster, *target, Direction)
                                   : RotateMono90Into(Raster, *target, Direction, Progress);
      if (result == 1) result = ReplaceRasterContent(Raster, *target);
    } else {
      result = target->FStatus;
    }
  }
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}

int32_t RotateRect90(TCRaster& Raster, const TRect& Rect, TRect& TurnedRect, int32_t Direction,
                     const TRasterProgress& Progress, const std::string& Caption,
                     TFuncList* UndoList) {
  if (Raster.GetBitCount() != 1) return kRasterInternalError;
  // Width and height exchanged about the same centre.
  const int32_t dx = (Rect.left + Rect.right + Rect.top - Rect.bottom) / 2;
  const int32_t dy = (Rect.top + Rect.bottom + Rect.left - Rect.right) / 2;
  TurnedRect = TRect{dx, dy, dx + Rect.bottom - Rect.top, dy + Rect.right - Rect.left};
  if (UndoList) {
    TRect both{std::min({Rect.left, Rect.right, TurnedRect.left, TurnedRect.right}),
               std::min({Rect.top, Rect.bottom, TurnedRect.top, TurnedRect.bottom}),
               std::max({Rect.left, Rect.right, TurnedRect.left, TurnedRect.right}),
               std::max({Rect.top, Rect.bottom, TurnedRect.top, TurnedRect.bottom})};
    const int32_t step = UndoList->Push(Raster, &both, 4, Caption, true);
    if (step <= 0) return step;
  }
  int32_t result = 1;
  {
    const TOperationProgress bracket(Raster.Engine(), Progress);
    auto copy = TCRaster::CreateFromRegion(Raster, Rect, false);
    result = copy->FStatus;
    if (result > 0) result = RotateRaster90(*copy, Direction, {}, nullptr);
    if (result > 0) {
      TRect r = Rect;
      NormalizeRect(r);
      auto white = TCRaster::CreateBlank(Raster.Engine(), r.right - r.left + 1,
                                         r.bottom - r.top + 1, 1, Raster.GetDpi(), 255);
      PasteMonoRaster(Raster, *white, r.left, r.top, kPasteMonoOpaque);
      PasteMonoRaster(Raster, *copy, TurnedRect.left, TurnedRect.top, kPasteMonoOpaque);
    }
  }
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}
