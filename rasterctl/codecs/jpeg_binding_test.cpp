#include "rasterctl/codecs/jpeg_binding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

class JpegBindingTest : public TTempFolderTest {
 protected:
  // A block of the rows as the JPEG writer prepares them.
  static HGLOBAL Block(int w, int h, int bits, uint8_t (*pixel)(int x, int y, int c)) {
    const int channels = bits / 8;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(w) * h * channels);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < channels; ++c) p[(y * w + x) * channels + c] = pixel(x, y, c);
    GlobalUnlock(block);
    return block;
  }
};

TEST_F(JpegBindingTest, GreyRoundTrip) {
  const int w = 64, h = 48;
  HGLOBAL in = Block(w, h, 8, [](int x, int, int) { return static_cast<uint8_t>(x * 4); });
  JpegParams p;
  p.Width = w;
  p.Height = h;
  p.Bits = 8;
  p.DensityUnit = 1;
  p.XDensity = p.YDensity = 300;
  p.Quality = 95;
  p.Grey = -1;
  std::string file = dir + "/g.jpg";
  ASSERT_TRUE(CompressJPG(file.c_str(), &p, w + h, in));
  GlobalFree(in);

  JpegParams info;
  EXPECT_EQ(DecompressJPG(file.c_str(), &info, 0), nullptr);
  EXPECT_EQ(info.Width, w);
  EXPECT_EQ(info.Height, h);
  EXPECT_EQ(info.Bits, 8);
  EXPECT_NE(info.Grey, 0);
  EXPECT_EQ(info.DensityUnit, 1);
  EXPECT_EQ(info.XDensity, 300);

  JpegParams dec;
  HGLOBAL out = DecompressJPG(file.c_str(), &dec, w + h);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(GlobalSize(out), static_cast<SIZE_T>(w * h));
  auto* px = static_cast<uint8_t*>(GlobalLock(out));
  EXPECT_NEAR(px[10 * w + 32], 128, 4);
  EXPECT_NEAR(px[47 * w + 63], 252, 4);
  GlobalUnlock(out);
  GlobalFree(out);
}

TEST_F(JpegBindingTest, ColourKeepsRedGreenBlueOrder) {
  const int w = 16, h = 16;
  HGLOBAL in =
      Block(w, h, 24, [](int, int, int c) { return static_cast<uint8_t>(c == 0 ? 255 : 0); });
  JpegParams p;
  p.Width = w;
  p.Height = h;
  p.Bits = 24;
  p.Quality = 90;
  std::string file = dir + "/c.jpg";
  ASSERT_TRUE(CompressJPG(file.c_str(), &p, w + h, in));
  GlobalFree(in);
  JpegParams dec;
  HGLOBAL out = DecompressJPG(file.c_str(), &dec, w + h);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(dec.Bits, 24);
  EXPECT_EQ(dec.Grey, 0);
  auto* px = static_cast<uint8_t*>(GlobalLock(out));
  EXPECT_GT(px[0], 200);
  EXPECT_LT(px[1], 60);
  EXPECT_LT(px[2], 60);
  GlobalUnlock(out);
  GlobalFree(out);
}

TEST_F(JpegBindingTest, RefusesWhatDoesNotFit) {
  const size_t live = GlobalLiveBlockCount();
  std::string file = dir + "/g.jpg";
  HGLOBAL in = Block(8, 8, 8, [](int, int, int) { return uint8_t{7}; });
  JpegParams p;
  p.Width = p.Height = 8;
  p.Bits = 8;
  p.Quality = 75;
  ASSERT_TRUE(CompressJPG(file.c_str(), &p, 16, in));
  // A mode that is not width + height would give rows of another size.
  JpegParams dec;
  EXPECT_EQ(DecompressJPG(file.c_str(), &dec, 17), nullptr);
  // A failed save leaves the old file.
  std::string before;
  ReadWholeFile(file, before);
  JpegParams wrong = p;
  wrong.Bits = 16;
  EXPECT_FALSE(CompressJPG(file.c_str(), &wrong, 16, in));
  EXPECT_FALSE(CompressJPG(file.c_str(), &p, 15, in));
  JpegParams too_big = p;
  too_big.Height = 100;  // the block holds 8 rows only
  EXPECT_FALSE(CompressJPG(file.c_str(), &too_big, 108, in));
  std::string after;
  ReadWholeFile(file, after);
  EXPECT_EQ(before, after);
  GlobalFree(in);
  // Damaged files: cut short, garbage, missing.
  std::ofstream(dir + "/cut.jpg", std::ios::binary) << before.substr(0, before.size() / 2);
  std::ofstream(dir + "/junk.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0 not a jpeg at all";
  for (const char* name : {"/cut.jpg", "/junk.jpg", "/missing.jpg"}) {
    JpegParams q;
    HGLOBAL h = DecompressJPG((dir + name).c_str(), &q, 16);
    if (h) GlobalFree(h);  // a short file may still give its rows (the rest grey)
  }
  JpegParams q;
  EXPECT_EQ(DecompressJPG((dir + "/junk.jpg").c_str(), &q, 16), nullptr);
  EXPECT_EQ(GlobalLiveBlockCount(), live);
}

// The corpus of the fuzz entry (tools/make_raster_corpus writes its seeds:
// small grey and colour files written by the binding itself), run through
// the entry.
extern "C" int jpeg_binding_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST_F(JpegBindingTest, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("jpeg", __FILE__), jpeg_binding_fuzz_FuzzOne);
}

}  // namespace
