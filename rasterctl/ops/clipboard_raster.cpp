/*
 * Loads the picture through the raster factory, then converts only a raster that arrived with
 * status 2; a result below 1 replaces that status.
 */
#include "rasterctl/ops/clipboard_raster.h"

#include "rasterctl/ops/bit_depth.h"
#include "rasterctl/raster/in_memory_raster.h"

std::unique_ptr<TCRaster> CreateFromClipboard(TRasterEngine& Engine, int32_t BitDepth) {
  auto r = TCRaster::CreateFromFile(Engine, "", true, false, BitDepth, 0);
  if (r->FStatus == 2 && BitDepth > 0) {
    const int32_t result = ChangeBitDepth(*r, BitDepth, false, false, false, {}, nullptr);
    if (result < 1) r->FStatus = result;
  }
  return r;
}
