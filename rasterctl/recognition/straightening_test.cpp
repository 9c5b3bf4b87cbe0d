#include "rasterctl/recognition/straightening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/text_page_test_support.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"

namespace {

using namespace recognition_test;

class StraighteningTest : public RecognitionTest {
 protected:
  void SetUp() override {
    // The deterministic mode: no time limit on the line search.
    StraighteningState(engine_).AreaTimeLimit = 0;
    StraighteningState(engine_).WholeTimeLimit = 0;
  }
  // A drawing: a frame, a grid of walls and a few short strokes.
  std::unique_ptr<TCRaster> Drawing(int32_t w = 1600, int32_t h = 1200) {
    auto r = Blank(engine_, w, h, 300);
    std::vector<TRect> rects = {{60, 60, w - 61, 63},
                                {60, h - 64, w - 61, h - 61},
                                {60, 60, 63, h - 61},
                                {w - 64, 60, w - 61, h - 61},
                                {w / 3, 200, w / 3 + 4, 900},
                                {2 * w / 3, 150, 2 * w / 3 + 3, 1000},
                                {200, h / 2, w - 200, h / 2 + 3}};
    Fill(*r, rects);
    return r;
  }
  void Turn(TCRaster& r, double degrees) {
    TMonoResampleArguments turn;
    turn.Angle = degrees;
    ASSERT_EQ(ApplyMonoFunction(r, kMonoSmallAngle, 0, 0, nullptr, nullptr, nullptr, {}, "",
                                nullptr, &turn),
              1);
  }
};

TEST_F(StraighteningTest, TiltedDrawingIsMeasuredAndStraightened) {
  for (double tilt : {1.5, -2.25}) {
    auto r = Drawing();
    Turn(*r, -tilt);
    const double whole = DetectSkew(*r, nullptr, nullptr, 5);
    EXPECT_NEAR(whole, tilt, 0.1) << tilt;
    const TRect middle{r->GetWidth() / 4, r->GetHeight() / 4, r->GetWidth() * 3 / 4,
                       r->GetHeight() * 3 / 4};
    EXPECT_NEAR(DetectSkew(*r, nullptr, &middle, 5), tilt, 0.1) << tilt;
    Turn(*r, whole);
    EXPECT_NEAR(DetectSkew(*r, nullptr, nullptr, 5), 0, 0.1) << tilt;
  }
}

TEST_F(StraighteningTest, NoLinesNoSkew) {
  auto r = Blank(engine_, 400, 400);
  Fill(*r, {{10, 10, 14, 14}, {100, 200, 103, 205}});
  EXPECT_EQ(DetectSkew(*r, nullptr, nullptr, 5), kNoSkew);
  EXPECT_EQ(DetectSkewFromText(*Blank(engine_, 300, 300), nullptr), kNoSkew);
}

TEST_F(StraighteningTest, TextRowsGiveTheSkew) {
  // Rows of character-sized blobs along base lines rising to the right by
  // 1 degree: a clockwise turn of 1 degree straightens them.
  auto r = Blank(engine_, 2000, 1600, 300);
  const double slope = std::tan(-1.0 * 3.14159265358979323846 / 180);
  r->OpenRowCacheDefault();
  for (int32_t row = 0; row < 8; ++row)
    for (int32_t x = 100; x < 1900; x += 22) {
      if ((x / 22) % 7 == 3) continue;  // a blank between words
      const int32_t base = 150 + row * 180 + static_cast<int32_t>(std::lround(x * slope));
      r->FillRect({x, base - 30, x + 14, base}, 0);
    }
  r->FlushRowCache();
  EXPECT_NEAR(DetectSkewFromText(*r, nullptr), -1.0, 0.15);
}

// The measurement of the editor's alignment: the lines around the middle
// half, failing them the text rows.
double AlignmentSkew(TCRaster& r) {
  const TRect middle{r.GetWidth() / 4, r.GetHeight() / 4, r.GetWidth() * 3 / 4,
                     r.GetHeight() * 3 / 4};
  const double lines = DetectSkew(r, nullptr, &middle, 5);
  return lines < 65534 ? lines : DetectSkewFromText(r, nullptr);
}

// Letter strokes are no lines: on pages of text in sans, serif and italic
// faces at 200 and 300 dpi the measurement finds the turn of the text rows,
// with its sign, and the page turned by it stands straight.
TEST_F(StraighteningTest, TurnedLettersMeasureTheirTurn) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  const struct {
    std::string Font;
    double Points;
    int32_t Dpi;
    double Turn;
  } cases[] = {
      {dejavu + "DejaVuSans.ttf", 10, 200, -2.0},
      {dejavu + "DejaVuSerif-Italic.ttf", 11, 300, -2.0},
      {dejavu + "DejaVuSansCondensed-Bold.ttf", 9, 200, 2.6},
      {"/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf", 12, 300, 0.7},
      {"/usr/share/fonts/truetype/liberation/LiberationSans-Italic.ttf", 14, 200, -0.4},
      {dejavu + "DejaVuSerif.ttf", 10, 200, 3.0},
  };
  for (const auto& c : cases) {
    auto r = text_page_test::TurnedLetter(engine_, c.Font, c.Points, c.Dpi, c.Turn);
    // The page turned counter-clockwise is straightened by the same turn
    // clockwise.
    const double skew = AlignmentSkew(*r);
    EXPECT_NEAR(skew, -c.Turn, 0.15) << c.Font << " " << c.Turn;
    EXPECT_EQ(DetectSkew(*r, nullptr, nullptr, 5), kNoSkew) << c.Font << " " << c.Turn;
    if (skew > 65534) continue;
    Turn(*r, skew);
    EXPECT_NEAR(AlignmentSkew(*r), 0, 0.15) << c.Font << " " << c.Turn;
  }
}

