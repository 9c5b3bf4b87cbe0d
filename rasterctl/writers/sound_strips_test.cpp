#include "rasterctl/writers/sound_strips.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/writers/pdf_pages.h"
#include "rasterctl/writers/pdf_pages_test_support.h"

namespace {

class SoundStripsTest : public TPdfPagesTest {
 protected:
  void SetUp() override {
    TPdfPagesTest::SetUp();
    // The list of this test's own, in its folder.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    had_cache_ = cache != nullptr;
    if (cache) cache_ = cache;
    setenv("XDG_CACHE_HOME", File("cache").c_str(), 1);
    ForgetLoadedSoundStrips();
  }
  void TearDown() override {
    ForgetLoadedSoundStrips();
    if (had_cache_)
      setenv("XDG_CACHE_HOME", cache_.c_str(), 1);
    else
      unsetenv("XDG_CACHE_HOME");
    TPdfPagesTest::TearDown();
  }
  bool had_cache_ = false;
  std::string cache_;
  static TStripStamp StampOfFile(const std::string& path) {
    TStripStamp stamp;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    EXPECT_TRUE(StripStampOf(fd, 8, 100, 2480, 3508, stamp));
    ::close(fd);
    return stamp;
  }
  static long long KeptBytes() {
    struct stat st {};
    return ::stat(SoundStripsFile().c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  }
};

// A dense A4 300 dpi page of close 6-point letters and specks, in one G4
// strip (about 100 kB and more); its strip's place in the file.
void WriteDensePage(const std::string& path, uint64_t& StripOffset, uint64_t& StripBytes) {
  const int w = 2480, h = 3508;
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
  std::mt19937 rng(11);
  const size_t stride = (w + 7) / 8;
  std::vector<uint8_t> page(stride * h, 0);
  const auto ink = [&](int x, int y) {
    page[stride * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] |=
        static_cast<uint8_t>(0x80 >> (x % 8));
  };
  for (int y0 = 150; y0 + 30 < h - 150; y0 += 34)
    for (int x0 = 150; x0 + 20 < w - 150; x0 += 13) {
      const unsigned shape = rng();
      for (int k = 0; k < 25; ++k) {
        if (shape & 1) ink(x0 + k / 3, y0 + k);    // a slanted stroke
        if (shape & 2) ink(x0 + 8, y0 + k);        // an upright one
        if (shape & 4) ink(x0 + k % 10, y0 + 12);  // a bar
        if ((shape >> 3) % 5 == 0) ink(x0 + k % 7, y0 + 24 - k % 3);
      }
      if (rng() % 4 == 0) ink(x0 + static_cast<int>(rng() % 12), y0 + 28);  // a speck
    }
  for (int y = 0; y < h; ++y)
    ASSERT_EQ(
        TIFFWriteScanline(t, &page[stride * static_cast<size_t>(y)], static_cast<uint32_t>(y), 0),
        1);
  TIFFClose(t);
  t = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(t, nullptr);
  uint64_t* offsets = nullptr;
  uint64_t* counts = nullptr;
  ASSERT_EQ(TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets), 1);
  ASSERT_EQ(TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts), 1);
  StripOffset = offsets[0];
  StripBytes = counts[0];
  TIFFClose(t);
}

// The bytes of a dense page written to Path whose strip has its second half
// zeroed: a strip the check refuses.
std::vector<uint8_t> DensePageCutInHalf(const std::string& path, uint64_t& StripOffset,
                                        uint64_t& StripBytes) {
  WriteDensePage(path, StripOffset, StripBytes);
  std::vector<uint8_t> bytes = test_support::ReadBinaryFile(path);
  std::fill(bytes.begin() + static_cast<long>(StripOffset + StripBytes / 2),
            bytes.begin() + static_cast<long>(StripOffset + StripBytes), uint8_t{0});
  return bytes;
}

// Waits (on the clock, not for a fixed time) until the file's change time
// lies far enough back to be kept: what any file a day old already is.
void WaitUntilSettled(const std::string& path) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const int64_t changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  const int64_t needed = st.st_ctim.tv_nsec == 0 ? 2000000000 : 20000000;
  while (SoundStripCheckBegins() <= changed + needed) sched_yield();
}

