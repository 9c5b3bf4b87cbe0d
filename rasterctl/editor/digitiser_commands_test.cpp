/*
 * Tests the digitiser menu, the capture of a rectangle, the angle reset and the automatic
 * straightening on generated pages. The fixture installs recognition on the shared engine; each
 * test then opens a page in an editor, sets its points or options directly and checks the menu,
 * the captured vectors or the angle. The snap options belong to the engine and outlive a test, so
 * they are saved in SetUp and put back in TearDown.
 */
#include "rasterctl/editor/digitiser_commands.h"

#include <QAction>
#include <QMenu>

#include <cmath>
#include <memory>

#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/editor/library_startup.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/recognition/straightening.h"
#include "rasterctl/recognition_dialogs/digitiser_window.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakePage;

class DigitiserCommandsTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // Recognition as the library's start-up installs it.
    StartRecognition(RasterEngine());
    SetRecognitionServices(RasterEngine(), nullptr);
    InstallRecognitionForEditors();
    saved_snap_ = TopGlobals(RasterEngine()).SnapOptions;
  }
  void TearDown() override {
    if (TDlg_Hough* window = VisibleDigitiser()) {
      // A capture leaves the table marked as changed; the mark is cleared so that it does not
      // carry over.
      window->Table.Changed = false;
      window->hide();
    }
    TopGlobals(RasterEngine()).SnapOptions = saved_snap_;
    EditorFixture::TearDown();
  }
  // Finds hidden items too, as actions() lists them whatever their visibility.
  QAction* Item(QMenu& menu, const char* name) {
    for (QAction* a : menu.actions())
      if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
  }
  TSnapOptions saved_snap_;
};

TEST_F(DigitiserCommandsTest, MenuItemsFollowThePointsEntered) {
  Open(MakePage(800, 600));
  QMenu menu;
  // The rows cover both sides of each limit: polylines from 2 points on, the rectangle at 2 and 3
  // only, the angle at exactly 1.
  const struct {
    int32_t points;
    bool polyline, rectangle, angle;
  } cases[] = {{0, false, false, false},
               {1, false, false, true},
               {2, true, true, false},
               {3, true, true, false},
               {4, true, false, false}};
  for (const auto& c : cases) {
    editor->PointIndex = c.points;
    // The menu is reused for all rows. Item returns the first match, so items left over from an
    // earlier row would show up here with the wrong state.
    FillDigitiserMenu(menu, *editor);
    EXPECT_EQ(Item(menu, "Polyliniegeschlossen1")->isEnabled(), c.polyline) << c.points;
    EXPECT_EQ(Item(menu, "Polylinieoffen1")->isEnabled(), c.polyline) << c.points;
    EXPECT_EQ(Item(menu, "Rechteck1")->isEnabled(), c.rectangle) << c.points;
    EXPECT_EQ(Item(menu, "Winkelsetzen1")->isEnabled(), c.angle) << c.points;
    EXPECT_TRUE(Item(menu, "WinkelNull1")->isEnabled());
    EXPECT_FALSE(Item(menu, "Kreis1")->isVisible());
    EXPECT_FALSE(Item(menu, "Auto1")->isEnabled());
  }
}

TEST_F(DigitiserCommandsTest, ARoomCapturedFromClickedCornersReachesTheTable) {
  Open(MakePage(800, 600));
  editor->Digitize();
  TDlg_Hough* window = VisibleDigitiser();
  ASSERT_TRUE(window);
  TopGlobals(RasterEngine()).SnapOptions.OnRaster = 1;
  window->LoadControls();
  window->SetMode(2);
  ASSERT_GE(editor->PointIndex, 0);
  // Three corners near the upper-left room of the page; the rectangle is
  // completed and its sides snap onto the drawn lines.
  const int32_t corners[3][2] = {{26, 26}, {395, 28}, {396, 295}};
  for (const auto& c : corners) {
    // The index is raised before the point is stored, so the corners land in slots 1 to 3, where
    // the commands expect them.
    editor->PointIndex += 1;
    editor->Points[static_cast<size_t>(editor->PointIndex)] = TForm2::TInputPoint{c[0], c[1], 0};
  }
  DigitiserPolyline(*editor, true, true);
  ASSERT_EQ(editor->DigiVectors->Count(), 4);
  EXPECT_EQ(editor->PointIndex, 0);
  EXPECT_EQ(window->Table.Grid.RowCount(), 2);
  const TVec& first = *editor->DigiVectors->GetVec(0);
  EXPECT_GT(first.Chain, 0);
  EXPECT_EQ(first.Layer, TopGlobals(RasterEngine()).DigitizerOptions.CaptureLayer);
  // The sides lie on the drawn lines (the frame and the middle lines).
  double left = 1e9, right = -1e9;
  for (int32_t i = 0; i < 4; ++i) {
    const TVec& v = *editor->DigiVectors->GetVec(i);
    left = std::min({left, v.X1, v.X2});
    right = std::max({right, v.X1, v.X2});
  }
  // The clicks lay at x 26 on the left and 395 and 396 on the right, outside both tolerances (20
  // to 23 and 398 to 401), so this passes only if the sides moved onto the drawn lines.
  EXPECT_NEAR(left, 21.5, 1.5);
  EXPECT_NEAR(right, 399.5, 1.5);
  // "Winkel Null" puts the digitiser angle back to 0.
  SetDrawingAngle(VectorState(RasterEngine()), 0.3);
  DigitiserAngleZero(*editor);
  EXPECT_DOUBLE_EQ(VectorState(RasterEngine()).MainAngle, 0);
  EXPECT_EQ(window->GetDlgItemText(TDlg_Hough::IDC_ANGLE), QStringLiteral("0.0000"));
}

TEST_F(DigitiserCommandsTest, RotateAutoStraightensATiltedDrawing) {
  auto page = MakePage(1200, 900, 300);
  TMonoResampleArguments turn;
  // The page is turned by -1.5 before it is opened, so the straightening has to report about +1.5
  // and leave a skew near 0.
  turn.Angle = -1.5;
  ASSERT_EQ(ApplyMonoFunction(*page, kMonoSmallAngle, 0, 0, nullptr, nullptr, nullptr, {}, "",
                              nullptr, &turn),
            1);
  Open(std::move(page));
  StraighteningState(RasterEngine()).AreaTimeLimit = 0;
  StraighteningState(RasterEngine()).WholeTimeLimit = 0;
  EXPECT_EQ(editor->RotateAuto(), 1);
  EXPECT_NEAR(editor->PointValue, 1.5, 0.1);
  EXPECT_NEAR(DetectSkew(*raster, nullptr, nullptr, 5), 0, 0.1);
}

}  // namespace
