/*
 * Smooths isolated specks out of an 8-bit bitmap directly in its global memory block.
 * FilterDibGrey locks the block, checks size and bit count, lays a TDibGreyView over the bytes and
 * passes it to FilterGreyFine. The view owns nothing and points into the block, so it may be used
 * only between the lock and the unlock. A view whose header is refused stays invalid and the
 * filter then returns at once.
 */
#include "convert/grey_dib_filter.h"

#include <algorithm>
#include <cstring>

#include "platform/win/global_memory.h"

TDibGreyView::TDibGreyView(uint8_t* Base, int64_t BlockSize) {
  if (!Base || BlockSize < 40) return;
  BITMAPINFOHEADER h{};
  std::memcpy(&h, Base, sizeof h);
  if (h.biBitCount != 8 || h.biSize < 40 || h.biWidth <= 0 || h.biHeight <= 0) return;
  // A full palette puts the pixels at 40 + 4 * 256 = 1064.
  const int64_t colours = h.biClrUsed == 0 ? 256 : std::min<int64_t>(h.biClrUsed, 256);
  const int64_t start = static_cast<int64_t>(h.biSize) + 4 * colours;
  if (start > BlockSize) return;
  width_ = h.biWidth;
  height_ = h.biHeight;
  row_bytes_ = (static_cast<int64_t>(width_) + 3) / 4 * 4;
  pixels_ = Base + start;
  pixel_bytes_ = BlockSize - start;
  valid_ = true;
}

uint8_t* TDibGreyView::DibGreyPixelAt(int32_t x, int32_t y) const {
  if (!valid_ || x < 0 || x >= width_ || y < 0 || y >= height_) return nullptr;
  // Row 0 is the top of the image but is stored last; row height - 1 starts at offset 0.
  const int64_t row_start = static_cast<int64_t>(height_ - 1 - y) * row_bytes_;
  // The whole padded row must fit, so a pointer to x = 0 serves for the entire row.
  if (row_start + row_bytes_ > pixel_bytes_) return nullptr;
  return pixels_ + row_start + x;
}

int32_t TDibGreyView::FirstHeldRow() const {
  if (!valid_ || row_bytes_ <= 0) return height_;
  // With 10 rows of 8 bytes and 50 bytes held, 6 rows fit and the first is row 4.
  const int64_t held = std::min<int64_t>(pixel_bytes_ / row_bytes_, height_);
  return static_cast<int32_t>(height_ - held);
}

void FilterGreyFine(const TDibGreyView& View, int32_t Mode, int32_t Threshold) {
  const int32_t w = View.Width();
  const int32_t h = View.Height();
  if (!View.Valid() || w < 3 || h < 3) return;
  const bool dark_test = Mode <= 0;
  const bool light_test = Mode >= 0;
  const int t = Threshold;
  // Only the rows the block holds are visited: a header may claim far more
  // rows than the block has.
  for (int32_t y = std::max(1, View.FirstHeldRow() + 1); y + 1 < h; ++y) {
    uint8_t* above = View.DibGreyPixelAt(0, y - 1);
    uint8_t* row = View.DibGreyPixelAt(0, y);
    uint8_t* below = View.DibGreyPixelAt(0, y + 1);
    if (!above || !row || !below) continue;
    for (int32_t x = 1; x + 1 < w; ++x) {
      // The row above and the left neighbour already hold filtered values, so the scan order
      // affects the result.
      const int c = row[x];
      const int nw = above[x - 1], n = above[x], ne = above[x + 1];
      const int wv = row[x - 1], e = row[x + 1];
      const int sw = below[x - 1], s = below[x], se = below[x + 1];
      if (dark_test) {
        const int lighter = c + t;
        const int count = (nw >= lighter) + (n >= lighter) + (ne >= lighter) + (wv >= lighter) +
                          (e >= lighter) + (sw >= lighter) + (s >= lighter) + (se >= lighter);
        if (count >= 7) {
          row[x] = static_cast<uint8_t>(std::max(std::max(n, wv), std::max(e, s)));
          // c is stale once the pixel has been replaced, so the light test is skipped.
          continue;
        }
      }
      if (light_test) {
        // As an int this may fall below 0 (10 - 16 = -6); no neighbour then counts.
        const int darker = c - t;
        const int count = (nw <= darker) + (n <= darker) + (ne <= darker) + (wv <= darker) +
                          (e <= darker) + (sw <= darker) + (s <= darker) + (se <= darker);
        if (count >= 6) row[x] = static_cast<uint8_t>(std::min(std::min(n, wv), std::min(e, s)));
      }
    }
  }
}

int32_t FilterDibGrey(HGLOBAL Dib, const std::string& FilterName) {
  if (!Dib) return -1;
  auto* base = static_cast<uint8_t*>(GlobalLock(Dib));
  if (!base) return -1;
  const int64_t size = static_cast<int64_t>(GlobalSize(Dib));
  BITMAPINFOHEADER h{};
  if (size >= 40) std::memcpy(&h, base, sizeof h);
  if (size < 40 || h.biBitCount != 8) {
    GlobalUnlock(Dib);
    return -1;
  }
  std::string name = FilterName;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (name == "filterfein") FilterGreyFine(TDibGreyView(base, size), 0, 16);
  GlobalUnlock(Dib);
  return 1;
}