// Overwrites the bytes of the file in place (the same inode and size).
void OverwriteInPlace(const std::string& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST_F(SoundStripsTest, AStampIsKeptOnlyWhenItsChangeTimeLiesWellBeforeTheCheck) {
  const int64_t second = 1000000000;
  const int64_t began = 1900000000 * second;
  struct TCase {
    const char* What;
    int64_t ChangedBefore;  // how long before the check the file changed
    bool Whole;             // whole-second file times
    bool Kept;
  } cases[] = {
      {"changed as the check began", 0, false, false},
      {"changed 5 ms before", 5000000, false, false},
      {"changed 30 ms before", 30000000, false, true},
      {"changed after the check began", -30000000, false, false},
      {"whole seconds, one second before", second, true, false},
      {"whole seconds, three seconds before", 3 * second, true, true},
  };
  uint64_t inode = 1;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TStripStamp stamp;
    stamp.Device = 7;
    stamp.Inode = inode++;
    stamp.FileSize = 4096;
    stamp.Offset = 8;
    stamp.Bytes = 4000;
    stamp.Shape = uint64_t{1728} << 32 | 1100;
    int64_t changed = began - c.ChangedBefore;
    if (c.Whole) changed -= changed % second;
    stamp.ChangeSeconds = changed / second;
    stamp.ChangeNanoseconds = changed % second;
    EXPECT_EQ(RememberSoundStrip(stamp, began), c.Kept);
    EXPECT_EQ(IsKnownSoundStrip(stamp), c.Kept);
    // Another process reads it from the list.
    ForgetLoadedSoundStrips();
    EXPECT_EQ(IsKnownSoundStrip(stamp), c.Kept);
    // Any other strip of the file, or shape, is not known.
    TStripStamp other = stamp;
    other.Shape += 1;
    EXPECT_FALSE(IsKnownSoundStrip(other));
    other = stamp;
    other.ChangeNanoseconds += 1;
    EXPECT_FALSE(IsKnownSoundStrip(other));
  }
}

TEST_F(SoundStripsTest, TheListStaysWithinItsBoundAndKeepsTheNewest) {
  const int64_t began = int64_t{1900000000} * 1000000000;
  TStripStamp stamp;
  stamp.ChangeSeconds = 1800000000;
  stamp.Shape = 1;
  for (int i = 0; i < kSoundStripsKept + 10; ++i) {
    stamp.Inode = static_cast<uint64_t>(i);
    ASSERT_TRUE(RememberSoundStrip(stamp, began));
  }
  EXPECT_LE(KeptBytes(), static_cast<long long>(kSoundStripsKept) * 64);
  EXPECT_EQ(KeptBytes() % 64, 0);
  ForgetLoadedSoundStrips();
  EXPECT_TRUE(IsKnownSoundStrip(stamp));
  stamp.Inode = 0;
  EXPECT_FALSE(IsKnownSoundStrip(stamp));
  // A damaged list (a record cut short) is read up to its last whole record.
  const int fd = ::open(SoundStripsFile().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "xyz", 3), 3);
  ::close(fd);
  ForgetLoadedSoundStrips();
  stamp.Inode = static_cast<uint64_t>(kSoundStripsKept + 9);
  EXPECT_TRUE(IsKnownSoundStrip(stamp));
}

TEST_F(SoundStripsTest, AFreshFileIsCheckedEveryTimeAndNotKept) {
  uint64_t offset = 0, bytes = 0;
  WriteDensePage(File("page.tif"), offset, bytes);
  // The file was written just now: a write in the same tick of the file
  // clock could still leave its stamp as it is.
  EXPECT_FALSE(RememberSoundStrip(StampOfFile(File("page.tif")), SoundStripCheckBegins()));
  EXPECT_EQ(KeptBytes(), 0);
}

