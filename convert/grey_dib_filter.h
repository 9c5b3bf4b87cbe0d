// The grey filters of 8-bit bitmaps held in global memory: FilterDibGrey
// runs a named filter in place ("filterfein", the fine filter against
// isolated dark and light specks, and "ahe", which leaves the bitmap as it
// is), through TDibGreyView, the pixel accessor of one locked bitmap.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win_types.h"

// The pixels of one locked 8-bit bitmap: the rows start after the header
// and the palette that biClrUsed gives (256 entries when it is 0), and only
// rows that end inside the block are reachable.
class TDibGreyView {
 public:
  // Base and BlockSize of a locked block; Valid() tells whether the header
  // describes a bottom-up 8-bit bitmap whose header and palette lie in the
  // block.
  TDibGreyView(uint8_t* Base, int64_t BlockSize);
  bool Valid() const { return valid_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // The address of pixel x of row y (counted from the top of the image), or
  // null when it lies outside the image or its row does not end within the
  // block.
  uint8_t* DibGreyPixelAt(int32_t x, int32_t y) const;
  // The first row (from the top) whose pixels all lie in the block: the
  // rows are stored from the bottom up, so a block cut short holds only the
  // lower rows. Height() when it holds none.
  int32_t FirstHeldRow() const;

 private:
  bool valid_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int64_t row_bytes_ = 0;
  uint8_t* pixels_ = nullptr;
  int64_t pixel_bytes_ = 0;
};

// The fine filter over the view: Mode 0 runs the dark- and the light-speck
// test, a positive mode only the light one, a negative only the dark one.
// A pixel with at least 7 of its 8 neighbours at least Threshold lighter
// becomes the lightest of its four direct neighbours; one with at least 6
// neighbours at least Threshold darker becomes the darkest of them. The
// image changes during the scan; the outer rows and columns stay.
void FilterGreyFine(const TDibGreyView& View, int32_t Mode, int32_t Threshold);

// -1 for a null handle, a block that cannot be locked or a bitmap that is
// not 8-bit; else 1 after the named filter ran (names compared without
// regard to case; an unknown name changes nothing). A top-down bitmap, or
// one whose palette does not fit the block, stays unchanged.
int32_t FilterDibGrey(HGLOBAL Dib, const std::string& FilterName);
