/*
 * Brightens 8-bit grey images and turns them into pure black and white, working in place on the
 * rows of the bitmap. NormalizeBrightness alternates measuring and tone mapping, then stretches
 * the result; Binarize walks the image in blocks and lets DiffuseBlock measure, threshold and
 * spread the error. They share the statistics members, which WindowStatistics fills and marks
 * valid and which the methods that change samples mark invalid again. NormalizeBrightness and
 * Binarize check CanProcess themselves; the building blocks do not, so a direct caller must do it.
 */
#include "mero/panes/grey_image_processor.h"

#include <algorithm>
#include <array>

namespace {

using TTable = std::array<BYTE, 256>;

int ClampSample(int v) {
  return std::clamp(v, 0, 255);
}

}  // namespace

GreyImageProcessor::~GreyImageProcessor() = default;

bool GreyImageProcessor::CanProcess() const {
  return IsValid() && BitCount() == 8 && Width() > 0 && Height() > 0;
}

void GreyImageProcessor::WindowStatistics(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, Width());
  y1 = std::min(y1, Height());
  // Start values are reversed so that the first sample replaces both; an empty window keeps 255
  // and 0 and gets a mean of 0.
  int minimum = 255, maximum = 0;
  // Sums of 8-bit samples fit 64 bits for any image the DIB can hold.
  long long sum = 0;
  for (int y = y0; y < y1; ++y) {
    const BYTE* row = Row(y);
    for (int x = x0; x < x1; ++x) {
      const int v = row[x];
      sum += v;
      maximum = std::max(maximum, v);
      minimum = std::min(minimum, v);
    }
  }
  m_nMinimum = minimum;
  m_nMaximum = maximum;
  // Both sides are held at 0 or more, since two negative ones would multiply to a positive count.
  const long long count = static_cast<long long>(std::max(x1 - x0, 0)) * std::max(y1 - y0, 0);
  m_dMean = count > 0 ? static_cast<double>(sum) / static_cast<double>(count) : 0.0;
  m_bStatisticsValid = true;
}

void GreyImageProcessor::ImageStatistics() {
  if (m_bStatisticsValid) return;
  WindowStatistics(0, 0, Width(), Height());
}

void GreyImageProcessor::ToneMap(double factor, int offset, int x0, int y0, int x1, int y1) {
  TTable table{};
  // The offset is added after scaling and truncation, so it is not scaled itself; clamping keeps
  // the sum within a byte.
  for (int i = 0; i < 256; ++i)
    table[static_cast<size_t>(i)] =
        static_cast<BYTE>(ClampSample(static_cast<int>(i * factor) + offset));
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, Width());
  y1 = std::min(y1, Height());
  for (int y = y0; y < y1; ++y) {
    BYTE* row = Row(y);
    for (int x = x0; x < x1; ++x) row[x] = table[row[x]];
  }
  m_bStatisticsValid = false;
}

void GreyImageProcessor::StretchToFullRange() {
  ImageStatistics();
  const int range = m_nMaximum - m_nMinimum;
  // A flat image has range 0 and would divide by zero below; an empty window gives a negative
  // range.
  if (range == 255 || range <= 0) return;
  TTable table{};
  for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<BYTE>(i);
  // With minimum 50 and maximum 150, a sample of 75 becomes 25 / 100 * 255 = 63.75, cut to 63.
  for (int i = m_nMinimum; i <= m_nMaximum; ++i)
    table[static_cast<size_t>(i)] = static_cast<BYTE>(
        std::min(static_cast<int>(static_cast<double>(i - m_nMinimum) / range * 255.0), 255));
  for (int y = 0; y < Height(); ++y) {
    BYTE* row = Row(y);
    for (int x = 0; x < Width(); ++x) row[x] = table[row[x]];
  }
  m_bStatisticsValid = false;
}

