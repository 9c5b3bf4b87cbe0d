/*
 * Describes a JPEG file and later decodes its rows, both through the JPEG binding. ScanJpegFile
 * must fill the description first, because DecodeJpegImage decodes the file again and accepts only
 * a block that matches the described size and depth. Grey images get their palette during the
 * scan, 8-bit colour images only with their rows.
 */
#include "rasterctl/formats/jpeg_reader.h"

#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/colour_tables.h"
#include "rasterctl/formats/scan_limits.h"
#include "rasterctl/pixels/palettes.h"

namespace {

// Pixels per metre from a JFIF density.
int32_t DensityToPelsPerMeter(int32_t unit, int32_t density) {
  if (density <= 0) return 0;
  if (unit == 1) return DpiToPelsPerMeter(density);
  // Unit 2 is dots per centimetre, so 118 gives 11800. The product is formed in 64 bits and capped
  // at INT32_MAX.
  if (unit == 2) return static_cast<int32_t>(std::min<int64_t>(int64_t{density} * 100, INT32_MAX));
  return 0;
}

}  // namespace

void ScanJpegFile(const std::string& FileName, TRasterInfo& info) {
  info.FCompression = kCompJpegFile;
  info.FDecodable = true;
  JpegParams params;
  DecompressJPG(FileName.c_str(), &params, 0);
  info.SetWidth(HeaderSize(params.Width));
  info.SetHeight(HeaderSize(params.Height));
  info.FBitsPerPixel = params.Bits;
  // Deeper files are delivered as 24 bits, while FBitsPerPixel keeps the file's depth for the
  // check in DecodeJpegImage.
  info.SetBitCount(std::min(24, params.Bits));
  info.FGrey = params.Grey != 0;
  info.SetPelsPerMeter(DensityToPelsPerMeter(params.DensityUnit, params.XDensity),
                       DensityToPelsPerMeter(params.DensityUnit, params.YDensity));
  if (info.FGrey) SetGreyPalette(*info.FHeader, true, 256);
  info.FStripOffsets[0] = 0;
  info.FStripByteCounts[0] = 2147483647;
  // The range check comes first so that the product is formed only from usable sizes; 768 leaves
  // room for a palette of 256 RGB entries.
  if (SizeInRange(info) &&
      RowBytesAligned(info.Width(), std::max(params.Bits, 1), 8) * info.Height() + 768 >
          kMaxWholeImageBytes)
    SetImageStatus(info, kRasterOutOfMemory);
}

bool DecodeJpegImage(const std::string& FileName, TRasterInfo* info, TDecodeBuffer& Out) {
  if (!ImageCanBeDecoded(info, Out)) return false;
  JpegParams params;
  bool data_ended = false;
  HGLOBAL block =
      DecompressJPG(FileName.c_str(), &params, info->Width() + info->Height(), &data_ended);
  // The rows must be the ones the description promises.
  const int64_t rows_bytes = info->FFileRowBytes * info->Height();
  if (!TakeDecodedImage(block,
                        block && params.Width == info->Width() && params.Height == info->Height() &&
                            params.Bits == info->FBitsPerPixel &&
                            static_cast<int64_t>(GlobalSize(block)) >= rows_bytes,
                        Out))
    return false;
  // A file cut short gives the rows that were there, and is damaged.
  if (data_ended) Out.NoteDamage(kRasterUnusualTiff);
  // An 8-bit colour image brings its palette after the rows.
  if (!info->FGrey && info->BitCount() == 8 && Out.Size() >= rows_bytes + 768) {
    ReadPcxPalette(Out.Data() + rows_bytes, 768, 256, info->Colors());
    // The handle must follow the colours just read, as the scan had none for this image.
    ReplacePaletteHandle(info->FPalette, info->Colors(), 256, info->FLightIndex);
  }
  return true;
}
