// The BMP reader: the scanner that describes a BMP file (the core, info and
// OS/2 headers, bit fields, run lengths and the colour table), and the
// decoder of run-length bitmaps. Uncompressed and bit-field rows are decoded
// in place by the row decoder.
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

// The run-length code (RLE8 or RLE4, by Info's compression) of a whole
// bitmap into the buffer: one palette index per byte, rows of
// RowBytesAligned(width, 8, 32) bytes in the file's order. Ends of line,
// the end of the bitmap and position changes are followed; pixels that are
// skipped or never coded are index 0, and pixels beyond a row's end are
// dropped. Code that ends before the bitmap does, or that places pixels
// beyond the last row, is noted as damage (kRasterUnusualTiff). False when
// no buffer could be had.
bool DecodeBmpRunLengths(const uint8_t* Code, int64_t Length, const TRasterInfo& Info,
                         TDecodeBuffer& Out);
