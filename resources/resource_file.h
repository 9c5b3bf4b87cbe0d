// The table of the program's resource files, which this library embeds at
// build time: every data file below resources/ is one entry (generated from
// the files by embed_resources.cmake), its kind the folder it lies in
// ("dialogs", "menus", "bitmaps", ...) and its name the path below that
// folder ("fehler_fenster.rc", "565.png"). The bytes stay valid for the
// whole run and are followed by a 0 byte (not counted in the size), so text
// files can be read as C strings. The library holds data only; the lookup
// by kind and name is platform/ui/resource_data.h.
#pragma once

#include <cstddef>
#include <string_view>

namespace resources {

struct ResourceFile {
  const char* kind;
  const char* name;
  const unsigned char* data;
  std::size_t size;

  std::string_view Text() const { return {reinterpret_cast<const char*>(data), size}; }
};

namespace detail {
extern const ResourceFile kFiles[];
extern const int kFileCount;
}  // namespace detail

}  // namespace resources
