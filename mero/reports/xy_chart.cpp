/*
 * Keeps the chart's coordinate mapping, its lists of curves, tables and markers, its axis limits
 * and its reaction to input. The lists are created by the first Add, and the indexed getters
 * answer null outside the range. Autoscaling starts from the base limits, widens them by the table
 * points and then derives the ticks. The mapping reads limits, scales, zoom and scroll offset as
 * they stand, so its results hold until one of them changes.
 */
#include "mero/reports/xy_chart.h"

#include "mero/framework/document.h"
#include "mero/reports/fit_functions.h"
#include "mero/reports/point_table.h"
#include "platform/mfc/exception.h"
#include "platform/win/tick_count.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNCREATE(CXYDiagramm, CadvWnd)

namespace {

// Mapped coordinates stay within this, far outside any page and with room
// for the offsets that the drawing adds to them.
constexpr double kDeviceLimit = double(1 << 29);

// Cut toward zero within the limit; not a number counts as far outside.
int ToDevice(double v) {
  // Has to come before the cast, since converting a NaN or a double beyond the int range is
  // undefined. 1e12 gives 536870912, and -2.7 gives -2.
  if (std::isnan(v) || v >= kDeviceLimit) return int(kDeviceLimit);
  if (v <= -kDeviceLimit) return -int(kDeviceLimit);
  return int(v);
}

// Deletes the objects of the array and the array, reporting a failing
// delete and going on.
template <class T>
void DeleteOwnedArray(CObArray*& array) {
  if (!array) return;
  for (qsizetype i = 0; i < array->GetSize(); ++i) {
    try {
      delete static_cast<T*>(array->GetAt(i));
    } catch (const CException& e) {
      ReportFrameworkError(QString(), e.GetErrorMessage(), FALSE);
    }
  }
  delete array;
  // The parameter is a reference, so this clears the chart's own member: the count becomes 0 and
  // the next Add makes a new array.
  array = nullptr;
}

}  // namespace

CXYDiagramm::CXYDiagramm(QWidget* parent) : CadvWnd(parent) {
  setFocusPolicy(Qt::ClickFocus);
}

CXYDiagramm::~CXYDiagramm() {
  // The curves and tables belong to the caller.
  delete m_Curves;
  delete m_Tables;
  // Markers are made by AddMarker itself, so here the objects go along with their array.
  DeleteMarkers();
}

// --- Mapping --------------------------------------------------------------------------

int CXYDiagramm::DataToDeviceX(double x) const {
  // With margin 50, scale 40, XMin 0, zoom 2 and no scrolling, x = 2.5 maps to (50 + 100) * 2 =
  // 300.
  return ToDevice((m_scrollOffset.x + m_LeftMargin + m_XScale * (x - m_XMin)) * m_Zoom);
}

int CXYDiagramm::DataToDeviceY(double y) const {
  // The scaled value is subtracted because device y grows downward: YMin lies on PlotBottom and
  // larger values above it.
  return ToDevice((m_scrollOffset.y + m_PlotBottom - m_YScale * (y - m_YMin)) * m_Zoom);
}

int CXYDiagramm::DeviceToLogicalX(int px) const {
  // Undoes zoom and scrolling but not the data scale: 300 at zoom 2 and offset 10 gives 140, which
  // LogicalToDeviceX maps back to 300.
  return ToDevice(px / m_Zoom - m_scrollOffset.x);
}

int CXYDiagramm::DeviceToLogicalY(int py) const {
  return ToDevice(py / m_Zoom - m_scrollOffset.y);
}

int CXYDiagramm::LogicalToDeviceX(int v) const {
  // Converted before the addition, so that the sum cannot overflow an int.
  return ToDevice((double(v) + m_scrollOffset.x) * m_Zoom);
}

int CXYDiagramm::LogicalToDeviceY(int v) const {
  return ToDevice((double(v) + m_scrollOffset.y) * m_Zoom);
}

// --- Lists ------------------------------------------------------------------------------

void CXYDiagramm::AddCurve(CFunktion* function) {
  if (!m_Curves) m_Curves = new CObArray;
  // Stores just the pointer; the function must outlive its place in the list.
  m_Curves->Add(function);
}

void CXYDiagramm::AddTable(CPunkttabelle* table) {
  if (!m_Tables) m_Tables = new CObArray;
  m_Tables->Add(table);
}

void CXYDiagramm::AddMarker(double x, double y, const QString& text, COLORREF colour) {
  if (!m_Markers) m_Markers = new CObArray;
  m_Markers->Add(new CMarkierung(x, y, text, colour));
}

// Deletes the functions too, unlike the destructor and ResetDiagram. Pointers taken from GetCurve
// are invalid afterwards.
void CXYDiagramm::DeleteCurves() {
  DeleteOwnedArray<CFunktion>(m_Curves);
}

void CXYDiagramm::DeleteTables() {
  DeleteOwnedArray<CPunkttabelle>(m_Tables);
}

void CXYDiagramm::DeleteMarkers() {
  DeleteOwnedArray<CMarkierung>(m_Markers);
}

int CXYDiagramm::GetCurveCount() const {
  return m_Curves ? int(m_Curves->GetSize()) : 0;
}

CFunktion* CXYDiagramm::GetCurve(int i) const {
  return i >= 0 && i < GetCurveCount() ? static_cast<CFunktion*>(m_Curves->GetAt(i)) : nullptr;
}

int CXYDiagramm::GetTableCount() const {
  return m_Tables ? int(m_Tables->GetSize()) : 0;
}

