// Control mode: the four values with which the library behaves as a control
// inside a host instead of as the stand-alone program (messages only kept,
// no busy cursor or message pumping at the start of a long operation,
// colour and grey rasters up to 128 MB in memory, 8-bit rows uncompressed),
// and TBusyCursorSuppression, the scope in which a long operation
// suppresses the busy cursor and after which the previous value, the
// control mode's included, is back.
#pragma once

#include <cstdint>

class TRasterEngine;

constexpr int32_t kControlModeMaxColorMB = 128;

// Switches control mode on, in the order busy-cursor suppression, message
// suppression, memory limit, uncompressed 256-colour rows. Called after the
// settings file was read, so the two settings do not come from it.
void SwitchControlModeOn(TRasterEngine& Engine);

// Sets the busy-cursor suppression for a scope and restores the value it
// found on every way out.
class TBusyCursorSuppression {
 public:
  explicit TBusyCursorSuppression(TRasterEngine& Engine, bool Suppress = true);
  ~TBusyCursorSuppression();
  TBusyCursorSuppression(const TBusyCursorSuppression&) = delete;
  TBusyCursorSuppression& operator=(const TBusyCursorSuppression&) = delete;

 private:
  TRasterEngine& engine_;
  bool old_;
};
