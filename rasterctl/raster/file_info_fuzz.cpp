// Fuzz entry of the descriptor's DIB header reader: the input is taken as a
// packed DIB in global memory (as scanners and the clipboard hand it over)
// and made into an in-memory raster. A raster whose rows were read has a
// size and its rows, whatever the header claimed, and nothing is read
// beyond the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/win/fuzz_test_support.h"
#include "platform/win/global_memory.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static TRasterEngine engine;
  engine.RasterSettings.MaxColorMB = 128;
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!dib) return 0;
  std::memcpy(GlobalLock(dib), data, size);
  GlobalUnlock(dib);
  {
    std::unique_ptr<TCRaster> raster = TCRaster::CreateFromDib(engine, dib);
    test_support::FuzzCheck(raster != nullptr);
    if (raster->FStatus == 2) {
      test_support::FuzzCheck(raster->GetWidth() > 0 && raster->GetHeight() > 0);
      const int32_t row_bytes = raster->GetRowBytes();
      test_support::FuzzCheck(row_bytes > 0);
      for (int32_t y : {0, raster->GetHeight() - 1}) {
        const uint8_t* row = raster->GetRowData(y);
        test_support::FuzzCheck(row != nullptr);
        volatile uint8_t sink = row[0] ^ row[row_bytes - 1];
        (void)sink;
      }
    }
  }
  GlobalFree(dib);
  return 0;
}
