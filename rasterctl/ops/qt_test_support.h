// The Qt application of the tests that paint or use the clipboard: one
// QGuiApplication on the platform the test environment names (offscreen).
#pragma once

#include <QGuiApplication>

namespace ops_test {

inline void EnsureGuiApplication() {
  static int argc = 1;
  static char name[] = "rasterctl_ops_test";
  static char* argv[] = {name, nullptr};
  // Made once and kept for the life of the test program.
  if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

}  // namespace ops_test
