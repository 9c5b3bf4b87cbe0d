/*
 * Smooths grey rasters, draws contours, removes small components and paints spans, all in place.
 * The window filters go row by row: LoadCopy takes unfiltered rows out of the raster, and the
 * result is built in a separate row before the stored one is replaced. GreyContours chains
 * NeighbourhoodPass calls, each reading what the one before stored, so their order matters.
 * GreyContours and RemoveSpotsColor push the undo step before their first change and end in
 * FinishRasterOp; the other functions take no undo list.
 */
#include "rasterctl/ops/grey_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "rasterctl/core/host_services.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/bit_depth.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/recognition_passes.h"
#include "rasterctl/raster/undo_list.h"

namespace {

using TRow = std::vector<uint8_t>;

// The copy is independent of the raster, so a filter still has a row's old values after storing
// over that row.
TRow LoadCopy(TCRaster& raster, int32_t y) {
  TRow row(static_cast<size_t>(raster.GetRowBytes()) + 8, 255);
  raster.LoadRowInto(y, row.data(), raster.GetRowBytes());
  return row;
}

// The mean filter of window n (3 or 5) over a ring of n unfiltered rows.
int32_t GreyMean(TCRaster& raster, int32_t n, int32_t levels) {
  if (!raster.IsGrey8()) return kRasterFileNotFound;
  const int32_t w = raster.GetWidth(), h = raster.GetHeight(), half = n / 2;
  // The ring starts with rows 0 to n - 1, which must therefore exist.
  if (h < n) return 1;
  int32_t q1 = 1, q2 = 1;
  // q1 is the width of a band of means, q2 the distance between output values. Levels 4 gives q1 =
  // 64 and q2 = 16 + 64 = 80, so a mean of 130 falls into band 2 and becomes 160.
  if (levels >= 1) {
    q1 = 256 / levels;
    q2 = q1 / levels + q1;
  }
  std::vector<TRow> ring;
  for (int32_t i = 0; i < n; ++i) ring.push_back(LoadCopy(raster, i));
  // Each vertical sum is computed once per row and shared by the n windows that cover its column.
  std::vector<int32_t> column(static_cast<size_t>(w));
  for (int32_t y = half; y <= h - 1 - half; ++y) {
    // ring[k] holds row y - half + k.
    for (int32_t x = 0; x < w; ++x) {
      int32_t s = 0;
      for (int32_t k = 0; k < n; ++k) s += ring[static_cast<size_t>(k)][static_cast<size_t>(x)];
      column[static_cast<size_t>(x)] = s;
    }
    // Starting from the unfiltered row keeps the columns at both sides that have no full window.
    TRow out = ring[static_cast<size_t>(half)];
    for (int32_t x = half; x <= w - 1 - half; ++x) {
      int32_t s = 0;
      for (int32_t d = -half; d <= half; ++d) s += column[static_cast<size_t>(x + d)];
      int32_t m = RoundHalfEven(static_cast<double>(s) / (n * n));
      if (levels != 0) {
        m = m / q1 * q2;
        // Needed when 256 is not divisible by the levels: 3 levels give q1 = 85 and q2 = 113, and
        // a mean of 255 would become 3 * 113 = 339.
        if (m >= 256) m = 255;
      }
      out[static_cast<size_t>(x)] = static_cast<uint8_t>(m);
    }
    raster.StoreRowFrom(out.data(), raster.GetRowBytes(), 0, y, kCompNone);
    // The row loaded here lies below every row stored so far, so it is still unfiltered.
    if (y + half + 1 < h) {
      std::rotate(ring.begin(), ring.begin() + 1, ring.end());
      ring.back() = LoadCopy(raster, y + half + 1);
    }
  }
  return 1;
}

// Grows faster than the difference itself: 4 gives 5, 16 gives 32. The division is in floating
// point, so small differences count too.
inline double W(int d) {
  const double a = std::abs(d);
  return a * (a / 16 + 1);
}

// s holds the neighbourhood row by row: 0 to 2 above, 3 to 5 the pixel's own row with the pixel at
// 4, 6 to 8 below.
uint8_t Kernel(TNeighbourhood k, const int s[9]) {
  switch (k) {
    case TNeighbourhood::Mean: {
      int sum = 0;
      for (int i = 0; i < 9; ++i) sum += s[i];
      // Truncates where GreyMean rounds: eight 255s and one 0 give 226 here, 227 there.
      return static_cast<uint8_t>(sum / 9);
    }
    case TNeighbourhood::Edges: {
      // Only the right and lower neighbours count, so a sharp step is drawn on one side of it. A
      // single difference of 4 gives g = 20 and, if t also exceeds 15, the value 235 & 240 = 224.
      const int g = std::min(4 * RoundHalfEven(W(s[4] - s[5]) + W(s[4] - s[7])), 255);
      int t = 0;
      for (int i = 0; i < 9; ++i)
        if (i != 4) t += std::abs(s[4] - s[i]);
      t = std::min(t, 255);
      return g > 15 && t > 15 ? static_cast<uint8_t>((255 - g) & 240) : 255;
    }
    case TNeighbourhood::Spurs: {
      if (s[4] == 255) return 255;
      // Each set leaves out one side of three neighbours. If all the others are white, the pixel
      // is attached on that side at most and is erased as a line end or a lone dot.
      static const int sets[4][5] = {
          {0, 1, 2, 3, 5}, {3, 5, 6, 7, 8}, {0, 1, 3, 6, 7}, {1, 2, 5, 7, 8}};
      for (const auto& set : sets) {
        bool all = true;
        for (int i : set) all = all && s[i] == 255;
        if (all) return 255;
      }
      return static_cast<uint8_t>(s[4]);
    }
    case TNeighbourhood::Corners:
    case TNeighbourhood::CornersReversed: {
      const int v = s[4];
      if (!(v > 64 && v < 255)) return static_cast<uint8_t>(v);
      // Each pair is three adjacent neighbours and the three opposite. A pixel with white on one
      // side and nothing lighter than itself on the other is the pale rim of a line and goes
      // white. CornersReversed swaps the roles; in a separate pass it sees the first result, so a
      // line two pixels thick with equal values loses one side, not both.
      static const int sides[4][2][3] = {{{3, 0, 1}, {5, 8, 7}},
                                         {{0, 1, 2}, {8, 7, 6}},
                                         {{1, 2, 5}, {7, 6, 3}},
                                         {{2, 5, 8}, {6, 3, 0}}};
      const bool reversed = k == TNeighbourhood::CornersReversed;
      for (const auto& side : sides) {
        bool white = true, dark = true;
        for (int i : side[reversed ? 1 : 0]) white = white && s[i] == 255;
        for (int i : side[reversed ? 0 : 1]) dark = dark && s[i] <= v;
        if (white && dark) return 255;
      }
      return static_cast<uint8_t>(v);
    }
  }
  return static_cast<uint8_t>(s[4]);
}

}  // namespace

