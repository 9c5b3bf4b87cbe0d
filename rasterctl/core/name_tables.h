// The display names of raster formats, compressions and colour types.
#pragma once

#include <string>

// "TIFF", "PCX", ...; empty for an unknown word.
std::string FormatName(int signature);
// "G4", "LZW", "PackBits", ...; empty for 1 and unknown codes.
std::string CompressionName(int code);
// "s/w", "Graustufen 8 bit", "RGB 24 bit", ... (German when language is 1,
// else English); empty for a sample count other than 1, 3 or 4.
std::string ColorTypeName(int bits_per_sample, int samples_per_pixel, bool grey, bool cmyk,
                          int language);
