// The JPEG codec of the raster engine (libjpeg-turbo behind the two calls
// of the codec library the engine was written against).
#pragma once

#include <cstdint>

#include "platform/win/global_memory.h"

// Nine 32-bit integers in this order; callers zero it before decoding.
struct JpegParams {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Bits = 0;  // 8 grey, 24 colour (32 for CMYK samples as decoded)
  int32_t Reserved = 0;
  int32_t DensityUnit = 0;  // 1 dots per inch, 2 per cm, else none
  int32_t XDensity = 0;
  int32_t YDensity = 0;
  int32_t Quality = 0;  // encoding: 1..100
  int32_t Grey = 0;     // decoding: nonzero grey; encoding: -1 grey, 0 colour
};
static_assert(sizeof(JpegParams) == 36);

// Mode 0: fills the record from the file's header; the result is 0.
// Mode = width + height of the image: a moveable global block of the rows,
// top row first, (width * bits + 7) / 8 bytes each (grey bytes, or red,
// green, blue). 0 when the file cannot be read, is not a JPEG, or the mode
// does not match the image's size (which would give the caller rows of
// another size than it expects). The density is the JFIF one when it names
// a unit, else that of the Exif or Photoshop resolution. data_ended, when
// given, tells whether the data ended before the image did, or a marker cut
// it short (the missing rows are then libjpeg's grey).
HGLOBAL DecompressJPG(const char* file_name, JpegParams* params, int32_t mode,
                      bool* data_ended = nullptr);

// How the rows of a CMYK (or YCCK) JPEG are delivered: as red, green, blue
// from samples stored inverted, as JPEG files store them (24 bits); or as
// the four samples libjpeg decodes, cyan, magenta, yellow, black (32 bits),
// whose meaning a PDF's Decode array gives.
enum class TJpegCmyk { AsRgb, AsDecoded };

// The same for a JPEG file that is already in memory (a PDF's DCT stream).
// data_ended as above; it is also set when a marker cut the coded data
// short (a second image started in the middle of the first).
HGLOBAL DecompressJPGMemory(const uint8_t* data, size_t size, JpegParams* params, int32_t mode,
                            bool* data_ended = nullptr, TJpegCmyk cmyk = TJpegCmyk::AsRgb);

// Writes the block (height rows, top row first, (width * bits + 7) / 8 bytes
// each: grey, or red, green, blue) as a JPEG file with the record's size,
// density and quality. mode must be width + height. The file is written to
// a temporary file beside it and renamed at the end; false when anything
// failed (the old file then stays).
bool CompressJPG(const char* file_name, const JpegParams* params, int32_t mode, HGLOBAL pixels);
