/*
 * Moves the pixels of a raster to new positions: scaling, turning, fitting to point pairs and
 * calibrating. Bilevel rasters are mapped forward, each black run being painted into a white
 * target whose gaps are closed afterwards; grey and colour turns go backward, each target pixel
 * looking up its source, while colour calibration goes forward and fills holes. The transform is
 * shared state of the engine: a Set function or HelmertTransform fills it, RotateOrScaleRaster may
 * rewrite it for the direction needed, and ResampleInto reads it, so nothing else may set it in
 * between.
 */
#include "rasterctl/ops/resampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "rasterctl/codecs/packbits.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/calibration_mapping.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/ops/mono_rows.h"
#include "rasterctl/ops/quarter_turns.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/nearest_scaling.h"
#include "rasterctl/raster/operation_progress.h"
#include "rasterctl/raster/recognition_passes.h"
#include "rasterctl/raster/runs.h"
#include "rasterctl/raster/undo_list.h"

namespace {

// Rows that can be read in any order: held in memory (status 2).
bool RowsInMemory(const TCRaster& raster) {
  return raster.FStatus == 2;
}

// Rows that can be fetched one after the other: in memory or in the row
// file.
bool RowsReadable(const TCRaster& raster) {
  return raster.FStatus == 2 || raster.FStatus == 3;
}

// Paints black runs of target pixels through the target's row cache: the
// pixels of one source run that land next to each other in one target row
// become one span.
class TSpanPainter {
 public:
  explicit TSpanPainter(TCRaster& target) : target_(target) {}
  // A span still pending is painted here, so the painter must not outlive its target.
  ~TSpanPainter() { Flush(); }
  void Pixel(int32_t x, int32_t y) {
    // A pixel inside the span or directly beside it on either side extends it, so runs mapped
    // right to left join as well: x 7, 6, 5 in row 3 become the span 5 to 7.
    if (y == row_ && x >= x0_ - 1 && x <= x1_ + 1) {
      x0_ = std::min(x0_, x);
      x1_ = std::max(x1_, x);
      return;
    }
    Flush();
    row_ = y;
    x0_ = x1_ = x;
  }
  void Flush() {
    // The -1 that marks an empty painter fails this test just as a position above the target does,
    // so neither is painted.
    if (row_ >= 0 && row_ < target_.GetHeight()) target_.FillSpan(x0_, x1_, row_, 0);
    row_ = -1;
  }

 private:
  TCRaster& target_;
  int32_t row_ = -1, x0_ = 0, x1_ = -1;
};

// The forward mapping of a black run: every pixel x of the run in source
// row y paints the target pixel the transform gives.
void AffineSpan(const TAffineTransform& t, TSpanPainter& painter, int32_t x0, int32_t x1,
                int32_t y) {
  // The parts that depend on y alone are the same for the whole run.
  const double bx = t.B * y + t.Tx, dy = t.D * y + t.Ty;
  for (int32_t x = x0; x <= x1; ++x)
    painter.Pixel(RoundHalfEven(t.A * x + bx), RoundHalfEven(t.C * x + dy));
  painter.Flush();
}

// Expects t to lead from source to target, and the caller to have opened the target's row cache
// before and to flush it after.
int32_t MapBlackRuns(TCRaster& source, TCRaster& target, const TAffineTransform& t,
                     const TRasterProgress& progress) {
  TSpanPainter painter(target);
  return ForEachBlackRun(
      source, &target,
      [&](TCRaster*, int32_t x0, int32_t x1, int32_t row) { AffineSpan(t, painter, x0, x1, row); },
      true, progress);
}

// Single pixels of an 8- or 24-bit raster in memory, in any order: raw rows
// directly, PackBits rows through the random reader.
class TPixelReader {
 public:
  // The random reader's state is set up for the raster's height and released in the destructor, so
  // one reader serves one raster for its whole life.
  explicit TPixelReader(TCRaster& raster)
      : raster_(raster), width_(raster.GetWidth()), bytes_(raster.GetBitCount() / 8) {
    PackBitsRandomInit(packed_, raster.GetHeight());
  }
  ~TPixelReader() { PackBitsRandomDone(packed_); }
  bool AnyPacked() const {
    for (const auto& row : raster_.FRows)
      if (row->Compression == kCompPackBits) return true;
    return false;
  }
  uint8_t Byte(int32_t x, int32_t y) {
    const TCRow& row = *raster_.FRows[static_cast<size_t>(y)];
    // A row without data reads as white.
    if (!row.Data) return 255;
    if (row.Compression == kCompPackBits)
      return PackBitsRandomByte(packed_, row.Data.get(), row.Length, width_, y, x);
    return row.Data[static_cast<size_t>(x)];
  }
  const uint8_t* Triple(int32_t x, int32_t y) {
    static const uint8_t white[3] = {255, 255, 255};
    const TCRow& row = *raster_.FRows[static_cast<size_t>(y)];
    // A pixel needs all three of its bytes: x 10 is read only from a row of at least 33 bytes,
    // otherwise it is white. The 64-bit product cannot overflow for a large x.
    if (!row.Data || int64_t{row.Length} < 3 * (int64_t{x} + 1)) return white;
    return row.Data.get() + 3 * static_cast<size_t>(x);
  }
  int32_t Bytes() const { return bytes_; }

