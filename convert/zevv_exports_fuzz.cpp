// Fuzz entry of the conversion library as its callers reach it: libzevv.so
// loaded with dlopen (MERO_ZEVV_LIBRARY, or the build's library when the
// fuzzing program was built with its path) and called through its exports.
// The first byte of the input chooses what the rest is:
//   0 to 7   a file with the extension ".tif", ".pdf", ".bmp", ".pcx",
//            ".gif", ".jpg", ".png" or ".jb2": it is counted
//            (ZEVFileImageCount), measured (ZEVRasterSizeQM), read into a
//            bitmap (ZEVFileToDIB, whose bitmap goes through the bitmap
//            exports and is written back as G4 TIFF by ZEVDIBToFile) and
//            put into a PDF (ZEV_PDF_Init, ZEV_PDF_Add, ZEV_PDF_Done);
//   8 and up a packed bitmap in a global block, given to ZEVDIBIsGray,
//            ZEVDIBBitCount, ZEVFilterHDIBGray and ZEVDIBToFile.
// Every call answers with a result (a failure as a status, never a crash or
// a hang), and a bitmap the library made is a packed bitmap of a sound
// header within its block.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "convert/zevv_exports.h"
#include "platform/com/access_string.h"
#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "platform/win/global_memory.h"

namespace {

struct TExports {
  TZEVFileToDIB file_to_dib = nullptr;
  TZEVDIBToFile dib_to_file = nullptr;
  TZEV_PDF_Init pdf_init = nullptr;
  TZEV_PDF_Add pdf_add = nullptr;
  TZEV_PDF_Done pdf_done = nullptr;
  TZEVRasterSizeQM raster_size_qm = nullptr;
  TZEVFilterHDIBGray filter_grey = nullptr;
  TZEVDIBIsGray dib_is_grey = nullptr;
  TZEVDIBBitCount dib_bit_count = nullptr;
  TZEVFileImageCount file_image_count = nullptr;
};

std::string LibraryPath() {
  if (const char* path = std::getenv("MERO_ZEVV_LIBRARY")) return path;
#ifdef MERO_ZEVV_LIBRARY_PATH
  return MERO_ZEVV_LIBRARY_PATH;
#else
  return {};
#endif
}

const TExports& Exports() {
  static const TExports exports = [] {
    TExports e;
    const std::string path = LibraryPath();
    test_support::FuzzCheck(!path.empty() && path[0] == '/');
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    test_support::FuzzCheck(handle != nullptr);
    auto bind = [handle](int ordinal) {
      void* symbol = dlsym(handle, ZevvExportName(ordinal));
      test_support::FuzzCheck(symbol != nullptr);
      return symbol;
    };
    e.file_to_dib = reinterpret_cast<TZEVFileToDIB>(bind(1));
    e.dib_to_file = reinterpret_cast<TZEVDIBToFile>(bind(2));
    e.pdf_init = reinterpret_cast<TZEV_PDF_Init>(bind(5));
    e.pdf_add = reinterpret_cast<TZEV_PDF_Add>(bind(6));
    e.pdf_done = reinterpret_cast<TZEV_PDF_Done>(bind(7));
    e.raster_size_qm = reinterpret_cast<TZEVRasterSizeQM>(bind(8));
    e.filter_grey = reinterpret_cast<TZEVFilterHDIBGray>(bind(9));
    e.dib_is_grey = reinterpret_cast<TZEVDIBIsGray>(bind(10));
    e.dib_bit_count = reinterpret_cast<TZEVDIBBitCount>(bind(11));
    e.file_image_count = reinterpret_cast<TZEVFileImageCount>(bind(12));
    return e;
  }();
  return exports;
}

// A bitmap the library handed out: a packed bitmap whose header, colour
// table and rows lie within the block.
void CheckMadeDib(HGLOBAL dib) {
  const size_t size = GlobalSize(dib);
  test_support::FuzzCheck(size >= sizeof(BITMAPINFOHEADER));
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
  test_support::FuzzCheck(bytes != nullptr);
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes, sizeof header);
  GlobalUnlock(dib);
  test_support::FuzzCheck(header.biWidth > 0 && header.biHeight != 0);
  const uint64_t bits = header.biBitCount;
  test_support::FuzzCheck(bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32);
  const uint64_t colours =
      bits > 8 ? 0 : (header.biClrUsed != 0 ? header.biClrUsed : uint64_t{1} << bits);
  const uint64_t row = (uint64_t(header.biWidth) * bits + 31) / 32 * 4;
  const uint64_t height = header.biHeight < 0 ? 0 - int64_t{header.biHeight} : header.biHeight;
  test_support::FuzzCheck(size >= header.biSize + colours * 4 + row * height);
}

void ThroughTheBitmapExports(const TExports& e, HGLOBAL dib, const std::string& tiff) {
  const int grey = e.dib_is_grey(dib);
  test_support::FuzzCheck(grey == 0 || grey == -1);  // -1 is true
  const int bits = e.dib_bit_count(dib);
  e.filter_grey(dib, "FilterFein");
  e.dib_to_file(tiff.c_str(), bits == 1 ? "g4" : "lzw", kZevAccessString, dib);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test_support::CTempFolder folder("zevv-exports-fuzz");
  if (!folder.IsValid() || size == 0) return 0;
  const TExports& e = Exports();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), ec))
    std::filesystem::remove(entry.path(), ec);
  const std::string written = folder.File("zurueck.tif");

  if (data[0] < 8) {
    static const char* const kExtensions[] = {".tif", ".pdf", ".bmp", ".pcx",
                                              ".gif", ".jpg", ".png", ".jb2"};
    const std::string file = folder.File(std::string("seite") + kExtensions[data[0]]);
    if (!test_support::WriteBinaryFile(file, data + 1, size - 1)) return 0;
    e.file_image_count(file.c_str());
    e.raster_size_qm(file.c_str(), false, 300);
    HGLOBAL dib = nullptr;
    if (e.file_to_dib(file.c_str(), kZevAccessString, &dib) == 1) {
      test_support::FuzzCheck(dib != nullptr);
      CheckMadeDib(dib);
      ThroughTheBitmapExports(e, dib, written);
      GlobalFree(dib);
    }
    const std::string pdf = folder.File("seiten.pdf");
    if (e.pdf_init(pdf.c_str()) == 1) {
      e.pdf_add(file.c_str(), kZevAccessString);
      e.pdf_done();
    }
    return 0;
  }

  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, size - 1);
  if (!dib) return 0;
  if (size > 1) {
    void* block = GlobalLock(dib);
    std::memcpy(block, data + 1, size - 1);
    GlobalUnlock(dib);
  }
  ThroughTheBitmapExports(e, dib, written);
  GlobalFree(dib);
  return 0;
}
