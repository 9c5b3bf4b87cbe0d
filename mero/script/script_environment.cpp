/*
 * Supplies scripts with date, random numbers and ticks through three process-wide function slots;
 * while a slot is empty, the system's own source answers.
 */
#include "mero/script/script_environment.h"

#include "mero/services/date_utils.h"
#include "platform/win/tick_count.h"

#include <cstdlib>
#include <utility>

namespace {

ScriptClock& Clock() {
  static ScriptClock clock;
  return clock;
}

ScriptRandomSource& RandomSource() {
  static ScriptRandomSource source;
  return source;
}

ScriptTickClock& TickClock() {
  static ScriptTickClock clock;
  return clock;
}

}  // namespace

ScriptTickClock SetScriptTickClock(ScriptTickClock clock) {
  return std::exchange(TickClock(), std::move(clock));
}

std::uint32_t ScriptTickCount() {
  return TickClock() ? TickClock()() : static_cast<std::uint32_t>(GetTickCount());
}

ScriptClock SetScriptClock(ScriptClock clock) {
  return std::exchange(Clock(), std::move(clock));
}

ScriptRandomSource SetScriptRandomSource(ScriptRandomSource source) {
  return std::exchange(RandomSource(), std::move(source));
}

COleDateTime ScriptNow() {
  return Clock() ? Clock()() : GetCurrentDateTime();
}

int ScriptRandom() {
  const int drawn = RandomSource() ? RandomSource()() : std::rand();
  // The mask keeps the low 15 bits, which also brings odd answers of a replaced source into range:
  // 32768 becomes 0 and -1 becomes 32767.
  return drawn & kScriptRandomMax;
}
