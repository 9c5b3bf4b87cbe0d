/*
 * Describes one image, from a raster file, a packed DIB, the clipboard or nothing, in the form the
 * in-memory raster keeps it. The factories construct an object, whose constructor fills in the
 * reset values, and then overwrite what the source supplies, so facts that cannot be read keep
 * usable defaults. Header block, palette handle, light index and padded row bytes are derived from
 * size, depth, resolution and colours. They are rebuilt after those inputs change, and the colours
 * must be in the header block before the palette handle is made from them.
 */
#include "rasterctl/raster/file_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/win/global_memory.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pdf/pdf_document.h"

namespace {

// Sets entries 0 (black) and 1 (white) only; the other 254 keep what the caller put there.
void TwoLevelRamp(THeaderBlock& block) {
  block.Colors[0] = RGBQUAD{0, 0, 0, 0};
  block.Colors[1] = RGBQUAD{255, 255, 255, 0};
}

}  // namespace

TFileInfo::TFileInfo(TRasterEngine& Engine) : TRaster(Engine, &OpenPdfDocument) {
  Reset();
}

TFileInfo::~TFileInfo() {
  // The raster's temporary row file lives exactly as long as its descriptor.
  if (!FRowFileName.empty()) ::unlink(FRowFileName.c_str());
}

// Leaves FName and FImageNumber alone. The reset size of 400 x 400 at 1 bit is what remains when
// no image can be opened.
void TFileInfo::Reset() {
  FInfoStatus = kRasterIoError;
  FRowFileName.clear();
  FSize = 0;
  FDateText.clear();
  FFormatLabel.clear();
  FFormatWord = 0;
  FImageCount = 1;
  FWidth = 400;
  FHeight = 400;
  FXDpi = FYDpi = FDpi = 0;
  FBitCount = 1;
  FCompressionCode = kCompNone;
  FInverted = false;
  FTopDown = true;
  FPalette.reset();
  FLightIndex = 0;
  FRowBytes = 0;
  FRowFileAllowed = false;
  FHeaderSize = static_cast<int32_t>(sizeof(THeaderBlock));
  FPaletteSize = static_cast<int32_t>(sizeof(THeaderBlock::Colors));
  FHeader = std::make_unique<THeaderBlock>();
  // Filling with 0xFF turns all 256 colours white before the first two are set, so entries that no
  // source fills later stay white.
  std::memset(FHeader.get(), 0xFF, sizeof(THeaderBlock));
  TwoLevelRamp(*FHeader);
  // FColors points into the header block, so it must be set again whenever FHeader is allocated
  // anew.
  FColors = FHeader->Colors;
  FFileBitCount = 0;
  FPaletteOffset = 0;
  FPaletteCount = 0;
  FStripCount = 0;
  FRowsPerStrip = 0;
  FBmpHeaderKind = -1;
}

// Never returns null: failure shows in FInfoStatus. Name and image number are set before Load,
// which reads both.
std::unique_ptr<TFileInfo> TFileInfo::CreateFromFile(TRasterEngine& Engine,
                                                     const std::string& FileName,
                                                     bool FromClipboard, HGLOBAL Dib,
                                                     int32_t ImageIndex) {
  auto info = std::make_unique<TFileInfo>(Engine);
  info->FName = FileName;
  info->FImageNumber = ImageIndex;
  info->Load(FromClipboard, Dib);
  // The DIB path of Load sets no row bytes, so they are computed here for both paths. Rows are
  // padded to 32 bits: 400 pixels at 1 bit need 416 bits, or 52 bytes. A negative width counts as
  // 0.
  info->FRowBytes =
      static_cast<int32_t>(RowBytesAligned(std::max(info->FWidth, 0), info->FBitCount, 32));
  // Replaces the status that ReadFileFacts derived from the first bytes with the reader's own.
  info->FInfoStatus = info->FStatus;
  return info;
}

