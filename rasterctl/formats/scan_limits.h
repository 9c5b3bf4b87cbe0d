// Helpers of the format scanners of the raster file reader (BMP, PCX, GIF,
// JPEG, PNG, JBIG2; the scanners themselves are members of TRaster): colour
// table readers and the limits that keep a damaged or hostile file from
// making the reader allocate without bound.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/win_types.h"

// The largest block that a whole-image decoder (GIF, JPEG, PNG) may ask for.
// An image whose decoded pixels need more is refused with
// kRasterOutOfMemory before anything is allocated.
constexpr int64_t kMaxWholeImageBytes = int64_t{1} << 31;

// How many output bytes one byte of compressed data can give at most, per
// coder: PCX runs (63 bytes from 2), GIF LZW (a code of at least 2 bits gives
// at most 4096 pixels) and zlib (1032 : 1). An image whose header promises
// more than its data can hold is damaged.
constexpr int64_t kPcxMaxExpansion = 32;
constexpr int64_t kGifMaxExpansion = 4 * 4096;
constexpr int64_t kZlibMaxExpansion = 1032;

// Status of a file shorter than its format's fixed header.
constexpr int32_t kRasterFileTooShort = -41;

// Colour tables from file bytes into RGBQUAD colours. Each reads at most
// `count` entries and never more than `size` bytes of `data` allow; returns
// the number of entries read.
// BMP: 4-byte entries (blue, green, red, reserved) taken as they are, or with
// entry_bytes 3 the core header's blue, green, red triples.
int ReadBmpPalette(const uint8_t* data, size_t size, int count, int entry_bytes, RGBQUAD* colors);
// PCX and GIF: red, green, blue triples, stored as blue, green, red.
int ReadPcxPalette(const uint8_t* data, size_t size, int count, RGBQUAD* colors);
int ReadGifPalette(const uint8_t* data, size_t size, int count, RGBQUAD* colors);
