/*
 * Converts between text files and lists of lines. Reading appends to what the list already holds;
 * writing builds the whole text first and hands it to one atomic write.
 */
#include "rasterctl/core/text_lists.h"

#include <fstream>

#include "platform/win/safe_file.h"
#include "rasterctl/core/raster_status.h"

int LoadLinesToList(const std::string& file_name, std::vector<std::string>* list) {
  if (!list) return kRasterInternalError;
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return kRasterIoError;
  std::string line;
  while (std::getline(in, line)) {
    // Binary mode keeps the CR of a CR LF ending, so one is removed here; files with plain LF read
    // the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    list->push_back(line);
  }
  return 1;
}

int SaveListToFile(const std::string& file_name, const std::vector<std::string>* list) {
  if (!list) return kRasterInternalError;
  std::string text;
  for (const auto& line : *list) text += line + "\r\n";
  return WriteFileAtomically(file_name, text) ? 1 : kRasterIoError;
}