std::unique_ptr<TFileInfo> TFileInfo::CreateBlank(TRasterEngine& Engine, int32_t Width,
                                                  int32_t Height, int32_t BitCount, int32_t Dpi,
                                                  const TFileInfo* PaletteFrom) {
  auto info = std::make_unique<TFileInfo>(Engine);
  info->FName = kUntitled;
  info->FStatus = 1;
  info->FFormatWord = kSignatureBmp;
  info->FFormatLabel = "BMP";
  info->FBmpHeaderKind = 1;
  info->FWidth = Width;
  info->FHeight = Height;
  info->FBitCount = BitCount;
  info->FXDpi = info->FYDpi = info->FDpi = Dpi;
  info->FCompressionCode = kCompNone;
  info->FInverted = false;
  info->FTopDown = false;
  info->FRowFileAllowed = false;
  // All 256 entries are copied, whatever the depth. With neither a source nor more than 1 bit, the
  // black and white of Reset stays.
  if (PaletteFrom)
    std::memcpy(info->FColors, PaletteFrom->FColors, sizeof(THeaderBlock::Colors));
  else if (BitCount > 1)
    SetColourCubePalette(*info->FHeader);
  info->RebuildHeader();
  info->RebuildPalette();
  info->FRowBytes = static_cast<int32_t>(RowBytesAligned(std::max(Width, 0), BitCount, 32));
  info->FInfoStatus = 1;
  return info;
}

// Dib takes precedence over FromClipboard, and FName is read only when neither is given.
void TFileInfo::Load(bool FromClipboard, HGLOBAL Dib) {
  if (Dib || FromClipboard) {
    FFormatWord = kSignatureBmp;
    FFormatLabel = "BMP";
    if (Dib) {
      ReadDibHeader(Dib);
    } else if (HGLOBAL copy = ClipboardDibBlock(Engine())) {
      // The clipboard's DIB; without one the raster stays white.
      ReadDibHeader(copy);
      GlobalFree(copy);
    }
    FRowFileAllowed = false;
  } else {
    ReadFileFacts();
    FFileName = FName;
    ReadSignature();
    if (FStatus == 1) {
      OpenImage(FImageNumber);
      // For a PDF the page number given to OpenImage is enough; for other formats the index is
      // also set on the opened reader.
      if (FFormat != kSignaturePdf) SetImageIndex(FImageNumber);
    }
    if (const TRasterInfo* image = Image()) {
      FImageCount = GetImageCount();
      FWidth = image->Width();
      FHeight = image->Height();
      FXDpi = image->XDpi();
      FYDpi = image->YDpi();
      FDpi = GetDpi();
      // Bilevel images that libtiff delivers as colour are kept as 1-bit rows.
      FBitCount = image->FFileBitsPerPixel == 1 ? 1 : image->BitCount();
      FCompressionCode = image->FFileCompression;
      FInverted = image->FInverted;
      FTopDown = image->FTopDown;
      FLightIndex = static_cast<uint8_t>(image->FLightIndex);
      FRowBytes = static_cast<int32_t>(RowBytesAligned(std::max(FWidth, 0), FBitCount, 32));
      // Only rows of more than 1 bit may go to a temporary file.
      FRowFileAllowed = FBitCount != 1;
      std::memcpy(FColors, image->Colors(), sizeof(THeaderBlock::Colors));
      FFileBitCount = image->FFileBitsPerPixel;
      FPaletteOffset = static_cast<int32_t>(std::min<int64_t>(image->FPaletteOffset, INT32_MAX));
      FPaletteCount = image->FPaletteCount;
      FStripCount = image->FTif.FStripCount;
      FRowsPerStrip = image->FTif.FRowsPerStrip;
      FBmpHeaderKind = image->FBmpHeaderKind;
    }
  }
  RebuildHeader();
  // A 1-bit image gives up the colours just copied for plain black and white, its polarity being
  // held in FInverted. A 24-bit image gets the colour cube, and 8-bit colours stay as read.
  if (FBitCount == 1)
    TwoLevelRamp(*FHeader);
  else if (FBitCount == 24)
    SetColourCubePalette(*FHeader);
  // Must follow the colour changes above; it also replaces the light index taken from the reader.
  RebuildPalette();
}

