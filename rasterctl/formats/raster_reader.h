// TRaster, the raster file reader: recognises a raster file by its first two
// bytes, describes every image of it (one TRasterInfo each, raster_info.h)
// through the scanner of its format, and decodes the rows of the selected
// image into bitmap rows (1 bit with 1 = white, 8 bits with the described
// palette, or 24 bits blue-green-red, each padded to 4 bytes).
//
// Files are untrusted: every offset, count and size taken from a file is
// checked against the file (or the decode buffer) before it is used, sizes are
// computed in 64 bits, and damaged data ends with a negative status, never
// with an access outside the data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/formats/decode_buffer.h"
#include "rasterctl/formats/page_document.h"
#include "rasterctl/formats/raster_info.h"

class TRaster {
 public:
  // An empty reader (no file, no descriptions). open_documents opens the
  // files of the document formats (PDF, see page_document.h); without it
  // their pages are not described.
  explicit TRaster(TRasterEngine& engine = RasterEngine(),
                   TPageDocumentOpener open_documents = nullptr);
  // Reads the signature of the file and, when it is known, describes the
  // file (PageIndex selects the PDF page; other formats start on image 0).
  TRaster(const std::string& file_name, int page_index, TRasterEngine& engine = RasterEngine(),
          TPageDocumentOpener open_documents = nullptr);
  virtual ~TRaster();
  TRaster(const TRaster&) = delete;
  TRaster& operator=(const TRaster&) = delete;

  // Sets FFormat, FFormatName, FBigEndian, FBigTiff and FStatus (1, kRasterFileNotFound,
  // kRasterIoError when it cannot be opened, kRasterUnknownFormat,
  // kRasterFileTooShort).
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
  // TIFF directory position of description index; -1 otherwise (and for
  // BigTIFF, whose directories the TIFF tools cannot rewrite).
  int64_t GetIfdOffset(int32_t index) const;
  int64_t GetNextIfdLinkPos(int32_t index) const;

  int32_t Status() const { return FStatus; }
  const std::string& FileName() const { return FFileName; }
  int Format() const { return FFormat; }
  const std::string& FormatName() const { return FFormatName; }
  bool BigEndian() const { return FBigEndian; }
  bool BigTiff() const { return FBigTiff; }
  // The selected description; null without descriptions.
  TRasterInfo* Image() const;
  const std::vector<std::unique_ptr<TRasterInfo>>& Images() const { return FImages; }
  TRasterEngine& Engine() const { return FEngine; }

  // --- Row decoding of the selected image --------------------------------
  // Maps the whole file read-only for decoding (null on failure); the
  // reader keeps its size. UnmapForDecode releases it and sets base to null.
  const uint8_t* MapForDecode();
  void UnmapForDecode(const uint8_t*& file_base);
  // Before all rows of the selected image are decoded from the mapping:
  // pages its strips in with one call rather than a page fault at a time
  // (not those that are read from the file, StripsReadFromFile).
  void PageInStrips(const uint8_t* file_base) const;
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
  // The selected image's rows can come as changing elements
  // (DecodeRowChanges): CCITT-coded 1-bit rows, without predictor.
  bool RowsAsChanges() const;
  // As DecodeRow into a 1-bit row, for an image of RowsAsChanges: the row as
  // its changing elements (see CCITTDecodeRowChanges: ended by the width),
  // valid until the next row is decoded; with inverted the delivered row is
  // their row inverted. Returns the bytes by which source advances, or a
  // negative row status (changes is then null when nothing was decoded).
  int32_t DecodeRowChanges(const uint8_t* source, const int32_t*& changes, bool& inverted);
  // The selected image's 1-bit rows are the bytes the decoder reads, as they
  // stand or inverted (uncompressed, LZW or Deflate, without predictor):
  // RowBits gives them without a copy.
  bool RowsAsBits() const;
  // As DecodeRow into a 1-bit row, for an image of RowsAsBits: the row's
  // FFileRowBytes bytes at source, whose delivered row is them inverted with
  // inverted. Null when source does not hold the whole row (DecodeRow then
  // tells what is delivered); advance is then left as it was.
  const uint8_t* RowBits(const uint8_t* source, int32_t& advance, bool& inverted) const;
  // The selected image's 8-bit rows are the bytes the decoder reads as they
  // stand (grey or palette indices, uncompressed, LZW or Deflate, without
  // predictor): RowBits gives them without a copy as well.
  bool RowsAsBytes() const;
  // The selected image's rows are decoded one at a time by a decoder that
  // writes no more than the delivered row (FFileRowBytes bytes; the JPEG
  // strips): DecodeRow may write them straight into the block that keeps
  // the row.
  bool RowsDecodeInPlace() const;
  // The selected image's rows lie in its strips as its 1-bit rows are
  // delivered, or inverted (RowsAsBits, uncompressed), in a file too large
  // to be held whole whose strips are read from it (StripsReadFromFile):
  // ReadRowsInPlace reads them straight into the caller's rows.
  bool RowsReadInPlace() const;
  // In place of BeginDecode of strip 0 for an image of RowsReadInPlace:
  // the same checks and the same answer, without reading the strip.
  bool BeginRowsInPlace(const uint8_t* file_base);
  // The rows of the whole strips from `strip` on that lie in the file one
  // after the other and hold all their rows, up to `count` rows (whole
  // strips only); their number of strips in `strips`. 0 when strip `strip`
  // is not such a strip.
  int32_t RowsInPlaceAt(int32_t strip, int32_t count, int32_t& strips) const;
  // Those rows (RowsInPlaceAt's `rows` from strip `strip`) read from the
  // file straight into targets[0], targets[1], ... (FFileRowBytes bytes
  // each, at the start of a room of `room` bytes that may be written) and
  // inverted there where the delivered rows are; a target that begins
  // right after the room of the one before is inverted with the rest of
  // that room (the caller writes its padding afterwards). False when the
  // file could not be read: the targets then hold no rows, and BeginDecode
  // and DecodeRow take the strip as any other.
  bool ReadRowsInPlace(int32_t strip, int32_t rows, uint8_t* const* targets, size_t room);
  // After every row: the next row, changing strips after a strip's last row
  // (without begin_next the next strip is counted, not begun).
  void NextStrip(const uint8_t*& file_base, const uint8_t*& source, int32_t advance, int32_t& strip,
                 int32_t row, bool begin_next = true);
  void FreeDecodeBuffer();
  // 1, or the status of the first damage met since BeginDecode of strip 0
  // (kRasterUnusualTiff for damaged or cut data, kRasterOutOfMemory).
  int32_t DecodeStatus() const { return FDecode.Status(); }

