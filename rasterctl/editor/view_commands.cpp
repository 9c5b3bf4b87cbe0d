// The view commands of the editor window: zooming at a point and to a
// rectangle, the zoom modes and the zoom window, the whole page, its width
// and height, the previous view, the display switches and part-raster
// modes, the marking and the section line, the "&Optionen" menu (the units
// dialog on its pages), and the refreshes of the overview window.
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "rasterctl/core/numbers.h"
#include "rasterctl/editor/editor_dialog_face.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/overview_window.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/vector_dialogs/units_dialog.h"

// Takes an absolute scale, not a factor, and a client point to zoom around. A scale out of range
// leaves the view alone, tells the user and ends the zoom mode.
void TForm2::ZoomAt(int32_t x, int32_t y, double scale) {
  // The reciprocal comparison amounts to scale < kMinScale, and a scale of 0 is refused as well,
  // since its reciprocal is infinite.
  if (scale > kMaxScale || 1.0 / scale > 1.0 / kMinScale) {
    ShowInformation(scale > kMaxScale ? kCannotZoomIn : kCannotZoomOut);
    CancelZoomMode();
    return;
  }
  if (!Raster) return;
  // The scale must be set before the positions are worked out, and the view recorded after both,
  // so that the history holds the finished view.
  Scroller->SetScale(scale);
  Scroller->ZoomAround(x, y, ViewExtent.y, ViewExtent.x);
  Scroller->RecordView(*this);
  RedrawView();
  SetPanelRight123(true);
}

// Measures the rectangle in client pixels at the present scale and multiplies that scale by the
// factor that makes it fit. With an 800 x 600 client area, bars of 20 and a rectangle shown as 100
// x 50, the factor is min(580 / 50, 780 / 100) = 7.8.
void TForm2::ZoomToRect(const TRect& rect, bool may_enlarge) {
  if (!Raster) return;
  const int32_t h = T_Scroller::ScrollBarHeight();
  // The second pass measures again, because the first may have changed the scroll bars and with
  // them the client area. With both bars there from the start, one pass is enough.
  for (int pass = 0; pass < 2; ++pass) {
    const TRect c = RasterRectToClient(rect);
    const int32_t w = std::abs(c.right - c.left), hh = std::abs(c.bottom - c.top);
    // A rectangle that shrinks to no width or height on screen would mean dividing by zero.
    if (w == 0 || hh == 0) return;
    double factor = std::min(static_cast<double>(ClientHeight() - h) / hh,
                             static_cast<double>(ClientWidth() - h) / w);
    if (!may_enlarge) factor = std::min(factor, 1.0);
    // Must be read before ZoomAt, which can make the bars appear or go.
    const bool both_bars =
        horizontalScrollBar()->isVisibleTo(this) && verticalScrollBar()->isVisibleTo(this);
    ZoomAt((c.left + c.right) / 2, (c.top + c.bottom) / 2, factor * Scroller->Scale());
    if (both_bars) break;
  }
}

void TForm2::CancelZoomMode() {
  unsetCursor();
  viewport()->unsetCursor();
  ZoomMode = kZoomNone;
  if (EditorFrame()) EditorFrame()->ShowZoomButtons(ZoomMode, ZoomWindowState);
}

// Also run by the page fitting commands and on entering a zoom mode, so whatever it drops is
// dropped there too.
void TForm2::CancelZoomWindow() {
  if (ZoomWindowState == kZoomWindowBand) band_kind_ = 0;
  if (ZoomWindowState != kZoomWindowOff) {
    unsetCursor();
    viewport()->unsetCursor();
  }
  ZoomBandDrag = false;
  ZoomWindowState = kZoomWindowOff;
  // Breaking off such a band frees the texts of Vectors and turns OcrEnabled on again.
  if (OcrBand) {
    Vectors->Texts.FreeAllTexts();
    OcrEnabled = true;
    OcrBand = false;
    band_kind_ = 0;
  }
  if (EditorFrame()) EditorFrame()->ShowZoomButtons(ZoomMode, ZoomWindowState);
  viewport()->update();
}

void TForm2::ZoomAbbrechen1Click() {
  PopupOpen = 0;
  CancelZoomWindow();
  CancelZoomMode();
}

