// The BMP reader: the scanner that describes a BMP file (the core, info and
// OS/2 headers, bit fields, run lengths and the colour table), and the
// decoder of run-length bitmaps. Uncompressed and bit-field rows are decoded
// in place by the row decoder, bit fields with alpha then composed on white
// here.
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

// The bit-field pixels of the bitmap (its rows from Pixels, Length bytes)
// have an alpha mask and some pixel an alpha above 0: only then do they
// have an alpha (writers that leave it unset write 0 throughout).
bool BmpAlphaUsed(const TRasterInfo& Info, const uint8_t* Pixels, int64_t Length);

// A delivered row (blue, green, red) of Width bit-field pixels, Source the
// row in the file, composed on white by the pixels' alpha.
void ComposeBmpAlphaOnWhite(const TRasterInfo& Info, uint8_t* Row, const uint8_t* Source,
                            int32_t Width);