 private:
  TCRaster& raster_;
  int32_t width_, bytes_;
  TPackBitsRandom packed_;
};

int32_t ResampleColour(TCRaster& target, TCRaster& source, const TAffineTransform& t,
                       const TRasterProgress& progress) {
  // Neighbouring target pixels of a turned row lie in different source rows, so reading in
  // sequence is not enough.
  if (!RowsInMemory(source)) return kRasterImageTooLarge;
  TPixelReader reader(source);
  const bool packed = source.GetBitCount() == 8 && reader.AnyPacked();
  const bool bilinear = source.IsGrey8();
  const bool triples = source.GetBitCount() == 24;
  const int32_t sw = source.GetWidth(), sh = source.GetHeight();
  const uint8_t background = static_cast<uint8_t>(triples ? 255 : target.GetBackgroundIndex());
  uint8_t* out = target.FRowBuffer.data();
  const int32_t row_bytes = target.GetRowBytes();
  for (int32_t y = 0; y < t.NewHeight; ++y) {
    // Target pixels whose source position lies outside the image are skipped below and keep this
    // background.
    std::fill_n(out, row_bytes, background);
    // Here t leads from target to source, the reverse of what the black runs use.
    const double bx = t.B * y + t.Tx, dy = t.D * y + t.Ty;
    for (int32_t x = 0; x < t.NewWidth; ++x) {
      const double xs = t.A * x + bx, ys = t.C * x + dy;
      const int32_t rx = RoundHalfEven(xs), ry = RoundHalfEven(ys);
      // The nearest pixel decides whether a position is inside, so coordinates from about -0.5 up
      // to half a pixel past the last one are accepted.
      if (ry < 0 || ry >= sh || rx < 0 || rx >= sw) continue;
      if (triples) {
        std::memcpy(out + 3 * static_cast<size_t>(x), reader.Triple(rx, ry), 3);
      } else if (!bilinear) {
        // Palette indices cannot be mixed, so a raster that is not grey takes the nearest pixel.
        out[x] = reader.Byte(rx, ry);
      } else {
        const int32_t tx = static_cast<int32_t>(xs), ty = static_cast<int32_t>(ys);
        // At the right and lower edge both neighbours become the same last pixel, so nothing is
        // read past the image.
        const int32_t x0 = std::clamp(tx, 0, sw - 1), x1 = std::clamp(tx + 1, 0, sw - 1);
        const int32_t y0 = std::clamp(ty, 0, sh - 1), y1 = std::clamp(ty + 1, 0, sh - 1);
        const double fx = xs - x0, fy = ys - y0;
        const int g = reader.Byte(x0, y0), h = reader.Byte(x1, y0);
        const int i = reader.Byte(x0, y1), j = reader.Byte(x1, y1);
        if (!packed && g == h && g == i && g == j) {
          // White stays the background: uniform areas are not computed.
          if (g != 255) out[x] = static_cast<uint8_t>(g);
          continue;
        }
        // With g and i 100, h and j 200 and fx 0.25 the result is 125, whatever fy is.
        const double v = ((1 - fx) * g + fx * h) * (1 - fy) + ((1 - fx) * i + fx * j) * fy;
        // Left of column 0 the fraction is negative and the formula extrapolates: fx -0.4 with g
        // 200 and h 50 gives 1.4 * 200 - 0.4 * 50 = 260 in a row with fy 0, which must be cut to
        // 255.
        out[x] = static_cast<uint8_t>(std::clamp(RoundHalfEven(v), 0, 255));
      }
    }
    target.StoreRow(y);
    // A cancelled target is left half filled; RotateOrScaleRaster then drops it and keeps the
    // raster's content.
    if (progress && progress(y, t.NewHeight, 1)) return kRasterCancelled;
  }
  return 1;
}

// For bilevel turns: forward mapping of runs paints well only within 45
// degrees of the row direction, so a steeper turn starts from the transposed
// copy (Copy) with the transform's columns exchanged.
int32_t PreTransposeSteep(std::unique_ptr<TCRaster>& copy, TCRaster& raster, TAffineTransform& t,
                          const TRasterProgress& progress) {
  copy.reset();
  // The length of the image of one step along a row, that is the scale factor, so the 45 degree
  // test also holds for a transform that scales.
  const double s = std::hypot(t.A, t.C);
  // At 30 degrees |C| is 0.5, below 0.707, and no copy is made; at 60 degrees it is 0.866 and the
  // copy is needed.
  if (s * std::sin(std::numbers::pi / 4) >= std::abs(t.C)) return 1;
  IRecognitionPasses& passes = RecognitionPasses(raster.Engine());
  // The transposition and the painting after it each get a progress range of their own.
  passes.SetProgressRange(0, 30);
  const int32_t result = CreateTransposed(raster, copy, progress);
  passes.SetProgressRange(30, 70);
  // In the copy x and y have changed places, so the factors of x and y do too. NewWidth and
  // NewHeight describe the target and stay. RotateOrScaleRaster passes the engine's own transform,
  // so ResampleInto sees the exchange.
  std::swap(t.A, t.B);
  std::swap(t.C, t.D);
  if (copy) {
    const int32_t w = copy->GetWidth(), h = copy->GetHeight();
    // Puts the centre of the copy on the centre of the target, computed from the copy's own size.
    t.Tx = (t.NewWidth - 1 - t.TransformX(w - 1, h - 1)) / 2;
    t.Ty = (t.NewHeight - 1 - t.TransformY(w - 1, h - 1)) / 2;
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// The transform

bool TAffineTransform::IsIdentity() const {
  // The tolerance absorbs the rounding of sine and cosine: a turn by 360 degrees leaves C at about
  // 2e-16 rather than 0.
  return std::abs(Tx) < 1e-9 && std::abs(Ty) < 1e-9 && std::abs(B) < 1e-9 && std::abs(C) < 1e-9 &&
         std::abs(A - 1) < 1e-9 && std::abs(D - 1) < 1e-9;
}

TAffineTransform& AffineTransform(TRasterEngine& Engine) {
  return Engine.State<TAffineTransform>();
}

void SetScaleTransform(TCRaster& Raster, double ScaleX, double ScaleY) {
  TAffineTransform& t = AffineTransform(Raster.Engine());
  t.Tx = t.Ty = t.B = t.C = 0;
  // The sign of a factor is dropped, so scaling never mirrors.
  t.A = std::abs(ScaleX);
  t.D = std::abs(ScaleY);
  t.NewWidth = ScaledExtent(t.A, Raster.GetWidth());
  t.NewHeight = ScaledExtent(t.D, Raster.GetHeight());
}

void SetRotateTransform(TCRaster& Raster, int32_t Mode, double Angle) {
  TAffineTransform& t = AffineTransform(Raster.Engine());
  // Rows count downwards, so the negated angle makes positive degrees turn counter-clockwise on
  // the display: at 90 degrees C is -1 and a step to the right becomes a step up.
  const double r = Angle * -std::numbers::pi / 180;
  t.A = std::cos(r);
  t.B = -std::sin(r);
  t.C = std::sin(r);
  t.D = std::cos(r);
  const double w = Raster.GetWidth(), h = Raster.GetHeight();
  // The corner (0, 0) stays at 0 under the turn alone; the other three give the bounding box whose
  // sides are ex and ey.
  const double xs[4] = {0, t.TransformX(0, h), t.TransformX(w, 0), t.TransformX(w, h)};
  const double ys[4] = {0, t.TransformY(0, h), t.TransformY(w, 0), t.TransformY(w, h)};
  const double ex = *std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4);
  const double ey = *std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4);
  // The cap at 2e9 keeps the value within 32 bits before it is rounded, and the lower bound avoids
  // an empty raster.
  auto extent = [](double v) { return std::clamp(RoundHalfEven(std::min(v, 2e9)), 1, INT32_MAX); };
  if (Mode == kTurnKeepArea) {
    // The sides shrink in the ratio of the old side to the bounding box: 1000 x 1000 turned by 45
    // degrees has ex 1414 and becomes 707 x 707.
    t.NewWidth = extent(ex > 0 ? w * w / ex : w);
    t.NewHeight = extent(ey > 0 ? h * h / ey : h);
  } else if (Mode == kTurnExtent) {
    t.NewWidth = extent(ex);
    t.NewHeight = extent(ey);
  } else {
    // The size stays as it was, so corners turned out of the frame are lost.
    t.NewWidth = Raster.GetWidth();
    t.NewHeight = Raster.GetHeight();
  }
  // The centre pixel of the source lands on the centre pixel of the target
  // (centres of pixels, so that a quarter turn moves every pixel exactly).
  t.Tx = (t.NewWidth - 1 - t.TransformX(w - 1, h - 1)) / 2;
  // For a 10 x 20 raster turned by 90 degrees with kTurnExtent this is (10 - 1 + 9) / 2 = 9, so
  // pixel (0, 0) lands on (0, 9).
  t.Ty = (t.NewHeight - 1 - t.TransformY(w - 1, h - 1)) / 2;
}

// ---------------------------------------------------------------------------
// Turning and scaling

int32_t ResampleInto(TCRaster& Target, TCRaster& Source, bool CloseGapsAfter,
                     const TRasterProgress& Progress) {
  // The caller prepares the direction: source to target for a bilevel target, target to source for
  // the others.
  const TAffineTransform t = AffineTransform(Source.Engine());
  if (Target.GetBitCount() != 1) return ResampleColour(Target, Source, t, Progress);
  if (!RowsInMemory(Source) || Target.FStatus != 2) return kRasterImageTooLarge;
  // One source row lands on |C| x width target rows: the cache holds them
  // all (at least 2000), so that no row leaves it and comes back while the
  // rows after it are painted.
  const double spread = std::abs(t.C) * Source.GetWidth() + std::abs(t.D) + 10;
  // A width of 4000 at 45 degrees asks for 2839 rows; a target with fewer rows gets just its own
  // height.
  Target.OpenRowCache(
      static_cast<int32_t>(std::min<double>(std::max(2000.0, spread), Target.GetHeight())), false);
  const int32_t result = MapBlackRuns(Source, Target, t, Progress);
  Target.FlushRowCache();
  // Rounded forward positions can miss target pixels inside a black area, which leaves white
  // specks. A run that failed or was cancelled is not worth closing.
  if (result == 1 && CloseGapsAfter) {
    ShowWaitCursor(Target.Engine());
    CloseGaps(Target, {});
    RestoreCursor(Target.Engine());
  }
  return result;
}

int32_t RotateOrScaleRaster(TCRaster& Raster, int32_t Mode, const TRasterProgress& Progress,
                            double ScaleX, double ScaleY, double Angle, const std::string& Caption,
                            TFuncList* UndoList) {
  const bool scale = Mode == kScaleByFactors;
  const bool mono = Raster.GetBitCount() == 1;
  // Scaling reads the rows one after the other (also from the row file); a
  // turn of a grey or colour raster reads them in any order.
  if (!(scale || mono ? RowsReadable(Raster) : RowsInMemory(Raster))) return kRasterImageTooLarge;
  int32_t status = 1;
  if (UndoList) {
    // The undo entry is taken while the raster still has its old content; if that fails, the
    // raster is left as it is.
    status = UndoList->Push(Raster, nullptr, 0, Caption, true);
    if (status <= 0) return status;
  }
  if (scale)
    SetScaleTransform(Raster, ScaleX, ScaleY);
  else
    SetRotateTransform(Raster, Mode, Angle);
  TAffineTransform& t = AffineTransform(Raster.Engine());
  // Nothing would move, so no target is allocated.
  if (t.IsIdentity()) return status;
  TRasterEngine& engine = Raster.Engine();
  {
    const TOperationProgress bracket(engine, Progress);
    std::unique_ptr<TCRaster> transposed;
    if (!scale && mono) {
      // The check at the start lets a bilevel raster in the row file pass, which is enough for
      // scaling but not for a turn. Setting status instead of returning lets FinishRasterOp still
      // run.
      if (Raster.FStatus != 2) {
        status = kRasterImageTooLarge;
      } else {
        const int32_t pre = PreTransposeSteep(transposed, Raster, t, Progress);
        if (pre != 1) status = pre;
      }
    }
    if (status > 0) {
      // With a transposed copy the runs come from it, and t has already been adapted to it.
      TCRaster& source = transposed ? *transposed : Raster;
      if (Progress) ShowWaitCursor(engine);
      auto target = TCRaster::CreateBlank(engine, t.NewWidth, t.NewHeight, Raster.GetBitCount(),
                                          Raster.GetDpi(), 255, false, Raster.FInfo.get());
      if (Progress) RestoreCursor(engine);
      if (target->FStatus != 2) {
        status = target->FStatus;
      } else if (scale) {
        // The scaling gets only the two rasters, so t has served just for the target size and the
        // identity test.
        ScaleNearestInto(Raster, *target);
        ReplaceRasterContent(Raster, *target);
      } else {
        if (!mono) {
          // Backward lookup: the inverse turn, the target centre on the
          // source centre.
          std::swap(t.B, t.C);
          // Exchanging B and C inverts the matrix only because it is a pure rotation; a transform
          // that also scales would need a true inverse.
          t.Tx = (Raster.GetWidth() - 1 - t.TransformX(t.NewWidth - 1, t.NewHeight - 1)) / 2;
          t.Ty = (Raster.GetHeight() - 1 - t.TransformY(t.NewWidth - 1, t.NewHeight - 1)) / 2;
        }
        // Whole quarter turns, such as 90 or -180, move each pixel exactly and leave no gaps; 45
        // asks for closing.
        const bool close = RoundHalfEven(Angle) % 90 != 0;
        const int32_t r = ResampleInto(*target, source, close, Progress);
        if (r == 1)
          ReplaceRasterContent(Raster, *target);
        else
          status = r;
      }
    }
  }
  // A positive status from the undo list may exceed 1, but success is reported as 1; error codes
  // pass unchanged.
  const int32_t result = std::min(status, 1);
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}

// ---------------------------------------------------------------------------
// The small-angle turn

namespace {

// Turns the black runs of a raster about its centre into the same raster. For small angles a piece
// of a run covers one or two target rows, so it is painted as one or two spans instead of pixel by
// pixel.
class TSmallAngle {
 public:
  TSmallAngle(TCRaster& raster, double t)
      : raster_(raster),
        cos_(std::cos(t)),
        sin_(std::sin(t)),
        cx_(RoundHalfEven(raster.GetWidth() / 2.0)),
        cy_(RoundHalfEven(raster.GetHeight() / 2.0)) {}

