// What the checks over the whole tree share: the folders that hold product
// sources, the tree they run over (MERO_SOURCE_DIR, set by the build), and
// which files there are product sources (not tests, test helpers or fuzz
// entries). Plain C++ (no GoogleTest).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

// The folders that hold product sources.
inline const char* const kProductRoots[] = {"platform",  "resources", "texterkennung", "mero",
                                            "rasterctl", "convert",   "uninstall"};

// The source tree; empty when MERO_SOURCE_DIR is not set.
inline std::filesystem::path SourceDir() {
  const char* dir = std::getenv("MERO_SOURCE_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

// A .cpp or .h that is no test, test helper or fuzz entry.
inline bool IsProductSource(const std::filesystem::path& file) {
  const std::string name = file.filename().string();
  const std::string ext = file.extension().string();
  if (ext != ".cpp" && ext != ".h") return false;
  for (const std::string suffix :
       {"_test.cpp", "_test_support.cpp", "_test_support.h", "_fuzz.cpp"})
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), std::string::npos, suffix) == 0)
      return false;
  return true;
}

}  // namespace test_support
