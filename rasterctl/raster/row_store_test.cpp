#include "rasterctl/raster/row_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/codecs/packbits.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A row file in a private temporary folder, removed afterwards.
class RowFile {
 public:
  RowFile() : path_(tmp_.File("rows")) {
    EXPECT_TRUE(tmp_.IsValid());
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd_, 0) << path_;
  }
  ~RowFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  int64_t Append(const Bytes& b) {
    const off_t at = ::lseek(fd_, 0, SEEK_END);
    EXPECT_EQ(::write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size()));
    return at;
  }

 private:
  test_support::CTempFolder tmp_{"tcrow"};
  std::string path_;
  int fd_ = -1;
};

}  // namespace

TEST(TCRowTest, StoresAndLoadsEachCodeInMemory) {
  Bytes row(500, 255);
  row[100] = 0x0F;
  row[101] = 0;
  Bytes work(64);  // too small for every code: Store falls back to its own buffer
  for (int32_t code : {kCompBitRuns, kCompPackBits, kCompNone}) {
    TCRow r;
    r.Store(work.data(), work.size(), row.data(), 500, 77, 5, code, kRowInMemory);
    EXPECT_EQ(r.Storage, kRowInMemory);
    EXPECT_EQ(r.RowIndex, 5);
    EXPECT_EQ(r.FileOffset, 0);
    if (code != kCompNone) {
      EXPECT_LT(r.Length, 40) << code;
    }
    Bytes out(500, 1);
    ASSERT_TRUE(r.Load(out.data(), nullptr, 0, 500, -1)) << code;
    EXPECT_EQ(out, row) << code;
    // Memory-only rows have nowhere to go back to: Release keeps them.
    r.Release();
    EXPECT_EQ(r.Storage, kRowInMemory);
  }
}

TEST(TCRowTest, FileRowsLoadReleaseAndQueue) {
  RowFile file;
  const Bytes raw = {1, 2, 3, 4, 5, 6};
  Bytes packed(PackBitsBound(6));
  packed.resize(static_cast<size_t>(PackBitsEncode(packed.data(), Bytes(6, 9).data(), 6)));
  TCRow a, b, c;
  a.Store(nullptr, 0, nullptr, 6, file.Append(raw), 0, kCompNone, kRowInFile);
  b.Store(nullptr, 0, nullptr, static_cast<int32_t>(packed.size()), file.Append(packed), 1,
          kCompPackBits, kRowInFile);
  c.Store(nullptr, 0, nullptr, 6, file.Append(raw), 2, kCompNone, kRowInFile);
  Bytes out(6);
  ASSERT_TRUE(a.Load(out.data(), nullptr, 0, 6, file.fd()));
  EXPECT_EQ(out, raw);
  ASSERT_TRUE(b.Load(out.data(), nullptr, 0, 6, file.fd()));
  EXPECT_EQ(out, Bytes(6, 9));

  TCQueue q;
  q.Limit = 2;
  ASSERT_TRUE(q.Touch(&a, file.fd()));
  ASSERT_TRUE(q.Touch(&b, file.fd()));
  ASSERT_TRUE(q.Touch(&a, file.fd()));  // moves first
  ASSERT_TRUE(q.Touch(&c, file.fd()));  // b goes back to the file
  EXPECT_EQ(q.Items, (std::vector<TCRow*>{&c, &a}));
  EXPECT_EQ(b.Storage, kRowInFile);
  EXPECT_EQ(a.Storage, kRowInMemory);
  ASSERT_TRUE(a.Load(out.data(), nullptr, 0, 6, file.fd()));
  EXPECT_EQ(out, raw);
  q.ReleaseAll();
  EXPECT_EQ(a.Storage, kRowInFile);
  EXPECT_FALSE(a.Data);

  // A row past the end of the file fails instead of returning stale bytes.
  TCRow far;
  far.Store(nullptr, 0, nullptr, 6, 1 << 20, 3, kCompNone, kRowInFile);
  EXPECT_FALSE(far.Load(out.data(), nullptr, 0, 6, file.fd()));
  EXPECT_FALSE(far.LoadToMemory(file.fd()));
}