// A dense page of 100 kB and more with one code word flipped at places
// spread over its strip: refused wherever the decoder refuses it, with
// nothing kept; and refused after the sound page under the same name was
// kept and the file then damaged in place.
TEST_F(SoundStripsTest, AFlippedCodeWordInADensePageIsRefusedAlsoAfterTheSoundPageWasKept) {
  const std::string sound = File("sound.tif");
  uint64_t offset = 0, bytes = 0;
  WriteDensePage(sound, offset, bytes);
  ASSERT_GE(bytes, 100000u);
  const std::vector<uint8_t> good = test_support::ReadBinaryFile(sound);
  ASSERT_EQ(PdfBegin(engine_, File("doc.pdf")), 1);
  std::vector<uint8_t> rows(size_t{310} * 3508);
  std::vector<uint8_t> refused_bytes;
  int refused = 0;
  for (int k = 1; k <= 16; ++k) {
    SCOPED_TRACE(k);
    std::vector<uint8_t> bad = good;
    bad[static_cast<size_t>(offset + bytes * static_cast<uint64_t>(k) / 17)] ^=
        static_cast<uint8_t>(1u << (k % 8));
    const std::string damaged = File("damaged" + std::to_string(k) + ".tif");
    ASSERT_TRUE(test_support::WriteBinaryFile(damaged, bad));
    TCCITTState state;
    const TCCITTStripFormat g4;
    const bool decoder_refuses = CCITTDecodeStrip(state, bad.data() + offset, bytes, g4, 2480, 3508,
                                                  rows.data(), 310) != 3508;
    EXPECT_EQ(PdfAddStoredG4Page(engine_, damaged) == 0, decoder_refuses);
    if (decoder_refuses && refused_bytes.empty()) refused_bytes = bad;
    refused += decoder_refuses;
  }
  // A flipped bit in a dense page nearly always shows.
  EXPECT_GE(refused, 12);
  ASSERT_FALSE(refused_bytes.empty());
  // (A flip the decoder takes gives a sound strip, which may be kept.)
  const long long kept = KeptBytes();

  // The sound page, settled as any stored page is: checked and kept once
  // (by its file's stamp and by its bytes), then taken as kept.
  WaitUntilSettled(sound);
  EXPECT_GT(PdfAddStoredG4Page(engine_, sound), 0);
  EXPECT_EQ(KeptBytes(), kept + 128);
  EXPECT_GT(PdfAddStoredG4Page(engine_, sound), 0);
  EXPECT_EQ(KeptBytes(), kept + 128);
  // Its bytes damaged in place, under the same name and inode: a new change
  // time, so the strip is checked again and refused.
  OverwriteInPlace(sound, refused_bytes);
  EXPECT_EQ(PdfAddStoredG4Page(engine_, sound), 0);
  WaitUntilSettled(sound);
  EXPECT_EQ(PdfAddStoredG4Page(engine_, sound), 0);
  EXPECT_EQ(KeptBytes(), kept + 128);
  EXPECT_EQ(PdfEnd(engine_), 1);
}

