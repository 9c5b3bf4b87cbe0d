// GreyImageProcessor, the processing of scanned grey pages on intake: a
// CDib that normalises its brightness in five passes and reduces it to
// black and white by blockwise error diffusion, with the statistics of its
// last pass (minimum, maximum, mean).
//
// Only 8-bit bitmaps (one byte per pixel) are processed; bitmaps of any
// other depth, and empty ones, are left as they are.
#pragma once

#include "mero/services/dib.h"

class GreyImageProcessor : public CDib {
 public:
  GreyImageProcessor() = default;
  explicit GreyImageProcessor(HGLOBAL dib) : CDib(dib) {}
  ~GreyImageProcessor() override;

  // Stretches the brightness: four tone maps that put the mean at 178, 177,
  // 177 and 177 grey levels above the minimum, then the stretch of the
  // range to 0..255. Leaves the statistics invalid.
  void NormalizeBrightness();
  // Every sample becomes 0 or 255: blocks of the block size, each with the
  // threshold halfway between minimum and mean of the block widened by two
  // block sizes on each side, and 16/45 of each error passed on.
  void Binarize();

  // --- Building blocks ---

  // Minimum, maximum and mean over the columns x0..x1-1 and rows y0..y1-1
  // (cut to the image); marks the statistics valid.
  void WindowStatistics(int x0, int y0, int x1, int y1);
  // The statistics of the whole image, unless they are still valid.
  void ImageStatistics();
  // Every sample v of the rectangle becomes clamp(trunc(v * factor) + offset).
  void ToneMap(double factor, int offset, int x0, int y0, int x1, int y1);
  // Maps minimum..maximum to 0..255 (nothing when the range is 0 or 255).
  void StretchToFullRange();
  // Error diffusion of one block, its threshold from the block widened by
  // the margins.
  void DiffuseBlock(int x0, int y0, int x1, int y1, int marginX, int marginY);

  // 8 bits per pixel and at least one pixel.
  bool CanProcess() const;

  int m_nBlockSize = 60;
  int m_nMaximum = 255;
  int m_nMinimum = 0;
  double m_dMean = 128.0;
  bool m_bStatisticsValid = false;
};
