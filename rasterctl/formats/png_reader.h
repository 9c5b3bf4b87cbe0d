// The PNG reader (libpng): the scanner that describes a PNG file from its
// header, and the decoding of the whole image, composited onto white, into
// 24-bit rows of the decode buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/formats/decode_buffer.h"
#include "rasterctl/formats/raster_info.h"

void ScanPngFile(const std::string& FileName, TRasterInfo& Info);
// The described image decoded into the buffer; false, with the damage noted,
// when it cannot be.
bool DecodePngImage(const std::string& FileName, const TRasterInfo* Info, TDecodeBuffer& Out);
