// The stream filters of the PDF reader: the ASCII hex and ASCII85 decoders,
// zlib inflate, and the application of a stream filter by its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decoders of the ASCII filters; false when the data is not of the filter.
bool PdfHexDecode(const uint8_t* Data, size_t Length, std::vector<uint8_t>& Out);
bool PdfAscii85Decode(const uint8_t* Data, size_t Length, std::vector<uint8_t>& Out);
// zlib inflate, at most MaxOutput bytes; false for a damaged stream with
// nothing decoded.
bool PdfInflate(const uint8_t* Data, size_t Length, std::vector<uint8_t>& Out, size_t MaxOutput);

// A filter of general streams (none, ASCIIHexDecode, ASCII85Decode,
// FlateDecode, LZWDecode); the image filters are decoded with the images.
bool PdfIsStreamFilter(const std::string& Filter);
// Decodes Data in place by the filter, at most MaxOutput bytes; false when
// nothing could be had.
bool PdfApplyStreamFilter(const std::string& Filter, std::vector<uint8_t>& Data,
                          int32_t EarlyChange, size_t MaxOutput);
