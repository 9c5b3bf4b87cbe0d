/*
 * Checks the measuring calculations and texts without a window. The tests write points into a fake
 * editor's array and pass it, or a count of their own, to the functions, with a georeference in
 * which pixel distances are also the expected results.
 */
#include "rasterctl/vector_dialogs/measuring.h"

#include <gtest/gtest.h>

#include "rasterctl/vector_dialogs/vector_dialogs_test_support.h"

namespace {

using dialogs_test::DialogTest;
using dialogs_test::TFakeEditor;

class MeasuringTest : public DialogTest {
 protected:
  // 254 dpi at 1 : 10 in millimetres: one pixel is one millimetre.
  MeasuringTest() : editor(engine, 2000, 2000, 254) { editor.georef.SetScale(1, 10); }

  // Replaces the points from index 1 on and sets PointIndex to their number. Entries of an
  // earlier, longer list stay behind it and must not be measured.
  void Points(std::initializer_list<std::pair<int32_t, int32_t>> points) {
    int32_t i = 0;
    for (const auto& [x, y] : points) editor.points.Points[static_cast<size_t>(++i)] = {x, y, 0};
    editor.points.PointIndex = i;
  }

  TFakeEditor editor;
};

TEST_F(MeasuringTest, TextsWithADecimalComma) {
  // The expected numbers depend on this: 254 dpi is 0.1 mm per pixel on paper, times 10 for the
  // scale.
  ASSERT_NEAR(editor.georef.UnitsPerPixel, 1.0, 1e-12);
  const struct {
    std::vector<std::pair<int32_t, int32_t>> points;
    const char* length;
    const char* middle_label;
    const char* middle;
    const char* area;
    const char* result;
  } cases[] = {
      {{}, "0,00", "Winkel:", "0,00°", "0,00", "0,00"},
      {{{0, 0}}, "0,00", "Winkel:", "0,00°", "0,00", "0,00"},
      {{{0, 0}, {100, 0}}, "100,00", "Winkel:", "0,00°", "0,00", "100,00"},
      {{{0, 0}, {100, 0}, {100, 100}}, "200,00", "Umfang:", "341,42", "5000,00", "5000,00"},
      {{{0, 100}, {0, 0}}, "100,00", "Winkel:", "90,00°", "0,00", "100,00"},
      {{{0, 0}, {0, 100}}, "100,00", "Winkel:", "270,00°", "0,00", "100,00"},
      {{{0, 0}, {-100, 100}}, "141,42", "Winkel:", "225,00°", "0,00", "141,42"},
  };
  for (const auto& c : cases) {
    int32_t i = 0;
    for (const auto& [x, y] : c.points) editor.points.Points[static_cast<size_t>(++i)] = {x, y, 0};
    editor.points.PointIndex = i;
    const TMeasureTexts t = MeasureTexts(editor.points, editor.georef, 2, false);
    EXPECT_EQ(t.LengthText, c.length) << i;
    EXPECT_EQ(t.MiddleLabel, c.middle_label) << i;
    EXPECT_EQ(t.MiddleText, c.middle) << i;
    EXPECT_EQ(t.AreaText, c.area) << i;
    EXPECT_EQ(t.Result, c.result) << i;
  }
}

TEST_F(MeasuringTest, PromptCaptionAndDecimals) {
  TMeasureTexts t = MeasureTexts(editor.points, editor.georef, 2, false);
  EXPECT_EQ(t.Prompt, "[0] Klicken Sie auf den Anfangspunkt >>");
  EXPECT_EQ(t.Caption, "Messen - [mm] - 1:10");
  Points({{0, 0}, {100, 0}, {100, 100}});
  t = MeasureTexts(editor.points, editor.georef, 0, false);
  EXPECT_EQ(t.Prompt, "[3] Klicken Sie auf den nächsten Punkt >>");
  // The same perimeter of 341.4214 is rounded to the decimals asked for, and with none the comma
  // goes as well.
  EXPECT_EQ(t.MiddleText, "341");
  t = MeasureTexts(editor.points, editor.georef, 4, false);
  EXPECT_EQ(t.MiddleText, "341,4214");
}

TEST_F(MeasuringTest, AtMost1024PointsAreMeasured) {
  TPointInput input;
  input.Points.resize(1501);
  for (int32_t i = 1; i <= 1500; ++i) input.Points[static_cast<size_t>(i)] = {i, 0, 0};
  input.PointIndex = 1500;
  // The points lie one unit apart, so the 1024 that are used make 1023 segments, although 1500
  // were entered.
  EXPECT_DOUBLE_EQ(PolylineLength(input.Points, 1500, false, editor.georef), 1023);
  // A count beyond the array is cut to what it holds.
  EXPECT_DOUBLE_EQ(PolylineLength(editor.points.Points, 5000, false, editor.georef), 0);
}

TEST_F(MeasuringTest, AreaOfAnyOrientationAndClosedLength) {
  Points({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  // The corners run the other way round than in the triangle of the text cases, and the area must
  // still be positive. The closed length includes the fourth side, 400 instead of 300.
  EXPECT_DOUBLE_EQ(PolygonArea(editor.points.Points, 4, editor.georef), 10000);
  EXPECT_DOUBLE_EQ(PolylineLength(editor.points.Points, 4, true, editor.georef), 400);
  EXPECT_DOUBLE_EQ(PolygonArea(editor.points.Points, 2, editor.georef), 0);
}

TEST_F(MeasuringTest, WallZoomFrame) {
  Points({{100, 100}, {140, 110}});
  TMeasureTexts t = MeasureTexts(editor.points, editor.georef, 2, true);
  // Half side max(40, 10) / 2 + 8 = 28 around the midpoint (120, 105).
  EXPECT_EQ(t.ZoomFrame.left, 92);
  EXPECT_EQ(t.ZoomFrame.top, 77);
  EXPECT_EQ(t.ZoomFrame.right, 148);
  EXPECT_EQ(t.ZoomFrame.bottom, 133);
  // Without wall mode the same two points leave the frame at its default of 0, 0, 1, 1.
  t = MeasureTexts(editor.points, editor.georef, 2, false);
  EXPECT_EQ(t.ZoomFrame.right, 1);
}

}  // namespace
