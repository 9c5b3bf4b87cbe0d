// TPdfPagesTest, the fixture of the tests of image-only PDF documents
// written from in-memory rasters: an engine of the test's own with room for
// grey and colour rasters, a temporary folder, and no document left open
// after a test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/pdf/pdf_writer.h"

class TPdfPagesTest : public TEngineFolderTest {
 protected:
  void TearDown() override { PdfAbort(engine_); }
};
