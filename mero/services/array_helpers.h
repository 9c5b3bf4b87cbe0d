// Helpers for the framework's object and string arrays that may not exist
// yet: their size with no array at all, and an array created on first use.
#pragma once

#include <QtGlobal>

#include "platform/mfc/arrays.h"

// The number of elements, 0 for no array.
qsizetype SafeCount(const CObArray* array);
qsizetype SafeCount(const CStringArray* array);

// The array that *slot points to, created (and stored in *slot) on first use.
// The caller owns it as before.
CObArray* GetOrCreateArray(CObArray** slot);
