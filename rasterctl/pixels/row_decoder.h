// DecodeRow, the one entry through which the file reader turns a stored row
// into pixels, and TRowFormat, the layout of a stored row.
//
// Decoders of file data take the number of bytes available at their input
// and never read past it, and never write past the output count they are
// given: damaged data ends the row with a negative status (kRowDataError),
// never with a stray access.
#pragma once

#include <cstdint>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/core/scratch_rows.h"

// How a stored row is laid out (the image's description).
struct TRowFormat {
  int32_t Compression = kCompNone;
  int32_t Width = 0;     // pixels
  int32_t BitCount = 0;  // delivered bits per pixel
  int32_t BitsPerSample = 8;
  int32_t SamplesPerPixel = 1;
  bool Separated = false;  // CMYK samples
  // The fourth of four RGB samples: 0 not alpha (dropped), 1 associated
  // alpha, 2 unassociated alpha; pixels with alpha are composed on white.
  int32_t Alpha = 0;
  bool BigEndian = false;         // byte order of samples wider than 8 bits
  uint32_t Masks[3] = {0, 0, 0};  // BMP bit fields: red, green, blue
};

// Decodes (Decode true) or steps over (false) one stored row at Source, of
// which SourceLength bytes are available (for kCompBitRuns: the code length),
// into ByteCount delivered bytes at Target. Returns the source bytes the row
// took (ByteCount for the codes whose rows are not measured, SourceLength for
// kCompBitRuns), kBmpRlePositionChange (rle.h) for the BMP position change,
// or kRowDataError. Target needs room for ByteCount bytes, and for Width ×
// SamplesPerPixel bytes when samples of other than 1 or 8 bits become one
// byte each; no row may exceed kScratchRowBytes. The decoder passes rows
// through the first two scratch rows.
int32_t DecodeRow(TScratchRows& Scratch, uint8_t* Target, const uint8_t* Source, int32_t ByteCount,
                  int32_t SourceLength, const TRowFormat& Format, bool Decode);
