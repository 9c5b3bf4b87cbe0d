#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/vector/fit_accumulator.h"
#include "rasterctl/vector/vector_list.h"

namespace stroke_fitting_test {

using recognition_test::Blank;
using recognition_test::Fill;
using recognition_test::RecognitionTest;
using recognition_test::Whole;

class StrokeFittingTest : public RecognitionTest {
 protected:
  // The lines that mode 3 (stroke connection, FitSegments) fits to the
  // raster, lowest start first.
  std::vector<const TVec*> Fitted(TCRaster& r) {
    vectors_.FreeAll();
    ExtractComponents(r, Whole(r), nullptr, &vectors_, 1, 10000, 3, 0, false, {});
    std::vector<const TVec*> lines;
    for (int32_t i = 0; i < vectors_.Count(); ++i) lines.push_back(vectors_.GetVec(i));
    std::sort(lines.begin(), lines.end(), [](auto a, auto b) { return a->Y1 > b->Y1; });
    return lines;
  }
  TVecList vectors_{engine_};
};

// A vertical stroke one pixel wide and 50 rows high: one line from its
// bottom to its top, at least 2.9 wide.
TEST_F(StrokeFittingTest, AThinVerticalStroke) {
  auto r = Blank(engine_, 20, 60);
  Fill(*r, {{7, 5, 7, 54}});
  const auto lines = Fitted(*r);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NEAR(lines[0]->X1, 7, 1e-9);
  EXPECT_NEAR(lines[0]->X2, 7, 1e-9);
  EXPECT_NEAR(lines[0]->Y1, 54, 1e-9);
  EXPECT_NEAR(lines[0]->Y2, 5, 1e-9);
  EXPECT_DOUBLE_EQ(lines[0]->Width, 2.9);
  EXPECT_EQ(lines[0]->Layer, 1);
  ASSERT_NE(lines[0]->Fit, nullptr);
  EXPECT_EQ(lines[0]->Fit->Count, 50);
}

// A horizontal run of 40 pixels in one row gives nothing: its height does
// not reach a third of its run length.
TEST_F(StrokeFittingTest, AHorizontalRunGivesNothing) {
  auto r = Blank(engine_, 60, 10);
  Fill(*r, {{5, 4, 44, 4}});
  EXPECT_TRUE(Fitted(*r).empty());
}

// A stroke bent by 30 degrees in the middle: at least two segments, each
// starting two rows below where the one before ended (they share two
// rows).
TEST_F(StrokeFittingTest, ABentStrokeGivesSegments) {
  auto r = Blank(engine_, 80, 70);
  std::vector<TRect> runs;
  for (int32_t y = 64; y >= 35; --y) runs.push_back({20, y, 22, y});
  for (int32_t y = 34; y >= 5; --y) {
    const int32_t x =
        20 + static_cast<int32_t>(std::lround((35 - y) * std::tan(std::numbers::pi / 6)));
    runs.push_back({x, y, x + 2, y});
  }
  Fill(*r, runs);
  const auto lines = Fitted(*r);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NEAR(lines[0]->Y1, 64, 1.0);
  EXPECT_NEAR(lines[0]->X1, 21, 0.5);
  for (size_t i = 1; i < lines.size(); ++i)
    EXPECT_NEAR(lines[i]->Y1, lines[i - 1]->Y2 + 1, 1.0) << i;
  EXPECT_NEAR(lines.back()->Y2, 5, 1.5);
}

// FitStroke's limit grows with the stroke's length, runs / 64 * 0.1 + 0.6,
// and stops at 1.5: zigzags around x = 100 of residual 1.45 and 1.55 are
// one line or pieces as the limit says; with 640 runs the limit is 1.5,
// not 1.6.
TEST_F(StrokeFittingTest, TheStrokeLimitStopsAtOneAndAHalf) {
  // Midpoints alternate 100 + a and 100 - a: a = 1.5 (runs of two pixels),
  // every `every`-th run a = `other` (runs of three pixels: 1 or 2).
  auto zigzag = [](int32_t runs, int32_t every, int32_t other) {
    std::unique_ptr<TTop> top;
    for (int32_t i = 0; i < runs; ++i) {
      const int32_t y = runs - 1 - i;
      const bool right = i % 2 == 0;
      int32_t x0 = right ? 101 : 98, x1 = x0 + 1;
      if (i % every == 0) {
        x0 = right ? 99 + other : 99 - other;
        x1 = x0 + 2;
      }
      if (!top)
        top = std::make_unique<TTop>(x0, x1, y, 65536);
      else
        top->AddRun(x0, x1, y);
    }
    return top;
  };
  struct TCase {
    int32_t runs, every, other;
    double low, high;
    bool one_line;
  };
  for (const TCase& c : {TCase{640, 12, 2, 1.54, 1.56, false}, TCase{640, 9, 1, 1.44, 1.46, true},
                         TCase{500, 9, 1, 1.44, 1.46, false}}) {
    const auto top = zigzag(c.runs, c.every, c.other);
    ASSERT_EQ(top->RunCount(), c.runs);
    TAus fit;
    const int32_t* r = top->RunData();
    for (int32_t i = 0; i < c.runs; ++i, r += 3) fit.AddPoint((r[0] + r[1]) / 2.0, r[2]);
    double nx = 0, ny = 0, d = 0;
    const double residual = fit.FitLine(nx, ny, d);
    ASSERT_GT(residual, c.low) << c.runs;
    ASSERT_LT(residual, c.high) << c.runs;
    TVecList vectors(engine_);
    top->FitStroke(vectors);
    const bool one_line = vectors.Count() == 1 && vectors.GetVec(0)->Layer == 1 &&
                          std::fabs(vectors.GetVec(0)->Residual - residual) < 1e-9;
    EXPECT_EQ(one_line, c.one_line) << c.runs << " " << residual;
  }
}

// A straight stroke through FitStroke (mode 21): one line on layer 1 of
// the stroke's mean width.
TEST_F(StrokeFittingTest, FitStrokeOfAStraightStroke) {
  auto r = Blank(engine_, 40, 60);
  Fill(*r, {{10, 5, 13, 54}});
  TVecList vectors(engine_);
  ExtractComponents(*r, Whole(*r), nullptr, &vectors, 1, 10000, 21, 0, false, {});
  ASSERT_EQ(vectors.Count(), 1);
  const TVec* v = vectors.GetVec(0);
  EXPECT_EQ(v->Layer, 1);
  EXPECT_NEAR(v->Width, 4.0, 1e-9);
  EXPECT_NEAR(v->X1, 11.5, 1e-9);
  EXPECT_NEAR(v->Y1, 54, 1e-9);
}

}  // namespace stroke_fitting_test
