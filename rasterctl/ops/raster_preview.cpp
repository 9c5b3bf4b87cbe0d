/*
 * Decodes one rectangle of a raster file row by row into a small QImage, keeps it, and paints it
 * scaled, turned or complemented. DecodePreview chooses the reduction, sends the file's rows
 * through the reader and copies those that open a new preview row; DrawPreview calls it only when
 * no preview is held. A held preview is painted whatever SourceRect says, so FreeImageMemory must
 * come before another rectangle can show. The inversion flag survives a new decode.
 */
#include "rasterctl/ops/raster_preview.h"

#include <QElapsedTimer>
#include <QTransform>
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/formats/raster_info.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/pixels/palettes.h"

namespace {

// Black pixels of each window of k pixels from column `from` (k == 1: one
// pixel each).
void CountBlack(uint8_t* out, const uint8_t* row, int32_t from, int32_t count, int32_t k,
                int32_t width) {
  for (int32_t j = 0; j < count; ++j) {
    int32_t n = 0;
    // A cleared bit is black. The last window is cut at the image width: with from 0, k 8 and
    // width 20 the third window counts columns 16 to 19 only.
    for (int32_t x = from + j * k; x < std::min(from + (j + 1) * k, width); ++x)
      n += !(row[x >> 3] & (0x80u >> (x & 7)));
    out[j] = static_cast<uint8_t>(n);
  }
}

// Complements what the image shows: the colours of a palette image, the
// bytes of a colour one.
void Complement(QImage& image) {
  // InvertPreview passes the turned copy even when none has been made.
  if (image.isNull()) return;
  if (image.format() == QImage::Format_Indexed8) {
    QVector<QRgb> table = image.colorTable();
    for (QRgb& c : table) c = qRgb(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
    image.setColorTable(table);
  } else {
    image.invertPixels();
  }
}

}  // namespace

int32_t TRasterPreview::DecodePreview(int32_t DestWidth, int32_t DestHeight,
                                      const TRect& SourceRect, bool Halftone,
                                      const std::function<void(const QImage&)>& Progress) {
  TRasterInfo* info = reader_.Image();
  if (!info) return -1;
  const int32_t iw = info->Width(), ih = std::abs(info->Height());
  TRect r = SourceRect;
  NormalizeClampRect(r, 0, 0, iw - 1, ih - 1);
  const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
  const int32_t dw = std::max(1, DestWidth), dh = std::max(1, DestHeight);
  const int32_t bits = info->BitCount();
  k_ = 0;
  if (bits == 1) {
    k_ = 1;
    // The largest K that still leaves more preview columns than destination columns wins: w 2480
    // for dw 200 gives 8, since 1600 < 2480, and a preview 310 wide.
    if (Halftone) k_ = 8 * dw < w ? 8 : 4 * dw < w ? 4 : 2 * dw < w ? 2 : 1;
  }
  // 3508 rows for dh 283 give 12, capped at 4, so ph becomes 1132.
  const int32_t s = Halftone ? std::max(1, std::min(4, h / dh)) : 1;
  const int32_t pw = k_ == 0 ? w : (w + k_ - 1) / k_;
  const int32_t ph = s * dh;
  FreeImageMemory();
  QImage image(pw, ph, bits == 24 ? QImage::Format_BGR888 : QImage::Format_Indexed8);
  if (image.isNull()) return 1;
  if (bits == 1) {
    // Index 0 white, darkening to black at K black pixels of K.
    QVector<QRgb> table(256, qRgb(0, 0, 0));
    // With K 8, one black pixel gives 255 - 31 = 224 and eight give 0.
    for (int i = 0; i <= k_; ++i) {
      const int v = 255 - i * 255 / k_;
      table[i] = qRgb(v, v, v);
    }
    image.setColorTable(table);
    image.fill(0);
  } else if (bits == 8) {
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
      table[i] =
          qRgb(info->Colors()[i].rgbRed, info->Colors()[i].rgbGreen, info->Colors()[i].rgbBlue);
    image.setColorTable(table);
    image.fill(static_cast<uint>(LightestPaletteIndex(info->Colors(), 256)));
  } else {
    image.fill(Qt::white);
  }
  // Rows the decoding does not reach show white (filled above).
  const uint8_t* base = reader_.MapForDecode();
  if (!base) return 1;
  const uint8_t* source = nullptr;
  if (!reader_.BeginDecode(base, source, 0, 0)) {
    reader_.FreeDecodeBuffer();
    reader_.UnmapForDecode(base);
    return 1;
  }
  const bool top_down = info->FTopDown;
  // These count rows in file order. A bottom-up file starts with the lowest image row, so image
  // rows 0 to 499 of 3508 are file rows 3008 to 3507.
  const int32_t first = top_down ? r.top : ih - 1 - r.bottom;
  const int32_t last = top_down ? r.bottom : ih - 1 - r.top;
  std::vector<uint8_t> row(
      static_cast<size_t>(std::max<int64_t>(info->FDibRowBytes, info->FFileRowBytes)) + 16);
  std::vector<uint8_t> counts(static_cast<size_t>(pw) + 8);
  int32_t previous = -1, strip = 0;
  QElapsedTimer clock;
  clock.start();
  IRasterHost& host = reader_.Engine().Host();
  // Rows before first also go through DecodeRow, with decode false, because its result is what
  // NextStrip needs to move on to the following row.
  for (int32_t i = 0; i < ih; ++i) {
    if (i > last) break;
    const bool wanted = i >= first;
    // Of the file rows that share a preview row only the first is decoded: with h 3508 and ph
    // 1132, rows 2 to 4 after first all give p = 1, and row 2 is kept.
    const int32_t p =
        wanted ? std::min(ph - 1, RoundHalfEven(static_cast<double>(i - first) * ph / h)) : -1;
    const bool decode = wanted && p != previous;
    const int32_t advance = reader_.DecodeRow(row.data(), source, decode, nullptr);
    if (decode) {
      uint8_t* out = image.scanLine(top_down ? p : ph - 1 - p);
      if (bits == 1) {
        CountBlack(counts.data(), row.data(), r.left, pw, k_, iw);
        std::memcpy(out, counts.data(), static_cast<size_t>(pw));
      } else {
        std::memcpy(out, row.data() + static_cast<size_t>(r.left) * (bits / 8),
                    static_cast<size_t>(w) * (bits / 8));
      }
      previous = p;
    }
    reader_.NextStrip(base, source, advance, strip, i);
    if (!base && !source) break;
    // Pending input is looked at only here, so a stop waits until PaintInterval has passed. The
    // break keeps the rows done so far, and they still become the preview.
    if (wanted && clock.elapsed() > PaintInterval) {
      if (Interruptible && host.InputPending()) break;
      if (Progress) Progress(image);
      clock.restart();
    }
  }
  reader_.FreeDecodeBuffer();
  reader_.UnmapForDecode(base);
  preview_ = image;
  // The image was decoded in the file's own colours, so an inversion still switched on has to be
  // applied again.
  if (inverted_) Complement(preview_);
  return 1;
}

void TRasterPreview::DrawPreview(QPainter& Painter, const TRect& ClientRect, const TRect& DestRect,
                                 const TRect& SourceRect, bool Halftone, int32_t QuarterTurns) {
  const int32_t dw = std::abs(DestRect.right - DestRect.left) + 1;
  const int32_t dh = std::abs(DestRect.bottom - DestRect.top) + 1;
  // Brings any count into 0 to 3: 4 becomes 0 and -1 becomes 3.
  QuarterTurns &= 3;
  if (preview_.isNull()) {
    const bool quarter = QuarterTurns % 2 == 1;
    // The preview is decoded unturned, so for a quarter turn the destination's sides are
    // exchanged.
    DecodePreview(quarter ? dh : dw, quarter ? dw : dh, SourceRect, Halftone);
    if (preview_.isNull()) return;
  }
  const QImage* shown = &preview_;
  if (QuarterTurns != 0) {
    // The turned copy is kept between paints and made anew only for another turn.
    if (turned_.isNull() || turned_by_ != QuarterTurns) {
      turned_ = preview_.transformed(QTransform().rotate(-90.0 * QuarterTurns));
      turned_by_ = QuarterTurns;
    }
    shown = &turned_;
  }
  const QRect dest(DestRect.left, DestRect.top, dw, dh);
  Painter.save();
  Painter.setRenderHint(QPainter::SmoothPixmapTransform, Halftone);
  Painter.drawImage(dest, *shown);
  QRegion surround(QRect(QPoint(ClientRect.left - 64, ClientRect.top - 64),
                         QPoint(ClientRect.right + 64, ClientRect.bottom + 64)));
  // The grey is filled after the image, so the clip must leave out the destination.
  surround -= QRegion(dest);
  Painter.setClipRegion(surround);
  Painter.fillRect(surround.boundingRect(), Qt::gray);
  Painter.restore();
}

void TRasterPreview::InvertPreview() {
  if (preview_.isNull()) return;
  inverted_ = !inverted_;
  Complement(preview_);
  Complement(turned_);
}

void TRasterPreview::FreeImageMemory() {
  preview_ = QImage();
  turned_ = QImage();
  turned_by_ = 0;
}
