// The mouse and keyboard handling of the editor window: panning, click and
// continuous zoom, the zoom window, the marking's edge drag, point input
// with snapping to the drawing, the text pick band, the crosshair, the
// coordinate readout, the wheel and the keys.
//
// Where the pointer would be moved onto a snapped place (a grid point, an
// end of the section line, a calibration cross), the crosshair is drawn
// there instead and the next press takes that place, as if the pointer had
// jumped onto it.
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <climits>
#include <cmath>

#include "rasterctl/core/numbers.h"
#include "rasterctl/editor/digitiser_commands.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/library_forms.h"
#include "rasterctl/editor/overview_window.h"
#include "rasterctl/editor/tool_palette.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/vectorise_commands.h"
#include "rasterctl/recognition_dialogs/digitiser_window.h"
#include "rasterctl/standalone/indexing_form.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/vector_dialogs/measure_window.h"

namespace {

// The two steps are reciprocal: zooming in once and out once gives 1.2 * 0.8333 = 1, the scale it
// started from.
constexpr double kZoomInStep = 1.2;
constexpr double kZoomOutStep = 0.8333333333333334;
constexpr int32_t kSnapWindow = 32;
// The half-size of the square in which a double click searches a line.
constexpr int32_t kLineSearchWindow = 64;

// Rounds down instead of towards zero, so -0.5 becomes -1 and a position just outside the left or
// top edge does not count as pixel 0.
POINT PosOf(const QPointF& p) {
  return POINT{static_cast<LONG>(std::floor(p.x())), static_cast<LONG>(std::floor(p.y()))};
}

}  // namespace

uint8_t CurrentFreehandTool() {
  return FreehandTool();
}

// PointIndex is the number of the last point entered: -1 means no input is running, 0 means one is
// running without points yet. The first point goes into slot 1.
void TForm2::StartPointInput(uint8_t kind, int32_t limit) {
  PointInputKind = kind;
  // The limit is also the highest slot used, so it may not exceed the last index of Points.
  PointLimit = std::clamp(limit, 0, static_cast<int32_t>(Points.size()) - 1);
  PointIndex = 0;
  RedrawView();
}

void TForm2::EndPointInput() {
  // Keeps the number of points reached, since the index itself is reset to -1.
  PointIndexPrev = PointIndex;
  PointIndex = -1;
  PointLimit = 0;
  RedrawView();
}

// Looks for a place on the drawing near CursorPos. It works on bilevel rasters alone; with any
// other raster, or when nothing is found, out holds kNoSnap and the result is false.
bool TForm2::SnapToDrawing(int32_t mode, TRect& out) {
  out = kNoSnap;
  if (!Raster || Raster->GetBitCount() != 1) return false;
  // The digitiser's "Kontur" snaps to the contours of the drawing.
  const bool contour = VisibleDigitiser() && TopGlobals(engine_).SnapOptions.Contour != 0;
  out = SnapPointToRaster(*Raster, nullptr, CursorPos, contour, mode, kSnapWindow);
  return out.left != kNoSnap.left;
}

void TForm2::ShowCursorCoordinates(int32_t x, int32_t y) {
  if (!GeoRef) return;
  cursor_text_ = "  " + (MeasureMode ? GeoRef->FormatPixelRaw(x, y) : GeoRef->FormatPixel(x, y));
  if (EditorFrame() && setting_ != TEditorSetting::Overview)
    EditorFrame()->SetCursorText(cursor_text_);
  // During a drag the third status text shows a region as well: the marking while an edge is
  // dragged, or a region without extent at the cursor while panning.
  if (PanDrag || MarkingEdgeDrag) {
    TRect band = Marking;
    if (PanDrag) band = TRect{CursorPos.x, CursorPos.y, CursorPos.x, CursorPos.y};
    status_texts_[2] = "  " + GeoRef->FormatRegion(band);
    if (EditorFrame() && setting_ != TEditorSetting::Overview)
      EditorFrame()->SetStatusPanels(status_texts_[0], status_texts_[1], status_texts_[2]);
  }
}

// A position of (-1, -1) takes the crosshair away; ButtonPress treats a negative x as no
// crosshair.
void TForm2::DrawCrosshair(int32_t x, int32_t y) {
  crosshair_ = {x, y};
  viewport()->update();
}

