#include "rasterctl/recognition/connected_components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/recognition/code_field.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/vector/vector_list.h"

extern "C" int components_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace connected_components_test {

using recognition_test::BlackOf;
using recognition_test::Blank;
using recognition_test::Fill;
using recognition_test::FromPicture;
using recognition_test::PictureOf;
using recognition_test::RecognitionTest;
using recognition_test::RunsOf;
using recognition_test::TBlack;
using recognition_test::TPicture;
using recognition_test::Whole;

struct TBox {
  int32_t XMin, YMin, XMax, YMax, Pixels;
  bool operator==(const TBox&) const = default;
};

std::vector<TBox> Boxes(const TTopList& list) {
  std::vector<TBox> boxes;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TTop* t = list.Get(i);
    boxes.push_back({t->XMin, t->YMin, t->XMax, t->YMax, t->PixelCount});
  }
  return boxes;
}

class ComponentsTest : public RecognitionTest {
 protected:
  // The components of the whole picture in mode 0 (runs kept).
  std::vector<TBox> Components(const TPicture& picture, int32_t gap, bool invert = false,
                               int32_t mode = 0) {
    auto r = FromPicture(engine_, picture);
    EXPECT_EQ(ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 1000000, mode, gap, invert, {}),
              1);
    return Boxes(list_);
  }
  TTopList list_;
};

// The cases of the general connection, each a picture and its components
// in the order the scan (bottom row first) closes them.
TEST_F(ComponentsTest, GeneralConnection) {
  struct TCase {
    const char* name;
    TPicture picture;
    int32_t gap;
    std::vector<TBox> boxes;
  };
  const std::vector<TCase> cases = {
      {"single pixel", {"...", ".#.", "..."}, 0, {{1, 1, 1, 1, 1}}},
      {"diagonal, gap 0", {"#.", ".#"}, 0, {{1, 1, 1, 1, 1}, {0, 0, 0, 0, 1}}},
      {"diagonal, gap 1", {"#.", ".#"}, 1, {{0, 0, 1, 1, 2}}},
      {"the other diagonal, gap 1", {".#", "#."}, 1, {{0, 0, 1, 1, 2}}},
      {"apart by one column, gap 1", {"#..", "..#"}, 1, {{2, 1, 2, 1, 1}, {0, 0, 0, 0, 1}}},
      // Two legs joined by a bar at the top: first two components, then one.
      {"arch", {"#####", "#...#", "#...#"}, 0, {{0, 0, 4, 2, 9}}},
      // A ring: the top bar touches both sides of one component.
      {"ring", {"#####", "#...#", "#####"}, 0, {{0, 0, 4, 2, 12}}},
      // A run touching three runs of the row below.
      {"comb", {"#######", "#.#.#.#"}, 0, {{0, 0, 6, 1, 11}}},
      {"two apart", {"##...##"}, 0, {{0, 0, 1, 0, 2}, {5, 0, 6, 0, 2}}},
      {"empty", {"....", "...."}, 0, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Components(c.picture, c.gap), c.boxes) << c.name;
}

// A run that touches several runs of the row before is stored once and
// counted once; the arch's survivor holds every run of both legs.
TEST_F(ComponentsTest, EveryRunIsStoredOnce) {
  auto r = FromPicture(engine_, {"#######", "#.#.#.#", "#.#.#.#"});
  ASSERT_EQ(ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 100, 0, 0, false, {}), 1);
  ASSERT_EQ(list_.Count(), 1);
  const TTop& top = *list_.Get(0);
  EXPECT_EQ(top.PixelCount, 15);
  EXPECT_EQ(top.RunCount(), 9);
  int32_t pixels = 0;
  for (const auto& run : RunsOf(top)) pixels += run[1] - run[0] + 1;
  EXPECT_EQ(pixels, 15);
  // The leftmost leg's component takes the others over; their runs follow
  // its own, and the bar comes when the scan reaches it.
  EXPECT_EQ(RunsOf(top).front(), (std::vector<int32_t>{0, 0, 2}));
  EXPECT_EQ(RunsOf(top).back().back(), 1);
}

// The open components when the bar arrives: the absorbed one is marked
// deleted and dropped, the survivor holds all runs.
TEST_F(ComponentsTest, AnAbsorbedComponentIsDeleted) {
  TTop left(0, 0, 2, 65536), right(4, 4, 2, 65536);
  left.AddRun(0, 0, 1);
  right.AddRun(4, 4, 1);
  left.Absorb(right);
  EXPECT_TRUE(right.Deleted);
  EXPECT_FALSE(left.Deleted);
  EXPECT_EQ(left.RunCount(), 4);
  EXPECT_EQ(left.PixelCount, 4);
  EXPECT_EQ((std::vector<int32_t>{left.XMin, left.XMax, left.YMin, left.YMax}),
            (std::vector<int32_t>{0, 4, 1, 2}));
}

