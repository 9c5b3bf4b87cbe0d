// The raster file reader: recognises a raster file by its first two bytes,
// describes every image of it (one TRasterInfo each) and decodes the rows of
// the selected image into bitmap rows (1 bit with 1 = white, 8 bits with the
// described palette, or 24 bits blue-green-red, each padded to 4 bytes).
//
// Files are untrusted: every offset, count and size taken from a file is
// checked against the file (or the decode buffer) before it is used, sizes are
// computed in 64 bits, and damaged data ends with a negative status, never
// with an access outside the data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/global_memory.h"
#include "platform/win/win_types.h"
#include "rasterctl/raster/RA_Compress.h"
#include "rasterctl/raster/RA_Context.h"
#include "rasterctl/raster/RA_RGB.h"
#include "rasterctl/raster/RA_Types.h"

class TPDFList;  // the parsed PDF file (PDFstream1.h)

// Progress routine of loaders and long operations: phase 0 once at the start,
// phase 1 after each unit of work (true asks the operation to stop), phase 2
// once at the end.
using TRasterProgress = std::function<bool(int32_t Position, int32_t Total, int32_t Phase)>;

// The TIFF directory data of one image (RA_TiffDir.cpp).
struct TTIF {
  uint32_t FIfdOffset = 0;    // file offset of the directory
  uint32_t FNextLinkPos = 0;  // file offset of its next-directory field
  int32_t FStripCount = 0;
  int32_t FRowsPerStrip = 0;
  int16_t FPredictor = 1;
  uint16_t FFillOrder = 1;
};

// The description of one image of a raster file.
class TRasterInfo {
 public:
  TRasterInfo();
  virtual ~TRasterInfo();
  TRasterInfo(const TRasterInfo&) = delete;
  TRasterInfo& operator=(const TRasterInfo&) = delete;

  int32_t FBitsPerPixel = 1;        // bits per pixel as stored in the file
  int32_t FCompression = kCompBmp;  // compression code (RA_Compress.h)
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
  int32_t FPcxLineBytes = 0;
  uint8_t FPcxPlanes = 0;
  uint8_t FGifDescriptor[9] = {};            // left, top, width, height (16 bits each), flags
  std::unique_ptr<THeaderBlock> FGifHeader;  // header and colours of the GIF frame
  std::string FCompressionName;
  int32_t FBitsPerSample = 1;
  int32_t FSamplesPerPixel = 1;
  int32_t FFileBitsPerPixel = 1;  // FBitsPerPixel before the libtiff adjustment
  int32_t FFileCompression = 1;   // FCompression before the libtiff adjustment
  std::string FFormatText[2];     // English, German
  std::string FSizeText[2];
  int32_t FBmpHeaderKind = 0;  // 2: 12-byte core header, else 1
  int64_t FPaletteOffset = 0;  // BMP: file offset of the colour table
  int32_t FPaletteCount = 0;   // BMP: colour table entries read
  // The file contradicts its own description (strips or a colour map
  // beyond the file, a directory cut short): whatever is decoded, the
  // decode reports kRasterUnusualTiff.
  bool FDamaged = false;

  // Status checks of a described image (only while the status is 1): -9
  // width or height below 1, -7 width, -8 height above the limit, -4 a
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

class TRaster {
 public:
  // An empty reader (no file, no descriptions).
  explicit TRaster(TRasterEngine& engine = RasterEngine());
  // Reads the signature of the file and, when it is known, describes the
  // file (PageIndex selects the PDF page; other formats start on image 0).
  TRaster(const std::string& file_name, int page_index, TRasterEngine& engine = RasterEngine());
  virtual ~TRaster();
  TRaster(const TRaster&) = delete;
  TRaster& operator=(const TRaster&) = delete;

  // Sets FFormat, FFormatName, FBigEndian and FStatus (1, -1 missing, -2
  // cannot be opened, -3 unknown format, -41 too short).
  void ReadSignature();
  // Describes the file anew.
  void OpenImage(int page_index);
  void ClearImages();

  // --- Getters of the selected image -------------------------------------
  int32_t GetWidth() const;   // 1 without descriptions
  int32_t GetHeight() const;  // 1 without descriptions
  int32_t GetDpi() const;     // smaller of x and y dpi; 0 without descriptions
  int32_t GetImageCount() const;
  int32_t GetImageIndex() const;
  // -1 selects the last image, count selects the first (modulo the count).
  void SetImageIndex(int32_t index);
  // language 0 English, 1 German.
  const std::string& GetFormatText(int language) const;
  const std::string& GetSizeText(int language) const;
  double GetSquareWidth() const;
  double GetSquareHeight() const;
  // The file is TIFF and description index has a status other than 1.
  bool NeedsLibTiff(int32_t index) const;
  // TIFF directory position of description index; -1 otherwise.
  int64_t GetIfdOffset(int32_t index) const;
  int64_t GetNextIfdLinkPos(int32_t index) const;

