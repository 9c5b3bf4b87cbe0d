// How the XY chart draws itself: grid, curves, point tables, markers,
// title block, legend and the axes (one common y axis or one per table).
// h and w are the height and width of "0" in the canvas's current font;
// lengths are device units, line widths multiples of the line unit h / 16.
#include "mero/framework/layout_canvas.h"
#include "mero/reports/fit_functions.h"
#include "mero/reports/point_table.h"
#include "mero/reports/report_document.h"
#include "mero/reports/xy_chart.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/exception.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Beyond this many ticks an axis stops (a step too small for its range).
constexpr int kMaxChartTicks = 100000;

const QString& ArialFace() {
  static const QString face = QStringLiteral("Arial");
  return face;
}

// The screen's resolution, which a point font made without a device
// context is measured in.
constexpr int kScreenDpi = 96;

// An "Arial" font of tenths of a point at the resolution.
CLayoutFont ChartPointFont(int dpi, int tenths) {
  CLayoutFont font;
  font.face = ArialFace();
  // The divisor is 72 points to the inch times ten tenths: 100 tenths at 96 dpi give 13, stored as
  // -13.
  font.height = -std::abs(ReportMulDiv(dpi, tenths, 720));
  font.weight = 400;
  return font;
}

void ChartLine(ILayoutCanvas* dc, QPoint from, QPoint to, const CLayoutPen& pen) {
  const QPoint line[2] = {from, to};
  dc->DrawLines(line, 2, pen);
}

// Calls f for start, start + step, ... while below end.
template <class F>
void ForEachTick(double start, double step, double end, F f) {
  // A step that is zero, negative or NaN fails this test, so a tick step of 0 switches off both
  // the ticks and the grid lines of an axis.
  if (!(step > 0)) return;
  int n = 0;
  for (double v = start; v < end && n < kMaxChartTicks; ++n) {
    f(v);
    const double next = v + step;
    // A step too small to change v would hand f the same value again and again until the cap.
    if (next == v) break;
    v = next;
  }
}

// The runs of points that share a key (a column, or a row) shrunk to their
// first, their two extreme and their last point.
template <class Key, class Value>
void CompactRuns(std::vector<QPoint>& p, Key key, Value value) {
  const size_t n = p.size();
  size_t out = 0;
  size_t i = 0;
  // Each turn takes one run [i, j) of equal keys. A run writes at most as many points as it holds,
  // so out never passes i and the vector can be shrunk in place.
  while (i < n) {
    const int k = key(p[i]);
    size_t lo = i, hi = i, j = i + 1;
    for (; j < n && key(p[j]) == k; ++j) {
      if (value(p[j]) < value(p[lo])) lo = j;
      if (value(p[j]) > value(p[hi])) hi = j;
    }
    // The four indices are in rising order, so a repeat stands beside its twin and the test
    // against order[m - 1] drops it. A column with y 3, 9, 5, 1, 4 gives 0, 1, 3, 4 and loses only
    // the 5; a run of one point is written once.
    const size_t order[4] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
    const QPoint kept[4] = {p[order[0]], p[order[1]], p[order[2]], p[order[3]]};
    for (int m = 0; m < 4; ++m)
      if (m == 0 || order[m] != order[m - 1]) p[out++] = kept[m];
    i = j;
  }
  p.resize(out);
}

// Calls the stored function once, in Run() or at the latest in the destructor. Copying is deleted
// because a copy would call it a second time.
template <class F>
class ChartScopeExit {
 public:
  explicit ChartScopeExit(F f) : m_f(std::move(f)) {}
  ~ChartScopeExit() { Run(); }
  ChartScopeExit(const ChartScopeExit&) = delete;
  ChartScopeExit& operator=(const ChartScopeExit&) = delete;
  void Run() {
    if (m_armed) m_f();
    m_armed = false;
  }

 private:
  F m_f;
  bool m_armed = true;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGridGrey = RGB(128, 128, 128);

}  // namespace

