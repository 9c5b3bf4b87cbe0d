// What evaluation reads from outside the script: the clock of the date and
// time placeholders and the random generator of RND. Both are process-wide
// and replaceable, so that a caller (a test above all) can fix them; each
// setter answers the one it replaced, and an empty function stands for the
// default again.
#pragma once

#include "platform/mfc/datetime.h"

#include <functional>

// The current local date and time (GetCurrentDateTime by default).
using ScriptClock = std::function<COleDateTime()>;
// A draw from 0 to 32767 (the C library's rand, cut to 15 bits, by default).
using ScriptRandomSource = std::function<int()>;

inline constexpr int kScriptRandomMax = 32767;

ScriptClock SetScriptClock(ScriptClock clock);
ScriptRandomSource SetScriptRandomSource(ScriptRandomSource source);

COleDateTime ScriptNow();
// Always within 0 .. kScriptRandomMax, whatever the source answers.
int ScriptRandom();
