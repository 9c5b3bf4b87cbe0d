/*
 * Looks up entries in the constant table detail::kFiles by kind and name; the results point into
 * that table, so callers must not free them.
 */
#include "platform/ui/resource_data.h"

namespace resources {

namespace {

// Cuts at the last dot: "a.tar.gz" gives "a.tar". A dot before the last slash belongs to a folder,
// so "v1.2/readme" stays whole.
std::string_view Stem(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return name;
  return name.substr(0, dot);
}

}  // namespace

std::vector<const ResourceFile*> AllResources() {
  std::vector<const ResourceFile*> files;
  files.reserve(static_cast<std::size_t>(detail::kFileCount));
  for (int i = 0; i < detail::kFileCount; ++i) files.push_back(&detail::kFiles[i]);
  return files;
}

std::vector<const ResourceFile*> ResourcesOfKind(std::string_view kind) {
  std::vector<const ResourceFile*> files;
  for (int i = 0; i < detail::kFileCount; ++i)
    if (kind == detail::kFiles[i].kind) files.push_back(&detail::kFiles[i]);
  return files;
}

const ResourceFile* FindResource(std::string_view kind, std::string_view name) {
  const ResourceFile* byStem = nullptr;
  int stemMatches = 0;
  for (int i = 0; i < detail::kFileCount; ++i) {
    const ResourceFile& file = detail::kFiles[i];
    if (kind != file.kind) continue;
    // A full match wins at once, even after stem matches.
    if (name == file.name) return &file;
    if (Stem(file.name) == name) {
      byStem = &file;
      ++stemMatches;
    }
  }
  // With "logo.bmp" and "logo.png" of one kind, "logo" is ambiguous and gives null.
  return stemMatches == 1 ? byStem : nullptr;
}

}  // namespace resources
