#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "rasterctl/pdf/pdf_document.h"
#include "rasterctl/pdf/pdf_test_support.h"

namespace {

using namespace pdf_test;

TEST_F(PdfReaderTest, Scratch) {
  const char* files = std::getenv("SCRATCH_PDFS");
  if (!files) GTEST_SKIP();
  std::string all = files;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find(',', at);
    if (end == std::string::npos) end = all.size();
    const std::string f = all.substr(at, end - at);
    at = end + 1;
    const int n = Open(f);
    const int r = n > 0 ? list_->LoadPage(0) : -99;
    std::printf("%s: pages %d load %d size %dx%d bits %d dpi %.2f images %zu\n", f.c_str(), n, r,
                list_->PageWidth, list_->PageHeight, list_->PageBits, list_->PageScale * 72,
                list_->Draws.size());
    if (r < 0) continue;
    const TRgbPage mine = PageRgb(*list_);
    const TRgbPage peer = PdftoppmPage(f, mine.Width, mine.Height);
    const TRgbPage gs = GhostscriptPage(f, list_->PageScale * 72);
    std::printf("  pdftoppm worst %d near %d, gs worst %d (gs %dx%d)\n",
                WorstDifference(mine, peer),
                WorstNearDifference(mine, list_->PageBits == 1 ? Threshold(peer) : peer),
                WorstDifference(mine, gs), gs.Width, gs.Height);
    if (std::getenv("SCRATCH_DUMP")) {
      FILE* o = std::fopen((f + ".mine.ppm").c_str(), "wb");
      std::fprintf(o, "P6\n%d %d\n255\n", mine.Width, mine.Height);
      std::fwrite(mine.Pixels.data(), 1, mine.Pixels.size(), o);
      std::fclose(o);
    }
  }
}

}  // namespace
