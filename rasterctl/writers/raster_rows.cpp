#include "rasterctl/writers/raster_rows.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "rasterctl/core/work_threads.h"

bool TRasterRowSource::RowsInto(int32_t First, int32_t Count, uint8_t* Out, size_t Stride,
                                size_t RowBytes) {
  // Rows of fewer than this many are expanded on one thread.
  constexpr int32_t kRowsForThreads = 256;
  const int threads = WorkThreads(4);
  const size_t bytes = static_cast<size_t>(raster_.GetRowBytes());
  if (raster_.GetBitCount() != 1 || raster_.FStatus != 2 || progress_ || threads < 2 ||
      Count < kRowsForThreads || First < 0 || Count > raster_.Count() - First || RowBytes > bytes)
    return TSaveRowSource::RowsInto(First, Count, Out, Stride, RowBytes);
  // Rows in memory are expanded from their own code alone, each into a row
  // of the thread's own.
  std::vector<char> ok(static_cast<size_t>(threads), 1);
  const auto expand = [&](int t) {
    std::vector<uint8_t> row(bytes + 8);
    const int32_t from = static_cast<int32_t>(int64_t{Count} * t / threads);
    const int32_t to = static_cast<int32_t>(int64_t{Count} * (t + 1) / threads);
    for (int32_t k = from; k < to; ++k) {
      if (!raster_.LoadRowInto(First + k, row.data(), static_cast<int32_t>(bytes))) {
        ok[static_cast<size_t>(t)] = 0;
        return;
      }
      std::memcpy(Out + Stride * static_cast<size_t>(k), row.data(), RowBytes);
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < threads; ++t) helpers.emplace_back(expand, t);
  expand(0);
  for (std::thread& helper : helpers) helper.join();
  return std::find(ok.begin(), ok.end(), 0) == ok.end();
}

bool RowsReady(const TCRaster& raster) {
  return raster.FStatus == 2 || raster.FStatus == 3;
}

bool KnownBitCount(int32_t bits) {
  return bits == 1 || bits == 8 || bits == 24;
}