void GreyImageProcessor::NormalizeBrightness() {
  if (!CanProcess()) return;
  for (int pass = 0; pass < 4; ++pass) {
    // Measured afresh in each pass, because the tone map before it changed the samples.
    WindowStatistics(0, 0, Width(), Height());
    // With minimum 20 and mean 109 the spread is 89 and the first factor 2.0: the mean goes to 218
    // - 20 = 198, the minimum to 40 - 20 = 20, which is 178 apart unless clamping steps in. A flat
    // image has spread 0 and is skipped.
    const double spread = m_dMean - m_nMinimum;
    if (spread != 0.0)
      ToneMap((pass == 0 ? 178.0 : 177.0) / spread, -m_nMinimum, 0, 0, Width(), Height());
  }
  StretchToFullRange();
  m_bStatisticsValid = false;
}

void GreyImageProcessor::DiffuseBlock(int x0, int y0, int x1, int y1, int marginX, int marginY) {
  // One entry per possible error from -255 to 255, stored at error + 255.
  std::array<int, 511> t7{}, t1{}, t5{}, t3{};
  for (int err = -255; err <= 255; ++err) {
    const size_t i = static_cast<size_t>(err + 255);
    t7[i] = static_cast<int>(err * 7.0 / 45.0);
    t1[i] = static_cast<int>(err * 1.0 / 45.0);
    t5[i] = static_cast<int>(err * 5.0 / 45.0);
    t3[i] = static_cast<int>(err * 3.0 / 45.0);
  }
  const int w = Width(), h = Height();
  // The window can reach into blocks above and to the left that are already black and white, so
  // their samples count towards this threshold too.
  WindowStatistics(std::max(x0 - marginX, 0), std::max(y0 - marginY, 0), std::min(x1 + marginX, w),
                   std::min(y1 + marginY, h));
  // Halfway between the window's minimum and its mean; a sample of 0 is
  // black even where the window is black through (its threshold would be
  // 0, and nothing lies below it).
  const int threshold = std::max(static_cast<int>(m_dMean - (m_dMean - m_nMinimum) / 2.0), 1);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, w);
  y1 = std::min(y1, h);
  for (int y = y0; y < y1; ++y) {
    BYTE* row = Row(y);
    BYTE* below = y + 1 < h ? Row(y + 1) : nullptr;
    for (int x = x0; x < x1; ++x) {
      const int v = row[x];
      const int out = v < threshold ? 0 : 255;
      row[x] = static_cast<BYTE>(out);
      const size_t e = static_cast<size_t>(v - out + 255);
      // The limit is the image width, not the block's edge, so the error flows on into the block
      // to the right.
      if (x + 1 < w) row[x + 1] = static_cast<BYTE>(ClampSample(row[x + 1] + t7[e]));
      if (below) {
        if (x + 1 < w) below[x + 1] = static_cast<BYTE>(ClampSample(below[x + 1] + t1[e]));
        below[x] = static_cast<BYTE>(ClampSample(below[x] + t5[e]));
        // Below left of the block's first column lies the block to the
        // left, which is done already in this band: its samples stay 0 or
        // 255. Below the band the next band takes the error as usual.
        const bool finished = x == x0 && y + 1 < y1;
        if (x > 0 && !finished) below[x - 1] = static_cast<BYTE>(ClampSample(below[x - 1] + t3[e]));
      }
    }
  }
  m_bStatisticsValid = false;
}

void GreyImageProcessor::Binarize() {
  if (!CanProcess()) return;
  // A block size of 0 or less would keep the loops from advancing.
  const int b = std::max(m_nBlockSize, 1);
  // Left to right and top to bottom matters: errors go right and down, into blocks still to come.
  for (int y0 = 0; y0 < Height(); y0 += b)
    for (int x0 = 0; x0 < Width(); x0 += b)
      DiffuseBlock(x0, y0, std::min(x0 + b, Width()), std::min(y0 + b, Height()), 2 * b, 2 * b);
  m_bStatisticsValid = false;
}
