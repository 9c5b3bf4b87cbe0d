#include "rasterctl/raster/RA_TRaster.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "rasterctl/raster/PDFstream1.h"
#include "rasterctl/raster/RA_CCITT.h"
#include "rasterctl/raster/RA_Files.h"
#include "rasterctl/raster/RA_LZW.h"
#include "rasterctl/raster/RA_Utils.h"
#include "rasterctl/raster/_Error.h"

namespace {

const std::string kEmptyText;

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buffer, static_cast<size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// libtiff reports to stderr unless told otherwise; the reader's caller gets
// a status instead.
int QuietTiffHandler(TIFF*, void*, const char*, const char*, va_list) {
  return 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// TRasterInfo

TRasterInfo::TRasterInfo()
    : FStripOffsets(1, 0), FStripByteCounts(1, 0), FHeader(std::make_unique<THeaderBlock>()) {
  std::memset(FHeader.get(), 0xFF, sizeof(THeaderBlock));
  SetGreyPalette(*FHeader, true, 2);
  SetBitmapInfoHeader(FHeader->Header, 16, 16, 1, 0, 0);
}

TRasterInfo::~TRasterInfo() = default;

int32_t TRasterInfo::XDpi() const {
  return PelsPerMeterToDpi(FHeader->Header.biXPelsPerMeter);
}
int32_t TRasterInfo::YDpi() const {
  return PelsPerMeterToDpi(FHeader->Header.biYPelsPerMeter);
}

void TRasterInfo::Validate() {
  if (FStatus != 1) return;
  if (Width() < 1 || Height() < 1)
    FStatus = kRasterRectTooSmall;
  else if (Width() > kRasterMaxDimension)
    FStatus = kRasterWidthTooLarge;
  else if (Height() > kRasterMaxDimension)
    FStatus = kRasterHeightTooLarge;
  else if (BitCount() != 1 && BitCount() != 8 && BitCount() != 24)
    FStatus = kRasterCannotLoadColour;
}

// ---------------------------------------------------------------------------
// TRaster: construction and description

TRaster::TRaster(TRasterEngine& engine) : FEngine(engine) {
  for (auto& header : FPreviewHeader) {
    header = std::make_unique<THeaderBlock>();
    std::memset(header.get(), 0, sizeof(THeaderBlock));
  }
}

TRaster::TRaster(const std::string& file_name, int page_index, TRasterEngine& engine)
    : TRaster(engine) {
  FFileName = file_name;
  ReadSignature();
  if (FStatus == 1) OpenImage(page_index);
}

TRaster::~TRaster() {
  ClearImages();
  if (FMapBase) UnmapFile(FEngine, FMapBase);
}

void TRaster::ResetPreview() {
  for (auto& block : FPreviewBlock) std::vector<uint8_t>().swap(block);
}

void TRaster::ReadSignature() {
  FFormat = 0;
  FFormatName.clear();
  FBigEndian = false;
  struct stat st {};
  if (::stat(FFileName.c_str(), &st) != 0) {
    FStatus = kRasterFileNotFound;
    return;
  }
  const int fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    FStatus = kRasterIoError;
    return;
  }
  uint8_t b[4] = {};
  if (!S_ISREG(st.st_mode)) {  // a folder or a device is no raster file
    ::close(fd);
    FStatus = kRasterIoError;
    return;
  }
  const bool big_enough = st.st_size > 7;
  const ssize_t got = big_enough ? ::pread(fd, b, 4, 0) : 0;
  ::close(fd);
  if (!big_enough) {
    FStatus = -41;
    return;
  }
  if (got != 4) {
    FStatus = kRasterIoError;
    return;
  }
  int word = b[0] | b[1] << 8;
  if ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M')) {
    FBigEndian = b[0] == 'M';
    word = FBigEndian ? (b[2] << 8 | b[3]) : (b[2] | b[3] << 8);
    // Only the TIFF value may follow a byte-order mark (a BigTIFF or a
    // stray word is no format of ours).
    if (word != kSignatureTiff) word = 0;
  } else if (b[0] == 0x0A) {
    word = kSignaturePcx;
  }
  FFormat = static_cast<int16_t>(word);
  FFormatName = ::FormatName(FFormat);
  FStatus = FFormatName.empty() ? kRasterUnknownFormat : 1;
}

