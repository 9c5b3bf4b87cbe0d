#include "rasterctl/formats/raster_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/name_tables.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/paper_formats.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/text_format.h"
#include "rasterctl/formats/bmp_reader.h"
#include "rasterctl/formats/gif_reader.h"
#include "rasterctl/formats/jbig2_reader.h"
#include "rasterctl/formats/jpeg_reader.h"
#include "rasterctl/formats/pcx_reader.h"
#include "rasterctl/formats/png_reader.h"
#include "rasterctl/formats/tiff_reader.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/pixels/row_decoder.h"

namespace {

const std::string kEmptyText;

// The source of rows that a decoder delivers itself (the JPEG strips).
const uint8_t kNoSourceBytes[1] = {};

// Strips up to this size are read from the file for their decoders.
constexpr int64_t kMaxStripRead = int64_t{16} << 20;

// The compressions DecodeRow copies as uncompressed rows.
bool CopiedAsUncompressedRows(int32_t compression) {
  switch (compression) {
    case kCompNone:
    case kCompLzw:
    case kCompDeflate:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TRaster: construction and description

TRaster::TRaster(TRasterEngine& engine, TPageDocumentOpener open_documents)
    : FEngine(engine), FOpenDocument(open_documents) {}

TRaster::TRaster(const std::string& file_name, int page_index, TRasterEngine& engine,
                 TPageDocumentOpener open_documents)
    : TRaster(engine, open_documents) {
  FFileName = file_name;
  ReadSignature();
  if (FStatus == 1) OpenImage(page_index);
}

TRaster::~TRaster() {
  ClearImages();
}

void TRaster::ReadSignature() {
  FFormat = 0;
  FFormatName.clear();
  FBigEndian = false;
  FBigTiff = false;
  uint8_t b[4] = {};
  TFileHead facts;
  const int32_t status = ReadFileHead(FFileName, b, sizeof b, facts);
  if (status != 1) {
    FStatus = status;
    return;
  }
  if (!facts.Regular) {  // a folder or a device is no raster file
    FStatus = kRasterIoError;
    return;
  }
  if (facts.Size <= 7) {
    FStatus = kRasterFileTooShort;
    return;
  }
  if (facts.Got != sizeof b) {
    FStatus = kRasterIoError;
    return;
  }
  int word = b[0] | b[1] << 8;
  if ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M')) {
    FBigEndian = b[0] == 'M';
    word = FBigEndian ? (b[2] << 8 | b[3]) : (b[2] | b[3] << 8);
    // Only the TIFF values may follow a byte-order mark: 42, or 43 for a
    // BigTIFF (a TIFF of 64-bit offsets); a stray word is no format of ours.
    constexpr int kBigTiffVersion = 43;
    FBigTiff = word == kBigTiffVersion;
    if (FBigTiff) word = kSignatureTiff;
    if (word != kSignatureTiff) word = 0;
  } else if (b[0] == 0x0A) {
    word = kSignaturePcx;
  }
  FFormat = static_cast<int16_t>(word);
  FFormatName = ::FormatName(FFormat);
  FStatus = FFormatName.empty() ? kRasterUnknownFormat : 1;
}

void TRaster::ClearImages() {
  FreeDecodeBuffer();
  FImages.clear();
}

void TRaster::OpenImage(int page_index) {
  ClearImages();
  FImages.push_back(std::make_unique<TRasterInfo>());
  FPageIndex = FFormat == kSignaturePdf ? page_index : 0;
  FImageIndex = 0;
  switch (FFormat) {
    case kSignaturePcx:
      ScanPcx();
      break;
    case kSignatureTiff:
      ScanTiff();
      break;
    case kSignatureGif:
      ScanGif();
      break;
    case kSignatureJbig2:
      ScanJbig2();
      break;
    case kSignatureBmp:
      ScanBmp();
      break;
    case kSignaturePdf:
      ScanPdf();
      break;
    case kSignaturePng:
      ScanPng();
      break;
    case kSignatureJpeg:
      ScanJpeg();
      break;
    default:
      break;
  }
  for (int32_t i = 0; i < static_cast<int32_t>(FImages.size()); ++i) DescribeImage(i);
}

// ---------------------------------------------------------------------------
// Format scanners: each format's unit describes the file.

void TRaster::ScanBmp() {
  ScanBmpFile(FFileName, *FImages[0], FStatus);
}
void TRaster::ScanPcx() {
  ScanPcxFile(FFileName, *FImages[0], FStatus);
}
void TRaster::ScanGif() {
  ScanGifFile(FFileName, FImages);
}
void TRaster::ScanJpeg() {
  ScanJpegFile(FFileName, *FImages[0]);
}
void TRaster::ScanPng() {
  ScanPngFile(FFileName, *FImages[0]);
}
void TRaster::ScanJbig2() {
  ScanJbig2File(FFileName, *FImages[0], FDecode);
}
void TRaster::ScanTiff() {
  if (FBigTiff)
    ScanBigTiffFile(FFileName, FImages, FStatus);
  else
    ScanTiffFile(FFileName, FBigEndian, FImages, FStatus);
}

bool TRaster::DecodeJpeg() {
  return DecodeJpegImage(FFileName, Image(), FDecode);
}
bool TRaster::DecodePng() {
  return DecodePngImage(FFileName, Image(), FDecode);
}
bool TRaster::DecodeJbig2() {
  return DecodeJbig2Image(FFileName, Image(), FDecode);
}
bool TRaster::DecodeGifFrame() {
  return ::DecodeGifFrame(FFileName, Image(), FDecode);
}

void TRaster::ScanPdf() {
  // The file is opened once; changing pages only loads another page.
  if (!FDocument && FOpenDocument) FDocument = FOpenDocument(FEngine, FFileName);
  if (FDocument) DescribeDocumentPage(*FDocument, FPageIndex, *FImages[0]);
}

void TRaster::DescribeImage(int32_t index) {
  TRasterInfo& info = *FImages[index];
  // 1. Sample layout (the TIFF scanner sets its own).
  if (FFormat != kSignatureTiff) {
    if (info.FBitsPerPixel == 16 || info.FBitsPerPixel == 24) {
      info.FBitsPerSample = info.FBitsPerPixel / 3;
      info.FSamplesPerPixel = 3;
    } else if (info.FBitsPerPixel == 32) {
      info.FBitsPerSample = 8;
      info.FSamplesPerPixel = 4;
    } else {
      info.FBitsPerSample = info.FBitsPerPixel;
      info.FSamplesPerPixel = 1;
    }
  }
  // 2. Format line and size line in both languages.
  const bool libtiff = NeedsLibTiff(index);
  for (int language = 0; language < 2; ++language) {
    const std::string samples =
        ColorTypeName(info.FBitsPerSample, info.FSamplesPerPixel, info.FGrey, info.FCmyk, language);
    std::string format = info.FCompressionName.empty()
                             ? FormatText("%s - %s", FFormatName.c_str(), samples.c_str())
                             : FormatText("%s - %s - %s", FFormatName.c_str(), samples.c_str(),
                                          info.FCompressionName.c_str());
    const int number = FFormat == kSignaturePdf ? FPageIndex + 1 : index + 1;
    format +=
        FormatText(" - %s %d [%d]", language == 0 ? "page" : "Seite", number, GetImageCount());
    if (libtiff) format = "*" + format;
    info.FFormatText[language] = format;

    const int32_t x_dpi = info.XDpi(), y_dpi = info.YDpi();
    std::string size =
        FormatText("%d x %d pixel - %d x %d dpi", info.Width(), info.Height(), x_dpi, y_dpi);
    if (x_dpi > 0 && y_dpi > 0) {
      const double w_mm = (info.Width() - 1.0) * 25.4 / x_dpi;
      const double h_mm = (info.Height() - 1.0) * 25.4 / y_dpi;
      size += FormatText(" - %s [mm]: %.0f x %.0f", language == 0 ? "paper format" : "Papierformat",
                         w_mm, h_mm);
      size += FormatText(" - A%d", DinSizeClass(w_mm, h_mm));
    }
    info.FSizeText[language] = size;
  }
  // 3. What the scanner found.
  info.FFileBitsPerPixel = info.FBitsPerPixel;
  info.FFileCompression = info.FCompression;
  info.FFileXPelsPerMeter = info.FHeader->Header.biXPelsPerMeter;
  info.FFileYPelsPerMeter = info.FHeader->Header.biYPelsPerMeter;
  // 4. Images for libtiff come as 32-bit RGBA rows.
  if (libtiff) {
    info.FTif.FStripCount = 1;
    info.FTif.FPredictor = 1;
    info.FCompression = kCompNone;
    info.FBitsPerSample = 8;
    info.FSamplesPerPixel = 4;
    info.FBitsPerPixel = 32;
    info.FInverted = false;
    info.FCmyk = false;
    // libtiff multiplies the colours by their alpha (255 where the file
    // has none).
    info.FAlpha = 1;
    info.SetBitCount(24);
  }
  // 5. PNG is delivered as 24 bits.
  if (FFormat == kSignaturePng) {
    info.FBitsPerPixel = 24;
    info.SetBitCount(24);
  }
  // 6. The header in whole dpi; colour images get the colour cube.
  const int32_t bits = info.BitCount();
  // Sizes beyond the limits (refused below) would overflow the image size
  // of the header; it is left 0 for them.
  const int32_t height = info.Height();
  const bool in_limits = info.Width() <= kRasterMaxDimension && height <= kRasterMaxDimension;
  SetBitmapInfoHeader(info.FHeader->Header, info.Width(), in_limits ? height : 0, bits, info.XDpi(),
                      info.YDpi());
  info.SetHeight(height);
  if (bits == 24) SetColourCubePalette(*info.FHeader);
  // 7. The logical palette.
  info.FPalette = CreatePaletteHandle(info.FHeader->Colors, 256, info.FLightIndex);
  // 8. Bytes of a row as the decoder reads it.
  const int64_t width = std::max<int32_t>(info.Width(), 0);
  switch (FFormat) {
    case kSignaturePcx:
      info.FFileRowBytes = int64_t{info.FPcxPlanes} * info.FPcxLineBytes;
      break;
    case kSignatureTiff:
      info.FFileRowBytes =
          libtiff ? RowBytesAligned(width, 32, 32) : RowBytesAligned(width, info.FBitsPerPixel, 8);
      break;
    case kSignatureJbig2:
    case kSignaturePdf:
    case kSignatureJpeg:
      info.FFileRowBytes = RowBytesAligned(width, info.FBitsPerPixel, 8);
      break;
    default:  // BMP, GIF, PNG; BMP run lengths are decoded to one index per byte
      info.FFileRowBytes =
          RowBytesAligned(width,
                          info.FCompression == kCompBmpRle8 || info.FCompression == kCompBmpRle4
                              ? 8
                              : info.FBitsPerPixel,
                          32);
      break;
  }
  // 9. Bytes of a delivered row.
  info.FDibRowBytes = RowBytesAligned(width, bits, 32);
  // 10.
  info.Validate();
}

// ---------------------------------------------------------------------------
// Getters

TRasterInfo* TRaster::Image() const {
  if (FImages.empty()) return nullptr;
  const int32_t i = std::clamp<int32_t>(FImageIndex, 0, static_cast<int32_t>(FImages.size()) - 1);
  return FImages[i].get();
}

int32_t TRaster::GetWidth() const {
  const TRasterInfo* info = Image();
  return info ? info->Width() : 1;
}

int32_t TRaster::GetHeight() const {
  const TRasterInfo* info = Image();
  return info ? info->Height() : 1;
}

int32_t TRaster::GetDpi() const {
  const TRasterInfo* info = Image();
  return info ? std::min(info->XDpi(), info->YDpi()) : 0;
}

int32_t TRaster::GetImageCount() const {
  if (FFormat == kSignaturePdf)
    return FDocument && FDocument->PageCount > 0 ? FDocument->PageCount : 1;
  return static_cast<int32_t>(FImages.size());
}

int32_t TRaster::GetImageIndex() const {
  return FFormat == kSignaturePdf ? FPageIndex : FImageIndex;
}

void TRaster::SetImageIndex(int32_t index) {
  if (FFormat == kSignaturePdf) {
    if (index != FPageIndex) OpenImage(index);
    return;
  }
  if (index == FImageIndex) return;
  const int64_t count = static_cast<int64_t>(FImages.size());
  if (count == 0) return;
  // Modulo with negative indices counting from the end.
  const int64_t i = ((int64_t{index} % count) + count) % count;
  FImageIndex = static_cast<int32_t>(std::max<int64_t>(0, i));
}

const std::string& TRaster::GetFormatText(int language) const {
  const TRasterInfo* info = Image();
  if (!info || language < 0 || language > 1) return kEmptyText;
  return info->FFormatText[language];
}

const std::string& TRaster::GetSizeText(int language) const {
  const TRasterInfo* info = Image();
  if (!info || language < 0 || language > 1) return kEmptyText;
  return info->FSizeText[language];
}

double TRaster::GetSquareWidth() const {
  const TRasterInfo* info = Image();
  if (!info) return 1;
  const int32_t x = info->XDpi(), y = info->YDpi();
  if (x < y && x != 0 && FFormat != kSignaturePcx)
    return static_cast<double>(info->Width()) * y / x;
  return info->Width();
}

double TRaster::GetSquareHeight() const {
  const TRasterInfo* info = Image();
  if (!info) return 1;
  const int32_t x = info->XDpi(), y = info->YDpi();
  if (y < x && y != 0 && FFormat != kSignaturePcx)
    return static_cast<double>(info->Height()) * x / y;
  return info->Height();
}

bool TRaster::NeedsLibTiff(int32_t index) const {
  return FFormat == kSignatureTiff && index >= 0 && index < static_cast<int32_t>(FImages.size()) &&
         FImages[index]->FStatus != 1;
}

int64_t TRaster::GetIfdOffset(int32_t index) const {
  if (FFormat != kSignatureTiff || FBigTiff || index < 0 ||
      index >= static_cast<int32_t>(FImages.size()))
    return -1;
  return FImages[index]->FTif.FIfdOffset;
}

int64_t TRaster::GetNextIfdLinkPos(int32_t index) const {
  if (FFormat != kSignatureTiff || FBigTiff || index < 0 ||
      index >= static_cast<int32_t>(FImages.size()))
    return -1;
  return FImages[index]->FTif.FNextLinkPos;
}

// ---------------------------------------------------------------------------
// Decode buffers

const uint8_t* TRaster::MapForDecode() {
  if (!FMap.Data()) FMap.Map(FFileName);
  return FMap.Data();
}

void TRaster::UnmapForDecode(const uint8_t*& file_base) {
  FMap.Unmap();
  file_base = nullptr;
}

void TRaster::PageInStrips(const uint8_t* file_base) const {
  const TRasterInfo* info = Image();
  if (!file_base || !info || FFormat != kSignatureTiff || NeedsLibTiff(FImageIndex)) return;
  // The strips that are read from the file are not needed.
  if (StripsReadFromFile()) return;
  // Only strips that lie together: a gap of other data is left alone.
  int64_t low = FMap.Size(), high = 0, bytes = 0;
  for (size_t j = 0; j < info->FStripOffsets.size(); ++j) {
    const int64_t offset = info->FStripOffsets[j];
    if (offset < 0 || offset >= FMap.Size()) continue;
    const int64_t count =
        j < info->FStripByteCounts.size() ? std::max<int64_t>(info->FStripByteCounts[j], 0) : 0;
    const int64_t end = std::min(offset + std::min(count, FMap.Size()), FMap.Size());
    low = std::min(low, offset);
    high = std::max(high, end);
    bytes += end - offset;
  }
  if (high <= low || high - low > 2 * bytes) return;
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  const int64_t start = low / page * page;
  // A kernel without the request pages the strips in as they are read.
  ::madvise(const_cast<uint8_t*>(file_base) + start, static_cast<size_t>(high - start),
            MADV_POPULATE_READ);
}

bool TRaster::StripsReadFromFile() const {
  const TRasterInfo* info = Image();
  if (!info || FFormat != kSignatureTiff || NeedsLibTiff(FImageIndex)) return false;
  switch (info->FCompression) {
    case kCompNone:
    case kCompPackBits:
    case kCompHuffman:
    case kCompG3:
    case kCompG3TwoD:
    case kCompG4:
    case kCompLzw:
    case kCompDeflate:
      break;
    case kCompJpeg:
      if (info->FTif.FTileWidth > 0) return false;
      break;
    default:
      return false;
  }
  for (int64_t count : info->FStripByteCounts)
    if (count > kMaxStripRead) return false;
  return true;
}

TCCITTState& TRaster::CCITT() {
  if (!FCCITT) FCCITT = std::make_unique<TCCITTState>();
  return *FCCITT;
}

void TRaster::FreeDecodeBuffer() {
  FDecode.Free();
  FJpeg.reset();
  FStripBytes.reset();
  FStripCapacity = 0;
  if (FStripFile >= 0) ::close(FStripFile);
  FStripFile = -1;
}

int64_t TRaster::StripRows(int32_t strip) const {
  const TRasterInfo& info = *Image();
  const int64_t height = std::max<int32_t>(info.Height(), 0);
  if (info.FTif.FStripCount <= 1) return height;
  const int64_t rps = std::max<int32_t>(info.FTif.FRowsPerStrip, 1);
  return std::clamp<int64_t>(height - int64_t{strip} * rps, 0, rps);
}

bool TRaster::ReadRgbaImage() {
  return ReadTiffRgbaImage(FFileName, FImageIndex, *Image(), FDecode);
}

// ---------------------------------------------------------------------------
// Row decoding

bool TRaster::CheckDecode(int32_t strip) {
  TRasterInfo* info = Image();
  if (!info) return false;
  if (strip == 0) FDecode.BeginDamage();
  // Whatever a description says, rows wider or higher than the engine takes
  // are never decoded (the scratch rows hold the widest row there is).
  if (info->Width() < 1 || info->Height() < 1) {
    FDecode.NoteDamage(kRasterRectTooSmall);
    return false;
  }
  if (info->Width() > kRasterMaxDimension) {
    FDecode.NoteDamage(kRasterWidthTooLarge);
    return false;
  }
  if (info->Height() > kRasterMaxDimension) {
    FDecode.NoteDamage(kRasterHeightTooLarge);
    return false;
  }
  if (info->FDibRowBytes > static_cast<int64_t>(kScratchRowBytes) ||
      info->FFileRowBytes > static_cast<int64_t>(kScratchRowBytes) || info->FFileRowBytes < 0) {
    FDecode.NoteDamage(kRasterUnusualTiff);
    return false;
  }
  if (strip < 0 || strip >= static_cast<int32_t>(info->FStripOffsets.size())) return false;
  if (info->FDamaged) FDecode.NoteDamage(info->FDamageStatus);
  // Rows in a compression or layout that the reader does not decode (and,
  // outside TIFF, no other decoder takes) give no rows: decoded as some
  // other form they would be a wrong picture.
  if (FFormat != kSignatureTiff && FFormat != kSignaturePdf &&
      info->FStatus == kRasterCompressionUnsupported) {
    FDecode.NoteDamage(kRasterCompressionUnsupported);
    return false;
  }
  return true;
}

bool TRaster::BeginDecode(const uint8_t*& file_base, const uint8_t*& source, int32_t strip,
                          int32_t /*column*/) {
  source = nullptr;
  FSourceEnd = nullptr;
  if (!CheckDecode(strip)) return false;
  TRasterInfo* info = Image();
  const int64_t offset = info->FStripOffsets[strip];
  const int64_t count = strip < static_cast<int32_t>(info->FStripByteCounts.size())
                            ? info->FStripByteCounts[strip]
                            : 0;
  // The strip inside the mapping (for the formats decoded in place).
  const uint8_t* strip_data = nullptr;
  int64_t strip_length = 0;
  auto locate_strip = [&]() -> bool {
    if (!file_base) return false;
    if (offset < 0 || offset >= FMap.Size()) {
      FDecode.NoteDamage(kRasterUnusualTiff);
      return false;
    }
    // A count that runs past the end takes what the file holds; the
    // decoders report the rows that are missing.
    strip_length = std::min(std::max<int64_t>(count, 0), FMap.Size() - offset);
    strip_data = file_base + offset;
    return true;
  };
  // The bytes of a TIFF strip, read from the file into the strip input: one
  // read costs less than the page faults of the mapping. A small file is
  // in memory already; a strip larger than the input may grow to, or one
  // that cannot be read, is taken from the mapping.
  auto read_strip = [&]() -> bool {
    if (!locate_strip()) return false;
    if (strip_length <= 0 || strip_length > kMaxStripRead || FMap.InMemory()) return true;
    if (FStripFile < 0) FStripFile = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (FStripFile < 0) return true;
    if (FStripCapacity < strip_length) {
      FStripBytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(strip_length)]);
      FStripCapacity = FStripBytes ? strip_length : 0;
      if (!FStripBytes) return true;
    }
    int64_t got = 0;
    while (got < strip_length) {
      const ssize_t n = ::pread(FStripFile, FStripBytes.get() + got,
                                static_cast<size_t>(strip_length - got), offset + got);
      if (n <= 0) break;
      got += n;
    }
    if (got == strip_length) strip_data = FStripBytes.get();
    return true;
  };
  auto use_buffer = [&](const uint8_t* start) {
    if (!FDecode.Data()) return;
    source = start;
    FSourceEnd = FDecode.Data() + FDecode.Size();
    if (source > FSourceEnd) source = FSourceEnd;
  };