namespace {

// Zoom mode and zoom window exclude each other. The window must be cancelled before the cursor is
// set, because CancelZoomWindow removes the cursor.
void EnterZoomMode(TForm2& editor, uint8_t mode) {
  editor.PopupOpen = 0;
  editor.ComputeViewBounds();
  editor.CancelZoomWindow();
  editor.ZoomMode = mode;
  // The view says that it waits for the click: the cursor over the page
  // is the view's own (no cursor of the window around it stands in).
  editor.setCursor(Qt::CrossCursor);
  editor.viewport()->setCursor(Qt::CrossCursor);
  if (EditorFrame()) EditorFrame()->ShowZoomButtons(editor.ZoomMode, editor.ZoomWindowState);
}

}  // namespace

void TForm2::ZoomPlus1Click() {
  EnterZoomMode(*this, kZoomPlus);
}
void TForm2::ZoomMinus1Click() {
  EnterZoomMode(*this, kZoomMinus);
}
void TForm2::XYZoomen1Click() {
  EnterZoomMode(*this, kZoomXY);
}

// Cancels the zoom mode first for the same reason: CancelZoomMode would take the cross cursor away
// again.
void TForm2::ZoomFenster1Click() {
  PopupOpen = 0;
  ComputeViewBounds();
  CancelZoomMode();
  ZoomWindowState = kZoomWindowArmed;
  setCursor(Qt::CrossCursor);
  viewport()->setCursor(Qt::CrossCursor);
  if (EditorFrame()) EditorFrame()->ShowZoomButtons(ZoomMode, ZoomWindowState);
}

// Bars now shown are added back to the client size, as the whole page needs none. With 800 x 600,
// two bars of 20 and an extent of 4000 x 3000, the scale is min(619 / 3000, 819 / 4000) = 0.20475.
void TForm2::ZoomGrenzenT_1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  ComputeViewBounds();
  CancelZoomWindow();
  const int32_t sb = T_Scroller::ScrollBarHeight();
  const int32_t hh = horizontalScrollBar()->isVisibleTo(this) ? sb : 0;
  const int32_t hv = verticalScrollBar()->isVisibleTo(this) ? sb : 0;
  const double s = std::min(static_cast<double>(hh + ClientHeight() - 1) / ViewExtent.y,
                            static_cast<double>(hv + ClientWidth() - 1) / ViewExtent.x);
  ZoomAt(0, 0, s);
}

// A page at least as wide in proportion as the window already fills the width when shown whole.
// Otherwise it overflows downwards, so room for a vertical bar is set aside if none is shown: 800
// wide, bar 20, extent 2000 gives 779 / 2000 = 0.3895.
void TForm2::ZoomGrenzenB_1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  ComputeViewBounds();
  if (static_cast<double>(ViewExtent.x) / ViewExtent.y >=
      static_cast<double>(ClientWidth()) / std::max(1, ClientHeight())) {
    ZoomGrenzenT_1Click();
    return;
  }
  CancelZoomWindow();
  const int32_t w = verticalScrollBar()->isVisibleTo(this)
                        ? ClientWidth()
                        : ClientWidth() - T_Scroller::ScrollBarHeight();
  const double s = static_cast<double>(w - 1) / ViewExtent.x;
  // At an unchanged scale nothing happens, which keeps ZoomAt from recording the same view again.
  if (std::fabs(s - Scroller->Scale()) >= 1e-9) ZoomAt(0, 0, s);
}

// The counterpart for the height, with room for a horizontal bar. Equal proportions go to the
// whole page in both methods.
void TForm2::ZoomGrenzenH_1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  ComputeViewBounds();
  if (static_cast<double>(ViewExtent.x) / ViewExtent.y >
      static_cast<double>(ClientWidth()) / std::max(1, ClientHeight())) {
    CancelZoomWindow();
    const int32_t h = horizontalScrollBar()->isVisibleTo(this)
                          ? ClientHeight()
                          : ClientHeight() - T_Scroller::ScrollBarHeight();
    const double s = static_cast<double>(h - 1) / ViewExtent.y;
    if (std::fabs(s - Scroller->Scale()) >= 1e-9) ZoomAt(0, 0, s);
  } else {
    ZoomGrenzenT_1Click();
  }
}

