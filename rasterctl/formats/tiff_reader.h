// The TIFF reader: the scanner of tiff_scan.h, the decoders of LZW, Deflate and JPEG strips into
// the decode buffer, and the whole-image read through libtiff for the layouts the own decoders do
// not take.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/formats/decode_buffer.h"
#include "rasterctl/formats/raster_info.h"
#include "rasterctl/formats/tiff_scan.h"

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

// A JPEG-compressed image (compression 7), strip by strip. BeginJpegImage
// hands the decoder the image's JPEGTables before its first strip. The rows
// of a strip come one at a time from the decoder (TJpegSegmentDecoder::Begin
// with the strip's bytes and JpegColourOf the image, then ReadRow); a strip
// of a tiled image is a row of tiles, which DecodeJpegStrip decodes into the
// buffer (rows of them, FFileRowBytes bytes each; false only when no buffer
// could be had). Rows are delivered blue-green-red or grey; what a segment
// does not give comes as JpegFill (white, or the lightest grey) and the image
// is damaged.
void BeginJpegImage(const uint8_t* file, int64_t file_size, const TRasterInfo& info,
                    TJpegSegmentDecoder& decoder);
bool DecodeJpegStrip(const uint8_t* file, int64_t file_size, const TRasterInfo& info, int32_t strip,
                     int64_t rows, TJpegSegmentDecoder& decoder, TDecodeBuffer& out);
TJpegSegmentColour JpegColourOf(const TRasterInfo& info);
uint8_t JpegFill(const TRasterInfo& info);

// Image Index of the file through libtiff as 32-bit RGBA rows, top row first.
bool ReadTiffRgbaImage(const std::string& file_name, int32_t index, const TRasterInfo& info,
                       TDecodeBuffer& out);