  if (NeedsLibTiff(FImageIndex)) {
    UnmapForDecode(file_base);
    if (ReadRgbaImage()) use_buffer(FDecode.Data());
    return source != nullptr;
  }
  if (FFormat == kSignaturePdf) {
    // The rows are read straight from the page the PDF list composed; a
    // page that does not match its description (not loaded, or loaded
    // differently since) gives no rows. A document without a page that
    // could be loaded (refused, damaged, or no PDF the reader takes) is no
    // raster file the reader knows.
    if (!FDocument || FDocument->PageIndex < 0) {
      FDecode.NoteDamage(kRasterUnknownFormat);
      return false;
    }
    const TPageDocument& list = *FDocument;
    if (list.PageIndex != FPageIndex || list.PageWidth != info->Width() ||
        list.PageHeight != info->Height() || list.PageBits != info->FBitsPerPixel)
      return false;
    const std::vector<uint8_t>& pixels = list.PagePixels;
    const int64_t rows_bytes = info->FFileRowBytes * info->Height();
    if (pixels.empty()) return false;
    if (static_cast<int64_t>(pixels.size()) < rows_bytes) FDecode.NoteDamage(kRasterUnusualTiff);
    source = pixels.data();
    FSourceEnd = pixels.data() + pixels.size();
    return true;
  }
  const int64_t expected = StripRows(strip) * info->FFileRowBytes;
  switch (info->FCompression) {
    case kCompHuffman:
    case kCompG3:
    case kCompG3TwoD:
    case kCompG4:
      if (!read_strip()) return false;
      CCITT().BeginStrip(strip_length, info->Width());
      source = strip_data;
      FSourceEnd = strip_data + strip_length;
      break;
    case kCompLzw:
      if (!read_strip()) return false;
      if (DecodeLzwStrip(strip_data, strip_length, expected, info->FFileRowBytes, FDecode))
        use_buffer(FDecode.Data());
      break;
    case kCompDeflate:
      if (!read_strip()) return false;
      if (InflateStrip(strip_data, strip_length, expected, info->FFileRowBytes, FDecode))
        use_buffer(FDecode.Data());
      break;
    case kCompJpeg:
      if (!file_base) return false;
      if (strip == 0 || !FJpeg) {
        FJpeg = std::make_unique<TJpegSegmentDecoder>();
        BeginJpegImage(file_base, FMap.Size(), *info, *FJpeg);
      }
      if (info->FTif.FTileWidth > 0) {
        if (strip == 0) PageInStrips(file_base);
        if (DecodeJpegStrip(file_base, FMap.Size(), *info, strip, StripRows(strip), *FJpeg,
                            FDecode))
          use_buffer(FDecode.Data());
      } else {
        // The strip's rows come one at a time, decoded straight into the
        // caller's row (DecodeRow); the source only marks that they do. The
        // decoder reads the strip input until the next strip begins. A
        // strip that cannot be had is begun all the same (and refused): its
        // rows then come filled, in the image's pixels.
        FJpeg->End();
        const bool located = read_strip();
        if (!FJpeg->Begin(located ? strip_data : nullptr,
                          located ? static_cast<size_t>(strip_length) : 0,
                          static_cast<uint32_t>(info->Width()),
                          static_cast<uint32_t>(StripRows(strip)), JpegColourOf(*info)))
          FDecode.NoteDamage(kRasterUnusualTiff);
        source = kNoSourceBytes;
        FSourceEnd = kNoSourceBytes;
      }
      break;
    case kCompJbig2:
      UnmapForDecode(file_base);
      if (DecodeJbig2()) use_buffer(FDecode.Data());
      break;
    case kCompPng:
      UnmapForDecode(file_base);
      if (DecodePng()) use_buffer(FDecode.Data());
      break;
    case kCompJpegFile:
      UnmapForDecode(file_base);
      if (DecodeJpeg()) use_buffer(FDecode.Data());
      break;
    case kCompBmpRle8:
    case kCompBmpRle4:
      if (!locate_strip()) return false;
      if (DecodeBmpRunLengths(strip_data, strip_length, *info, FDecode)) use_buffer(FDecode.Data());
      break;
    case kCompGif:
      UnmapForDecode(file_base);
      if (DecodeGifFrame() && info->FBitsPerPixel >= 0 && info->FBitsPerPixel <= 8)
        use_buffer(FDecode.Data() + 40 + 4 * (int64_t{1} << info->FBitsPerPixel));
      break;
    default:
      if (!(FFormat == kSignatureTiff ? read_strip() : locate_strip())) return false;
      source = strip_data;
      FSourceEnd = strip_data + strip_length;
      if (FFormat == kSignatureBmp) FBmpAlphaUsed = BmpAlphaUsed(*info, strip_data, strip_length);
      break;
  }
  return source != nullptr;
}

