// The fixture of the recognition windows' tests: the application on the
// offscreen platform, an engine with recognition started and fresh
// settings, a scripted prompt, and TFakeDigitiserEditor, an editor with a
// blank raster, its georeference and lists that writes down what the
// windows ask of it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "platform/ui/prompt.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition_dialogs/digitiser_editor.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"

namespace recognition_dialogs_test {

class TFakeDigitiserEditor : public IDigitiserEditor {
 public:
  TFakeDigitiserEditor(TRasterEngine& engine, const std::string& file)
      : raster(TCRaster::CreateBlank(engine, 800, 600, 1, 300, 255)),
        georef(engine),
        polygons(engine),
        working(engine),
        imported(engine),
        architecture(engine),
        annotations(engine),
        points(1025),
        file_(file) {
    georef.Init(raster.get(), 2, 2, 1, 100, 100, false);
    raster->SetFileName(file);
  }
  TCRaster* Raster() override { return raster.get(); }
  TGeoRef& GeoRef() override { return georef; }
  TVecList& Polygons() override { return polygons; }
  TVecList& Working() override { return working; }
  TVecList& Imported() override { return imported; }
  TVecList& Architecture() override { return architecture; }
  TVecList& Annotations() override { return annotations; }
  std::string FileName() override { return file_; }
  void SetCaptureMode(int32_t mode) override { capture_mode = mode; }
  TAffinArray& Points() override { return points; }
  int32_t& PointIndex() override { return point_index; }
  int32_t& PointIndexPrevious() override { return point_index_previous; }
  void SetSnapCountdown(int32_t count) override { snap_countdown = count; }
  void ZoomToRect(const TRect& rect) override { zoomed = rect; }
  int32_t SaveAsPdf(const std::string& file) override {
    pdf = file;
    return pdf_status;
  }

  std::unique_ptr<TCRaster> raster;
  TGeoRef georef;
  TVecList polygons, working, imported, architecture, annotations;
  TAffinArray points;
  int32_t point_index = 0;
  int32_t point_index_previous = 0;
  int32_t capture_mode = 0;
  int32_t snap_countdown = -1;
  int32_t pdf_status = 1;
  std::string pdf;
  TRect zoomed{0, 0, 0, 0};

 private:
  std::string file_;
};

// An editor of the raster file with three rooms of layer 4, the k-th from
// (20 + 200 k, 20) to (150 + 200 k, 120).
inline std::unique_ptr<TFakeDigitiserEditor> ThreeRoomEditor(TRasterEngine& engine,
                                                             const std::string& file) {
  auto editor = std::make_unique<TFakeDigitiserEditor>(engine, file);
  for (int k = 0; k < 3; ++k)
    editor->polygons.AddRectangleChain(4, 0, 20 + 200 * k, 20, 150 + 200 * k, 120, 1);
  return editor;
}

class RecognitionDialogsTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    ui::EnsureGuiApplication();
    StartRecognition(engine_);
    engine_.SilentMessages = true;
    ui::SetPrompt(&prompt_);
  }
  void TearDown() override { ui::SetPrompt(nullptr); }
  TRasterEngine engine_;
  ui::CScriptedPrompt prompt_;
};

}  // namespace recognition_dialogs_test
