// Fuzz entry of the folder source's reading of image files into packed
// DIBs: the first byte of the input chooses the file's extension (".tif",
// ".png", ".jpg", ".bmp", ".gif", ".pgm", ".pbm", ".ppm"), the rest is the
// file, alone in the source's folder. The source is opened and its pages
// (up to 16) are described and transferred as the scan intake takes them.
// A page either fails with a German text or comes as a packed DIB of the
// size and depth its description gave: the header, the colour table and
// every row within the block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/twain/source_manager.h"
#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "platform/win/global_memory.h"

namespace {

// The block is a packed DIB of the described page.
void CheckDib(HGLOBAL dib, const TW_IMAGEINFO& info) {
  const size_t size = GlobalSize(dib);
  test_support::FuzzCheck(size >= sizeof(BITMAPINFOHEADER));
  const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
  test_support::FuzzCheck(bytes != nullptr);
  BITMAPINFOHEADER header;
  std::memcpy(&header, bytes, sizeof header);
  GlobalUnlock(dib);
  test_support::FuzzCheck(header.biSize == sizeof(BITMAPINFOHEADER));
  test_support::FuzzCheck(header.biWidth == info.ImageWidth);
  test_support::FuzzCheck(header.biHeight == info.ImageLength);
  test_support::FuzzCheck(header.biBitCount == info.BitsPerPixel);
  const uint64_t colours = header.biBitCount == 1 ? 2 : header.biBitCount == 8 ? 256 : 0;
  const uint64_t row = (uint64_t(header.biWidth) * header.biBitCount + 31) / 32 * 4;
  test_support::FuzzCheck(size >= sizeof(BITMAPINFOHEADER) + colours * 4 +
                                      row * static_cast<uint64_t>(header.biHeight));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test_support::CTempFolder folder("folder-source-fuzz");
  if (!folder.IsValid() || size == 0) return 0;
  static const char* const kExtensions[] = {".tif", ".png", ".jpg", ".bmp",
                                            ".gif", ".pgm", ".pbm", ".ppm"};
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path(), ec))
    std::filesystem::remove(entry.path(), ec);
  const std::string file = folder.File(std::string("seite") + kExtensions[data[0] % 8]);
  if (!test_support::WriteBinaryFile(file, data + 1, size - 1)) return 0;

  std::unique_ptr<CTwainSource> source = MakeFolderSource(folder.Path());
  std::string error;
  test_support::FuzzCheck(source->Open(&error));
  for (int page = 0; page < 16; ++page) {
    TW_IMAGEINFO info{};
    bool no_page = false;
    error.clear();
    if (!source->PreparePage(&info, &no_page, &error)) {
      if (no_page) break;
      test_support::FuzzCheck(!error.empty());
      continue;
    }
    test_support::FuzzCheck(info.ImageWidth > 0 && info.ImageLength > 0);
    test_support::FuzzCheck(info.BitsPerPixel == 1 || info.BitsPerPixel == 8 ||
                            info.BitsPerPixel == 24);
    HGLOBAL dib = source->TransferPage(&error);
    if (!dib) {
      test_support::FuzzCheck(!error.empty());
      continue;
    }
    CheckDib(dib, info);
    GlobalFree(dib);
  }
  source->Close();
  return 0;
}
