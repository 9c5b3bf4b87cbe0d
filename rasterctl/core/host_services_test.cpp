#include "rasterctl/core/host_services.h"

#include <gtest/gtest.h>

#include <vector>

#include "rasterctl/core/engine_context.h"

namespace {

TEST(RasterUtils, CursorSwitches) {
  struct Host : IRasterHost {
    void SetBusyCursor(bool busy) override { calls.push_back(busy); }
    std::vector<bool> calls;
  } host;
  TRasterEngine engine;
  engine.SetHost(&host);
  ShowWaitCursor(engine);
  RestoreCursor(engine);
  engine.NoWaitCursor = true;
  engine.KeepCursor = true;
  ShowWaitCursor(engine);
  RestoreCursor(engine);
  EXPECT_EQ(host.calls, (std::vector<bool>{true, false}));
}

TEST(RasterUtils, ScratchRowsHoldTheWidestRow) {
  TRasterEngine engine;
  engine.ScratchRow3()[kScratchRowBytes - 1] = 1;
  EXPECT_NE(engine.ScratchRow1(), engine.ScratchRow2());
}

}  // namespace
