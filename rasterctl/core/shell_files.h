// File operations of the raster components as the shell does them: delete
// (to the desktop's trash), rename beside a taken name, move or copy by the
// keys held down, a complete copy, the writability probe of a folder, and
// the folder picker of the host.
#pragma once

#include <string>

class TRasterEngine;

// Deletes the file (to the desktop's trash when to_recycle_bin is set).
bool ShellDeleteFile(TRasterEngine& engine, const std::string& file_name, bool to_recycle_bin,
                     bool ask);
// Renames; when new_name is taken the file gets a free name beside it.
bool ShellRenameFile(TRasterEngine& engine, const std::string& old_name,
                     const std::string& new_name);
// Copies when Ctrl is down, or when the two are on different file systems and
// Shift is not down; otherwise moves. copied tells which. Neither replaces
// a file at the target.
bool ShellMoveOrCopy(TRasterEngine& engine, const std::string& source, const std::string& target,
                     bool& copied);
// Copies the whole file; the target appears complete or not at all.
bool CopyFileStream(const std::string& source, const std::string& target);
// 0 when "zev.$$$" can be made in the folder (it is removed again); 1 when
// not, or when folder is empty.
int CheckFolderWritable(const std::string& folder);
// The folder the user picks in the host's folder picker; empty when
// cancelled or when the host has no picker.
std::string BrowseForFolder(TRasterEngine& engine, const std::string& root_folder,
                            const std::string& title);