void TForm2::VorherigeAnsicht1Click() {
  PopupOpen = 0;
  // The newest entry is the view now shown, so going back takes at least two.
  if (Scroller->History().Count() > 1) {
    Scroller->Back(*this);
    SetPanelRight123(true);
  } else {
    ShowInformation("Keine vorherige Ansicht gespeichert");
  }
}

void TForm2::Neuzeichnen1Click() {
  PopupOpen = 0;
  viewport()->update();
}

// The mode is stored first because DefaultCutLine reads it to choose the direction. Modes 3 and 4
// start from a fresh line each time; mode 5 keeps the present one unless all four coordinates are
// 0.
void TForm2::SetPartRasterMode(uint8_t mode) {
  PopupOpen = 0;
  PartRasterMode = mode;
  if (mode == 3 || mode == 4) DefaultCutLine();
  if (mode == 5 && CutLine.left == 0 && CutLine.top == 0 && CutLine.right == 0 &&
      CutLine.bottom == 0)
    DefaultCutLine();
  RedrawView();
  RefreshOverview();
}

void TForm2::Rasteranzeigen1Click() {
  PopupOpen = 0;
  ShowRaster = !ShowRaster;
  RedrawView();
}

void TForm2::Vektorenanzeigen1Click() {
  PopupOpen = 0;
  ShowVectors = !ShowVectors;
  RedrawView();
}

void TForm2::Punkteanzeigen1Click() {
  PopupOpen = 0;
  ShowPoints = !ShowPoints;
  RedrawView();
}

void TForm2::Kleinetexte1Click() {
  PopupOpen = 0;
  SmallTexts() = !SmallTexts();
  RedrawView();
}

// --- The "&Optionen" menu ------------------------------------------------------------

void TForm2::ShowUnitsPage(int page) {
  PopupOpen = 0;
  EndModes();
  ShowUnitsDialog(engine_, CurrentDialogFace(), page);
}

void TForm2::Masseinheit1Click() {
  ShowUnitsPage(1);
}

void TForm2::Ursprung1Click() {
  ShowUnitsPage(2);
}

void TForm2::DPI1Click() {
  ShowUnitsPage(3);
}

void TForm2::GeoRef1Click() {
  ShowUnitsPage(4);
}

// Overview and magnifier share one view form, and OverviewWholeImage decides which of the two it
// is, so at most one of these tests holds.
bool TForm2::OverviewShowsEditor() const {
  return setting_ == TEditorSetting::FrameChild && CurrentViewForm() &&
         engine_.RasterSettings.OverviewWholeImage;
}

bool TForm2::MagnifierShowsEditor() const {
  return setting_ == TEditorSetting::FrameChild && CurrentViewForm() &&
         !engine_.RasterSettings.OverviewWholeImage;
}

void TForm2::RefreshOverview() {
  if (OverviewShowsEditor()) CurrentViewForm()->RedrawView();
}

void TForm2::RefreshMagnifier() {
  if (MagnifierShowsEditor()) CurrentViewForm()->RedrawView();
}

// Serves the form in either role and just schedules a repaint, without the RedrawView of the two
// refreshes above.
void TForm2::InvalidateOverview() {
  if (setting_ == TEditorSetting::FrameChild && CurrentViewForm())
    CurrentViewForm()->viewport()->update();
}

// Scrolls so that raster point rx,ry lies at client point cx,cy. At scale 0.5 with origin 0,
// bringing rx 1000 to cx 200 gives the position 500 - 200 = 300.
void TForm2::ScrollToPoint(int32_t rx, int32_t ry, int32_t cx, int32_t cy) {
  const double s = Scroller->Scale();
  const int32_t h = RoundHalfEven((rx - ViewOrigin.x) * s) - cx;
  const int32_t v = RoundHalfEven((ry - ViewOrigin.y) * s) - cy;
  Scroller->SetPositions(h, v);
  Scroller->RecordView(*this);
  RedrawView();
}

// --- Marking ---

void TForm2::SetMarking(const TRect& rect) {
  if (HasMarking) SavedMarking = Marking;
  Marking = rect;
  HasMarking = true;
  SetPanelRight123(true);
  RedrawView();
  RefreshOverview();
}

void TForm2::Markierungloeschen1Click() {
  PopupOpen = 0;
  // Keeps the rectangle so that LetzteMarkierung1Click can bring it back.
  SavedMarking = Marking;
  HasMarking = false;
  SetPanelRight123(true);
  RasterChanged(false);
}

