#include "rasterctl/formats/png_reader.h"

#include <png.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <utility>

#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/colour_tables.h"
#include "rasterctl/formats/scan_limits.h"
#include "rasterctl/pixels/palettes.h"

namespace {

struct TPngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  FILE* file = nullptr;
  ~TPngReader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (file) std::fclose(file);
  }
};

// libpng reports through longjmp; nothing is printed.
void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// The PNG header: size, bit depth, colour type and interlace method. False
// when the file is no PNG libpng can read.
bool ReadPngHeader(TPngReader& r, const char* name, png_uint_32& width, png_uint_32& height,
                   int& depth, int& colour, int& interlace) {
  r.file = std::fopen(name, "rb");
  if (!r.file) return false;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!r.png) return false;
  r.info = png_create_info_struct(r.png);
  if (!r.info) return false;
  if (setjmp(png_jmpbuf(r.png))) return false;
  // The engine's own limits apply; libpng need not refuse first.
  png_set_user_limits(r.png, 0x7FFFFFFF, 0x7FFFFFFF);
  // The chunks the reader has no use for (texts, profiles, suggested
  // palettes, dates, ...) are passed over unread: libpng would allocate and
  // clear what such a chunk claims, gigabytes from a file of a hundred bytes,
  // before it finds the file short.
  static const png_byte kPassedOver[] =
      "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0tIME\0bKGD\0hIST\0sBIT\0cHRM\0"
      "gAMA\0sRGB\0oFFs";
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, kPassedOver,
                              static_cast<int>(sizeof kPassedOver / 5));
  png_init_io(r.png, r.file);
  png_read_info(r.png, r.info);
  width = png_get_image_width(r.png, r.info);
  height = png_get_image_height(r.png, r.info);
  depth = png_get_bit_depth(r.png, r.info);
  colour = png_get_color_type(r.png, r.info);
  interlace = png_get_interlace_type(r.png, r.info);
  return true;
}

// One RGBA row (blue, green, red, alpha after png_set_bgr) onto white into
// blue, green, red bytes.
void CompositeOnWhite(uint8_t* target, const uint8_t* source, png_uint_32 width) {
  for (png_uint_32 x = 0; x < width; ++x) {
    const unsigned a = source[4 * x + 3];
    for (int c = 0; c < 3; ++c) {
      const unsigned v = source[4 * x + c];
      target[3 * x + c] = a == 255 ? static_cast<uint8_t>(v) : OnWhite(v, a);
    }
  }
}

// The same for 16-bit samples (big-endian, as PNG stores them): composited
// at 16 bits, then rounded to 8.
void CompositeOnWhite16(uint8_t* target, const uint8_t* source, png_uint_32 width) {
  for (png_uint_32 x = 0; x < width; ++x) {
    const uint8_t* p = source + 8 * x;
    const uint64_t a = uint64_t{p[6]} << 8 | p[7];
    for (int c = 0; c < 3; ++c) {
      const uint64_t v = uint64_t{p[2 * c]} << 8 | p[2 * c + 1];
      const uint64_t v16 = (v * a + 65535 * (65535 - a) + 32767) / 65535;
      target[3 * x + c] = static_cast<uint8_t>((v16 * 255 + 32767) / 65535);
    }
  }
}

// Bytes of one expanded RGBA row: 8-bit samples, or 16-bit ones.
int64_t PngWorkPixelBytes(int depth) {
  return depth == 16 ? 8 : 4;
}

// Decodes the whole image into rows of `stride` bytes (blue, green, red)
// at target, top row first. rgba is work space: one expanded row, or the
// whole image for an interlaced file.
bool ReadPngRows(TPngReader& r, uint8_t* target, int64_t stride, png_uint_32 width,
                 png_uint_32 height, std::vector<uint8_t>& rgba, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  const int depth = png_get_bit_depth(r.png, r.info);
  const int colour = png_get_color_type(r.png, r.info);
  // A bilevel palette image is delivered in black and white (it is kept as
  // a bilevel raster): of its two colours the darker is black.
  png_colorp palette = nullptr;
  int colours = 0;
  if (colour == PNG_COLOR_TYPE_PALETTE && depth == 1 &&
      png_get_PLTE(r.png, r.info, &palette, &colours) && colours >= 2) {
    const RGBQUAD first{palette[0].blue, palette[0].green, palette[0].red, 0};
    const RGBQUAD second{palette[1].blue, palette[1].green, palette[1].red, 0};
    const bool second_dark = BilevelInverted(first, second);
    png_color two[2] = {{0, 0, 0}, {255, 255, 255}};
    if (second_dark) std::swap(two[0], two[1]);
    png_set_PLTE(r.png, r.info, two, 2);
  }
  // Palettes and low grey depths expanded, a transparent colour to an alpha
  // channel, grey to RGB, and an opaque alpha where the file has none: every
  // row arrives as RGBA of 8 bits, or of 16 bits for 16-bit files (which are
  // reduced to 8 bits after compositing).
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
  if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(r.png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(r.png);
  png_set_filler(r.png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_bgr(r.png);
  const int passes = png_set_interlace_handling(r.png);
  png_read_update_info(r.png, r.info);
  const size_t row_bytes = static_cast<size_t>(width) * PngWorkPixelBytes(depth);
  if (png_get_rowbytes(r.png, r.info) != row_bytes) return false;
  auto composite = depth == 16 ? CompositeOnWhite16 : CompositeOnWhite;
  if (passes > 1) {
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgba.data() + y * row_bytes;
    png_read_image(r.png, rows.data());
    for (png_uint_32 y = 0; y < height; ++y) composite(target + y * stride, rows[y], width);
  } else {
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(r.png, rgba.data(), nullptr);
      composite(target + y * stride, rgba.data(), width);
    }
  }
  png_read_end(r.png, nullptr);
  return true;
}

}  // namespace

