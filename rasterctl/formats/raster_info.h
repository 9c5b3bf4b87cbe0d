// TRasterInfo, the description of one image of a raster file as a format
// scanner fills it, with TTIF, the TIFF directory data of the image.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/pixels/bitmap_header.h"
#include "rasterctl/pixels/palettes.h"

// The TIFF directory data of one image (tiff_reader.cpp).
struct TTIF {
  uint32_t FIfdOffset = 0;    // file offset of the directory
  uint32_t FNextLinkPos = 0;  // file offset of its next-directory field
  int32_t FStripCount = 0;
  int32_t FRowsPerStrip = 0;
  int16_t FPredictor = 1;
  uint16_t FFillOrder = 1;
  uint16_t FPhotometric = 0;
  // A tiled image (JPEG only): the tiles in rows, FTilesAcross to a row of
  // FTileLength rows; each row of tiles counts as a strip (FStripCount of
  // them, FRowsPerStrip = FTileLength), and the strip arrays hold the tiles.
  int32_t FTileWidth = 0;
  int32_t FTileLength = 0;
  int32_t FTilesAcross = 0;
  // The JPEGTables stream of a JPEG image: its bytes in the file (none: 0).
  int64_t FJpegTablesOffset = 0;
  int64_t FJpegTablesCount = 0;
};

// The description of one image of a raster file.
class TRasterInfo {
 public:
  TRasterInfo();
  virtual ~TRasterInfo();
  TRasterInfo(const TRasterInfo&) = delete;
  TRasterInfo& operator=(const TRasterInfo&) = delete;

  int32_t FBitsPerPixel = 1;        // bits per pixel as stored in the file
  int32_t FCompression = kCompBmp;  // compression code (raster_types.h)
  // Byte offset and length in the file of each strip. Only one column is
  // used, so the arrays are flat: element j is strip j. They always hold at
  // least one element.
  std::vector<int64_t> FStripOffsets;
  std::vector<int64_t> FStripByteCounts;
  // Header of the image as delivered (width, height, delivered bit count,
  // pixels per metre) and its 256 colours.
  std::unique_ptr<THeaderBlock> FHeader;
  TPaletteHandle FPalette;
  bool FTopDown = true;       // rows are stored top row first
  bool FDecodable = true;     // the format's own decoder takes this compression
  bool FInverted = false;     // delivered 1-bit rows are complemented
  bool FGrey = false;         // the palette is a grey ramp
  bool FCmyk = false;         // samples are cyan, magenta, yellow, black
  int FLightIndex = 255;      // palette index of the lightest colour
  int64_t FFileRowBytes = 0;  // bytes of one row as the decoder reads it
  int64_t FDibRowBytes = 0;   // bytes of one delivered row (multiple of 4)
  int32_t FStatus = 1;        // 1: the own decoders read the image; else a status code
  TTIF FTif;
  uint32_t FBitMasks[3] = {0, 0, 0};  // BMP bit fields: red, green, blue
  // BMP bit fields: the alpha (0: none). The delivered pixels are composed
  // on white, unless every pixel's alpha is 0 (writers that leave the
  // alpha unset): then they are opaque.
  uint32_t FBmpAlphaMask = 0;
  int32_t FPcxLineBytes = 0;
  uint8_t FPcxPlanes = 0;
  uint8_t FGifDescriptor[9] = {};            // left, top, width, height (16 bits each), flags
  std::unique_ptr<THeaderBlock> FGifHeader;  // header and colours of the GIF frame
  std::string FCompressionName;
  int32_t FBitsPerSample = 1;
  int32_t FSamplesPerPixel = 1;
  int32_t FFileBitsPerPixel = 1;         // FBitsPerPixel before the libtiff adjustment
  int32_t FFileCompression = kCompNone;  // FCompression before the libtiff adjustment
  std::string FFormatText[2];            // English, German
  std::string FSizeText[2];
  int32_t FBmpHeaderKind = 0;  // 2: 12-byte core header, else 1
  int64_t FPaletteOffset = 0;  // BMP: file offset of the colour table
  int32_t FPaletteCount = 0;   // BMP: colour table entries read
  // The file contradicts its own description (strips or a colour map
  // beyond the file, a directory cut short): whatever is decoded, the
  // decode reports FDamageStatus, kRasterUnusualTiff unless the scanner
  // knows better (kRasterCompressionUnsupported: a part of the image is
  // coded in a way the reader does not decode).
  bool FDamaged = false;
  int32_t FDamageStatus = kRasterUnusualTiff;
  // A page of a document file (PDF) that draws no image, only text or
  // drawings: it reads as a white page of its size, and is better shown as
  // the document it is.
  bool FPageWithoutImages = false;
  // The fourth sample of RGB pixels: 0 no alpha, 1 alpha by which the
  // colours are multiplied (associated), 2 alpha beside them
  // (unassociated). The delivered pixels are composed on white.
  int32_t FAlpha = 0;
  // The resolution as the file gives it, before the header takes it in
  // whole dpi (40 pixels per centimetre are 4000 per metre, not 4016).
  int32_t FFileXPelsPerMeter = 0;
  int32_t FFileYPelsPerMeter = 0;

  // Status checks of a described image (only while the status is 1):
  // kRasterRectTooSmall for a width or height below 1, kRasterWidthTooLarge
  // and kRasterHeightTooLarge above the limit, kRasterCannotLoadColour for a
  // delivered bit count other than 1, 8 and 24.
  void Validate();

  int32_t Width() const { return FHeader->Header.biWidth; }
  int32_t Height() const { return FHeader->Header.biHeight; }
  int32_t BitCount() const { return FHeader->Header.biBitCount; }  // delivered
  int32_t XDpi() const;
  int32_t YDpi() const;
  RGBQUAD* Colors() { return FHeader->Colors; }
  const RGBQUAD* Colors() const { return FHeader->Colors; }

  void SetWidth(int32_t width) { FHeader->Header.biWidth = width; }
  void SetHeight(int32_t height) { FHeader->Header.biHeight = height; }
  void SetBitCount(int32_t bits) { FHeader->Header.biBitCount = static_cast<WORD>(bits); }
  void SetPelsPerMeter(int32_t x, int32_t y) {
    FHeader->Header.biXPelsPerMeter = x;
    FHeader->Header.biYPelsPerMeter = y;
  }
};
