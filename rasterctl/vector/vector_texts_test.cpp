/*
 * Checks the record round trip, the quarter turn, the scaling and both ways of drawing a text. The
 * drawing tests run against the recording painter and compare the device coordinates, fonts and
 * colours it was given.
 */
#include "rasterctl/vector/vector_texts.h"

#include <gtest/gtest.h>

#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::TRecordingPainter;
using vector_test::VectorTest;

class TextsTest : public VectorTest {
 protected:
  std::unique_ptr<TText> Text(double x, double y) {
    return TText::Create(x, y, engine.RasterSettings);
  }
};

TEST_F(TextsTest, RecordRoundTripAndLayerCheck) {
  auto t = Text(1.5, -2);
  t->Text = "Größe ÄÖÜ";
  t->PixelHeight = 1234;
  t->Color = 7;
  t->Oblique = 12.5f;
  uint8_t record[kTextRecordSize];
  t->WriteRecord(record);
  // The string has 9 characters but 14 bytes in UTF-8, so a length of 9 proves that the converted
  // bytes are counted.
  EXPECT_EQ(record[50], 9);  // Windows-1252 characters
  auto back = TText::CreateFromRecord(record, kTextRecordSize, engine.RasterSettings, State());
  EXPECT_EQ(back->Text, t->Text);
  EXPECT_EQ(back->PixelHeight, 1234);
  EXPECT_EQ(back->Oblique, 12.5f);
  EXPECT_EQ(back->Layer, 10);
  // The two values lie on either side of the accepted range, so both must fall back to the text
  // layer.
  for (uint8_t layer : {uint8_t{0}, uint8_t{14}}) {
    record[49] = layer;
    EXPECT_EQ(
        TText::CreateFromRecord(record, kTextRecordSize, engine.RasterSettings, State())->Layer,
        10);
  }
  record[49] = 3;
  EXPECT_EQ(TText::CreateFromRecord(record, kTextRecordSize, engine.RasterSettings, State())->Layer,
            3);
}

TEST_F(TextsTest, TurningAndScaling) {
  TTextList list, other;
  auto t = Text(10, 20);
  t->Angle = 300;
  t->PixelHeight = 100;
  other.AddText(std::move(t));
  list.TakeRotated90(other, 50);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(other.Count(), 0);
  // 300 + 90 passes the full circle and comes back as 30; the new Y is 50 - 1 - 10 = 39.
  EXPECT_EQ(list.GetText(0)->Angle, 30);
  EXPECT_EQ(list.GetText(0)->X, 20);
  EXPECT_EQ(list.GetText(0)->Y, 39);
  list.ScaleXY(2, 4);
  EXPECT_EQ(list.GetText(0)->PixelHeight, 300);
}

TEST_F(TextsTest, MarkerWithItsStringOnlyAboveAQuarterZoom) {
  TRecordingPainter painter;
  auto t = Text(10, 10);
  // The pixel height is still 0, so this draws the marker: two lines reaching 4 pixels to each
  // side of (10, 10), and the string.
  t->Draw(painter, 0, {0, 0, 100, 100}, 1.0, 0, State());
  EXPECT_EQ(painter.CountOf("line"), 2u);
  EXPECT_EQ(painter.CountOf("text"), 1u);
  EXPECT_EQ(painter.Calls[0].Values, (std::vector<int32_t>{6, 10, 14, 10}));
  painter.Calls.clear();
  // Exactly 0.25 is still too small for the string, as the limit itself is excluded.
  t->Draw(painter, 0, {0, 0, 100, 100}, 0.25, 0, State());
  EXPECT_EQ(painter.CountOf("text"), 0u);
}

TEST_F(TextsTest, ScaledFontUnlessSmallTexts) {
  TRecordingPainter painter;
  auto t = Text(10, 10);
  t->PixelHeight = 300;
  t->Color = 7;
  t->Draw(painter, 0, {0, 0, 100, 100}, 2.0, 0, State());
  ASSERT_EQ(painter.Calls.size(), 1u);
  EXPECT_EQ(painter.Calls[0].Font.Face, "Arial");
  EXPECT_EQ(painter.Calls[0].Font.Height, 8);  // 3 * 4/3 * 2
  // x is 10 * 2; y is (10 - 4) * 2, as the 4 pixels of font height are taken off before zooming.
  EXPECT_EQ(painter.Calls[0].Values, (std::vector<int32_t>{20, 12}));
  EXPECT_EQ(painter.Calls[0].Color, RGB(0, 0, 0));
  // The switch overrides the pixel height, so the same text now comes out as a marker.
  State().SmallTexts = true;
  painter.Calls.clear();
  t->Draw(painter, 0, {0, 0, 100, 100}, 2.0, 0, State());
  EXPECT_EQ(painter.CountOf("line"), 2u);
}

TEST_F(TextsTest, ClipBorderIncluded) {
  TRecordingPainter painter;
  Text(100, 50)->Draw(painter, 0, {0, 0, 100, 100}, 1.0, 0, State());
  EXPECT_FALSE(painter.Calls.empty());
  painter.Calls.clear();
  // The clip test uses the unrounded position, so a hundredth of a pixel beyond the edge is enough
  // to draw nothing.
  Text(100.01, 50)->Draw(painter, 0, {0, 0, 100, 100}, 1.0, 0, State());
  EXPECT_TRUE(painter.Calls.empty());
}

}  // namespace
