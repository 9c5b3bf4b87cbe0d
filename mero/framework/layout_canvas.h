// The surface that pages are drawn on (form layouts, reports with their
// page-frame scripts, charts), and what a drawing pass keeps.
//
// ILayoutCanvas stands for the device context of a page: its resolution,
// whether it prints, whether its units are stretched to the page (an
// anisotropic mapping) and whether fonts can be chosen on it; it writes
// single-line texts, polylines with a pen width and pictures stretched into
// a rectangle, all in device units, and the coloured lines, shapes, fills
// and texts of reports, page scripts and charts. Lengths of a layout are
// centimetres; CmToDevice turns them into device units as the device
// context's HIMETRIC conversion does (1 cm = 1000 hundredths of a
// millimetre, 2540 to the inch, rounded to the nearest unit): 2.0 cm at 600
// dpi is 472.
//
// Pictures come through the canvas from one loader: a form layout's only
// from Windows bitmap files, a report's logo and a page script's from any
// picture file, all within the same limits.
//
// CPainterLayoutCanvas is the canvas over a QPainter (the screen preview, a
// QImage, Qt's printing, the chart window). CLayoutDrawSession is what a
// print job keeps across its pages: the pictures decoded once (by path,
// format, size and time) and the faults met while drawing, reported once at
// the end of the job.
#pragma once

#include "platform/win/win_types.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

// A font as a page asks for it: the height in device units as a font's
// height is given (negative: the height of the characters, positive: that
// of the character cell, 0: the font's default), the weight (400 normal,
// 700 bold) and the face (empty: the default face).
struct CLayoutFont {
  QString face;
  int height = 0;
  int weight = 400;
  bool italic = false;
};

// Where a text stands at its point: its left end, its right end or its
// middle; the point's y is always the top of the text.
enum class LayoutTextAlign { Left, Right, Center };

// A pen of the coloured drawing calls (reports, page scripts, charts):
// width in device units (0 the thinnest line), solid or dotted.
struct CLayoutPen {
  COLORREF colour = 0;
  int width = 0;
  bool dotted = false;
};

// The picture files a caller reads: Windows bitmaps alone (the pictures of
// form layouts), or every format the image readers know, told by the
// file's content (a report's logo, the pictures of page scripts).
enum class PictureFormat { Bitmap, Any };

class ILayoutCanvas {
 public:
  virtual ~ILayoutCanvas();

  // Pixels per inch of the device units, across and down.
  virtual int GetResolutionX() const = 0;
  virtual int GetResolutionY() const = 0;
  virtual bool IsPrinting() const = 0;
  virtual bool IsAnisotropic() const = 0;
  // Whether fonts can be chosen; without, texts are written in the
  // canvas's current font.
  virtual bool HasAttributeContext() const = 0;

  // One line of text (line breaks are not broken), without a background;
  // font null: the current font.
  virtual void DrawText(QPoint at, const QString& text, const CLayoutFont* font,
                        LayoutTextAlign align) = 0;
  // Width and height that the text takes in the font (for the pages that
  // are laid out around a layout).
  virtual QSize MeasureText(const QString& text, const CLayoutFont* font) = 0;
  // Black segments through the points; width 0 is the thinnest line.
  virtual void DrawPolyline(const QPoint* points, int count, int penWidth) = 0;
  // The whole picture stretched into the rectangle; a negative width or
  // height mirrors it, an empty one draws nothing.
  virtual void DrawPicture(const QImage& picture, const QRect& target) = 0;

  // The coloured calls of reports, page scripts and charts. A canvas that
  // knows no colours draws them in black through the calls above (shapes
  // as outlines, ellipses not at all).
  // Segments through the points.
  virtual void DrawLines(const QPoint* points, int count, const CLayoutPen& pen);
  // The closed polygon, filled when a fill colour is given, outlined with
  // the pen.
  virtual void DrawShape(const QPoint* points, int count, const CLayoutPen& pen,
                         const COLORREF* fill);
  // The ellipse inside the box (right and bottom edges outside), filled
  // when a fill colour is given, outlined with the pen.
  virtual void DrawEllipse(const QRect& box, const CLayoutPen& pen, const COLORREF* fill);
  // The rectangle filled, without outline.
  virtual void FillRectangle(const QRect& area, COLORREF colour);
  virtual void DrawTextInColour(QPoint at, const QString& text, const CLayoutFont* font,
                                LayoutTextAlign align, COLORREF colour);

  // The picture file decoded (LoadPictureFile); a null image when it
  // cannot be used.
  virtual QImage LoadPicture(const QString& path, PictureFormat format);
  // Something went wrong while drawing (the page is incomplete); the
  // canvas of a print job keeps it for the job's report.
  virtual void NoteFault(const QString& message);
};

