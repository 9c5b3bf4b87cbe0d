// Finding files without regard to case, for the places where names were
// written on Windows and matched there whatever their case (".TIF" beside
// "a.tif", upper-cased paths). Names are UTF-8; two names are equal when
// their characters are equal after Unicode simple case folding. The
// folding covers ASCII, Latin-1, Latin Extended-A (all letters of
// Windows-1252, umlauts included), capital sharp s, and basic Greek and
// Cyrillic; other characters compare as they are. Bytes that are not valid
// UTF-8 only equal themselves. No Unicode normalisation takes place.
#pragma once

#include <string>
#include <string_view>

// The simple case folding of one character (its lower-case form for the
// ranges above).
char32_t SimpleCaseFold(char32_t ch);

// True when the two UTF-8 names are equal without regard to case.
bool EqualNoCase(std::string_view a, std::string_view b);

// The name of the entry of the folder that matches the name: the name
// itself when such an entry exists, otherwise an entry that differs from
// it only in case (the first in byte order when several do). Empty when
// none matches or the folder cannot be read. An empty folder means the
// current one.
std::string FindFileNoCase(const std::string& folder, std::string_view name);

// The path with each of its parts replaced by the matching entry on disk
// (FindFileNoCase, part by part from the left). From the first part that
// matches nothing, the rest is kept as given and *found (when given) is
// false; so the result also serves for a file about to be made in a
// folder whose name differs in case. "." and ".." parts, repeated and
// trailing slashes are kept.
std::string ResolvePathNoCase(const std::string& path, bool* found = nullptr);
