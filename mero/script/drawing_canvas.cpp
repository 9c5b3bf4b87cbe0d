/*
 * Carries out drawing calls on a QPainter and reads picture files. Each drawing call sets up a
 * PainterState before it changes a pen, brush, font or hint, so no call leaves a setting behind
 * for the next. Empty bars and pictures are dropped before anything is painted, and corners or
 * sizes given the other way round are put in order first.
 */
#include "mero/script/drawing_canvas.h"

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdlib>

namespace {

// Larger fonts than this many units give nothing that fits a page but
// cost the painter time and memory.
constexpr int kMaxFontHeight = 4096;

// COLORREF keeps red in its lowest byte and QRgb keeps blue there, so the parts are taken out one
// by one.
QColor ToColour(COLORREF colour) {
  return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Must be a named local: an unnamed one would restore at once, before the drawing. A copy would
// restore twice for one save.
class PainterState {
 public:
  explicit PainterState(QPainter& painter) : m_painter(painter) { m_painter.save(); }
  ~PainterState() { m_painter.restore(); }
  PainterState(const PainterState&) = delete;
  PainterState& operator=(const PainterState&) = delete;

 private:
  QPainter& m_painter;
};

}  // namespace

IDrawingCanvas::~IDrawingCanvas() = default;

QImage IDrawingCanvas::LoadPicture(const QString& path) {
  if (!QFileInfo(path).isFile()) return QImage();
  QImageReader reader(path);
  const QSize size = reader.size();
  // The size is checked before the pixels are decoded, so an oversized picture costs no memory for
  // them. The product needs 64 bits: 50000 by 50000 is 2500000000, more than an int holds.
  if (!size.isValid() ||
      static_cast<qint64>(size.width()) * static_cast<qint64>(size.height()) > kMaxPicturePixels) {
    return QImage();
  }
  return reader.read();
}

CPainterCanvas::CPainterCanvas(QPainter& painter) : m_painter(painter) {}

int CPainterCanvas::GetResolutionX() const {
  return m_painter.device() ? m_painter.device()->logicalDpiX() : 96;
}

int CPainterCanvas::GetResolutionY() const {
  return m_painter.device() ? m_painter.device()->logicalDpiY() : 96;
}

bool CPainterCanvas::IsPrinting() const {
  const QPaintDevice* device = m_painter.device();
  return device && device->devType() == QInternal::Printer;
}

void CPainterCanvas::DrawLine(QPoint from, QPoint to, int width, COLORREF colour) {
  const PainterState state(m_painter);
  m_painter.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(ToColour(colour));
  // Width 0 makes a cosmetic pen, one device pixel wide under any scaling of the painter.
  pen.setWidth(std::max(width, 1) == 1 ? 0 : width);
  pen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::SquareCap);
  pen.setJoinStyle(Qt::RoundJoin);
  m_painter.setPen(pen);
  m_painter.drawLine(from, to);
}

void CPainterCanvas::DrawBar(QPoint corner, QPoint opposite, COLORREF outline, COLORREF fill) {
  const int left = std::min(corner.x(), opposite.x());
  const int right = std::max(corner.x(), opposite.x());
  const int top = std::min(corner.y(), opposite.y());
  const int bottom = std::max(corner.y(), opposite.y());
  if (left == right || top == bottom) return;
  // QRect counts its bottom right point as inside: corners (10,10) and (20,15) give columns 10 to
  // 19 and rows 10 to 14.
  const QRect area(QPoint(left, top), QPoint(right - 1, bottom - 1));
  const PainterState state(m_painter);
  m_painter.setRenderHint(QPainter::Antialiasing, false);
  m_painter.fillRect(area, ToColour(fill));
  if (outline == fill) return;
  m_painter.setPen(QPen(ToColour(outline), 0));
  m_painter.setBrush(Qt::NoBrush);
  // drawRect with a thin pen covers one more column and row than the rectangle's size, so the size
  // is cut by one to keep the outline on the edge of the fill.
  m_painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void CPainterCanvas::DrawText(QPoint at, const QString& text, std::optional<int> fontHeight,
                              COLORREF colour, bool alignRight) {
  const PainterState state(m_painter);
  if (fontHeight) {
    QFont font(QStringLiteral("Helvetica"));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    const int height = std::min(std::abs(*fontHeight), kMaxFontHeight);
    if (height > 0) font.setPixelSize(height);
    m_painter.setFont(font);
  }
  m_painter.setPen(ToColour(colour));
  m_painter.setBackgroundMode(Qt::TransparentMode);
  const QFontMetrics metrics(m_painter.font(), m_painter.device());
  int x = at.x();
  if (alignRight) x -= metrics.horizontalAdvance(text);
  // drawText puts the baseline at y, so the ascent is added to bring the top of the text to the
  // point.
  m_painter.drawText(QPoint(x, at.y() + metrics.ascent()), text);
}

void CPainterCanvas::DrawPicture(const QImage& picture, const QRect& target) {
  if (picture.isNull() || target.width() == 0 || target.height() == 0) return;
  const QRect area = target.normalized();
  // The signs must come from target, as area has lost them.
  const QImage shown =
      picture.mirrored(target.width() < 0, target.height() < 0);  // a copy only when mirrored
  const PainterState state(m_painter);
  m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  m_painter.fillRect(area, ToColour(RGB(255, 255, 255)));
  m_painter.drawImage(area, shown);
}
