#include "rasterctl/raster/Jbig2Lib.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win/common_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 45, kH = 20;
constexpr int kRowBytes = (kW + 7) / 8;

// Black (1 in JBIG2's sense) on a diagonal band and a frame.
bool Black(int x, int y) {
  return x == 0 || y == kH - 1 || (x >= y && x < y + 5);
}

void PutBE(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

void Segment(std::vector<uint8_t>& v, uint32_t number, uint8_t type,
             const std::vector<uint8_t>& data) {
  PutBE(v, number);
  v.push_back(type);  // page association in one byte
  v.push_back(0);     // no referred-to segments
  v.push_back(1);     // page 1
  PutBE(v, static_cast<uint32_t>(data.size()));
  v.insert(v.end(), data.begin(), data.end());
}

class Jbig2BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.IsValid());
    dir = tmp_.Path();
    segments = PageSegments(G4Data());
  }

  // The page's rows coded as T.6 (MMR) by libtiff: black is 1 in a
  // min-is-white TIFF, as in JBIG2.
  std::vector<uint8_t> G4Data() {
    std::string path = dir + "/g4.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kH);
    std::vector<uint8_t> row(kRowBytes);
    for (int y = 0; y < kH; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < kW; ++x)
        if (Black(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
    t = TIFFOpen(path.c_str(), "r");
    std::vector<uint8_t> raw(static_cast<size_t>(TIFFRawStripSize(t, 0)));
    TIFFReadRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
    TIFFClose(t);
    return raw;
  }

  // Page information, an immediate generic region in MMR and the page end.
  static std::vector<uint8_t> PageSegments(const std::vector<uint8_t>& mmr) {
    std::vector<uint8_t> v, info, region;
    PutBE(info, kW);
    PutBE(info, kH);
    PutBE(info, 0);
    PutBE(info, 0);
    info.insert(info.end(), {0, 0, 0});
    Segment(v, 0, 48, info);
    PutBE(region, kW);
    PutBE(region, kH);
    PutBE(region, 0);
    PutBE(region, 0);
    region.push_back(0);  // combination OR
    region.push_back(1);  // MMR
    region.insert(region.end(), mmr.begin(), mmr.end());
    Segment(v, 1, 38, region);
    Segment(v, 2, 49, {});
    return v;
  }

  std::string WriteFile(const std::vector<uint8_t>& body) {
    std::vector<uint8_t> f = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
    PutBE(f, 1);
    f.insert(f.end(), body.begin(), body.end());
    std::string path = dir + "/page.jb2";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    return path;
  }

  test_support::CTempFolder tmp_{"rajb2"};
  std::string dir;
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

// The corpus of the fuzz entry: valid page streams of a few sizes, run
// through the entry in every test run. With MERO_RASTER_WRITE_CORPUS=1 this
// test writes the files anew.
extern "C" int Jbig2Lib_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST_F(Jbig2BindingTest, CorpusRunsThroughTheFuzzEntry) {
  // The corpus folder beside this file, unless the environment names one.
  const fs::path folder = test_support::CorpusFolder(
      "MERO_RASTER_CORPUS", "jbig2", fs::path(__FILE__).parent_path() / "corpus" / "jbig2");
  if (test_support::EnvIsOne("MERO_RASTER_WRITE_CORPUS")) {
    fs::create_directories(folder);
    struct Entry {
      const char* name;
      uint8_t out_selector;
      size_t cut;  // bytes of the stream kept (0: all)
    };
    const Entry entries[] = {{"page_exact", (kRowBytes * kH) / 64, 0},
                             {"page_large_out", 255, 0},
                             {"page_small_out", 0, 0},
                             {"page_cut_region", 20, 60},
                             {"page_info_only", 20, 30}};
    for (const auto& e : entries) {
      std::vector<uint8_t> f = {e.out_selector, 0, 0};
      size_t n = e.cut ? e.cut : segments.size();
      f.insert(f.end(), segments.begin(), segments.begin() + static_cast<long>(n));
      ASSERT_TRUE(test_support::WriteBinaryFile(folder / e.name, f));
    }
  }
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  const size_t files = test_support::ForEachCorpusFile(
      folder,
      [](const fs::path&, const uint8_t* data, size_t size) { Jbig2Lib_fuzz_FuzzOne(data, size); });
  EXPECT_GT(files, 0u);
}

}  // namespace