void TRaster::ClearImages() {
  ResetPreview();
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

void TRaster::ScanPdf() {
  TRasterInfo& info = *FImages[0];
  // The file is parsed once; changing pages only loads another page.
  if (!FPdfList) {
    FPdfList = std::make_shared<TPDFList>(FEngine, FFileName);
    if (PdfTokenize(*FPdfList, nullptr, 0, true) < 0) return;
  }
  TPDFList& list = *FPdfList;
  const int32_t count = list.PageCount;
  if (count <= 0) return;
  const int32_t page = static_cast<int32_t>(
      std::max<int64_t>(0, ((int64_t{count} + FPageIndex) % count + count) % count));
  FPageIndex = page;
  // A page that cannot be loaded keeps the initial description; its decode
  // then finds no page pixels and fails.
  if (list.LoadPage(page) < 0 || list.PageIndex != page) return;
  if (list.PageWidth < 1 || list.PageHeight < 1) return;
  const int32_t bits = list.PageBits;
  info.SetWidth(list.PageWidth);
  info.SetHeight(list.PageHeight);
  info.FBitsPerPixel = bits;
  const int32_t ppm = static_cast<int32_t>(std::lround(list.PageScale * 72.0 * 100.0 / 2.54));
  info.SetPelsPerMeter(ppm, ppm);
  info.FCompression = kCompNone;
  info.FDecodable = true;
  info.SetBitCount(bits);
  info.FGrey = !list.HasPalette && bits == 8;
  if (list.HasPalette) {
    std::memcpy(info.Colors(), list.PagePalette, sizeof list.PagePalette);
  } else if (bits <= 8) {
    SetGreyPalette(*info.FHeader, true, bits >= 8 ? 256 : 1 << bits);
  }
  // Bilevel rows leave the engine with 1 = white: a two-colour palette whose
  // second colour is the darker one is delivered complemented, in black and
  // white.
  if (bits == 1 && list.HasPalette) {
    auto luminance = [&](int i) {
      const uint8_t* c = list.PagePalette + 4 * i;
      return 114 * c[0] + 587 * c[1] + 299 * c[2];
    };
    info.FInverted = luminance(1) < luminance(0);
    SetGreyPalette(*info.FHeader, true, 2);
  }
  info.FStripOffsets[0] = 0;
  info.FStripByteCounts[0] = INT32_MAX;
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
                             ? Printf("%s - %s", FFormatName.c_str(), samples.c_str())
                             : Printf("%s - %s - %s", FFormatName.c_str(), samples.c_str(),
                                      info.FCompressionName.c_str());
    const int number = FFormat == kSignaturePdf ? FPageIndex + 1 : index + 1;
    format += Printf(" - %s %d [%d]", language == 0 ? "page" : "Seite", number, GetImageCount());
    if (libtiff) format = "*" + format;
    info.FFormatText[language] = format;

    const int32_t x_dpi = info.XDpi(), y_dpi = info.YDpi();
    std::string size =
        Printf("%d x %d pixel - %d x %d dpi", info.Width(), info.Height(), x_dpi, y_dpi);
    if (x_dpi > 0 && y_dpi > 0) {
      const double w_mm = (info.Width() - 1.0) * 25.4 / x_dpi;
      const double h_mm = (info.Height() - 1.0) * 25.4 / y_dpi;
      size += Printf(" - %s [mm]: %.0f x %.0f", language == 0 ? "paper format" : "Papierformat",
                     w_mm, h_mm);
      size += Printf(" - A%d", DinSizeClass(w_mm, h_mm));
    }
    info.FSizeText[language] = size;
  }
  // 3. What the scanner found.
  info.FFileBitsPerPixel = info.FBitsPerPixel;
  info.FFileCompression = info.FCompression;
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
    default:  // BMP, GIF, PNG
      info.FFileRowBytes = RowBytesAligned(width, info.FBitsPerPixel, 32);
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
    return FPdfList && FPdfList->PageCount > 0 ? FPdfList->PageCount : 1;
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
  ResetPreview();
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
  if (FFormat != kSignatureTiff || index < 0 || index >= static_cast<int32_t>(FImages.size()))
    return -1;
  return FImages[index]->FTif.FIfdOffset;
}