// Only prepares the zoom. Releasing the button, or moving more than one pixel from the anchor
// before the zoom starts, clears ButtonHeld, and ContinuousZoomStart then does nothing.
void TForm2::RunContinuousZoom(int32_t x, int32_t y, double factor) {
  ZoomAnchorClient = {x, y};
  zoom_factor_ = factor;
  zoom_delay_.start();
}

void TForm2::ContinuousZoomStart() {
  if (!ButtonHeld) return;
  setCursor(Qt::CrossCursor);
  ContinuousZoom = true;
  // The same press may have begun a pan; ending it keeps later moves from scrolling the view while
  // it zooms.
  PanDrag = false;
  ZoomAnchorRaster = CursorPos;
  zoom_step_.start();
}

// Performs one step while the button is held. mouseReleaseEvent also calls it after clearing
// ButtonHeld, and then it just cleans up.
void TForm2::ContinuousZoomStep() {
  auto finish = [this] {
    zoom_step_.stop();
    if (TZoom* last = Scroller->History().Last()) last->Tracking = false;
    unsetCursor();
  };
  if (!ButtonHeld) {
    finish();
    return;
  }
  const double scale = zoom_factor_ * Scroller->Scale();
  if (scale > kMaxScale || scale < kMinScale) {
    // The flags are cleared and the step timer stopped before the message appears, so no further
    // step runs behind it. The later button release then finds no zoom left to finish.
    ButtonHeld = ContinuousZoom = false;
    finish();
    ShowInformation(scale > kMaxScale ? kCannotZoomIn : kCannotZoomOut);
    return;
  }
  // Each step moves the anchor on the screen, so its client position is worked out afresh from the
  // fixed raster position.
  int32_t ax = 0, ay = 0;
  RasterToClient(ZoomAnchorRaster.x, ZoomAnchorRaster.y, ax, ay);
  ZoomAnchorClient = {ax, ay};
  // The point lies a fifth of the way from the window's middle to the anchor, which draws the
  // anchor in gradually. With a width of 1000 and the anchor at 1000, it is (2000 + 1000) / 5 =
  // 600; with the anchor in the middle it stays 500.
  ZoomAt((2 * ClientWidth() + ax) / 5, (2 * ClientHeight() + ay) / 5, scale);
  if (TZoom* last = Scroller->History().Last()) last->Tracking = true;
}