int32_t TRaster::DecodeRow(uint8_t* dest, const uint8_t* source, bool decode, void* /*extra*/) {
  TRasterInfo* info = Image();
  if (!info || !dest) return kRowDataError;
  const int32_t width = info->Width();
  const int64_t available = source && FSourceEnd && source <= FSourceEnd ? FSourceEnd - source : 0;
  const int32_t source_length = static_cast<int32_t>(std::min<int64_t>(available, INT32_MAX));
  if (!source) {
    // No data for this row (its strip could not be had): a white row.
    const int fill = info->BitCount() == 8 ? info->FLightIndex : 0xFF;
    std::memset(dest, fill, static_cast<size_t>(info->FDibRowBytes));
    FDecode.NoteDamage(kRasterUnusualTiff);
    return 0;
  }
  if (info->FCompression == kCompJpeg && info->FTif.FTileWidth == 0 && FJpeg) {
    if (!FJpeg->ReadRow(decode ? dest : nullptr, static_cast<size_t>(info->FDibRowBytes),
                        static_cast<uint32_t>(width), JpegFill(*info)))
      FDecode.NoteDamage(kRasterUnusualTiff);
    return static_cast<int32_t>(info->FFileRowBytes);
  }
  static const uint8_t kNothing[8] = {};
  if (source_length == 0) source = kNothing;
  const int fill_order = info->FTif.FFillOrder;
  int32_t result;
  switch (info->FCompression) {
    case kCompHuffman:
    case kCompG3: {
      TCCITTState& state = CCITT();
      result =
          CCITTDecodeRow1D(state, dest, source, width, fill_order, info->FCompression == kCompG3,
                           info->FCompression == kCompHuffman, decode);
      if (state.CCITTStatus == kRowDataError) FDecode.NoteDamage(kRasterUnusualTiff);
      break;
    }
    case kCompG4:
    case kCompG3TwoD: {
      TCCITTState& state = CCITT();
      const bool g3 = info->FCompression == kCompG3TwoD;
      result = CCITTDecodeRow2D(state, dest, source, width, fill_order, g3, false, g3);
      std::memcpy(state.CCITTRefRow.data(), dest, static_cast<size_t>((width + 7) / 8));
      if (state.CCITTStatus == kRowDataError) FDecode.NoteDamage(kRasterUnusualTiff);
      break;
    }
    case kCompPcx:
      if (ExpandedPcxLayout(*info)) {
        // The line's bytes as they are, then its pixels.
        TRowFormat format;
        format.Compression = kCompPcx;
        format.Width = width;
        format.BitCount = 8;
        const size_t line = static_cast<size_t>(info->FFileRowBytes);
        FPcxLine.assign(line, 0);
        result =
            ::DecodeRow(FEngine.Scratch, FPcxLine.data(), source,
                        static_cast<int32_t>(info->FFileRowBytes), source_length, format, decode);
        if (result == kRowDataError) FDecode.NoteDamage(kRasterUnusualTiff);
        if (decode)
          ExpandPcxLine(dest, FPcxLine.data(), width, info->FBitsPerPixel / info->FPcxPlanes,
                        info->FPcxPlanes, info->FPcxLineBytes);
        break;
      }
      [[fallthrough]];
    default: {
      TRowFormat format;
      switch (info->FCompression) {
        case kCompLzw:
        case kCompDeflate:
        case kCompJpegFile:
          format.Compression = kCompNone;
          break;
        // The JPEG strips are decoded as delivered: blue, green, red.
        case kCompJpeg:
        case kCompGif:
        case kCompPng:
        case kCompJbig2:
        case kCompBmpRle8:
        case kCompBmpRle4:
          format.Compression = kCompBmp;
          break;
        default:
          format.Compression = info->FCompression;
          break;
      }
      format.Width = width;
      // Run lengths are decoded into one index per byte.
      const bool runs = info->FCompression == kCompBmpRle8 || info->FCompression == kCompBmpRle4;
      format.BitCount = runs ? 8 : info->FBitsPerPixel;
      format.BitsPerSample = info->FBitsPerSample;
      format.SamplesPerPixel = info->FSamplesPerPixel;
      format.Separated = info->FCmyk;
      format.Alpha = info->FAlpha;
      format.BigEndian = FBigEndian;
      std::memcpy(format.Masks, info->FBitMasks, sizeof format.Masks);
      result = ::DecodeRow(FEngine.Scratch, dest, source, static_cast<int32_t>(info->FFileRowBytes),
                           source_length, format, decode);
      if (result == kRowDataError) FDecode.NoteDamage(kRasterUnusualTiff);
      if (decode && FBmpAlphaUsed && result != kRowDataError)
        ComposeBmpAlphaOnWhite(*info, dest, source, width);
      break;
    }
  }
  if (decode) {
    if (info->FTif.FPredictor != 1)
      TiffPredictorUndo(dest, width, static_cast<int>(info->FFileRowBytes), info->BitCount());
    if (info->FInverted) InvertBytes(dest, static_cast<int>(info->FDibRowBytes));
  }
  return result;
}

