// The raster writers' own layer: the TIFF page writer that codes rows into
// strips and lays out one directory with its values, the byte targets the
// writers write through, and the unit state that the TIFF saves keep in the
// engine context (target page, append mode, byte order, link position).
//
// TCRaster's saving members (CRast.h) sit on top of this: they feed the rows
// of a raster and choose where the page goes (a new file, the end of an
// existing file, or the ".~ti" copy of a page replacement).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

class TRasterEngine;

// TiffTargetPage value that appends a page to the target file.
constexpr int32_t kTiffAppendPage = 2147483647;

// Unit state of the TIFF writer (engine.State<TTiffSaveState>()).
struct TTiffSaveState {
  // Set by the callers before a TIFF save (TCRaster::TargetPageIndex):
  // kTiffAppendPage appends, 0 or more replaces that page, negative writes a
  // new file.
  int32_t TiffTargetPage = -1;
  // The writer adds a directory to an existing file.
  bool TiffAppend = false;
  // The file written uses Motorola order ("MM"); only set from an existing
  // big-endian target.
  bool TiffBigEndian = false;
  // Position of the next-directory field of the directory written last (or
  // of the target's last directory before an append).
  int64_t TiffLinkPos = 0;
  // The current write adds the transformation matrix tag.
  bool TiffGeoMatrix = false;
  // Coded strips wait in memory up to this many bytes, beyond it in a
  // temporary file, until the directory before them is written.
  uint64_t StripMemoryLimit = uint64_t{64} << 20;
};
TTiffSaveState& TiffSaveState(TRasterEngine& engine);

// Compression words of the writers beyond the TIFF values: 8-bit grey
// reduced to 16 levels (PackBits or LZW) or to 4 levels (LZW), written with
// 4 bits per sample.
enum : int32_t {
  kSavePackBits16 = -914,
  kSaveLzw16 = -916,
  kSaveLzw4 = -917,
};

// The compression word the TIFF writer uses for a requested word: 2 and 4
// on multi-bit rows become 32773; the 4-bit grey words need 8-bit rows with
// the identity grey palette, else -914 becomes 32773 and -916, -917 become
// 5. 0 for a word the writer does not know.
int32_t TiffSaveCompression(int32_t requested, int32_t bit_count, bool grey8);

// The value written as the TIFF Compression tag for a (adjusted) word.
int32_t TiffCompressionTag(int32_t compression);

// Rows for the writers, top row first, in the raster's row layout: 1 bit per
// pixel with 1 = white, a palette index per byte, or blue, green, red.
class TSaveRowSource {
 public:
  virtual ~TSaveRowSource() = default;
  // Row y (asked for in order 0 .. height - 1); null when it cannot be had.
  // The bytes stay valid until the row after the next one is asked for (the
  // Group 4 coder keeps the previous row as its reference).
  virtual const uint8_t* Row(int32_t y) = 0;
};

// A sequential byte target.
class TSaveOutput {
 public:
  virtual ~TSaveOutput() = default;
  // False when the bytes could not be written (the writer then stops).
  virtual bool Write(const void* data, size_t count) = 0;
};

// One page as the TIFF writer writes it.
struct TTiffPageFormat {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 1;               // of the rows: 1, 8 or 24
  int32_t Compression = 4;            // a requested word (adjusted by the writer)
  int32_t Dpi = 0;                    // written as XResolution and YResolution per inch
  bool Grey8 = false;                 // 8-bit rows with the identity grey palette
  const RGBQUAD* Palette = nullptr;   // 256 colours of 8-bit palette rows
  const double* GeoMatrix = nullptr;  // 17 values of tag 33920, or null
  int32_t LzwRowsPerStrip = 16;
};

// Codes all rows and writes the page as it lies in the file from position
// `position` on: directory, resolutions, strip lists, strips, then the
// BitsPerSample array, ColorMap and matrix. Values are in Motorola order
// with big_endian. *link_pos (when given) receives the file position of the
// page's next-directory field (written as 0).
// Returns 1; -21 for a format the writer does not take, a missing row or a
// page that would end beyond 4 GB; -22 when a write failed.
int WriteTiffPage(TRasterEngine& engine, const TTiffPageFormat& format, TSaveRowSource& rows,
                  TSaveOutput& out, int64_t position, bool big_endian, int64_t* link_pos);

// The 8-byte TIFF header with the first directory at offset 8.
void TiffHeaderBytes(uint8_t header[8], bool big_endian);

// The name of a page operation's copy: the extension replaced by ".~ti".
std::string TiffBackupName(const std::string& file_name);
