// The TIFF reader: the scanner that describes every directory of a TIFF file,
// the decoders of LZW and Deflate strips into the decode buffer, and the
// whole-image read through libtiff for the layouts the own decoders do not
// take.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/formats/decode_buffer.h"
#include "rasterctl/formats/raster_info.h"

// Describes every directory of the file into Images (the first description
// is already there; one is appended per further directory). FileStatus
// becomes kRasterIoError when the file cannot be mapped and
// kRasterUnusualTiff when the directory chain overlaps. A chain that points
// back to a directory read before ends there.
void ScanTiffFile(const std::string& FileName, bool BigEndian,
                  std::vector<std::unique_ptr<TRasterInfo>>& Images, int32_t& FileStatus);

// The same for a BigTIFF file (64-bit offsets), whose directories libtiff
// reads: every image is described from its tags and read through libtiff
// (image status kRasterUnusualTiff). FileStatus becomes kRasterIoError when
// libtiff cannot open the file.
void ScanBigTiffFile(const std::string& FileName, std::vector<std::unique_ptr<TRasterInfo>>& Images,
                     int32_t& FileStatus);

// The strip of Length bytes at Data decoded into the buffer; expected is the
// strip's bytes of rows, row_bytes one row of them. A strip that gives fewer
// or more rows (beyond one row of slack) is damage. False when no buffer
// could be had.
bool DecodeLzwStrip(const uint8_t* data, int64_t length, int64_t expected, int64_t row_bytes,
                    TDecodeBuffer& out);
bool InflateStrip(const uint8_t* data, int64_t length, int64_t expected, int64_t row_bytes,
                  TDecodeBuffer& out);

// Image Index of the file through libtiff as 32-bit RGBA rows, top row first.
bool ReadTiffRgbaImage(const std::string& file_name, int32_t index, const TRasterInfo& info,
                       TDecodeBuffer& out);
