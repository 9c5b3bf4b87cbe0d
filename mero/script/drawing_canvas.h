// What the drawing statements of report scripts draw on: the canvas
// interface IDrawingCanvas (a device context as the statements see it: its
// resolution and kind, lines, bars, texts and pictures in device units) and
// CPainterCanvas, which draws with a QPainter on any paint device (a page
// image, a printer, a widget).
#pragma once

#include "platform/win/win_types.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;

class IDrawingCanvas {
 public:
  virtual ~IDrawingCanvas();

  // Pixels per inch of the target, across and down.
  virtual int GetResolutionX() const = 0;
  virtual int GetResolutionY() const = 0;
  // Whether the target is a printed page, and whether the caller stretches
  // its units to the page (an anisotropic mapping); both choose how a font
  // size becomes a height.
  virtual bool IsPrinting() const = 0;
  virtual bool IsAnisotropic() const = 0;
  // Whether fonts can be chosen for the target; without that, texts are
  // written in the target's current font.
  virtual bool HasAttributeContext() const = 0;

  // A solid line of the width (0 and 1: one unit) from one point to the
  // other, the last point included.
  virtual void DrawLine(QPoint from, QPoint to, int width, COLORREF colour) = 0;
  // The rectangle between the corners (their order does not matter; the
  // right and bottom edges stay outside) filled, with a one-unit outline.
  virtual void DrawBar(QPoint corner, QPoint opposite, COLORREF outline, COLORREF fill) = 0;
  // The text with its top at the point's y and its left end (or, aligned
  // right, its right end) at the point's x, without a background. The
  // height is asked for as a font's height is: negative the height of the
  // characters, positive that of the character cell, 0 a default; none
  // keeps the current font.
  virtual void DrawText(QPoint at, const QString& text, std::optional<int> fontHeight,
                        COLORREF colour, bool alignRight) = 0;
  // The picture stretched into the rectangle pixel by pixel (no
  // smoothing), over the window colour where it is transparent. A negative
  // width or height mirrors it.
  virtual void DrawPicture(const QImage& picture, const QRect& target) = 0;
  // A picture file of the local file system; a null image when the file
  // cannot be read as a picture or is larger than kMaxPicturePixels.
  virtual QImage LoadPicture(const QString& path);

  static constexpr qint64 kMaxPicturePixels = qint64(1) << 27;
};

// The canvas over a painter that is active on its device. The painter's
// state is the same after every call as before it.
class CPainterCanvas : public IDrawingCanvas {
 public:
  explicit CPainterCanvas(QPainter& painter);

  // The caller's mapping of its units to the page (false unless set).
  void SetAnisotropic(bool anisotropic) { m_bAnisotropic = anisotropic; }

  int GetResolutionX() const override;
  int GetResolutionY() const override;
  bool IsPrinting() const override;
  bool IsAnisotropic() const override { return m_bAnisotropic; }
  bool HasAttributeContext() const override { return true; }
  void DrawLine(QPoint from, QPoint to, int width, COLORREF colour) override;
  void DrawBar(QPoint corner, QPoint opposite, COLORREF outline, COLORREF fill) override;
  void DrawText(QPoint at, const QString& text, std::optional<int> fontHeight, COLORREF colour,
                bool alignRight) override;
  void DrawPicture(const QImage& picture, const QRect& target) override;

 private:
  QPainter& m_painter;
  bool m_bAnisotropic = false;
};