int32_t GreyMean3(TCRaster& Raster) {
  return GreyMean(Raster, 3, 0);
}

int32_t GreyMean5(TCRaster& Raster, int32_t Levels) {
  return GreyMean(Raster, 5, Levels);
}

int32_t NeighbourhoodPass(TCRaster& Raster, TNeighbourhood K) {
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  const int32_t bytes = Raster.GetRowBytes();
  // Both rows must be copied before row 0 is overwritten with white below. With a single row, the
  // minimum keeps the index valid and the loop does not run.
  TRow above = LoadCopy(Raster, 0), here = LoadCopy(Raster, std::min(1, h - 1));
  TRow white(static_cast<size_t>(bytes) + 8, 255);
  Raster.StoreRowFrom(white.data(), bytes, 0, 0, kCompNone);
  for (int32_t y = 1; y < h - 1; ++y) {
    TRow below = LoadCopy(Raster, y + 1);
    TRow out = here;
    out[0] = 255;
    if (w > 1) out[static_cast<size_t>(w - 1)] = 255;
    for (int32_t x = 1; x < w - 1; ++x) {
      const size_t a = static_cast<size_t>(x);
      const int s[9] = {above[a - 1], above[a],     above[a + 1], here[a - 1], here[a],
                        here[a + 1],  below[a - 1], below[a],     below[a + 1]};
      out[a] = Kernel(K, s);
    }
    Raster.StoreRowFrom(out.data(), bytes, 0, y, kCompNone);
    // The unfiltered rows move up, not the stored result, so no kernel sees output of its own
    // pass.
    above = std::move(here);
    here = std::move(below);
  }
  if (h > 1) Raster.StoreRowFrom(white.data(), bytes, 0, h - 1, kCompNone);
  return 1;
}

