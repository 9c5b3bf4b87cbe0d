// Fuzz entry of the TIFF directory reader and copier as the TIFF saving uses
// them on an existing file: the input is taken as that file, and a small
// page is appended to it and, in a fresh copy, put in place of its first
// page. A save that succeeds leaves a TIFF with one page more, or as many
// pages when a page was replaced; a failed one leaves no backup or copy
// behind.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/tiff_page_writer.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

// The file still holds the input.
bool Unchanged(const std::string& path, const uint8_t* data, size_t size) {
  const std::vector<uint8_t> now = test_support::ReadBinaryFile(path);
  return now.size() == size && std::equal(now.begin(), now.end(), data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test_support::CTempFolder folder("tiff-saving-fuzz");
  static TRasterEngine engine;
  if (!folder.IsValid()) return 0;
  const std::string path = folder.File("seiten.tif");
  static const std::unique_ptr<TCRaster> page = [] {
    std::unique_ptr<TCRaster> r = TCRaster::CreateBlank(engine, 24, 8, 1, 200, 0);
    return r;
  }();
  test_support::FuzzCheck(page->FStatus == 2);
  TTiffSaveState& state = TiffSaveState(engine);

  // Appended at the end.
  if (!test_support::WriteBinaryFile(path, data, size)) return 0;
  const int32_t before = TiffImageCount(engine, path);
  page->SetFileName(folder.File("anderswo.tif"));
  state.TiffTargetPage = kTiffAppendPage;
  // A file whose directories overlap is refused; every other one has one
  // page more.
  const int32_t appended = AppendTiffPage(*page, path, kCompG4, nullptr, true);
  if (appended == 1) test_support::FuzzCheck(TiffImageCount(engine, path) == before + 1);
  if (appended == kRasterUnusualTiff) test_support::FuzzCheck(Unchanged(path, data, size));
  test_support::FuzzCheck(!std::filesystem::exists(TiffBackupName(path)));

  // In place of the first page.
  if (!test_support::WriteBinaryFile(path, data, size)) return 0;
  page->SetFileName(path);
  page->FInfo->FImageNumber = 0;
  state.TiffTargetPage = 0;
  const int32_t replaced = ReplaceTiffPage(*page, path, kCompG4, nullptr);
  if (replaced == 1) test_support::FuzzCheck(TiffImageCount(engine, path) == before);
  if (replaced != 1) test_support::FuzzCheck(Unchanged(path, data, size));
  test_support::FuzzCheck(!std::filesystem::exists(TiffBackupName(path)));
  state.TiffTargetPage = kTiffNewFile;
  ::unlink(path.c_str());
  return 0;
}
