// TPreviewRaster, the raster file shown by the file browser: the file's
// reader (every image of a TIFF or GIF file, every page of a PDF file) and
// the decoded preview of the part the view shows (TRasterPreview), kept
// until the view changes. The preview stays inverted across decodes once
// it was inverted.
#pragma once

#include <QPainter>
#include <cstdint>
#include <memory>
#include <string>

#include "rasterctl/core/geometry.h"

class TRaster;
class TRasterEngine;
class TRasterPreview;

class TPreviewRaster {
 public:
  // Opens the file at the image (PDF files through the engine's PDF
  // reader); Status() tells whether it can be shown.
  TPreviewRaster(TRasterEngine& Engine, const std::string& FileName, int32_t ImageIndex);
  ~TPreviewRaster();
  TPreviewRaster(const TPreviewRaster&) = delete;
  TPreviewRaster& operator=(const TPreviewRaster&) = delete;

  // Negative when the file cannot be described.
  int32_t Status() const;
  const std::string& GetFileName() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  int32_t GetDpi() const;
  double GetSquareWidth() const;
  double GetSquareHeight() const;
  int32_t GetImageCount() const;
  int32_t GetImageIndex() const;
  // Selects another image or page; the decoded preview is dropped.
  void SetImageIndex(int32_t Index);
  // The format and size lines of the current image (language 0 English,
  // 1 German).
  std::string GetFormatText(int Language) const;
  std::string GetSizeText(int Language) const;

  // Draws the source rectangle (image pixels) into the device rectangle of
  // the painter through the transform from image pixels to device pixels
  // (a scaling with a quarter turn); decodes it first when nothing is
  // cached. The viewport around it is grey.
  void DrawPreview(QPainter& Painter, const TAffine& Transform, bool Smoothing,
                   const TRect& Viewport, const TRect& DeviceRect, const TRect& SourceRect);
  // Drops the decoded preview.
  void FreeImageMemory();
  // Inverts the decoded preview (nothing when nothing is decoded); the
  // raster stays inverted until another file is shown.
  void InvertPreview();
  // Whether a decoded preview is cached (for the tests and the benchmark).
  bool HasDecodedPreview() const;

  TRaster& Reader() const { return *reader_; }

 private:
  std::unique_ptr<TRaster> reader_;
  std::unique_ptr<TRasterPreview> preview_;
  int32_t quarter_turns_ = 0;
  TRect decoded_source_{0, 0, 0, 0};
  int32_t decoded_width_ = 0, decoded_height_ = 0;
  bool decoded_smooth_ = false;
};

// The quarter turns (0 to 3, counter-clockwise on the screen) of a
// transform from image pixels to device pixels whose linear part is a
// scaling combined with quarter turns.
int32_t QuarterTurnsOf(const TAffine& Transform);
