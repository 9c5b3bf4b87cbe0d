// The public tools that the comparison tests run (ImageMagick, libtiff's
// and poppler's tools, qpdf, img2pdf, ghostscript, netpbm): they are listed
// in tools/packages.txt, so a missing one is a broken set-up. A test that
// needs one fails with the tool's name instead of passing without the
// comparison.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "platform/win/common_test_support.h"

namespace test_support {

// True when every tool is installed; otherwise a failure of the running
// test that names the missing ones, and false.
inline bool RequireTools(std::initializer_list<const char*> tools) {
  std::string missing;
  for (const char* tool : tools)
    if (!ToolOnPath(tool)) missing += (missing.empty() ? "" : ", ") + std::string(tool);
  if (missing.empty()) return true;
  ADD_FAILURE() << "not installed: " << missing << " (tools/packages.txt; tools/setup test)";
  return false;
}

}  // namespace test_support
