// FormatText: printf-style formatting into a std::string of any length, for
// the texts the raster engine composes (file descriptions, PDF objects).
// Numbers are always written as the C locale writes them ("595.20000"),
// whatever locale the process or the thread has: what goes into a file
// reads the same in every session.
#pragma once

#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
