// The XY chart (CXYDiagramm): curves (CFunktion), point tables
// (CPunkttabelle) and text markers (CMarkierung) over a plot area with
// axes, ticks, an optional grid, a title block and a legend. It is a
// double-buffered window (CadvWnd) that draws itself on the screen, and it
// draws into any canvas and rectangle as well (DrawDiagram), which is how
// a report prints it.
//
// Data map to device units through DataToDeviceX / DataToDeviceY with the
// scales and the plot's lower edge of the last drawing pass; the mapped
// values are cut toward zero and kept within ±2^29, so that a pole of a
// curve maps far outside the plot instead of overflowing. Equal limits
// (XMax = XMin or YMax = YMin) are drawn with a range of one unit around
// the value.
//
// The chart owns its marker array and markers and the two arrays of
// curves and tables, not the curves and tables in them.
#pragma once

#include "mero/reports/advanced_window.h"
#include "platform/mfc/arrays.h"
#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <utility>
#include <vector>

class CFunktion;
class CPunkttabelle;
class ILayoutCanvas;

class CMarkierung : public CObject {
 public:
  CMarkierung() = default;
  CMarkierung(double x, double y, const QString& text, COLORREF colour)
      : m_dX(x), m_dY(y), m_strText(text), m_nColor(colour) {}

  virtual double GetX() const { return m_dX; }
  virtual void SetX(double v) { m_dX = v; }
  virtual double GetY() const { return m_dY; }
  virtual void SetY(double v) { m_dY = v; }
  virtual QString GetText() const { return m_strText; }
  virtual void SetText(const QString& v) { m_strText = v; }
  virtual COLORREF GetColor() const { return m_nColor; }
  virtual void SetColor(COLORREF v) { m_nColor = v; }
  virtual BOOL GetBoxed() const { return m_bBoxed; }
  virtual void SetBoxed(BOOL v) { m_bBoxed = v; }
  virtual BOOL GetRightAligned() const { return m_bRightAligned; }
  virtual void SetRightAligned(BOOL v) { m_bRightAligned = v; }

 private:
  double m_dX = 0.0;
  double m_dY = 0.0;
  QString m_strText;
  COLORREF m_nColor = 0;
  BOOL m_bBoxed = 1;
  BOOL m_bRightAligned = 1;
};

#define MERO_CHART_FIELD(Type, Name, Default) \
 public:                                      \
  virtual Type Get##Name() const {            \
    return m_##Name;                          \
  }                                           \
  virtual void Set##Name(Type const& value) { \
    m_##Name = value;                         \
  }                                           \
                                              \
 private:                                     \
  Type m_##Name = Default;

class CXYDiagramm : public CadvWnd {
  DECLARE_DYNCREATE(CXYDiagramm)

  MERO_CHART_FIELD(int, LineUnit, 1)
  MERO_CHART_FIELD(QString, Title, QString())
  MERO_CHART_FIELD(QString, YTitle, QStringLiteral("Y"))
  MERO_CHART_FIELD(int, TopMargin, 10)
  MERO_CHART_FIELD(double, YMax, 10.0)
  MERO_CHART_FIELD(CObArray*, Curves, nullptr)
  MERO_CHART_FIELD(CObArray*, Tables, nullptr)
  MERO_CHART_FIELD(int, LeftMargin, 50)
  MERO_CHART_FIELD(CObArray*, Markers, nullptr)
  MERO_CHART_FIELD(BOOL, MultiAxis, 0)
  MERO_CHART_FIELD(int, RightMargin, 30)
  MERO_CHART_FIELD(int, AverageWindow, 1)
  MERO_CHART_FIELD(double, YMin, 0.0)
  MERO_CHART_FIELD(double, YTickStart, 0.0)
  MERO_CHART_FIELD(double, XMin, 0.0)
  MERO_CHART_FIELD(double, XMax, 10.0)
  MERO_CHART_FIELD(int, BottomMargin, 40)
  MERO_CHART_FIELD(double, YTickStep, 0.0)
  MERO_CHART_FIELD(QString, XTitle, QStringLiteral("X"))
  MERO_CHART_FIELD(int, YDecimals, 0)
  MERO_CHART_FIELD(double, XTickStart, 0.0)
  MERO_CHART_FIELD(double, XTickStep, 0.0)
  MERO_CHART_FIELD(int, Reserved1, 0)
  MERO_CHART_FIELD(int, XDecimals, 0)
  MERO_CHART_FIELD(int, Reserved2, 0)
  MERO_CHART_FIELD(BOOL, ShowPointLabels, 0)
  MERO_CHART_FIELD(BOOL, ShowGrid, 0)
  MERO_CHART_FIELD(double, BaseXMin, 0.0)
  MERO_CHART_FIELD(double, BaseYMin, 0.0)
  MERO_CHART_FIELD(double, BaseXMax, 1.0)
  MERO_CHART_FIELD(int, Reserved3, 0)
  MERO_CHART_FIELD(double, BaseYMax, 1.0)
  MERO_CHART_FIELD(double, XScale, 0.0)
  MERO_CHART_FIELD(double, YScale, 0.0)
  MERO_CHART_FIELD(int, PlotBottom, 0)
  MERO_CHART_FIELD(double, Zoom, 1.0)
  // Cursor shapes (Qt::CursorShape); -1 none.
  MERO_CHART_FIELD(int, Cursor, -1)
  MERO_CHART_FIELD(double, Reserved4, 1.0)
  MERO_CHART_FIELD(int, PreviousCursor, -1)
  MERO_CHART_FIELD(DWORD, LastEventTime, 0)
  MERO_CHART_FIELD(int, Reserved5, 0)