// Inverted, the gaps between the black runs are the runs; a row without
// black is one run of the clip's width.
TEST_F(ComponentsTest, WhiteComponents) {
  auto r = FromPicture(engine_, {"......", ".####.", ".#..#.", ".####.", "......"});
  ASSERT_EQ(ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 100, 0, 0, true, {}), 1);
  // The hole and the white around the ring.
  ASSERT_EQ(list_.Count(), 2);
  EXPECT_EQ(Boxes(list_), (std::vector<TBox>{{0, 0, 5, 4, 6 + 6 + 2 + 2 + 2}, {2, 2, 3, 2, 2}}));
  auto white = Blank(engine_, 9, 1);
  ASSERT_EQ(ExtractComponents(*white, TRect{2, 0, 6, 0}, &list_, nullptr, 1, 100, 0, 0, true, {}),
            1);
  EXPECT_EQ(Boxes(list_), (std::vector<TBox>{{2, 0, 6, 0, 5}}));
}

// An empty raster and a band outside the raster give no component and 1.
TEST_F(ComponentsTest, NothingToFind) {
  auto r = Blank(engine_, 40, 30);
  EXPECT_EQ(ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 100, 0, 0, false, {}), 1);
  EXPECT_EQ(list_.Count(), 0);
  Fill(*r, {{5, 5, 9, 9}});
  EXPECT_EQ(ExtractComponents(*r, TRect{0, 40, 39, 60}, &list_, nullptr, 1, 100, 0, 0, false, {}),
            1);
  EXPECT_EQ(list_.Count(), 0);
  // A clip given the wrong way round is put right.
  EXPECT_EQ(ExtractComponents(*r, TRect{39, 29, 0, 0}, &list_, nullptr, 1, 100, 0, 0, false, {}),
            1);
  EXPECT_EQ(list_.Count(), 1);
}

// The size tests of the modes: mode 0 needs both sides, 2 either side;
// spans are limited by MaxSpan.
TEST_F(ComponentsTest, SizeTests) {
  // A 5 x 1 bar and a 3 x 3 square.
  const TPicture picture = {"#####....", ".........", "......###", "......###", "......###"};
  EXPECT_EQ(Components(picture, 0, false, 0).size(), 3u - 1u);
  auto r = FromPicture(engine_, picture);
  ExtractComponents(*r, Whole(*r), &list_, nullptr, 3, 100, 0, 0, false, {});
  EXPECT_EQ(Boxes(list_), (std::vector<TBox>{{6, 2, 8, 4, 9}}));
  ExtractComponents(*r, Whole(*r), &list_, nullptr, 3, 100, 2, 0, false, {});
  EXPECT_EQ(list_.Count(), 2);
  // Mode 2 keeps boxes only.
  EXPECT_FALSE(list_.Get(0)->HasRuns());
  ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 2, 0, 0, false, {});
  EXPECT_EQ(Boxes(list_), (std::vector<TBox>{{6, 2, 8, 4, 9}}));
}

// A component of more than 5461 runs overflows: general connection drops
// it; lifting the limit keeps it. Mode 6 (boxes only) overflows alike.
TEST_F(ComponentsTest, TallComponentsOverflow) {
  auto r = Blank(engine_, 8, 5470);
  Fill(*r, {{2, 0, 3, 5469}});
  for (int32_t mode : {0, 6}) {
    ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 100000, mode, 0, false, {});
    EXPECT_EQ(list_.Count(), 0) << mode;
  }
  auto fits = Blank(engine_, 8, 5461);
  Fill(*fits, {{2, 0, 3, 5460}});
  ExtractComponents(*fits, Whole(*fits), &list_, nullptr, 1, 100000, 0, 0, false, {});
  ASSERT_EQ(list_.Count(), 1);
  EXPECT_EQ(list_.Get(0)->RunCount(), 5461);
  SetRunStoreLimit(engine_, 2147483647);
  for (int32_t mode : {0, 6}) {
    ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 100000, mode, 0, false, {});
    ASSERT_EQ(list_.Count(), 1) << mode;
    EXPECT_EQ(list_.Get(0)->PixelCount, 2 * 5470) << mode;
  }
  ResetRunStoreLimit(engine_);
  EXPECT_EQ(TopGlobals(engine_).RunStoreLimit, 65536);
  SetRunStoreLimit(engine_, 1000);
  EXPECT_EQ(TopGlobals(engine_).RunStoreLimit, 960);
  ResetRunStoreLimit(engine_);
}