// What the list says is what is done: a damaged page whose stamp was kept
// (as no check ever keeps it) is copied through unchecked, which shows that
// a kept page is not decoded again.
TEST_F(SoundStripsTest, AKeptStampSparesTheCheck) {
  const std::string damaged = File("damaged.tif");
  uint64_t offset = 0, bytes = 0;
  const std::vector<uint8_t> bad = DensePageCutInHalf(damaged, offset, bytes);
  OverwriteInPlace(damaged, bad);
  WaitUntilSettled(damaged);
  ASSERT_EQ(PdfBegin(engine_, File("doc.pdf")), 1);
  EXPECT_EQ(PdfAddStoredG4Page(engine_, damaged), 0);
  TStripStamp stamp;
  const int fd = ::open(damaged.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(StripStampOf(fd, offset, bytes, 2480, 3508, stamp));
  ::close(fd);
  ASSERT_TRUE(RememberSoundStrip(stamp, SoundStripCheckBegins()));
  EXPECT_GT(PdfAddStoredG4Page(engine_, damaged), 0);
  EXPECT_EQ(PdfEnd(engine_), 1);
}

// A strip named by its bytes: the same bytes and shape give the same stamp
// in every process of the user (the key is made once), other bytes, size or
// shape another; such a stamp is kept whenever a check finds it sound.
TEST_F(SoundStripsTest, AStripIsNamedByItsBytesUnderAKeyOfTheUsersOwn) {
  std::vector<uint8_t> strip(5000);
  std::mt19937 rng(5);
  for (uint8_t& b : strip) b = static_cast<uint8_t>(rng());
  TStripStamp sum, again;
  ASSERT_TRUE(StripSumOf(strip.data(), strip.size(), 2480, 3508, sum));
  EXPECT_EQ(sum.Device, kSumDevice);
  EXPECT_EQ(sum.Bytes, strip.size());
  // The key lies in a folder only this user may enter.
  struct stat st {};
  const std::string key = SoundStripsKeyFile();
  ASSERT_EQ(::lstat(key.substr(0, key.rfind('/')).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  ASSERT_EQ(::lstat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 16);
  ForgetLoadedSoundStrips();
  ASSERT_TRUE(StripSumOf(strip.data(), strip.size(), 2480, 3508, again));
  EXPECT_EQ(std::memcmp(&sum, &again, sizeof sum), 0);
  ASSERT_TRUE(StripSumOf(strip.data(), strip.size(), 2480, 3507, again));
  EXPECT_NE(std::memcmp(&sum, &again, sizeof sum), 0);
  ASSERT_TRUE(StripSumOf(strip.data(), strip.size() - 1, 2480, 3508, again));
  EXPECT_NE(again.Inode, sum.Inode);
  for (size_t at : {size_t{0}, size_t{2500}, strip.size() - 1}) {
    std::vector<uint8_t> other = strip;
    other[at] ^= 0x10;
    ASSERT_TRUE(StripSumOf(other.data(), other.size(), 2480, 3508, again));
    EXPECT_NE(again.Inode, sum.Inode) << at;
  }
  // Kept at once, whatever the time, and known to the next process.
  EXPECT_FALSE(IsKnownSoundStrip(sum));
  EXPECT_TRUE(RememberSoundStrip(sum, SoundStripCheckBegins()));
  ForgetLoadedSoundStrips();
  EXPECT_TRUE(IsKnownSoundStrip(sum));

  // Another user's key (a new cache folder) names the bytes otherwise.
  setenv("XDG_CACHE_HOME", File("other-cache").c_str(), 1);
  ForgetLoadedSoundStrips();
  ASSERT_TRUE(StripSumOf(strip.data(), strip.size(), 2480, 3508, again));
  EXPECT_NE(again.Inode, sum.Inode);
  // A key folder that others may enter holds no key that is used.
  const std::string open_key = SoundStripsKeyFile();
  ASSERT_EQ(::chmod(open_key.substr(0, open_key.rfind('/')).c_str(), 0755), 0);
  ForgetLoadedSoundStrips();
  EXPECT_FALSE(StripSumOf(strip.data(), strip.size(), 2480, 3508, again));
}

// Pages copied into files of their own just now, as a mail does: a copy of
// a page found sound is added; a damaged strip of the same size is refused
// although the sound one is known by its bytes, and it is not kept.
TEST_F(SoundStripsTest, ACopyOfASoundPageIsAddedAndADamagedOneRefused) {
  const std::string page = File("page.tif");
  uint64_t offset = 0, bytes = 0;
  WriteDensePage(page, offset, bytes);
  const std::vector<uint8_t> good = test_support::ReadBinaryFile(page);
  std::vector<uint8_t> bad = good;
  bad[static_cast<size_t>(offset + bytes / 3)] ^= 0x24;
  bad[static_cast<size_t>(offset + bytes / 2)] ^= 0x81;
  TCCITTState state;
  const TCCITTStripFormat g4;
  std::vector<uint8_t> rows(size_t{310} * 3508);
  ASSERT_NE(CCITTDecodeStrip(state, bad.data() + offset, bytes, g4, 2480, 3508, rows.data(), 310),
            3508);
  ASSERT_EQ(PdfBegin(engine_, File("doc.pdf")), 1);
  EXPECT_GT(PdfAddStoredG4Page(engine_, page), 0);
  TStripStamp sum;
  ASSERT_TRUE(StripSumOf(good.data() + offset, bytes, 2480, 3508, sum));
  for (int k = 0; k < 3; ++k) {
    const std::string copy = File("copy" + std::to_string(k) + ".tif");
    ASSERT_TRUE(test_support::WriteBinaryFile(copy, good));
    EXPECT_GT(PdfAddStoredG4Page(engine_, copy), 0) << k;
    const std::string damaged = File("damaged" + std::to_string(k) + ".tif");
    ASSERT_TRUE(test_support::WriteBinaryFile(damaged, bad));
    EXPECT_EQ(PdfAddStoredG4Page(engine_, damaged), 0) << k;
  }
  TStripStamp bad_sum;
  ASSERT_TRUE(StripSumOf(bad.data() + offset, bytes, 2480, 3508, bad_sum));
  EXPECT_FALSE(IsKnownSoundStrip(bad_sum));
  EXPECT_EQ(PdfEnd(engine_), 1);
}

// What the list says is what is done for a strip kept by its bytes: a
// damaged strip whose bytes were kept as sound (as no check ever keeps
// them) is copied through unchecked from a file written just now, which
// shows that a copy of a kept strip is not decoded again.
TEST_F(SoundStripsTest, AStripKeptByItsBytesSparesTheCheck) {
  const std::string page = File("page.tif");
  uint64_t offset = 0, bytes = 0;
  const std::vector<uint8_t> bad = DensePageCutInHalf(page, offset, bytes);
  const std::string fresh = File("fresh.tif");
  ASSERT_TRUE(test_support::WriteBinaryFile(fresh, bad));
  ASSERT_EQ(PdfBegin(engine_, File("doc.pdf")), 1);
  EXPECT_EQ(PdfAddStoredG4Page(engine_, fresh), 0);
  TStripStamp sum;
  ASSERT_TRUE(StripSumOf(bad.data() + offset, bytes, 2480, 3508, sum));
  ASSERT_TRUE(RememberSoundStrip(sum, SoundStripCheckBegins()));
  const std::string copy = File("copy.tif");
  ASSERT_TRUE(test_support::WriteBinaryFile(copy, bad));
  EXPECT_GT(PdfAddStoredG4Page(engine_, copy), 0);
  EXPECT_EQ(PdfEnd(engine_), 1);
}

}  // namespace
