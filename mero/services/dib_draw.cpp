// Drawing a CDib onto a QPainter. The bitmap is converted to a 32-bit
// image top row first (only the part that is drawn); pixels are copied with
// the Source composition so that the result matches a plain bit copy.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <algorithm>

#include "mero/services/dib.h"

namespace {

// The part (x, y, w, h; top row 0) of the bitmap as an RGB32 image. The
// rectangle has been clipped to the bitmap by the caller.
QImage ToImage(const CDib& dib, int x0, int y0, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) return image;
  const RGBQUAD* palette = dib.Palette();
  const int bits = dib.BitCount();
  for (int y = 0; y < h; ++y) {
    const BYTE* src = dib.Row(y0 + y);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int i = 0; i < w; ++i) {
      const int x = x0 + i;
      if (bits == 24) {
        dst[i] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        continue;
      }
      int index;
      if (bits == 1) {
        index = (src[x >> 3] >> (7 - (x & 7))) & 1;
      } else if (bits == 4) {
        index = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
      } else {
        index = src[x];
      }
      const RGBQUAD& c = palette[index];
      dst[i] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
  }
  return image;
}

QColor ToQColor(COLORREF c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// A line as a GDI pen of width 1 draws it: horizontal or vertical, the end
// point not drawn.
void GdiLine(QPainter* dc, int x1, int y1, int x2, int y2, const QColor& colour) {
  if (y1 == y2 && x1 != x2) {
    const int from = x1 < x2 ? x1 : x2 + 1;
    const int to = x1 < x2 ? x2 - 1 : x1;
    dc->fillRect(QRect(from, y1, to - from + 1, 1), colour);
  } else if (x1 == x2 && y1 != y2) {
    const int from = y1 < y2 ? y1 : y2 + 1;
    const int to = y1 < y2 ? y2 - 1 : y1;
    dc->fillRect(QRect(x1, from, 1, to - from + 1), colour);
  }
}

}  // namespace

COLORREF LightenColor(COLORREF colour, int percent) {
  const int amount = percent * 255 / 100;
  auto up = [amount](BYTE c) { return static_cast<BYTE>(std::clamp(c + amount, 0, 255)); };
  return RGB(up(GetRValue(colour)), up(GetGValue(colour)), up(GetBValue(colour)));
}

QImage CDib::CreateDDB(QPainter* /*dc*/) const {
  if (!IsValid()) return QImage();
  return ToImage(*this, 0, 0, m_nWidth, m_nHeight);
}

void CDib::Draw(QPainter* dc, int x, int y, int width, int height, int source_x,
                int source_y) const {
  if (dc == nullptr || !IsValid()) return;
  // Clip the source rectangle to the bitmap and move the destination along.
  long long sx = source_x, sy = source_y, w = width, h = height;
  long long dx = x, dy = y;
  ClipStart(sx, dx, w);
  ClipStart(sy, dy, h);
  w = std::min<long long>(w, m_nWidth - sx);
  h = std::min<long long>(h, m_nHeight - sy);
  if (w <= 0 || h <= 0) return;
  const QImage image = ToImage(*this, static_cast<int>(sx), static_cast<int>(sy),
                               static_cast<int>(w), static_cast<int>(h));
  dc->save();
  dc->setCompositionMode(QPainter::CompositionMode_Source);
  dc->drawImage(QPoint(static_cast<int>(dx), static_cast<int>(dy)), image);
  dc->restore();
}

void CDib::StretchDraw(QPainter* dc, const RECT& destination, const RECT& source) const {
  if (dc == nullptr || !IsValid()) return;
  const long long dw = static_cast<long long>(destination.right) - destination.left;
  const long long dh = static_cast<long long>(destination.bottom) - destination.top;
  const long long sw = static_cast<long long>(source.right) - source.left;
  const long long sh = static_cast<long long>(source.bottom) - source.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // Only the part of the bitmap that the source rectangle covers is
  // converted; the painter maps the source rectangle onto the destination.
  const int left = static_cast<int>(std::clamp<long long>(source.left, 0, m_nWidth));
  const int top = static_cast<int>(std::clamp<long long>(source.top, 0, m_nHeight));
  const int right = static_cast<int>(std::clamp<long long>(source.right, 0, m_nWidth));
  const int bottom = static_cast<int>(std::clamp<long long>(source.bottom, 0, m_nHeight));
  if (right <= left || bottom <= top) return;
  const QImage image = ToImage(*this, left, top, right - left, bottom - top);
  const QRectF target(static_cast<double>(destination.left), static_cast<double>(destination.top),
                      static_cast<double>(dw), static_cast<double>(dh));
  const QRectF from(static_cast<double>(source.left - left), static_cast<double>(source.top - top),
                    static_cast<double>(sw), static_cast<double>(sh));
  dc->save();
  dc->setRenderHint(QPainter::SmoothPixmapTransform, false);
  dc->setCompositionMode(QPainter::CompositionMode_Source);
  dc->setClipRect(target, Qt::IntersectClip);
  dc->drawImage(target, image, from);
  dc->restore();
}

QImage WithTransparentColour(const QImage& image, QRgb colour) {
  if (image.isNull()) return image;
  QImage result = image.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = colour & 0x00FFFFFFu;
  for (int y = 0; y < result.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x)
      if ((line[x] & 0x00FFFFFFu) == key) line[x] = 0;
  }
  return result;
}

void DrawTransparentBitmap(QPainter* dc, const QImage& bitmap, int x, int y, COLORREF transparent) {
  if (dc == nullptr || bitmap.isNull()) return;
  // Every other pixel is copied opaque (alpha forced to full), the key
  // colour becomes fully transparent.
  QImage opaque = bitmap.convertToFormat(QImage::Format_ARGB32);
  for (int row = 0; row < opaque.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(opaque.scanLine(row));
    for (int i = 0; i < opaque.width(); ++i) line[i] |= 0xFF000000u;
  }
  const QImage masked = WithTransparentColour(
      opaque, qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)));
  dc->save();
  dc->setCompositionMode(QPainter::CompositionMode_SourceOver);
  dc->drawImage(QPoint(x, y), masked);
  dc->restore();
}

void DrawGradientBar(QPainter* dc, int left, int top, int right, int bottom, COLORREF top_colour,
                     COLORREF bottom_colour) {
  const int height = bottom - top;
  if (dc == nullptr || height <= 0 || right <= left) return;
  dc->save();
  dc->setRenderHint(QPainter::Antialiasing, false);
  dc->setCompositionMode(QPainter::CompositionMode_SourceOver);
  auto channel = [height](int from, int to, int i) {
    return static_cast<int>(from + static_cast<double>(i) * (to - from) / height);
  };
  for (int i = 0; i < height; ++i) {
    const int inset = (i == 0 || i == height - 1) ? 2 : (i == 1 || i == height - 2) ? 1 : 0;
    const QColor colour(channel(GetRValue(top_colour), GetRValue(bottom_colour), i),
                        channel(GetGValue(top_colour), GetGValue(bottom_colour), i),
                        channel(GetBValue(top_colour), GetBValue(bottom_colour), i));
    GdiLine(dc, left + inset, top + i, right - inset, top + i, colour);
  }
  const COLORREF light = LightenColor(top_colour, 5);
  const QColor light_colour = ToQColor(light);
  GdiLine(dc, left + 3, top + 4, left + 3, top + 3, light_colour);
  GdiLine(dc, left + 3, top + 3, right - 4, top + 3, light_colour);
  GdiLine(dc, left + 3, top + 3, left + 5, top + 3, ToQColor(LightenColor(light, 5)));
  dc->restore();
}
