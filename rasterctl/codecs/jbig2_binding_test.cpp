#include "rasterctl/codecs/jbig2_binding.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/codecs/jbig2_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

using namespace jbig2_test;

class Jbig2BindingTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    segments = PageSegments(G4Data());
  }

  std::string WriteFile(const std::vector<uint8_t>& body) {
    const std::vector<uint8_t> f = FileOf(body);
    std::string path = dir + "/page.jb2";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    return path;
  }

  std::vector<uint8_t> segments;
};

TEST_F(Jbig2BindingTest, FilePageInTheEnginesBilevelForm) {
  std::string path = WriteFile(segments);
  Jbig2PageRecord page;
  HGLOBAL block = DecompressJB2(path.c_str(), &page, 1);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(page.Width, kW);
  EXPECT_EQ(page.Height, kH);
  ASSERT_EQ(GlobalSize(block), static_cast<SIZE_T>(kRowBytes * kH));
  const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      bool white = p[y * kRowBytes + x / 8] & (0x80 >> (x % 8));
      if (white == Black(x, y)) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(p[kRowBytes - 1] & 0x07, 0x07);  // padding is white
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST_F(Jbig2BindingTest, EmbeddedStreamNeverWritesPastTheOutput) {
  const size_t expected = kRowBytes * kH;
  std::vector<uint8_t> out(expected + 256, 0xAA);
  Jbig2PageRecord page;
  ASSERT_EQ(DecompressJB2_PDF(nullptr, 0, segments.data(), segments.size(), out.data(), out.size(),
                              &page),
            1);
  EXPECT_EQ(page.Width, kW);
  EXPECT_EQ(out[0] & 0x80, 0x80);  // the library's 1 bits are black
  EXPECT_EQ(out[expected], 0xAA);
  // An output smaller than the page takes only what fits (checked by the
  // address sanitizer on the exact-size buffer).
  auto small = std::make_unique<uint8_t[]>(10);
  EXPECT_EQ(
      DecompressJB2_PDF(nullptr, 0, segments.data(), segments.size(), small.get(), 10, nullptr), 1);
}

TEST_F(Jbig2BindingTest, DamagedDataGivesNoPage) {
  const size_t live = GlobalLiveBlockCount();
  Jbig2PageRecord page;
  std::vector<uint8_t> cut(segments.begin(), segments.begin() + 30);
  std::vector<uint8_t> junk(200, 0x5A);
  for (const auto* body : {&cut, &junk}) {
    std::string path = WriteFile(*body);
    HGLOBAL h = DecompressJB2(path.c_str(), &page, 1);
    if (h) GlobalFree(h);
    std::vector<uint8_t> out(kRowBytes * kH + 256);
    DecompressJB2_PDF(nullptr, 0, body->data(), body->size(), out.data(), out.size(), &page);
  }
  EXPECT_EQ(DecompressJB2((dir + "/missing.jb2").c_str(), &page, 1), nullptr);
  EXPECT_EQ(DecompressJB2(WriteFile(junk).c_str(), &page, 1), nullptr);
  EXPECT_EQ(DecompressJB2(WriteFile(segments).c_str(), &page, 2), nullptr);
  EXPECT_EQ(GlobalLiveBlockCount(), live);
}

// The corpus of the fuzz entry (tools/make_raster_corpus writes its seeds:
// valid page streams of a few sizes), run through the entry.
extern "C" int jbig2_binding_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST_F(Jbig2BindingTest, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("jbig2", __FILE__), jbig2_binding_fuzz_FuzzOne);
}

}  // namespace
