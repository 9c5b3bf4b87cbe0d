// Colour tables of the format scanners: BMP, PCX and GIF colours from file
// bytes into RGBQUAD colours; a colour over white by its alpha.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

// Each reads at most
// `count` entries and never more than `size` bytes of `data` allow; returns
// the number of entries read.
// BMP: 4-byte entries (blue, green, red, reserved) taken as they are, or with
// entry_bytes 3 the core header's blue, green, red triples.
int ReadBmpPalette(const uint8_t* data, size_t size, int count, int entry_bytes, RGBQUAD* colors);
// PCX and GIF: red, green, blue triples, stored as blue, green, red.
int ReadPcxPalette(const uint8_t* data, size_t size, int count, RGBQUAD* colors);
int ReadGifPalette(const uint8_t* data, size_t size, int count, RGBQUAD* colors);

// A colour byte covering white by Alpha (0 transparent, 255 opaque),
// rounded: the composition on white of the readers' alpha.
inline uint8_t OnWhite(unsigned Value, unsigned Alpha) {
  return static_cast<uint8_t>((Value * Alpha + 255 * (255 - Alpha) + 127) / 255);
}