// The component limit stops the scan after the row in which the result
// grows beyond it; the time limit stops it too. Both answer 1.
TEST_F(ComponentsTest, LimitsStopTheScan) {
  auto r = Blank(engine_, 40, 200);
  std::vector<TRect> dots;
  for (int32_t y = 0; y < 200; y += 4) dots.push_back({10, y, 11, y + 1});
  Fill(*r, dots);
  TTopGlobals& g = TopGlobals(engine_);
  g.ComponentLimit = 10;
  EXPECT_EQ(ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 100, 0, 0, false, {}), 1);
  EXPECT_EQ(list_.Count(), 11);
  // The lowest dots are found first.
  EXPECT_EQ(list_.Get(0)->YMin, 196);
  g.ComponentLimit = 2147483647;
  g.TimeLimit = 2e-9;
  EXPECT_EQ(ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 100, 0, 0, false, {}), 1);
  EXPECT_LT(list_.Count(), 50);
  g.TimeLimit = 0;
  EXPECT_EQ(ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 100, 0, 0, false, {}), 1);
  EXPECT_EQ(list_.Count(), 50);
}

// The progress routine is called after every row and can stop the scan.
TEST_F(ComponentsTest, ProgressAndAbort) {
  auto r = Blank(engine_, 10, 30);
  std::vector<int32_t> positions;
  int32_t ends = 0;
  const TRasterProgress progress = [&](int32_t position, int32_t total, int32_t phase) {
    if (phase == 2) ++ends;
    if (phase != 1) return false;
    EXPECT_EQ(total, 30);
    positions.push_back(position);
    return position == 4;
  };
  EXPECT_EQ(ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 100, 0, 0, false, progress),
            kRasterCancelled);
  EXPECT_EQ(positions, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(ends, 1);
}

// Modes above 99 replace a run longer than Mode - 100 by its two ends;
// 11 and 12 keep the first or last five pixels of every run.
TEST_F(ComponentsTest, RunsCutByMode) {
  auto r = Blank(engine_, 40, 6);
  Fill(*r, {{5, 0, 29, 5}});
  TVecList vectors(engine_);
  ExtractComponents(*r, Whole(*r), &list_, &vectors, 1, 100, 11, 0, false, {});
  ASSERT_EQ(list_.Count(), 1);
  EXPECT_EQ(RunsOf(*list_.Get(0)).front(), (std::vector<int32_t>{5, 9, 5}));
  ExtractComponents(*r, Whole(*r), &list_, nullptr, 1, 100, 12, 0, false, {});
  ASSERT_EQ(list_.Count(), 1);
  EXPECT_EQ(RunsOf(*list_.Get(0)).front(), (std::vector<int32_t>{25, 29, 5}));
}

// Stroke connection is one to one: a run whose edge moves three pixels, or
// that is five pixels longer than the stroke's first run, starts a new
// component (mode 13 keeps them with their runs).
TEST_F(ComponentsTest, StrokeConnection) {
  struct TCase {
    const char* name;
    TPicture picture;
    int32_t components;
  };
  const std::vector<TCase> cases = {
      {"straight", {"..####....", "..####....", "..####...."}, 1},
      {"shift by 2", {".....####.", "...####...", "..####...."}, 1},
      {"shift by 3", {"......####", "...####...", "..####...."}, 2},
      {"longer by 4", {"..######..", "..####....", "..##......"}, 1},
      {"longer by 5", {".#######..", "..####....", "..##......"}, 2},
  };
  for (const TCase& c : cases) {
    auto r = FromPicture(engine_, c.picture);
    ExtractComponents(*r, Whole(*r), &list_, nullptr, 1000, 1000, 13, 0, false, {});
    // Mode 13 drops strokes of one run: the rows not kept are strokes of
    // their own.
    int32_t runs = 0;
    for (int32_t i = 0; i < list_.Count(); ++i) runs += list_.Get(i)->RunCount();
    EXPECT_EQ(3 - runs + list_.Count(), c.components) << c.name;
  }
}

