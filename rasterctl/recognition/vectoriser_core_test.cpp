/*
 * Draws small synthetic rasters, runs single core passes or a whole vectoriser on them, and checks
 * the elements that come back. The fixture resets the engine's vectorising options before each
 * test, because the passes read them from the engine and not from their arguments. Tests of one
 * pass build their line lists by hand and sort them first where there is more than one line to
 * order. The last test sends one drawn plan through several vectorisers and compares their lists
 * as sorted text.
 */
#include "rasterctl/recognition/vectoriser_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/recognition/vectorise_commands.h"
#include "rasterctl/recognition/wall_vectorising.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

using namespace recognition_test;

constexpr double kCorePi = 3.14159265358979323846;

class VectoriserCoreTest : public RecognitionTest {
 protected:
  // Intensive is switched off after the reset, so a test that needs another option, such as Dashed
  // or AlignLines, has to set it in its own body.
  void SetUp() override {
    ResetVectorizeOptions(VecFunctions(engine_).VecOptions);
    VecFunctions(engine_).VecOptions.Intensive = false;
  }
  // A ring of the radius and a thickness of 3 pixels around (cx, cy); the
  // angles from..to (degrees, counted as atan2 counts them) are left out.
  void Ring(TCRaster& r, double cx, double cy, double radius, double gap_from = 0,
            double gap_to = 0) {
    r.OpenRowCacheDefault();
    for (int32_t y = 0; y < r.GetHeight(); ++y)
      for (int32_t x = 0; x < r.GetWidth(); ++x) {
        const double d = std::hypot(x - cx, y - cy);
        // Keeping distances up to 1.5 on both sides gives the 3 pixel band: with radius 70 the
        // pixels at distance 69, 70 and 71 along an axis are inked.
        if (std::fabs(d - radius) > 1.5) continue;
        double a = std::atan2(y - cy, x - cx) * 180 / kCorePi;
        // atan2 answers from -180 to 180. The shift puts -60 at 300, so that a gap given as 300 to
        // 360 can be compared directly.
        if (a < 0) a += 360;
        // The default gap of 0 to 0 fails the first comparison, so a full ring also keeps its
        // pixels at angle 0.
        if (gap_to > gap_from && a >= gap_from && a <= gap_to) continue;
        r.SetPixelCached(x, y, 0);
      }
    r.FlushRowCache();
  }
};

TEST_F(VectoriserCoreTest, FourDashesBecomeOneDashedLine) {
  auto r = Blank(engine_, 200, 60);
  // The dashes start at 20, 52, 84 and 116 and are 20 pixels long with 12 blank ones between. The
  // last ends at 39 + 96 = 135, the far end expected below.
  for (int32_t k = 0; k < 4; ++k) Fill(*r, {{20 + 32 * k, 30, 39 + 32 * k, 32}});
  VecFunctions(engine_).VecOptions.Dashed = true;
  SetFitLimits(*r);
  TVecList result(engine_);
  EXPECT_EQ(VectorizeCorePass(*r, result, nullptr, {}, nullptr), 1);
  ASSERT_EQ(result.Count(), 1);
  const TVec& v = *result.GetVec(0);
  EXPECT_EQ(v.Layer, 8);
  EXPECT_EQ(v.Pieces, 4);
  EXPECT_NEAR(std::min(v.X1, v.X2), 20, 2);
  EXPECT_NEAR(std::max(v.X1, v.X2), 135, 2);
  // Without the option the dashes stay four lines.
  VecFunctions(engine_).VecOptions.Dashed = false;
  auto r2 = Blank(engine_, 200, 60);
  for (int32_t k = 0; k < 4; ++k) Fill(*r2, {{20 + 32 * k, 30, 39 + 32 * k, 32}});
  // The list still holds the dashed line of the first run when it goes in, so the count of 4 also
  // relies on that line being gone.
  EXPECT_EQ(VectorizeCorePass(*r2, result, nullptr, {}, nullptr), 1);
  EXPECT_EQ(result.Count(), 4);
}

