/*
 * Works out which rows and columns of a raster its part may cover, then writes them as bit spans
 * or region copies. A merge with a cut line settles the mode first, then the row range, then the
 * column limits, so bilevel and colour rasters share one clipping. Mode 2 with Extend whitens the
 * overlap in the part itself, merges and undoes that. The colour path passes its paste mode
 * through a setting held by the engine and resets it afterwards.
 */
#include "rasterctl/ops/part_raster_merge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/ops/mono_paste.h"
#include "rasterctl/ops/raster_geometry.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"
#include "rasterctl/raster/undo_list.h"

bool TCutLine::Set(const TRect& Line, double RefX, double RefY) {
  line_ = Line;
  const double x1 = Line.left, y1 = Line.top, x2 = Line.right, y2 = Line.bottom;
  const double len = std::hypot(y1 - y2, x2 - x1);
  if (len < 0.1) return false;
  nx_ = (y1 - y2) / len;
  ny_ = (x2 - x1) / len;
  d_ = nx_ * x1 + ny_ * y1;
  side_ = nx_ * RefX + ny_ * RefY - d_;
  return std::abs(side_) >= 1e-9;
}

namespace {

// The mode a cut line leaves: an invalid line merges as mode 1, an exactly
// horizontal one as 4, an exactly vertical one as 3.
int32_t SettleMode(int32_t mode, const TRect* line, TCutLine& cut, const TCRaster& part, int32_t x,
                   int32_t y) {
  if (mode < 3 || mode > 5) return mode;
  const TRect& b = part.FBounds;
  // Dividing by 2.0 keeps the half pixel: a part 100 wide at x = 100 has its centre at 149.5.
  const double cx = x + (b.left + b.right) / 2.0, cy = y + (b.top + b.bottom) / 2.0;
  if (!line || !cut.Set(*line, cx, cy)) return 1;
  if (cut.Horizontal()) return 4;
  if (cut.Vertical()) return 3;
  return mode;
}

// The columns of one row where the part is pasted (target L..R) and the
// part's columns taking part (PL..PR).
struct TLimits {
  // PL and PR count from the part's own left edge, L and R from the target's. R < L means that the
  // row takes nothing.
  int32_t L, R, PL, PR;
};

TLimits RowLimits(const TCRaster& target, const TCRaster& part, int32_t x, int32_t row,
                  int32_t mode, const TCutLine& cut) {
  const int32_t tw = target.GetWidth(), pw = part.GetWidth();
  TLimits l{std::max(0, x), std::min(tw - 1, x + pw - 1), 0, pw - 1};
  if (mode == 3) {
    const int32_t x1 = cut.Line().left;
    // A cut column 0 moves the left limit to the line, a cut last column the right one. A part 120
    // wide at x = 40, with the line at 150 in a raster 200 wide, gets R 150 instead of 159 and PR
    // 110 instead of 119.
    if (cut.IsCutSide(0, 0)) {
      l.L = x1;
      if (cut.IsCutSide(x, row)) l.PL = std::max(0, x1 - x);
    }
    if (cut.IsCutSide(tw - 1, 0)) {
      l.R = x1;
      if (cut.IsCutSide(x + pw - 1, row)) l.PR = std::min(pw - 1, x1 - x);
    }
  } else if (mode == 5) {
    const int32_t plain_r = l.R;
    // Both limits start beyond the part, so a row without a column on its side ends with R < L.
    // For the line (0, 0)-(59, 59) and a 40 x 30 part at (10, 10), row 15 gives L 15, R 49, PL 5
    // and PR 39.
    l.L = x + pw;
    for (int32_t c = std::max(0, x); c <= x + pw - 1; ++c)
      if (!cut.IsCutSide(c, row)) {
        l.L = c;
        break;
      }
    l.R = x - 1;
    for (int32_t c = plain_r; c >= x; --c)
      if (!cut.IsCutSide(c, row)) {
        l.R = c;
        break;
      }
    l.PL = 0;
    while (l.PL < pw && cut.IsCutSide(x + l.PL, row)) ++l.PL;
    l.PR = -1;
    for (int32_t c = pw - 1; c >= 0; --c)
      if (!cut.IsCutSide(x + c, row)) {
        l.PR = c;
        break;
      }
  }
  return l;
}

// The rows where the part is pasted: Top..Bottom of the target.
void RowRange(const TCRaster& target, const TCRaster& part, int32_t y, int32_t mode,
              const TCutLine& cut, int32_t& top, int32_t& bottom) {
  const int32_t th = target.GetHeight(), ph = part.GetHeight();
  top = std::max(0, y);
  bottom = std::min(th - 1, y + ph - 1);
  if (mode != 4) return;
  const int32_t y1 = cut.Line().top;
  // The line's own row still takes the part, as IsCutSide is false on the line.
  if (cut.IsCutSide(0, 0)) top = std::max(top, y1);
  if (cut.IsCutSide(0, th - 1)) bottom = std::min(bottom, y1);
}

}  // namespace