bool TRaster::RowsAsChanges() const {
  const TRasterInfo* info = Image();
  if (!info || info->BitCount() != 1 || info->FTif.FPredictor != 1 || NeedsLibTiff(FImageIndex) ||
      FFormat == kSignaturePdf)
    return false;
  switch (info->FCompression) {
    case kCompHuffman:
    case kCompG3:
    case kCompG3TwoD:
    case kCompG4:
      return true;
    default:
      return false;
  }
}

bool TRaster::RowsAsBits() const {
  const TRasterInfo* info = Image();
  if (!info || info->BitCount() != 1 || info->FBitsPerPixel != 1 || info->FBitsPerSample != 1 ||
      info->FSamplesPerPixel > 1 || info->FTif.FPredictor != 1 || NeedsLibTiff(FImageIndex) ||
      info->Width() < 0 || info->Width() > static_cast<int32_t>(kScratchRowBytes) ||
      info->FFileRowBytes < 1 || info->FFileRowBytes > static_cast<int64_t>(kScratchRowBytes))
    return false;
  return CopiedAsUncompressedRows(info->FCompression);
}

bool TRaster::RowsAsBytes() const {
  const TRasterInfo* info = Image();
  if (!info || info->BitCount() != 8 || info->FBitsPerPixel != 8 || info->FBitsPerSample != 8 ||
      info->FSamplesPerPixel != 1 || info->FTif.FPredictor != 1 || NeedsLibTiff(FImageIndex) ||
      FFormat != kSignatureTiff || info->FFileRowBytes < 1 ||
      info->FFileRowBytes > static_cast<int64_t>(kScratchRowBytes))
    return false;
  return CopiedAsUncompressedRows(info->FCompression);
}

