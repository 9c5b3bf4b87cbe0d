// The BMP reader: the scanner that describes a BMP file (the core and info
// headers, bit fields, run lengths and the colour table). Its rows are
// decoded in place by the row decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/formats/decode_buffer.h"
#include "rasterctl/formats/raster_info.h"

// Describes the file's image in Info; FileStatus becomes kRasterFileTooShort
// for a file shorter than the file header.
void ScanBmpFile(const std::string& FileName, TRasterInfo& Info, int32_t& FileStatus);
