// Painting in-memory rasters onto Qt's images and painters: TRasterPainter,
// the paint cache of one view, which builds the visible part of a raster at
// a zoom into an image (smoothing zoomed-out views so that thin lines stay
// visible: each display pixel shows the mean of the raster pixels under it,
// for bilevel rasters the share of black as grey), keeps it so that repainting the same view costs
// nothing, combines the floating part raster with it, paints the overlays on top, hands the painted
// view to the desktop clipboard, and paints a whole raster scaled into a rectangle (StretchToDC).
//
// Display pixel (x, y) shows raster pixel (rnd(x / zoom), rnd(y / zoom)); a
// view is the display rectangle X0..X1, Y0..Y1 (inclusive; X0 and Y0 may be
// negative when the raster is scrolled into view) at a zoom (1.0: one
// display pixel per raster pixel). Bilevel rows are painted from their runs
// without expanding them; zoomed-out views of file-backed rasters take rows
// already in memory instead of reading the file.
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <memory>

#include "rasterctl/core/geometry.h"

class TCRaster;

// The part modes of the floating part raster.
enum : int32_t {
  kPartTransparent = 0,
  kPartOnTop = 1,
  kPartBelow = 2,
  kPartCutVertical = 3,
  kPartCutHorizontal = 4,
  kPartCutOblique = 5,
};

// Paints the overlays (vector, text, grid, calibration lists) of a view with
// its origin and zoom.
using TOverlayPainter = std::function<void(QPainter& Painter, int32_t X0, int32_t Y0, double Zoom)>;

class TRasterPainter {
 public:
  TRasterPainter();
  ~TRasterPainter();
  TRasterPainter(const TRasterPainter&) = delete;
  TRasterPainter& operator=(const TRasterPainter&) = delete;

  // Paints the view into Painter at (0, 0): the raster (white with
  // RasterVisible false), the part raster in PartMode (the selection frame
  // SelRect giving the cut line of modes 3 to 5), then the overlays. NoBlit
  // builds the cached view without painting; Direct paints without keeping
  // a cache (printing). False when the view's image could not be made.
  bool PaintToDC(QPainter* Painter, TCRaster& Raster, double Zoom, int32_t X0, int32_t Y0,
                 int32_t X1, int32_t Y1, bool Direct = false, bool NoBlit = false,
                 bool RasterVisible = true, int32_t PartMode = kPartTransparent,
                 const TRect& SelRect = {}, const TOverlayPainter& Overlays = {});
  // The view's image, rebuilt only when the view, the zoom (beyond 1e-9) or
  // the raster changed since (ResetPaintCache).
  const QImage& BuildPaintBits(TCRaster& Raster, double Zoom, int32_t X0, int32_t Y0, int32_t X1,
                               int32_t Y1);
  void ResetPaintCache();
  // The last painted view onto the desktop clipboard; false without one.
  bool CopyBitmapToClipboard();
  // Paints the rows SrcTop..SrcBottom of the raster scaled into the
  // destination rectangle (inclusive; with KeepAspect the largest centred
  // rectangle of the source's ratio). 1.
  int32_t StretchToDC(QPainter& Painter, TCRaster& Raster, int32_t SrcLeft, int32_t SrcTop,
                      int32_t SrcRight, int32_t SrcBottom, int32_t DstLeft, int32_t DstTop,
                      int32_t DstRight, int32_t DstBottom, bool KeepAspect);

  // Contrast of smoothed bilevel views (1: a display pixel all black in the
  // raster is black).
  double Intensity = 1.0;
  // Whether the last build was smoothed, and the number of builds so far.
  bool LastSmoothed() const { return last_smoothed_; }
  int32_t BuildCount() const { return builds_; }
  const QImage& Image() const { return image_; }

 private:
  struct TView {
    int32_t X0 = 0, Y0 = 0, X1 = -1, Y1 = -1;
    double Zoom = -1;
  };
  void Build(TCRaster& Raster, const TView& View, QImage& Image);
  // The smoothed view: every display pixel the mean of the raster pixels
  // whose positions round to it (bilevel: the share of black as grey).
  void BuildAveraged(TCRaster& Raster, const TView& View, QImage& Image);
  void PaintPart(QPainter& Painter, TCRaster& Raster, const TView& View, int32_t PartMode,
                 const TRect& SelRect);

  QImage image_;
  TView cached_;
  bool valid_ = false;
  bool last_smoothed_ = false;
  int32_t builds_ = 0;
  std::unique_ptr<TRasterPainter> part_;
};

// Whether a view at Zoom is smoothed: with the smoothed display on, below
// 1:1 (zooms from 0.99 on count as 1:1).
bool SmoothedAt(bool SmoothDisplay, double Zoom);