bool TRaster::RowsDecodeInPlace() const {
  const TRasterInfo* info = Image();
  return info && FFormat == kSignatureTiff && !NeedsLibTiff(FImageIndex) &&
         info->FCompression == kCompJpeg && info->FTif.FTileWidth == 0 &&
         info->FFileRowBytes == RowBytesAligned(std::max(info->Width(), 0), info->BitCount(), 8);
}

const uint8_t* TRaster::RowBits(const uint8_t* source, int32_t& advance, bool& inverted) const {
  const TRasterInfo* info = Image();
  if (!info || !source || !FSourceEnd || source > FSourceEnd ||
      FSourceEnd - source < info->FFileRowBytes)
    return nullptr;
  inverted = info->FInverted;
  advance = static_cast<int32_t>(info->FFileRowBytes);
  return source;
}

int32_t TRaster::DecodeRowChanges(const uint8_t* source, const int32_t*& changes, bool& inverted) {
  changes = nullptr;
  TRasterInfo* info = Image();
  inverted = info && info->FInverted;
  if (!info || !source || !RowsAsChanges()) return kRowDataError;
  // The same input as DecodeRow gives the row decoders.
  const int64_t available = FSourceEnd && source <= FSourceEnd ? FSourceEnd - source : 0;
  static const uint8_t kNothing[8] = {};
  if (available == 0) source = kNothing;
  TCCITTState& state = CCITT();
  const int32_t compression = info->FCompression;
  const bool two_d = compression == kCompG4 || compression == kCompG3TwoD;
  const bool g3 = compression == kCompG3TwoD;
  int n = 0;
  const int32_t result =
      two_d ? CCITTDecodeRowChanges(state, source, info->Width(), info->FTif.FFillOrder, g3, false,
                                    true, g3, changes, n)
            : CCITTDecodeRowChanges(state, source, info->Width(), info->FTif.FFillOrder,
                                    compression == kCompG3, compression == kCompHuffman, false,
                                    false, changes, n);
  if (state.CCITTStatus == kRowDataError) FDecode.NoteDamage(kRasterUnusualTiff);
  return result;
}

