// Temporary files of the raster components: new files with the prefix "zev"
// in the process's private temporary folder (0700).
#pragma once

#include <string>

// A new empty file with the prefix "zev" in the private temporary folder;
// false (and the name empty) when none can be made.
bool TempFileName(std::string& name);
// The private temporary folder, with a trailing "/".
bool GetTempFolder(std::string& path);