  int32_t Status() const { return FStatus; }
  const std::string& FileName() const { return FFileName; }
  int Format() const { return FFormat; }
  const std::string& FormatName() const { return FFormatName; }
  bool BigEndian() const { return FBigEndian; }
  // The selected description; null without descriptions.
  TRasterInfo* Image() const;
  const std::vector<std::unique_ptr<TRasterInfo>>& Images() const { return FImages; }
  TRasterEngine& Engine() const { return FEngine; }

  // --- Row decoding of the selected image --------------------------------
  // Maps the whole file read-only for decoding (null on failure); the
  // reader keeps its size. UnmapForDecode releases it and sets base to null.
  const uint8_t* MapForDecode();
  void UnmapForDecode(const uint8_t*& file_base);
  // Positions source on strip `strip` (decoding it, or the whole image, into
  // the decode buffer where the compression needs it). May release the
  // mapping (file_base becomes null). False when there is nothing to read;
  // DecodeStatus() then tells why.
  bool BeginDecode(const uint8_t*& file_base, const uint8_t*& source, int32_t strip,
                   int32_t column);
  // Decodes (decode true) or measures one row at source into dest (room for
  // FDibRowBytes, at least). Returns the bytes by which source advances, or
  // a negative row status when the data is damaged (dest then holds what
  // could be decoded).
  int32_t DecodeRow(uint8_t* dest, const uint8_t* source, bool decode, void* extra);
  // After every row: the next row, changing strips after a strip's last row.
  void NextStrip(const uint8_t*& file_base, const uint8_t*& source, int32_t advance, int32_t& strip,
                 int32_t row);
  void FreeDecodeBuffer();
  // 1, or the status of the first damage met since BeginDecode of strip 0
  // (kRasterUnusualTiff for damaged or cut data, kRasterOutOfMemory).
  int32_t DecodeStatus() const { return FDecodeStatus; }

  // --- Format scanners (RA_TRaster_Scan.cpp) ------------------------------
  // Each works on FFileName and the first description (FImages[0]) and may
  // append descriptions (GIF) or set FStatus (BMP).
  void ScanBmp();
  void ScanPcx();
  void ScanGif();
  // Called by ScanGif over the file's bytes with pos after the introducer
  // byte (0x2C, 0x21); they return the position after the image or the
  // extension (at most size).
  int64_t ScanGifImage(const uint8_t* data, int64_t size, int64_t pos);
  int64_t ScanGifExtension(const uint8_t* data, int64_t size, int64_t pos);
  void ScanJpeg();
  void ScanPng();
  void ScanJbig2();
  // Whole-image decoders: fill the decode buffer (SetDecodeBlock /
  // SetDecodeHeap) and return true, or leave it empty and return false.
  bool DecodeJpeg();
  bool DecodePng();
  bool DecodeJbig2();
  bool DecodeGifFrame();
  // --- end of the format scanners -----------------------------------------

  // Parses the PDF file once (FPdfList), loads the selected page (FPageIndex,
  // modulo the page count) and describes its page raster: rows of 1, 8 or
  // 24 bits read from the list's page pixels. A file or page that cannot be
  // read keeps the initial description, and its decode gives no rows.
  void ScanPdf();

  // The TIFF scanner (RA_TiffDir.cpp).
  void ScanTiff();
  // The whole selected TIFF image through libtiff as RGBA rows.
  bool ReadRgbaImage();

 protected:
  // The decode buffer: a movable global block (locked here), or a heap
  // block. The reader then bounds every row read by the block's size.
  bool SetDecodeBlock(HGLOBAL handle);
  void SetDecodeHeap(std::vector<uint8_t>&& block);
  // Records the first damage of the current decode.
  void NoteDecodeDamage(int32_t status);

  TRasterEngine& FEngine;
  std::shared_ptr<TPDFList> FPdfList;
  std::vector<std::unique_ptr<TRasterInfo>> FImages;
  HGLOBAL FDecodeHandle = nullptr;
  uint8_t* FDecodeBuffer = nullptr;
  std::vector<uint8_t> FDecodeHeap;  // the heap block when FDecodeHandle is null
  int64_t FDecodeSize = 0;           // bytes of the decode buffer
  int32_t FImageIndex = 0;
  int32_t FPageIndex = 0;
  // Preview state (thumbnails): the two preview headers and blocks.
  std::unique_ptr<THeaderBlock> FPreviewHeader[2];
  std::vector<uint8_t> FPreviewBlock[2];
  std::string FFileName;
  int FFormat = 0;  // the format word (kSignature...)
  std::string FFormatName;
  int32_t FStatus = 1;
  bool FInterruptible = true;
  bool FBigEndian = false;

  // Frees the preview blocks and resets the preview state.
  void ResetPreview();

 private:
  void DescribeImage(int32_t index);
  bool InflateStrip(const uint8_t* data, int64_t length, int64_t expected);
  bool LzwStrip(const uint8_t* data, int64_t length, int64_t expected);
  int64_t StripRows(int32_t strip) const;

  // The mapping of the file while decoding.
  const uint8_t* FMapBase = nullptr;
  int64_t FMapSize = 0;
  // The bytes that rows may be read from: [source start, FSourceEnd).
  const uint8_t* FSourceEnd = nullptr;
  int32_t FDecodeStatus = 1;
};
