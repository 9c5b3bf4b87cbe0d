/*
 * Checks that messages and unit states stay within the engine they were made in, and that
 * RasterEngine() returns the same object each time.
 */
#include "rasterctl/core/engine_context.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"

namespace {

TEST(RasterEngineContext, EnginesKeepTheirOwnState) {
  TRasterEngine a, b;
  a.SilentMessages = true;
  ShowRasterError(a, "", kRasterFileNotFound);
  EXPECT_EQ(a.LastMessageText, "Datei wurde nicht gefunden");
  EXPECT_TRUE(b.LastMessageText.empty());
  struct Counter {
    int n = 0;
  };
  a.State<Counter>().n = 5;
  EXPECT_EQ(a.State<Counter>().n, 5);
  // Asking b makes its own Counter, starting at 0.
  EXPECT_EQ(b.State<Counter>().n, 0);
  EXPECT_EQ(&RasterEngine(), &RasterEngine());
}

}  // namespace
