// Fuzz entry of the PDF reader: the input is a PDF file; every page it
// names is loaded and composed.
#include "rasterctl/pdf/pdf_document.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/temp_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string name;
  if (!TempFileName(name)) return 0;
  if (FILE* f = std::fopen(name.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  TRasterEngine engine;
  engine.SilentMessages = true;
  {
    TPDFList list(engine, name);
    const int32_t pages = PdfTokenize(list, nullptr, 0, true);
    for (int32_t i = 0; i < pages && i < 4; ++i) {
      if (list.LoadPage(i) >= 0) {
        const int64_t bytes = list.PageRowBytes() * list.PageHeight;
        if (static_cast<int64_t>(list.PagePixels.size()) < bytes) __builtin_trap();
      }
    }
  }
  unlink(name.c_str());
  return 0;
}
