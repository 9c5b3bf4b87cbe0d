// Bitmap headers: THeaderBlock, the 1064-byte header block in which the
// raster components keep an image's header and palette (a BITMAPINFOHEADER
// followed by 256 RGBQUAD colours), the dpi rule and the header setters.
// The palettes are in palettes.h.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

struct THeaderBlock {
  BITMAPINFOHEADER Header;
  RGBQUAD Colors[256];
};
static_assert(sizeof(THeaderBlock) == 1064);
constexpr size_t kHeaderColors = 40;  // byte offset of the colours

// The dpi rule of the engine: pixels per metre = round(dpi * 100 / 2.54),
// dpi = round(pixels per metre * 0.0254), halves to even.
int32_t DpiToPelsPerMeter(double dpi);
int32_t PelsPerMeterToDpi(double pels_per_meter);

void SetBitmapInfoHeader(BITMAPINFOHEADER& header, int32_t width, int32_t height, int32_t bit_count,
                         double x_dpi, double y_dpi);
void SetBitmapInfoHeaderDpi(BITMAPINFOHEADER& header, int32_t width, int32_t height,
                            int32_t bit_count, double dpi);