void PasteMonoRasterCut(TCRaster& Target, TCRaster& Part, int32_t X, int32_t Y, int32_t Mode,
                        const TRect* CutLine) {
  if (Target.GetBitCount() != 1 || Part.GetBitCount() != 1) return;
  TCutLine cut;
  Mode = SettleMode(Mode, CutLine, cut, Part, X, Y);
  if (Mode == kPasteMonoTransparent || Mode == kPasteMonoOpaque) {
    PasteMonoRaster(Target, Part, X, Y, Mode);
    return;
  }
  if (Mode < 3 || Mode > 5) return;
  int32_t top = 0, bottom = -1;
  RowRange(Target, Part, Y, Mode, cut, top, bottom);
  TRuns runs(Part, Part.GetWidth(), 0, 0);
  for (int32_t row = top; row <= bottom; ++row) {
    const TLimits l = RowLimits(Target, Part, X, row, Mode, cut);
    if (l.R < l.L) continue;  // the row lies wholly on the cut side
    // The whole row is stored back, so the pixels outside the limits must be loaded first.
    Target.LoadRow(row);
    uint8_t* bits = Target.FRowBuffer.data();
    // The runs give only the black pixels; without this white span the target's dark pixels would
    // show through the part's white ones.
    SetBitSpan(bits, std::max(X + l.PL, l.L), std::min(X + l.PR, l.R), 255);
    int32_t x0 = 0, x1 = 0;
    for (runs.FirstRun(x0, x1, row - Y); x0 >= 0; runs.NextRun(x0, x1)) {
      const int32_t a = std::max(x0 + X, l.L), b = std::min(x1 + X, l.R);
      if (a <= b) SetBitSpan(bits, a, b, 0);
    }
    Target.StoreRow(row);
  }
}

int32_t MergePartRasterMono(TCRaster& Raster, int32_t Mode, const TRect* CutLine, bool Extend,
                            const TRect& Rect) {
  TCRaster* part = Raster.FPartRaster.get();
  if (!part || part->GetBitCount() != 1 || Raster.GetBitCount() != 1) return kRasterInternalError;
  TRasterEngine& engine = Raster.Engine();
  ShowWaitCursor(engine);
  int32_t result = 1;
  const int32_t x = Raster.FPartRect.left, y = Raster.FPartRect.top;
  if (Mode != 2) {
    PasteMonoRasterCut(Raster, *part, x, y, Mode, CutLine);
  } else if (Extend) {
    // Rect is in the part's coordinates. Once it is white there, the transparent paste adds
    // nothing inside it, and Undo then gives the part its pixels back.
    result = part->SaveUndoRect(&Rect, {});
    if (result > 0)
      result =
          ApplyMonoFunction(*part, kMonoFill, 255, 0, &Rect, nullptr, nullptr, {}, {}, nullptr);
    if (result <= 0) {
      Raster.ClearUndo();
    } else {
      PasteMonoRaster(Raster, *part, x, y, kPasteMonoTransparent);
      part->Undo();
      result = 1;
    }
  }
  RestoreCursor(engine);
  FinishRasterOp(Raster, result, false, nullptr);
  return result;
}

