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
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "convert/zevv_exports.h"
#include "convert/zevv_library_test_support.h"
#include "platform/com/access_string.h"
#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "platform/win/global_memory.h"

namespace {

std::string LibraryPath() {
  if (const char* path = std::getenv("MERO_ZEVV_LIBRARY")) return path;
#ifdef MERO_ZEVV_LIBRARY_PATH
  return MERO_ZEVV_LIBRARY_PATH;
#else
  return {};
#endif
}

const zevv_test::TZevv& Exports() {
  static const zevv_test::TZevv exports = [] {
    const std::string path = LibraryPath();
    test_support::FuzzCheck(!path.empty() && path[0] == '/');
    zevv_test::TZevv e = zevv_test::LoadZevv(path);
    test_support::FuzzCheck(e.Handle != nullptr);
    test_support::FuzzCheck(e.FileToDIB && e.DIBToFile && e.PdfInit && e.PdfAdd && e.PdfDone &&
                            e.RasterSizeQM && e.FilterHDIBGray && e.DIBIsGray && e.DIBBitCount &&
                            e.FileImageCount);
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

void ThroughTheBitmapExports(const zevv_test::TZevv& e, HGLOBAL dib, const std::string& tiff) {
  const int grey = e.DIBIsGray(dib);
  test_support::FuzzCheck(grey == 0 || grey == -1);  // -1 is true
  const int bits = e.DIBBitCount(dib);
  e.FilterHDIBGray(dib, "FilterFein");
  e.DIBToFile(tiff.c_str(), bits == 1 ? "g4" : "lzw", kZevAccessString, dib);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test_support::CTempFolder folder("zevv-exports-fuzz");
  if (!folder.IsValid() || size == 0) return 0;
  const zevv_test::TZevv& e = Exports();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), ec))
    std::filesystem::remove(entry.path(), ec);
  const std::string written = folder.File("zurueck.tif");

  if (data[0] < 8) {
    static const char* const kExtensions[] = {".tif", ".pdf", ".bmp", ".pcx",
                                              ".gif", ".jpg", ".png", ".jb2"};
    const std::string file = folder.File(std::string("seite") + kExtensions[data[0]]);
    if (!test_support::WriteBinaryFile(file, data + 1, size - 1)) return 0;
    e.FileImageCount(file.c_str());
    e.RasterSizeQM(file.c_str(), false, 300);
    HGLOBAL dib = nullptr;
    if (e.FileToDIB(file.c_str(), kZevAccessString, &dib) == 1) {
      test_support::FuzzCheck(dib != nullptr);
      CheckMadeDib(dib);
      ThroughTheBitmapExports(e, dib, written);
      GlobalFree(dib);
    }
    const std::string pdf = folder.File("seiten.pdf");
    if (e.PdfInit(pdf.c_str()) == 1) {
      e.PdfAdd(file.c_str(), kZevAccessString);
      e.PdfDone();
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