namespace {

// Rows whose rooms lie one right after the other are inverted as one span
// with the rest of their rooms (the caller's to write afterwards).
void InvertTargets(uint8_t* const* targets, int32_t count, size_t row_bytes, size_t room) {
  constexpr ptrdiff_t kLongestSpan = ptrdiff_t{1} << 30;
  for (int32_t k = 0; k < count;) {
    uint8_t* start = targets[k];
    uint8_t* end = start + row_bytes;
    for (++k; k < count && targets[k] == targets[k - 1] + room && end - start < kLongestSpan; ++k)
      end = targets[k] + row_bytes;
    InvertBytes(start, static_cast<int>(end - start));
  }
}

}  // namespace

bool TRaster::RowsReadInPlace() const {
  const TRasterInfo* info = Image();
  return info && FFormat == kSignatureTiff && info->FCompression == kCompNone && RowsAsBits() &&
         StripsReadFromFile() && FMap.Data() && !FMap.InMemory();
}

bool TRaster::BeginRowsInPlace(const uint8_t* file_base) {
  if (!RowsReadInPlace() || !CheckDecode(0) || !file_base) return false;
  // As BeginDecode finds the strip: a strip that starts beyond the file is
  // damage, and nothing is decoded.
  const int64_t offset = Image()->FStripOffsets[0];
  if (offset < 0 || offset >= FMap.Size()) {
    FDecode.NoteDamage(kRasterUnusualTiff);
    return false;
  }
  return true;
}

