// PasteMonoRaster: pasting one 1-bit raster into another at a position,
// transparently (only its black pixels) or opaquely (its white pixels too).
// It works on the part's black runs and on one loaded target row at a time.
#pragma once

#include <cstdint>

class TCRaster;

enum : int32_t {
  kPasteMonoTransparent = 0,  // the part's black pixels only
  kPasteMonoOpaque = 1,       // the part's rectangle replaces the target's
};

// Pastes Part into Target with its top left corner at (X, Y), clipped to
// Target; other modes do nothing.
void PasteMonoRaster(TCRaster& Target, TCRaster& Part, int32_t X, int32_t Y, int32_t Mode);
