// What the tests of the key store share: a fresh store folder per test and
// small helpers around the calls.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/registry/registry.h"

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/mero-reg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    folder_ = base_ + "/registry";
    RegSetStoreFolder(folder_.c_str());
  }

  void TearDown() override {
    RegSetStoreFolder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  std::string FileOf(const char* root) const { return folder_ + "/" + root + ".txt"; }

  std::string base_;
  std::string folder_;
};

inline LONG SetText(HKEY key, const char* name, const std::string& text, DWORD type = REG_SZ) {
  return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
}

inline LONG SetDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

// The value's bytes (with type) or the error code of the query.
inline LONG GetValue(HKEY key, const char* name, std::string* data, DWORD* type = nullptr) {
  DWORD size = 0;
  DWORD t = 0;
  LONG rc = RegQueryValueEx(key, name, nullptr, &t, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  data->assign(size, '\0');
  rc = RegQueryValueEx(key, name, nullptr, &t, reinterpret_cast<BYTE*>(data->data()), &size);
  data->resize(size);
  if (type) *type = t;
  return rc;
}

// A text value without its terminating zero; "<error N>" when it cannot be
// read.
inline std::string GetText(HKEY key, const char* name) {
  std::string data;
  const LONG rc = GetValue(key, name, &data);
  if (rc != ERROR_SUCCESS) return "<error " + std::to_string(rc) + ">";
  if (!data.empty() && data.back() == '\0') data.pop_back();
  return data;
}

inline HKEY CreateKey(HKEY parent, const char* path, REGSAM access = KEY_ALL_ACCESS) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS)
      << path;
  return key;
}
