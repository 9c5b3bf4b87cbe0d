#include "rasterctl/formats/colour_tables.h"

#include <algorithm>

int ReadBmpPalette(const uint8_t* data, size_t size, int count, int entry_bytes, RGBQUAD* colors) {
  if (!data || count <= 0 || (entry_bytes != 3 && entry_bytes != 4)) return 0;
  const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::min(count, 256)),
                                                  size / static_cast<size_t>(entry_bytes)));
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = data + static_cast<size_t>(i) * entry_bytes;
    colors[i].rgbBlue = e[0];
    colors[i].rgbGreen = e[1];
    colors[i].rgbRed = e[2];
    if (entry_bytes == 4) colors[i].rgbReserved = e[3];
  }
  return n;
}

int ReadPcxPalette(const uint8_t* data, size_t size, int count, RGBQUAD* colors) {
  if (!data || count <= 0) return 0;
  const int n =
      static_cast<int>(std::min<size_t>(static_cast<size_t>(std::min(count, 256)), size / 3));
  for (int i = 0; i < n; ++i) {
    const uint8_t* e = data + static_cast<size_t>(i) * 3;
    colors[i].rgbRed = e[0];
    colors[i].rgbGreen = e[1];
    colors[i].rgbBlue = e[2];
  }
  return n;
}

int ReadGifPalette(const uint8_t* data, size_t size, int count, RGBQUAD* colors) {
  return ReadPcxPalette(data, size, count, colors);
}