// Handles one press by the first state that applies: zoom window, zoom mode, text pick, closed
// popup, point input, and finally marking, panning and held zoom. The position is in client
// pixels; ButtonPress has already set CursorPos to the matching raster position.
void TForm2::LeftPress(int32_t x, int32_t y, Qt::KeyboardModifiers modifiers, bool double_click) {
  ButtonHeld = true;
  const double s = Scroller->Scale();
  if (PartRasterMode >= 3 && PartRasterMode <= 5) CutHandle = CutLineHit(CursorPos.x, CursorPos.y);
  if (CalibrationMode) CrossIndex = Crosses->FindAt(CursorPos.x, CursorPos.y, s);

  if (ZoomWindowState == kZoomWindowArmed) {
    ZoomWindowState = kZoomWindowBand;
    ZoomBandDrag = true;
    RubberBand = TRect{x, y, x, y};
    BandScroll = {Scroller->HPosition(), Scroller->VPosition()};
    band_kind_ = 1;
    viewport()->update();
  } else if (ZoomWindowState == kZoomWindowBand) {
    // The second press may lie on any side of the first, so the extents are taken as absolute
    // values.
    const int32_t bw = std::abs(RubberBand.right - RubberBand.left);
    const int32_t bh = std::abs(RubberBand.bottom - RubberBand.top);
    const int32_t mx = (RubberBand.left + RubberBand.right) / 2;
    const int32_t my = (RubberBand.top + RubberBand.bottom) / 2;
    CancelZoomWindow();
    // The tighter direction decides, so the whole band fits. A band of 199 by 99 in a window of
    // 800 by 600 gives min(600 / 100, 800 / 200) = 4. Adding 1 prevents a division by zero for a
    // band without extent.
    const double scale = s * std::min(static_cast<double>(ClientHeight()) / (bh + 1),
                                      static_cast<double>(ClientWidth()) / (bw + 1));
    ZoomAt(mx, my, scale);
    // Arms the zoom window again, so that another band can be drawn straight away.
    ZoomWindowState = kZoomWindowArmed;
    setCursor(Qt::CrossCursor);
    if (EditorFrame()) EditorFrame()->ShowZoomButtons(ZoomMode, ZoomWindowState);
  } else if (ZoomMode == kZoomPlus) {
    ZoomAt(x, y, 2 * s);
  } else if (ZoomMode == kZoomMinus) {
    ZoomAt(x, y, s / 2);
  } else if (ZoomMode == kZoomXY) {
    const double factor =
        EditorFrame() ? EditorFrame()->ZoomXYFactor() : engine_.RasterSettings.ZoomXY;
    // The factor is the new scale itself, not a multiple of the current one as in the plus and
    // minus modes. This mode ends after one use.
    ZoomAt(x, y, factor);
    CancelZoomMode();
  } else if (OcrEnabled) {
    // The text pick: the band starts at the press, and what is read there
    // is shown beside it.
    OcrEnabled = false;
    // OcrEnabled and OcrBand swap here: the first waits for a pick, the second means a band is
    // open. The second press or a right press swaps them back.
    OcrBand = true;
    RubberBand = TRect{x, y, x, y};
    BandScroll = {Scroller->HPosition(), Scroller->VPosition()};
    band_kind_ = 2;
    if (Raster) VectorizeRegion(*Raster, RubberBand, true, 0);
    const std::string first = VectorTextsInXOrder(true);
    PickText = first.empty() ? "*" : first;
    PickTextAt = {x + 2, y};
    viewport()->update();
  } else if (OcrBand) {
    // The second press ends the band: the texts in it, sorted by x, go to
    // the clipboard.
    OcrEnabled = true;
    OcrBand = false;
    // The view may have scrolled since the first press. If it moved 30 to the right, dx is -30 and
    // the band's start shifts left with the drawing; the end is the current press and needs no
    // shift.
    const int32_t dx = BandScroll.x - Scroller->HPosition();
    const int32_t dy = BandScroll.y - Scroller->VPosition();
    TRect band{RubberBand.left + dx, RubberBand.top + dy, x, y};
    NormalizeRect(band);
    std::string result;
    // A band narrower than 16 pixels counts as a plain click and takes the texts recognised at the
    // first press instead of reading the region again.
    if (band.right - band.left < 16) {
      result = VectorTextsInXOrder(true);
    } else if (Raster) {
      VectorizeRegion(*Raster, band, true, 0);
      result = VectorTextsInXOrder(false);
    }
    // The recognised texts are temporary and are freed only after the result string has been built
    // from them.
    Vectors->Texts.FreeAllTexts();
    PickResult = result;
    PickText = result;
    PickTextAt = {band.left + 2, band.top};
    if (QClipboard* clipboard = QGuiApplication::clipboard())
      clipboard->setText(QString::fromStdString(result));
    band_kind_ = 0;
    viewport()->update();
  } else if (PopupOpen == 1) {
    // The press that closed a popup menu.
  } else if (PointIndex >= 0 && PointIndex <= PointLimit) {
    // A double click of the line inputs enters the whole line found there.
    if (double_click && Raster && Raster->GetBitCount() == 1 &&
        (PointInputKind == 1 || PointInputKind == 4)) {
      const TRect line = SnapLineAtPoint(*Raster, nullptr, CursorPos, 1.0, kLineSearchWindow);
      if (line.left == kNoSnap.left) return;
      // The line's start is stored as point 1 and CursorPos moves to its end, so the ordinary code
      // below enters the end as point 2. Any points entered before are replaced.
      PointIndex = 1;
      Points[1] = TInputPoint{line.left, line.top, 0};
      CursorPos = POINT{line.right, line.bottom};
    }
    // Once the limit is reached, or when AddInputPoint refuses the point, the press adds nothing.
    if (PointIndex < PointLimit && AddInputPoint(PointIndex + 1, static_cast<int32_t>(CursorPos.x),
                                                 static_cast<int32_t>(CursorPos.y))) {
      TInputPoint& p = Points[static_cast<size_t>(PointIndex + 1)];
      const bool bilevel = Raster && Raster->GetBitCount() == 1;
      const TH_Messen* measuring = MeasureWindow();
      if (SnapPoints && bilevel) {
        // A countdown of 1 or 2 lets that many presses through unsnapped, and snapping begins at
        // 0. A value above 2 is not counted down, so snapping stays off.
        if (SnapCountdown <= 0) {
          TRect snapped{};
          if (SnapToDrawing(3, snapped)) p = TInputPoint{snapped.left, snapped.top, 0};
        } else if (SnapCountdown <= 2) {
          --SnapCountdown;
        }
      } else if (bilevel && PointInputKind == kMeasureInputKind && measuring &&
                 measuring->isVisible() && measuring->SnapToRaster() &&
                 !(modifiers & Qt::ControlModifier)) {
        // "Rasterfang" of the measuring window: the point lies on the
        // drawing; the press stays where it was.
        TRect snapped{};
        if (SnapToDrawing(3, snapped)) p = TInputPoint{snapped.left, snapped.top, 0};
      }
      // The first point keeps its kind. For later ones Shift or the digitiser's arc setting gives
      // kind 2 and wins over Ctrl, which gives kind 1.
      if (PointIndex > 0) {
        const TDlg_Hough* digitiser = VisibleDigitiser();
        if ((modifiers & Qt::ShiftModifier) || (digitiser && digitiser->ArcPoints()))
          p.Kind = 2;
        else if (modifiers & Qt::ControlModifier)
          p.Kind = 1;
      }
      // Raised after the slot is complete, because the index declares the point as entered.
      ++PointIndex;
      UpdatePointInputPanel();
    }
  } else {
    // Remembered before the marking may be deleted below, so that a click that removes a marking
    // does not also start a zoom.
    const bool had_marking = HasMarking;
    const bool marker = CurrentFreehandTool() == 0;
    if (HasMarking) {
      const int32_t edge = MarkingEdgeHit(CursorPos.x, CursorPos.y);
      // Edge 0 moves the whole marking; 1 to 4 move its left, right, top and bottom side.
      if (edge >= 0 && edge <= 4) {
        MarkingEdgeDrag = true;
        drag_marking_ = true;
        edge_at_press_ = edge;
        SavedMarking = Marking;
      } else if (marker) {
        Markierungloeschen1Click();
      }
    } else if (marker) {
      PanDrag = true;
      RubberBand = TRect{x, y, x, y};
    }
    std::vector<TVec*> hit;
    SelectedData = OverlayVectors->Count() > 0
                       ? OverlayVectors->ChainNumberAt(CursorPos.x, CursorPos.y, &hit)
                       : -1;
    LastClickDouble =
        double_click &&
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (marker) {
      // A double click halves the scale. A single press that is held zooms in continuously, or out
      // with Ctrl.
      if (double_click)
        ZoomAt(x, y, s / 2);
      else if (!had_marking)
        RunContinuousZoom(x, y, (modifiers & Qt::ControlModifier) ? kZoomOutStep : kZoomInStep);
    }
  }
  PopupOpen = 0;
}

