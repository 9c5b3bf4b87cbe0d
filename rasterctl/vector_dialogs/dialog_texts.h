// Small text helpers of the editor's vector windows: the engine's UTF-8
// strings as the windows' QString and back, and the file name part of a
// path.
#pragma once

#include <QString>

#include <string>

inline QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

inline std::string S(const QString& text) {
  return text.toStdString();
}

// The name after the last "/" (the whole name when there is none).
inline std::string FileNameOnly(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