int32_t TRaster::RowsInPlaceAt(int32_t strip, int32_t count, int32_t& strips) const {
  strips = 0;
  const TRasterInfo* info = Image();
  if (!info || !RowsReadInPlace()) return 0;
  const int64_t row_bytes = info->FFileRowBytes;
  const int64_t size = FMap.Size();
  const int64_t last = std::min<int64_t>(
      std::max(info->FTif.FStripCount, 1),
      static_cast<int64_t>(std::min(info->FStripOffsets.size(), info->FStripByteCounts.size())));
  // The rows NextStrip takes from each strip: up to the rows per strip,
  // the last strip all that are left.
  const int64_t height = info->Height();
  const int64_t rps = last > 1 ? std::max<int32_t>(info->FTif.FRowsPerStrip, 1) : height;
  int64_t rows = 0, end = -1;
  for (int64_t s = strip; s >= 0 && s < last; ++s) {
    const int64_t left = height - s * rps;
    const int64_t n = s < last - 1 ? std::min(rps, left) : left;
    const int64_t offset = info->FStripOffsets[static_cast<size_t>(s)];
    const int64_t bytes = n * row_bytes;
    if (n < 1 || rows + n > count || offset < 0 || bytes > size || offset > size - bytes ||
        info->FStripByteCounts[static_cast<size_t>(s)] < bytes || (end >= 0 && offset != end))
      break;
    end = offset + bytes;
    rows += n;
    ++strips;
  }
  return static_cast<int32_t>(rows);
}