TEST_F(VectoriserCoreTest, AnInkedRingBecomesOneCircle) {
  auto r = Blank(engine_, 220, 220);
  Ring(*r, 110, 110, 70);
  SetFitLimits(*r);
  TVecList result(engine_);
  EXPECT_EQ(VectorizeCorePass(*r, result, nullptr, {}, nullptr), 1);
  ASSERT_EQ(result.Count(), 1);
  const TVec& v = *result.GetVec(0);
  EXPECT_EQ(v.Kind, kVecCircle);
  // A circle keeps its centre in NX and NY and its radius in D, the fields that hold the normal
  // form of a line.
  EXPECT_NEAR(v.NX, 110, 1);
  EXPECT_NEAR(v.NY, 110, 1);
  EXPECT_NEAR(v.D, 70, 1);
}

TEST_F(VectoriserCoreTest, ArcOverThreeHundredDegreesClosesOnlyOverInk) {
  // Pieces along 300 degrees of the ring; the other 60 degrees inked or not.
  for (bool inked : {true, false}) {
    auto r = Blank(engine_, 220, 220);
    if (inked)
      Ring(*r, 110, 110, 70);
    else
      Ring(*r, 110, 110, 70, 300, 360);
    TVecList list(engine_);
    // Ten chords of 30 degrees run from 0 to 300. Their ends lie on the ring, but their middles
    // fall about 2.4 pixels inside it (70 * (1 - cos 15)), so the curve is carried by the fit
    // points and not by the chords.
    for (int32_t k = 0; k < 10; ++k) {
      const double a0 = (k * 30) * kCorePi / 180, a1 = ((k + 1) * 30) * kCorePi / 180;
      auto v = TVec::CreateLine(1, 110 + 70 * std::cos(a0), 110 + 70 * std::sin(a0),
                                110 + 70 * std::cos(a1), 110 + 70 * std::sin(a1), 3);
      // The fit of an arc piece: points along the arc.
      v->Fit = std::make_unique<TAus>();
      for (int32_t s = 0; s <= 20; ++s) {
        const double a = a0 + (a1 - a0) * s / 20;
        v->Fit->AddPoint(110 + 70 * std::cos(a), 110 + 70 * std::sin(a));
      }
      v->Residual = 1.2;
      list.AddVec(std::move(v));
    }
    list.SortByTopDesc();
    EXPECT_EQ(JoinArcs(*r, list, {}), 1);
    ASSERT_EQ(list.Count(), 1) << inked;
    // Both cases must give a single element of radius 70. The blank last 60 degrees decide between
    // an arc and a closed circle.
    EXPECT_EQ(list.GetVec(0)->Kind == kVecCircle, inked);
    EXPECT_NEAR(list.GetVec(0)->D, 70, 1);
  }
}

