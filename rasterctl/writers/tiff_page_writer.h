// The TIFF page writer: TTiffPageFormat, the form of one page, and
// WriteTiffPage, which codes the rows of a page into strips and lays out its
// directory with its values; the compression words of the writers, the TIFF
// header and the name of a page operation's copy.
//
// The saving of in-memory rasters as TIFF (tiff_saving.h) sits on top of
// this: it feeds the rows of a raster and chooses where the page goes (a new
// file, the end of an existing file, or the ".~ti" copy of a page
// replacement).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/core/compressions.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/pixels/row_source.h"

// The compression word the TIFF writer uses for a requested word: 2 and 4
// on multi-bit rows become 32773; the 4-bit grey words need 8-bit rows with
// the identity grey palette, else -914 becomes 32773 and -916, -917 become
// 5. 0 for a word the writer does not know.
int32_t TiffSaveCompression(int32_t requested, int32_t bit_count, bool grey8);

// The value written as the TIFF Compression tag for a (adjusted) word.
int32_t TiffCompressionTag(int32_t compression);

// One page as the TIFF writer writes it.
struct TTiffPageFormat {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 1;               // of the rows: 1, 8 or 24
  int32_t Compression = kCompG4;      // a requested word (adjusted by the writer)
  int32_t Dpi = 0;                    // written as XResolution and YResolution per inch
  bool Grey8 = false;                 // 8-bit rows with the identity grey palette
  const RGBQUAD* Palette = nullptr;   // 256 colours of 8-bit palette rows
  const double* GeoMatrix = nullptr;  // 17 values of tag 33920, or null
  int32_t LzwRowsPerStrip = 16;
  // Coded strips wait in memory up to this many bytes, beyond it in a
  // temporary file, until the directory before them is written.
  uint64_t StripMemoryLimit = uint64_t{64} << 20;
};

// Codes all rows and writes the page as it lies in the file from position
// `position` on: directory, resolutions, strip lists, strips, then the
// BitsPerSample array, ColorMap and matrix. Values are in Motorola order
// with big_endian. *link_pos (when given) receives the file position of the
// page's next-directory field (written as 0).
// Returns 1; kRasterSaveFailed for a format the writer does not take, a
// missing row or a page that would end beyond 4 GB; kRasterDiskFull when a
// write failed.
int WriteTiffPage(const TTiffPageFormat& format, TSaveRowSource& rows, TSaveOutput& out,
                  int64_t position, bool big_endian, int64_t* link_pos);

// The rows of an uncompressed page go out in blocks of this size.
constexpr size_t kPlainBlockBytes = size_t{64} << 10;

// The 8-byte TIFF header with the first directory at offset 8.
void TiffHeaderBytes(uint8_t header[8], bool big_endian);

// The name of a page operation's copy: the extension replaced by ".~ti".
std::string TiffBackupName(const std::string& file_name);