int64_t TRaster::GetNextIfdLinkPos(int32_t index) const {
  if (FFormat != kSignatureTiff || index < 0 || index >= static_cast<int32_t>(FImages.size()))
    return -1;
  return FImages[index]->FTif.FNextLinkPos;
}

// ---------------------------------------------------------------------------
// Decode buffers

const uint8_t* TRaster::MapForDecode() {
  if (!FMapBase) FMapBase = MapFileReadOnly(FEngine, FFileName, &FMapSize);
  if (!FMapBase) FMapSize = 0;
  return FMapBase;
}

void TRaster::UnmapForDecode(const uint8_t*& file_base) {
  if (FMapBase) UnmapFile(FEngine, FMapBase);
  FMapBase = nullptr;
  FMapSize = 0;
  file_base = nullptr;
}

bool TRaster::SetDecodeBlock(HGLOBAL handle) {
  FreeDecodeBuffer();
  if (!handle) return false;
  auto* data = static_cast<uint8_t*>(GlobalLock(handle));
  if (!data) {
    GlobalFree(handle);
    return false;
  }
  FDecodeHandle = handle;
  FDecodeBuffer = data;
  FDecodeSize = static_cast<int64_t>(GlobalSize(handle));
  return true;
}

void TRaster::SetDecodeHeap(std::vector<uint8_t>&& block) {
  FreeDecodeBuffer();
  FDecodeHeap = std::move(block);
  FDecodeBuffer = FDecodeHeap.empty() ? nullptr : FDecodeHeap.data();
  FDecodeSize = static_cast<int64_t>(FDecodeHeap.size());
}

void TRaster::FreeDecodeBuffer() {
  if (FDecodeHandle) {
    GlobalUnlock(FDecodeHandle);
    GlobalFree(FDecodeHandle);
    FDecodeHandle = nullptr;
  }
  std::vector<uint8_t>().swap(FDecodeHeap);
  FDecodeBuffer = nullptr;
  FDecodeSize = 0;
}

void TRaster::NoteDecodeDamage(int32_t status) {
  if (FDecodeStatus == 1) FDecodeStatus = status;
}

int64_t TRaster::StripRows(int32_t strip) const {
  const TRasterInfo& info = *Image();
  const int64_t height = std::max<int32_t>(info.Height(), 0);
  if (info.FTif.FStripCount <= 1) return height;
  const int64_t rps = std::max<int32_t>(info.FTif.FRowsPerStrip, 1);
  return std::clamp<int64_t>(height - int64_t{strip} * rps, 0, rps);
}

bool TRaster::LzwStrip(const uint8_t* data, int64_t length, int64_t expected) {
  const TRasterInfo& info = *Image();
  // One row of slack as a sloppy writer may leave; anything beyond it is
  // damage, and the buffer never grows past it.
  const int64_t capacity = expected + info.FFileRowBytes + 1;
  HGLOBAL handle = GlobalAlloc(GHND, static_cast<SIZE_T>(capacity));
  if (!SetDecodeBlock(handle)) {
    NoteDecodeDamage(kRasterOutOfMemory);
    return false;
  }
  size_t produced = 0;
  const int64_t r = LzwDecode(FDecodeBuffer, static_cast<size_t>(capacity), data,
                              static_cast<size_t>(length), {}, &produced);
  if (r < 0 || static_cast<int64_t>(produced) < expected ||
      static_cast<int64_t>(produced) > expected + info.FFileRowBytes)
    NoteDecodeDamage(kRasterUnusualTiff);
  FDecodeSize = static_cast<int64_t>(produced);
  return true;
}