int32_t MergePartRasterColor(TCRaster& Raster, int32_t Mode, const TRect* CutLine, bool Extend,
                             const TRect& Rect) {
  TCRaster* part = Raster.FPartRaster.get();
  const int32_t bits = Raster.GetBitCount();
  if (!part || part->GetBitCount() != bits || (bits != 8 && bits != 24))
    return kRasterInternalError;
  if (Raster.FStatus != 2 || part->FStatus != 2) return kRasterImageTooLarge;
  TRasterEngine& engine = Raster.Engine();
  ShowWaitCursor(engine);
  // The part's pixel bytes are not converted; it takes the raster's palette and keeps it after the
  // merge.
  std::memcpy(part->GetPalette(), Raster.GetPalette(), sizeof(THeaderBlock::Colors));
  part->FInfo->RebuildPalette();
  const int32_t x = Raster.FPartRect.left, y = Raster.FPartRect.top;
  auto merge_rows = [&](int32_t mode) {
    TCutLine cut;
    mode = SettleMode(mode, CutLine, cut, *part, x, y);
    if (mode == 2 || mode > 5) return;
    // A reference to the engine's own setting: it must be set before the copies and reset after
    // them, or later copies would inherit it. The modes that do nothing return before it is
    // touched.
    uint32_t& paste = PasteMode(engine);
    paste = mode == 0 ? kPasteSrcAnd : kPasteSrcCopy;
    int32_t top = 0, bottom = -1;
    RowRange(Raster, *part, y, mode, cut, top, bottom);
    // Only an oblique line shifts the limits from row to row, so it copies strips one row high;
    // otherwise the top row's limits hold for the whole block.
    if (mode == 5) {
      for (int32_t row = top; row <= bottom; ++row) {
        const TLimits l = RowLimits(Raster, *part, x, row, mode, cut);
        if (l.R >= l.L)
          Raster.CopyRegionFrom(l.L, row, l.R - l.L + 1, 1, *part, l.L - x, row - y, false, nullptr,
                                nullptr);
      }
    } else {
      // A part 10 wide at x = -4 gets L 0 and R 5, so 6 columns are copied from part column 4 on.
      const TLimits l = RowLimits(Raster, *part, x, top, mode, cut);
      if (l.R >= l.L && bottom >= top)
        Raster.CopyRegionFrom(l.L, top, l.R - l.L + 1, bottom - top + 1, *part, l.L - x, top - y,
                              false, nullptr, nullptr);
    }
    paste = kPasteWhiteness;
  };
  int32_t result = 1;
  if (Mode != 2) {
    merge_rows(Mode);
  } else if (Extend) {
    result = part->SaveUndoRect(&Rect, {});
    if (result > 0) result = ClearRectColor(*part, &Rect, 255, nullptr);
    if (result <= 0) {
      Raster.ClearUndo();
    } else {
      merge_rows(0);
      part->Undo();
      result = 1;
    }
  }
  RestoreCursor(engine);
  FinishRasterOp(Raster, result, false, nullptr);
  return result;
}

int32_t PasteBitmapMono(TCRaster& Raster, const QImage& Bitmap, const TRect& Rect,
                        const std::string& Caption, TFuncList* UndoList) {
  if (UndoList) {
    const int32_t step = UndoList->Push(Raster, &Rect, 0, Caption, true);
    if (step <= 0) return step;
  }
  // The size comes from the image, not from Rect; an empty image still makes a part of 1 x 1
  // pixel.
  auto part = TCRaster::CreateBlank(Raster.Engine(), std::max(1, Bitmap.width()),
                                    std::max(1, Bitmap.height()), 1, Raster.GetDpi(), 255);
  int32_t result = part->FStatus == 2 ? 1 : part->FStatus;
  if (result == 1) {
    for (int32_t y = 0; y < Bitmap.height(); ++y) {
      std::fill(part->FRowBuffer.begin(), part->FRowBuffer.end(), uint8_t{255});
      // Grey 127 becomes black, 128 stays white. Column 10 clears mask 0x20 in byte 1.
      for (int32_t xx = 0; xx < Bitmap.width(); ++xx)
        if (qGray(Bitmap.pixel(xx, y)) < 128)
          part->FRowBuffer[static_cast<size_t>(xx >> 3)] &=
              static_cast<uint8_t>(~(0x80u >> (xx & 7)));
      part->StoreRow(y);
    }
    PasteMonoRaster(Raster, *part, Rect.left, Rect.top, kPasteMonoOpaque);
  }
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}

int32_t MonoRectToBitmap(TCRaster& Raster, QImage& Bitmap, const TRect& Rect) {
  const int32_t w = std::max(1, Rect.right - Rect.left + 1),
                h = std::max(1, Rect.bottom - Rect.top + 1);
  Bitmap = QImage(w, h, QImage::Format_Mono);
  // With 0 as black and 1 as white the image's bits mean the same as the raster's, so SetBitSpan
  // can write into its lines directly.
  Bitmap.setColor(0, qRgb(0, 0, 0));
  Bitmap.setColor(1, qRgb(255, 255, 255));
  // A new QImage has undefined pixels. This white remains outside the raster, and everywhere when
  // the raster is not bilevel.
  Bitmap.fill(1);
  if (Raster.GetBitCount() != 1) return 1;
  TRuns runs(Raster, Raster.GetWidth(), 0, 0);
  for (int32_t r = 0; r < h; ++r) {
    uchar* line = Bitmap.scanLine(r);
    const int32_t row = Rect.top + r;
    if (row < 0 || row >= Raster.GetHeight()) continue;
    int32_t x0 = 0, x1 = 0;
    for (runs.FirstRun(x0, x1, row); x0 >= 0; runs.NextRun(x0, x1)) {
      // For Rect columns 10..29, a run 0..19 becomes image columns 0..9.
      const int32_t a = std::max(0, x0 - Rect.left), b = std::min(w - 1, x1 - Rect.left);
      if (a <= b) SetBitSpan(line, a, b, 0);
    }
  }
  return 1;
}
