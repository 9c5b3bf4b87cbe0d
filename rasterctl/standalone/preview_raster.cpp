/*
 * Couples a file's reader with one decoded preview of it. Questions about size, format and pages
 * go straight to the reader, while DrawPreview compares the wanted view with the one last decoded
 * and drops the preview when they differ. The preview object works on the reader, so the reader is
 * built first and destroyed last.
 */
#include "rasterctl/standalone/preview_raster.h"

#include <cmath>

#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/ops/raster_preview.h"
#include "rasterctl/pdf/pdf_document.h"

TPreviewRaster::TPreviewRaster(TRasterEngine& engine, const std::string& file_name,
                               int32_t image_index)
    : reader_(std::make_unique<TRaster>(file_name, image_index, engine, &OpenPdfDocument)),
      preview_(std::make_unique<TRasterPreview>(*reader_)) {
  // The page index of the reader selects PDF pages; the images of the
  // other formats are chosen here.
  if (reader_->Status() > 0 && image_index > 0 && reader_->GetImageIndex() != image_index &&
      image_index < reader_->GetImageCount())
    reader_->SetImageIndex(image_index);
}

TPreviewRaster::~TPreviewRaster() = default;

int32_t TPreviewRaster::Status() const {
  // A status of 0 becomes -1 and a negative one is passed on, so the result is never 0. A reader
  // without an image gives -1 as well.
  if (reader_->Status() <= 0) return reader_->Status() < 0 ? reader_->Status() : -1;
  return reader_->Image() ? reader_->Status() : -1;
}

const std::string& TPreviewRaster::GetFileName() const {
  return reader_->FileName();
}
int32_t TPreviewRaster::GetWidth() const {
  return reader_->GetWidth();
}
int32_t TPreviewRaster::GetHeight() const {
  return reader_->GetHeight();
}
int32_t TPreviewRaster::GetDpi() const {
  return reader_->GetDpi();
}
double TPreviewRaster::GetSquareWidth() const {
  return reader_->GetSquareWidth();
}
double TPreviewRaster::GetSquareHeight() const {
  return reader_->GetSquareHeight();
}
int32_t TPreviewRaster::GetImageCount() const {
  return reader_->GetImageCount();
}
int32_t TPreviewRaster::GetImageIndex() const {
  return reader_->GetImageIndex();
}

void TPreviewRaster::SetImageIndex(int32_t index) {
  // The comparison in DrawPreview does not include the page, so without this an unchanged view
  // would go on showing the old page.
  FreeImageMemory();
  reader_->SetImageIndex(index);
}

std::string TPreviewRaster::GetFormatText(int language) const {
  return reader_->GetFormatText(language);
}

std::string TPreviewRaster::GetSizeText(int language) const {
  return reader_->GetSizeText(language);
}

int32_t QuarterTurnsOf(const TAffine& m) {
  // The larger of the two entries decides, so a tiny rounding remainder in the other does no harm.
  // For m[0], m[1] the pair 2, 0 gives 0, the pair 0, -2 gives 1, -2, 0 gives 2 and 0, 2 gives 3.
  if (std::fabs(m.m[0]) >= std::fabs(m.m[1])) return m.m[0] >= 0 ? 0 : 2;
  return m.m[1] < 0 ? 1 : 3;
}

void TPreviewRaster::DrawPreview(QPainter& painter, const TAffine& transform, bool smoothing,
                                 const TRect& viewport, const TRect& device, const TRect& source) {
  const int32_t turns = QuarterTurnsOf(transform);
  // Both edges belong to the rectangle: left 0 and right 99 make 100 pixels. The position is not
  // compared, so a preview that merely moves on the screen is kept.
  const int32_t dw = device.right - device.left + 1, dh = device.bottom - device.top + 1;
  // A preview decoded for another part, size or smoothing is decoded anew.
  if (preview_->Preview().isNull() || turns != quarter_turns_ || dw != decoded_width_ ||
      dh != decoded_height_ || smoothing != decoded_smooth_ ||
      source.left != decoded_source_.left || source.top != decoded_source_.top ||
      source.right != decoded_source_.right || source.bottom != decoded_source_.bottom) {
    preview_->FreeImageMemory();
    quarter_turns_ = turns;
    decoded_width_ = dw;
    decoded_height_ = dh;
    decoded_smooth_ = smoothing;
    decoded_source_ = source;
  }
  preview_->DrawPreview(painter, viewport, device, source, smoothing, turns);
}

void TPreviewRaster::FreeImageMemory() {
  preview_->FreeImageMemory();
}

void TPreviewRaster::InvertPreview() {
  preview_->InvertPreview();
}

bool TPreviewRaster::HasDecodedPreview() const {
  return !preview_->Preview().isNull();
}
