#include "rasterctl/core/file_names.h"

#include <gtest/gtest.h>

#include "rasterctl/core/temp_folder_test_support.h"

namespace {

TEST_F(RasterFilesTest, NameHelpers) {
  EXPECT_EQ(TrimFileNameTail("scan_0003.tif", '_', 0), "scan.tif");
  EXPECT_EQ(TrimFileNameTail("scan0003.tif", '\0', 4), "scan.tif");
  EXPECT_EQ(TrimFileNameTail("plain.tif", '_', 0), "plain.tif");
  EXPECT_EQ(TrimFileNameTail("ab.tif", '\0', 9), "a.tif");
  EXPECT_EQ(StripLast4("a.tif"), "a");
  EXPECT_EQ(StripLast4(".tif"), "");
  EXPECT_TRUE(IsRasterExtension(".TIF"));
  EXPECT_FALSE(IsRasterExtension(".txt"));
  EXPECT_TRUE(ProposeTifForExtension(".Pdf"));
  EXPECT_FALSE(ProposeTifForExtension(".tif"));
  EXPECT_EQ(ExtractFolder("/a/b/c.tif"), "/a/b");
  EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
}

TEST_F(RasterFilesTest, PdfCompanion) {
  Write("plan.pdf.tif", "t");
  EXPECT_FALSE(IsPdfCompanionTif(Path("plan.pdf.tif")));
  EXPECT_TRUE(PdfCompanionTifExists(Path("plan.pdf")));
  EXPECT_FALSE(PdfCompanionTifExists(Path("plan.tif")));
  Write("plan.pdf", "p");
  EXPECT_TRUE(IsPdfCompanionTif(Path("plan.pdf.tif")));
}

}  // namespace