// Within a run the path only moves along one column or one row, so the extremes cover the same
// pixels as all its points, and the first and last point keep the joins to the neighbouring runs.
// Columns are shrunk first, then the rows of what is left. Under five points nothing is done, as a
// single run may keep four anyway.
void CompactPolyline(std::vector<QPoint>& points) {
  if (points.size() < 5) return;
  CompactRuns(
      points, [](const QPoint& p) { return p.x(); }, [](const QPoint& p) { return p.y(); });
  CompactRuns(
      points, [](const QPoint& p) { return p.y(); }, [](const QPoint& p) { return p.x(); });
}

// The background is filled even when BeforeDraw then refuses the pass; the result of DrawDiagram
// is dropped.
void CXYDiagramm::DrawContent(ILayoutCanvas* dc, const QRect& rect) {
  if (!dc) return;
  dc->FillRectangle(rect, FaceColour());
  DrawDiagram(dc, rect);
}

// A derived class returns FALSE here to end the pass before its first stroke. The scales, text
// sizes and shifted margins of the pass are already set by then.
BOOL CXYDiagramm::BeforeDraw(ILayoutCanvas* /*dc*/, const QRect& /*rect*/) {
  return TRUE;
}

// Runs when the margins and limits are the caller's again; its result becomes that of DrawDiagram.
BOOL CXYDiagramm::AfterDraw(ILayoutCanvas* /*dc*/, const QRect& /*rect*/) {
  return TRUE;
}

// Sets up the mapping for the rectangle, then draws in layers: the grid first, so that curves and
// tables cover it, and the axes last, so that they stay on top. The scales, text sizes and plot
// bottom remain set after the pass, which lets a caller map values afterwards.
BOOL CXYDiagramm::DrawDiagram(ILayoutCanvas* dc, const QRect& r) {
  if (!dc) return FALSE;
  const int leftMargin = m_LeftMargin;
  const int topMargin = m_TopMargin;
  const double xMin = m_XMin, xMax = m_XMax, yMin = m_YMin, yMax = m_YMax;
  // Margins and limits are the caller's again after the pass, however it
  // ends.
  ChartScopeExit restore([&] {
    m_LeftMargin = leftMargin;
    m_TopMargin = topMargin;
    m_XMin = xMin;
    m_XMax = xMax;
    m_YMin = yMin;
    m_YMax = yMax;
  });
  // Equal limits would give an infinite scale: a range of one unit around
  // the value instead.
  if (m_XMax == m_XMin) {
    m_XMin -= 0.5;
    m_XMax += 0.5;
  }
  if (m_YMax == m_YMin) {
    m_YMin -= 0.5;
    m_YMax += 0.5;
  }
  // The scales need the margins as distances from the rectangle's edges, so they come before the
  // shift below. A width of 400 with margins 50 and 30 and limits 0 to 10 gives 320 / 10 = 32
  // units per x.
  m_XScale = double(r.width() - m_LeftMargin - m_RightMargin) / (m_XMax - m_XMin);
  m_YScale = double(r.height() - m_TopMargin - m_BottomMargin) / (m_YMax - m_YMin);
  // From here until the restore the margins include the rectangle's origin; DrawTitle takes its
  // first y from that.
  m_LeftMargin += r.left();
  m_TopMargin += r.top();
  const QSize zero = dc->MeasureText(QStringLiteral("0"), nullptr);
  m_nTextHeight = zero.height();
  m_nTextWidth = zero.width();
  // Integer division: heights 16 to 31 give 1 and 32 gives 2, while a height below 16 gives 0 and
  // with it pens of width 0.
  m_LineUnit = m_nTextHeight / 16;
  // The top margin already holds r.top(): a rectangle at y 50, 300 high, with margins 10 and 40
  // gives 300 + 60 - 40 = 320.
  m_PlotBottom = r.height() + m_TopMargin - m_BottomMargin;
  if (!BeforeDraw(dc, r)) return FALSE;

  DrawVerticalGrid(dc);
  DrawHorizontalGrid(dc);
  for (int i = 0; i < GetCurveCount(); ++i)
    if (CFunktion* f = GetCurve(i)) DrawCurve(dc, *f);
  for (int i = 0; i < GetTableCount(); ++i)
    if (CPunkttabelle* table = GetTable(i)) DrawTableOf(dc, *table);
  DrawMarkers(dc);
  // The legend starts where the title ends, so the title comes first even when it is empty.
  const int y = DrawTitle(dc, r);
  DrawLegend(dc, r, y);
  DrawXAxis(dc);
  if (m_MultiAxis)
    DrawMultiAxes(dc);
  else
    DrawYAxis(dc);
  // Done by hand so that AfterDraw sees the restored values; on an early return or an exception
  // the destructor does it.
  restore.Run();
  return AfterDraw(dc, r);
}