bool TRaster::InflateStrip(const uint8_t* data, int64_t length, int64_t expected) {
  const TRasterInfo& info = *Image();
  const int64_t capacity = expected + info.FFileRowBytes + 1;
  std::vector<uint8_t> block;
  try {
    block.resize(static_cast<size_t>(capacity));
  } catch (const std::bad_alloc&) {
    NoteDecodeDamage(kRasterOutOfMemory);
    return false;
  }
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    NoteDecodeDamage(kRasterOutOfMemory);
    return false;
  }
  int64_t consumed = 0, produced = 0;
  int rc = Z_OK;
  // zlib counts in 32 bits; feed and take in pieces.
  constexpr int64_t kPiece = int64_t{1} << 30;
  while (rc == Z_OK && produced < capacity) {
    if (z.avail_in == 0 && consumed < length) {
      z.next_in = const_cast<Bytef*>(data + consumed);
      z.avail_in = static_cast<uInt>(std::min(kPiece, length - consumed));
      consumed += z.avail_in;
    }
    z.next_out = block.data() + produced;
    z.avail_out = static_cast<uInt>(std::min(kPiece, capacity - produced));
    const uInt before = z.avail_out, before_in = z.avail_in;
    rc = inflate(&z, Z_NO_FLUSH);
    produced += before - z.avail_out;
    if (rc == Z_BUF_ERROR) {
      // No progress: the data ended before the stream did.
      if (z.avail_out == before && z.avail_in == before_in) break;
      rc = Z_OK;
    }
  }
  inflateEnd(&z);
  if ((rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR) || produced < expected ||
      produced > expected + info.FFileRowBytes)
    NoteDecodeDamage(kRasterUnusualTiff);
  block.resize(static_cast<size_t>(produced));
  SetDecodeHeap(std::move(block));
  FDecodeSize = produced;
  return FDecodeBuffer != nullptr || expected == 0;
}

bool TRaster::ReadRgbaImage() {
  const TRasterInfo& info = *Image();
  const int64_t width = info.Width(), height = info.Height();
  const int64_t size = width * 4 * height;
  if (width < 1 || height < 1 || size > static_cast<int64_t>(kGlobalMemoryLimit)) {
    NoteDecodeDamage(kRasterOutOfMemory);
    return false;
  }
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, QuietTiffHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, QuietTiffHandler, nullptr);
  // Single allocations of libtiff for damaged tags stay within the image.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, std::max<int64_t>(size, 64 << 20));
  TIFF* tif = TIFFOpenExt(FFileName.c_str(), "r", options);
  TIFFOpenOptionsFree(options);
  if (!tif) return false;
  bool ok = false;
  char message[1024] = {};
  if (TIFFSetDirectory(tif, static_cast<tdir_t>(FImageIndex)) && TIFFRGBAImageOK(tif, message)) {
    HGLOBAL handle = GlobalAlloc(GHND, static_cast<SIZE_T>(size));
    if (SetDecodeBlock(handle)) {
      ok = true;
      if (!TIFFReadRGBAImageOriented(
              tif, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
              reinterpret_cast<uint32_t*>(FDecodeBuffer), ORIENTATION_TOPLEFT, 0))
        NoteDecodeDamage(kRasterUnusualTiff);
    } else {
      NoteDecodeDamage(kRasterOutOfMemory);
    }
  } else {
    NoteDecodeDamage(kRasterCompressionUnsupported);
  }
  TIFFClose(tif);
  return ok;
}

// ---------------------------------------------------------------------------
// Row decoding

