/*
 * Sets up an image description with valid defaults, converts its resolution to dpi, and checks the
 * delivered size and bit count once a scanner has filled it in.
 */
#include "rasterctl/formats/raster_info.h"

#include <cstring>

#include "rasterctl/core/raster_status.h"

TRasterInfo::TRasterInfo()
    : FStripOffsets(1, 0), FStripByteCounts(1, 0), FHeader(std::make_unique<THeaderBlock>()) {
  // The fill must come first, since the palette and header calls write over it.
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
  // A status set earlier by a scanner is kept; otherwise the first failing check decides.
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
