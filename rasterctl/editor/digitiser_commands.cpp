/*
 * Binds the digitiser window to an editor through one shared adapter and runs the digitiser menu's
 * commands on the points entered in that editor. A command copies the points, hands them with the
 * current snap options to the recognition's capture or angle functions, and a closing step then
 * updates the editor and, if it is visible, the window. The capture commands do nothing while that
 * window is hidden; the angle commands do not need it. Entered points count from 1, so PointIndex
 * is both their number and the index of the last one.
 */
#include "rasterctl/editor/digitiser_commands.h"

#include <QAction>
#include <QMenu>

#include <memory>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/library_forms.h"
#include "rasterctl/editor/raster_commands.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/shape_capture.h"
#include "rasterctl/recognition/straightening.h"
#include "rasterctl/recognition_dialogs/digitiser_editor.h"
#include "rasterctl/recognition_dialogs/digitiser_window.h"
#include "rasterctl/recognition_dialogs/recognition_windows.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

// Forwards the window's calls to the editor in E. GeoRef and DigiVectors are dereferenced
// unchecked, which is why DigitiserEditorOf refuses an editor that lacks either.
class TEditorForDigitiser : public IDigitiserEditor {
 public:
  // Set by DigitiserEditorOf before the adapter is handed out; not owned.
  TForm2* E = nullptr;

  TCRaster* Raster() override { return E->Raster; }
  TGeoRef& GeoRef() override { return *E->GeoRef; }
  TVecList& Polygons() override { return *E->DigiVectors; }
  TVecList& Working() override { return *E->Vectors; }
  TVecList& Imported() override { return *E->LayerVectors; }
  TVecList& Architecture() override { return *E->AuxVectors; }
  TVecList& Annotations() override { return *E->DigiAuxVectors; }
  std::string FileName() override { return E->GetFileName(); }
  int32_t DxfOffsetX() override { return static_cast<int32_t>(E->DxfOriginX); }
  int32_t DxfOffsetY() override { return static_cast<int32_t>(E->DxfOriginY); }
  void SetDxfOffsets(int32_t x, int32_t y) override { E->DxfOriginX = x, E->DxfOriginY = y; }

  // Mode 2 ends whatever mode is running and starts the digitiser's point input, with the last
  // index of Points as its limit. Other modes end the input only when it is the digitiser's own,
  // so the point input of another command is left alone.
  void SetCaptureMode(int32_t mode) override {
    if (mode == 2) {
      E->EndModes();
      E->StartPointInput(kDigitiserInputKind, static_cast<int32_t>(E->Points.size()) - 1);
      E->SnapPoints = TopGlobals(E->Engine()).SnapOptions.OnRaster != 0;
    } else if (E->PointInputKind == kDigitiserInputKind) {
      E->ResetPointInput();
      E->SnapPoints = false;
    }
  }
  // Hands out a copy that is refilled at each call: points entered later show only after another
  // call.
  TAffinArray& Points() override {
    points_.resize(E->Points.size());
    for (size_t i = 0; i < E->Points.size(); ++i)
      points_[i] = TAffinPoint{E->Points[i].X, E->Points[i].Y, E->Points[i].Kind};
    return points_;
  }
  int32_t& PointIndex() override { return E->PointIndex; }
  int32_t& PointIndexPrevious() override { return E->PointIndexPrev; }
  void UpdatePointInputPanel() override { E->UpdatePointInputPanel(); }
  void SetSnapCountdown(int32_t count) override { E->SnapCountdown = count; }

  void RedrawView() override { E->RedrawView(); }
  void ZoomToRect(const TRect& rect) override { E->ZoomToRect(rect, false); }
  void SetRasterShown(bool on) override {
    E->ShowRaster = on;
    E->RedrawView();
  }
  void SetTextsShown(bool) override { E->RedrawView(); }
  void UpdateStatusPanels() override { E->SetPanelRight123(true); }
  void CopyRasterToClipboard() override { E->Kopieren1Click(); }
  // An editor outside a main frame still yields a window, its own top-level one.
  QWidget* MainWindow() override {
    return EditorFrame() && EditorFrame()->FrameWindow() ? EditorFrame()->FrameWindow()
                                                         : E->window();
  }
  bool ScaleRaster(double& fx, double& fy) override { return E->ScaleByDialog(fx, fy); }
  void LoadVectorsDialog(TVecList& list) override { E->LoadVectorsDialog(list, true); }
  void SaveVectorsDialog(TVecList& list) override { E->SaveVectorsDialog(list, true); }
  int32_t SaveAsPdf(const std::string& file_name) override { return E->SaveAsPDF(file_name); }