void ScanPngFile(const std::string& FileName, TRasterInfo& info) {
  info.FCompression = kCompPng;
  info.FDecodable = true;
  info.FStripOffsets[0] = 0;
  info.FStripByteCounts[0] = 2147483647;
  TPngReader reader;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  if (!ReadPngHeader(reader, FileName.c_str(), width, height, depth, colour, interlace)) {
    // A file that libpng cannot read has no size.
    info.SetWidth(0);
    info.SetHeight(0);
    return;
  }
  info.SetWidth(HeaderSize(width));
  info.SetHeight(HeaderSize(height));
  info.FBitsPerPixel = depth;
  // The physical pixel size, when given per metre (as the peers take it).
  png_uint_32 x_ppm = 0, y_ppm = 0;
  int unit = 0;
  if (png_get_pHYs(reader.png, reader.info, &x_ppm, &y_ppm, &unit) &&
      unit == PNG_RESOLUTION_METER && x_ppm <= INT32_MAX && y_ppm <= INT32_MAX)
    info.SetPelsPerMeter(static_cast<int32_t>(x_ppm), static_cast<int32_t>(y_ppm));
  info.FGrey = colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA;
  if (info.FGrey) SetGreyPalette(*info.FHeader, true, 256);
  if (SizeInRange(info)) {
    // The delivered rows, and the RGBA work rows (the whole image when
    // interlaced), within the decoder's limit; the filtered rows within what
    // the file's zlib data can give.
    const int64_t w = info.Width(), h = info.Height();
    const int64_t rows = RowBytesAligned(w, 24, 32) * h;
    const int64_t work = PngWorkPixelBytes(depth) * w * (interlace != PNG_INTERLACE_NONE ? h : 1);
    const int64_t channels = colour == PNG_COLOR_TYPE_RGB          ? 3
                             : colour == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                             : colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    const int64_t filtered = (RowBytesAligned(w, channels * depth, 8) + 1) * h;
    if (rows + work > kMaxWholeImageBytes)
      SetImageStatus(info, kRasterOutOfMemory);
    else if (filtered > kZlibMaxExpansion * FileSizeOf(FileName) + 65536)
      SetImageStatus(info, kRasterUnusualTiff);
  }
}

bool DecodePngImage(const std::string& FileName, const TRasterInfo* info, TDecodeBuffer& Out) {
  if (!ImageCanBeDecoded(info, Out)) return false;
  TPngReader reader;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  if (!ReadPngHeader(reader, FileName.c_str(), width, height, depth, colour, interlace) ||
      width != static_cast<png_uint_32>(info->Width()) ||
      height != static_cast<png_uint_32>(info->Height())) {
    Out.NoteDamage(kRasterUnusualTiff);
    return false;
  }
  const int64_t stride = RowBytesAligned(width, 24, 32);
  HGLOBAL handle = GlobalAlloc(GHND, static_cast<SIZE_T>(stride * height));
  if (!Out.SetBlock(handle)) {
    Out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  std::vector<uint8_t> rgba;
  std::vector<png_bytep> rows;
  try {
    const bool whole = interlace != PNG_INTERLACE_NONE;
    rgba.resize(static_cast<size_t>(width) * PngWorkPixelBytes(depth) * (whole ? height : 1));
    if (whole) rows.resize(height);
  } catch (const std::bad_alloc&) {
    Out.Free();
    Out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  // A damaged file keeps the rows decoded so far (the rest stays black, as
  // the block is zero-filled) and is reported as damaged.
  if (!ReadPngRows(reader, Out.Data(), stride, width, height, rgba, rows))
    Out.NoteDamage(kRasterUnusualTiff);
  return true;
}
