// The JPEG reader: the scanner that describes a JPEG file from its header,
// and the decoding of the whole image into the decode buffer through the
// JPEG binding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/formats/decode_buffer.h"
#include "rasterctl/formats/raster_info.h"

void ScanJpegFile(const std::string& FileName, TRasterInfo& Info);
// The described image decoded into the buffer; false, with the damage noted,
// when it cannot be. An 8-bit colour image brings its palette into Info.
bool DecodeJpegImage(const std::string& FileName, TRasterInfo* Info, TDecodeBuffer& Out);
