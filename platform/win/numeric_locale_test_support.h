// The German locale of the C library for a test, as Qt's application object
// sets it from LANG=de_DE.UTF-8: its numbers write and read "2,5". The
// locale is compiled from the locales package's source into a private folder
// (localedef; found through LOCPATH), so the test does not depend on the
// locales the machine has generated. While the scope lasts LC_NUMERIC is
// German (with kWholeSession every category, and the C++ global locale that
// streams take, as in a German desktop session); afterwards it is what it was before.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <stdexcept>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"

namespace locale_test {

class CGermanNumbers {
 public:
  enum TScope { kNumbersOnly, kWholeSession };

  explicit CGermanNumbers(TScope scope = kNumbersOnly) : m_folder("de-locale"), m_scope(scope) {
    if (!m_folder.IsValid()) {
      ADD_FAILURE() << "no folder for the locale";
      return;
    }
    const std::string folder = m_folder.Path();
    // glibc looks the locale up under its normalised name.
    const int code = test_support::RunPeerTool(
        "localedef", "locales", {"-i", "de_DE", "-f", "UTF-8", folder + "/de_DE.utf8"},
        folder + "/localedef.log");
    if (code != 0 && code != 1) {  // 1: warnings only
      ADD_FAILURE() << "localedef de_DE failed with " << code;
      return;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    const char* before = std::setlocale(m_scope == kNumbersOnly ? LC_NUMERIC : LC_ALL, nullptr);
    m_before = before ? before : "C";
    if (m_scope == kNumbersOnly) {
      m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    } else {
      try {
        std::locale::global(std::locale("de_DE.UTF-8"));  // sets the C library's too
        m_active = true;
      } catch (const std::runtime_error&) {
        m_active = false;
      }
    }
    if (!m_active) ADD_FAILURE() << "the German locale cannot be set";
  }
  ~CGermanNumbers() {
    if (m_scope == kWholeSession) std::locale::global(std::locale::classic());
    std::setlocale(m_scope == kNumbersOnly ? LC_NUMERIC : LC_ALL, m_before.c_str());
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
  test_support::CTempFolder m_folder;
  TScope m_scope;
  std::string m_before = "C";  // the locale the scope found
  bool m_active = false;
};

}  // namespace locale_test
