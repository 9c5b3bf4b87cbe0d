// IDialogEditor, what the calibration, units and measuring windows ask of
// the editor they work on (its raster, georeference, cross list, point
// input, view and tool modes), and TEditorLookup, the way they find the
// current editor. The editor window implements the interface; the windows
// do nothing while the lookup answers none.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector_dialogs/measuring.h"

class TCRaster;
class TGeoRef;

class IDialogEditor {
 public:
  virtual ~IDialogEditor() = default;

  virtual TCRaster* Raster() = 0;
  virtual TGeoRef& GeoRef() = 0;
  // The calibration crosses (none when the editor keeps no list).
  virtual TCrossList* Crosses() = 0;
  virtual TPointInput& PointInput() = 0;

  // --- View ---
  virtual void RedrawView() {}
  // Scrolls so that the raster pixel lies at the client point.
  virtual void ScrollToPoint(int32_t /*x*/, int32_t /*y*/, int32_t /*client_x*/,
                             int32_t /*client_y*/) {}
  // The editing shortcuts (F11, Alt+Backspace, Del, Ctrl+X/C/V) on or off.
  virtual void SetEditShortcuts(bool /*on*/) {}
  // The right-hand panels of the status line.
  virtual void UpdateStatusPanels() {}
  virtual void RenewCaption() {}

  // --- Tool modes ---
  virtual void SetCalibrationMode(bool /*on*/) {}
  virtual void SetMeasureMode(bool /*on*/) {}
  virtual void CancelZoomMode() {}
  virtual void CancelZoomWindow() {}
  // Focus to the main window.
  virtual void FocusMainWindow() {}

  // --- Calibration ---
  // Where "Start Trafo" resamples when the raster has a part raster: 0 the
  // user cancelled, 1 the main raster, 2 the part raster (the editor's
  // export option dialog).
  virtual int32_t ChooseCalibrationTarget() { return 1; }
  virtual int32_t CalibratePartRaster() { return 1; }
  virtual int32_t CalibrateIntoPartRaster() { return 1; }
  // Applies the calibration to the raster and removes the part raster.
  virtual int32_t ApplyCalibration() { return 1; }
  // The recognition's snapping for the automatic capture.
  virtual TCrossList::TSnapPoint SnapFunction() { return {}; }
  virtual const TRect* Marking() { return nullptr; }

  // --- Units ---
  // The editor's georeference question on a modified georeference; false
  // when the user refused.
  virtual bool AskGeoRefQuestion() { return true; }
  // The unit shown in the print dialog.
  virtual void RefreshPrintUnit() {}

  // --- Point input ---
  virtual void StartPointInput(int32_t kind, int32_t limit) {
    TPointInput& p = PointInput();
    p.Kind = kind;
    p.Limit = limit;
    p.PointIndex = 0;
  }
  virtual void ResetPointInput() {
    TPointInput& p = PointInput();
    p.Kind = 0;
    p.PointIndex = 0;
  }
  virtual void UpdatePointInputPanel() {}
  // The wall recognition over the frame.
  virtual void VectorizeWalls(const TRect& /*frame*/) {}
  // Opens the table editor; TellTableEditor: a value waits on the clipboard.
  virtual void OpenTableEditor() {}
  virtual bool TableEditorOpen() { return false; }
  virtual void TellTableEditor() {}
};

// The current editor; null when there is none.
using TEditorLookup = std::function<IDialogEditor*()>;