void TForm2::LetzteMarkierung1Click() {
  PopupOpen = 0;
  SetMarking(SavedMarking);
}

// Takes raster coordinates and returns 1 left, 2 right, 3 top, 4 bottom, 0 inside, -1 for no hit.
// The tolerance is 3 screen pixels in raster units: 12 at scale 0.25, 0 at scale 10. Near a corner
// inside the marking, the left or right edge wins because it is tested first.
int32_t TForm2::MarkingEdgeHit(int32_t x, int32_t y) const {
  if (!HasMarking) return -1;
  const int32_t t = RoundHalfEven(3.0 / Scroller->Scale());
  const TRect& m = Marking;
  if (y > m.top && y < m.bottom) {
    if (std::abs(x - m.left) <= t) return 1;
    if (std::abs(x - m.right) <= t) return 2;
  }
  if (x > m.left && x < m.right) {
    if (std::abs(y - m.top) <= t) return 3;
    if (std::abs(y - m.bottom) <= t) return 4;
  }
  if (x > m.left && x < m.right && y > m.top && y < m.bottom) return 0;
  return -1;
}

// --- Section line ---

void TForm2::SetCutLine(const TRect& rect) {
  // Stores the line also as a unit normal a, b and an offset c, so that a*x + b*y - c is the
  // signed distance of a point. From 0,0 to 30,40 the normal is -0.8, 0.6 and c is 0.
  CutLine = rect;
  double a = rect.top - rect.bottom, b = rect.right - rect.left;
  const double length = std::hypot(a, b);
  // Coinciding end points have no direction; they get the normal of a horizontal line, which
  // avoids dividing by zero.
  if (length < 0.1) {
    a = 0, b = 1;
  } else {
    a /= length, b /= length;
  }
  CutNormal[0] = a;
  CutNormal[1] = b;
  CutNormal[2] = a * rect.left + b * rect.top;
}

void TForm2::DefaultCutLine() {
  if (!Raster) return;
  TRect r{0, 0, Raster->GetWidth() - 1, Raster->GetHeight() - 1};
  int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // With a part raster the line goes through the middle of what it shares with the page. If they
  // share nothing, it goes halfway between the two centres: 500 and 1500 give 1000.
  if (Raster->FPartRaster) {
    const TRect& p = Raster->FPartRect;
    const TRect i{std::max(r.left, p.left), std::max(r.top, p.top), std::min(r.right, p.right),
                  std::min(r.bottom, p.bottom)};
    if (i.left <= i.right && i.top <= i.bottom) {
      cx = (i.left + i.right) / 2, cy = (i.top + i.bottom) / 2;
    } else {
      cx = (cx + (p.left + p.right) / 2) / 2, cy = (cy + (p.top + p.bottom) / 2) / 2;
    }
  }
  // Mode 4 gets a horizontal line, the others a vertical one, each reaching 5 pixels past the
  // raster at both ends.
  if (PartRasterMode == 4)
    SetCutLine(TRect{-5, cy, Raster->GetWidth() + 4, cy});
  else
    SetCutLine(TRect{cx, -5, cx, Raster->GetHeight() + 4});
}

// In modes 3 and 4 a hit returns 1 for a mainly vertical line and 2 for a mainly horizontal one.
// In mode 5 the ends, 3 and 4, are tested before the line itself, 0, because they lie on it and
// would otherwise not be found.
int32_t TForm2::CutLineHit(int32_t x, int32_t y) const {
  const double t = RoundHalfEven(3.0 / Scroller->Scale());
  const double a = CutNormal[0], b = CutNormal[1], c = CutNormal[2];
  if (PartRasterMode == 3 || PartRasterMode == 4) {
    if (std::fabs(a * x + b * y - c) <= t) return std::fabs(a) >= std::fabs(b) ? 1 : 2;
    return -1;
  }
  if (PartRasterMode == 5) {
    if (std::hypot(x - CutLine.left, y - CutLine.top) <= t) return 3;
    if (std::hypot(x - CutLine.right, y - CutLine.bottom) <= t) return 4;
    if (std::fabs(a * x + b * y - c) <= t) return 0;
  }
  return -1;
}
