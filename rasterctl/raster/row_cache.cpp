/*
 * Edits single pixels and spans through unpacked working copies of rows, so that repeated changes
 * to a row cost one load and one store. OpenRowCache must come first; the pixel and span methods
 * then go through CacheRow, which makes the copy, and ReleaseCachedRow stores changed copies back
 * on eviction or in FlushRowCache. Until then an edit exists only in the copy. The separate row
 * queue serves rows whose storage is in the row file.
 */
#include "rasterctl/raster/row_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rasterctl/core/numbers.h"
#include "rasterctl/raster/block_transform.h"

// ---------------------------------------------------------------------------
// Row queue

void SetRowQueueSize(TCRaster& Raster, int32_t Count) {
  Raster.FRowQueue.Resize(Count);
}

void ReleaseRowQueue(TCRaster& Raster) {
  Raster.FRowQueue.ReleaseAll();
}

// True for a row that is not in the file, without touching the queue; otherwise the queue's own
// result.
bool FetchRow(TCRaster& Raster, int32_t Row) {
  if (Row < 0 || Row >= Raster.Count()) return false;
  TCRow* row = Raster.FRows[static_cast<size_t>(Row)].get();
  if (row->Storage != kRowInFile) return true;
  return Raster.FRowQueue.Touch(row, Raster.FRowFile);
}

// ---------------------------------------------------------------------------
// Direct row editing cache

void TCRaster::OpenRowCache(int32_t Count, bool ClearRows) {
  // Flushing has to precede the assignments below, because FlushRowCache sets the capacity to 0.
  if (!FMonoQueue.Items.empty()) FlushRowCache();
  // At least 3 rows, so a row just put in front by CacheRow is never the one evicted from the
  // back.
  FMonoQueue.Capacity = std::max(3, Count);
  FMonoQueue.ClearRows = ClearRows;
}

void TCRaster::OpenRowCacheDefault() {
  OpenRowCache(512, false);
}

void TCRaster::ReleaseCachedRow(TCRow& Row) {
  if (Row.WorkCopy && Row.WorkChanged) {
    const bool packed = GetBitCount() == 8 && Row.Compression == kCompPackBits;
    // Bilevel rows go back as bit runs; 8-bit rows stay PackBits if they were and are otherwise
    // stored uncompressed.
    const int32_t code = GetBitCount() == 1 ? kCompBitRuns : packed ? kCompPackBits : kCompNone;
    // PackBits rows hold the pixels without the padding.
    const int32_t bytes = packed ? GetWidth() : GetRowBytes();
    Row.Store(FWorkBuffer.data(), FWorkBuffer.size(), Row.WorkCopy.get(), bytes, 0, Row.RowIndex,
              code, kRowInMemory);
  }
  Row.WorkCopy.reset();
  Row.WorkChanged = false;
}

void TCRaster::FlushRowCache() {
  for (TCRow* row : FMonoQueue.Items) ReleaseCachedRow(*row);
  FMonoQueue.Items.clear();
  // Capacity 0 closes the cache: CacheRow then refuses, writes do nothing and GetPixel returns 255
  // until it is opened again.
  FMonoQueue.Capacity = 0;
}

bool TCRaster::CacheRow(int32_t Row) {
  if (Row < 0 || Row >= Count() || FMonoQueue.Capacity <= 0) return false;
  const int32_t bits = GetBitCount();
  // Only rows in memory can take their copies back.
  if (FStatus != 2 || (bits != 1 && bits != 8)) return false;
  TCRow& row = *FRows[static_cast<size_t>(Row)];
  // A hit does not move the row to the front, so rows leave in the order they were cached, not by
  // last use.
  if (row.WorkCopy) return true;
  const int32_t bytes = GetRowBytes();
  row.WorkCopy.reset(new uint8_t[static_cast<size_t>(bytes) + 4]);
  const uint8_t blank = static_cast<uint8_t>(bits == 1 ? 255 : GetBackgroundIndex());
  std::memset(row.WorkCopy.get(), blank, static_cast<size_t>(bytes) + 4);
  // A blank copy replaces the row's content when it leaves the cache.
  row.WorkChanged = FMonoQueue.ClearRows;
  if (!FMonoQueue.ClearRows) LoadRowInto(Row, row.WorkCopy.get(), bytes);
  FMonoQueue.Items.push_front(&row);
  if (static_cast<int32_t>(FMonoQueue.Items.size()) > FMonoQueue.Capacity) {
    ReleaseCachedRow(*FMonoQueue.Items.back());
    FMonoQueue.Items.pop_back();
  }
  return true;
}

