// A caller of the conversion library as another program would be one: it
// loads libzevv.so from its own folder and writes one PDF of the pages it
// is given, through ZEV_PDF_Init, ZEV_PDF_Add and ZEV_PDF_Done. The PDF
// benchmark times it as a whole process beside tiff2pdf.
//
//   zevv_pdf out.pdf page1.tif [page2.tif ...]
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "convert/zevv_exports.h"
#include "platform/com/access_string.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zevv_pdf out.pdf page.tif ...\n");
    return 2;
  }
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  std::string folder(self, static_cast<size_t>(n));
  folder.erase(folder.rfind('/') + 1);
  void* library = dlopen((folder + kZevvLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  const auto init = reinterpret_cast<TZEV_PDF_Init>(dlsym(library, ZevvExportName(5)));
  const auto add = reinterpret_cast<TZEV_PDF_Add>(dlsym(library, ZevvExportName(6)));
  const auto done = reinterpret_cast<TZEV_PDF_Done>(dlsym(library, ZevvExportName(7)));
  if (!init || !add || !done) return 1;
  if (init(argv[1]) != 1) return 1;
  for (int i = 2; i < argc; ++i)
    if (add(argv[i], kZevAccessString) != 1) {
      std::fprintf(stderr, "%s: not added\n", argv[i]);
      done();
      return 1;
    }
  return done() == 1 ? 0 : 1;
}