bool TRaster::ReadRowsInPlace(int32_t strip, int32_t rows, uint8_t* const* targets, size_t room) {
  const TRasterInfo* info = Image();
  int32_t strips = 0;
  if (!info || rows < 1 || RowsInPlaceAt(strip, rows, strips) != rows ||
      room < static_cast<size_t>(info->FFileRowBytes))
    return false;
  if (FStripFile < 0) FStripFile = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (FStripFile < 0) return false;
  const size_t row_bytes = static_cast<size_t>(info->FFileRowBytes);
  // Rows that are inverted are turned while they are still in the cache:
  // a read brings in a few hundred kilobytes at most.
  constexpr size_t kReadBytes = size_t{256} << 10;
  const int32_t per_read = static_cast<int32_t>(
      std::clamp<size_t>(info->FInverted ? kReadBytes / row_bytes : IOV_MAX, 1, IOV_MAX));
  iovec parts[IOV_MAX];
  off_t offset = static_cast<off_t>(info->FStripOffsets[static_cast<size_t>(strip)]);
  for (int32_t first = 0; first < rows; first += per_read) {
    const int32_t n = std::min(per_read, rows - first);
    for (int32_t k = 0; k < n; ++k) parts[k] = {targets[first + k], row_bytes};
    // A short read goes on where it stopped.
    iovec* part = parts;
    int left = n;
    while (left > 0) {
      const ssize_t got = ::preadv(FStripFile, part, left, offset);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      offset += got;
      size_t taken = static_cast<size_t>(got);
      while (left > 0 && taken >= part->iov_len) {
        taken -= part->iov_len;
        ++part;
        --left;
      }
      if (left > 0) {
        part->iov_base = static_cast<uint8_t*>(part->iov_base) + taken;
        part->iov_len -= taken;
      }
    }
    if (info->FInverted) InvertTargets(targets + first, n, row_bytes, room);
  }
  return true;
}

void TRaster::NextStrip(const uint8_t*& file_base, const uint8_t*& source, int32_t advance,
                        int32_t& strip, int32_t row, bool begin_next) {
  const TRasterInfo* info = Image();
  if (!info) return;
  const int64_t strips =
      std::min<int64_t>(info->FTif.FStripCount, static_cast<int64_t>(info->FStripOffsets.size()));
  if (strips > 1 && strip < strips - 1 &&
      int64_t{info->FTif.FRowsPerStrip} * (strip + 1) == int64_t{row} + 1) {
    ++strip;
    // The decoders take the buffer of the strip before again.
    if (begin_next) BeginDecode(file_base, source, strip, 0);
    return;
  }
  // A damaged row does not move on (the rows after it read what is left).
  if (source && advance > 0) source = source + std::min<int64_t>(advance, FSourceEnd - source);
}
