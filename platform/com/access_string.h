// kZevAccessString, the access string of the system's raster interfaces.
//
// Mero passes this text to the conversion library (libzevv.so) and to the
// raster view control, and both compare it, whole and case-sensitive, before
// they do anything. It is an API handshake that tells the three deliverables
// of one installation apart from foreign callers, not a secret: it protects
// nothing, may be read in any binary, and is never logged all the same
// (there is no reason to put it into a log line).
#pragma once

#include <string_view>

inline constexpr char kZevAccessString[] = "Mero-Zevv-Rasterschnittstelle-1.9-00001";
inline constexpr std::string_view kZevAccessStringView{kZevAccessString};
static_assert(kZevAccessStringView.size() == 39, "the access string has 39 characters");
