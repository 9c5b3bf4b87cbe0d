/*
 * Turns layout lengths and font sizes into device units, decodes picture files within fixed limits
 * and draws pages through a QPainter. The base canvas answers the coloured calls with its plain
 * text and polyline calls or draws nothing, while the painter canvas overrides them with real pens
 * and brushes. Painter calls that change the font, pen, brush or transformation do so inside a
 * saved state, so one call does not affect the next. Pictures and faults go to the print job's
 * session when the canvas was given one; without it each picture is decoded anew and faults are
 * dropped.
 */
#include "mero/framework/layout_canvas.h"

#include "mero/framework/document.h"

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

// Larger fonts than this many device units fit no page but cost the
// painter time and memory.
constexpr int kMaxFontHeight = 16384;

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so an oversized length keeps its
// sign.
int ClampToInt(qint64 value) {
  return static_cast<int>(
      std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Builds on the painter's current font, so an empty face keeps its family and a height of 0 its
// size. The weight is held to 1 to 1000, the range that QFont accepts.
QFont QtFontOf(const CLayoutFont& font, const QFont& current, const QPaintDevice* device) {
  QFont qt = current;
  if (!font.face.isEmpty()) qt.setFamily(font.face);
  qt.setWeight(static_cast<QFont::Weight>(std::clamp(font.weight, 1, 1000)));
  qt.setItalic(font.italic);
  const int height = std::min(std::abs(font.height), kMaxFontHeight);
  if (font.height < 0) {
    // The height of the characters is the font's em size.
    qt.setPixelSize(std::max(1, height));
  } else if (font.height > 0) {
    // The cell height: the em size that gives ascent plus descent.
    QFont probe = qt;
    // Measures the cell at 100 pixels and scales from there: if ascent plus descent is 125, a cell
    // height of 50 gives an em size of 40. Without usable metrics the height itself serves as the
    // em size.
    probe.setPixelSize(100);
    const QFontMetricsF metrics(probe, device);
    const double cell = metrics.ascent() + metrics.descent();
    qt.setPixelSize(std::max(1, int(std::lround(cell > 0 ? height * 100.0 / cell : height))));
  }
  return qt;
}

// A COLORREF holds red in its lowest byte, so 0x000000FF is red; passing the number to QColor
// directly would swap red and blue.
QColor ToColour(COLORREF colour) {
  return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// Width 0 (and a width the platform does not know, below 0) is the
// device's thinnest line; wider pens end and join round.
QPen PenOf(const CLayoutPen& pen) {
  QPen qt(ToColour(pen.colour));
  // Qt draws a pen of width 0 one pixel wide whatever the painter's scale.
  qt.setWidth(std::max(pen.width, 0));
  qt.setStyle(pen.dotted ? Qt::DotLine : Qt::SolidLine);
  qt.setCapStyle(pen.width > 1 ? Qt::RoundCap : Qt::SquareCap);
  qt.setJoinStyle(pen.width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
  return qt;
}

// Pairs each save with a restore on every way out of a call, early returns and exceptions
// included. It cannot be copied, because a second destructor would restore a state that it never
// saved.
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

// --- Units ---------------------------------------------------------------------------

int HimetricToDevice(qint64 himetric, int dpi) {
  // The product is formed in 64 bits because 32 would overflow on long lengths at printer
  // resolutions. Half the divisor is added with the product's sign, as division cuts toward zero:
  // 1270 at 1 dpi gives 1, and -1270 gives -1.
  const qint64 product = himetric * dpi;
  const qint64 half = product >= 0 ? 1270 : -1270;
  return ClampToInt((product + half) / 2540);
}

qint64 CmToHimetric(double cm) {
  const double himetric = cm * 1000.0;
  // Clamping does not catch NaN, and converting NaN to an integer is undefined; infinities are
  // caught by the clamp below.
  if (std::isnan(himetric)) return 0;
  // Cut toward zero, within the 32 bits that the platform's sizes have.
  return static_cast<qint64>(std::clamp(std::trunc(himetric),
                                        double(std::numeric_limits<int>::min()),
                                        double(std::numeric_limits<int>::max())));
}

// Each length is rounded by itself, so add centimetres before converting: at 96 dpi 0.1 cm gives 4
// units and three of them 12, while 0.3 cm gives 11.
int CmToDeviceX(const ILayoutCanvas& canvas, double cm) {
  return HimetricToDevice(CmToHimetric(cm), canvas.GetResolutionX());
}

int CmToDeviceY(const ILayoutCanvas& canvas, double cm) {
  return HimetricToDevice(CmToHimetric(cm), canvas.GetResolutionY());
}

QPoint CmToDevice(const ILayoutCanvas& canvas, double x, double y) {
  return QPoint(CmToDeviceX(canvas, x), CmToDeviceY(canvas, y));
}

// The two branches can differ by a unit: 11 points at 96 dpi are 14.67 units, which gives -14 on a
// printed page and -15 elsewhere. The result is negative for positive points, so QtFontOf takes it
// as the em size and not as the cell height.
int FontHeightOfPoints(const ILayoutCanvas& canvas, int points) {
  if (canvas.IsPrinting()) {
    // Integer division cuts toward zero; the sign comes afterwards.
    const qint64 dpi = canvas.IsAnisotropic() ? 96 : canvas.GetResolutionY();
    return ClampToInt(-(qint64(points) * dpi / 72));
  }
  // The platform's multiply-divide rounds halves away from zero.
  const qint64 product = qint64(points) * canvas.GetResolutionY();
  return ClampToInt(-((product + (product >= 0 ? 36 : -36)) / 72));
}

// --- Pictures ---------------------------------------------------------------------------

QImage LoadPictureFile(const QString& path, PictureFormat format) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return QImage();
  const bool bitmap = format == PictureFormat::Bitmap;
  QImageReader reader(path, bitmap ? QByteArray("bmp") : QByteArray());
  if (bitmap) {
    // With both switches off only the bmp reader is tried, so a PNG file renamed to .bmp gives a
    // null image.
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
  } else {
    // The content tells the format, not the name.
    reader.setDecideFormatFromContent(true);
  }
  // Asks for the size before decoding, so that an oversized picture is refused without allocating
  // its pixels. A file whose reader cannot tell the size is refused as well.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return QImage();
  if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) return QImage();
  // Counts 4 bytes a pixel, in 64 bits because the product can exceed an int: a square of 23170
  // pixels still fits, one of 23171 does not.
  if (qint64(size.width()) * qint64(size.height()) * 4 > kMaxPictureBytes) return QImage();
  // The limit above decides, not the reader's own smaller default.
  reader.setAllocationLimit(int(kMaxPictureBytes / (1024 * 1024)));
  // The limit set above is static in QImageReader, so its 2048 MB apply to readers elsewhere in
  // the program too. Reading can still fail here, for example on a truncated file.
  QImage image = reader.read();
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) return QImage();
  return image;
}

ILayoutCanvas::~ILayoutCanvas() = default;

QImage ILayoutCanvas::LoadPicture(const QString& path, PictureFormat format) {
  return LoadPictureFile(path, format);
}

void ILayoutCanvas::NoteFault(const QString& /*message*/) {}

// Keeps only the width; colour and dots are lost, as DrawPolyline knows neither.
void ILayoutCanvas::DrawLines(const QPoint* points, int count, const CLayoutPen& pen) {
  DrawPolyline(points, count, pen.width);
}

void ILayoutCanvas::DrawShape(const QPoint* points, int count, const CLayoutPen& pen,
                              const COLORREF* /*fill*/) {
  if (!points || count < 2) return;
  // Repeats the first point at the end, since a polyline does not close itself: a triangle is
  // passed on as four points.
  std::vector<QPoint> closed(points, points + count);
  closed.push_back(points[0]);
  DrawPolyline(closed.data(), int(closed.size()), pen.width);
}

void ILayoutCanvas::DrawEllipse(const QRect& /*box*/, const CLayoutPen& /*pen*/,
                                const COLORREF* /*fill*/) {}

void ILayoutCanvas::FillRectangle(const QRect& /*area*/, COLORREF /*colour*/) {}

void ILayoutCanvas::DrawTextInColour(QPoint at, const QString& text, const CLayoutFont* font,
                                     LayoutTextAlign align, COLORREF /*colour*/) {
  DrawText(at, text, font, align);
}

// The format is part of the key because one file can be unusable as a bitmap and fine as any
// picture. Failures are kept too: a missing file is stored with size -1 and a null image, and is
// looked at again once it exists, because its size then differs.
QImage CLayoutDrawSession::LoadPicture(const QString& path, PictureFormat format) {
  const QFileInfo file(path);
  const qint64 size = file.exists() ? file.size() : -1;
  const QDateTime modified = file.exists() ? file.lastModified() : QDateTime();
  const QPair<QString, int> key(path, int(format));
  auto it = m_pictures.find(key);
  if (it != m_pictures.end() && it->size == size && it->modified == modified) return it->image;
  Picture picture;
  picture.size = size;
  picture.modified = modified;
  if (size >= 0) {
    picture.image = LoadPictureFile(path, format);
    ++m_nDecodes;
  }
  // Replaces the entry of a file that has changed, so only its latest picture is kept.
  m_pictures.insert(key, picture);
  return picture.image;
}

void CLayoutDrawSession::NoteFault(const QString& message) {
  if (!m_faults.contains(message)) m_faults << message;
}

void CLayoutDrawSession::ReportFaults(const QString& caption) {
  if (m_faults.isEmpty()) return;
  const QString description = m_faults.join(QStringLiteral("\r\n"));
  // Emptied before the report, so that a further call made while it is being shown does not repeat
  // the same faults.
  m_faults.clear();
  ReportFrameworkError(description, caption, FALSE);
}

// --- The canvas over a painter -----------------------------------------------------

CPainterLayoutCanvas::CPainterLayoutCanvas(QPainter& painter, CLayoutDrawSession* session)
    : m_painter(painter), m_pSession(session) {
  // A painter without a device keeps the default of 96 by 96.
  if (const QPaintDevice* device = painter.device()) {
    m_nResolutionX = device->logicalDpiX();
    m_nResolutionY = device->logicalDpiY();
  }
}

// Held to at least 1, because 0 would turn each length into 0 and a negative value would mirror
// the page.
void CPainterLayoutCanvas::SetResolution(int x, int y) {
  m_nResolutionX = std::max(1, x);
  m_nResolutionY = std::max(1, y);
}

// Decides which rounding FontHeightOfPoints uses; a QImage does not count as printing, even when
// it shows the same page.
bool CPainterLayoutCanvas::IsPrinting() const {
  const QPaintDevice* device = m_painter.device();
  return device && device->devType() == QInternal::Printer;
}

void CPainterLayoutCanvas::DrawText(QPoint at, const QString& text, const CLayoutFont* font,
                                    LayoutTextAlign align) {
  // Colour 0 is black.
  WriteText(at, text, font, align, 0);
}

void CPainterLayoutCanvas::DrawTextInColour(QPoint at, const QString& text, const CLayoutFont* font,
                                            LayoutTextAlign align, COLORREF colour) {
  WriteText(at, text, font, align, colour);
}

void CPainterLayoutCanvas::WriteText(QPoint at, const QString& text, const CLayoutFont* font,
                                     LayoutTextAlign align, COLORREF colour) {
  if (text.isEmpty()) return;
  const PainterState state(m_painter);
  if (font) m_painter.setFont(QtFontOf(*font, m_painter.font(), m_painter.device()));
  m_painter.setPen(ToColour(colour));
  m_painter.setBackgroundMode(Qt::TransparentMode);
  // Measured after the font is set, since the alignment and the baseline depend on the font that
  // is really drawn.
  const QFontMetrics metrics(m_painter.font(), m_painter.device());
  int x = at.x();
  if (align != LayoutTextAlign::Left) {
    const int width = metrics.horizontalAdvance(text);
    // The centre offset is cut to whole units: a text 101 wide centred at 200 starts at 150.
    x -= align == LayoutTextAlign::Right ? width : width / 2;
  }
  // QPainter places text by its baseline, so the ascent is added to make the given y the top.
  m_painter.drawText(QPoint(x, at.y() + metrics.ascent()), text);
}

// Derives the font as WriteText does, so the size matches what is drawn, but leaves the painter's
// own font alone. An empty text has width 0 and still the height of a line.
QSize CPainterLayoutCanvas::MeasureText(const QString& text, const CLayoutFont* font) {
  const QFont qt = font ? QtFontOf(*font, m_painter.font(), m_painter.device()) : m_painter.font();
  const QFontMetrics metrics(qt, m_painter.device());
  return QSize(metrics.horizontalAdvance(text), metrics.height());
}

void CPainterLayoutCanvas::DrawPolyline(const QPoint* points, int count, int penWidth) {
  CLayoutPen pen;
  pen.width = penWidth;
  DrawLines(points, count, pen);
}

void CPainterLayoutCanvas::DrawPicture(const QImage& picture, const QRect& target) {
  // Tests for 0 and not for an empty rectangle, because a negative width or height is valid and
  // mirrors the picture.
  if (picture.isNull() || target.width() == 0 || target.height() == 0) return;
  const PainterState state(m_painter);
  // The image itself is drawn (never a mirrored or converted copy), so
  // that a printer that keeps images embeds one that is drawn on every
  // page only once.
  m_painter.translate(target.x(), target.y());
  // The scale must follow the translation, or the position would be mirrored as well. With x 100
  // and width -50 the picture runs from 100 back to 50.
  m_painter.scale(target.width() < 0 ? -1 : 1, target.height() < 0 ? -1 : 1);
  m_painter.drawImage(QRectF(0, 0, std::abs(target.width()), std::abs(target.height())), picture);
}

void CPainterLayoutCanvas::DrawLines(const QPoint* points, int count, const CLayoutPen& pen) {
  if (!points || count < 2) return;
  const PainterState state(m_painter);
  UsePen(pen, nullptr);
  m_painter.drawPolyline(points, count);
}

void CPainterLayoutCanvas::DrawShape(const QPoint* points, int count, const CLayoutPen& pen,
                                     const COLORREF* fill) {
  if (!points || count < 2) return;
  const PainterState state(m_painter);
  UsePen(pen, fill);
  // Closes the outline itself, so the first point is not repeated as in the base class. Qt's
  // default odd-even rule leaves doubly covered parts of a self-crossing shape unfilled.
  m_painter.drawPolygon(points, count);
}

void CPainterLayoutCanvas::DrawEllipse(const QRect& box, const CLayoutPen& pen,
                                       const COLORREF* fill) {
  const QRect area = box.normalized();
  if (area.isEmpty()) return;
  const PainterState state(m_painter);
  UsePen(pen, fill);
  // Qt centres the outline on the rectangle's edge, which adds a pixel to the right and below. One
  // less each way keeps a box of 10 units to 10 columns with a thin pen; a wider pen still reaches
  // beyond it.
  m_painter.drawEllipse(area.adjusted(0, 0, -1, -1));
}

void CPainterLayoutCanvas::FillRectangle(const QRect& area, COLORREF colour) {
  // An area with a negative side counts as empty and is skipped, whereas DrawEllipse normalizes
  // its box. No state is saved, as fillRect leaves pen and brush unchanged.
  if (area.isEmpty()) return;
  m_painter.fillRect(area, ToColour(colour));
}

// Sets the brush in both cases, since one left over in the painter would otherwise fill a shape
// that should only be outlined.
void CPainterLayoutCanvas::UsePen(const CLayoutPen& pen, const COLORREF* fill) {
  m_painter.setPen(PenOf(pen));
  if (fill)
    m_painter.setBrush(ToColour(*fill));
  else
    m_painter.setBrush(Qt::NoBrush);
}

QImage CPainterLayoutCanvas::LoadPicture(const QString& path, PictureFormat format) {
  return m_pSession ? m_pSession->LoadPicture(path, format) : LoadPictureFile(path, format);
}

void CPainterLayoutCanvas::NoteFault(const QString& message) {
  if (m_pSession) m_pSession->NoteFault(message);
}
