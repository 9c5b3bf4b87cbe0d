// The stream filters of the PDF reader: the ASCII hex and ASCII85 decoders,
// zlib inflate, and the application of a stream filter by its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decoders of the ASCII filters; false when the data is not of the filter.
bool PdfHexDecode(const uint8_t* data, size_t length, std::vector<uint8_t>& out);
bool PdfAscii85Decode(const uint8_t* data, size_t length, std::vector<uint8_t>& out);
// zlib inflate (one loop for streams of any length), at most max_output
// bytes; false for a damaged stream, a stream cut short keeps what it gave.
bool PdfInflate(const uint8_t* data, size_t length, std::vector<uint8_t>& out, size_t max_output);

// A filter of general streams (none, ASCIIHexDecode, ASCII85Decode,
// FlateDecode, LZWDecode); the image filters are decoded with the images.
bool PdfIsStreamFilter(const std::string& filter);
// Decodes data in place by the filter, at most max_output bytes; false when
// nothing could be had.
bool PdfApplyStreamFilter(const std::string& filter, std::vector<uint8_t>& data,
                          int32_t early_change, size_t max_output);
