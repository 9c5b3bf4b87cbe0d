// TIFF directories: TTiffSource, a bounded view of file bytes; the byte-order
// helpers of the TIFF scanner (tiff_reader.h); reading one directory as raw
// entries; and copying a directory with its values and pixel data into
// another TIFF file (the TIFF writer rewrites multi-page files with it).
//
// Every offset and count read from a file is checked against the file: a
// value outside it reads as zero and is reported, never read beyond.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win_types.h"
#include "rasterctl/core/raster_types.h"

inline uint16_t TiffSwap16(uint16_t v) {
  return static_cast<uint16_t>(v >> 8 | v << 8);
}
inline uint32_t TiffSwap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Bytes of one value of a TIFF field type.
int TiffTypeSize(int type);

// A bounded view of file bytes with a position. Reads beyond the end give
// zero bytes and false.
struct TTiffSource {
  const uint8_t* Data = nullptr;
  int64_t Size = 0;
  int64_t Pos = 0;
  bool Read(void* dest, int64_t count);
  bool Seek(int64_t pos);
};

// One value of size 2 or 4 into little-endian form.
bool ReadTiffValue(TTiffSource& file, bool big_endian, void* dest, int size, int type);
// Zero-fills width bytes of dest, reads one value of the type's size and
// reverses its bytes when big_endian.
bool ReadTiffField(TTiffSource& file, void* dest, int width, int type, bool big_endian);
// One entry read from a big-endian file into little-endian form.
void SwapTiffEntry(TTagEntry& entry);
// Reverses the bytes of each of count values of the type (RATIONAL: two
// 32-bit values each).
void SwapTiffValues(uint8_t* data, int64_t count, int type);
// 3 * 2^bits 16-bit values at the source position into 256 (or 2^bits)
// colours. False when the map does not lie within the file.
bool ReadTiffColorMap(TTiffSource& file, bool big_endian, int bits, RGBQUAD* colors);

// The directory at offset into tags; 1, kRasterInternalError when the file
// cannot be opened, kRasterUnusualTiff when the directory does not lie
// within the file.
int ReadTiffDirectory(const std::string& file_name, int64_t offset, bool big_endian, TTags& tags);
// Appends the directory with its out-of-line values and its pixel data to the
// TIFF file target_name (position 0: the end), converting a big-endian source
// to little-endian; links a following directory when more_follow. 1, or
// kRasterSaveFailed.
int CopyTiffDirectory(const std::string& source_name, const std::string& target_name,
                      int64_t position, bool big_endian, const TTags& tags, bool more_follow);
