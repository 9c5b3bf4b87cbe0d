#include "rasterctl/writers/raster_rows.h"

#include <sys/stat.h>

bool FileExists(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool RowsReady(const TCRaster& raster) {
  return raster.FStatus == 2 || raster.FStatus == 3;
}

bool KnownBitCount(int32_t bits) {
  return bits == 1 || bits == 8 || bits == 24;
}
