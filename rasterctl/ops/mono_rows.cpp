/*
 * Rewrites a 1-bit raster in place. Inverting and mirroring pass each row through FRowBuffer and
 * ask Progress once the row is stored, so a stop leaves no row half done. Filling and swapping
 * work on the row objects instead and take no Progress.
 */
#include "rasterctl/ops/mono_rows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/in_memory_raster.h"

int32_t MonoInvertRows(TCRaster& Raster, const TRasterProgress& Progress) {
  const int32_t h = Raster.Count(), bytes = Raster.GetRowBytes();
  for (int32_t y = 0; y < h; ++y) {
    Raster.LoadRow(y);
    InvertBytes(Raster.FRowBuffer.data(), bytes);
    Raster.StoreRow(y);
    // A stop asked for after the last row still gives kRasterCancelled, though every row is done.
    if (Progress && Progress(y + 1, h, 1)) return kRasterCancelled;
  }
  return 1;
}

void MonoFillRows(TCRaster& Raster, uint8_t Value) {
  const int32_t bytes = Raster.GetRowBytes();
  std::fill_n(Raster.FRowBuffer.begin(), bytes, Value);
  std::vector<uint8_t> code(BitRunsBound(static_cast<size_t>(bytes)) + 8);
  const int32_t length = EncodeBitRuns(code.data(), Raster.FRowBuffer.data(), bytes);
  for (int32_t y = 0; y < Raster.Count(); ++y) {
    TCRow& row = *Raster.FRows[static_cast<size_t>(y)];
    // StoreRow is bypassed, so the fields that describe the row's code are set by hand to match
    // it.
    row.SetRaw(code.data(), length);
    row.Compression = kCompBitRuns;
    row.Storage = kRowInMemory;
    row.FileOffset = 0;
    row.RowIndex = y;
  }
}

void MonoSwapRows(TCRaster& Raster) {
  Raster.FlipRows();
}

int32_t MonoMirrorBits(TCRaster& Raster, const TRasterProgress& Progress) {
  const int32_t w = Raster.GetWidth(), h = Raster.Count();
  const int32_t pixel_bytes = (w + 7) / 8;
  const int32_t rest = w % 8;
  std::vector<uint8_t> work(static_cast<size_t>(pixel_bytes) + 8);
  for (int32_t y = 0; y < h; ++y) {
    Raster.LoadRow(y);
    uint8_t* row = Raster.FRowBuffer.data();
    // Width 10 has 2 bytes and rest 2: reversing all 16 bits puts the 6 padding bits in front, and
    // the left shift by 8 - 2 = 6 drops them.
    MirrorBitsBytes(work.data(), row, pixel_bytes);
    // The padding bits came first: the row moves left by their number.
    if (rest)
      ShiftBitsLeft(row, work.data(), pixel_bytes, 8 - rest);
    else
      std::memcpy(row, work.data(), static_cast<size_t>(pixel_bytes));
    Raster.StoreRow(y);
    if (Progress && Progress(y + 1, h, 1)) return kRasterCancelled;
  }
  return 1;
}
