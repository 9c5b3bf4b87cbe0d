// The fixtures of the DIB tests of the raster folder: a packed DIB in a
// movable global block (header, colours, rows), and DibBlock, which frees
// such a block at the end of its scope.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win/global_memory.h"
#include "platform/win/win_types.h"

namespace raster_test {

// A packed DIB in a movable global block: 40-byte header, colours, rows.
inline HGLOBAL MakeDib(int32_t width, int32_t height, int bits, uint32_t compression,
                       const std::vector<RGBQUAD>& colours, const std::vector<uint8_t>& pixels,
                       int32_t x_ppm = 0, int32_t y_ppm = 0, uint32_t clr_used = 0) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = compression;
  h.biXPelsPerMeter = x_ppm;
  h.biYPelsPerMeter = y_ppm;
  h.biClrUsed = clr_used;
  const size_t size = 40 + colours.size() * 4 + pixels.size();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  std::memcpy(p, &h, 40);
  if (!colours.empty()) std::memcpy(p + 40, colours.data(), colours.size() * 4);
  if (!pixels.empty()) std::memcpy(p + 40 + colours.size() * 4, pixels.data(), pixels.size());
  GlobalUnlock(block);
  return block;
}

struct DibBlock {
  HGLOBAL handle;
  ~DibBlock() { GlobalFree(handle); }
};

}  // namespace raster_test
