/*
 * Builds and maintains an image as a descriptor (FInfo) plus a list of separately coded rows. A
 * factory creates the descriptor first, tests shape and, where rows must fit, memory, then calls
 * SetupRows for row objects and buffers; pixels arrive at once or later through ReadImage. FStatus
 * steers how rows are coded and stored, so it has to be set before a row is stored. Loading and
 * storing go through the shared FRowBuffer and FWorkBuffer, so a loaded row lasts until the next
 * call that uses them. Size and depth come from the descriptor, and AllocBuffers must run again
 * after they change.
 */
#include "rasterctl/raster/in_memory_raster.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "rasterctl/core/host_services.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_files.h"
#include "rasterctl/raster/nearest_scaling.h"
#include "rasterctl/raster/undo_list.h"

namespace {

// The shapes the raster holds: 1 to 128000 pixels each way, 1, 8 or 24 bits.
// Checked before any row or buffer is allocated.
int32_t CheckShape(int32_t width, int32_t height, int32_t bits) {
  // The first failing test decides the code, so 0 x 200000 reports kRasterRectTooSmall. A depth of
  // 4 is refused here; CreateBlank and the region factories turn it into 8 beforehand.
  if (width < 1 || height < 1) return kRasterRectTooSmall;
  if (width > kRasterMaxDimension) return kRasterWidthTooLarge;
  if (height > kRasterMaxDimension) return kRasterHeightTooLarge;
  if (bits != 1 && bits != 8 && bits != 24) return kRasterCannotLoadColour;
  return 1;
}

// Number of 0 bits among the first `pixels` bits of a 1-bit row.
int64_t CountZeroBits(const uint8_t* row, int32_t pixels) {
  int64_t zeros = 0;
  const int32_t whole = pixels / 8;
  // popcount gives the 1 bits, so the rest of the 8 are zeros, which are the black pixels of a
  // bilevel row.
  for (int32_t i = 0; i < whole; ++i) zeros += 8 - std::popcount(static_cast<unsigned>(row[i]));
  if (const int32_t rest = pixels % 8) {
    // Keeps the leading bits of the last byte so that padding is not counted. With 10 pixels, rest
    // is 2 and the mask 0xC0; a last byte of 0x7F leaves 0x40, one set bit, hence one zero.
    const unsigned mask = (0xFFu << (8 - rest)) & 0xFFu;
    zeros += rest - std::popcount(static_cast<unsigned>(row[whole]) & mask);
  }
  return zeros;
}

}  // namespace

uint32_t& PasteMode(TRasterEngine& Engine) {
  return Engine.State<TCRastUnitState>().PasteMode;
}

// ---------------------------------------------------------------------------
// Construction

TCRaster::TCRaster(TRasterEngine& Engine) : FEngine(Engine) {
  // FInfo is still null after this. A factory has to assign it before calling any of the size,
  // depth or palette getters, which dereference it unchecked.
  InitFields();
}

TCRaster::~TCRaster() {
  // The steps first: they may hold the only reference to rows in the file.
  FUndo.reset();
  FPartRaster.reset();
  CloseRowFile();
  FMonoQueue.Items.clear();
  FRowQueue.Items.clear();
  FRows.clear();
  // Last: the descriptor deletes the temporary row file.
  FInfo.reset();
}

// FRowFile is overwritten, not closed, so this suits a raster that has no row file open. FBounds
// and FPartRect get placeholder rectangles; AllocBuffers sets the real bounds.
void TCRaster::InitFields() {
  FRowBufferSize = FWorkBufferSize = 0;
  FRowBuffer.clear();
  FWorkBuffer.clear();
  FRowFile = -1;
  FRowFileOpen = false;
  FImageKind = kRasterImageKind;
  FStatus = 1;
  FRowQueue = TCQueue{};
  FMonoQueue = TQueueMono{};
  FUndo = std::make_unique<TFuncList>(false);
  FFilterRatio = 0;
  FBounds = TRect{0, 0, 1, 1};
  FPartRect = TRect{0, 0, 1, 1};
  FPartRaster.reset();
  FModified = false;
  FPasteMapped = false;
}

