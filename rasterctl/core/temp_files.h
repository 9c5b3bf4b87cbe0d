// Temporary files of the raster components: new files with the prefix "zev"
// in the process's private temporary folder (0700), and new files of unique
// names in any folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A new empty file with the prefix "zev" in the private temporary folder;
// false (and the name empty) when none can be made.
bool TempFileName(std::string& name);
// The private temporary folder, with a trailing "/".
bool GetTempFolder(std::string& path);
// A new empty file whose name is the prefix (a path) and six characters of
// its own; false (and the name empty) when none can be made.
bool MakeUniqueFile(const std::string& prefix, std::string& name);
// Writes all size bytes at the file's position, again after an interrupted
// or short write; false on an error.
bool WriteAll(int fd, const uint8_t* data, size_t size);
