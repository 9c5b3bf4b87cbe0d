#include "rasterctl/formats/jbig2_reader.h"

#include <algorithm>

#include "rasterctl/codecs/jbig2_binding.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/scan_limits.h"

void ScanJbig2File(const std::string& FileName, TRasterInfo& info, TDecodeBuffer& Out) {
  info.FCompression = kCompJbig2;
  info.FDecodable = true;
  // The decoder delivers rows in the engine's bilevel form already (1 =
  // white), so they are taken as they are.
  info.FInverted = false;
  Jbig2PageRecord page;
  int32_t status = 1;
  HGLOBAL block = DecompressJB2(FileName.c_str(), &page, 1, &status);
  // A damaged page keeps the rows decoded before the damage; reading them
  // reports the damage.
  info.FDamaged = block && status != 1;
  const int64_t needed = RowBytesAligned(std::max(page.Width, 0), 1, 8) * std::max(page.Height, 0);
  if (block && static_cast<int64_t>(GlobalSize(block)) < needed) {
    GlobalFree(block);
    block = nullptr;
    page = Jbig2PageRecord{};
  }
  // The page stays decoded until the rows are read.
  Out.Keep(block);
  info.SetWidth(HeaderSize(page.Width));
  info.SetHeight(HeaderSize(page.Height));
  info.FBitsPerPixel = 1;
  info.SetBitCount(1);
  info.SetPelsPerMeter(0, 0);
  info.FStripOffsets[0] = 0;
  info.FStripByteCounts[0] = 2147483647;
}

bool DecodeJbig2Image(const std::string& FileName, const TRasterInfo* info, TDecodeBuffer& Out) {
  if (!ImageCanBeDecoded(info, Out)) return false;
  // The block of the scan, unless it was released since.
  HGLOBAL block = Out.TakeKept();
  Jbig2PageRecord page{info->Width(), info->Height()};
  if (!block) block = DecompressJB2(FileName.c_str(), &page, 1);
  const int64_t needed = info->FFileRowBytes * info->Height();
  return TakeDecodedImage(block,
                          block && page.Width == info->Width() && page.Height == info->Height() &&
                              static_cast<int64_t>(GlobalSize(block)) >= needed,
                          Out);
}
