// The JBIG2 reader: the scanner that decodes the first page of a JBIG2 file
// through the JBIG2 binding to describe it (the page is kept for its rows),
// and the decoding of the page into the decode buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/formats/decode_buffer.h"
#include "rasterctl/formats/raster_info.h"

// Describes the file's first page; the decoded page stays in Out (kept, see
// TDecodeBuffer::Keep) until DecodeJbig2Image takes it.
void ScanJbig2File(const std::string& FileName, TRasterInfo& Info, TDecodeBuffer& Out);
// The described page into the buffer (the kept page, or decoded anew);
// false, with the damage noted, when it cannot be.
bool DecodeJbig2Image(const std::string& FileName, const TRasterInfo* Info, TDecodeBuffer& Out);
