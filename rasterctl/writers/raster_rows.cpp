#include "rasterctl/writers/raster_rows.h"

#include <sys/stat.h>

bool RowsReady(const TCRaster& raster) {
  return raster.FStatus == 2 || raster.FStatus == 3;
}

bool KnownBitCount(int32_t bits) {
  return bits == 1 || bits == 8 || bits == 24;
}
