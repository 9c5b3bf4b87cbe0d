// The DXF colour table: the 255 entries of the DXF colour index palette
// (index 7 black instead of white) and their Windows colour values.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// The colour of a DXF colour index: 0 (and every index whose low byte is
// 0) gives black; other indices use their low byte.
COLORREF DxfColorToRgb(int32_t index);
