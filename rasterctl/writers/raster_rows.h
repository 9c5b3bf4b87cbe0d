// TRasterRowSource, the rows of an in-memory raster as the writers read them
// (TSaveRowSource), and the checks every saving of a raster makes first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rasterctl/core/file_names.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/pixels/row_source.h"
#include "rasterctl/raster/in_memory_raster.h"

// Rows of a raster for the writers, with the progress steps (the writers
// ignore a stop request). Rows kept in memory as they are (grey and colour
// rows, and bilevel rows still packed as they were loaded) are read where
// they lie; the others are expanded.
class TRasterRowSource : public TSaveRowSource {
 public:
  TRasterRowSource(TCRaster& raster, const TRasterProgress& progress)
      : raster_(raster), progress_(progress) {}
  const uint8_t* Row(int32_t y) override {
    const uint8_t* row = nullptr;
    if (y >= 0 && y < raster_.Count()) {
      const TCRow& r = *raster_.FRows[static_cast<size_t>(y)];
      if (r.Storage == kRowInMemory && r.Compression == kCompNone && r.Data &&
          r.Length >= raster_.GetRowBytes())
        row = r.Data.get();
    }
    if (!row) {
      // Two buffers by turns, so the previous row stays as it was.
      std::vector<uint8_t>& buffer = buffers_[y & 1];
      const size_t bytes = static_cast<size_t>(raster_.GetRowBytes());
      if (buffer.size() < bytes + 8) buffer.assign(bytes + 8, 0xFF);
      if (!raster_.LoadRowInto(y, buffer.data(), static_cast<int32_t>(bytes))) return nullptr;
      row = buffer.data();
    }
    if (progress_) progress_(y, raster_.GetHeight(), 1);
    return row;
  }

 private:
  TCRaster& raster_;
  TRasterProgress progress_;
  std::vector<uint8_t> buffers_[2];
};

// The rows can be saved: all in memory (status 2) or in the row file (3).
bool RowsReady(const TCRaster& raster);
// A bit count the writers take: 1, 8 or 24.
bool KnownBitCount(int32_t bits);
