// FormatText: printf-style formatting into a std::string of any length, for
// the texts the raster engine composes (file descriptions, PDF objects).
#pragma once

#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
