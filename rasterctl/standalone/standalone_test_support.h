// The fixtures of the stand-alone program's tests: bilevel and grey TIFF
// files written through libtiff (one or more pages, G4 coded), and
// StandaloneTest, a fixture with a private temporary folder, an engine
// context of its own that shows no messages, and the GUI application.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/application.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/temp_folder_test_support.h"

namespace standalone_test {

// Whether pixel (x, y) of page p is black.
using TBlackPixel = std::function<bool(int32_t x, int32_t y, int32_t page)>;

// A bilevel TIFF of the pages (G4, white is 0 as scanners write it);
// false when libtiff could not write it.
inline bool WriteBilevelTiff(const std::string& path, int32_t width, int32_t height, int32_t dpi_x,
                             int32_t dpi_y, int32_t pages, const TBlackPixel& black = {}) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  std::vector<uint8_t> row(static_cast<size_t>((width + 7) / 8));
  bool ok = true;
  for (int32_t p = 0; p < pages && ok; ++p) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(dpi_x));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(dpi_y));
    if (pages > 1) {
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, p, pages);
    }
    for (int32_t y = 0; y < height && ok; ++y) {
      std::fill(row.begin(), row.end(), 0);
      if (black)
        for (int32_t x = 0; x < width; ++x)
          if (black(x, y, p)) row[static_cast<size_t>(x >> 3)] |= 0x80u >> (x & 7);
      ok = TIFFWriteScanline(tif, row.data(), y, 0) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return ok;
}

class StandaloneTest : public TEngineFolderTest {
 protected:
  void SetUp() override {
    TEngineFolderTest::SetUp();
    ui::EnsureGuiApplication();
  }
};

}  // namespace standalone_test
