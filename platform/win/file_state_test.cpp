// The state of a file on disk: as written, as read, and after another
// writer.
#include "platform/win/file_state.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/safe_file.h"

// The state of a file as written and as read: equal while nobody else
// writes, different after another writer replaced or changed it.
TEST(FileState, TellsAnotherWriter) {
  test_support::CTempFolder tmp("file_state_test");
  ASSERT_TRUE(tmp.IsValid());
  const auto Path = [&tmp](const std::string& name) { return tmp.File(name); };
  const std::string file = Path("Ordner.inf");
  CFileState missing;
  ASSERT_TRUE(GetFileState(file, missing));
  EXPECT_FALSE(missing.exists);
  CFileState written;
  ASSERT_TRUE(WriteFileAtomically(file, "eins", written));
  EXPECT_TRUE(written.exists);
  EXPECT_EQ(written.size, 4);
  CFileState now;
  ASSERT_TRUE(GetFileState(file, now));
  EXPECT_EQ(now, written);
  std::string bytes;
  CFileState read;
  ASSERT_TRUE(ReadFileWithState(file, bytes, read));
  EXPECT_EQ(bytes, "eins");
  EXPECT_EQ(read, written);
  // Replaced with the same size: a new inode.
  ASSERT_TRUE(WriteFileAtomically(file, "zwei"));
  ASSERT_TRUE(GetFileState(file, now));
  EXPECT_NE(now, written);
  // Changed in place: another time or size.
  const CFileState replaced = now;
  ASSERT_TRUE(test_support::WriteBinaryFile(file, "dreier", 6));
  ASSERT_TRUE(GetFileState(file, now));
  EXPECT_NE(now, replaced);
  EXPECT_EQ(now.inode, replaced.inode);
  EXPECT_FALSE(ReadFileWithState(Path("fehlt"), bytes, read));
}