CPunkttabelle* CXYDiagramm::GetTable(int i) const {
  return i >= 0 && i < GetTableCount() ? static_cast<CPunkttabelle*>(m_Tables->GetAt(i)) : nullptr;
}

int CXYDiagramm::GetMarkerCount() const {
  return m_Markers ? int(m_Markers->GetSize()) : 0;
}

CMarkierung* CXYDiagramm::GetMarker(int i) const {
  return i >= 0 && i < GetMarkerCount() ? static_cast<CMarkierung*>(m_Markers->GetAt(i)) : nullptr;
}

// --- Scaling ----------------------------------------------------------------------------

void CXYDiagramm::NiceTicks(double min, double max, double& start, double& step, int& decimals) {
  step = 0.00001;
  decimals = 5;
  // A range that is not finite ends the loop once the step is infinite.
  while ((max - min) / step > 20) {
    // For 0 to 10 the step grows five times to 1, which leaves 10 steps and 0 decimals.
    step *= 10;
    if (decimals > 0) --decimals;
  }
  // Cutting toward zero puts the start at or below a positive min but inside the range for a
  // negative one: with step 1, -3.7 starts at -3.
  start = step * std::trunc(min / step);
}

void CXYDiagramm::WidenTo(const CPunkttabelle& table, bool withY) {
  const int n = table.GetCount();
  for (int i = 0; i < n; ++i) {
    const double x = table.GetX(i);
    // The old limit stands first on purpose of the comparison: for a NaN std::min and std::max
    // return their first argument, so the limits stay.
    m_XMin = std::min(m_XMin, x);
    m_XMax = std::max(m_XMax, x);
    if (!withY) continue;
    const double y = table.GetStoredY(i) + table.GetYOffset();
    m_YMin = std::min(m_YMin, y);
    m_YMax = std::max(m_YMax, y);
  }
}

void CXYDiagramm::AutoScale() {
  // Starting again from the base limits lets the range shrink after tables are removed. Curves and
  // markers do not widen it.
  m_XMin = m_BaseXMin;
  m_YMin = m_BaseYMin;
  m_XMax = m_BaseXMax;
  m_YMax = m_BaseYMax;
  for (int t = 0; t < GetTableCount(); ++t)
    if (const CPunkttabelle* table = GetTable(t); table && table->GetCount() > 0)
      WidenTo(*table, true);
  NiceTicks(m_YMin, m_YMax, m_YTickStart, m_YTickStep, m_YDecimals);
  NiceTicks(m_XMin, m_XMax, m_XTickStart, m_XTickStep, m_XDecimals);
}

// Leaves the limits and ticks of the y axis untouched.
void CXYDiagramm::AutoScaleX() {
  m_XMin = m_BaseXMin;
  m_XMax = m_BaseXMax;
  for (int t = 0; t < GetTableCount(); ++t)
    if (const CPunkttabelle* table = GetTable(t); table && table->GetCount() > 0)
      WidenTo(*table, false);
  NiceTicks(m_XMin, m_XMax, m_XTickStart, m_XTickStep, m_XDecimals);
}

// --- Other --------------------------------------------------------------------------------

void CXYDiagramm::ResetDiagram() {
  // Frees the array but not the tables in it, which belong to the caller; the same holds for the
  // curves. Limits, scales and zoom keep their values.
  delete m_Tables;
  m_Tables = nullptr;
  delete m_Curves;
  m_Curves = nullptr;
  m_AverageWindow = 1;
  m_Reserved3 = 0;
  m_ShowPointLabels = 0;
  m_Title.clear();
  DeleteMarkers();
  m_XTitle.clear();
  m_YTitle.clear();
}

void CXYDiagramm::Refresh() {
  // Must precede the repaint, which runs at once and would otherwise find the picture still marked
  // as current.
  SetDirty(TRUE);
  if (isVisible()) repaint();
}

void CXYDiagramm::ShowCursor(int shape) {
  // Read before setCursor changes the attribute. -1 means no cursor of its own, and passing it
  // back to ShowCursor removes the cursor again.
  m_PreviousCursor = testAttribute(Qt::WA_SetCursor) ? int(cursor().shape()) : -1;
  m_Cursor = shape;
  if (shape >= 0 && shape <= Qt::LastCursor)
    setCursor(Qt::CursorShape(shape));
  else
    unsetCursor();
}

BOOL CXYDiagramm::LastEventOlderThan300ms() const {
  // Widened to 64 bits so that adding 300 cannot wrap a DWORD. Exactly 300 ms still answers FALSE.
  return qint64(m_LastEventTime) + 300 < qint64(GetTickCount()) ? TRUE : FALSE;
}

BOOL CXYDiagramm::LastEventPassed() const {
  return m_LastEventTime < GetTickCount() ? TRUE : FALSE;
}

// --- Messages -------------------------------------------------------------------------------

void CXYDiagramm::mousePressEvent(QMouseEvent* event) {
  // The click gives the chart the keyboard focus (its focus policy) and
  // does nothing else.
  event->accept();
}

// An accepted event does not go on to the parent widget.
void CXYDiagramm::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}

void CXYDiagramm::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
}

void CXYDiagramm::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
}

void CXYDiagramm::keyPressEvent(QKeyEvent* event) {
  // Every key is the chart's (a dialog does not act on Enter or Esc while
  // the chart has the focus); none does anything.
  event->accept();
}

bool CXYDiagramm::focusNextPrevChild(bool /*next*/) {
  // Answering false keeps Qt from moving the focus on Tab, so the key reaches keyPressEvent.
  return false;
}
