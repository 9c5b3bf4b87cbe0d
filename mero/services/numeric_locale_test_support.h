// The German locale of the C library for a test, as Qt's application object
// sets it from LANG=de_DE.UTF-8: its numbers write and read "2,5". The
// locale is compiled from the locales package's source into a private folder
// (localedef; found through LOCPATH), so the test does not depend on the
// locales the machine has generated. While the scope lasts LC_NUMERIC is
// German; afterwards it is "C" again.
#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win/tool_test_support.h"

namespace locale_test {

class CGermanNumbers {
 public:
  CGermanNumbers() {
    if (!m_folder.isValid()) {
      ADD_FAILURE() << "no folder for the locale";
      return;
    }
    const std::string folder = m_folder.path().toStdString();
    // glibc looks the locale up under its normalised name.
    const int code = test_support::RunPeerTool(
        "localedef", "locales", {"-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.utf8"},
        folder + "/localedef.log");
    if (code != 0 && code != 1) {  // 1: warnings only
      ADD_FAILURE() << "localedef de_DE failed with " << code;
      return;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    if (!m_active) ADD_FAILURE() << "the German locale cannot be set";
  }
  ~CGermanNumbers() {
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
  }
  CGermanNumbers(const CGermanNumbers&) = delete;
  CGermanNumbers& operator=(const CGermanNumbers&) = delete;

  // Whether the C library now writes a decimal comma.
  bool Active() const {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    return m_active && std::string(text) == "2,5";
  }

 private:
  QTemporaryDir m_folder;
  bool m_active = false;
};

}  // namespace locale_test
