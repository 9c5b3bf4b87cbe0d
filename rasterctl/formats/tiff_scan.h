// The TIFF scanner: ScanTiffFile, which describes every directory of a TIFF
// file, and its steps (the directory's entries, resolution, strips, samples,
// compression, colours, image status and strip arrays), each on the values
// one directory holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/formats/raster_info.h"
#include "rasterctl/formats/tiff_directory.h"

// The scans stop after this many further directories.
inline constexpr int32_t kMaxTiffDirectories = 100000;

// Describes every directory of the file into Images (the first description
// is already there; one is appended per further directory). FileStatus
// becomes kRasterIoError when the file cannot be mapped and
// kRasterUnusualTiff when the directory chain overlaps. A chain that points
// back to a directory read before ends there.
void ScanTiffFile(const std::string& FileName, bool BigEndian,
                  std::vector<std::unique_ptr<TRasterInfo>>& Images, int32_t& FileStatus);

// Where a directory's array of strip or tile offsets or byte counts lies:
// its type, its count, and its value or offset.
struct TStripArray {
  bool Have = false;
  uint16_t Type = 4;
  uint32_t Count = 0;
  uint32_t Value = 0;
};

// The per-directory values of the scanner, with the defaults of a
// directory that lacks the tag.
struct TDirValues {
  uint32_t Width = 16;
  uint32_t Height = 16;
  uint32_t BitsCount = 1;
  uint32_t BitsValue = 1;
  uint16_t Compression = kCompNone;
  uint16_t Photometric = 0;
  uint16_t FillOrder = 1;
  TStripArray Offsets;
  uint16_t SamplesPerPixel = 1;
  int32_t RowsPerStrip = 0;
  TStripArray Counts;
  uint32_t XResolution = 0;
  uint32_t YResolution = 0;
  uint16_t Planar = 1;
  uint32_t T4Options = 0;
  uint16_t ResolutionUnit = 2;
  int16_t Predictor = 1;
  uint32_t ColorMapOffset = 0;
  uint32_t ColorMapCount = 0;
  uint16_t SampleFormat = 1;  // 1 unsigned, 2 signed integers, 3 floating point, 4 undefined
  uint16_t ExtraSample = 0;   // the first extra sample: 1 associated, 2 unassociated alpha
  // Tiles: their size and the arrays as for strips.
  uint32_t TileWidth = 0;
  uint32_t TileLength = 0;
  TStripArray TileOffsets;
  TStripArray TileCounts;
  // JPEGTables: bytes at the offset.
  uint32_t JpegTablesCount = 0;
  uint32_t JpegTablesOffset = 0;
};

// The entries of the directory at offset into values; entries becomes the
// count the directory gives. A tag written twice counts once, with its first
// value. False when the directory runs past the end of the file (the entries
// within it are kept) or the sample formats do not lie within it. The source
// is left after the entries, at the link to the next directory.
bool ReadScanDirectory(TTiffSource& src, bool big_endian, uint32_t offset, TDirValues& values,
                       uint16_t& entries);

// One entry's tag into the values; stored_count is the count the entry
// gives, before the scanner's own count for the tag. False when the values
// of the tag do not lie within the file.
bool TakeScanTag(TTiffSource& src, bool big_endian, const TTagEntry& entry, uint32_t stored_count,
                 TDirValues& values);

// Pixels per metre of the resolution tags; 0, 0 when a tag is missing, the
// unit is none or the rationals cannot be read.
void ReadScanResolution(TTiffSource& src, bool big_endian, const TDirValues& values, int32_t& x_ppm,
                        int32_t& y_ppm);

// A tiled JPEG image is read by its own decoder a row of tiles at a time:
// the tiles take the place of the strips. True when they do.
bool TakeTilesAsStrips(TDirValues& values);

// The strip count, rows per strip, predictor, fill order and photometric
// into the description; returns the strip count the directory gives (1
// without offsets).
int64_t DescribeScanStrips(const TDirValues& values, TRasterInfo& info);

// Bits per sample: all values equal, else 0. damaged becomes true when the
// array of values does not lie within the file.
uint32_t ScanBitsPerSample(TTiffSource& src, bool big_endian, const TDirValues& values,
                           bool& damaged);

// Samples, bits per pixel and the delivered bit count.
void DescribeScanSamples(const TDirValues& values, uint32_t bits, TRasterInfo& info);

// CMYK, alpha, the compression with its name and whether the own decoders
// read it; true when the own JPEG decoder reads the image. damaged becomes
// true when its JPEG tables do not lie within the file.
bool DescribeScanCompression(const TDirValues& values, uint32_t bits, int64_t file_size,
                             TRasterInfo& info, bool& damaged);

// Inversion of a bilevel image, grey and the palette. damaged becomes true
// when a colour map is missing or does not lie within the file.
void DescribeScanColours(TTiffSource& src, bool big_endian, const TDirValues& values, uint32_t bits,
                         TRasterInfo& info, bool& damaged);

// The image status: who reads the image (the own decoders, libtiff or
// nobody) from the layout described so far.
void SetScanImageStatus(const TDirValues& values, uint32_t bits, bool tiled, bool jpeg,
                        bool damaged, TRasterInfo& info);

// The strip (or tile-row) offsets and byte counts into the description,
// with the image's damage; strips past the end of the file or arrays that
// do not fit damage it.
void ReadScanStrips(TTiffSource& src, bool big_endian, const TDirValues& values,
                    int64_t strip_count, bool tiled, bool jpeg, bool damaged, TRasterInfo& info);