// Mode 120 replaces a run of 25 pixels by its first and last 10 pixels: a
// bar 25 pixels wide becomes two strokes of width 10, each fitted as one
// vertical line (modes above 99 fit like mode 3).
TEST_F(ComponentsTest, Mode120SplitsALongRun) {
  auto r = Blank(engine_, 40, 40);
  Fill(*r, {{5, 0, 29, 39}});
  TVecList vectors(engine_);
  ExtractComponents(*r, Whole(*r), &list_, &vectors, 1, 1000, 120, 0, false, {});
  EXPECT_EQ(list_.Count(), 0);
  ASSERT_EQ(vectors.Count(), 2);
  std::vector<double> xs;
  for (int32_t i = 0; i < vectors.Count(); ++i) {
    const TVec* v = vectors.GetVec(i);
    xs.push_back(v->X1);
    EXPECT_NEAR(v->X1, v->X2, 1e-9);
    EXPECT_NEAR(v->Width, 10.0, 1e-9);
    EXPECT_NEAR(v->Y1, 39, 1e-9);
    EXPECT_NEAR(v->Y2, 0, 1e-9);
  }
  std::sort(xs.begin(), xs.end());
  EXPECT_NEAR(xs[0], 9.5, 1e-9);
  EXPECT_NEAR(xs[1], 24.5, 1e-9);
  // A run of 20 stays whole (one stroke of width 20).
  auto narrow = Blank(engine_, 40, 40);
  Fill(*narrow, {{5, 0, 24, 39}});
  vectors.FreeAll();
  ExtractComponents(*narrow, Whole(*narrow), &list_, &vectors, 1, 1000, 120, 0, false, {});
  ASSERT_EQ(vectors.Count(), 1);
  EXPECT_NEAR(vectors.GetVec(0)->Width, 20.0, 1e-9);
}

// The fuzz corpus of pages: every black pixel in one component, every
// pass without fault.
TEST(ComponentsCorpus, EveryInputRuns) {
  raster_test::RunCorpus(raster_test::CorpusFolder("components", __FILE__),
                         components_fuzz_FuzzOne);
}

}  // namespace connected_components_test

namespace connected_components_test {

// Pages whose components have runs that touch several runs of the row
// below, and what their pixel count gives the tests that read it: the hull
// test (count x 65536 against the box), the solid-blob test of the content
// score (more than 0.65 of the box) and the first sweep of the floor-plan
// classification (a fifth of the box). Counted once per run, the count is
// the component's black pixels; counted once per touched run below, as a
// scan that stored such a run again would, the grid came to 17216 pixels
// (2.69 times its box), the sparse grid to 10900, comb and cross hatch to
// 4840 and the frame to 704, which made the first four solid blobs
// (score 0) and put the sparse grid into the classification.
TEST_F(ComponentsTest, DensityTestsOfRunsThatTouchSeveralRuns) {
  struct TFixture {
    const char* name;
    std::function<bool(int32_t, int32_t)> black;
    int32_t size;
    int32_t pixels;
    bool blob, classified;
    int32_t score;  // content score of a page holding it alone
  };
  const std::vector<TFixture> fixtures = {
      {"grid, 2 of 6", [](int32_t x, int32_t y) { return x % 6 < 2 || y % 6 < 2; }, 80, 3696, false,
       true, 1},
      {"sparse grid, 1 of 10", [](int32_t x, int32_t y) { return x % 10 == 0 || y % 10 == 0; }, 100,
       1900, false, false, 1},
      {"comb", [](int32_t x, int32_t y) { return y < 3 || x % 4 < 2; }, 80, 3320, false, true, 1},
      {"cross hatch", [](int32_t x, int32_t y) { return (x + y) % 6 < 2 || (x - y + 84) % 6 < 2; },
       80, 3540, false, true, 1},
      {"frame", [](int32_t x, int32_t y) { return x < 2 || y < 2 || x > 77 || y > 77; }, 80, 624,
       false, false, 1},
      {"solid", [](int32_t, int32_t) { return true; }, 80, 6400, true, true, 0},
  };
  for (const TFixture& f : fixtures) {
    auto page = Blank(engine_, 600, 800);
    page->OpenRowCacheDefault();
    for (int32_t y = 0; y < f.size; ++y)
      for (int32_t x = 0; x < f.size; ++x)
        if (f.black(x, y)) page->SetPixelCached(200 + x, 350 + y, 0);
    page->FlushRowCache();
    ExtractComponents(*page, Whole(*page), &list_, nullptr, 1, 10000, 0, 0, false, {});
    ASSERT_EQ(list_.Count(), 1) << f.name;
    const TTop& t = *list_.Get(0);
    EXPECT_EQ(t.PixelCount, page->CountBlackPixels()) << f.name;
    EXPECT_EQ(t.PixelCount, f.pixels) << f.name;
    EXPECT_GE(t.PixelCount * HullDensityFactor, static_cast<double>(t.Area())) << f.name;
    EXPECT_EQ(t.PixelCount > 0.65 * static_cast<double>(t.Area()), f.blob) << f.name;
    EXPECT_EQ(int64_t{t.PixelCount} * 5 >= t.Area(), f.classified) << f.name;
    EXPECT_EQ(ContentScore(*page, 1, 300), f.score) << f.name;
  }
}

}  // namespace connected_components_test
