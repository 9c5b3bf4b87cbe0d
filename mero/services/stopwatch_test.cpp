/*
 * Sets the lap tick 42 milliseconds back, so LapText must report at least 42 and then restart the
 * lap.
 */
#include "mero/services/stopwatch.h"

#include <gtest/gtest.h>

#include "platform/win/tick_count.h"

namespace {

TEST(StopwatchTest, LapTextHasFourDigitsAndRestartsTheLap) {
  CStopwatch watch;
  watch.SetLapTick(GetTickCount() - 42);
  const QString text = watch.LapText();
  EXPECT_EQ(text.size(), 4);
  EXPECT_GE(text.toInt(), 42);
  EXPECT_LE(GetTickCount() - watch.GetLapTick(), 1000u);
}

}  // namespace