// --- Grid -----------------------------------------------------------------------------------

void CXYDiagramm::DrawVerticalGrid(ILayoutCanvas* dc) {
  if (!m_ShowGrid) return;
  const CLayoutPen pen{kGridGrey, 1, true};
  const int top = DataToDeviceY(m_YMax), bottom = DataToDeviceY(m_YMin);
  // These are the same ticks as in DrawXAxis, so lines and labels meet. The upper limit gets none:
  // 0 to 10 in steps of 2 gives 0, 2, 4, 6 and 8.
  ForEachTick(m_XTickStart, m_XTickStep, m_XMax, [&](double x) {
    const int px = DataToDeviceX(x);
    ChartLine(dc, QPoint(px, bottom), QPoint(px, top), pen);
  });
}

void CXYDiagramm::DrawHorizontalGrid(ILayoutCanvas* dc) {
  if (!m_ShowGrid) return;
  const CLayoutPen pen{kGridGrey, 1, true};
  const int left = DataToDeviceX(m_XMin), right = DataToDeviceX(m_XMax);
  ForEachTick(m_YTickStart, m_YTickStep, m_YMax, [&](double y) {
    const int py = DataToDeviceY(y);
    ChartLine(dc, QPoint(left, py), QPoint(right, py), pen);
  });
}

// --- Curves, tables and markers -----------------------------------------------------------

void CXYDiagramm::DrawCurve(ILayoutCanvas* dc, CFunktion& f) {
  const CLayoutPen pen{f.GetColor(), m_LineUnit * f.GetPenWidth(), false};
  const double min = f.GetMinX(), max = f.GetMaxX();
  const bool swap = f.GetSwapAxes();
  const auto at = [&](double t) {
    const double v = f.Evaluate(t);
    // With swapped axes t runs along the y axis and the function value goes to x.
    return swap ? QPoint(DataToDeviceX(v), DataToDeviceY(t))
                : QPoint(DataToDeviceX(t), DataToDeviceY(v));
  };
  std::vector<QPoint> line;
  // The loop below starts at min again, so this point is there twice. With an empty or reversed
  // range it stays alone, and the size test at the end draws nothing.
  line.push_back(at(min));
  // Zooming samples the curves along the y axis more finely.
  if (swap) f.SetResolution(m_Zoom);
  // Read after SetResolution, because the step follows the resolution: zoom 4 leaves a quarter of
  // it. The setting stays on the caller's curve.
  const double step = f.GetStep();
  if (step > 0 && min < max) {
    // The cap of 4194304 bounds only the memory reserved in advance, not the number of samples.
    line.reserve(size_t(std::min((max - min) / step, double(1 << 22))) + 2);
    for (double t = min; t < max;) {
      line.push_back(at(t));
      const double next = t + step;
      if (next == t) break;
      t = next;
    }
  }
  CompactPolyline(line);
  if (line.size() >= 2) dc->DrawLines(line.data(), int(line.size()), pen);
}