// On 1-bit rows 255 sets the bit and other values clear it. X = 10 is byte 1, mask 0x20.
void TCRaster::SetPixelCached(int32_t X, int32_t Row, uint8_t Value) {
  if (X < 0 || X >= GetWidth() || !CacheRow(Row)) return;
  TCRow& row = *FRows[static_cast<size_t>(Row)];
  uint8_t* p = row.WorkCopy.get();
  if (GetBitCount() == 1) {
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (X & 7));
    p[X >> 3] = Value == 255 ? static_cast<uint8_t>(p[X >> 3] | bit)
                             : static_cast<uint8_t>(p[X >> 3] & ~bit);
  } else {
    p[X] = Value;
  }
  row.WorkChanged = true;
}

void TCRaster::FillSpan(int32_t X0, int32_t X1, int32_t Row, uint8_t Value) {
  const int32_t w = GetWidth();
  // Spans wholly outside the columns are rejected before CacheRow, so they neither load a row nor
  // evict one.
  if (X1 < X0 || X1 < 0 || X0 >= w || !CacheRow(Row)) return;
  X0 = std::max(X0, 0);
  X1 = std::min(X1, w - 1);
  TCRow& row = *FRows[static_cast<size_t>(Row)];
  if (GetBitCount() == 1)
    SetBitSpan(row.WorkCopy.get(), X0, X1, Value == 0 ? 0 : 255);
  else
    std::memset(row.WorkCopy.get() + X0, Value, static_cast<size_t>(X1 - X0 + 1));
  row.WorkChanged = true;
}

void TCRaster::FillRect(const TRect& Rect, uint8_t Value) {
  for (int32_t y = Rect.top; y <= Rect.bottom; ++y) FillSpan(Rect.left, Rect.right, y, Value);
}

// Reading caches the row too and may evict another. Positions outside the raster read as 255,
// white in a bilevel raster.
uint8_t TCRaster::GetPixel(int32_t X, int32_t Row) {
  if (X < 0 || X >= GetWidth() || !CacheRow(Row)) return 255;
  const uint8_t* p = FRows[static_cast<size_t>(Row)]->WorkCopy.get();
  if (GetBitCount() == 1) return (p[X >> 3] & (0x80u >> (X & 7))) ? 255 : 0;
  return p[X];
}

// ---------------------------------------------------------------------------
// Access paths

void SetRowBit(const TCRaster& Raster, int32_t X, uint8_t* RowBuffer, uint8_t Value) {
  // Works on the caller's 1-bit buffer, not on the cache, so nothing is marked as changed.
  if (X < 0 || X >= Raster.GetWidth()) return;
  const uint8_t bit = static_cast<uint8_t>(0x80u >> (X & 7));
  if (Value == 255)
    RowBuffer[X >> 3] |= bit;
  else
    RowBuffer[X >> 3] &= static_cast<uint8_t>(~bit);
}

uint8_t GetRowBit(const TCRaster& Raster, int32_t X, const uint8_t* RowBuffer) {
  if (X < 0 || X >= Raster.GetWidth()) return 255;
  return (RowBuffer[X >> 3] & (0x80u >> (X & 7))) ? 255 : 0;
}

void CachedBlockTransform(TCRaster& Raster, int32_t* Coefficients, int32_t X, int32_t Y,
                          int32_t Count) {
  int32_t block[64];
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c < 8; ++c) block[r * 8 + c] = Raster.GetPixel(X + r, Y + c) == 0 ? 255 : 0;
  DctForward8x8(Coefficients, block, Count);
}

// Percentage of positions along the line with a black pixel at most Tolerance away, measured
// across it. Both ends count: X0 = 10 and X1 = 19 give 10 positions, and 7 hits return 70.
int32_t LineCoverage(TCRaster& Raster, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1,
                     int32_t Tolerance) {
  const bool along_x = X1 != X0;
  const int64_t n = along_x ? std::abs(int64_t{X1} - X0) + 1 : std::abs(int64_t{Y1} - Y0) + 1;
  int64_t count = 0;
  for (int64_t e = 0; e < n; ++e) {
    for (int64_t d = -int64_t{Tolerance}; d <= Tolerance; ++d) {
      const int64_t x = along_x ? X0 + e : X0 + d;
      const int64_t y = along_x ? Y0 + d : Y0 + e;
      if (x < 0 || y < 0 || x > INT32_MAX || y > INT32_MAX) continue;
      if (Raster.GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y)) == 0) {
        ++count;
        // One hit settles a position, so a thick line cannot exceed 100.
        break;
      }
    }
  }
  return RoundHalfEven(100.0 * static_cast<double>(count) / static_cast<double>(n));
}
