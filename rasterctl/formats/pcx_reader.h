// The PCX reader: the scanner that describes a PCX file (header, planes and
// its 16- or 256-colour palette). Its rows are decoded in place by the row
// decoder.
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