// A page of a signature alone (the name written in loops, a hand-drawn
// stroke under it at 3.6 degrees) shows no text rows and no long line: it
// stays as it is. A single rule across the page still gives its skew.
TEST_F(StraighteningTest, ASignatureAloneGivesNoSkewButAPageWideRuleDoes) {
  const int32_t w = 1654, h = 2339;  // A4 at 200 dpi
  // A thick stroke from (x0, y0) to (x1, y1) in small squares.
  auto stroke = [](TCRaster& r, double x0, double y0, double x1, double y1) {
    const int32_t steps = static_cast<int32_t>(std::hypot(x1 - x0, y1 - y0)) + 1;
    for (int32_t i = 0; i <= steps; ++i) {
      const int32_t x = static_cast<int32_t>(std::lround(x0 + (x1 - x0) * i / steps));
      const int32_t y = static_cast<int32_t>(std::lround(y0 + (y1 - y0) * i / steps));
      r.FillRect({x - 1, y - 1, x + 1, y + 1}, 0);
    }
  };
  const double tilt = std::tan(3.6 * 3.14159265358979323846 / 180);
  {
    auto r = Blank(engine_, w, h, 200);
    r->OpenRowCacheDefault();
    double px = 1000, py = 1900;
    for (int32_t x = 1001; x < 1400; ++x) {
      const double y = 1900 + 45 * std::sin((x - 1000) / 14.0) * std::cos((x - 1000) / 53.0);
      stroke(*r, px, py, x, y);
      px = x, py = y;
    }
    stroke(*r, 980, 1990, 1450, 1990 - 470 * tilt);
    r->FlushRowCache();
    EXPECT_EQ(AlignmentSkew(*r), kNoSkew);
    EXPECT_EQ(DetectSkewFromText(*r, nullptr), kNoSkew);
  }
  {
    auto r = Blank(engine_, w, h, 200);
    r->OpenRowCacheDefault();
    stroke(*r, 80, 300, w - 80, 300 - (w - 160) * std::tan(1.5 * 3.14159265358979323846 / 180));
    r->FlushRowCache();
    EXPECT_NEAR(AlignmentSkew(*r), -1.5, 0.1);  // rising to the right: turned clockwise
  }
}

// Text rows beside a ruled frame: the frame's lines decide, and the text
// rows agree with them.
TEST_F(StraighteningTest, TextInAFrameMeasuresByTheFrame) {
  auto r = text_page_test::TurnedLetter(engine_, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        11, 200, 0);
  const int32_t w = r->GetWidth(), h = r->GetHeight();
  Fill(*r, {{40, 40, w - 41, 43},
            {40, h - 44, w - 41, h - 41},
            {40, 40, 43, h - 41},
            {w - 44, 40, w - 41, h - 41}});
  Turn(*r, -1.2);
  EXPECT_NEAR(AlignmentSkew(*r), 1.2, 0.1);
  EXPECT_NEAR(DetectSkewFromText(*r, nullptr), 1.2, 0.1);
}

TEST_F(StraighteningTest, AShiftedCopyRegisters) {
  auto r = Blank(engine_, 900, 700, 300);
  // Distinct shapes: rings and bars of different sizes.
  uint32_t seed = 7;
  auto next = [&seed](int32_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
  };
  for (int32_t k = 0; k < 24; ++k) {
    const int32_t x = 40 + next(800), y = 40 + next(600), s = 18 + next(40);
    Fill(*r, {{x, y, x + s, y + s / 2}});
    Fill(*r, {{x + 3, y + 3, x + s / 2, y + s / 4}}, 255);
  }
  const TRect crop{200, 150, 799, 599};
  auto part = TCRaster::CreateFromRegion(*r, crop, true);
  ASSERT_EQ(part->FStatus, 2);
  TPartRasterMatch a, b;
  bool rotated = true;
  EXPECT_EQ(RegisterImages(*r, a, b, rotated, 0), kRegistrationFailed);
  r->SetPartRaster(std::move(part), 0, 0);
  ASSERT_EQ(RegisterImages(*r, a, b, rotated, 0), 1);
  EXPECT_FALSE(rotated);
  EXPECT_EQ(a.RasterPoint.x - a.PartPoint.x, 200);
  EXPECT_EQ(a.RasterPoint.y - a.PartPoint.y, 150);
  EXPECT_EQ(b.RasterPoint.x - b.PartPoint.x, 200);
  EXPECT_EQ(b.Offset.x, 200);
  EXPECT_EQ(b.Offset.y, 150);
}

TEST_F(StraighteningTest, AutoCalibrationFitsOneCrossPerCell) {
  for (bool portrait : {false, true}) {
    auto r = portrait ? Drawing(1200, 1600) : Drawing();
    TGeoRef georef(engine_);
    georef.AttachRaster(r.get());
    TCrossList crosses(engine_);
    EXPECT_EQ(AutoCalibrate(*r, georef, crosses, {}, 4), 1) << portrait;
    EXPECT_EQ(crosses.Count(), 0);
    EXPECT_EQ(CalibrationState(engine_).Terms, 4);
    EXPECT_TRUE(r->FModified);
  }
}

}  // namespace