  // --- Format scanners --------------------------------------------------
  // Each format's scanner is a unit of its own (bmp_reader.h, ...); these
  // members hand them the file and its descriptions. Each works on FFileName
  // and the first description (FImages[0]) and may append descriptions
  // (GIF, TIFF) or set FStatus (BMP, PCX, TIFF).
  void ScanBmp();
  void ScanPcx();
  void ScanGif();
  void ScanJpeg();
  void ScanPng();
  void ScanJbig2();
  void ScanTiff();
  // Opens the document once (FDocument, through the opener the reader was
  // given), loads the selected page (FPageIndex, modulo the page count) and
  // describes its page raster (page_document.h).
  void ScanPdf();
  // Whole-image decoders: fill the decode buffer and return true, or leave
  // it empty and return false.
  bool DecodeJpeg();
  bool DecodePng();
  bool DecodeJbig2();
  bool DecodeGifFrame();
  // The whole selected TIFF image through libtiff as RGBA rows.
  bool ReadRgbaImage();

 protected:
  TRasterEngine& FEngine;
  TPageDocumentOpener FOpenDocument = nullptr;
  std::shared_ptr<TPageDocument> FDocument;  // the open document file (PDF)
  std::vector<std::unique_ptr<TRasterInfo>> FImages;
  TDecodeBuffer FDecode;
  int32_t FImageIndex = 0;
  int32_t FPageIndex = 0;
  std::string FFileName;
  int FFormat = 0;  // the format word (kSignature...)
  std::string FFormatName;
  int32_t FStatus = 1;
  bool FBigEndian = false;
  bool FBigTiff = false;  // a TIFF file with 64-bit offsets ("II" or "MM", then 43)

 private:
  void DescribeImage(int32_t index);
  // The checks of BeginDecode before it positions on strip `strip` (with
  // strip 0 the damage record begins anew); false when nothing is decoded.
  bool CheckDecode(int32_t strip);
  int64_t StripRows(int32_t strip) const;
  // The strips of the selected image are read from the file into the strip
  // input, one at a time, rather than decoded from the mapping (TIFF strips
  // of the own decoders up to 16 MB each).
  bool StripsReadFromFile() const;

  // The mapping of the file while decoding.
  TMappedFile FMap;
  // The bytes that rows may be read from: [source start, FSourceEnd).
  const uint8_t* FSourceEnd = nullptr;
  // The input state of the CCITT row decoders, made for the first CCITT
  // strip the reader decodes.
  TCCITTState& CCITT();
  std::unique_ptr<TCCITTState> FCCITT;
  // The decoder of the JPEG segments of the image being decoded, made anew
  // with the image's tables when its first strip is decoded.
  std::unique_ptr<TJpegSegmentDecoder> FJpeg;
  // The strip input: the bytes of the TIFF strip being decoded, read from
  // the file (open while decoding).
  int FStripFile = -1;
  std::unique_ptr<uint8_t[]> FStripBytes;
  int64_t FStripCapacity = 0;
  // The decoded line of a PCX layout that is expanded after decoding.
  std::vector<uint8_t> FPcxLine;
  // The BMP being decoded has an alpha mask, and some pixel an alpha above 0:
  // its rows are composed on white.
  bool FBmpAlphaUsed = false;
};
