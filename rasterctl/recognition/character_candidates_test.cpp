#include "rasterctl/recognition/character_candidates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rasterctl/recognition/recognition_test_support.h"

namespace character_candidates_test {

using recognition_test::Blank;
using recognition_test::Fill;
using recognition_test::RecognitionTest;
using recognition_test::Whole;

class CandidateTest : public RecognitionTest {
 protected:
  // The candidates of black rectangles on a white 300 dpi raster.
  TGCRTopList& Candidates(const std::vector<TRect>& rects, int32_t pass = 1) {
    auto r = Blank(engine_, 200, 200);
    Fill(*r, rects);
    ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 1000, 0, 0, false, {});
    candidates_.FreeAll();
    for (int32_t i = 0; i < list_.Count(); ++i)
      candidates_.Add(TGCRTop::CreateFromTop(*list_.Get(i), pass, params_).release());
    return candidates_;
  }
  TTextRecognitionParams params_;
  TTopList list_;
  TGCRTopList candidates_;
};

TEST(DirectionTest, WrapAndSnap) {
  EXPECT_EQ(WrapDirection(-1), 47);
  EXPECT_EQ(WrapDirection(48), 0);
  EXPECT_EQ(WrapDirection(-49), 47);
  EXPECT_EQ(WrapDirection(100), 4);
  for (auto [k, snapped] : std::vector<std::pair<int32_t, int32_t>>{
           {0, 0}, {6, 0}, {7, 12}, {18, 12}, {19, 24}, {30, 24}, {31, 36}, {42, 36}, {43, 0}})
    EXPECT_EQ(SnapDirection(k, false), snapped) << k;
  EXPECT_EQ(SnapDirection(9, true), 9);
  // Direction 0 points down, 12 left, 24 up, 36 right.
  EXPECT_DOUBLE_EQ(DirectionSin(0), 1);
  EXPECT_DOUBLE_EQ(DirectionCos(12), -1);
  EXPECT_DOUBLE_EQ(DirectionSin(24), -1);
  EXPECT_DOUBLE_EQ(DirectionCos(36), 1);
  EXPECT_NEAR(DirectionCos(6), -std::sqrt(0.5), 1e-12);
}

TEST_F(CandidateTest, SupportValuesOfARectangle) {
  const TGCRTop& c = *Candidates({{20, 30, 49, 39}}).GetCandidate(0);
  EXPECT_DOUBLE_EQ(c.Support(0), 39);    // bottom
  EXPECT_DOUBLE_EQ(c.Support(12), -20);  // left
  EXPECT_DOUBLE_EQ(c.Support(24), -30);  // top
  EXPECT_DOUBLE_EQ(c.Support(36), 49);   // right
  EXPECT_DOUBLE_EQ(c.Support(-12), c.Support(36));
  // The polygon of the support lines is the rectangle of the run ends.
  EXPECT_NEAR(c.HullArea(), 29.0 * 9.0, 1e-6);
  // Its widths: thin across, 29 along.
  EXPECT_DOUBLE_EQ(c.MinWidth, 9);
  EXPECT_EQ(c.MinWidthDirection, 0);
  EXPECT_DOUBLE_EQ(c.PerpWidth, 29);
  EXPECT_EQ(c.PixelSum, 300);
  EXPECT_EQ(c.RunSum, 10);
}

TEST_F(CandidateTest, ShapeClasses) {
  params_.MinCharHeight = 12;
  params_.DotSize = 6;
  // A 3 x 3 dot (at most 10 pixels: fill ratio 1.01); a long thin bar; a
  // square ring.
  TGCRTopList& c = Candidates({{10, 10, 12, 12},
                               {10, 40, 99, 42},
                               {10, 100, 39, 103},
                               {10, 126, 39, 129},
                               {10, 100, 13, 129},
                               {36, 100, 39, 129}});
  ASSERT_EQ(c.Count(), 3);
  for (int32_t i = 0; i < c.Count(); ++i) {
    const TGCRTop& t = *c.GetCandidate(i);
    if (t.Width() == 3) {
      EXPECT_EQ(t.Shape(), kShapeDot);
      EXPECT_EQ(t.Compactness, 101);
    } else if (t.Width() == 90) {
      EXPECT_EQ(t.Shape(), kShapeStroke);
    } else {
      EXPECT_EQ(t.Shape(), kShapeBody);
    }
    EXPECT_EQ(t.PassNumber, 1);
  }
  // A small ring that fills 75 % of its box: a body in the first pass, a
  // dot in the second.
  const std::vector<TRect> ring = {
      {10, 100, 29, 104}, {10, 115, 29, 119}, {10, 100, 14, 119}, {25, 100, 29, 119}};
  EXPECT_EQ(Candidates(ring, 1).GetCandidate(0)->Shape(), kShapeBody);
  TGCRTopList& second = Candidates(ring, 2);
  EXPECT_EQ(second.GetCandidate(0)->Shape(), kShapeDot);
  EXPECT_EQ(second.GetCandidate(0)->PassNumber, 2);
}