 public:
  explicit CXYDiagramm(QWidget* parent = nullptr);
  ~CXYDiagramm() override;

  std::pair<int, int>* GetPoint1() { return &m_point1; }
  std::pair<int, int>* GetPoint2() { return &m_point2; }
  POINT* GetScrollOffset() { return &m_scrollOffset; }

  // --- Mapping ------------------------------------------------------------------
  int DataToDeviceX(double x) const;
  int DataToDeviceY(double y) const;
  int DeviceToLogicalX(int px) const;
  int DeviceToLogicalY(int py) const;
  int LogicalToDeviceX(int v) const;
  int LogicalToDeviceY(int v) const;

  // --- Lists --------------------------------------------------------------------
  void AddCurve(CFunktion* function);
  void AddTable(CPunkttabelle* table);
  void AddMarker(double x, double y, const QString& text, COLORREF colour);
  void DeleteCurves();
  void DeleteTables();
  void DeleteMarkers();
  int GetCurveCount() const;
  CFunktion* GetCurve(int i) const;
  int GetTableCount() const;
  CPunkttabelle* GetTable(int i) const;
  int GetMarkerCount() const;
  CMarkierung* GetMarker(int i) const;

  // --- Scaling ------------------------------------------------------------------
  // Start, step and decimals of ticks for the range: the step grows from
  // 0.00001 by tens until the range holds at most 20 steps (a decimal less
  // each time, down to 0); the start is the multiple of the step nearer to
  // zero than min.
  static void NiceTicks(double min, double max, double& start, double& step, int& decimals);
  // The base ranges widened to every point of the tables (the stored y
  // plus the table's offset), then the ticks of both axes.
  void AutoScale();
  void AutoScaleX();

  // --- Other ----------------------------------------------------------------------
  void ResetDiagram();
  // Marks the picture out of date and paints the window at once when it
  // is shown.
  void Refresh();
  void ShowCursor(int shape);
  BOOL LastEventOlderThan300ms() const;
  BOOL LastEventPassed() const;

  // --- Drawing --------------------------------------------------------------------
  // The whole chart into the rectangle: grid, curves, tables, markers,
  // title, legend, axes. FALSE when BeforeDraw refused (the margins and
  // limits are as they were) or AfterDraw answers so.
  BOOL DrawDiagram(ILayoutCanvas* dc, const QRect& rect);
  virtual BOOL BeforeDraw(ILayoutCanvas* dc, const QRect& rect);
  virtual void DrawVerticalGrid(ILayoutCanvas* dc);
  virtual void DrawHorizontalGrid(ILayoutCanvas* dc);
  // Answers the y below the title block.
  virtual int DrawTitle(ILayoutCanvas* dc, const QRect& rect);
  virtual void DrawLegend(ILayoutCanvas* dc, const QRect& rect, int y);
  virtual void DrawXAxis(ILayoutCanvas* dc);
  virtual void DrawYAxis(ILayoutCanvas* dc);
  virtual BOOL AfterDraw(ILayoutCanvas* dc, const QRect& rect);
  void DrawMultiAxes(ILayoutCanvas* dc);

  // The face of the look, then the chart.
  void DrawContent(ILayoutCanvas* dc, const QRect& rect) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Tab comes to the chart as a key, as every other key does.
  bool focusNextPrevChild(bool next) override;

 private:
  void DrawCurve(ILayoutCanvas* dc, CFunktion& f);
  void DrawTableOf(ILayoutCanvas* dc, CPunkttabelle& table);
  void DrawMarkers(ILayoutCanvas* dc);
  void WidenTo(const CPunkttabelle& table, bool withY);

  std::pair<int, int> m_point1{0, 0};
  std::pair<int, int> m_point2{0, 0};
  POINT m_scrollOffset{0, 0};
  // Height and width of "0" on the canvas of the drawing pass.
  int m_nTextHeight = 0;
  int m_nTextWidth = 0;
};

#undef MERO_CHART_FIELD

// Drops points of a polyline of whole device units that draw nothing of
// their own: of a run of points in one column (or one row) only the first,
// the lowest, the highest and the last stay, which cover the same pixels.
void CompactPolyline(std::vector<QPoint>& points);
