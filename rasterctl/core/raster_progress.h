// TRasterProgress, the progress routine of the loaders, writers and long
// raster operations.
#pragma once

#include <cstdint>
#include <functional>

// Phase 0 once at the start, phase 1 after each unit of work (true asks the
// operation to stop; the writers ignore it), phase 2 once at the end.
using TRasterProgress = std::function<bool(int32_t Position, int32_t Total, int32_t Phase)>;
