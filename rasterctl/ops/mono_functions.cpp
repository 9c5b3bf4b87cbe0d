#include "rasterctl/ops/mono_functions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/mono_paste.h"
#include "rasterctl/ops/mono_rows.h"
#include "rasterctl/ops/resampling.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/operation_progress.h"
#include "rasterctl/raster/paint_runs.h"
#include "rasterctl/raster/recognition_passes.h"
#include "rasterctl/raster/undo_list.h"

namespace {

// Bytes that hold pixels of a row of width w.
int32_t PixelBytes(int32_t w) {
  return (w + 7) / 8;
}

// The bits of the last pixel byte that belong to pixels.
uint8_t LastByteMask(int32_t w) {
  return w % 8 ? static_cast<uint8_t>(0xFFu << (8 - w % 8)) : uint8_t{0xFF};
}

// The padding bits of the last pixel byte of `row` set to `colour` (0 or
// 255).
void SetPadding(uint8_t* row, int32_t w, uint8_t colour) {
  const uint8_t mask = LastByteMask(w);
  uint8_t& last = row[PixelBytes(w) - 1];
  last = static_cast<uint8_t>((last & mask) | (colour & ~mask));
}

// The padding bits of `row` taken from `from`.
void KeepPadding(uint8_t* row, const uint8_t* from, int32_t w) {
  const int32_t i = PixelBytes(w) - 1;
  const uint8_t mask = LastByteMask(w);
  row[i] = static_cast<uint8_t>((row[i] & mask) | (from[i] & ~mask));
}

// ---------------------------------------------------------------------------
// Erosion and dilation

// One row buffer with a border byte before and after the row's bytes.
struct TBorderedRow {
  std::vector<uint8_t> Bytes;
  uint8_t* Row() { return Bytes.data() + 1; }
};

// One erosion (erode true) or dilation step over all rows; false when the
// progress routine asked to stop (after the row it was asked for).
bool MorphStep(TCRaster& raster, bool erode, int64_t done, int64_t total,
               const TRasterProgress& progress) {
  const int32_t w = raster.GetWidth(), h = raster.Count();
  const int32_t bytes = raster.GetRowBytes(), nb = PixelBytes(w);
  // Outside the raster: black during an erosion, white during a dilation.
  const uint8_t border = erode ? 0 : 255;
  const size_t size = static_cast<size_t>(bytes) + 8;
  TBorderedRow prev{std::vector<uint8_t>(size, border)}, cur{prev}, next{prev}, work{prev};
  auto load = [&](int32_t y, TBorderedRow& into) {
    std::fill(into.Bytes.begin(), into.Bytes.end(), border);
    if (y >= h) return;
    raster.LoadRowInto(y, into.Row(), bytes);
    SetPadding(into.Row(), w, border);
    into.Bytes[static_cast<size_t>(nb) + 1] = border;
  };
  load(0, cur);
  load(1, next);
  for (int32_t y = 0; y < h; ++y) {
    // The vertical part: the 3 rows combined (white wins in an erosion,
    // black in a dilation).
    uint8_t* out = work.Row();
    std::memcpy(out, cur.Row(), static_cast<size_t>(nb));
    if (erode) {
      OrBytes(out, prev.Row(), nb);
      OrBytes(out, next.Row(), nb);
    } else {
      AndBytes(out, prev.Row(), nb);
      AndBytes(out, next.Row(), nb);
    }
    // The horizontal part: each pixel with its left and right neighbour;
    // the result lands from the border byte on.
    work.Bytes[0] = border;
    work.Bytes[static_cast<size_t>(nb) + 1] = border;
    if (erode)
      DilateBitsRow(work.Bytes.data(), nb);
    else
      ErodeBitsRow(work.Bytes.data(), nb);
    // Padding bits and the bytes after the pixels are white.
    std::memset(work.Bytes.data() + nb, 255, static_cast<size_t>(bytes - nb));
    SetPadding(work.Bytes.data(), w, 255);
    raster.StoreRowFrom(work.Bytes.data(), bytes, 0, y, kCompNone);
    std::swap(prev, cur);
    std::swap(cur, next);
    load(y + 2, next);
    if (progress && progress(static_cast<int32_t>(done + y + 1), static_cast<int32_t>(total), 1))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Fine filter

// Neighbourhood bits (1 = black): AL A AR / L C R / BL B BR.
enum : int { kAL, kA, kAR, kL, kC, kR, kBL, kB, kBR };
// Action bits: 0..8 paint that position black, then these two for the
// centre.
constexpr uint16_t kCentreWhite = 1u << 9;
constexpr uint16_t kCentreBlack = 1u << 10;

uint16_t FilterAction(unsigned n) {
  auto black = [n](int p) { return ((n >> p) & 1u) != 0; };
  auto all_black = [&](std::initializer_list<int> set) {
    return std::all_of(set.begin(), set.end(), black);
  };
  auto all_white = [&](std::initializer_list<int> set) {
    return std::none_of(set.begin(), set.end(), black);
  };
  uint16_t act = 0;
  if (!black(kC)) {
    if (all_black({kBL, kB, kBR, kL, kR}) || all_black({kAL, kA, kAR, kL, kR}) ||
        all_black({kAL, kL, kBL, kA, kB}) || all_black({kAR, kR, kBR, kA, kB}) ||
        all_black({kB, kBR, kR, kA, kAL, kL}) || all_black({kA, kAR, kR, kB, kBL, kL}))
      act |= kCentreBlack;
    return act;
  }
  const bool q1 = all_white({kBL, kB, kBR, kL, kR});
  const bool q2 = !q1 && all_white({kAL, kA, kAR, kL, kR});
  const bool q3 = !q1 && all_white({kBL, kL, kAL, kB, kA});
  const bool q4 = !q1 && !q3 && all_white({kBR, kR, kAR, kB, kA});
  if (q1 || q2 || q3 || q4) act |= kCentreWhite;
  if (q1 && black(kAL) && black(kAR))
    act |= 1u << kA;
  else if (q2 && black(kBL) && black(kBR))
    act |= 1u << kB;
  else if (q3 && black(kBR) && black(kAR))
    act |= 1u << kR;
  else if (q4 && black(kBL) && black(kAL))
    act |= 1u << kL;
  const bool across =
      all_white({kL, kR}) && !all_white({kAL, kA, kAR}) && !all_white({kBL, kB, kBR});
  const bool along =
      all_white({kA, kB}) && !all_white({kAL, kL, kBL}) && !all_white({kAR, kR, kBR});
  if (across || along)
    for (int p : {kAL, kA, kAR, kL, kR, kBL, kB, kBR})
      if (black(p)) act |= static_cast<uint16_t>(1u << p);
  return act;
}

const std::array<uint16_t, 512>& FilterActions() {
  static const std::array<uint16_t, 512> table = [] {
    std::array<uint16_t, 512> t{};
    for (unsigned n = 0; n < 512; ++n) t[n] = FilterAction(n);
    return t;
  }();
  return table;
}

// 1 when pixel x of the expanded row is black; outside the row white.
inline unsigned BlackAt(const uint8_t* row, int32_t x, int32_t w) {
  if (x < 0 || x >= w) return 0;
  return (row[x >> 3] & (0x80u >> (x & 7))) ? 0u : 1u;
}

// ---------------------------------------------------------------------------
// Helpers of the entry point

int32_t RunFunction(TCRaster& raster, int32_t code, int32_t value, int32_t flags, bool on_rect,
                    const TRasterProgress& progress, const TMonoResampleArguments* resample) {
  IRecognitionPasses& passes = RecognitionPasses(raster.Engine());
  switch (code) {
    case kMonoInvert:
      return MonoInvertRows(raster, progress);
    case kMonoFill:
      // On a rectangle the blank work raster already holds the fill.
      if (!on_rect) MonoFillRows(raster, static_cast<uint8_t>(value & 0xFF));
      return 1;
    case kMonoMirrorRows:
      MonoSwapRows(raster);
      return 1;
    case kMonoMirrorColumns:
      return MonoMirrorBits(raster, progress);
    case kMonoTurn180:
      MonoSwapRows(raster);
      return MonoMirrorBits(raster, progress);
    case kMonoSmallAngle:
      return resample ? RotateSmallAngle(raster, progress, resample->Angle) : kRasterInternalError;
    case kMonoHelmert:
      return resample && resample->Points
                 ? HelmertTransform(raster, *resample->Points, resample->Count, progress)
                 : kRasterInternalError;
    case kMonoFilterFine:
      return FilterFine(raster, progress);
    case kMonoErodeDilate:
      return ErodeDilate(raster, value, flags, progress);
    case kMonoContours:
      return MonoContours(raster, value, progress);
    case kMonoRemoveSpots:
      return passes.RemoveSmallComponents(raster, value, flags, flags & 0xFF, progress);
    case kMonoComponentFill:
      // Bit 0 white, bit 2 on an eroded copy; the colour is bit 1 together
      // with bits 9 and up.
      return passes.RemoveComponentsMarked(raster, value, (flags & 1) != 0,
                                           (((flags >> 1) & 1) | (flags & ~0x1FF)) != 0,
                                           (flags & 4) != 0, progress);
    case kMonoComponentType14:
      return passes.FillComponentHulls(raster, value, flags, flags & 0xFF, progress);
    case kMonoCloseGaps:
      return CloseGaps(raster, progress);
    default:
      return 1;  // codes 4, 5 and above 15 do nothing
  }
}

}  // namespace

// ---------------------------------------------------------------------------

int32_t ApplyMonoFunction(TCRaster& Raster, int32_t Code, int32_t Value, int32_t Flags,
                          const TRect* Rect, const TRectList* OutlineList,
                          const TRectList* EdgeList, const TRasterProgress& Progress,
                          const std::string& Caption, TFuncList* UndoList,
                          const TMonoResampleArguments* Resample) {
  if (Raster.GetBitCount() != 1) return kRasterInternalError;
  if (Raster.FStatus != 2) return kRasterImageTooLarge;
  if (UndoList) {
    const int32_t step = UndoList->Push(Raster, Rect, Code, Caption, true);
    if (step <= 0) return step;
  }
  TRasterEngine& engine = Raster.Engine();
  int32_t result = 1;
  {
    const TOperationProgress bracket(engine, Progress);
    if (!Rect) {
      result = RunFunction(Raster, Code, Value, Flags, false, Progress, Resample);
    } else {
      TRect r = *Rect;
      NormalizeClampRect(r, 0, 0, Raster.GetWidth() - 1, Raster.GetHeight() - 1);
      std::unique_ptr<TCRaster> work;
      if (Code == kMonoFill) {
        const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
        work = TCRaster::CreateBlank(engine, w, h, 1, Raster.GetDpi(),
                                     static_cast<uint8_t>(Value & 0xFF));
        if (w < 8 || h < 8) work->FStatus = kRasterRectTooSmall;
      } else {
        work = TCRaster::CreateFromRegion(Raster, r, true);
      }
      result = work->FStatus == 2 ? RunFunction(*work, Code, Value, Flags, true, Progress, Resample)
                                  : work->FStatus;
      if (result > 0) {
        if (OutlineList && EdgeList && EdgeList->Count() >= 3) {
          MaskRasterByPolygon(*work, OutlineList, EdgeList, -r.left, -r.top);
          PaintPolygonRuns(Raster, *OutlineList, EdgeList, 255, true, true, {}, nullptr);
          PasteMonoRaster(Raster, *work, r.left, r.top, kPasteMonoTransparent);
        } else {
          PasteMonoRaster(Raster, *work, r.left, r.top, kPasteMonoOpaque);
        }
      }
    }
  }
  FinishRasterOp(Raster, result, Rect == nullptr, UndoList);
  return result;
}

int32_t FilterFine(TCRaster& Raster, const TRasterProgress& Progress) {
  const int32_t w = Raster.GetWidth(), h = Raster.Count();
  const int32_t bytes = Raster.GetRowBytes(), nb = PixelBytes(w);
  const auto& actions = FilterActions();
  // The pixels before the filter: rows y - 1, y and y + 1, expanded from the
  // stored rows before anything is written into them (writes go through the
  // cache, whose rows are stored again only after they left the window).
  const size_t size = static_cast<size_t>(bytes) + 8;
  std::vector<uint8_t> above(size, 255), here(size, 255), below(size, 255);
  auto load = [&](int32_t y, std::vector<uint8_t>& into) {
    std::fill(into.begin(), into.end(), uint8_t{255});
    if (y >= 0 && y < h) Raster.LoadRowInto(y, into.data(), bytes);
    SetPadding(into.data(), w, 255);
  };
  Raster.OpenRowCache(5, false);
  load(h - 1, here);
  int32_t result = 1;
  for (int32_t y = h - 1; y >= 0; --y) {
    load(y - 1, above);
    for (int32_t i = 0; i < nb; ++i) {
      const uint8_t a = above[static_cast<size_t>(i)], c = here[static_cast<size_t>(i)],
                    b = below[static_cast<size_t>(i)];
      // Uniform columns of 8 pixels: no rule changes a pixel there.
      if ((a == 0xFF && c == 0xFF && b == 0xFF) || (a == 0 && c == 0 && b == 0)) continue;
      const int32_t x_end = std::min(w, 8 * i + 8);
      for (int32_t x = 8 * i; x < x_end; ++x) {
        const unsigned n =
            BlackAt(above.data(), x - 1, w) << kAL | BlackAt(above.data(), x, w) << kA |
            BlackAt(above.data(), x + 1, w) << kAR | BlackAt(here.data(), x - 1, w) << kL |
            BlackAt(here.data(), x, w) << kC | BlackAt(here.data(), x + 1, w) << kR |
            BlackAt(below.data(), x - 1, w) << kBL | BlackAt(below.data(), x, w) << kB |
            BlackAt(below.data(), x + 1, w) << kBR;
        const uint16_t act = actions[n];
        if (!act) continue;
        if (act & kCentreWhite) Raster.SetPixelCached(x, y, 255);
        if (act & kCentreBlack) Raster.SetPixelCached(x, y, 0);
        for (int p = 0; p < 9; ++p)
          if (act & (1u << p)) Raster.SetPixelCached(x + p % 3 - 1, y + p / 3 - 1, 0);
      }
    }
    std::swap(below, here);
    std::swap(here, above);
    if (Progress && Progress(h - y, h, 1)) {
      result = kRasterCancelled;
      break;
    }
  }
  Raster.FlushRowCache();
  return result;
}

int32_t ErodeDilate(TCRaster& Raster, int32_t Steps, int32_t MoreSteps,
                    const TRasterProgress& Progress) {
  const int32_t h = Raster.Count();
  if (h < 3) return 1;
  const int64_t e1 = Steps & 0xFFFF, d1 = (Steps >> 16) & 0xFFFF;
  const int64_t e2 = MoreSteps & 0xFFFF, d2 = (MoreSteps >> 16) & 0xFFFF;
  const int64_t total = e1 + d1 + e2 + d2;
  const int64_t before = Raster.GetStoredSize();
  int32_t result = 1;
  for (int64_t k = 1; k <= total; ++k) {
    const bool erode = k <= e1 || (k > e1 + d1 && k <= e1 + d1 + e2);
    if (!MorphStep(Raster, erode, h * (k - 1), h * total, Progress)) {
      result = kRasterCancelled;
      break;
    }
  }
  const int64_t after = Raster.GetStoredSize();
  Raster.FFilterRatio = after > 0 ? static_cast<double>(before) / static_cast<double>(after) : 0;
  return result;
}

int32_t MonoContours(TCRaster& Raster, int32_t Steps, const TRasterProgress& Progress) {
  const int32_t step = Raster.SaveUndoRect(nullptr, {});
  if (step < 0) return step;
  const int32_t result = ErodeDilate(Raster, Steps, 0, Progress);
  if (result <= 0) {
    Raster.ClearUndo();
    return result;
  }
  ShowWaitCursor(Raster.Engine());
  Raster.UndoCombine();
  RestoreCursor(Raster.Engine());
  return 1;
}

int32_t CloseGaps(TCRaster& Raster, const TRasterProgress& Progress) {
  const int32_t w = Raster.GetWidth(), h = Raster.Count();
  const int32_t bytes = Raster.GetRowBytes(), nb = PixelBytes(w);
  const size_t size = static_cast<size_t>(bytes) + 8;
  // Above the first and below the last row all is black.
  std::vector<uint8_t> prev(size, 0), cur(size, 0), next(size, 0), work(size, 0);
  if (h > 0) Raster.LoadRowInto(0, cur.data(), bytes);
  bool stop = false;
  for (int32_t y = 0; y < h; ++y) {
    std::fill(next.begin(), next.end(), uint8_t{0});
    if (y + 1 < h) Raster.LoadRowInto(y + 1, next.data(), bytes);
    // A white pixel stays white only when the pixel above or below is white
    // too.
    std::memcpy(work.data(), cur.data(), size);
    AndBytes(work.data(), prev.data(), nb);
    std::vector<uint8_t>& lower = prev;  // reused: current and next combined
    std::memcpy(lower.data(), cur.data(), static_cast<size_t>(nb));
    AndBytes(lower.data(), next.data(), nb);
    OrBytes(work.data(), lower.data(), nb);
    // A white pixel between black left and right neighbours turns black
    // (outside the row counts as white).
    SetPadding(work.data(), w, 255);
    for (int32_t i = 0; i < nb; ++i) {
      const unsigned v = work[static_cast<size_t>(i)];
      if (v == 0 || v == 0xFF) continue;
      const unsigned left_in = i > 0 ? work[static_cast<size_t>(i) - 1] & 1u : 1u;
      const unsigned right_in = i + 1 < nb ? work[static_cast<size_t>(i) + 1] >> 7 : 1u;
      const unsigned left = (v >> 1) | (left_in << 7);
      const unsigned right = ((v << 1) & 0xFFu) | right_in;
      work[static_cast<size_t>(i)] = static_cast<uint8_t>(v & (left | right));
    }
    KeepPadding(work.data(), cur.data(), w);
    Raster.StoreRowFrom(work.data(), bytes, 0, y, kCompNone);
    // The unprocessed row is the next row's row above.
    std::swap(prev, cur);
    std::swap(cur, next);
    stop = Progress && Progress(y + 1, h, 1);
  }
  return stop ? kRasterCancelled : 1;
}

int32_t ErodeDilateAndMask(TCRaster& Raster, TCRaster& Work, int32_t ErosionSteps,
                           int32_t DilationSteps) {
  if (ErosionSteps > 0) ErodeDilate(Work, ErosionSteps, 0, {});
  if (DilationSteps > 0) ErodeDilate(Work, DilationSteps << 16, 0, {});
  const int32_t bytes = std::min(Raster.GetRowBytes(), Work.GetRowBytes());
  const int32_t rows = std::min(Raster.Count(), Work.Count());
  std::vector<uint8_t> mask(static_cast<size_t>(Work.GetRowBytes()) + 8);
  for (int32_t y = 0; y < rows; ++y) {
    Work.LoadRowInto(y, mask.data(), Work.GetRowBytes());
    InvertBytes(mask.data(), bytes);
    Raster.LoadRow(y);
    OrBytes(Raster.FRowBuffer.data(), mask.data(), bytes);
    Raster.StoreRow(y);
  }
  return 1;
}

int32_t IntersectBlack(TCRaster& Raster, TCRaster& Other, const TRasterProgress& Progress) {
  const int32_t bytes = std::min(Raster.GetRowBytes(), Other.GetRowBytes());
  const int32_t rows = std::min(Raster.Count(), Other.Count());
  std::vector<uint8_t> other(static_cast<size_t>(Other.GetRowBytes()) + 8);
  for (int32_t y = 0; y < rows; ++y) {
    Other.LoadRowInto(y, other.data(), Other.GetRowBytes());
    Raster.LoadRow(y);
    OrBytes(Raster.FRowBuffer.data(), other.data(), bytes);
    Raster.StoreRow(y);
    if (Progress && Progress(y + 1, rows, 1)) return kRasterCancelled;
  }
  return 1;
}
