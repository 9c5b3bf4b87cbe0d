/*
 * Turns a raster into a packed bitmap in one movable global block (40-byte header, colour table,
 * rows bottom up), and tells the bit count of such a block and whether it is a plain grey one. The
 * grey check first asks for the bit count, which also proves that a whole header is there, and
 * only then reads the header and palette itself.
 */
#include "convert/dib_export.h"

#include <cstring>
#include <memory>

#include "platform/win/global_memory.h"
#include "rasterctl/pixels/bitmap_header.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

// Locks a block for a scope.
class TLockedBlock {
 public:
  // Data stays null and Size 0 for a null block or a failed lock; the destructor unlocks only what
  // was locked.
  explicit TLockedBlock(HGLOBAL Block) : block_(Block) {
    if (block_) data_ = static_cast<uint8_t*>(GlobalLock(block_));
    if (data_) size_ = static_cast<int64_t>(GlobalSize(block_));
  }
  ~TLockedBlock() {
    if (data_) GlobalUnlock(block_);
  }
  TLockedBlock(const TLockedBlock&) = delete;
  TLockedBlock& operator=(const TLockedBlock&) = delete;
  uint8_t* Data() const { return data_; }
  int64_t Size() const { return size_; }

 private:
  HGLOBAL block_;
  uint8_t* data_ = nullptr;
  int64_t size_ = 0;
};

}  // namespace

// Up to 8 bits a table of four-byte colours follows the header: 48 bytes for 1 bit, 104 for 4,
// 1064 for 8.
int64_t DibHeaderBytes(int32_t Bits) {
  if (Bits >= 16) return 40;
  return 40 + 4 * (int64_t{1} << Bits);
}

HGLOBAL CopyToGlobalDib(TCRaster& Raster) {
  const int32_t bits = Raster.GetBitCount();
  const int32_t width = Raster.GetWidth();
  const int32_t height = Raster.GetHeight();
  if (width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
    return nullptr;
  // Rows are padded to four bytes: 10 pixels at 24 bits take 32 bytes, not 30. The 64-bit sums
  // keep large sizes from overflowing before the limit check.
  const int64_t row_bytes = (static_cast<int64_t>(width) * bits + 31) / 32 * 4;
  const int64_t image_bytes = row_bytes * height;
  const int64_t header_bytes = DibHeaderBytes(bits);
  const int64_t limit = static_cast<int64_t>(Raster.FEngine.RasterSettings.MaxColorMB) * 1048576;
  if (header_bytes + image_bytes >= limit) return nullptr;

  HGLOBAL block =
      GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(header_bytes + image_bytes));
  if (!block) return nullptr;
  auto* base = static_cast<uint8_t*>(GlobalLock(block));
  if (!base) {
    GlobalFree(block);
    return nullptr;
  }
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = 0;
  h.biSizeImage = static_cast<DWORD>(image_bytes);
  const int32_t ppm = DpiToPelsPerMeter(Raster.GetDpi());
  h.biXPelsPerMeter = ppm;
  h.biYPelsPerMeter = ppm;
  std::memcpy(base, &h, sizeof h);
  if (header_bytes > 40)
    std::memcpy(base + 40, Raster.GetPalette(), static_cast<size_t>(header_bytes - 40));
  uint8_t* rows = base + header_bytes;
  bool ok = true;
  for (int32_t y = 0; y < height; ++y) {
    // The last row of the raster is the first of the bitmap.
    uint8_t* target = rows + static_cast<int64_t>(height - 1 - y) * row_bytes;
    // A failed row does not end the loop, but the whole block is then freed, so no partial bitmap
    // gets out.
    if (!Raster.LoadRowInto(y, target, static_cast<int32_t>(row_bytes))) ok = false;
  }
  GlobalUnlock(block);
  if (!ok) {
    GlobalFree(block);
    return nullptr;
  }
  // The caller owns the unlocked block and must free it or hand it on.
  return block;
}

int32_t DibBitCount(TRasterEngine& Engine, HGLOBAL Dib) {
  if (!Dib) return 1;
  {
    TLockedBlock locked(Dib);
    if (!locked.Data() || locked.Size() < 40) return 1;
    BITMAPINFOHEADER h{};
    std::memcpy(&h, locked.Data(), sizeof h);
    if (h.biSize != 40) return 1;
  }
  const std::unique_ptr<TFileInfo> info = TFileInfo::CreateFromFile(Engine, {}, false, Dib, 0);
  return info->FBitCount;
}

// Gives -1 for grey and 0 otherwise.
int32_t DibIsGrey(TRasterEngine& Engine, HGLOBAL Dib) {
  if (DibBitCount(Engine, Dib) != 8) return 0;
  TLockedBlock locked(Dib);
  if (!locked.Data()) return 0;
  BITMAPINFOHEADER h{};
  std::memcpy(&h, locked.Data(), sizeof h);
  // Only an 8-bit header describes a palette of 8-bit indices (a 4-bit
  // bitmap also counts as 8 bits but has 16 colours).
  if (h.biBitCount != 8) return 0;
  const int64_t colours = h.biClrUsed == 0 ? 256 : h.biClrUsed;
  if (colours != 256) return 0;
  if (40 + 4 * colours > locked.Size()) return 0;
  const uint8_t* palette = locked.Data() + 40;
  // Entry i must hold i in its first three bytes, so an inverted ramp is not grey; the fourth byte
  // is ignored.
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = palette + 4 * i;
    if (entry[0] != i || entry[1] != i || entry[2] != i) return 0;
  }
  return -1;
}
