// The names of raster files: extensions and the raster file extensions, the
// PDF companion convention (the PDF file's name followed by ".tif"), folder
// parts, the long form of a name and the batch runner's trimming of a name.
#pragma once

#include <string>

std::string LongPathName(const std::string& name);

// True when something of that name exists (a file, a folder, a link's target).
bool PathExists(const std::string& path);
// True when a regular file of that name exists (or a link to one).
bool FileExists(const std::string& name);
// The name with A-Z made lower case (names of the same file compare equal
// whatever their case).
std::string LowerAscii(std::string s);
// The last part of a path (the file's name with its extension).
std::string ExtractFileName(const std::string& path);

bool PdfCompanionTifExists(const std::string& file_name);
bool IsPdfCompanionTif(const std::string& file_name);
std::string StripLast4(const std::string& name);
bool IsRasterExtension(const std::string& ext);
bool ProposeTifForExtension(const std::string& ext);
// The extension of a name from its last dot ("" when none), as given.
std::string ExtractFileExt(const std::string& name);
// The folder part of the name, without a trailing separator.
std::string ExtractFolder(const std::string& file_name);
// The folder whose file system holds the file (which need not exist yet):
// its folder part, "/" for a name in the root, "." for a bare name.
std::string ContainingFolder(const std::string& file_name);
// Drops a tail from the base name (see the batch runner): after the last
// `ch`, or the last `count` characters when ch is 0.
std::string TrimFileNameTail(const std::string& file_name, char ch, int count);