// Cancels what is in progress before offering anything else: a zoom mode first, then an open text
// band, which returns to waiting without touching the clipboard. The calls after that depend on
// which form is visible.
void TForm2::RightPress() {
  if (ZoomMode != kZoomNone || ZoomWindowState != kZoomWindowOff) {
    ZoomAbbrechen1Click();
  } else if (OcrBand) {
    OcrEnabled = true;
    OcrBand = false;
    Vectors->Texts.FreeAllTexts();
    band_kind_ = 0;
    RedrawView();
  } else if (OcrEnabled) {
    // The indexing form moves on to its next image (when it is shown).
    if (TDlg_ComboEdit* form = LibraryForms().Dlg_ComboEdit; form && form->isVisible())
      QTimer::singleShot(0, form, [form] { form->Navigate(2); });
  } else if (TDlg_Hough* digitiser = VisibleDigitiser()) {
    // The digitiser's right button: its menu in the Digit mode.
    if (digitiser->RightButtonMode() == 2) ShowDigitiserMenu(*this, QCursor::pos());
  } else {
    ZoomGrenzenB_1Click();
  }
}

void TForm2::ButtonPress(QMouseEvent* event, bool double_click) {
  if (!Raster) return;
  POINT pos = PosOf(event->position());
  // A press on a snapped place takes the place under the crosshair.
  if (snap_crosshair_ && crosshair_.x >= 0) pos = crosshair_;
  int32_t rx = 0, ry = 0;
  ClientToRaster(pos.x, pos.y, rx, ry);
  // Set before the branch to LeftPress, which relies on it for hit tests and point input.
  CursorPos = {rx, ry};
  DownPos = pos;
  if (event->button() == Qt::LeftButton) {
    ZoomAnchorClient = pos;
    LeftPress(pos.x, pos.y, event->modifiers(), double_click);
  } else if (event->button() == Qt::RightButton) {
    RightPress();
  }
}

