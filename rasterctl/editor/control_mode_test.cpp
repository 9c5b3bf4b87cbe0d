#include "rasterctl/editor/control_mode.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/editor/control_test_support.h"

namespace {

TEST(ControlMode, OverridesTheMemorySettingsOfTheSettingsFile) {
  TRasterEngine engine;
  // As a settings file of the stand-alone program would have them.
  engine.RasterSettings.MaxColorMB = 512;
  engine.RasterSettings.Pack8BitRows = true;
  SwitchControlModeOn(engine);
  EXPECT_EQ(engine.RasterSettings.MaxColorMB, 128);
  EXPECT_FALSE(engine.RasterSettings.Pack8BitRows);
  EXPECT_TRUE(engine.NoWaitCursor);
  EXPECT_TRUE(engine.SilentMessages);
}

TEST(ControlMode, ARasterErrorIsKeptAndNotShown) {
  TRasterEngine engine;
  control_test::RecordingHost host;
  engine.SetHost(&host);
  SwitchControlModeOn(engine);
  ShowRasterError(engine, "plan.tif", -1);
  EXPECT_TRUE(host.Messages.empty());
  EXPECT_NE(engine.LastMessageText.find("Datei wurde nicht gefunden"), std::string::npos);
}

// A long operation that suppresses the busy cursor for its duration leaves
// the value it found, the control mode's on included, on every way out.
TEST(ControlMode, BusyCursorSuppressionComesBackAfterAnOperation) {
  TRasterEngine engine;
  for (const bool before : {true, false}) {
    engine.NoWaitCursor = before;
    {
      const TBusyCursorSuppression quiet(engine);
      EXPECT_TRUE(engine.NoWaitCursor);
    }
    EXPECT_EQ(engine.NoWaitCursor, before);
    EXPECT_THROW(
        {
          const TBusyCursorSuppression quiet(engine);
          throw std::runtime_error("Speicher voll");
        },
        std::runtime_error);
    EXPECT_EQ(engine.NoWaitCursor, before);
  }
}

}  // namespace