int32_t GreyContours(TCRaster& Raster, TFuncList* UndoList) {
  const int32_t bits = Raster.GetBitCount();
  if (bits == 1) return kRasterInternalError;
  if (Raster.FStatus != 2) return kRasterImageTooLarge;
  int32_t status = 1;
  if (UndoList) {
    status = UndoList->Push(Raster, nullptr, 10, "Konturen bilden", true);
    if (status < 1) return status;
  }
  if (!Raster.IsGrey8()) {
    const int32_t r = ChangeBitDepth(Raster, 8, true, false, false, {}, nullptr);
    // A failed conversion skips the passes, but its code still reaches FinishRasterOp.
    if (r < 1) status = r;
  }
  if (status > 0) {
    TRasterEngine& engine = Raster.Engine();
    ShowWaitCursor(engine);
    NeighbourhoodPass(Raster, TNeighbourhood::Mean);
    NeighbourhoodPass(Raster, TNeighbourhood::Edges);
    NeighbourhoodPass(Raster, TNeighbourhood::Spurs);
    // Recognition's component pass (components of the values 0 to 254 that
    // fit in 8 x 8 pixels become white); without recognition the contours
    // keep their small components.
    RecognitionPasses(engine).RemoveGreyComponents(Raster, 8, 0, 254, 255, nullptr, {});
    NeighbourhoodPass(Raster, TNeighbourhood::Corners);
    NeighbourhoodPass(Raster, TNeighbourhood::CornersReversed);
    RestoreCursor(engine);
  }
  const int32_t result = std::min(status, 1);
  FinishRasterOp(Raster, result, false, UndoList);
  return result;
}

int32_t RemoveSpotsColor(TCRaster& Raster, int32_t Size, int32_t Low, int32_t High,
                         const TRasterProgress& Progress, const std::string& Caption,
                         TFuncList* UndoList) {
  if (Raster.GetBitCount() == 1) return kRasterInternalError;
  if (Raster.FStatus != 2) return kRasterImageTooLarge;
  int32_t status = 1;
  if (UndoList) {
    status = UndoList->Push(Raster, nullptr, 11, Caption, true);
    if (status <= 0) return status;
  }
  TRasterEngine& engine = Raster.Engine();
  ShowWaitCursor(engine);
  // Copied before the reduction to 8 bits, so the grey values come from the original colours and
  // not from the dithered ones.
  auto copy = TCRaster::CreateFromRegion(Raster, Raster.FBounds, true);
  RestoreCursor(engine);
  int32_t result = copy->FStatus == 2 ? 1 : copy->FStatus;
  if (result == 1) {
    if (Raster.GetBitCount() != 8) ChangeBitDepth(Raster, 8, false, true, true, {}, nullptr);
    if (!copy->IsGrey8()) ChangeBitDepth(*copy, 8, true, false, false, {}, nullptr);
    // The spots are found in the grey copy (values Low..High) and painted
    // with the background into the raster.
    result = RecognitionPasses(engine).RemoveGreyComponents(
        *copy, Size, static_cast<uint8_t>(std::clamp(Low, 0, 255)),
        static_cast<uint8_t>(std::clamp(High, 0, 255)),
        static_cast<uint8_t>(Raster.GetBackgroundIndex()), &Raster, Progress);
  }
  // Positive results collapse to 1; failure codes pass through.
  result = std::min({result, status, 1});
  FinishRasterOp(Raster, result, true, UndoList);
  return result;
}

void FillGreySpan(TCRaster& Raster, int32_t X0, int32_t X1, int32_t Row, uint8_t Value,
                  bool TrimEdges, uint8_t StopValue, uint8_t WhiteThreshold) {
  if (Raster.GetBitCount() != 8 || Raster.FStatus != 2 || Row < 0 || Row >= Raster.GetHeight())
    return;
  const int32_t w = Raster.GetWidth();
  X0 = std::max(X0, 0);
  X1 = std::min(X1, w - 1);
  // Also catches spans wholly outside the row: columns 12 to 14 at width 12 clamp to 12 and 11.
  if (X1 < X0) return;
  TCRow& stored = *Raster.FRows[static_cast<size_t>(Row)];
  // An uncompressed row is painted where it is stored; others go through the row buffer and must
  // be stored again at the end.
  const bool direct = stored.Compression == kCompNone && stored.Data;
  uint8_t* p = direct ? stored.Data.get() : (Raster.LoadRow(Row), Raster.FRowBuffer.data());
  std::fill(p + X0, p + X1 + 1, Value);
  if (TrimEdges) {
    for (const int step : {-1, 1}) {
      int previous = 2;
      for (int32_t x = step < 0 ? X0 - 1 : X1 + 1; x >= 0 && x < w; x += step) {
        const int v = p[x];
        if (v <= previous || v == StopValue || previous == 255 || previous == Value) break;
        // At the default threshold of 255 no pixel qualifies, so the walk changes nothing.
        if (v > WhiteThreshold) p[x] = 255;
        // Keeps the value read, not the 255 just written, which would end the walk at the next
        // pixel.
        previous = v;
      }
    }
  }
  if (!direct) Raster.StoreRow(Row);
}