// Judges the format from at most eight leading bytes, separately from the reader's own
// ReadSignature. If the file cannot be read, size, label and date keep their reset values.
void TFileInfo::ReadFileFacts() {
  FFormatWord = 0;
  uint8_t head[8] = {};
  TFileHead facts;
  const int32_t status = ReadFileHead(FName, head, sizeof head, facts);
  if (status != 1) {
    FInfoStatus = status;
    return;
  }
  FSize = facts.Size;
  const size_t got = facts.Got;

  uint16_t word = 0;
  if (got >= 2) {
    // The first byte is the low one, so "BM" gives 0x4D42. TIFF starts with a byte-order mark
    // instead, so its word comes from bytes 2 and 3 in that order: "II" 42 0 and "MM" 0 42 both
    // give 42.
    word = static_cast<uint16_t>(head[0] | head[1] << 8);
    if (got >= 4 && ((head[0] == 'I' && head[1] == 'I') || (head[0] == 'M' && head[1] == 'M'))) {
      word = head[0] == 'I' ? static_cast<uint16_t>(head[2] | head[3] << 8)
                            : static_cast<uint16_t>(head[2] << 8 | head[3]);
    }
  }
  FFormatWord = word;
  FInfoStatus = kRasterUnknownFormat;
  // The word is compared as a signed 16-bit value: a JPEG's FF D8 reads as 0xD8FF and becomes
  // -9985, so signatures with the high bit set must be negative constants.
  switch (static_cast<int>(static_cast<int16_t>(word))) {
    case kSignatureTiff:
      FFormatLabel = "TIFF";
      FInfoStatus = 1;
      break;
    case kSignatureGif:
      FFormatLabel = "GIF";
      // Two matching letters are not enough: status becomes 1 only for the full "GIF87a" or
      // "GIF89a".
      if (got >= 6 && head[2] == 'F' && head[3] == '8' && (head[4] == '7' || head[4] == '9') &&
          head[5] == 'a')
        FInfoStatus = 1;
      if (got >= 6)
        FFormatLabel = "GIF Version " + std::string(reinterpret_cast<const char*>(head + 3), 3);
      break;
    case kSignatureBmp:
      FFormatLabel = "BMP";
      FInfoStatus = 1;
      break;
    case kSignaturePdf:
      FFormatLabel = "PDF";
      if (got >= 4 && head[2] == 'D' && head[3] == 'F') FInfoStatus = 1;
      break;
    case kSignaturePng:
      FFormatLabel = "PING";
      FInfoStatus = 1;
      break;
    case kSignatureJpeg:
      FFormatLabel = "JPEG";
      FInfoStatus = 1;
      break;
    default:
      // PCX is known by a single byte, so it is tried only after the two-byte signatures. The
      // second byte is its version, which is why the word read is replaced by the fixed PCX
      // signature.
      if (got >= 1 && head[0] == 0x0A) {
        FFormatWord = kSignaturePcx;
        char label[32];
        std::snprintf(label, sizeof label, "PCX Version %d", got >= 2 ? head[1] : 0);
        FFormatLabel = label;
        FInfoStatus = 1;
      }
      break;
  }

  // Day.month.year, whatever the locale says.
  struct tm local {};
  const time_t when = facts.Modified;
  if (::localtime_r(&when, &local)) {
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d - %02d:%02d:%02d", local.tm_mday,
                  local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec);
    FDateText = text;
  }
}

// Takes over only a 40-byte info header lying whole in the block; otherwise the reset values stay.
// Pixels are not read here.
void TFileInfo::ReadDibHeader(HGLOBAL Dib) {
  const size_t size = GlobalSize(Dib);
  auto* base = static_cast<const uint8_t*>(GlobalLock(Dib));
  if (!base) return;
  BITMAPINFOHEADER h{};
  if (size >= sizeof h) std::memcpy(&h, base, sizeof h);
  if (size >= sizeof h && h.biSize == 40) FBmpHeaderKind = 1;
  if (FBmpHeaderKind != -1) {
    FWidth = h.biWidth;
    // Negating INT32_MIN would overflow, so that height becomes INT32_MAX. Otherwise the sign only
    // tells the row order: -600 means 600 rows, top row first.
    FHeight = h.biHeight == INT32_MIN ? INT32_MAX : std::abs(h.biHeight);
    FFileBitCount = h.biBitCount;
    FTopDown = h.biHeight < 0;
    FXDpi = PelsPerMeterToDpi(h.biXPelsPerMeter);
    FYDpi = PelsPerMeterToDpi(h.biYPelsPerMeter);
    FDpi = std::max(FXDpi, FYDpi);
    switch (h.biCompression) {
      case 0:
        FCompressionCode = h.biBitCount == 4 ? kCompDib4 : kCompNone;
        break;
      case 1:
        FCompressionCode = kCompBmpRle8;
        break;
      case 2:
        FCompressionCode = kCompBmpRle4;
        break;
      case 3:
        FCompressionCode = h.biBitCount == 16 ? kCompBmpBitFields16 : kCompBmpBitFields32;
        break;
      default:
        FCompressionCode = 0;
        break;
    }
    // The raster keeps 1, 8 or 24 bits, so 4-bit pixels widen to 8 and 16- or 32-bit ones become
    // 24. FFileBitCount still holds the depth of the source.
    switch (h.biBitCount) {
      case 4:
        FBitCount = 8;
        break;
      case 16:
      case 32:
        FBitCount = 24;
        break;
      default:
        FBitCount = h.biBitCount;
        break;
    }
    const size_t colours_at = h.biSize;
    if (FBitCount == 1 && size >= colours_at + 4) {
      const uint8_t* c = base + colours_at;
      // A first colour other than black means that a 0 bit is not black, so the rows count as
      // inverted.
      FInverted = c[0] != 0 || c[1] != 0 || c[2] != 0;
    }
    FPaletteOffset = static_cast<int32_t>(h.biSize);
    const int bits = h.biBitCount;
    FPaletteCount = (bits == 1 || bits == 4 || bits == 8) ? (1 << bits) : 0;
    // A DIB may carry a shorter colour table than its depth allows; its
    // pixels then follow that shorter table.
    if (FPaletteCount > 0 && h.biClrUsed > 0 && h.biClrUsed < static_cast<DWORD>(FPaletteCount))
      FPaletteCount = static_cast<int32_t>(h.biClrUsed);
    if (FPaletteCount > 2) {
      // The copy is limited to colours that lie inside the block: with 100 bytes, 60 follow the
      // header, so 15 of 16 entries are copied and the last keeps its reset colour.
      const size_t avail = size > colours_at ? (size - colours_at) / 4 : 0;
      const size_t n = std::min<size_t>(static_cast<size_t>(FPaletteCount), avail);
      std::memcpy(FColors, base + colours_at, n * 4);
    }
  }
  GlobalUnlock(Dib);
}

