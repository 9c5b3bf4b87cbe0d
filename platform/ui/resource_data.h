// The program's resource files, embedded at build time: every data file
// below resources/ is one entry of the table that the resources library
// defines (detail::kFiles, generated; every program that links this folder
// links that library too), its kind the folder it lies in ("dialogs",
// "menus", "bitmaps", ...) and its name the path below that folder
// ("fehler_fenster.rc", "565.png"). The bytes stay valid for the whole run
// and are followed by a 0 byte (not counted in the size), so text files can
// be read as C strings.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace resources {

struct ResourceFile {
  const char* kind;
  const char* name;
  const unsigned char* data;
  std::size_t size;

  std::string_view Text() const { return {reinterpret_cast<const char*>(data), size}; }
};

// Every embedded file, sorted by kind and name.
std::vector<const ResourceFile*> AllResources();
// The files of one kind, sorted by name.
std::vector<const ResourceFile*> ResourcesOfKind(std::string_view kind);
// The file of that kind and name. The name may leave out the extension
// ("565" finds "565.png") when only one file of the kind has that stem; a
// full name is always matched exactly. Null when there is none.
const ResourceFile* FindResource(std::string_view kind, std::string_view name);

namespace detail {
extern const ResourceFile kFiles[];
extern const int kFileCount;
}  // namespace detail

}  // namespace resources
