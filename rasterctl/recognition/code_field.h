// The page services of recognition for the scan intake (BarCode): the code
// field of a scanned page (FindCodeField: five tall, narrow marks near the
// top in a fixed spacing pattern, the characters to read to their right),
// the content score of a page (ContentScore: 0 empty .. 100 certainly not
// empty) and a copy of a page holding only its components of character size
// (WriteCharacterPage).
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/geometry.h"

class TCRaster;

// The rectangle of the characters beside the code field; (-1, -1, 0, 0)
// when the page has none (callers test left < 0).
TRect FindCodeField(TCRaster& Raster);

// How much content the page holds, 0 to 100, from its components of MinMm
// to MaxMm millimetres (both sides): their count in the middle fifth of the
// page, then on the whole page, less the solid blobs (whitened in the
// raster), plus the smaller side of every large one, and at least 50 when
// the page holds a pen stroke (a component at least 10 mm long, no solid
// blob, 2 mm or more inside the edges) or when text is recognised in a
// strip of the page. Grey and colour pages score
// 100. The raster is changed; the recognition settings and the component
// limit are as they were afterwards, whatever way the score ends.
int32_t ContentScore(TCRaster& Raster, double MinMm, double MaxMm);

// Writes a copy of the page that keeps only its components of MinMm to
// MaxMm millimetres as a G4 TIFF (a grey or colour page unchanged as a
// PackBits TIFF); the writer's status.
int32_t WriteCharacterPage(TCRaster& Raster, const std::string& FileName, double MinMm,
                           double MaxMm);
