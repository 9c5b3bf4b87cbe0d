// TFileInfo, the descriptor of one image: a TRaster (the file reader, which
// reads PDF pages through the PDF layer) that also holds the facts of the
// file and the properties of the image as the in-memory raster
// keeps it: name, size and date of the file, format label, width, height,
// resolutions, bit count, compression, row order, a header block with its
// palette, padded row bytes and the name of a temporary row file.
//
// It is made for an image of a raster file, for a packed DIB in memory, for
// the DIB on the clipboard, or for a new empty raster. Every TCRaster owns
// one; the temporary row file is deleted with the descriptor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/win_types.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/pixels/palettes.h"
#include "rasterctl/raster/row_store.h"

// The name of a raster that was made, not read from a file.
constexpr const char* kUntitled = "unbenannt";

class TRasterEngine;

// Compression code of uncompressed 4-bit DIB rows (DIBs only).
constexpr int32_t kCompDib4 = -909;

class TFileInfo : public TRaster {
 public:
  // A descriptor with the reset values (400 x 400, 1 bit, kRasterIoError). The
  // engine is the reader's (Engine()).
  explicit TFileInfo(TRasterEngine& Engine);
  ~TFileInfo() override;
  TFileInfo(const TFileInfo&) = delete;
  TFileInfo& operator=(const TFileInfo&) = delete;

  // Image ImageIndex of the file; with Dib that packed DIB (the block stays
  // the caller's; the name is then "unbenannt"); with FromClipboard the DIB
  // the host's clipboard holds (none: the reset values). FInfoStatus: the
  // reader's file status (1 success).
  static std::unique_ptr<TFileInfo> CreateFromFile(TRasterEngine& Engine,
                                                   const std::string& FileName, bool FromClipboard,
                                                   HGLOBAL Dib, int32_t ImageIndex);
  // A new raster "unbenannt": bottom-up BMP form, compression 1, status 1.
  // Colours from PaletteFrom when given, else the colour cube above 1 bit,
  // else black and white.
  static std::unique_ptr<TFileInfo> CreateBlank(TRasterEngine& Engine, int32_t Width,
                                                int32_t Height, int32_t BitCount, int32_t Dpi,
                                                const TFileInfo* PaletteFrom);

  void Reset();
  void Load(bool FromClipboard, HGLOBAL Dib);
  void ReadFileFacts();
  void ReadDibHeader(HGLOBAL Dib);

  // Setters of the raster operations; FHeader, FPalette and FRowBytes stay in
  // step with size, resolution and bit count.
  // Count colours from Header (nothing when it is null), then the palette.
  void SetPalette(const THeaderBlock* Header, int32_t Count);
  // An ascending grey ramp of Count levels.
  void SetGreyPalette(int32_t Count);
  void RebuildPalette();
  void SetDpi(int32_t Dpi);
  void SetSize(int32_t Width, int32_t Height);
  void SetBitCount(int32_t BitCount);
  // FHeader's BITMAPINFOHEADER from FWidth, FHeight, FBitCount and FDpi.
  void RebuildHeader();

  // Decodes every row of the selected image into the rows of a raster (row I
  // of the image into Rows[I]). Rows go into the existing file RowFileName
  // (PackBits-coded, status-3 rows) when it is named and exists, else into
  // memory (bit runs for bilevel rows, PackBits for 8-bit rows with
  // PackBytes). With KeepPacked, 1-bit rows that the file holds packed as
  // they are (RowsAsBits) are kept so in memory (kCompNone, the padded DIB
  // row with white padding bytes) instead of as bit runs. Result 1;
  // kRasterFileNotFound without descriptions; kRasterCancelled when the file
  // cannot be mapped, the first strip cannot be positioned or Progress asked
  // to stop.
  int32_t ReadRowsInto(std::vector<TRowPtr>& Rows, bool PackBytes, const std::string& RowFileName,
                       const TRasterProgress& Progress, bool KeepPacked = false);

  THeaderBlock& Header() { return *FHeader; }
  const THeaderBlock& Header() const { return *FHeader; }

  std::string FName;
  int32_t FInfoStatus = kRasterIoError;
  std::string FRowFileName;  // deleted with the descriptor
  int64_t FSize = 0;
  std::string FDateText;     // "dd.mm.yyyy - hh:mm:ss"
  std::string FFormatLabel;  // "TIFF", "BMP", "PDF", "PING", "JPEG", "GIF Version 89a", ...
  uint16_t FFormatWord = 0;
  int32_t FImageNumber = 0;
  int32_t FImageCount = 1;
  int32_t FWidth = 400;
  int32_t FHeight = 400;
  int32_t FXDpi = 0;
  int32_t FYDpi = 0;
  int32_t FDpi = 0;
  int32_t FBitCount = 1;  // 1, 8 or 24
  int32_t FCompressionCode = kCompNone;
  bool FInverted = false;
  bool FTopDown = true;
  TPaletteHandle FPalette;
  uint8_t FLightIndex = 0;
  int32_t FRowBytes = 0;
  bool FRowFileAllowed = false;
  int32_t FHeaderSize = 1064;
  int32_t FPaletteSize = 1024;
  std::unique_ptr<THeaderBlock> FHeader;
  RGBQUAD* FColors = nullptr;  // FHeader->Colors
  int32_t FFileBitCount = 0;
  int32_t FPaletteOffset = 0;
  int32_t FPaletteCount = 0;
  int32_t FStripCount = 0;
  int32_t FRowsPerStrip = 0;
  int32_t FBmpHeaderKind = -1;
};

// The host's clipboard DIB copied into a new movable block (the caller's to
// free); null when the clipboard holds none.
HGLOBAL ClipboardDibBlock(TRasterEngine& Engine);

// Images (pages) of the file; 1 for an unreadable file.
int32_t RasterFileImageCount(TRasterEngine& Engine, const std::string& FileName);
// The same, but 1 for any file that is not TIFF.
int32_t TiffImageCount(TRasterEngine& Engine, const std::string& FileName);
