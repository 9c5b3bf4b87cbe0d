// A whole file read into memory of its own.
#include "platform/win/file_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/win_error.h"

// Files of every size come back byte for byte: empty, small, and large
// enough for huge pages (on a boundary of one or not).
TEST(FileBytes, ReadsTheWholeFile) {
  test_support::CTempFolder tmp("file_bytes_test");
  ASSERT_TRUE(tmp.IsValid());
  for (const size_t size : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(70000),
                            CFileBytes::kHugeFromBytes, CFileBytes::kHugePageBytes + 3}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
    const std::string file = tmp.File("f" + std::to_string(size));
    ASSERT_TRUE(test_support::WriteBinaryFile(file, bytes.data(), bytes.size()));
    CFileBytes read;
    ASSERT_TRUE(read.Read(file));
    EXPECT_EQ(read.Size(), size);
    EXPECT_TRUE(read.View() == bytes);
    // Moved, the bytes go along.
    CFileBytes moved = std::move(read);
    EXPECT_TRUE(moved.View() == bytes);
    EXPECT_TRUE(read.Empty());
  }
}

// A file that tells no size is read to its end; a missing file and a
// folder give FALSE with the last error.
TEST(FileBytes, ReadsToTheEndAndReportsFailures) {
  CFileBytes status;
  ASSERT_TRUE(status.Read("/proc/self/status"));
  EXPECT_NE(status.View().find("Name:"), std::string_view::npos);
  test_support::CTempFolder tmp("file_bytes_test");
  ASSERT_TRUE(tmp.IsValid());
  CFileBytes missing;
  SetLastError(0);
  EXPECT_FALSE(missing.Read(tmp.File("fehlt.txt")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(missing.Empty());
  EXPECT_FALSE(missing.Read(tmp.Path()));
  EXPECT_NE(GetLastError(), 0u);
}
