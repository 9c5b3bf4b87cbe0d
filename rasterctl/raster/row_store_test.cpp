#include "rasterctl/raster/row_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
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

// The rows of a large load share blocks, each row on its own 16 bytes and
// whole; the rows outlive the arena and each other in any order (the
// leak check sees a block that is not given back). A small load and a row
// larger than the load said take bytes of their own.
TEST(TRowArenaTest, LargeLoadsShareBlocksThatLiveAsLongAsTheirRows) {
  constexpr size_t kRows = 600;
  constexpr size_t kRowBytes = 7444;  // an A4 300 dpi colour row and its slack
  std::vector<std::unique_ptr<TCRow>> rows;
  {
    TRowArena arena(kRows, kRowBytes);
    for (size_t i = 0; i < kRows; ++i) {
      rows.push_back(std::make_unique<TCRow>());
      uint8_t* bytes = rows.back()->RawBlock(kRowBytes - 4, static_cast<int32_t>(i));
      ASSERT_NE(bytes, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 16, 0u);
      EXPECT_NE(rows.back()->Data.get_deleter().Block, nullptr) << i;
      std::memset(bytes, static_cast<int>(i & 0xFF), kRowBytes - 4);
    }
    // One row more than the load said still gets its bytes.
    TCRow extra;
    ASSERT_NE(extra.RawBlock(kRowBytes - 4, 0), nullptr);
    std::memset(extra.Data.get(), 1, kRowBytes);
  }
  EXPECT_EQ(rows[0]->Data.get_deleter().Block, rows[1]->Data.get_deleter().Block);
  for (size_t i = 0; i < kRows; i += 2) rows[i].reset();
  for (size_t i = 1; i < kRows; i += 2) {
    EXPECT_EQ(rows[i]->Data[kRowBytes - 5], static_cast<uint8_t>(i & 0xFF));
    EXPECT_EQ(rows[i]->Length, static_cast<int32_t>(kRowBytes - 4));
  }
  // A row given new bytes takes a block of its own.
  rows[1]->SetRaw(rows[3]->Data.get(), 100);
  EXPECT_EQ(rows[1]->Data.get_deleter().Block, nullptr);
  rows.clear();

  TRowArena small(10, kRowBytes);
  TCRow row;
  ASSERT_NE(row.RawBlock(kRowBytes - 4, 0), nullptr);
  EXPECT_EQ(row.Data.get_deleter().Block, nullptr);
}

// Coded rows stored while an arena lives share its blocks too; an arena
// inside another one gives the outer one back when it goes.
TEST(TRowArenaTest, CodedRowsTakeTheInnermostArenasBytes) {
  const Bytes grey(4000, 0x5A);
  TRowArena outer(1000, 4004);
  TCRow a;
  a.Store(nullptr, 0, grey.data(), static_cast<int32_t>(grey.size()), 0, 0, kCompPackBits,
          kRowInMemory);
  TRowBlock* const outerBlock = a.Data.get_deleter().Block;
  ASSERT_NE(outerBlock, nullptr);
  {
    TRowArena inner(1000, 4004);
    TCRow b;
    b.Store(nullptr, 0, grey.data(), static_cast<int32_t>(grey.size()), 0, 0, kCompNone,
            kRowInMemory);
    ASSERT_NE(b.Data.get_deleter().Block, nullptr);
    EXPECT_NE(b.Data.get_deleter().Block, outerBlock);
  }
  TCRow c;
  c.Store(nullptr, 0, grey.data(), static_cast<int32_t>(grey.size()), 0, 0, kCompPackBits,
          kRowInMemory);
  EXPECT_EQ(c.Data.get_deleter().Block, outerBlock);
  Bytes back(grey.size());
  ASSERT_TRUE(c.Load(back.data(), nullptr, 0, static_cast<int32_t>(back.size()), -1));
  EXPECT_EQ(back, grey);
}

// The rows of a page are made together in one block, numbered by their
// place; they are given back one by one in any order, also after moving
// between lists and beside rows made on their own (the leak check sees a
// block that is not given back, the address check a row used after its
// block went).
TEST(TCRowTest, RowsMadeTogetherLiveUntilTheLastOfThemGoes) {
  std::vector<TRowPtr> rows;
  rows.emplace_back(new TCRow);
  AppendNewRows(rows, 500);
  AppendNewRows(rows, 0);
  AppendNewRows(rows, 3);
  ASSERT_EQ(rows.size(), 504u);
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_TRUE(rows[i]);
    if (i > 0) {
      EXPECT_EQ(rows[i]->RowIndex, static_cast<int32_t>(i)) << i;
    }
    rows[i]->SetRaw(reinterpret_cast<const uint8_t*>(&i), sizeof i);
  }
  // Rows of the first set in the order of a flip, some moved to another
  // list that outlives this one.
  std::vector<TRowPtr> kept;
  for (size_t i = 1; i <= 500; i += 7) kept.push_back(std::move(rows[i]));
  for (size_t i = rows.size(); i-- > 0;) rows[i].reset();
  for (size_t k = 0; k < kept.size(); ++k) {
    size_t value = 0;
    std::memcpy(&value, kept[k]->Data.get(), sizeof value);
    EXPECT_EQ(value, 1 + 7 * k);
  }
  kept.clear();
}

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
