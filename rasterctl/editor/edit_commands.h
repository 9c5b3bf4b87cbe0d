// The pieces of the editor's "&Bearbeiten" menu that stand apart from the
// window (the handlers are TForm2's, in edit_commands.cpp): the table of the
// undo captions that "&Wiederholen" runs again, the rectangle of a standard
// paper format on a raster.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rasterctl/core/geometry.h"

class TForm2;
struct TRasterSettings;

// The command "&Wiederholen" runs for an undo caption; null when the
// caption is not repeatable.
using TRepeatHandler = void (TForm2::*)();
TRepeatHandler RepeatHandlerFor(const std::string& caption);

// The paper format of the settings (format, orientation, scale, offset,
// fitting, centring) on a raster of the size and resolution (above 0):
// the marking it gives, and the format taken (an index of the dialog's
// list, which may be larger than the chosen one when fitting steps up).
TRect StandardFormatRect(const TRasterSettings& settings, int32_t width, int32_t height,
                         int32_t dpi, int32_t* format_taken = nullptr);
