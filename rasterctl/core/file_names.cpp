#include "rasterctl/core/file_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

bool PathExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string ExtractFileName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

bool FileExists(const std::string& name) {
  struct stat st;
  return !name.empty() && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LongPathName(const std::string& name) {
  return name;
}

std::string ExtractFileExt(const std::string& name) {
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

bool PdfCompanionTifExists(const std::string& file_name) {
  return LowerAscii(ExtractFileExt(file_name)) == ".pdf" && PathExists(file_name + ".tif");
}

bool IsPdfCompanionTif(const std::string& file_name) {
  if (LowerAscii(ExtractFileExt(file_name)) != ".tif") return false;
  std::string pdf = StripLast4(file_name);
  return LowerAscii(ExtractFileExt(pdf)) == ".pdf" && PathExists(pdf);
}

std::string StripLast4(const std::string& name) {
  return name.size() <= 4 ? std::string() : name.substr(0, name.size() - 4);
}

bool IsRasterExtension(const std::string& ext) {
  static const char* const kExts[] = {".tif", ".bmp", ".rle", ".dib", ".pcx",
                                      ".gif", ".jpg", ".png", ".pdf"};
  std::string e = LowerAscii(ext);
  return std::any_of(std::begin(kExts), std::end(kExts), [&](const char* x) { return e == x; });
}

bool ProposeTifForExtension(const std::string& ext) {
  std::string e = LowerAscii(ext);
  return e == ".gif" || e == ".jpg" || e == ".png" || e == ".pdf";
}

std::string ExtractFolder(const std::string& file_name) {
  size_t slash = file_name.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return file_name.substr(0, slash);
}

std::string ContainingFolder(const std::string& file_name) {
  std::string folder = ExtractFolder(file_name);
  return folder.empty() ? (file_name.size() && file_name[0] == '/' ? "/" : ".") : folder;
}

std::string TrimFileNameTail(const std::string& file_name, char ch, int count) {
  const std::string ext = ExtractFileExt(file_name);
  if (ch != '\0') {
    for (size_t i = file_name.size(); i-- > 1;)
      if (file_name[i] == ch) return file_name.substr(0, i) + ext;
    return file_name;
  }
  if (count > 0) {
    for (size_t i = file_name.size(); i-- > 1;)
      if (file_name[i] == '.') {
        // 1-based dot position p = i + 1; keep max(1, p - count - 1) chars.
        int64_t keep = std::max<int64_t>(1, static_cast<int64_t>(i) + 1 - count - 1);
        return file_name.substr(0, static_cast<size_t>(keep)) + ext;
      }
  }
  return file_name;
}
