// The lookup of the program's resource files by kind and name, in the
// table that the resources library embeds (resources/resource_file.h; every
// program that links this folder links that library through it).
#pragma once

#include <string_view>
#include <vector>

#include "resources/resource_file.h"

namespace resources {

// Every embedded file, sorted by kind and name.
std::vector<const ResourceFile*> AllResources();
// The files of one kind, sorted by name.
std::vector<const ResourceFile*> ResourcesOfKind(std::string_view kind);
// The file of that kind and name. The name may leave out the extension
// ("565" finds "565.png") when only one file of the kind has that stem; a
// full name is always matched exactly. Null when there is none.
const ResourceFile* FindResource(std::string_view kind, std::string_view name);

}  // namespace resources