std::unique_ptr<TCRaster> TCRaster::CreateFromFile(TRasterEngine& Engine,
                                                   const std::string& FileName, bool FromClipboard,
                                                   bool KeepTooLarge, int32_t /*PasteBitDepth*/,
                                                   int32_t ImageIndex) {
  // The constructor is private, so std::make_unique could not reach it; the factories use new
  // directly.
  std::unique_ptr<TCRaster> r(new TCRaster(Engine));
  r->FInfo = TFileInfo::CreateFromFile(Engine, FileName, FromClipboard, nullptr, ImageIndex);
  r->FStatus = r->FInfo->FInfoStatus;
  // Later steps run only while FStatus is still 1, so the first error is the one the caller sees,
  // and the descriptor stays available with it.
  if (r->FStatus == 1) r->FStatus = CheckShape(r->GetWidth(), r->GetHeight(), r->GetBitCount());
  // An oversized image passes when it may use a row file, since ReadImage then writes its rows
  // there. With KeepTooLarge and no row file allowed it passes too, and ReadImage holds its rows
  // in memory despite the limit.
  if (r->FStatus == 1 && !r->FInfo->FRowFileAllowed && !r->FitsInMemory() && !KeepTooLarge)
    r->FStatus = kRasterColourTooLarge;
  if (r->FStatus == 1) {
    r->SetupRows();
    if (FromClipboard) {
      r->PasteFromClipboard();
      r->MakeSquarePixels();
    }
  }
  return r;
}

std::unique_ptr<TCRaster> TCRaster::CreateFromDib(TRasterEngine& Engine, HGLOBAL Dib) {
  std::unique_ptr<TCRaster> r(new TCRaster(Engine));
  r->FInfo = TFileInfo::CreateFromFile(Engine, kUntitled, false, Dib, 0);
  r->FStatus = r->FInfo->FInfoStatus;
  if (r->FStatus == 1) r->FStatus = CheckShape(r->GetWidth(), r->GetHeight(), r->GetBitCount());
  // A DIB has no row file to fall back on in this path, so failing the memory test is final.
  if (r->FStatus == 1 && !r->FitsInMemory()) r->FStatus = kRasterColourTooLarge;
  if (r->FStatus == 1) {
    r->SetupRows();
    r->LoadFromDib(Dib);
  }
  return r;
}

std::unique_ptr<TCRaster> TCRaster::CreateBlank(TRasterEngine& Engine, int32_t Width,
                                                int32_t Height, int32_t BitCount, int32_t Dpi,
                                                uint8_t Fill, bool GreyPalette,
                                                const TFileInfo* PaletteFrom) {
  // Done before the descriptor is made, so the header, the row size and CheckShape all agree on 8
  // bits.
  if (BitCount == 4) BitCount = 8;
  std::unique_ptr<TCRaster> r(new TCRaster(Engine));
  r->FInfo = TFileInfo::CreateBlank(Engine, Width, Height, BitCount, Dpi, PaletteFrom);
  r->FStatus = CheckShape(Width, Height, BitCount);
  if (r->FStatus == 1 && !r->FitsInMemory()) r->FStatus = kRasterColourTooLarge;
  if (r->FStatus == 1) {
    if (GreyPalette) r->FInfo->SetGreyPalette(256);
    r->SetupRows();
    // Must precede FillEmptyRows: StoreRowFrom passes FStatus on as the storage state, and
    // RowCompressionFor picks the in-memory coding in status 2 alone.
    r->FStatus = 2;
    r->FillEmptyRows(Fill);
  }
  return r;
}

namespace {

// The rectangle limited to the raster and normalised.
TRect ClampedRegion(const TCRaster& source, const TRect& rect, bool clamp) {
  TRect r = rect;
  if (clamp) ClampRect(r, 0, 0, source.GetWidth() - 1, source.GetHeight() - 1);
  // The callers compute right - left + 1 and bottom - top + 1, which needs the corners in
  // ascending order.
  NormalizeRect(r);
  return r;
}

}  // namespace

