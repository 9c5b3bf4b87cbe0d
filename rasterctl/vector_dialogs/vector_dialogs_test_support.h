// The fixtures of the tests of the editor's vector windows: TFakeEditor, an
// editor with a blank raster, its georeference, cross list and point input
// that writes down what the windows ask of it, and DialogTest, a fixture
// with fresh settings of the engine and a private temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_test_support.h"
#include "rasterctl/vector_dialogs/dialog_editor.h"

namespace dialogs_test {

class TFakeEditor : public IDialogEditor {
 public:
  // The engine's vector state keeps the addresses of georef and crosses, so this editor has to
  // stay alive and in place while windows reach them through the engine. A second editor made on
  // the same engine takes both pointers over.
  TFakeEditor(TRasterEngine& engine, int32_t width, int32_t height, int32_t dpi)
      : raster(TCRaster::CreateBlank(engine, width, height, 1, dpi, 0)),
        georef(engine),
        crosses(engine) {
    georef.Init(raster.get(), 0, 2, 1, 1, 100, false);
    VectorState(engine).ActiveGeoRef = &georef;
    VectorState(engine).ActiveCrosses = &crosses;
  }

  TCRaster* Raster() override { return raster.get(); }
  TGeoRef& GeoRef() override { return georef; }
  TCrossList* Crosses() override { return &crosses; }
  TPointInput& PointInput() override { return points; }

  void RedrawView() override { ++redraws; }
  // Keeps the last target only; a second call overwrites the first.
  void ScrollToPoint(int32_t x, int32_t y, int32_t cx, int32_t cy) override {
    scrolled = {x, y, cx, cy};
  }
  void SetEditShortcuts(bool on) override { shortcuts = on; }
  void SetCalibrationMode(bool on) override { calibration_mode = on; }
  void SetMeasureMode(bool on) override { measure_mode = on; }
  int32_t ChooseCalibrationTarget() override { return target_choice; }
  // Like the other calibration calls it logs its name and answers 1. The raster is left as it was,
  // so a test checks which call was made and not its effect.
  int32_t CalibratePartRaster() override {
    calls.push_back("CalibratePartRaster");
    return 1;
  }
  int32_t CalibrateIntoPartRaster() override {
    calls.push_back("CalibrateIntoPartRaster");
    return 1;
  }
  // Unlike the two calls above it also drops the part raster, so a test that needs one afterwards
  // has to call AddPartRaster again.
  int32_t ApplyCalibration() override {
    calls.push_back("ApplyCalibration");
    raster->FreePartRaster();
    return 1;
  }
  bool AskGeoRefQuestion() override {
    calls.push_back("AskGeoRefQuestion");
    return true;
  }
  void VectorizeWalls(const TRect& frame) override {
    calls.push_back("VectorizeWalls");
    wall_frame = frame;
  }
  // The base version runs first, so the reset itself still takes place and the log only adds a
  // record of it.
  void ResetPointInput() override {
    IDialogEditor::ResetPointInput();
    calls.push_back("ResetPointInput");
  }
  void TellTableEditor() override { calls.push_back("TellTableEditor"); }
  TCrossList::TSnapPoint SnapFunction() override { return snap; }

  // Gives the raster a part raster of its own size.
  void AddPartRaster() {
    raster->SetPartRaster(TCRaster::CreateBlank(raster->Engine(), raster->GetWidth(),
                                                raster->GetHeight(), 1, raster->GetDpi(), 0),
                          0, 0);
  }

  // Declared before georef, which is given its raw pointer: members are destroyed in reverse
  // order, so the raster goes after georef.
  std::unique_ptr<TCRaster> raster;
  TGeoRef georef;
  TCrossList crosses;
  TPointInput points;
  int redraws = 0;
  // Empty until the first ScrollToPoint, which tells "never scrolled" from a scroll to 0, 0.
  std::vector<int32_t> scrolled;
  bool shortcuts = true;
  bool calibration_mode = false;
  bool measure_mode = false;
  // The answer ChooseCalibrationTarget gives; a test sets it before the window asks.
  int32_t target_choice = 1;
  TRect wall_frame{0, 0, 0, 0};
  TCrossList::TSnapPoint snap;
  // Names of the logged calls in the order they came. Redraws, scrolling, the mode switches, the
  // target choice and the snap function leave no entry here.
  std::vector<std::string> calls;
};

class DialogTest : public vector_test::VectorTest {
 protected:
  // The folder is set after the reset, since assigning fresh settings would wipe it.
  DialogTest() {
    engine.RasterSettings = TRasterSettings();
    engine.RasterSettings.ProtocolFolder = temp.Path();
  }
  // Resets the settings again, so that they no longer name the temporary folder.
  ~DialogTest() override { engine.RasterSettings = TRasterSettings(); }
};

}  // namespace dialogs_test
