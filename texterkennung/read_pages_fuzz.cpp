// Fuzz entry of the recognition program's page reading: the input is an
// image file's bytes, read page by page as the program reads a page before
// Tesseract sees it. Either every page comes within the size limits, or the
// reading fails with a German reason.
#include <leptonica/allheaders.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win/fuzz_test_support.h"
#include "texterkennung/page_recognition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (QuietImageLibraries(), true);
  (void)quiet;
  std::string error;
  int pages = 0;
  const bool read = ReadPages(
      std::string_view(reinterpret_cast<const char*>(data), size),
      [&](Pix* pix) {
        test_support::FuzzCheck(pix != nullptr);
        const int64_t width = pixGetWidth(pix), height = pixGetHeight(pix);
        test_support::FuzzCheck(width >= 1 && height >= 1 && width <= kMaxPageSide &&
                                height <= kMaxPageSide && width * height <= kMaxPagePixels);
        ++pages;
        return true;
      },
      &error);
  test_support::FuzzCheck(read ? pages > 0 : !error.empty());
  return 0;
}
