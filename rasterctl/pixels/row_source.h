// TSaveRowSource, the rows that a writer reads, and TSaveOutput, the
// sequential byte target it writes to. The TIFF, BMP, PCX, JPEG and PDF
// writers take their rows through these faces, so that they need not know
// the in-memory raster.
#pragma once

#include <cstddef>
#include <cstdint>

// Rows for the writers, top row first, in the raster's row layout: 1 bit per
// pixel with 1 = white, a palette index per byte, or blue, green, red.
class TSaveRowSource {
 public:
  virtual ~TSaveRowSource() = default;
  // Row y (asked for in order 0 .. height - 1); null when it cannot be had.
  // The bytes stay valid until the row after the next one is asked for (the
  // Group 4 coder keeps the previous row as its reference).
  virtual const uint8_t* Row(int32_t y) = 0;
};

// A sequential byte target.
class TSaveOutput {
 public:
  virtual ~TSaveOutput() = default;
  // False when the bytes could not be written (the writer then stops).
  virtual bool Write(const void* data, size_t count) = 0;
};