// Only FDpi goes into the header; FXDpi and FYDpi are not used here.
void TFileInfo::RebuildHeader() {
  SetBitmapInfoHeaderDpi(FHeader->Header, FWidth, FHeight, FBitCount, FDpi);
}

void TFileInfo::RebuildPalette() {
  int lightest = 0;
  ReplacePaletteHandle(FPalette, FColors, 256, lightest);
  FLightIndex = static_cast<uint8_t>(lightest);
}

// Passing the descriptor's own header skips the copy and just remakes the handle with Count
// entries. Entries from Count on keep their old colours in FColors.
void TFileInfo::SetPalette(const THeaderBlock* Header, int32_t Count) {
  if (!Header) return;
  // Clamped before the cast to size_t, where a negative count would turn into a huge copy length.
  Count = std::clamp(Count, 0, 256);
  if (Header != FHeader.get())
    std::memmove(FColors, Header->Colors, static_cast<size_t>(Count) * sizeof(RGBQUAD));
  int lightest = 0;
  ReplacePaletteHandle(FPalette, FColors, Count, lightest);
  FLightIndex = static_cast<uint8_t>(lightest);
}

void TFileInfo::SetGreyPalette(int32_t Count) {
  Count = std::clamp(Count, 2, 256);
  ::SetGreyPalette(*FHeader, true, Count);
  int lightest = 0;
  ReplacePaletteHandle(FPalette, FColors, Count, lightest);
  FLightIndex = static_cast<uint8_t>(lightest);
}

void TFileInfo::SetDpi(int32_t Dpi) {
  FDpi = Dpi;
  RebuildHeader();
}

void TFileInfo::SetSize(int32_t Width, int32_t Height) {
  FWidth = Width;
  FHeight = Height;
  RebuildHeader();
  FRowBytes = static_cast<int32_t>(RowBytesAligned(std::max(FWidth, 0), FBitCount, 32));
}

// Changes the description only; stored rows are not converted. Depths above 1 keep the present
// palette.
void TFileInfo::SetBitCount(int32_t BitCount) {
  FBitCount = BitCount;
  if (BitCount == 1) {
    // This wipes the info header along with the colours, so RebuildHeader has to run afterwards.
    std::memset(FHeader.get(), 0xFF, sizeof(THeaderBlock));
    TwoLevelRamp(*FHeader);
    RebuildPalette();
  }
  RebuildHeader();
  FRowBytes = static_cast<int32_t>(RowBytesAligned(std::max(FWidth, 0), FBitCount, 32));
}

// An unreadable file gives 1, the count set by Reset.
int32_t RasterFileImageCount(TRasterEngine& Engine, const std::string& FileName) {
  return TFileInfo::CreateFromFile(Engine, FileName, false, nullptr, 0)->FImageCount;
}

// Decides by the reader's Format(), not by FFormatWord.
int32_t TiffImageCount(TRasterEngine& Engine, const std::string& FileName) {
  auto info = TFileInfo::CreateFromFile(Engine, FileName, false, nullptr, 0);
  return info->Format() == kSignatureTiff ? info->FImageCount : 1;
}
