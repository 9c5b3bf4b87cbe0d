#include "rasterctl/pixels/bitmap_header.h"

#include "rasterctl/core/numbers.h"

int32_t DpiToPelsPerMeter(double dpi) {
  return RoundHalfEven(dpi * 100 / 2.54);
}

int32_t PelsPerMeterToDpi(double ppm) {
  return RoundHalfEven(ppm * 0.0254);
}

void SetBitmapInfoHeader(BITMAPINFOHEADER& h, int32_t width, int32_t height, int32_t bit_count,
                         double x_dpi, double y_dpi) {
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bit_count);
  h.biCompression = BI_RGB;
  // The size is that of the bit count the header states. Rows of up to
  // 2^31 pixels of up to 65535 bits stay far inside 64 bits, but their
  // product with 2^31 rows does not: the rows are compared with the limit
  // before they are multiplied.
  constexpr int64_t kLimit = 2147483647;
  const int64_t rows = height < 0 ? -int64_t{height} : int64_t{height};
  const int64_t row_bytes = RowBytesAligned(width < 0 ? 0 : width, h.biBitCount, 32);
  const bool fits = row_bytes == 0 || rows <= kLimit / row_bytes;
  h.biSizeImage = fits ? static_cast<DWORD>(rows * row_bytes) : static_cast<DWORD>(kLimit);
  h.biXPelsPerMeter = DpiToPelsPerMeter(x_dpi);
  h.biYPelsPerMeter = DpiToPelsPerMeter(y_dpi);
  h.biClrUsed = 0;
  h.biClrImportant = 0;
}

void SetBitmapInfoHeaderDpi(BITMAPINFOHEADER& h, int32_t width, int32_t height, int32_t bit_count,
                            double dpi) {
  SetBitmapInfoHeader(h, width, height, bit_count, dpi, dpi);
}
