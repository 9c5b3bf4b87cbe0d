// Previews of raster files for the file browser (TRasterPreview): the part
// of an image that is to be shown decoded into a small preview with only as
// many rows as the display needs (bilevel rows reduced by counting their
// black pixels), kept for further paints, painted scaled into a rectangle
// with a grey surround, turned by a quarter or a half turn when the view
// asks. Decoding can be watched (the preview is handed over every
// PaintInterval milliseconds while it grows) and is stopped by pending user
// input while Interruptible is set. The image is never loaded into an
// in-memory raster.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>

#include "rasterctl/core/geometry.h"

class TRaster;

class TRasterPreview {
 public:
  // The reader of the file; its selected image is previewed.
  explicit TRasterPreview(TRaster& Reader) : reader_(Reader) {}

  // Decodes the preview of SourceRect (image pixels, clamped) for a
  // destination DestWidth x DestHeight: bilevel images reduced by K (8, 4 or
  // 2 with Halftone when the width allows, else 1) and with up to 4 rows per
  // destination row with Halftone; rows the file does not reach are white.
  // -1 without descriptions, else 1 (also when decoding could not start:
  // then there is no preview). Progress gets the preview as it grows.
  int32_t DecodePreview(int32_t DestWidth, int32_t DestHeight, const TRect& SourceRect,
                        bool Halftone, const std::function<void(const QImage&)>& Progress = {});
  // Decodes when there is no preview, then paints it into DestRect of the
  // painter (QuarterTurns 0 to 3 counter-clockwise) and ClientRect grown by
  // 64 pixels around it grey.
  void DrawPreview(QPainter& Painter, const TRect& ClientRect, const TRect& DestRect,
                   const TRect& SourceRect, bool Halftone, int32_t QuarterTurns = 0);
  // Shows the preview complemented (again: as it was).
  void InvertPreview();
  void FreeImageMemory();
  void ResetPreview() {
    inverted_ = false;
    Interruptible = true;
  }

  const QImage& Preview() const { return preview_; }
  int32_t Reduction() const { return k_; }
  bool Interruptible = true;
  int32_t PaintInterval = 1000;  // milliseconds

 private:
  TRaster& reader_;
  QImage preview_;
  QImage turned_;
  int32_t turned_by_ = 0;
  int32_t k_ = 0;
  bool inverted_ = false;
};