void CXYDiagramm::DrawTableOf(ILayoutCanvas* dc, CPunkttabelle& table) {
  // The lock is held until after the last flush. The catch below swallows a CException, so a table
  // that fails while its points are read still reaches Unlock.
  table.Lock();
  const CLayoutPen pen{table.GetColor(), m_LineUnit * table.GetPenWidth(), false};
  // The line is drawn in pieces: whatever else of the table is drawn
  // between two points over it (a label) ends a piece. Bars have the
  // line's colour, so their order with the line changes no pixel.
  std::vector<QPoint> line;
  // Draws the collected piece and keeps its last point as the start of the next, so the pieces
  // join; compacting never drops that point. An unconnected table holds only its first point here
  // and so gets no line.
  const auto flush = [&] {
    if (line.size() >= 2) {
      CompactPolyline(line);
      dc->DrawLines(line.data(), int(line.size()), pen);
    }
    if (line.size() > 1) line.erase(line.begin(), line.end() - 1);
  };
  try {
    const double offset = table.GetYOffset();
    const BOOL connect = table.GetConnectPoints();
    const BOOL bars = table.GetBars();
    const COLORREF colour = table.GetColor();
    const QString name = table.GetName();
    // The line starts at the stored first value, and the loop then adds the same point with its
    // moving average; without averaging the two coincide.
    if (table.GetCount() >= 1)
      line.push_back(QPoint(DataToDeviceX(table.GetX(0)), DataToDeviceY(table.GetY(0) + offset)));
    if (connect) line.reserve(size_t(table.GetCount()) + 1);
    for (int i = 0; i < table.GetCount(); ++i) {
      const double x = table.GetX(i);
      const double v = table.MovingAverage(i, m_AverageWindow) + offset;
      const int px = DataToDeviceX(x), py = DataToDeviceY(v);
      if (bars && i > 0) {
        // A bar that fails is skipped alone; its point is still drawn.
        try {
          const int previous = DataToDeviceX(table.GetX(i - 1));
          const int base = DataToDeviceY(0);
          // Bars stand on y 0 and use the stored values, without offset or average. Each spans
          // from the previous point to this one with a slanting top, so three points give two
          // bars.
          const QPoint bar[5] = {
              QPoint(previous, base), QPoint(previous, DataToDeviceY(table.GetY(i - 1))),
              QPoint(px, DataToDeviceY(table.GetY(i))), QPoint(px, base), QPoint(previous, base)};
          dc->DrawShape(bar, 5, pen, &colour);
        } catch (const CException&) {
        }
      }
      if (connect) {
        line.emplace_back(px, py);
      } else {
        dc->DrawEllipse(QRect(px - 2, py - 2, 4, 4), pen, &kWhite);
      }
      if (m_ShowPointLabels) {
        flush();
        dc->DrawText(QPoint(px + 2, py + 2), name, nullptr, LayoutTextAlign::Left);
      }
    }
  } catch (const CException&) {
    // The table's drawing ends here; the next table follows.
  }
  // This also draws the points collected before an exception.
  flush();
  table.Unlock();
}

void CXYDiagramm::DrawMarkers(ILayoutCanvas* dc) {
  if (!m_Markers) return;
  // Ten points on the screen, grown with the line unit: the markers keep
  // their size against the lines on every device.
  const CLayoutFont font = ChartPointFont(kScreenDpi, m_LineUnit * 100);
  for (int i = 0; i < GetMarkerCount(); ++i) {
    const CMarkierung* m = GetMarker(i);
    if (!m) continue;
    const int x = DataToDeviceX(m->GetX()), y = DataToDeviceY(m->GetY());
    const CLayoutPen pen{m->GetColor(), m_LineUnit, false};
    const QString text = m->GetText();
    // The white box comes first, as its fill would cover the text and the end of the pointer line,
    // which reaches one unit into the box. A marker at (50, 270) with a text of 39 by 13 gets a
    // box from (57, 277) to (105, 291).
    if (m->GetBoxed()) {
      const QSize extent = dc->MeasureText(text, &font);
      const int left = x + 7, top = y + 7;
      const int right = left + extent.width() + 10, bottom = top + extent.height() + 2;
      const QPoint box[4] = {QPoint(left, top), QPoint(right - 1, top),
                             QPoint(right - 1, bottom - 1), QPoint(left, bottom - 1)};
      dc->DrawShape(box, 4, pen, &kWhite);
      ChartLine(dc, QPoint(x, y), QPoint(x + 8, y + 8), pen);
      dc->DrawText(QPoint(x + 13, y + 8), text, &font, LayoutTextAlign::Left);
    } else {
      dc->DrawText(QPoint(x, y), text, &font,
                   m->GetRightAligned() ? LayoutTextAlign::Right : LayoutTextAlign::Left);
    }
  }
}

// --- Title and legend ----------------------------------------------------------------------

