// The conversion library's engine start: recognition's component passes
// are installed, as in the control server, so the engine's spot removal
// and content rectangle work.
#include "convert/conversion_calls.h"

#include <gtest/gtest.h>

#include "platform/win/common_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/recognition_passes.h"
#include "rasterctl/raster/runs.h"

namespace conversion_calls_test {

TEST(ConversionEngine, StartsRecognitionsPasses) {
  test_support::CTempFolder folder("mero-zevv-engine");
  TRasterEngine engine;
  StartConversionEngine(engine, folder.Path());
  auto page = TCRaster::CreateBlank(engine, 60, 40, 1, 300, 255);
  page->OpenRowCacheDefault();
  page->FillRect({2, 2, 3, 3}, 0);
  page->FillRect({20, 10, 40, 30}, 0);
  page->FlushRowCache();
  TRect content{};
  ASSERT_EQ(FindContentRect(*page, content, 4, {}), 1);
  EXPECT_EQ(content.left, 20);
  EXPECT_EQ(content.top, 10);
  EXPECT_EQ(RecognitionPasses(engine).RemoveSmallComponents(*page, 4, 0, 0, {}), 1);
  EXPECT_EQ(page->CountBlackPixels(), 21 * 21);
}

}  // namespace conversion_calls_test
