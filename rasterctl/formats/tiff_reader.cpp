/*
 * Fills raster descriptions and decode buffers from TIFF data, partly with its own strip decoders
 * and partly through libtiff. BigTIFF directories are turned into descriptions tag by tag, while
 * the LZW, Deflate and JPEG decoders unpack one strip, or one row of tiles, into a TDecodeBuffer
 * the caller owns. Layouts left to libtiff are read whole as 32-bit pixels into the same kind of
 * buffer. Damaged data is noted in that buffer while the call still returns true, so a caller must
 * look at both. For JPEG, BeginJpegImage has to run before the first DecodeJpegStrip of an image.
 */
#include "rasterctl/formats/tiff_reader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <utility>

#include "platform/win/quiet_tiff.h"
#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/codecs/tiff_lzw.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/compressions.h"
#include "rasterctl/core/name_tables.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/scratch_rows.h"
#include "rasterctl/formats/tiff_directory.h"
#include "rasterctl/formats/zlib_inflate.h"
#include "rasterctl/pixels/palettes.h"

namespace {

// libtiff opened quietly (the reader's caller gets a status instead), its
// single allocations for damaged tags within reason; null when it cannot
// open the file.
TIFF* OpenQuietly(const std::string& file_name, int64_t max_allocation) {
  return OpenTiffQuietly(file_name.c_str(), "r", max_allocation);
}

}  // namespace

// FImages must already hold one entry, since each pass fills the last one. A new entry is appended
// only after libtiff has read another directory, so the list never ends in an undescribed image.
// FStatus is written only when the open fails.
void ScanBigTiffFile(const std::string& FileName,
                     std::vector<std::unique_ptr<TRasterInfo>>& FImages, int32_t& FStatus) {
  TIFF* tif = OpenQuietly(FileName, int64_t{64} << 20);
  if (!tif) {
    FStatus = kRasterIoError;
    return;
  }
  for (int32_t index = 0;; ++index) {
    TRasterInfo& info = *FImages.back();
    // TIFFGetField leaves its variable alone when the tag is absent, so these starting values are
    // what a sparse directory ends up with.
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = 0, compression = kCompNone, unit = RESUNIT_INCH;
    float x_res = 0, y_res = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Clamped before the cast, as a width or height above INT32_MAX would otherwise turn negative.
    info.SetWidth(static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)));
    info.SetHeight(static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)));
    // Both resolutions must be present and plausible, or neither is set. The upper bound keeps the
    // converted value, at most about 1e8, within 32 bits.
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x_res) &&
        TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y_res) && unit != RESUNIT_NONE && x_res > 0 &&
        y_res > 0 && x_res < 1e6 && y_res < 1e6) {
      // Dots per inch or centimetre become dots per metre: 300 dpi gives 300 * 100 / 2.54 =
      // 11811.02, stored as 11811.
      const double factor = unit == RESUNIT_CENTIMETER ? 100 : 100 / 2.54;
      info.SetPelsPerMeter(RoundHalfEven(x_res * factor), RoundHalfEven(y_res * factor));
    }
    info.FBitsPerSample = bits;
    info.FSamplesPerPixel = samples;
    // Only the colour models multiply by the sample count: RGB of 3 x 8 bits gives 24, while grey
    // of 8 bits with an extra sample stays at 8.
    info.FBitsPerPixel = photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_SEPARATED ||
                                 photometric == PHOTOMETRIC_YCBCR ||
                                 photometric == PHOTOMETRIC_CIELAB
                             ? bits * samples
                             : bits;
    // This depth can differ from FBitsPerPixel: 16-bit grey with one sample becomes 8, and 8-bit
    // grey with an extra sample becomes 24.
    info.SetBitCount(info.FBitsPerPixel == 1 ? 1 : samples == 1 ? 8 : 24);
    info.FCmyk = photometric == PHOTOMETRIC_SEPARATED;
    // The comparison takes in both grey photometrics, 0 (white is zero) and 1 (black is zero);
    // bilevel images are not counted as grey.
    info.FGrey = bits >= 2 && photometric <= PHOTOMETRIC_MINISBLACK;
    info.FCompression = compression;
    info.FCompressionName = CompressionName(compression);
    // The layout is libtiff's to read.
    info.FStatus = kRasterUnusualTiff;
    // The limit is tested before the next directory is read, which bounds the list however long
    // the chain is.
    if (index >= kMaxTiffDirectories || !TIFFReadDirectory(tif)) break;
    FImages.push_back(std::make_unique<TRasterInfo>());
  }
  TIFFClose(tif);
}

