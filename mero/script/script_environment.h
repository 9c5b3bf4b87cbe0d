// What evaluation reads from outside the script: the clock of the date and
// time placeholders, the random generator of RND and the tick count of the
// waits. All three are process-wide
// and replaceable, so that a caller (a test above all) can fix them; each
// setter answers the one it replaced, and an empty function stands for the
// default again.
#pragma once

#include "platform/mfc/datetime.h"

#include <cstdint>
#include <functional>

// The current local date and time (GetCurrentDateTime by default).
using ScriptClock = std::function<COleDateTime()>;
// A draw from 0 to 32767 (the C library's rand, cut to 15 bits, by default).
using ScriptRandomSource = std::function<int()>;

inline constexpr int kScriptRandomMax = 32767;

// Milliseconds since the system started, unsigned 32-bit: it wraps to 0
// after 49.7 days (GetTickCount by default).
using ScriptTickClock = std::function<std::uint32_t()>;

ScriptClock SetScriptClock(ScriptClock clock);
ScriptTickClock SetScriptTickClock(ScriptTickClock clock);
ScriptRandomSource SetScriptRandomSource(ScriptRandomSource source);

COleDateTime ScriptNow();
// Always within 0 .. kScriptRandomMax, whatever the source answers.
int ScriptRandom();
std::uint32_t ScriptTickCount();
