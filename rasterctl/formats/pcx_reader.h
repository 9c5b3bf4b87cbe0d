// The PCX reader: the scanner that describes a PCX file (header, planes and
// its 16- or 256-colour palette). Its rows are decoded by the row decoder;
// the layouts that decoder does not take (ExpandedPcxLayout) are
// run-length decoded as bytes and then expanded here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/formats/decode_buffer.h"
#include "rasterctl/formats/raster_info.h"

// Describes the file's image in Info; FileStatus becomes kRasterFileTooShort
// for a file shorter than the 128-byte header.
void ScanPcxFile(const std::string& FileName, TRasterInfo& Info, int32_t& FileStatus);

// One plane of 2 or 4 bits a pixel, two or three one-bit planes, or four
// planes of bytes (red, green, blue, alpha): the layouts whose lines
// ExpandPcxLine turns into delivered pixels.
bool ExpandedPcxLayout(const TRasterInfo& Info);

// One decoded line of such a layout (Planes lines of LineBytes bytes each,
// PlaneBits bits a pixel in each) as delivered: one colour index a byte, or
// for four planes of bytes blue, green, red composed on white by the alpha
// plane. Pixels beyond what the lines hold become index 0, or white.
void ExpandPcxLine(uint8_t* Target, const uint8_t* Source, int32_t Width, int PlaneBits, int Planes,
                   int32_t LineBytes);