  void Span(int32_t x0, int32_t x1, int32_t y) {
    // The row's share of the turn is computed once for all its runs. row_ starts at a value no row
    // has, so the first run computes it too.
    if (y != row_) {
      row_ = y;
      row_x_ = (y - cy_) * sin_ - cx_;
      row_y_ = (y - cy_) * cos_ + cy_;
    }
    // Neighbouring pieces share their end pixel so that no gap opens between them: a run from 0 to
    // 150 gives 0 to 64, 64 to 128 and 128 to 150.
    for (int32_t a = x0;; a += 64) {
      const int32_t b = std::min(a + 64, x1);
      Chunk(a, b);
      if (b >= x1) break;
    }
  }

 private:
  void Paint(int32_t x0, int32_t x1, int32_t row) { raster_.FillSpan(x0, x1, row, 0); }
  void Chunk(int32_t a, int32_t b) {
    // e and g are the exact target rows of the two ends, r and q below their columns; h and l are
    // the rows after rounding.
    const double e = (a - cx_) * sin_ + row_y_, g = (b - cx_) * sin_ + row_y_;
    const int32_t h = RoundHalfEven(e), l = RoundHalfEven(g);
    const double r = (a - cx_) * cos_ - row_x_, q = (b - cx_) * cos_ - row_x_;
    if (h == l) {
      Paint(RoundHalfEven(r), RoundHalfEven(q), h);
    } else if (l == h + 1) {
      // u is the column where the line crosses from row h to the next, at h + 0.5. With e 10.2, g
      // 10.8, r 100 and q 164 it is 132 + 1 = 133, so row 10 gets 100 to 133 and row 11 gets 132
      // to 165. The overlap keeps the two spans connected.
      const int32_t u = RoundHalfEven(r + (q - r) * (h + 0.5 - e) / (g - e)) + 1;
      Paint(RoundHalfEven(r), u, h);
      Paint(u - 1, RoundHalfEven(q) + 1, l);
    } else if (h == l + 1) {
      // The line rises here, so the crossing lies at l + 0.5 and is measured from the right end.
      const int32_t u = RoundHalfEven(q + (r - q) * (l + 0.5 - g) / (e - g)) + 1;
      Paint(RoundHalfEven(r), u, h);
      Paint(u - 1, RoundHalfEven(q) + 1, l);
    } else {
      // The piece covers more than two rows, so each pixel is mapped on its own.
      for (int32_t x = a; x <= b; ++x)
        raster_.SetPixelCached(RoundHalfEven((x - cx_) * cos_ - row_x_),
                               RoundHalfEven((x - cx_) * sin_ + row_y_), 0);
    }
  }

