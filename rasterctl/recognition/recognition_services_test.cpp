#include "rasterctl/recognition/recognition_services.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

namespace {

// A services object that only counts the vectorising calls.
class TCountingServices : public TRecognitionServicesStandIn {
 public:
  int32_t VectorizeRaster(TCRaster&, TVecList& vectors, TVecList*, const TRasterProgress&, bool,
                          int32_t) override {
    ++calls;
    vectors.AddVec(TVec::CreateLine(1, 0, 0, 10, 0, 1));
    return 1;
  }
  int calls = 0;
};

TEST(RecognitionServicesTest, StandInAnswersNotAvailableAndChangesNothing) {
  TRasterEngine& engine = RasterEngine();
  SetRecognitionServices(engine, nullptr);
  IRecognitionServices& services = RecognitionServices(engine);
  auto raster = TCRaster::CreateBlank(engine, 64, 32, 1, 300, 0xFF);
  raster->OpenRowCacheDefault();
  raster->FillRect({10, 10, 20, 12}, 0);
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
  TRasterEngine& engine = RasterEngine();
  TCountingServices counting;
  SetRecognitionServices(engine, &counting);
  auto raster = TCRaster::CreateBlank(engine, 16, 16, 1, 300, 0xFF);
  TVecList vectors(engine);
  EXPECT_EQ(RecognitionServices(engine).VectorizeRaster(*raster, vectors, nullptr, {}, false, 1),
            1);
  EXPECT_EQ(counting.calls, 1);
  EXPECT_EQ(vectors.Count(), 1);
  SetRecognitionServices(engine, nullptr);
  EXPECT_EQ(RecognitionServices(engine).VectorizeRaster(*raster, vectors, nullptr, {}, false, 1),
            kRasterNotAvailable);
  EXPECT_EQ(counting.calls, 1);
}

}  // namespace