TEST_F(VectoriserCoreTest, LineEndsMeetAnInkedIntersectionWithinTheirReach) {
  // Reach grows with line width: a line of width 1 bridges 3 pixels but not 20, while one of width
  // 5 bridges 20. Without ink in the gap neither is extended.
  struct {
    double width;
    double gap;
    bool inked;
    bool extended;
  } cases[] = {{1, 3, true, true},
               {1, 3, false, false},
               {1, 20, true, false},
               {5, 20, true, true},
               {5, 20, false, false}};
  for (const auto& c : cases) {
    auto r = Blank(engine_, 160, 200);
    const double end = 150 - c.gap;
    // Integer halving gives 0 for width 1 and 2 for width 5, so the bars drawn are exactly 1 and 5
    // pixels wide.
    const int32_t hw = static_cast<int32_t>(c.width) / 2;
    Fill(*r, {{50 - hw, 20, 50 + hw, static_cast<int32_t>(end)}, {10, 150 - hw, 150, 150 + hw}});
    if (c.inked) Fill(*r, {{50 - hw, static_cast<int32_t>(end), 50 + hw, 150}});
    TVecList list(engine_);
    list.AddVec(TVec::CreateLine(1, 50, end, 50, 20, c.width));
    list.AddVec(TVec::CreateLine(1, 10, 150, 150, 150, c.width));
    list.SortByTopDesc();
    // ConnectElements finds its candidates through the neighbour records, so they are built after
    // the sort and before the call.
    list.CreateCuts();
    EXPECT_EQ(ConnectElements(*r, list, 1, {}, JoinWidthRatio), 1);
    double lowest = 0;
    for (int32_t i = 0; i < list.Count(); ++i)
      if (std::fabs(list.GetVec(i)->NX) > 0.9)
        lowest = std::max(list.GetVec(i)->Y1, list.GetVec(i)->Y2);
    // The tight tolerance demands that the end is either set on the crossing at 150 or not moved
    // at all, at 147 or 130.
    EXPECT_NEAR(lowest, c.extended ? 150 : end, 1e-9) << c.width << " " << c.gap << " " << c.inked;
  }
}

TEST_F(VectoriserCoreTest, OneElementPassesEveryPassUnchanged) {
  auto r = Blank(engine_, 100, 100);
  Fill(*r, {{49, 10, 51, 90}});
  TVecList list(engine_);
  list.AddVec(TVec::CreateLine(1, 50, 90, 50, 10, 3));
  for (int32_t mode = 1; mode <= 6; ++mode) {
    // The records are made anew for every mode, so no mode depends on what the one before left in
    // them.
    list.CreateCuts();
    EXPECT_EQ(ConnectElements(*r, list, mode, {}, 65535), 1);
  }
  EXPECT_EQ(JoinArcs(*r, list, {}), 1);
  EXPECT_EQ(JoinDashes(*r, list, TDashLayers{}, {}), 1);
  EXPECT_EQ(CloseGaps(*r, list, {}), 1);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_DOUBLE_EQ(list.GetVec(0)->Y1, 90);
  EXPECT_DOUBLE_EQ(list.GetVec(0)->Y2, 10);
}

TEST_F(VectoriserCoreTest, AbortEmptiesTheList) {
  auto r = Blank(engine_, 100, 100);
  TVecList list(engine_);
  list.AddVec(TVec::CreateLine(1, 50, 90, 50, 10, 3));
  list.AddVec(TVec::CreateLine(1, 60, 90, 60, 10, 3));
  // Answering true asks for a stop. It is limited to phase 1, the step reports within a pass.
  const TRasterProgress stop = [](int32_t, int32_t, int32_t phase) { return phase == 1; };
  EXPECT_EQ(TrimEnds(*r, list, stop), kRasterCancelled);
  EXPECT_EQ(list.Count(), 0);
}

// A small plan: a frame with an inner wall, a line broken by a gap, a
// T-junction and a diagonal, drawn the same for every vectoriser.
std::unique_ptr<TCRaster> Plan(TRasterEngine& engine) {
  auto r = Blank(engine, 320, 240);
  // The rectangles include their last pixel, so the two pieces at y 120 leave 101 to 104 blank.
  // The bar from y 120 to 126 has its middle at 123, where the line drawn from 127 downwards is
  // expected to end.
  Fill(*r, {{20, 20, 300, 22},
            {20, 218, 300, 220},
            {20, 20, 22, 220},
            {298, 20, 300, 220},
            {160, 20, 162, 150},
            {40, 120, 100, 121},
            {105, 120, 150, 121},
            {180, 80, 280, 81},
            {230, 81, 231, 200},
            {120, 30, 121, 112},
            {190, 120, 280, 126},
            {250, 127, 251, 190}});
  r->OpenRowCacheDefault();
  for (int32_t k = 0; k <= 60; ++k)
    for (int32_t w = 0; w < 2; ++w) r->SetPixelCached(40 + k, 150 + k + w, 0);
  r->FlushRowCache();
  return r;
}

