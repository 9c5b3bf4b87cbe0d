/*
 * Lets tool windows work with an editor window through the IDialogEditor interface. Most calls go
 * straight to the editor; point input goes through a copy instead. PointInput fills that copy from
 * the editor, and UpdatePointInputPanel carries the copy's point count back. The editor owns its
 * face, so the reference the face holds stays valid for the life of the face.
 */
#include "rasterctl/editor/editor_dialog_face.h"

#include <QWidget>
#include <algorithm>
#include <memory>

#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/library_forms.h"
#include "rasterctl/editor/raster_commands.h"
#include "rasterctl/recognition/vectorise_commands.h"
#include "rasterctl/standalone/print_dialogs.h"

namespace {

class TEditorDialogFace : public IDialogEditor {
 public:
  explicit TEditorDialogFace(TForm2& editor) : editor_(editor) {}

  TCRaster* Raster() override { return editor_.Raster; }
  // Dereferenced unchecked: DialogFaceOf hands out no face while the editor has no GeoRef.
  TGeoRef& GeoRef() override { return *editor_.GeoRef; }
  TCrossList* Crosses() override { return editor_.Crosses.get(); }

  // The editor's points as the windows read them; what a window changes of
  // them goes back to the editor with UpdatePointInputPanel.
  TPointInput& PointInput() override {
    input_.Kind = editor_.PointInputKind;
    input_.Limit = editor_.PointLimit;
    // The editor marks "no input running" with -1; windows see that as 0 points.
    input_.PointIndex = std::max(editor_.PointIndex, 0);
    const int32_t n =
        std::min<int32_t>(input_.PointIndex, static_cast<int32_t>(editor_.Points.size()) - 1);
    // Points count from 1, so slot 0 is skipped. With PointIndex 2, slots 1 and 2 are copied and
    // later slots keep their old contents.
    for (int32_t i = 1; i <= n && i < static_cast<int32_t>(input_.Points.size()); ++i) {
      const TForm2::TInputPoint& p = editor_.Points[static_cast<size_t>(i)];
      input_.Points[static_cast<size_t>(i)] = ::TInputPoint{p.X, p.Y, p.Kind};
    }
    // The reference is to the shared copy, so a further call before UpdatePointInputPanel
    // overwrites what a window has changed.
    return input_;
  }
  void StartPointInput(int32_t kind, int32_t limit) override {
    editor_.StartPointInput(static_cast<uint8_t>(kind), limit);
  }
  void ResetPointInput() override { editor_.ResetPointInput(); }
  void UpdatePointInputPanel() override {
    // Only the index returns to the editor, not coordinates or kinds. An input that has ended (-1)
    // must not be revived by a late update.
    if (editor_.PointIndex >= 0)
      editor_.PointIndex = std::clamp(input_.PointIndex, 0, editor_.PointLimit);
    editor_.UpdatePointInputPanel();
  }

  void RedrawView() override { editor_.RedrawView(); }
  void ScrollToPoint(int32_t x, int32_t y, int32_t client_x, int32_t client_y) override {
    editor_.ScrollToPoint(x, y, client_x, client_y);
  }
  void UpdateStatusPanels() override { editor_.SetPanelRight123(true); }
  void RenewCaption() override { editor_.SetCaption(); }
  void SetCalibrationMode(bool on) override {
    editor_.CalibrationMode = on;
    editor_.RedrawView();
  }
  void SetMeasureMode(bool on) override { editor_.MeasureMode = on; }
  void CancelZoomMode() override { editor_.CancelZoomMode(); }
  void CancelZoomWindow() override { editor_.CancelZoomWindow(); }
  void FocusMainWindow() override {
    IEditorFrame* frame = EditorFrame();
    if (QWidget* window = frame ? frame->FrameWindow() : nullptr) window->activateWindow();
  }

  int32_t ChooseCalibrationTarget() override {
    return EditorCommandDialogs().ChooseRasterPart("Kalibrieren");
  }
  int32_t CalibratePartRaster() override { return editor_.CalibratePartRaster(); }
  int32_t CalibrateIntoPartRaster() override { return editor_.CalibrateIntoPartRaster(); }
  int32_t ApplyCalibration() override { return editor_.ApplyCalibration(); }
  const TRect* Marking() override { return editor_.HasMarking ? &editor_.Marking : nullptr; }

  void RefreshPrintUnit() override {
    if (TDlg_Print* print = LibraryForms().Dlg_Print) print->UpdateControls();
  }
  void VectorizeWalls(const TRect& frame) override { editor_.VectorizeWalls(false, &frame); }
  // The automatic capture snaps to the drawing through recognition.
  TCrossList::TSnapPoint SnapFunction() override {
    return [](TCRaster& raster, int32_t x, int32_t y, int32_t mode, int32_t radius,
              int32_t& found_x, int32_t& found_y) {
      const TRect r = SnapPointToRaster(raster, nullptr, POINT{x, y}, false, mode, radius);
      // On a miss, found_x and found_y stay untouched.
      if (r.left == kNoSnap.left) return false;
      found_x = r.left, found_y = r.top;
      return true;
    };
  }

 private:
  TForm2& editor_;
  TPointInput input_;
};

}  // namespace

IDialogEditor* DialogFaceOf(TForm2* editor) {
  if (!editor || !editor->GeoRef) return nullptr;
  if (!editor->DialogFace) editor->DialogFace = std::make_unique<TEditorDialogFace>(*editor);
  return editor->DialogFace.get();
}

TEditorLookup CurrentDialogFace() {
  // The active editor is looked up at each call, so a stored lookup follows a change of editor and
  // may answer null.
  return [] { return DialogFaceOf(GetActiveEditor()); };
}