std::unique_ptr<TCRaster> TCRaster::CreateFromRegion(TCRaster& Source, const TRect& Rect,
                                                     bool Clamp, bool ToClipboard) {
  const TRect r = ClampedRegion(Source, Rect, Clamp);
  // Without Clamp the corners are arbitrary, and their difference can exceed 32 bits: left
  // -2000000000 and right 2000000000 give 4000000001.
  const int64_t w64 = int64_t{r.right} - r.left + 1;
  const int64_t h64 = int64_t{r.bottom} - r.top + 1;
  const int32_t bits = Source.GetBitCount() == 4 ? 8 : Source.GetBitCount();
  std::unique_ptr<TCRaster> n(new TCRaster(Source.FEngine));
  // Capped instead of cast directly, because a wrapped value could look like a valid small width.
  // INT32_MAX is then refused by CheckShape.
  const int32_t w = static_cast<int32_t>(std::min<int64_t>(w64, INT32_MAX));
  const int32_t h = static_cast<int32_t>(std::min<int64_t>(h64, INT32_MAX));
  n->FInfo =
      TFileInfo::CreateBlank(Source.FEngine, w, h, bits, Source.GetDpi(), Source.FInfo.get());
  n->FStatus = CheckShape(w, h, bits);
  if (n->FStatus == 1 && !n->FitsInMemory()) n->FStatus = kRasterColourTooLarge;
  if (n->FStatus == 1) {
    n->SetupRows();
    n->FStatus = 2;
    const int32_t copied =
        n->CopyRegionFrom(0, 0, w, h, Source, r.left, r.top, ToClipboard, nullptr, nullptr, {});
    // A refused clipboard copy is passed on.
    if (ToClipboard && copied < 1) n->FStatus = copied;
    // An unclamped rectangle can reach beyond Source; rows that the copy left without data become
    // white here. After a clipboard copy the rows stay empty on purpose.
    if (!ToClipboard) n->FillEmptyRows(255);
  }
  return n;
}