TEST_F(CandidateTest, ExtentsAcrossTheReadingDirection) {
  TGCRTop& c = *Candidates({{20, 30, 49, 39}}).GetCandidate(0);
  c.ComputeExtents(0);
  // Upwards the top (-30), downwards the bottom (39).
  EXPECT_DOUBLE_EQ(c.Upper, -30);
  EXPECT_DOUBLE_EQ(c.Lower, 39);
  c.ComputeExtents(std::numbers::pi);
  EXPECT_NEAR(c.Upper, 39, 1e-9);
  EXPECT_NEAR(c.Lower, -30, 1e-9);
}

TEST_F(CandidateTest, BandOfACandidate) {
  const TGCRTop& c = *Candidates({{20, 30, 49, 39}}).GetCandidate(0);
  auto half = TGCRTop::CreateFromRows(c, 1, 30, 39, 20, 34, params_);
  EXPECT_EQ(half->XMin, 20);
  EXPECT_EQ(half->XMax, 34);
  EXPECT_EQ(half->PixelCount, 150);
  EXPECT_DOUBLE_EQ(half->Support(36), 34);
}

TEST_F(CandidateTest, ChainFitsItsBaseLine) {
  // Three bodies on a line; the base line is their bottom.
  TGCRTopList& c = Candidates({{10, 50, 29, 79}, {40, 50, 59, 79}, {70, 50, 89, 79}});
  TKette chain;
  for (int32_t i = c.Count(); i-- > 0;) {
    chain.Members.push_back(c.GetCandidate(i));
    chain.Include(*c.GetCandidate(i));
  }
  std::sort(chain.Members.begin(), chain.Members.end(),
            [](const TGCRTop* a, const TGCRTop* b) { return a->XMin < b->XMin; });
  EXPECT_EQ(chain.XMin, 10);
  EXPECT_EQ(chain.XMax, 89);
  EXPECT_DOUBLE_EQ(chain.Support(36), 89);
  chain.Direction = 0;
  chain.Angle = 0;
  ASSERT_TRUE(chain.FitDirection(false));
  EXPECT_NEAR(chain.Angle, 0, 1e-9);
  EXPECT_NEAR(chain.StartX, 10, 1e-9);
  EXPECT_NEAR(chain.StartY, 79, 1e-9);
  EXPECT_NEAR(chain.Lower, 79, 1e-9);
  chain.Base = 79;
  chain.Capital = -50;
  chain.PlaceOnBaseline();
  EXPECT_NEAR(chain.StartY, 79, 1e-9);
  EXPECT_NEAR(chain.Height, 29, 1e-9);
  // Seen as a vertical chain its fitted direction differs by far more than
  // 0.2 rad both ways: rejected, unless it is a pair.
  chain.Direction = 12;
  chain.Angle = std::numbers::pi / 2;
  EXPECT_FALSE(chain.FitDirection(false));
  EXPECT_TRUE(chain.Rejected);
}

TEST(ChainListTest, SortedByTop) {
  TKetten chains;
  for (int32_t y : {40, 10, 40, 25}) {
    auto c = std::make_unique<TKette>();
    c->YMin = y;
    c->Direction = y;  // tells equal ones apart
    chains.AddSorted(std::move(c));
  }
  std::vector<int32_t> order;
  for (int32_t i = 0; i < chains.Count(); ++i) order.push_back(chains.Get(i)->YMin);
  EXPECT_EQ(order, (std::vector<int32_t>{10, 25, 40, 40}));
  chains.Clear();
  EXPECT_EQ(chains.Count(), 0);
}

}  // namespace character_candidates_test