bool TRaster::BeginDecode(const uint8_t*& file_base, const uint8_t*& source, int32_t strip,
                          int32_t /*column*/) {
  source = nullptr;
  FSourceEnd = nullptr;
  TRasterInfo* info = Image();
  if (!info) return false;
  if (strip == 0) FDecodeStatus = 1;
  // Whatever a description says, rows wider or higher than the engine takes
  // are never decoded (the scratch rows hold the widest row there is).
  if (info->Width() < 1 || info->Height() < 1) {
    NoteDecodeDamage(kRasterRectTooSmall);
    return false;
  }
  if (info->Width() > kRasterMaxDimension) {
    NoteDecodeDamage(kRasterWidthTooLarge);
    return false;
  }
  if (info->Height() > kRasterMaxDimension) {
    NoteDecodeDamage(kRasterHeightTooLarge);
    return false;
  }
  if (info->FDibRowBytes > static_cast<int64_t>(kScratchRowBytes) ||
      info->FFileRowBytes > static_cast<int64_t>(kScratchRowBytes) || info->FFileRowBytes < 0) {
    NoteDecodeDamage(kRasterUnusualTiff);
    return false;
  }
  if (strip < 0 || strip >= static_cast<int32_t>(info->FStripOffsets.size())) return false;
  if (info->FDamaged) NoteDecodeDamage(kRasterUnusualTiff);
  const int64_t offset = info->FStripOffsets[strip];
  const int64_t count = strip < static_cast<int32_t>(info->FStripByteCounts.size())
                            ? info->FStripByteCounts[strip]
                            : 0;
  // The strip inside the mapping (for the formats decoded in place).
  const uint8_t* strip_data = nullptr;
  int64_t strip_length = 0;
  auto locate_strip = [&]() -> bool {
    if (!file_base) return false;
    if (offset < 0 || offset >= FMapSize) {
      NoteDecodeDamage(kRasterUnusualTiff);
      return false;
    }
    strip_length = std::max<int64_t>(count, 0);
    if (strip_length > FMapSize - offset) {
      // A count cut to the file size stands for "up to the end"; any other
      // count that runs past the end is damage.
      if (strip_length < FMapSize) NoteDecodeDamage(kRasterUnusualTiff);
      strip_length = FMapSize - offset;
    }
    strip_data = file_base + offset;
    return true;
  };
  auto use_buffer = [&](const uint8_t* start) {
    if (!FDecodeBuffer) return;
    source = start;
    FSourceEnd = FDecodeBuffer + FDecodeSize;
    if (source > FSourceEnd) source = FSourceEnd;
  };

  if (NeedsLibTiff(FImageIndex)) {
    UnmapForDecode(file_base);
    if (ReadRgbaImage()) use_buffer(FDecodeBuffer);
    return source != nullptr;
  }
  if (FFormat == kSignaturePdf) {
    // The rows are read straight from the page the PDF list composed; a
    // page that does not match its description (not loaded, or loaded
    // differently since) gives no rows.
    if (!FPdfList) return false;
    const TPDFList& list = *FPdfList;
    if (list.PageIndex != FPageIndex || list.PageWidth != info->Width() ||
        list.PageHeight != info->Height() || list.PageBits != info->FBitsPerPixel)
      return false;
    const std::vector<uint8_t>& pixels = list.PagePixels;
    const int64_t rows_bytes = info->FFileRowBytes * info->Height();
    if (pixels.empty()) return false;
    if (static_cast<int64_t>(pixels.size()) < rows_bytes) NoteDecodeDamage(kRasterUnusualTiff);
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
      if (!locate_strip()) return false;
      CCITTState(FEngine).BeginStrip(strip_length, info->Width());
      source = strip_data;
      FSourceEnd = strip_data + strip_length;
      break;
    case kCompLzw:
      if (!locate_strip()) return false;
      if (LzwStrip(strip_data, strip_length, expected)) use_buffer(FDecodeBuffer);
      break;
    case kCompDeflate:
      if (!locate_strip()) return false;
      if (InflateStrip(strip_data, strip_length, expected)) use_buffer(FDecodeBuffer);
      break;
    case kCompJbig2:
      UnmapForDecode(file_base);
      if (DecodeJbig2()) use_buffer(FDecodeBuffer);
      break;
    case kCompPng:
      UnmapForDecode(file_base);
      if (DecodePng()) use_buffer(FDecodeBuffer);
      break;
    case kCompJpegFile:
      UnmapForDecode(file_base);
      if (DecodeJpeg()) use_buffer(FDecodeBuffer);
      break;
    case kCompGif:
      UnmapForDecode(file_base);
      if (DecodeGifFrame() && info->FBitsPerPixel >= 0 && info->FBitsPerPixel <= 8)
        use_buffer(FDecodeBuffer + 40 + 4 * (int64_t{1} << info->FBitsPerPixel));
      break;
    default:
      if (!locate_strip()) return false;
      source = strip_data;
      FSourceEnd = strip_data + strip_length;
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
    NoteDecodeDamage(kRasterUnusualTiff);
    return 0;
  }
  static const uint8_t kNothing[8] = {};
  if (source_length == 0) source = kNothing;
  const int fill_order = info->FTif.FFillOrder;
  int32_t result;
  switch (info->FCompression) {
    case kCompHuffman:
    case kCompG3: {
      TCCITTState& state = CCITTState(FEngine);
      result =
          CCITTDecodeRow1D(state, dest, source, width, fill_order, info->FCompression == kCompG3,
                           info->FCompression == kCompHuffman, decode);
      break;
    }
    case kCompG4:
    case kCompG3TwoD: {
      TCCITTState& state = CCITTState(FEngine);
      const bool g3 = info->FCompression == kCompG3TwoD;
      result = CCITTDecodeRow2D(state, dest, source, width, fill_order, g3, false, g3);
      std::memcpy(state.CCITTRefRow.data(), dest, static_cast<size_t>((width + 7) / 8));
      break;
    }
    default: {
      TRowFormat format;
      switch (info->FCompression) {
        case kCompLzw:
        case kCompDeflate:
        case kCompJpegFile:
          format.Compression = kCompNone;
          break;
        case kCompGif:
        case kCompPng:
        case kCompJbig2:
          format.Compression = kCompBmp;
          break;
        default:
          format.Compression = info->FCompression;
          break;
      }
      format.Width = width;
      format.BitCount = info->FBitsPerPixel;
      format.BitsPerSample = info->FBitsPerSample;
      format.SamplesPerPixel = info->FSamplesPerPixel;
      format.Separated = info->FCmyk;
      format.BigEndian = FBigEndian;
      std::memcpy(format.Masks, info->FBitMasks, sizeof format.Masks);
      result = ::DecodeRow(FEngine, dest, source, static_cast<int32_t>(info->FFileRowBytes),
                           source_length, format, decode);
      if (result == kRowDataError) NoteDecodeDamage(kRasterUnusualTiff);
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

void TRaster::NextStrip(const uint8_t*& file_base, const uint8_t*& source, int32_t advance,
                        int32_t& strip, int32_t row) {
  const TRasterInfo* info = Image();
  if (!info) return;
  const int64_t strips =
      std::min<int64_t>(info->FTif.FStripCount, static_cast<int64_t>(info->FStripOffsets.size()));
  if (strips > 1 && strip < strips - 1 &&
      int64_t{info->FTif.FRowsPerStrip} * (strip + 1) == int64_t{row} + 1) {
    ++strip;
    FreeDecodeBuffer();
    BeginDecode(file_base, source, strip, 0);
    return;
  }
  // A damaged row does not move on (the rows after it read what is left).
  if (source && advance > 0) source = source + std::min<int64_t>(advance, FSourceEnd - source);
}