void TForm2::mousePressEvent(QMouseEvent* event) {
  ButtonPress(event, false);
}
// Qt delivers the first click as an ordinary press and the second as this event in place of a
// press, so it has to run the full press handling too.
void TForm2::mouseDoubleClickEvent(QMouseEvent* event) {
  ButtonPress(event, true);
}

void TForm2::mouseMoveEvent(QMouseEvent* event) {
  if (!Raster) return;
  const POINT pos = PosOf(event->position());
  MovePos = pos;
  LabelX->hide();
  TimerX.start();
  TooltipPending = true;
  // Moving more than one pixel from the press cancels a zoom that has not started yet. A running
  // zoom ignores the movement, and so does the first move after a resize.
  if (!JustResized && !ContinuousZoom) {
    if (std::abs(pos.x - ZoomAnchorClient.x) > 1 || std::abs(pos.y - ZoomAnchorClient.y) > 1)
      ButtonHeld = false;
  }
  JustResized = false;
  // Kept because dragging an edge needs the distance moved since the last event, in raster units.
  const POINT previous = CursorPos;
  int32_t rx = 0, ry = 0;
  ClientToRaster(pos.x, pos.y, rx, ry);
  CursorPos = {rx, ry};
  const int32_t edge = MarkingEdgeHit(rx, ry);
  const int32_t cut = (PartRasterMode >= 3 && PartRasterMode <= 5) ? CutLineHit(rx, ry) : -1;
  const int32_t cross = CalibrationMode ? Crosses->FindAt(rx, ry, Scroller->Scale()) : -1;
  RefreshMagnifier();

  // The cursor, and the snapped places under the crosshair.
  const bool was_snapped = snap_crosshair_;
  snap_crosshair_ = false;
  if (ZoomMode == kZoomNone && ZoomWindowState == kZoomWindowOff) {
    // The order sets the priority where targets overlap: point input, cut line, calibration cross,
    // part raster, then the marking's edges.
    if (PointIndex >= 0 && PointIndex < PointLimit) {
      setCursor(Qt::CrossCursor);
    } else if (cut == 0) {
      setCursor(Qt::PointingHandCursor);
    } else if (cut == 1) {
      setCursor(Qt::SizeHorCursor);
    } else if (cut == 2) {
      setCursor(Qt::SizeVerCursor);
    } else if (cut == 3 || cut == 4) {
      setCursor(Qt::CrossCursor);
      int32_t cx = 0, cy = 0;
      if (cut == 3)
        RasterToClient(CutLine.left, CutLine.top, cx, cy);
      else
        RasterToClient(CutLine.right, CutLine.bottom, cx, cy);
      // Makes the next press use the crosshair's position instead of the pointer's.
      snap_crosshair_ = true;
      DrawCrosshair(cx, cy);
    } else if (cross >= 0) {
      setCursor(Qt::PointingHandCursor);
      const TCross* c = Crosses->Items(cross);
      int32_t cx = 0, cy = 0;
      RasterToClient(c->X, c->Y, cx, cy);
      snap_crosshair_ = true;
      DrawCrosshair(cx, cy);
    } else if (Raster->FPartRaster && rx >= Raster->FPartRect.left &&
               rx <= Raster->FPartRect.right && ry >= Raster->FPartRect.top &&
               ry <= Raster->FPartRect.bottom) {
      setCursor(Qt::OpenHandCursor);
    } else if (edge == 1 || edge == 2) {
      setCursor(Qt::SizeHorCursor);
    } else if (edge == 3 || edge == 4) {
      setCursor(Qt::SizeVerCursor);
    } else if (edge == 0) {
      setCursor(Qt::PointingHandCursor);
    } else {
      unsetCursor();
    }
  }
  if (was_snapped && !snap_crosshair_) DrawCrosshair(-1, -1);

  if (MarkingEdgeDrag) {
    const int32_t dx = CursorPos.x - previous.x, dy = CursorPos.y - previous.y;
    // Sides may pass each other during the drag; the rectangle is put in order when the button is
    // released.
    switch (edge_at_press_) {
      case 0:
        Marking.left += dx, Marking.right += dx, Marking.top += dy, Marking.bottom += dy;
        break;
      case 1:
        Marking.left += dx;
        break;
      case 2:
        Marking.right += dx;
        break;
      case 3:
        Marking.top += dy;
        break;
      case 4:
        Marking.bottom += dy;
        break;
      default:
        break;
    }
    viewport()->update();
  } else if (RubberLine && PointIndex > 0) {
    const TInputPoint& last = Points[static_cast<size_t>(PointIndex)];
    int32_t cx = 0, cy = 0;
    RasterToClient(last.X, last.Y, cx, cy);
    rubber_line_ = true;
    rubber_from_ = {cx, cy};
    rubber_to_ = pos;
    viewport()->update();
  } else if (PanDrag && !ContinuousZoom) {
    // The drawing follows the pointer: moving from 100 to 90 raises the scroll position by 10.
    // DownPos is then moved along, so the next event adds only its own distance.
    Scroller->SetPositions(Scroller->HPosition() + DownPos.x - pos.x,
                           Scroller->VPosition() + DownPos.y - pos.y);
    DownPos = pos;
    Scroller->RecordView(*this);
  } else if (ZoomBandDrag || OcrBand) {
    RubberBand.right = pos.x;
    RubberBand.bottom = pos.y;
    viewport()->update();
  }
  ShowCursorCoordinates(CursorPos.x, CursorPos.y);
}