// The elements as layer and rounded end points, sorted.
std::string Outline(const TVecList& list) {
  std::vector<std::string> items;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVec& v = *list.GetVec(i);
    char text[96];
    // Rounding hides small differences in fitted coordinates, and the sort below removes the order
    // of the list, so equal drawings give equal text.
    std::snprintf(text, sizeof text, "%d:%ld,%ld-%ld,%ld", v.Layer, std::lround(v.X1),
                  std::lround(v.Y1), std::lround(v.X2), std::lround(v.Y2));
    items.push_back(text);
  }
  std::sort(items.begin(), items.end());
  std::string all;
  for (const std::string& item : items) all += item + " ";
  return all;
}

// The three vectorisers that join their lines at intersections and drop
// covered elements, each on the same plan: the fast vectoriser, the core
// with and without guide lines, and the floor-plan vectoriser.
TEST_F(VectoriserCoreTest, TheJoiningVectorisersGiveTheirPlanLines) {
  TVecList fast(engine_);
  TTextList texts;
  auto r = Plan(engine_);
  ASSERT_EQ(FastVectorize(*r, fast, texts, {}, false), 1);

  // This holds for both core runs. VectorizeFloorPlan resets the options itself, so it is not
  // affected.
  VecFunctions(engine_).VecOptions.AlignLines = true;
  TVecList core(engine_);
  // Each run gets a newly drawn plan, because a vectoriser may change its raster; the floor-plan
  // one filters it in place.
  r = Plan(engine_);
  SetFitLimits(*r);
  ASSERT_EQ(VectorizeCorePass(*r, core, nullptr, {}, nullptr), 1);

  TVecList guides(engine_);
  // The guides lie on the middles of the left frame side, the top side and the inner wall, so
  // snapping to them should not move a line.
  guides.AddVec(TVec::CreateLine(0, 21, 220, 21, 20, 3));
  guides.AddVec(TVec::CreateLine(0, 20, 21, 300, 21, 3));
  guides.AddVec(TVec::CreateLine(0, 161, 150, 161, 20, 3));
  guides.SortByTopDesc();
  TVecList guided(engine_);
  r = Plan(engine_);
  SetFitLimits(*r);
  ASSERT_EQ(VectorizeCorePass(*r, guided, nullptr, {}, &guides), 1);

  // With no kept polygons nothing is erased and AssignByContainment leaves the layers alone, which
  // is why the plan's elements are all expected on layer 1.
  TVecList kept(engine_), plan(engine_);
  r = Plan(engine_);
  SetFitLimits(*r);
  ASSERT_EQ(VectorizeFloorPlan(*r, plan, kept, {}), 1);

  // Every end meets the line it stops at (the T-junctions, the thin line
  // at the bar's middle); the broken line keeps its gap, the free ends stay.
  const std::string joined =
      "1:100,121-40,121 1:100,210-40,151 1:121,111-121,31 1:150,121-105,121 1:161,149-161,21 "
      "1:21,219-21,21 1:231,199-231,81 1:251,189-251,123 1:280,123-190,123 1:280,81-180,81 "
      "1:299,21-21,21 1:299,219-21,219 1:299,219-299,21 ";
  EXPECT_EQ(Outline(fast), joined);
  EXPECT_EQ(Outline(core), joined);
  EXPECT_EQ(Outline(guided), joined);
  // The floor-plan vectoriser trims no ends: they stay where the ink ends.
  EXPECT_EQ(Outline(plan),
            "1:100,121-40,121 1:100,210-40,151 1:121,112-121,30 1:150,121-105,121 "
            "1:161,150-161,21 1:21,219-21,21 1:231,200-231,81 1:251,190-251,123 "
            "1:280,123-190,123 1:280,81-180,81 1:299,21-21,21 1:299,219-21,219 "
            "1:299,219-299,21 ");
}

}  // namespace
