// The editor as its windows see it: the points it takes are the measuring
// window's points, a point taken back in a window is taken back in the
// editor, the calibration steps are the editor's part-raster operations,
// and each editor has a face of its own.
#include "rasterctl/editor/editor_dialog_face.h"

#include "rasterctl/editor/raster_commands_test_support.h"
#include "rasterctl/ops/calibration_mapping.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"

namespace {

using editor_test::MakePage;

class DialogFaceTest : public command_test::CommandFixture {};

TEST_F(DialogFaceTest, PointsAreTheEditorsOwn) {
  EXPECT_EQ(DialogFaceOf(nullptr), nullptr);
  Open(MakePage(200, 100));
  IDialogEditor* face = DialogFaceOf(editor.get());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(DialogFaceOf(editor.get()), face);
  EXPECT_EQ(CurrentDialogFace()(), face);
  face->StartPointInput(kMeasureInputKind, kMeasurePointLimit);
  EXPECT_EQ(editor->PointInputKind, kMeasureInputKind);
  EXPECT_EQ(editor->PointLimit, kMeasurePointLimit);
  EXPECT_EQ(editor->PointIndex, 0);
  // Two points taken by the editor.
  editor->Points[1] = {10, 20, 0};
  editor->Points[2] = {30, 40, 1};
  editor->PointIndex = 2;
  TPointInput& input = face->PointInput();
  EXPECT_EQ(input.PointIndex, 2);
  EXPECT_EQ(input.Points[2].X, 30);
  EXPECT_EQ(input.Points[2].Y, 40);
  EXPECT_EQ(input.Points[2].Kind, 1);
  // A window takes the last one back.
  --input.PointIndex;
  face->UpdatePointInputPanel();
  EXPECT_EQ(editor->PointIndex, 1);
  face->ResetPointInput();
  EXPECT_EQ(editor->PointIndex, -1);
  EXPECT_EQ(face->PointInput().PointIndex, 0);
}

// A calibration that moves every pixel by (5, 3).
struct TShiftedCalibration : ICalibrationMapping {
  int32_t PixelX(int32_t x, int32_t) const override { return x + 5; }
  int32_t PixelY(int32_t, int32_t y) const override { return y + 3; }
};

TEST_F(DialogFaceTest, CalibrationStepsAreTheEditorsPartRasterOperations) {
  TShiftedCalibration shift;
  SetCalibrationMapping(RasterEngine(), &shift);
  Open(MakePage(200, 100));
  IDialogEditor* face = DialogFaceOf(editor.get());
  ASSERT_NE(face, nullptr);
  // Where "Start Trafo" resamples is the export options' choice.
  dialogs.RasterPart = 2;
  EXPECT_EQ(face->ChooseCalibrationTarget(), 2);
  ASSERT_EQ(face->CalibrateIntoPartRaster(), 1);
  ASSERT_TRUE(raster->FPartRaster);
  EXPECT_EQ(raster->FPartRaster->GetWidth(), 200);
  EXPECT_EQ(face->ApplyCalibration(), 1);
  EXPECT_FALSE(raster->FPartRaster);
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Kalibrieren");
  SetCalibrationMapping(RasterEngine(), nullptr);
}

}  // namespace