 private:
  TAffinArray points_;
};

// The commands work on this copy, so whatever a capture function changes in it leaves the editor's
// points alone. Slot 0 is copied too, which keeps the numbering that PointIndex relies on.
TAffinArray EditorPoints(const TForm2& editor) {
  TAffinArray points(editor.Points.size());
  for (size_t i = 0; i < editor.Points.size(); ++i)
    points[i] = TAffinPoint{editor.Points[i].X, editor.Points[i].Y, editor.Points[i].Kind};
  return points;
}

// The digitiser's auxiliary vectors and the imported ones, which the sides
// of a captured polygon also snap to.
std::unique_ptr<TVecList> SnapTargets(TForm2& editor) {
  auto targets = std::make_unique<TVecList>(editor.Engine());
  // The vectors taken in below still sit in the editor's own lists, so this temporary list is
  // marked as borrowing before it gets the first one.
  targets->Borrowing = true;
  for (TVecList* list : {editor.DigiAuxVectors.get(), editor.LayerVectors.get()})
    for (TOwnedObject* item : list->Items)
      if (item) targets->BorrowVec(static_cast<TVec*>(item));
  return targets;
}

// What follows a captured shape: the points start again, the vectors show,
// the table lists the new polygon.
void AfterCapture(TForm2& editor) {
  // The old count has to be saved before the reset, or it would be lost.
  editor.PointIndexPrev = editor.PointIndex;
  editor.PointIndex = 0;
  editor.UpdatePointInputPanel();
  editor.ShowVectors = true;
  if (TDlg_Hough* window = VisibleDigitiser()) {
    window->Table.Changed = true;
    window->RefreshTable(false, false);
    // The table is refilled first, so the new chain is already listed when it is selected.
    window->SelectChainOfVector(editor.DigiVectors->LastVec());
  }
  editor.RedrawView();
}

// Takes the angle from the vector state, so a command must have set MainAngle there before it
// calls this. The crosshair comes after the redraw, which would otherwise paint over it.
void AfterAngle(TForm2& editor) {
  editor.DigitizerAngle = VectorState(editor.Engine()).MainAngle;
  editor.RedrawView();
  editor.AnchorPos = POINT{-1, -1};
  editor.DrawCrosshair(editor.DownPos.x, editor.DownPos.y);
  if (TDlg_Hough* window = VisibleDigitiser()) window->ShowAngle();
}

}  // namespace

// One static adapter serves all editors: each successful call points it at the given editor, and a
// pointer kept from an earlier call then acts on that editor too.
IDigitiserEditor* DigitiserEditorOf(TForm2* editor) {
  static TEditorForDigitiser adapter;
  if (!editor || !editor->GeoRef || !editor->DigiVectors) return nullptr;
  adapter.E = editor;
  return &adapter;
}

// Null stands for three cases: no recognition windows, no digitiser window made yet, or one that
// is hidden.
TDlg_Hough* VisibleDigitiser() {
  TRecognitionWindows* windows = LibraryRecognitionWindows();
  TDlg_Hough* window = windows ? windows->DigitiserIfMade() : nullptr;
  return window && window->isVisible() ? window : nullptr;
}

// Serves three menu items. A rectangle forces Closed and Complete and is refused unless 2 or 3
// points are entered; from the three corners (26,26), (395,28) and (396,295) the capture makes
// four sides. The points start again afterwards in each case.
void DigitiserPolyline(TForm2& editor, bool closed, bool rectangle) {
  editor.PopupOpen = 0;
  const int32_t n = editor.PointIndex;
  if (!VisibleDigitiser() || !editor.Raster || n <= 0) return;
  if (rectangle && n != 2 && n != 3) return;
  const TSnapOptions sn = TopGlobals(editor.Engine()).SnapOptions;
  TCaptureOptions options;
  options.Ortho = sn.OrthoXY || sn.Only0And90;
  options.OrthoFree = sn.FreeOrtho;
  options.Contour = sn.Contour;
  options.UseRaster = sn.OnRaster;
  options.Complete = rectangle;
  options.Closed = closed || rectangle;
  TAffinArray points = EditorPoints(editor);
  std::unique_ptr<TVecList> targets = SnapTargets(editor);
  CaptureRoom(*editor.Raster, nullptr, targets.get(), options, n, points, *editor.DigiVectors);
  AfterCapture(editor);
}