std::unique_ptr<TCRaster> TCRaster::CreateForRegion(TCRaster& Source, const TRect& Rect) {
  // Always clamped, so the extents stay within Source and 32-bit arithmetic is enough.
  const TRect r = ClampedRegion(Source, Rect, true);
  const int32_t w = r.right - r.left + 1;
  const int32_t h = r.bottom - r.top + 1;
  const int32_t bits = Source.GetBitCount() == 4 ? 8 : Source.GetBitCount();
  std::unique_ptr<TCRaster> n(new TCRaster(Source.FEngine));
  n->FInfo =
      TFileInfo::CreateBlank(Source.FEngine, w, h, bits, Source.GetDpi(), Source.FInfo.get());
  n->FStatus = CheckShape(w, h, bits);
  if (n->FStatus == 1) {
    // Creates row objects without data. Loading one of them yields bytes of 255, as LoadRowInto
    // treats it as never stored.
    n->SetupRows();
    n->FStatus = 2;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Set-up

void TCRaster::FreeRows() {
  // Nothing is written back from the row editing cache first, so pending edits vanish together
  // with the rows.
  FMonoQueue.Items.clear();
  FRowQueue.Items.clear();
  FRows.clear();
}

// Needs a complete descriptor, since the row count and buffer sizes come from it. Existing rows
// and, through AllocBuffers, the undo steps are discarded.
void TCRaster::SetupRows() {
  FRowFileName = FInfo->FName;
  FreeRows();
  const int32_t height = std::max(GetHeight(), 0);
  AppendNewRows(FRows, static_cast<size_t>(height));
  AllocBuffers();
}

void TCRaster::AllocBuffers(bool ClearUndo) {
  // Example: 10 pixels at 24 bits take 30 bytes, padded to 32, which gives a row buffer of 72
  // bytes and a work buffer of 216. Reassigning the vectors invalidates pointers into them,
  // including one returned earlier by GetRowData.
  const int64_t row_bytes = RowBytesAligned(std::max(GetWidth(), 0), GetBitCount(), 32);
  FRowBufferSize = static_cast<int32_t>(2 * row_bytes + 8);
  FWorkBufferSize = 3 * FRowBufferSize;
  FRowBuffer.assign(static_cast<size_t>(FRowBufferSize), 255);
  FWorkBuffer.assign(static_cast<size_t>(FWorkBufferSize), 0);
  FBounds = TRect{0, 0, GetWidth() - 1, GetHeight() - 1};
  if (ClearUndo && FUndo) FUndo->Clear();
}

// May be called repeatedly, as the descriptor is reset to -1. The file is not deleted here, but
// rows stored in it cannot be loaded until FRowFile is open again.
void TCRaster::CloseRowFile() {
  FRowQueue.ReleaseAll();
  if (FRowFile >= 0) ::close(FRowFile);
  FRowFile = -1;
  FRowFileOpen = false;
}

// ---------------------------------------------------------------------------
// Loading

int32_t TCRaster::ReadImage(const TRasterProgress& Progress) {
  if (FStatus != 1) return FStatus;
  const bool to_file = FInfo->FRowFileAllowed && !FitsInMemory();
  std::string row_file;
  if (to_file) {
    // A second attempt after a failed one starts with a fresh file.
    CloseRowFile();
    if (!FInfo->FRowFileName.empty()) ::unlink(FInfo->FRowFileName.c_str());
    FInfo->FRowFileName.clear();
    if (!TempFileName(row_file)) return kRasterIoError;
    FInfo->FRowFileName = row_file;
  }
  // Set ahead of reading and taken back to 1 on failure, which is what lets a second call get past
  // the status test at the top.
  FStatus = to_file ? 3 : 2;
  FImageKind = kRasterImageKind;
  // Packed bilevel rows stay as they are while the page's rows fit the
  // limit that grey and colour pages are held raw within.
  const bool keep_packed = GetBitCount() == 1 && !to_file &&
                           GetImageBytes() <= int64_t{FEngine.RasterSettings.MaxColorMB} * 1048576;
  const int32_t r = FInfo->ReadRowsInto(FRows, FEngine.RasterSettings.Pack8BitRows, row_file,
                                        Progress, keep_packed);
  if (r != 1) {
    FStatus = 1;
    return r;
  }
  if (FStatus == 2) {
    // Has to come before FillEmptyRows, which takes the number of bytes to store from FRowBytes.
    // The fill then whitens rows for which the decoder delivered nothing.
    FInfo->FRowBytes = static_cast<int32_t>(RowBytesAligned(GetWidth(), GetBitCount(), 32));
    FillEmptyRows(255);
  }
  // FRows keeps the top row first, so a bottom-up image is turned over once its rows are in place.
  if (!FInfo->FTopDown) FlipRows();
  if (FStatus == 3) {
    FRowFileName = row_file;
    // Opened read-only after the reader has finished with the path; LoadRowInto passes this
    // descriptor on for rows kept in the file.
    FRowFile = ::open(row_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (FRowFile < 0) {
      FStatus = 1;
      return kRasterIoError;
    }
    FRowFileOpen = true;
    // About 2,000,000 bytes' worth of the file's rows, at least 100.
    struct stat st {};
    const int64_t file_bytes = ::fstat(FRowFile, &st) == 0 ? st.st_size : 0;
    const int64_t height = GetHeight();
    // The starting value, the full height, stays in force when the file size is unknown or zero.
    // Otherwise 10000 rows in a file of 50000000 bytes give 10000 * 2000000 / 50000000 = 400
    // queued rows. The final min keeps a 60-row image at 60 despite the lower bound of 100.
    int64_t rows = height;
    if (file_bytes > 0)
      rows = std::max<int64_t>(100, RoundHalfEven64(static_cast<double>(height) * 2000000.0 /
                                                    static_cast<double>(file_bytes)));
    FRowQueue.Resize(static_cast<int32_t>(std::min(rows, height)));
  }
  // The result stays the reader's: pixels that cannot be made square (the
  // scaled image does not fit in memory) stay as they are.
  if (r > 0) MakeSquarePixels();
  return r;
}

int32_t TCRaster::MakeSquarePixels() {
  const int32_t x = FInfo->FXDpi, y = FInfo->FYDpi;
  // One missing resolution gives no factor to scale by: the pixels stay.
  if (x == y || x <= 0 || y <= 0 || FInfo->FFormatWord == kSignaturePcx) return 1;
  // Scaling towards the larger resolution means neither axis shrinks. At 200 x 100 dpi, sx is 1
  // and sy is 2, so a height of 1100 becomes about 2200.
  const int32_t dpi = std::max(x, y);
  const double sx = static_cast<double>(dpi) / x, sy = static_cast<double>(dpi) / y;
  const int32_t result =
      ScaleRasterTo(*this, ScaledExtent(sx, GetWidth()), ScaledExtent(sy, GetHeight()));
  if (result != 1) return result;
  // Written after the scaling succeeded, so a failure leaves the old resolutions in place. Equal
  // values also make a repeated call return at once.
  FInfo->FXDpi = FInfo->FYDpi = dpi;
  FInfo->SetDpi(dpi);
  return 1;
}

// ---------------------------------------------------------------------------
// Rows

int32_t TCRaster::RowCompressionFor(int32_t Requested) const {
  // Rows outside memory keep the coding they were written with, so the requested code is passed
  // through unchanged.
  if (FStatus != 2) return Requested;
  if (GetBitCount() == 8 && FEngine.RasterSettings.Pack8BitRows) return kCompPackBits;
  if (GetBitCount() == 1) return kCompBitRuns;
  return Requested;
}

void TCRaster::StoreRowFrom(const uint8_t* Buffer, int32_t ByteCount, int64_t FileOffset,
                            int32_t Row, int32_t Compression) {
  // A row outside the raster is ignored silently; callers get no sign that nothing was stored.
  if (Row < 0 || Row >= Count()) return;
  const int32_t code = RowCompressionFor(Compression);
  // PackBits rows hold the pixels without the padding: LoadRow expands
  // exactly that many bytes.
  if (code == kCompPackBits && FStatus == kRowInMemory)
    ByteCount = std::min(ByteCount, PackedRowBytes());
  // The coding is recorded per row, so rows stored before and after a change of Pack8BitRows can
  // coexist: loading goes by the row's own Compression.
  FRows[static_cast<size_t>(Row)]->Store(FWorkBuffer.data(), FWorkBuffer.size(), Buffer, ByteCount,
                                         FileOffset, Row, code, FStatus);
}

void TCRaster::StoreRow(int32_t Row) {
  // kCompNone is merely the request; RowCompressionFor can replace it with bit runs or PackBits.
  StoreRowFrom(FRowBuffer.data(), GetRowBytes(), 0, Row, kCompNone);
}

bool TCRaster::LoadRowInto(int32_t Row, uint8_t* Target, int32_t ByteCount) {
  if (Row < 0 || Row >= Count()) return false;
  const TCRow& row = *FRows[static_cast<size_t>(Row)];
  if (!row.Data && row.Storage != kRowInFile) {
    // A row never stored reads as the fill of empty rows.
    std::fill_n(Target, std::max(ByteCount, 0), uint8_t{255});
    // Counts as success, so an empty row is indistinguishable from a stored row of 255 bytes.
    return true;
  }
  int32_t bytes = ByteCount;
  // The request is cut to what StoreRowFrom packed. An 8-bit row 10 pixels wide asks for 12 padded
  // bytes but decodes 10, so the padding in Target should not be relied on.
  if (row.Compression == kCompPackBits) bytes = std::min(ByteCount, PackedRowBytes());
  return row.Load(Target, FWorkBuffer.data(), FWorkBuffer.size(), bytes, FRowFile);
}

int32_t TCRaster::PackedRowBytes() const {
  // Pixel bytes without alignment: a width of 10 gives 10 at 8 bits and 30 at 24 bits, where the
  // padded rows have 12 and 32.
  return GetBitCount() == 24 ? GetWidth() * 3 : GetWidth();
}

bool TCRaster::LoadRow(int32_t Row) {
  return LoadRowInto(Row, FRowBuffer.data(), GetRowBytes());
}

uint8_t* TCRaster::GetRowData(int32_t Row) {
  // Bilevel rows are excluded even when held packed, so their callers get an expanded copy.
  // Writing through a directly returned pointer changes the stored row, whereas changes made in
  // FRowBuffer need StoreRow to take effect.
  if (Row >= 0 && Row < Count() && GetBitCount() != 1) {
    TCRow& row = *FRows[static_cast<size_t>(Row)];
    if (row.Storage == kRowInMemory && row.Compression == kCompNone && row.Data)
      return row.Data.get();
  }
  // The result is not passed on. For a row outside the raster the buffer keeps its earlier
  // contents, so callers must stay within 0 .. Count() - 1.
  LoadRow(Row);
  return FRowBuffer.data();
}

TCRow* TCRaster::GetRow(int32_t Row) {
  // Tested first because std::clamp with bounds 0 and -1 is undefined.
  if (FRows.empty()) return nullptr;
  return FRows[static_cast<size_t>(std::clamp(Row, 0, Count() - 1))].get();
}

int32_t TCRaster::GetRowCompression(int32_t Row) {
  const TCRow* row = GetRow(Row);
  return row ? row->Compression : kCompNone;
}

void TCRaster::CodeBilevelRows(int32_t First, int32_t Last) {
  if (GetBitCount() != 1) return;
  First = std::max(First, 0);
  Last = std::min(Last, Count() - 1);
  // The pixels' bytes, as a load codes them (the padding bytes stay out).
  const int32_t bytes = static_cast<int32_t>(RowBytesAligned(GetWidth(), 1, 8));
  for (int32_t y = First; y <= Last; ++y)
    FRows[static_cast<size_t>(y)]->CodeAsBitRuns(FWorkBuffer.data(), FWorkBuffer.size(), bytes);
}

void TCRaster::FlipRows() {
  const int32_t n = Count();
  // Swaps row objects, not pixels. With 5 rows, 0 and 4 then 1 and 3 change places and row 2
  // stays.
  for (int32_t i = 0; i < n / 2; ++i) {
    auto& a = FRows[static_cast<size_t>(i)];
    auto& b = FRows[static_cast<size_t>(n - 1 - i)];
    // Exchanged before the pointers, so that each object carries the index of the position it
    // moves to.
    std::swap(a->RowIndex, b->RowIndex);
    std::swap(a, b);
  }
}

void TCRaster::FillEmptyRows(uint8_t Value) {
  const int32_t bytes = GetRowBytes();
  // Overwrites FRowBuffer, so a row being edited there has to be stored before this call.
  std::fill_n(FRowBuffer.begin(), std::min<size_t>(static_cast<size_t>(bytes), FRowBuffer.size()),
              Value);
  // Every empty row gets the same code: build it once, copy it after.
  const TCRow* first = nullptr;
  for (int32_t i = 0; i < Count(); ++i) {
    TCRow& row = *FRows[static_cast<size_t>(i)];
    // A row in the file has no Data either, but it is not empty and must not be replaced.
    if (row.Data || row.Storage == kRowInFile) continue;
    // The first empty row is coded through StoreRow and serves as the template. If it did not end
    // up in memory there are no bytes to clone, and the following rows are stored one by one.
    if (!first || first->Storage != kRowInMemory) {
      StoreRow(i);
      first = &row;
      continue;
    }
    // Every clone owns its bytes, so storing one row later leaves the others untouched. The 4
    // bytes beyond Length are allocated and copied as well, so the template's block must be at
    // least that long.
    row.Data = NewRowBytes(static_cast<size_t>(first->Length) + 4);
    std::memcpy(row.Data.get(), first->Data.get(), static_cast<size_t>(first->Length) + 4);
    row.Length = first->Length;
    row.Compression = first->Compression;
    row.Storage = first->Storage;
    row.FileOffset = 0;
    row.RowIndex = i;
  }
}

// ---------------------------------------------------------------------------
// Getters and setters

const std::string& TCRaster::GetFileName() const {
  return FInfo->FName;
}
void TCRaster::SetFileName(const std::string& Name) {
  FInfo->FName = Name;
}
const std::string& TCRaster::GetTempFileName() const {
  return FInfo->FRowFileName;
}
int32_t TCRaster::GetWidth() const {
  return FInfo->FWidth;
}
int32_t TCRaster::GetHeight() const {
  return FInfo->FHeight;
}
int32_t TCRaster::GetBitCount() const {
  return FInfo->FBitCount;
}
int32_t TCRaster::GetDpi() const {
  return FInfo->FDpi;
}
void TCRaster::SetDpi(int32_t Dpi) {
  FInfo->FDpi = Dpi;
}
RGBQUAD* TCRaster::GetPalette() {
  return FInfo->FColors;
}
RGBQUAD* TCRaster::GetPaletteEntry(int32_t Index) {
  return &FInfo->FColors[std::clamp(Index, 0, 255)];
}
const TLogPalette* TCRaster::GetPaletteHandle() const {
  return FInfo->FPalette.get();
}
int32_t TCRaster::GetBackgroundIndex() const {
  // For 24 bits, 255 is a channel byte that makes white when repeated, not a palette index.
  return GetBitCount() == 24 ? 255 : FInfo->FLightIndex;
}
int32_t TCRaster::GetRowBytes() const {
  return FInfo->FRowBytes;
}
uint32_t TCRaster::GetImageSize() const {
  return FInfo->FHeader->Header.biSizeImage;
}
int64_t TCRaster::GetImageBytes() const {
  // The product needs 64 bits: 128000 x 128000 pixels at 24 bits come to 49152000000 bytes.
  return RowBytesAligned(std::max(GetWidth(), 0), GetBitCount(), 32) * std::max(GetHeight(), 0);
}
bool TCRaster::IsMultiBit() const {
  return GetBitCount() > 1;
}

// True for the exact ramp, where entry i is (i, i, i) and a pixel's value is its brightness.
// IsGreyPalette is looser: it accepts greys in any order, such as an inverted ramp.
bool TCRaster::IsGrey8() const {
  if (GetBitCount() != 8) return false;
  for (int i = 0; i < 256; ++i)
    if (!PaletteEntryIs(FInfo->FColors, i, static_cast<BYTE>(i), static_cast<BYTE>(i),
                        static_cast<BYTE>(i)))
      return false;
  return true;
}

bool TCRaster::IsGreyPalette() const {
  if (GetBitCount() != 8) return false;
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& c = FInfo->FColors[i];
    if (c.rgbRed != c.rgbGreen || c.rgbGreen != c.rgbBlue) return false;
  }
  return true;
}

bool TCRaster::IsSmallFile() const {
  const int32_t code = FInfo->FCompressionCode;
  // JPEG and G4 files hold many pixels in few bytes, so their threshold is lower. A file of 300000
  // bytes is small when uncompressed but not as JPEG; a size equal to the limit is not small.
  const int64_t limit = (code == kCompJpegFile || code == kCompG4) ? 262144 : 1048576;
  return FInfo->FSize < limit;
}

int64_t TCRaster::GetStoredSize() {
  // Changes how bilevel rows are held, though not their pixels, which is why the method is not
  // const.
  CodeBilevelRows(0, Count() - 1);
  int64_t sum = 0;
  for (const auto& row : FRows) sum += row->Length;
  return sum;
}

int64_t TCRaster::CountBlackPixels() {
  const int32_t bits = GetBitCount();
  if (bits != 1 && bits != 8) return 0;
  const int32_t width = GetWidth();
  int64_t count = 0;
  for (int32_t y = 0; y < Count(); ++y) {
    if (bits == 1) {
      // An unreadable bilevel row adds nothing to the count instead of ending it. The loop
      // replaces the contents of FRowBuffer.
      if (!LoadRow(y)) continue;
      count += CountZeroBits(FRowBuffer.data(), width);
    } else {
      const uint8_t* row = GetRowData(y);
      // Compares the palette index, whatever colour entry 0 has, and stops at width so that
      // padding is left out.
      count += std::count(row, row + width, uint8_t{0});
    }
  }
  return count;
}

int32_t TCRaster::BlackPercent() {
  const double w = GetWidth(), h = GetHeight();
  if (w <= 0 || h <= 0) return 0;
  // Example: 50000 black pixels in 1000 x 2000 give 50 * 100 / 2000 = 2.5, which rounds to 2; 3.5
  // would give 4.
  return RoundHalfEven(static_cast<double>(CountBlackPixels()) / w * 100.0 / h);
}

double TCRaster::AreaSquareMetres(bool AtLeastA4, int32_t DefaultDpi) const {
  const int32_t d = GetDpi() > 0 ? GetDpi() : DefaultDpi;
  double area = 0.0;
  // 0.0254 metres are one inch. A page of 2480 x 3508 pixels at 300 dpi gives about 0.0624, which
  // AtLeastA4 raises to 0.0625. With no usable resolution the area is 0, or that minimum.
  if (d > 0) area = (GetWidth() * 0.0254 / d) * (GetHeight() * 0.0254 / d);
  if (AtLeastA4) area = std::max(area, 0.0625);
  return area;
}

bool TCRaster::FitsInMemory() const {
  // The qualifier is needed because the member hides the free function. Although const, the call
  // updates the engine's LastImageSize.
  return ::FitsInMemory(FEngine, GetBitCount(), GetImageBytes(), FInfo->FSize);
}

void TCRaster::SetPartRaster(std::unique_ptr<TCRaster> Part, int32_t Dx, int32_t Dy) {
  // Destroys a part attached before, so pointers to it end here.
  FPartRaster = std::move(Part);
  if (!FPartRaster) {
    FPartRect = TRect{0, 0, 1, 1};
    return;
  }
  const TRect& b = FPartRaster->FBounds;
  // Inclusive corners: a part of 100 x 50 pixels moved by (10, 20) covers (10, 20, 109, 69).
  FPartRect = TRect{b.left + Dx, b.top + Dy, b.right + Dx, b.bottom + Dy};
  if (ScreenBitsPerPixel(FEngine) <= 8) {
    // A palette screen shows one palette: the part takes this raster's.
    std::memcpy(FPartRaster->FInfo->FColors, FInfo->FColors, sizeof(THeaderBlock::Colors));
  }
}

void TCRaster::FreePartRaster() {
  SetPartRaster(nullptr, 0, 0);
}

// ---------------------------------------------------------------------------
// Free functions

int32_t ReplaceRasterContent(TCRaster& Raster, TCRaster& Source) {
  // Raster and Source must be different objects, because the raster's own rows are freed before
  // Source's are taken.
  if (Source.FStatus != 2) return Source.FStatus;
  // Rows of the file (status 3) go with their objects; the file itself stays
  // open, since undo steps may still refer to its rows.
  Raster.FreeRows();
  Raster.FRows = std::move(Source.FRows);
  // A moved-from vector has no guaranteed contents; this makes Source definitely empty and clears
  // its queues.
  Source.FreeRows();
  Raster.FStatus = 2;
  Raster.FImageKind = Source.FImageKind;
  Raster.FInfo->SetSize(Source.GetWidth(), Source.GetHeight());
  if (Source.GetBitCount() != Raster.GetBitCount()) Raster.FInfo->SetBitCount(Source.GetBitCount());
  // Follows the new size and depth, from which the buffers and FBounds are computed. No palette or
  // resolution is copied from Source.
  Raster.AllocBuffers(true);
  return 1;
}

bool FitsInMemory(TRasterEngine& Engine, int32_t BitCount, int64_t ImageSize, int64_t FileSize) {
  // Recorded before any test, so bilevel and refused images update it too.
  Engine.LastImageSize = ImageSize;
  if (BitCount == 1) return true;
  // The limit in bytes, in 64 bits: 2048 MB and more must not wrap.
  const int64_t limit = int64_t{Engine.RasterSettings.MaxColorMB} * 1048576;
  if (ImageSize <= limit) return true;
  // The file size serves as a measure of how well the pixels pack: with a limit of 100 MB, a 300
  // MB 8-bit image from a 40 MB file is accepted.
  return Engine.RasterSettings.Pack8BitRows && BitCount == 8 && FileSize <= limit;
}

void SetBitSpan(uint8_t* Row, int32_t X0, int32_t X1, uint8_t Value) {
  // The left edge is clipped but the right is not, so the caller must keep X1 inside the row. A
  // span entirely left of column 0 ends at the next test.
  X0 = std::max(X0, 0);
  if (X1 < X0) return;
  const int32_t b0 = X0 >> 3, b1 = X1 >> 3;
  // m0 covers X0 to the end of its byte, m1 the start of its byte to X1. For columns 3..12 they
  // are 0x1F in byte 0 and 0xF8 in byte 1.
  const uint8_t m0 = static_cast<uint8_t>(0xFFu >> (X0 & 7));
  const uint8_t m1 = static_cast<uint8_t>(0xFFu << (7 - (X1 & 7)));
  auto apply = [&](uint8_t& byte, uint8_t mask) {
    byte = Value == 0 ? static_cast<uint8_t>(byte & ~mask) : static_cast<uint8_t>(byte | mask);
  };
  if (b0 == b1) {
    // With both edges in one byte the masks are intersected: columns 2..5 give 0x3F & 0xFC = 0x3C.
    apply(Row[b0], static_cast<uint8_t>(m0 & m1));
    return;
  }
  apply(Row[b0], m0);
  // Value is written unchanged here, so a uniform span needs 0 or 255; the edge bytes treat any
  // non-zero value as white.
  if (b1 > b0 + 1) std::memset(Row + b0 + 1, Value, static_cast<size_t>(b1 - b0 - 1));
  apply(Row[b1], m1);
}

int32_t MonoRowFromTable(uint8_t* Target, const uint8_t* Source, int32_t Count,
                         const uint8_t* Table) {
  // Bits are cleared and never set, so the target's earlier contents matter. Pixel 10 is byte 1,
  // bit 0x80 >> 2 = 0x20, and is cleared with 0xDF.
  for (int32_t i = 0; i < Count; ++i)
    if (Table[Source[i]]) Target[i >> 3] &= static_cast<uint8_t>(~(0x80u >> (i & 7)));
  return Count;
}