int CXYDiagramm::DrawTitle(ILayoutCanvas* dc, const QRect& r) {
  // The title is a list of fields parted by semicolons: '^' starts a bold line, '+10' moves down
  // by 10 units, and an empty field ends the block. The y below the last line is returned.
  int y = m_TopMargin + 8;
  const int x = r.left() + r.width() - 8;
  for (int k = 0;; ++k) {
    QString line = GetField(m_Title, k, QLatin1Char(';'));
    if (line.isEmpty()) break;
    if (line.startsWith(QLatin1Char('+'))) {
      y += TextToInt(line.mid(1));
      continue;
    }
    const bool bold = line.startsWith(QLatin1Char('^'));
    if (bold) line.remove(0, 1);
    CLayoutFont font;
    font.face = ArialFace();
    font.height = m_LineUnit * (bold ? 16 : 14);
    font.weight = bold ? 700 : 400;
    dc->DrawText(QPoint(x, y), line, &font, LayoutTextAlign::Right);
    y += dc->MeasureText(line, &font).height() + 2;
  }
  return y;
}

void CXYDiagramm::DrawLegend(ILayoutCanvas* dc, const QRect& r, int y0) {
  const int h = m_nTextHeight;
  const int right = r.left() + r.width();
  int y = y0 + h;
  // Without a height the font pointer stays null and the names take the canvas's current font.
  const std::optional<int> height = ReportFontHeight(*dc, 8);
  CLayoutFont font;
  font.face = ArialFace();
  font.height = height.value_or(0);
  font.weight = 400;
  const CLayoutFont* used = height ? &font : nullptr;
  try {
    for (int i = 0; i < GetTableCount(); ++i) {
      const CPunkttabelle* table = GetTable(i);
      if (!table) continue;
      const QString name = table->GetName();
      if (name.isEmpty()) continue;
      dc->DrawText(QPoint(right - 3 * h, y), name, used, LayoutTextAlign::Right);
      const CLayoutPen pen{table->GetColor(), (h / 16) * table->GetPenWidth(), false};
      // The sample lies between the name and the edge at half the row's height: with h 16 and the
      // edge at 400 it runs from 370 to 382, while the name ends at 352.
      ChartLine(dc, QPoint(right - 2 * h + 2, y + h / 2), QPoint(right - h - 2, y + h / 2), pen);
      y += h / 8 + h;
    }
  } catch (const CException&) {
  }
}

// --- Axes --------------------------------------------------------------------------------------

void CXYDiagramm::DrawXAxis(ILayoutCanvas* dc) {
  const int h = m_nTextHeight;
  // The axis lies at zero only when zero is strictly inside the limits, otherwise at the lower
  // limit: -5 to 5 puts it in the middle, 2 to 5 at the bottom.
  const double y0 = (m_YMin < 0 && 0 < m_YMax) ? 0.0 : m_YMin;
  const CLayoutPen pen{0, m_LineUnit, false};
  const int py = DataToDeviceY(y0);
  const int left = DataToDeviceX(m_XMin), right = DataToDeviceX(m_XMax);
  ChartLine(dc, QPoint(left, py), QPoint(right, py), pen);
  ChartLine(dc, QPoint(right, py), QPoint(right - h / 4, py + h / 4), pen);
  ChartLine(dc, QPoint(right, py), QPoint(right - h / 4, py - h / 4), pen);
  // Axis labels are 10 points at the canvas's own resolution, unlike the marker font.
  const CLayoutFont font = ChartPointFont(dc->GetResolutionY(), 100);
  ForEachTick(m_XTickStart, m_XTickStep, m_XMax, [&](double x) {
    const int px = DataToDeviceX(x);
    ChartLine(dc, QPoint(px, py - h / 4), QPoint(px, py + h / 4), pen);
    dc->DrawText(QPoint(px, py + h / 2), FormatDecimal(x, m_XDecimals, QString()), &font,
                 LayoutTextAlign::Center);
  });
  dc->DrawText(QPoint(right, py + h), m_XTitle, &font, LayoutTextAlign::Right);
}