// The closing step runs only when a circle was captured; after a failure the points stay entered.
void DigitiserCircle(TForm2& editor, int32_t kind) {
  editor.PopupOpen = 0;
  const int32_t n = editor.PointIndex;
  if (!VisibleDigitiser() || !editor.Raster || n <= 0) return;
  const TSnapOptions sn = TopGlobals(editor.Engine()).SnapOptions;
  const TAffinArray points = EditorPoints(editor);
  if (CaptureCircle(*editor.Raster, *editor.DigiVectors, kind, sn.OnRaster != 0, n, points))
    AfterCapture(editor);
}

// The cursor position goes along as a separate point, so a single entered point is enough to give
// a direction. The entered points are kept.
void DigitiserSetAngle(TForm2& editor) {
  editor.PopupOpen = 0;
  if (!editor.Raster || editor.PointIndex < 1) return;
  const TSnapOptions sn = TopGlobals(editor.Engine()).SnapOptions;
  TAffinArray points = EditorPoints(editor);
  std::unique_ptr<TVecList> targets = SnapTargets(editor);
  SetDrawingAngleFromPoints(*editor.Raster, targets.get(), sn.OrthoXY != 0, sn.OnRaster != 0, 1,
                            points, TAffinPoint{editor.CursorPos.x, editor.CursorPos.y, 0});
  AfterAngle(editor);
}

// Needs neither a raster nor points, so its menu item is enabled at every point count.
void DigitiserAngleZero(TForm2& editor) {
  editor.PopupOpen = 0;
  SetDrawingAngle(VectorState(editor.Engine()), 0);
  AfterAngle(editor);
}

// Enabling is decided once, from PointIndex at the time of filling, so the menu has to be refilled
// after points change. With 1 point only the two angle items can be chosen; with 2 points the
// polylines, the rectangle and "Winkel Null".
void FillDigitiserMenu(QMenu& menu, TForm2& editor) {
  menu.clear();
  const int32_t n = editor.PointIndex;
  const bool on_raster = TopGlobals(editor.Engine()).SnapOptions.OnRaster != 0;
  auto item = [&](const char* name, const char* caption, bool enabled, bool visible,
                  void (*run)(TForm2&)) {
    QAction* action = menu.addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setEnabled(enabled);
    action->setVisible(visible);
    TForm2* target = &editor;
    // The values are captured by copy because the parameters of item are gone when the action
    // fires. With the action as context object, the connection ends when the menu deletes it.
    QObject::connect(action, &QAction::triggered, action, [target, run] { run(*target); });
  };
  item("Polyliniegeschlossen1", "Polylinie geschlossen", n > 1, true,
       [](TForm2& e) { DigitiserPolyline(e, true, false); });
  item("Polylinieoffen1", "Polylinie offen", n > 1, true,
       [](TForm2& e) { DigitiserPolyline(e, false, false); });
  item("Rechteck1", "Rechteck", n == 2 || n == 3, true,
       [](TForm2& e) { DigitiserPolyline(e, true, true); });
  // Created but hidden, like the next two. With raster snapping one point suffices, without it
  // three are needed to fix a circle.
  item("Kreis1", "Kreis Punkte", (on_raster && n > 0) || (!on_raster && n >= 3), false,
       [](TForm2& e) { DigitiserCircle(e, 1); });
  item("Kreis2", "Kreis MP Radius", n == 2, false, [](TForm2& e) { DigitiserCircle(e, 2); });
  item("Auto1", "Auto", false, false, [](TForm2& e) { e.PopupOpen = 0; });
  item("Winkelsetzen1", "Winkel setzen", n == 1, true, DigitiserSetAngle);
  item("WinkelNull1", "Winkel Null", true, true, DigitiserAngleZero);
}

void ShowDigitiserMenu(TForm2& editor, const QPoint& global) {
  QMenu menu(&editor);
  menu.setObjectName(QStringLiteral("PopupDigi"));
  FillDigitiserMenu(menu, editor);
  // Set before exec, which blocks until the menu closes; the chosen command sets it back to 0.
  editor.PopupOpen = 1;
  menu.exec(global);
}
