// A caller of the conversion library as another program would be one, for
// the benchmark's whole-process comparisons: it loads libzevv.so from its
// own folder and
//   zevv_call g4 in.tif out.tif      reads the file into a bitmap
//                                    (ZEVFileToDIB) and writes it as a
//                                    Group 4 TIFF (ZEVDIBToFile "g4");
//   zevv_call headers file...        asks the area (ZEVRasterSizeQM) and
//                                    the image count (ZEVFileImageCount)
//                                    of each file and prints their sums:
//                                    "<square metres> <images>".
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "convert/zevv_exports.h"
#include "platform/com/access_string.h"

namespace {

void* LoadLibraryBesideProgram() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return nullptr;
  std::string folder(self, static_cast<size_t>(n));
  folder.erase(folder.rfind('/') + 1);
  void* library = dlopen((folder + kZevvLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) std::fprintf(stderr, "%s\n", dlerror());
  return library;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zevv_call g4 in.tif out.tif | zevv_call headers file ...\n");
    return 2;
  }
  void* library = LoadLibraryBesideProgram();
  if (!library) return 1;
  const std::string mode = argv[1];
  if (mode == "g4" && argc == 4) {
    const auto to_dib = reinterpret_cast<TZEVFileToDIB>(dlsym(library, ZevvExportName(1)));
    const auto to_file = reinterpret_cast<TZEVDIBToFile>(dlsym(library, ZevvExportName(2)));
    if (!to_dib || !to_file) return 1;
    HGLOBAL dib = nullptr;
    // The bitmap goes with the process.
    return to_dib(argv[2], kZevAccessString, &dib) == 1 &&
                   to_file(argv[3], "g4", kZevAccessString, dib) == 1
               ? 0
               : 1;
  }
  if (mode == "headers") {
    const auto area = reinterpret_cast<TZEVRasterSizeQM>(dlsym(library, ZevvExportName(8)));
    const auto count = reinterpret_cast<TZEVFileImageCount>(dlsym(library, ZevvExportName(12)));
    if (!area || !count) return 1;
    double square_metres = 0;
    long images = 0;
    for (int i = 2; i < argc; ++i) {
      const double a = area(argv[i], false, 200);
      const int c = count(argv[i]);
      if (a <= 0 || c <= 0) {
        std::fprintf(stderr, "%s: no area or image count\n", argv[i]);
        return 1;
      }
      square_metres += a;
      images += c;
    }
    std::printf("%.6f %ld\n", square_metres, images);
    return 0;
  }
  std::fprintf(stderr, "zevv_call: unknown call %s\n", argv[1]);
  return 2;
}