void TForm2::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (AnchorPickPending) {
      int32_t rx = 0, ry = 0;
      const POINT pos = PosOf(event->position());
      ClientToRaster(pos.x, pos.y, rx, ry);
      CursorPos = {rx, ry};
    }
    AnchorPickPending = false;
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Saved before the flags are cleared, since ContinuousZoomStep must find ButtonHeld false in
  // order to finish.
  const bool zooming = ContinuousZoom;
  ButtonHeld = ContinuousZoom = false;
  zoom_delay_.stop();
  if (zooming) ContinuousZoomStep();
  if (MarkingEdgeDrag) {
    NormalizeRect(Marking);
    MarkingEdgeDrag = false;
    drag_marking_ = false;
    edge_at_press_ = -1;
    viewport()->update();
    RefreshOverview();
  }
  if (PanDrag) {
    PanDrag = false;
    RefreshOverview();
  }
  AnchorPickPending = false;
}

void TForm2::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (event->buttons() != Qt::NoButton) return;
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Both axes are added, so a turn reported as horizontal counts as well.
  const int delta = event->angleDelta().y() + event->angleDelta().x();
  if (delta == 0) return;
  // The sign alone matters: one event scrolls a single step however far the wheel turned, towards
  // the start for a positive turn.
  const auto action =
      delta > 0 ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
  if (mods == Qt::NoModifier)
    verticalScrollBar()->triggerAction(action);
  else if (mods == Qt::ShiftModifier)
    horizontalScrollBar()->triggerAction(action);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  // Ctrl+F11 finishes the image of the indexing form while it is shown.
  if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::ControlModifier) {
    if (TDlg_ComboEdit* form = LibraryForms().Dlg_ComboEdit; form && form->isVisible()) {
      event->accept();
      form->ShowIndexDialog = true;
      // Runs after this handler has returned, and is dropped if the form is destroyed first.
      QTimer::singleShot(0, form, [form] { form->FinishImage(); });
      return;
    }
  }
  // Other keys are left unhandled, so Qt passes them on to the parent widget.
  event->ignore();
}
void TForm2::keyReleaseEvent(QKeyEvent* event) {
  event->ignore();
}
