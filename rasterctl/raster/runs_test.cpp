#include "rasterctl/raster/runs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/recognition_passes.h"

namespace {

class RunsTest : public ::testing::Test {
 protected:
  void SetUp() override { engine_.RasterSettings.MaxColorMB = 128; }
  // A 1-bit raster with the black spans {x0, x1, row}.
  std::unique_ptr<TCRaster> Mono(int32_t w, int32_t h, const std::vector<TRect>& spans) {
    auto r = TCRaster::CreateBlank(engine_, w, h, 1, 0, 255);
    for (const TRect& s : spans) {
      r->LoadRow(s.top);
      SetBitSpan(r->FRowBuffer.data(), s.left, s.right, 0);
      r->StoreRow(s.top);
    }
    return r;
  }
  TRasterEngine engine_;
};

// The runs of a 1-bit row with black pixels 0..4, 10 and 18..19 (up to the
// right edge), of an 8-bit row 0 0 5 0, of rows without runs and of rows
// outside the raster.
TEST_F(RunsTest, RunsOfBilevelAndGreyRows) {
  auto mono = TCRaster::CreateBlank(engine_, 20, 3, 1, 0, 255);
  mono->LoadRow(1);
  SetBitSpan(mono->FRowBuffer.data(), 0, 4, 0);
  SetBitSpan(mono->FRowBuffer.data(), 10, 10, 0);
  SetBitSpan(mono->FRowBuffer.data(), 18, 19, 0);  // black up to the right edge
  mono->StoreRow(1);
  auto grey = TCRaster::CreateBlank(engine_, 4, 1, 8, 0, 0, true);
  const uint8_t row[4] = {0, 0, 5, 0};
  std::memcpy(grey->FRowBuffer.data(), row, 4);
  grey->StoreRow(0);
  struct Case {
    TCRaster* raster;
    int32_t row;
    std::vector<std::pair<int32_t, int32_t>> runs;
  };
  const Case cases[] = {
      {mono.get(), 1, {{0, 4}, {10, 10}, {18, 19}}},
      {mono.get(), 0, {}},
      {mono.get(), 3, {}},  // outside the raster
      {grey.get(), 0, {{0, 1}, {3, 3}}},
  };
  for (const Case& c : cases) {
    TRuns runs(*c.raster, c.raster->GetWidth(), 0, 0);
    std::vector<std::pair<int32_t, int32_t>> got;
    int32_t x0, x1;
    runs.FirstRun(x0, x1, c.row);
    while (x0 >= 0) {
      got.emplace_back(x0, x1);
      runs.NextRun(x0, x1);
    }
    EXPECT_EQ(x1, -1);
    EXPECT_EQ(got, c.runs) << "row " << c.row;
  }
  // The width limit ends the runs of a 1-bit row.
  TRuns limited(*mono, 8, 0, 0);
  int32_t x0, x1;
  limited.FirstRun(x0, x1, 1);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(x1, 4);
  limited.NextRun(x0, x1);
  EXPECT_EQ(x0, -1);
}

// The visitor calls the routine for every run, rows from the top or from the
// bottom, and stops when the progress routine asks it to.
TEST_F(RunsTest, VisitorInBothOrdersAndStopped) {
  auto r = Mono(30, 4, {{2, 0, 3, 0}, {7, 0, 9, 0}, {0, 2, 29, 2}, {5, 3, 5, 3}});
  std::vector<TRect> seen;
  const TSpanRoutine note = [&seen](TCRaster*, int32_t x0, int32_t x1, int32_t row) {
    seen.push_back(TRect{x0, row, x1, row});
  };
  ASSERT_EQ(ForEachBlackRun(*r, nullptr, note, true, {}), 1);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].left, 2);
  EXPECT_EQ(seen[1].left, 7);
  EXPECT_EQ(seen[3].top, 3);
  seen.clear();
  ASSERT_EQ(ForEachBlackRun(*r, nullptr, note, false, {}), 1);
  EXPECT_EQ(seen.front().top, 3);
  seen.clear();
  const TRasterProgress stop = [](int32_t done, int32_t total, int32_t phase) {
    EXPECT_EQ(total, 4);
    return phase == 1 && done == 2;
  };
  EXPECT_EQ(ForEachBlackRun(*r, nullptr, note, true, stop), kRasterCancelled);
  EXPECT_EQ(seen.size(), 2u);
}

// With the row cache open with ClearRows each visited row enters the cache
// blank while its stored runs are still read; flushing writes the blank rows.
TEST_F(RunsTest, VisitorClearsRowsThroughTheCache) {
  auto r = Mono(20, 3, {{1, 1, 4, 1}});
  auto target = Mono(20, 3, {});
  r->OpenRowCache(10, true);
  const TSpanRoutine copy = [](TCRaster* t, int32_t x0, int32_t x1, int32_t row) {
    t->LoadRow(row);
    SetBitSpan(t->FRowBuffer.data(), x0, x1, 0);
    t->StoreRow(row);
  };
  ASSERT_EQ(ForEachBlackRun(*r, target.get(), copy, true, {}), 1);
  r->FlushRowCache();
  EXPECT_EQ(r->CountBlackPixels(), 0);
  EXPECT_EQ(target->CountBlackPixels(), 4);
}

// The content rectangle: the bounds of the black pixels, the whole raster
// when there are none; leaving out spots needs recognition, whose stand-in
// answers kRasterNotAvailable (the rectangle is then the whole raster).
TEST_F(RunsTest, ContentRectangle) {
  auto r = Mono(40, 30, {{5, 7, 9, 7}, {12, 20, 30, 20}});
  TRect rect{};
  ASSERT_EQ(FindContentRect(*r, rect, 0, {}), 1);
  EXPECT_EQ(rect.left, 5);
  EXPECT_EQ(rect.top, 7);
  EXPECT_EQ(rect.right, 30);
  EXPECT_EQ(rect.bottom, 20);
  auto white = Mono(40, 30, {});
  ASSERT_EQ(FindContentRect(*white, rect, 0, {}), 1);
  EXPECT_EQ(rect.right, 39);
  EXPECT_EQ(rect.bottom, 29);
  EXPECT_EQ(FindContentRect(*r, rect, 5, {}), kRasterNotAvailable);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.right, 39);
  EXPECT_EQ(r->CountBlackPixels(), 5 + 19);
}

}  // namespace
