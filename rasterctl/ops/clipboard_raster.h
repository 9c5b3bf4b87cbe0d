// The clipboard's picture as a raster of the engine: CreateFromClipboard
// takes the DIB that the engine's host gives (desktop_clipboard.h for the
// desktop's clipboard) and converts it to the asked depth.
#pragma once

#include <cstdint>
#include <memory>

class TCRaster;
class TRasterEngine;

// The clipboard's picture as a new raster converted to BitDepth (1, 8 or
// 24; 0 keeps the picture's depth): status 2, white without a picture; a
// failed conversion's result becomes the status.
std::unique_ptr<TCRaster> CreateFromClipboard(TRasterEngine& Engine, int32_t BitDepth);