// n hundredths of a millimetre at dpi pixels per inch, rounded as the
// platform's multiply-divide rounds (halves away from zero).
int HimetricToDevice(qint64 himetric, int dpi);
// Centimetres as whole hundredths of a millimetre, cut toward zero (1.9999
// cm gives 1999); kept within 32 bits.
qint64 CmToHimetric(double cm);
// A length in centimetres in device units across (X) or down (Y), and a
// point of two lengths at once.
int CmToDeviceX(const ILayoutCanvas& canvas, double cm);
int CmToDeviceY(const ILayoutCanvas& canvas, double cm);
QPoint CmToDevice(const ILayoutCanvas& canvas, double x, double y);

// The height of a font of the size in points as the device context takes
// it (negative: the height of the characters). On a printed page the
// points count at the resolution down (at 96 pixels per inch when the
// units are stretched to the page), cut toward zero; elsewhere at the
// resolution down, rounded as the platform's multiply-divide rounds. Kept
// within 32 bits.
int FontHeightOfPoints(const ILayoutCanvas& canvas, int points);

// The largest picture a page takes: the raster engine's limits (either
// side at most 128000 pixels, the decoded image at most 2 GiB).
inline constexpr int kMaxPictureSide = 128000;
inline constexpr qint64 kMaxPictureBytes = qint64(1) << 31;
// Decodes a picture file of the format. A null image when the file is
// missing, cannot be read in the format, has a side of 0 or less, or is
// larger than the limits above (checked before anything is decoded).
QImage LoadPictureFile(const QString& path, PictureFormat format);

// What a print job keeps across its pages.
class CLayoutDrawSession {
 public:
  // The picture, decoded only the first time it is asked for in the format
  // while its file keeps its size and modification time.
  QImage LoadPicture(const QString& path, PictureFormat format);
  // How many files were decoded so far.
  int GetDecodeCount() const { return m_nDecodes; }

  // A fault once per message text, in the order met.
  void NoteFault(const QString& message);
  const QStringList& GetFaults() const { return m_faults; }
  // Shows the faults (if any) in the error window, once for all of them,
  // under the caption, and forgets them.
  void ReportFaults(const QString& caption);

 private:
  struct Picture {
    qint64 size = -1;
    QDateTime modified;
    QImage image;
  };
  QHash<QPair<QString, int>, Picture> m_pictures;
  int m_nDecodes = 0;
  QStringList m_faults;
};

// The canvas over a painter that is active on its device; the painter is
// left as it was after every call. The resolution is the device's unless
// set (a painter whose units are scaled to the device).
class CPainterLayoutCanvas : public ILayoutCanvas {
 public:
  explicit CPainterLayoutCanvas(QPainter& painter, CLayoutDrawSession* session = nullptr);

  void SetResolution(int x, int y);
  void SetAnisotropic(bool anisotropic) { m_bAnisotropic = anisotropic; }

  int GetResolutionX() const override { return m_nResolutionX; }
  int GetResolutionY() const override { return m_nResolutionY; }
  bool IsPrinting() const override;
  bool IsAnisotropic() const override { return m_bAnisotropic; }
  bool HasAttributeContext() const override { return true; }
  void DrawText(QPoint at, const QString& text, const CLayoutFont* font,
                LayoutTextAlign align) override;
  QSize MeasureText(const QString& text, const CLayoutFont* font) override;
  void DrawPolyline(const QPoint* points, int count, int penWidth) override;
  void DrawPicture(const QImage& picture, const QRect& target) override;
  void DrawLines(const QPoint* points, int count, const CLayoutPen& pen) override;
  void DrawShape(const QPoint* points, int count, const CLayoutPen& pen,
                 const COLORREF* fill) override;
  void DrawEllipse(const QRect& box, const CLayoutPen& pen, const COLORREF* fill) override;
  void FillRectangle(const QRect& area, COLORREF colour) override;
  void DrawTextInColour(QPoint at, const QString& text, const CLayoutFont* font,
                        LayoutTextAlign align, COLORREF colour) override;
  QImage LoadPicture(const QString& path, PictureFormat format) override;
  void NoteFault(const QString& message) override;

 private:
  void WriteText(QPoint at, const QString& text, const CLayoutFont* font, LayoutTextAlign align,
                 COLORREF colour);
  // Selects the pen and, when a fill colour is given, a brush of it (else
  // none); inside a saved painter state.
  void UsePen(const CLayoutPen& pen, const COLORREF* fill);

  QPainter& m_painter;
  CLayoutDrawSession* m_pSession;
  int m_nResolutionX = 96;
  int m_nResolutionY = 96;
  bool m_bAnisotropic = false;
};
