// Text files as lists of lines (CR LF when written).
#pragma once

#include <string>
#include <vector>

// 1; kRasterInternalError when list is null; kRasterIoError when the file
// cannot be opened / written.
int LoadLinesToList(const std::string& file_name, std::vector<std::string>* list);
int SaveListToFile(const std::string& file_name, const std::vector<std::string>* list);
