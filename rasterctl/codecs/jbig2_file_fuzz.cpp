// Fuzz entry of the JBIG2 binding as the raster reader uses it for a .jb2
// file: the input is the file (its header, then the segments in sequential
// or random-access order). A page that comes out has a size, a block of
// exactly its rows and the status of a whole or a damaged page.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/global_memory.h"
#include "rasterctl/codecs/jbig2_binding.h"
#include "rasterctl/core/raster_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = test_support::TempBase() + "/mero-jbig2-file-fuzz-" +
                                  std::to_string(static_cast<long>(getpid())) + ".jb2";
  if (!test_support::WriteBinaryFile(path, data, size)) return 0;
  Jbig2PageRecord page;
  int32_t status = 0;
  HGLOBAL block = DecompressJB2(path.c_str(), &page, 1, &status);
  std::remove(path.c_str());
  if (status != 1 && status != kRowDataError) std::abort();
  if (!block) return 0;
  if (page.Width <= 0 || page.Height <= 0) std::abort();
  const size_t row_bytes = (static_cast<size_t>(page.Width) + 7) / 8;
  if (GlobalSize(block) != row_bytes * static_cast<size_t>(page.Height)) std::abort();
  GlobalFree(block);
  return 0;
}
