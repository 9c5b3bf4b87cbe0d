#include "rasterctl/recognition/recognition_services.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

// A services object that only counts the vectorising calls.
class TCountingServices : public TRecognitionServicesStandIn {
 public:
  // Adds one real line besides counting, so a test can see both that the call arrived and that the
  // caller's list was passed through.
  int32_t VectorizeRaster(TCRaster&, TVecList& vectors, TVecList*, const TRasterProgress&, bool,
                          int32_t) override {
    ++calls;
    vectors.AddVec(TVec::CreateLine(1, 0, 0, 10, 0, 1));
    return 1;
  }
  int calls = 0;
};

TEST(RecognitionServicesTest, StandInAnswersNotAvailableAndChangesNothing) {
  // An engine in which recognition was not started.
  TRasterEngine engine;
  SetRecognitionServices(engine, nullptr);
  IRecognitionServices& services = RecognitionServices(engine);
  auto raster = TCRaster::CreateBlank(engine, 64, 32, 1, 300, 0xFF);
  raster->OpenRowCacheDefault();
  raster->FillRect({10, 10, 20, 12}, 0);
  // The drawn rows are flushed before counting, so the count taken here is a valid reference for
  // the comparison at the end.
  raster->FlushRowCache();
  const int64_t black = raster->CountBlackPixels();
  TVecList vectors(engine);
  TWallResult walls;
  TPartRasterMatch first, second;
  bool exact = true;
  EXPECT_EQ(services.VectorizeRaster(*raster, vectors, nullptr, {}, true, 1), kRasterNotAvailable);
  EXPECT_EQ(services.VectorizeWallsRaster(*raster, vectors, {}, false, walls), kRasterNotAvailable);
  EXPECT_EQ(services.FindWalls(*raster, vectors, TRect{0, 0, 63, 31}, 0, walls),
            kRasterNotAvailable);
  EXPECT_EQ(services.QuickVectorize(*raster, vectors, {}), kRasterNotAvailable);
  EXPECT_EQ(services.DigitizerVectorize(*raster, vectors, nullptr, {}), kRasterNotAvailable);
  EXPECT_EQ(services.PaintVectorsIntoRaster(*raster, 255, vectors), kRasterNotAvailable);
  EXPECT_EQ(services.MatchPartRaster(*raster, first, second, exact, 0), kRasterNotAvailable);
  EXPECT_FALSE(exact);
  EXPECT_EQ(services.ShowOptionsPage(1), kRasterNotAvailable);
  EXPECT_EQ(services.OpenDigitizer(), kRasterNotAvailable);
  EXPECT_FALSE(services.OptionsWindowOpen());
  EXPECT_FALSE(services.DigitizerVisible());
  EXPECT_EQ(vectors.Count(), 0);
  EXPECT_EQ(walls.WallType(), 0);
  EXPECT_EQ(raster->CountBlackPixels(), black);
}

TEST(RecognitionServicesTest, InstalledServicesAnswerUntilRemoved) {
  TRasterEngine engine;
  TCountingServices counting;
  SetRecognitionServices(engine, &counting);
  auto raster = TCRaster::CreateBlank(engine, 16, 16, 1, 300, 0xFF);
  TVecList vectors(engine);
  EXPECT_EQ(RecognitionServices(engine).VectorizeRaster(*raster, vectors, nullptr, {}, false, 1),
            1);
  EXPECT_EQ(counting.calls, 1);
  EXPECT_EQ(vectors.Count(), 1);
  // Setting null removes the test object. The unchanged count below shows that the next call no
  // longer reaches it.
  SetRecognitionServices(engine, nullptr);
  EXPECT_EQ(RecognitionServices(engine).VectorizeRaster(*raster, vectors, nullptr, {}, false, 1),
            kRasterNotAvailable);
  EXPECT_EQ(counting.calls, 1);
}

// The windows a test installs: the options window open and its quick
// mode chosen.
class TOpenWindows : public IRecognitionWindows {
 public:
  bool OptionsWindowOpen() override { return true; }
  bool ApplyOptions() override { return false; }
  bool QuickVectorizing() override { return true; }
  bool IntensiveVectorizing() override { return false; }
  // Stores the page and returns it, so the returned value alone proves that the argument arrived.
  int32_t ShowOptionsPage(int32_t page) override { return shown = page; }
  void CloseOptionsWindow() override {}
  bool DigitizerVisible() override { return false; }
  bool DigitizerNewVectorizing() override { return false; }
  int32_t OpenDigitizer() override { return 1; }
  int32_t shown = 0;
};

TEST(RecognitionServicesTest, RecognitionsOwnServicesVectoriseAndPaint) {
  TRasterEngine engine;
  StartRecognition(engine);
  SetRecognitionServices(engine, nullptr);
  IRecognitionServices& services = RecognitionServices(engine);
  auto raster = TCRaster::CreateBlank(engine, 120, 80, 1, 300, 0xFF);
  raster->OpenRowCacheDefault();
  // A bar of 101 by 3 black pixels, long and thin enough to come back as exactly one line.
  raster->FillRect({10, 40, 110, 42}, 0);
  raster->FlushRowCache();
  TVecList vectors(engine);
  EXPECT_EQ(services.VectorizeRaster(*raster, vectors, nullptr, {}, false, 1), 1);
  ASSERT_EQ(vectors.Count(), 1);
  // Painted white, the line leaves the raster.
  EXPECT_EQ(services.PaintVectorsIntoRaster(*raster, 255, vectors), 1);
  // No black may remain, so the vector's position and width must cover the whole bar.
  EXPECT_EQ(raster->CountBlackPixels(), 0);
  TWallResult walls;
  // The raster is empty by now: the measurement itself succeeds with 1, and the wall type stays 0.
  EXPECT_EQ(services.FindWalls(*raster, vectors, TRect{0, 0, 119, 79}, 0, walls), 1);
  EXPECT_EQ(walls.WallType(), 0);
  // Without windows both stay closed; installed windows answer.
  EXPECT_FALSE(services.OptionsWindowOpen());
  // True without windows, while the installed test windows answer false below. The change of
  // answer shows that the call is really forwarded.
  EXPECT_TRUE(services.ApplyOptions());
  EXPECT_EQ(services.OpenDigitizer(), kRasterNotAvailable);
  TOpenWindows windows;
  // The same services reference is used on, since the windows are looked up at each call.
  SetRecognitionWindows(engine, &windows);
  EXPECT_TRUE(services.OptionsWindowOpen());
  EXPECT_FALSE(services.ApplyOptions());
  EXPECT_TRUE(services.QuickVectorizing());
  EXPECT_EQ(services.ShowOptionsPage(3), 3);
  EXPECT_EQ(services.OpenDigitizer(), 1);
  // The windows object is destroyed before the engine, so it is taken out first and no dangling
  // pointer stays behind.
  SetRecognitionWindows(engine, nullptr);
}

}  // namespace
