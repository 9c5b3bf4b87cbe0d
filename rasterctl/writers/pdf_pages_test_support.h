// TPdfPagesTest, the fixture of the tests of image-only PDF documents
// written from in-memory rasters: an engine of the test's own with room for
// grey and colour rasters, a temporary folder, and no document left open
// after a test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/win/common_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/pdf/pdf_writer.h"

class TPdfPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.IsValid());
    engine_.SilentMessages = true;
    engine_.RasterSettings.MaxColorMB = 128;
  }
  void TearDown() override { PdfAbort(engine_); }
  std::string File(const std::string& name) const { return tmp_.File(name); }

  TRasterEngine engine_;
  test_support::CTempFolder tmp_{"rapdf"};
};