  TCRaster& raster_;
  double cos_, sin_;
  int32_t cx_, cy_;
  int32_t row_ = -65535;
  double row_x_ = 0, row_y_ = 0;
};

}  // namespace

int32_t RotateSmallAngle(TCRaster& Raster, const TRasterProgress& Progress, double Angle) {
  const double t = Angle * -std::numbers::pi / 180;
  // A turn this small counts as done and leaves the raster untouched.
  if (std::abs(t) < 1e-9) return 1;
  if (Raster.GetBitCount() != 1) return kRasterInternalError;
  if (!RowsInMemory(Raster)) return kRasterImageTooLarge;
  // Every row enters the cache white before its stored runs are read; the
  // cache keeps each repainted row until the visit has read it.
  Raster.OpenRowCache(RoundHalfEven(std::abs(Raster.GetWidth() * std::sin(t))) * 2 + 10, true);
  TSmallAngle turn(Raster, t);
  const int32_t result = ForEachBlackRun(
      Raster, &Raster, [&](TCRaster*, int32_t x0, int32_t x1, int32_t y) { turn.Span(x0, x1, y); },
      true, Progress);
  Raster.FlushRowCache();
  return result;
}

// ---------------------------------------------------------------------------
// Helmert transformation

int32_t HelmertTransform(TCRaster& Raster, const TAffinArray& Points, int32_t Count,
                         const TRasterProgress& Progress) {
  if (Raster.GetBitCount() != 1) return kRasterInternalError;
  if (!RowsInMemory(Raster)) return kRasterImageTooLarge;
  // Points is used from index 1: the first Count entries are the source points and the next Count
  // their targets. Four pairs need nine entries, as entry 0 is not read.
  if (Count < 1 || Points.size() < 2 * static_cast<size_t>(Count) + 1) return kRasterInternalError;
  int64_t sx = 0, sy = 0, su = 0, sv = 0;
  double sxx = 0, sxu = 0, sxv = 0;
  for (int32_t i = 1; i <= Count; ++i) {
    const double x = Points[static_cast<size_t>(i)].X, y = Points[static_cast<size_t>(i)].Y;
    const double u = Points[static_cast<size_t>(i + Count)].X;
    const double v = Points[static_cast<size_t>(i + Count)].Y;
    sx += Points[static_cast<size_t>(i)].X;
    sy += Points[static_cast<size_t>(i)].Y;
    su += Points[static_cast<size_t>(i + Count)].X;
    sv += Points[static_cast<size_t>(i + Count)].Y;
    sxx += x * x + y * y;
    sxu += x * u + y * v;
    sxv += x * v - y * u;
  }
  const double X = static_cast<double>(sx), Y = static_cast<double>(sy);
  const double U = static_cast<double>(su), V = static_cast<double>(sv);
  const double d1 = X * X + Y * Y, d2 = X * U + Y * V, d3 = X * V - Y * U;
  // Zero when all source points coincide, which also covers a single pair: neither turn nor scale
  // can then be determined.
  const double n = d1 - Count * sxx;
  if (std::abs(n) < 1e-9) return kRasterInternalError;
  // The least squares solution for a turn with one common scale, a being scale times cosine and b
  // scale times sine. The pairs (0,0) to (5,5) and (10,0) to (25,5) give n -100, a 2 and b 0, and
  // below Tx 5 and Ty 5.
  const double a = (d2 - Count * sxu) / n, b = (d3 - Count * sxv) / n;
  TAffineTransform& t = AffineTransform(Raster.Engine());
  t.A = t.D = a;
  t.B = -b;
  t.C = b;
  t.Tx = (U - (X * a - Y * b)) / Count;
  t.Ty = (V - (Y * a + X * b)) / Count;
  // The raster keeps its size; what the transform moves beyond it is lost.
  t.NewWidth = Raster.GetWidth();
  t.NewHeight = Raster.GetHeight();

  auto picture = TCRaster::CreateBlank(Raster.Engine(), Raster.GetWidth(), Raster.GetHeight(), 1,
                                       Raster.GetDpi(), 255, false, Raster.FInfo.get());
  if (picture->FStatus != 2) return picture->FStatus;
  // The raster becomes white, the blank one holds the picture.
  Raster.FlushRowCache();
  // Swapping the rows avoids a copy of the picture. The cache is flushed before, so that its rows
  // reach the storage they belong to.
  std::swap(Raster.FRows, picture->FRows);
  Raster.OpenRowCache(500, false);
  const int32_t result = MapBlackRuns(*picture, Raster, t, Progress);
  Raster.FlushRowCache();
  // Swapping back restores the original rows; the half-painted ones go away with the blank raster.
  if (result != 1) {
    std::swap(Raster.FRows, picture->FRows);
    return result;
  }
  CloseGaps(Raster, {});
  return result;
}

// ---------------------------------------------------------------------------
// Calibration

int32_t CalibrateRaster(TCRaster& Source, TCRaster& Target, const TRasterProgress& Progress) {
  const ICalibrationMapping* mapping = CalibrationMapping(Source.Engine());
  if (!mapping) return kRasterInternalError;
  TRasterEngine& engine = Source.Engine();
  if (Source.GetBitCount() == 1) {
    if (Target.GetBitCount() != 1) return kRasterInternalError;
    if (!RowsInMemory(Source) || Target.FStatus != 2) return kRasterImageTooLarge;
    int32_t result = 1;
    {
      const TOperationProgress bracket(engine, Progress);
      // Only black is painted, so whatever the target held before has to become white first.
      MonoFillRows(Target, 255);
      Target.OpenRowCache(2000, false);
      TSpanPainter painter(Target);
      result = ForEachBlackRun(
          Source, &Target,
          [&](TCRaster*, int32_t x0, int32_t x1, int32_t y) {
            for (int32_t x = x0; x <= x1; ++x)
              painter.Pixel(mapping->PixelX(x, y), mapping->PixelY(x, y));
            // Each run must be painted at once, because the painter itself is destroyed only after
            // the row cache has been flushed.
            painter.Flush();
          },
          true, Progress);
      Target.FlushRowCache();
    }
    if (result == 1) {
      ShowWaitCursor(engine);
      CloseGaps(Target, {});
      RestoreCursor(engine);
    }
    return result;
  }
  const int32_t bits = Target.GetBitCount();
  if ((bits != 8 && bits != 24) || bits != Source.GetBitCount()) return kRasterInternalError;
  if (Target.FStatus != 2 || !RowsReadable(Source)) return kRasterImageTooLarge;
  // Pixels of 8 bits are copied as bare palette indices, so the target needs the source's palette
  // for them to keep their colours.
  std::memcpy(Target.GetPalette(), Source.GetPalette(), sizeof(THeaderBlock::Colors));
  Target.FInfo->RebuildPalette();
  const int32_t tw = Target.GetWidth(), th = Target.GetHeight();
  const int32_t pixel = bits / 8;
  int32_t result = 1;
  {
    const TOperationProgress bracket(engine, Progress);
    // The target rows in expanded form while pixels land in them in any
    // order; they are stored once at the end.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(th));
    // A target row is expanded when the first pixel lands in it and starts from its present
    // content, so pixels that are not hit stay. A row left empty here was never touched.
    auto target_row = [&](int32_t y) -> uint8_t* {
      auto& row = rows[static_cast<size_t>(y)];
      if (row.empty()) {
        row.resize(static_cast<size_t>(Target.GetRowBytes()) + 4);
        Target.LoadRowInto(y, row.data(), Target.GetRowBytes());
      }
      return row.data();
    };
    // The source is read strictly from top to bottom, which is why rows in the row file will do.
    for (int32_t y = 0; y < Source.GetHeight(); ++y) {
      const uint8_t* in = Source.GetRowData(y);
      for (int32_t x = 0; x < Source.GetWidth(); ++x) {
        const int32_t tx = mapping->PixelX(x, y), ty = mapping->PixelY(x, y);
        // The last row and column of the target are excluded too: with tw 100 the columns 0 to 98
        // are written. Where several source pixels meet, the last one stays.
        if (ty < 0 || ty >= th - 1 || tx < 0 || tx >= tw - 1) continue;
        std::memcpy(target_row(ty) + static_cast<size_t>(tx) * pixel,
                    in + static_cast<size_t>(x) * pixel, static_cast<size_t>(pixel));
      }
      if (bracket.Stop(y, Source.GetHeight())) {
        result = kRasterCancelled;
        break;
      }
    }
    // This also runs after a cancellation, so the rows reached by then are in the target, with
    // their holes unfilled.
    for (int32_t y = 0; y < th; ++y)
      if (!rows[static_cast<size_t>(y)].empty()) {
        Target.StoreRowFrom(rows[static_cast<size_t>(y)].data(), Target.GetRowBytes(), 0, y,
                            kCompNone);
        // The swap gives the row's memory back at once, where clear would keep it allocated.
        std::vector<uint8_t>().swap(rows[static_cast<size_t>(y)]);
      }
    if (result == 1) {
      // The second pass reaches pixels whose right or lower neighbour was itself a hole until the
      // first pass filled it.
      FillHolesColor(Target);
      FillHolesColor(Target);
    }
  }
  return result;
}

int32_t FillHolesColor(TCRaster& Raster) {
  const int32_t bits = Raster.GetBitCount();
  if (bits != 8 && bits != 24) return kRasterInternalError;
  if (Raster.FStatus != 2) return kRasterImageTooLarge;
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  // Without an inner pixel there is nothing with neighbours on all four sides.
  if (w < 3 || h < 3) return 1;
  ShowWaitCursor(Raster.Engine());
  const int32_t p = bits / 8;
  const size_t bytes = static_cast<size_t>(Raster.GetRowBytes()) + 4;
  std::vector<uint8_t> above(bytes), here(bytes), below(bytes);
  const uint8_t bg = static_cast<uint8_t>(Raster.GetBackgroundIndex());
  auto is_bg = [&](const uint8_t* px) {
    // An 8-bit pixel is compared with the background index, a 24-bit one with white.
    return p == 1 ? px[0] == bg : px[0] == 255 && px[1] == 255 && px[2] == 255;
  };
  // The loop needs the rows above and at y loaded on entry; it fetches only the row below.
  Raster.LoadRowInto(0, above.data(), Raster.GetRowBytes());
  Raster.LoadRowInto(1, here.data(), Raster.GetRowBytes());
  for (int32_t y = 1; y <= h - 2; ++y) {
    Raster.LoadRowInto(y + 1, below.data(), Raster.GetRowBytes());
    bool changed = false;
    for (int32_t x = 1; x <= w - 2; ++x) {
      uint8_t* c = here.data() + static_cast<size_t>(x) * p;
      if (!is_bg(c)) continue;
      const uint8_t* l = c - p;
      const uint8_t* r = c + p;
      const uint8_t* u = above.data() + static_cast<size_t>(x) * p;
      const uint8_t* d = below.data() + static_cast<size_t>(x) * p;
      // Both opposite neighbours must be set, so 7, background, 9 becomes 7, 7, 9, while a gap two
      // pixels wide and high stays. Filled pixels count as set for those to the right and below in
      // the same pass.
      if (!is_bg(l) && !is_bg(r)) {
        std::memcpy(c, l, static_cast<size_t>(p));
        changed = true;
      } else if (!is_bg(u) && !is_bg(d)) {
        std::memcpy(c, u, static_cast<size_t>(p));
        changed = true;
      }
    }
    if (changed) Raster.StoreRowFrom(here.data(), Raster.GetRowBytes(), 0, y, kCompNone);
    // The three buffers rotate without copying: the row just treated becomes the one above, the
    // one below becomes current, and the oldest is overwritten by the next load.
    std::swap(above, here);
    std::swap(here, below);
  }
  RestoreCursor(Raster.Engine());
  return 1;
}