bool DecodeLzwStrip(const uint8_t* data, int64_t length, int64_t expected, int64_t row_bytes,
                    TDecodeBuffer& out) {
  // One row of slack as a sloppy writer may leave; anything beyond it is
  // damage, and the buffer never grows past it.
  const int64_t capacity = expected + row_bytes + 1;
  if (!out.Reserve(capacity)) {
    out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  size_t produced = 0;
  const int64_t r = LzwDecode(out.Data(), static_cast<size_t>(capacity), data,
                              static_cast<size_t>(length), {}, &produced);
  // The spare byte in the capacity lets output past the slack show up. For 4 rows of 2 bytes,
  // expected is 8 and the capacity 11: 8 to 10 bytes pass, 7 or 11 are damage.
  if (r < 0 || static_cast<int64_t>(produced) < expected ||
      static_cast<int64_t>(produced) > expected + row_bytes)
    out.NoteDamage(kRasterUnusualTiff);
  // The size is what was really produced, so a damaged strip still hands over the rows it gave.
  out.SetSize(static_cast<int64_t>(produced));
  return true;
}

bool InflateStrip(const uint8_t* data, int64_t length, int64_t expected, int64_t row_bytes,
                  TDecodeBuffer& out) {
  const int64_t capacity = expected + row_bytes + 1;
  if (!out.Reserve(capacity)) {
    out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  const TInflated r = InflateInto(data, length, out.Data(), capacity);
  // Running out of memory says nothing about the data, so it ends the call instead of counting as
  // a damaged strip.
  if (r.End == TInflateEnd::NoMemory) {
    out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  if (r.End == TInflateEnd::Damaged || r.Produced < expected || r.Produced > expected + row_bytes)
    out.NoteDamage(kRasterUnusualTiff);
  out.SetSize(r.Produced);
  return true;
}

// The buffer is sized from info, so info must describe the image at index. The size is checked
// before the file is opened.
bool ReadTiffRgbaImage(const std::string& file_name, int32_t index, const TRasterInfo& info,
                       TDecodeBuffer& out) {
  const int64_t width = info.Width(), height = info.Height();
  const int64_t size = width * 4 * height;
  if (width < 1 || height < 1 || size > static_cast<int64_t>(kGlobalMemoryLimit)) {
    out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  // Single allocations of libtiff for damaged tags stay within the image.
  TIFF* tif = OpenQuietly(file_name, std::max<int64_t>(size, 64 << 20));
  if (!tif) return false;
  bool ok = false;
  char message[1024] = {};
  // TIFFRGBAImageOK tells whether libtiff can convert this layout to RGBA at all; floating-point
  // samples, for instance, are turned down here.
  if (TIFFSetDirectory(tif, static_cast<tdir_t>(index)) && TIFFRGBAImageOK(tif, message)) {
    // GHND zero-fills the block, so pixels libtiff does not deliver are zero and not leftover
    // memory.
    HGLOBAL handle = GlobalAlloc(GHND, static_cast<SIZE_T>(size));
    if (out.SetBlock(handle)) {
      // Set before the read: an image that fails partway is still returned, with the damage noted.
      ok = true;
      // The engine takes rows as stored, the first row on top, whatever the
      // Orientation tag says (as its own decoders do): asking libtiff for the
      // file's own orientation keeps it from turning these layouts alone.
      uint16_t orientation = ORIENTATION_TOPLEFT;
      TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
      // Orientation values run from 1 to 8; anything else is treated as top left.
      if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT)
        orientation = ORIENTATION_TOPLEFT;
      // The final 0 tells libtiff not to stop at the first error, so later strips are still tried.
      if (!TIFFReadRGBAImageOriented(tif, static_cast<uint32_t>(width),
                                     static_cast<uint32_t>(height),
                                     reinterpret_cast<uint32_t*>(out.Data()), orientation, 0))
        out.NoteDamage(kRasterUnusualTiff);
    } else {
      out.NoteDamage(kRasterOutOfMemory);
    }
  } else {
    out.NoteDamage(kRasterCompressionUnsupported);
  }
  TIFFClose(tif);
  return ok;
}

// The range test subtracts instead of adding, so a huge count cannot overflow: in a file of 1000
// bytes, tables at 900 may take 100 bytes but not 101.
void BeginJpegImage(const uint8_t* file, int64_t file_size, const TRasterInfo& info,
                    TJpegSegmentDecoder& decoder) {
  const int64_t offset = info.FTif.FJpegTablesOffset, count = info.FTif.FJpegTablesCount;
  if (count <= 0) return;
  // Tables beyond the file leave every segment refused.
  if (!file || offset < 0 || offset >= file_size || count > file_size - offset)
    decoder.SetTables(nullptr, 0);
  else
    decoder.SetTables(file + offset, static_cast<size_t>(count));
}

// The sample count is decided first, so a one-sample image is grey whatever its photometric says.
TJpegSegmentColour JpegColourOf(const TRasterInfo& info) {
  return info.FSamplesPerPixel == 1    ? TJpegSegmentColour::Grey
         : info.FTif.FPhotometric == 6 ? TJpegSegmentColour::YCbCr
                                       : TJpegSegmentColour::Rgb;
}

namespace {

// The bytes of segment j in the file; null when it does not start within it.
const uint8_t* JpegSegment(const uint8_t* file, int64_t file_size, const TRasterInfo& info,
                           int64_t j, int64_t& length) {
  length = 0;
  if (!file || j < 0 || j >= static_cast<int64_t>(info.FStripOffsets.size())) return nullptr;
  const int64_t offset = info.FStripOffsets[static_cast<size_t>(j)];
  const int64_t count = j < static_cast<int64_t>(info.FStripByteCounts.size())
                            ? info.FStripByteCounts[static_cast<size_t>(j)]
                            : 0;
  if (offset < 0 || offset >= file_size) return nullptr;
  // A count past the end of the file is cut to what is there: offset 900 and count 500 in 1000
  // bytes give 100. A missing or negative count gives length 0 with a valid pointer.
  length = std::min(std::max<int64_t>(count, 0), file_size - offset);
  return file + offset;
}

}  // namespace

uint8_t JpegFill(const TRasterInfo& info) {
  return info.FSamplesPerPixel == 1 ? static_cast<uint8_t>(info.FLightIndex) : 0xFF;
}

// A failed segment does not end the loop; the remaining tiles are still decoded and the damage is
// noted once at the end.
bool DecodeJpegStrip(const uint8_t* file, int64_t file_size, const TRasterInfo& info, int32_t strip,
                     int64_t rows, TJpegSegmentDecoder& decoder, TDecodeBuffer& out) {
  const int64_t row_bytes = info.FFileRowBytes;
  const int64_t width = info.Width();
  if (rows < 1 || width < 1 || row_bytes < 1) return false;
  if (!out.Reserve(rows * row_bytes)) {
    out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  const TJpegSegmentColour colour = JpegColourOf(info);
  const int64_t pixel = colour == TJpegSegmentColour::Grey ? 1 : 3;
  const uint8_t fill = JpegFill(info);
  const bool tiled = info.FTif.FTileWidth > 0;
  // A strip is one segment as wide as the image; a row of tiles is a
  // segment per tile, the last one cut at the image's right edge.
  const int64_t segment_width = tiled ? info.FTif.FTileWidth : width;
  const int64_t segment_height = tiled ? info.FTif.FTileLength : info.FTif.FRowsPerStrip;
  const int64_t segments = tiled ? info.FTif.FTilesAcross : 1;
  // Tiles are numbered row by row: with 4 tiles across, strip 2 covers segments 8 to 11.
  const int64_t first = int64_t{strip} * segments;
  bool damaged = false;
  for (int64_t k = 0; k < segments; ++k) {
    const int64_t x0 = k * segment_width;
    // For an image 100 pixels wide with 64-pixel tiles, the second tile starts at 64 and keeps 36
    // columns.
    const int64_t columns = std::min(segment_width, width - x0);
    // Tiles that would start right of the image are skipped, which keeps target inside the row.
    if (columns < 1) break;
    uint8_t* target = out.Data() + x0 * pixel;
    int64_t length = 0;
    // A null segment is still passed to the decoder, so that its area gets the fill value.
    const uint8_t* data = JpegSegment(file, file_size, info, first + k, length);
    // The segment's height as the TIFF gives it: a strip's rows (the last
    // strip has those that are left), a tile's length.
    const int64_t frame_height = tiled ? segment_height : rows;
    // The stride is the full row, but the room is only what remains after x0: in a 300-byte colour
    // row, a tile at column 64 starts at byte 192 and has 108 bytes.
    const TJpegSegmentResult r =
        decoder.Decode(data, static_cast<size_t>(length), static_cast<uint32_t>(segment_width),
                       static_cast<uint32_t>(frame_height), colour, target,
                       static_cast<size_t>(row_bytes), static_cast<size_t>(row_bytes - x0 * pixel),
                       static_cast<uint32_t>(columns), static_cast<uint32_t>(rows), fill);
    if (r != TJpegSegmentResult::Decoded) damaged = true;
  }
  if (damaged) out.NoteDamage(kRasterUnusualTiff);
  return true;
}