void CXYDiagramm::DrawYAxis(ILayoutCanvas* dc) {
  const int h = m_nTextHeight, w = m_nTextWidth;
  const double x0 = (m_XMin < 0 && 0 < m_XMax) ? 0.0 : m_XMin;
  const CLayoutPen pen{0, m_LineUnit, false};
  const CLayoutFont font = ChartPointFont(dc->GetResolutionY(), 100);
  const int px = DataToDeviceX(x0);
  const int bottom = DataToDeviceY(m_YMin), top = DataToDeviceY(m_YMax);
  ChartLine(dc, QPoint(px, bottom), QPoint(px, top), pen);
  ChartLine(dc, QPoint(px, top), QPoint(px + h / 4, top + h / 4), pen);
  ChartLine(dc, QPoint(px, top), QPoint(px - h / 4, top + h / 4), pen);
  ForEachTick(m_YTickStart, m_YTickStep, m_YMax, [&](double y) {
    const int py = DataToDeviceY(y);
    ChartLine(dc, QPoint(px - h / 4, py), QPoint(px + h / 4, py), pen);
    // Raised by half a text height, so that the label is level with its tick.
    dc->DrawText(QPoint(px - h / 2, py - h / 2), FormatDecimal(y, m_YDecimals, QString()), &font,
                 LayoutTextAlign::Right);
  });
  dc->DrawText(QPoint(px + w / 2, top), m_YTitle, &font, LayoutTextAlign::Left);
}

// Each axis maps its table's range to 0 ... 1 of the chart's y axis, so axes of different ranges
// share one plot height. Tables with the same two limits share the axis of the first of them.
void CXYDiagramm::DrawMultiAxes(ILayoutCanvas* dc) {
  const int h = m_nTextHeight, w = m_nTextWidth;
  const double x0 = (m_XMin < 0 && 0 < m_XMax) ? 0.0 : m_XMin;
  const CLayoutPen pen{0, m_LineUnit, false};
  const CLayoutFont font = ChartPointFont(dc->GetResolutionY(), 100);
  const int px = DataToDeviceX(x0);
  const int one = DataToDeviceY(1), zero = DataToDeviceY(0);
  int d = 0;
  const int count = GetTableCount();
  for (int j = 0; j < count; ++j) {
    const CPunkttabelle* table = GetTable(j);
    if (!table || table->GetNoOwnAxis()) continue;
    const double lo = table->GetAxisMin(), hi = table->GetAxisMax();
    bool shared = false;
    for (int k = 0; k < j && !shared; ++k) {
      const CPunkttabelle* earlier = GetTable(k);
      shared = earlier && earlier->GetAxisMin() == lo && earlier->GetAxisMax() == hi;
    }
    if (shared) continue;
    // The ticks go into the chart's own y tick members, which the loop below reads; the horizontal
    // grid of this pass is already drawn.
    NiceTicks(lo, hi, m_YTickStart, m_YTickStep, m_YDecimals);
    for (int k = j + 1; k < count; ++k) {
      const CPunkttabelle* later = GetTable(k);
      if (later && later->GetAxisMin() == lo && later->GetAxisMax() == hi)
        dc->DrawText(QPoint(px + w, one + (k - j) * h), later->GetName(), &font,
                     LayoutTextAlign::Left);
    }
    // An axis ends lower by 1.2 text heights for each table before its own, which keeps the names
    // apart: with one = 20, h = 16 and j = 2 it ends at 58.4, cut to 58.
    const int top = int(one + 1.2 * h * j);
    const int arrow = int(one + h / 4 + 1.2 * h * j);
    ChartLine(dc, QPoint(px + d, zero), QPoint(px + d, top), pen);
    ChartLine(dc, QPoint(px + d, top), QPoint(px + d + h / 4, arrow), pen);
    ChartLine(dc, QPoint(px + d, top), QPoint(px + d - h / 4, arrow), pen);
    ForEachTick(m_YTickStart, m_YTickStep, hi, [&](double v) {
      const int py = DataToDeviceY((v - lo) / (hi - lo));
      // Ticks level with the shortened top or above it are left out, as the axis line does not
      // reach them.
      if (py <= top) return;
      ChartLine(dc, QPoint(px + d - h / 4, py), QPoint(px + d + h / 4, py), pen);
      dc->DrawText(QPoint(px + d - h / 2, py - h / 2), FormatDecimal(v, m_YDecimals, QString()),
                   &font, LayoutTextAlign::Right);
    });
    dc->DrawText(QPoint(px + w / 2 + d, top), table->GetName(), &font, LayoutTextAlign::Left);
    // Only a drawn axis moves the next one to the right; skipped tables leave no gap.
    d += 60;
  }
}
