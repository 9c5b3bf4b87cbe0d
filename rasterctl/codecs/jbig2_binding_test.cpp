#include "rasterctl/codecs/jbig2_binding.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/processor_time_test_support.h"
#include "rasterctl/codecs/jbig2_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_folder_test_support.h"

namespace {

namespace fs = std::filesystem;

using namespace jbig2_test;

// The fixture's page, read from the file at path.
void ExpectFilePage(const std::string& path) {
  Jbig2PageRecord page;
  int32_t status = 0;
  HGLOBAL block = DecompressJB2(path.c_str(), &page, 1, &status);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(status, 1);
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

class Jbig2BindingTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    segments = PageSegments(G4Data());
  }

  std::string WriteFile(const std::vector<uint8_t>& body) { return WriteRaw(FileOf(body)); }
  std::string WriteRaw(const std::vector<uint8_t>& f, const char* name = "page.jb2") {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    return path;
  }

  std::vector<uint8_t> segments;
};

TEST_F(Jbig2BindingTest, FilePageInTheEnginesBilevelForm) {
  ExpectFilePage(WriteFile(segments));
  ExpectFilePage(WriteRaw(RandomAccessFileOf(segments), "random.jb2"));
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

// The page of the fixture followed by one more segment: a text region of
// the page that refers to no symbol dictionary (every instance it places is
// out of range, and jbig2dec warns of each) with its instance count and
// code.
std::vector<uint8_t> PageWithTextRegion(uint32_t instances, const std::vector<uint8_t>& code) {
  std::vector<uint8_t> s = PageSegments(G4Data());
  s.resize(s.size() - 11);  // without its end of page
  Segment(s, 2, 6, TextRegionData(kW, kH, instances, code));
  return s;
}

// The output holds the fixture's page, 1 bits black.
int WrongPixels(const std::vector<uint8_t>& out) {
  int wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (static_cast<bool>(out[y * kRowBytes + x / 8] & (0x80 >> (x % 8))) != Black(x, y)) ++wrong;
  return wrong;
}

// The dot page decodes whole, dot by dot.
void ExpectDotPage(uint32_t cols, uint32_t rows) {
  const std::vector<uint8_t> stream = DenseDotPage(cols, rows);
  const size_t row_bytes = (2 * cols + 7) / 8;
  std::vector<uint8_t> out(row_bytes * 2 * rows);
  Jbig2PageRecord page;
  ASSERT_EQ(
      DecompressJB2_PDF(nullptr, 0, stream.data(), stream.size(), out.data(), out.size(), &page),
      1);
  EXPECT_EQ(page.Width, static_cast<int32_t>(2 * cols));
  EXPECT_EQ(page.Height, static_cast<int32_t>(2 * rows));
  size_t wrong = 0;
  for (size_t y = 0; y < 2 * rows; ++y)
    for (size_t x = 0; x < 2 * cols; ++x) {
      const bool black = out[y * row_bytes + x / 8] & (0x80 >> (x % 8));
      if (black != (x % 2 == 0 && y % 2 == 0)) ++wrong;
    }
  EXPECT_EQ(wrong, 0u);
}

// Pages of dots as dense as JBIG2 codes them (a row of 60000 dots in a few
// dozen bytes) decode whole: the bounds of the work leave good streams as
// they are.
TEST_F(Jbig2BindingTest, DensestGoodStreamsDecodeWhole) {
  for (const auto& [cols, rows] : {std::pair<uint32_t, uint32_t>{60000, 1}, {1000, 1000}})
    ExpectDotPage(cols, rows);
}

// A segment that declares more work than its bytes can carry is not decoded:
// the page keeps what came before it, and the status says it is damaged.
// The same for a region that makes jbig2dec warn again and again: decoding
// stops after a few reports, also in the middle of the region.
TEST_F(Jbig2BindingTest, OverreachingStreamsStopWithTheRowsSoFar) {
  struct TCase {
    const char* name;
    std::vector<uint8_t> stream;
  };
  const TCase cases[] = {
      {"all instances there are", PageWithTextRegion(0xFFFFFFFF, std::vector<uint8_t>(40))},
      {"more instances than 40 bytes hold",
       PageWithTextRegion(44 * 0x10000 + 1, std::vector<uint8_t>(40))},
      {"instances that each give a warning", PageWithTextRegion(1000000, DotRowsCode(1000000, 1))},
  };
  for (const TCase& c : cases) {
    std::vector<uint8_t> out(kRowBytes * kH, 0xAA);
    Jbig2PageRecord page;
    const test_support::TProcessorStopwatch watch;
    EXPECT_EQ(DecompressJB2_PDF(nullptr, 0, c.stream.data(), c.stream.size(), out.data(),
                                out.size(), &page),
              kRowDataError)
        << c.name;
    EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1)) << c.name;
    EXPECT_EQ(page.Width, kW) << c.name;
    EXPECT_EQ(WrongPixels(out), 0) << c.name;

    // The file form: the block of the page with the damage reported.
    int32_t status = 0;
    HGLOBAL block = DecompressJB2(WriteFile(c.stream).c_str(), &page, 1, &status);
    ASSERT_NE(block, nullptr) << c.name;
    EXPECT_EQ(status, kRowDataError) << c.name;
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> black(p, p + kRowBytes * kH);
    for (uint8_t& b : black) b = static_cast<uint8_t>(~b);  // the block's 1 bits are white
    EXPECT_EQ(WrongPixels(black), 0) << c.name;
    GlobalUnlock(block);
    GlobalFree(block);
  }
  // A few warnings are no reason to stop.
  const std::vector<uint8_t> few = PageWithTextRegion(4, DotRowsCode(4, 1));
  std::vector<uint8_t> out(kRowBytes * kH);
  EXPECT_EQ(DecompressJB2_PDF(nullptr, 0, few.data(), few.size(), out.data(), out.size(), nullptr),
            1);
  EXPECT_EQ(WrongPixels(out), 0);
}

// A page larger than the engine takes is refused before jbig2dec allocates
// it (a 2 GB page from a 30-byte stream): no page, and at once.
TEST_F(Jbig2BindingTest, OversizedPageIsRefusedBeforeItIsMade) {
  for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{45, 335544320}, {200000, 8}}) {
    std::vector<uint8_t> info, stream;
    PutBE(info, w);
    PutBE(info, h);
    PutBE(info, 0);
    PutBE(info, 0);
    info.insert(info.end(), {0, 0, 0});
    Segment(stream, 0, 48, info);
    std::vector<uint8_t> out(kRowBytes * kH, 0xAA);
    Jbig2PageRecord page;
    const test_support::TProcessorStopwatch watch;
    EXPECT_EQ(
        DecompressJB2_PDF(nullptr, 0, stream.data(), stream.size(), out.data(), out.size(), &page),
        kRowDataError)
        << w << " x " << h;
    EXPECT_LT(watch.Elapsed(), std::chrono::milliseconds(200));
    EXPECT_EQ(page.Width, 0);
    EXPECT_EQ(out[0], 0xAA);
  }
}

// A stream cut inside a segment's data is damaged; without a page, nothing
// is written.
TEST_F(Jbig2BindingTest, CutStreamIsDamaged) {
  std::vector<uint8_t> out(kRowBytes * kH, 0xAA);
  Jbig2PageRecord page;
  EXPECT_EQ(DecompressJB2_PDF(nullptr, 0, segments.data(), 60, out.data(), out.size(), &page),
            kRowDataError);
  EXPECT_EQ(page.Width, kW);
  EXPECT_EQ(out[0], 0);  // the page without its region: white
  const std::vector<uint8_t> no_page(segments.begin() + 30, segments.end());
  Jbig2PageRecord none;
  std::fill(out.begin(), out.end(), 0xAA);
  EXPECT_EQ(
      DecompressJB2_PDF(nullptr, 0, no_page.data(), no_page.size(), out.data(), out.size(), &none),
      kRowDataError);
  EXPECT_EQ(none.Width, 0);
  EXPECT_EQ(out[0], 0xAA);
}

// The two streams of about a hundred bytes that fuzzing found (text regions
// that refer to no symbol dictionary and declare hundreds of millions of
// instances) are refused as damaged at once, in the form the fuzz entry
// reads them: byte 0 the output size, bytes 1-2 the globals' length.
TEST_F(Jbig2BindingTest, StreamsThatStalledTheDecoderAreDamagedAtOnce) {
  for (const char* name : {"slow_text_region_105", "slow_text_region_70"}) {
    const std::vector<uint8_t> input =
        test_support::ReadBinaryFile(raster_test::CorpusFolder("jbig2", __FILE__) / name);
    ASSERT_GE(input.size(), 3u);
    const size_t globals = std::min<size_t>(input[1] | input[2] << 8, input.size() - 3);
    std::vector<uint8_t> out((size_t{input[0]} + 1) * 64);
    const test_support::TProcessorStopwatch watch;
    EXPECT_EQ(DecompressJB2_PDF(input.data() + 3, globals, input.data() + 3 + globals,
                                input.size() - 3 - globals, out.data(), out.size(), nullptr),
              kRowDataError)
        << name;
    EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1)) << name;
  }
}

// Segments of a hundred bytes that made jbig2dec decode for up to minutes
// or allocate gigabytes (an MMR region of 822 million rows, symbols decoded
// past the end of their data, a 2 GB table of exported symbols) are damage,
// found in well under a second of processor time: alone they give no page; after a page, the
// page keeps its rows. Both through the file and as an embedded stream.
TEST_F(Jbig2BindingTest, HostileSegmentsAreDamagedAtOnce) {
  const size_t live = GlobalLiveBlockCount();
  for (const THostileSegments& alone : HostileSegments(0)) {
    const test_support::TProcessorStopwatch watch;
    Jbig2PageRecord page;
    int32_t status = 0;
    HGLOBAL block = DecompressJB2(WriteFile(alone.Segments).c_str(), &page, 1, &status);
    EXPECT_EQ(block, nullptr) << alone.Name;
    if (block) GlobalFree(block);
    EXPECT_EQ(status, kRowDataError) << alone.Name;
    std::vector<uint8_t> out(kRowBytes * kH, 0xAA);
    EXPECT_EQ(DecompressJB2_PDF(nullptr, 0, alone.Segments.data(), alone.Segments.size(),
                                out.data(), out.size(), &page),
              kRowDataError)
        << alone.Name;
    EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1)) << alone.Name;
  }
  std::vector<uint8_t> before = PageSegments(G4Data());
  before.resize(before.size() - 11);  // without its end of page
  for (const THostileSegments& after : HostileSegments(2)) {
    std::vector<uint8_t> stream = before;
    stream.insert(stream.end(), after.Segments.begin(), after.Segments.end());
    const test_support::TProcessorStopwatch watch;
    Jbig2PageRecord page;
    int32_t status = 0;
    HGLOBAL block = DecompressJB2(WriteFile(stream).c_str(), &page, 1, &status);
    ASSERT_NE(block, nullptr) << after.Name;
    EXPECT_EQ(status, kRowDataError) << after.Name;
    EXPECT_EQ(page.Width, kW) << after.Name;
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> black(p, p + kRowBytes * kH);
    for (uint8_t& b : black) b = static_cast<uint8_t>(~b);
    EXPECT_EQ(WrongPixels(black), 0) << after.Name;
    GlobalUnlock(block);
    GlobalFree(block);
    std::vector<uint8_t> out(kRowBytes * kH);
    EXPECT_EQ(DecompressJB2_PDF(nullptr, 0, stream.data(), stream.size(), out.data(), out.size(),
                                nullptr),
              kRowDataError)
        << after.Name;
    EXPECT_EQ(WrongPixels(out), 0) << after.Name;
    EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1)) << after.Name;
  }
  EXPECT_EQ(GlobalLiveBlockCount(), live);
}

// A page that its stream cannot pay for (jbig2dec clears the page as soon
// as it knows its size) is damage, found at once: a header of 65536 x 65536
// pixels (512 MB) in 70 bytes, as fuzzing found it, and a striped page whose
// first stripe is 32767 rows of 128000 pixels. A blank page needs no data:
// an A4 sheet and an A0 plan at 600 dpi (70 MB) of a page information and an
// end of page load white.
TEST_F(Jbig2BindingTest, APageLargerThanItsStreamPaysForIsDamaged) {
  auto page_of = [](uint32_t w, uint32_t h, uint16_t striping) {
    std::vector<uint8_t> info, v;
    PutBE(info, w);
    PutBE(info, h);
    PutBE(info, 0);
    PutBE(info, 0);
    info.insert(info.end(),
                {0, static_cast<uint8_t>(striping >> 8), static_cast<uint8_t>(striping)});
    Segment(v, 0, 48, info);
    Segment(v, 1, 49, {});
    return v;
  };
  const struct {
    const char* Name;
    std::vector<uint8_t> Segments;
  } hostile[] = {
      {"65536 x 65536", page_of(65536, 65536, 0)},
      {"a stripe of 32767 x 128000", page_of(128000, UINT32_MAX, 0x8000 | 32767)},
  };
  for (const auto& c : hostile) {
    const test_support::TProcessorStopwatch watch;
    Jbig2PageRecord page;
    int32_t status = 0;
    HGLOBAL block = DecompressJB2(WriteFile(c.Segments).c_str(), &page, 1, &status);
    EXPECT_EQ(block, nullptr) << c.Name;
    if (block) GlobalFree(block);
    EXPECT_EQ(status, kRowDataError) << c.Name;
    EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1)) << c.Name;
  }
  for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{4960, 7016}, {19866, 28087}}) {
    Jbig2PageRecord page;
    int32_t status = 0;
    HGLOBAL block = DecompressJB2(WriteFile(page_of(w, h, 0)).c_str(), &page, 1, &status);
    ASSERT_NE(block, nullptr) << w;
    EXPECT_EQ(status, 1) << w;
    EXPECT_EQ(page.Width, static_cast<int32_t>(w));
    EXPECT_EQ(page.Height, static_cast<int32_t>(h));
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    const size_t size = GlobalSize(block);
    EXPECT_EQ(size, (w + 7) / 8 * size_t{h});
    EXPECT_EQ(std::count(p, p + size, uint8_t{0xFF}), static_cast<long>(size)) << w;  // white
    GlobalUnlock(block);
    GlobalFree(block);
  }
  const std::vector<uint8_t> found = test_support::ReadBinaryFile(
      raster_test::CorpusFolder("jbig2_file", __FILE__) / "fuzz_page_of_512_mb_in_74_bytes");
  ASSERT_EQ(found.size(), 74u);
  const test_support::TProcessorStopwatch watch;
  Jbig2PageRecord page;
  int32_t status = 0;
  HGLOBAL block = DecompressJB2(WriteRaw(found).c_str(), &page, 1, &status);
  EXPECT_EQ(block, nullptr);
  if (block) GlobalFree(block);
  EXPECT_EQ(status, kRowDataError);
  EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1));
}

// An immediate refinement region that refines the page's pixels under it
// refines those at its own place, whatever the place, and lands on the page
// through its operator (jbig2dec alone refines the pixels at the page's
// corner: noise, or a page gone black under XNOR). pdftoppm reads these
// pages the same (the PDF reader's tests compare them).
TEST_F(Jbig2BindingTest, RefinementOfThePageRefinesThePixelsUnderIt) {
  struct TCase {
    const char* Name;
    int X, Y, W, H;
    uint8_t Op;
  } cases[] = {
      {"XNOR inside", 8, 4, 24, 12, 3},
      {"XNOR at the corner", 0, 0, 24, 12, 3},
      {"XOR past the edge", 30, 16, 24, 12, 2},
      {"OR", 5, 3, 20, 9, 0},
      {"AND", 9, 7, 17, 10, 1},
      {"REPLACE", 16, 8, 24, 12, 4},
      {"the whole page", 0, 0, 48, 24, 3},
  };
  const TBilevel page = RefinementFixturePage();
  for (const TCase& c : cases) {
    const TBilevel refined = RefinementFixtureRefined(c.W, c.H);
    const std::vector<uint8_t> stream = PageRefinementStream(page, refined, c.X, c.Y, c.Op);
    const TBilevel expected = RefinedPage(page, refined, c.X, c.Y, c.Op);
    const size_t row_bytes = (48 + 7) / 8;
    std::vector<uint8_t> out(row_bytes * 24, 0xAA);
    Jbig2PageRecord record;
    ASSERT_EQ(DecompressJB2_PDF(nullptr, 0, stream.data(), stream.size(), out.data(), out.size(),
                                &record),
              1)
        << c.Name;
    ASSERT_EQ(record.Width, 48) << c.Name;
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x)
        wrong += ((out[y * row_bytes + x / 8] >> (7 - x % 8)) & 1) != expected.At(x, y);
    EXPECT_EQ(wrong, 0) << c.Name;

    // The file form, 1 bits white.
    int32_t status = 0;
    HGLOBAL block = DecompressJB2(WriteFile(stream).c_str(), &record, 1, &status);
    ASSERT_NE(block, nullptr) << c.Name;
    EXPECT_EQ(status, 1) << c.Name;
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    wrong = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x)
        wrong += ((p[y * row_bytes + x / 8] >> (7 - x % 8)) & 1) == expected.At(x, y);
    EXPECT_EQ(wrong, 0) << c.Name;
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

// Every form of a refinement of the page reads as coded, whole: either
// template, with and without typical prediction (whose rows peers decode
// differently: pdftoppm takes the typical-row flag at every pixel), through
// every operator, inside, at the corner and past the page's edge, and with
// a code that leaves out its terminating marker (the segment's length ends
// it; the decoder only looks ahead past it) or the pairs 0xFF 0x7F before
// it. A code cut short before the region's last pixel is damaged, its page
// decoded all the same; so is a code that leaves out both marker and
// pairs (its last pixels then depend on what would follow).
TEST_F(Jbig2BindingTest, RefinementsOfThePageReadAsCodedUnlessTheirCodeRunsOut) {
  const TRefinementCoding t1{1, false}, t1tp{1, true}, t0{0, false}, t0tp{0, true};
  const struct {
    TRefinementCase Case;
    int Status;
  } cases[] = {
      {{"template 1, XNOR", TRefined::Page, 8, 4, 3, t1}, 1},
      {{"template 1, typical prediction, XNOR", TRefined::Page, 8, 4, 3, t1tp}, 1},
      {{"template 0, typical prediction, OR", TRefined::Page, 0, 0, 0, t0tp}, 1},
      {{"template 0, AND", TRefined::Page, 9, 7, 1, t0}, 1},
      {{"template 0, typical prediction, XOR", TRefined::Page, 16, 8, 2, t0tp}, 1},
      {{"template 1, typical prediction, REPLACE past the edge", TRefined::Page, 32, 16, 4, t1tp},
       1},
      {{"template 0, XNOR past the edge", TRefined::Page, 30, 14, 3, t0}, 1},
      {{"marker left out", TRefined::Page, 8, 4, 2, t1, TCodeEnd::MarkerStripped}, 1},
      {{"marker left out, typical prediction", TRefined::Page, 8, 4, 2, t0tp,
        TCodeEnd::MarkerStripped},
       1},
      {{"pairs left out", TRefined::Page, 8, 4, 3, t1, TCodeEnd::PairsStripped}, 1},
      {{"pairs and marker left out", TRefined::Page, 8, 4, 3, t1, TCodeEnd::PairsAndMarkerStripped},
       kRowDataError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case.Name);
    TBilevel expected;
    const std::vector<uint8_t> stream = RefinementCaseStream(c.Case, &expected);
    const size_t row_bytes = (48 + 7) / 8;
    std::vector<uint8_t> out(row_bytes * 24, 0xAA);
    Jbig2PageRecord record;
    EXPECT_EQ(DecompressJB2_PDF(nullptr, 0, stream.data(), stream.size(), out.data(), out.size(),
                                &record),
              c.Status);
    ASSERT_EQ(record.Width, 48);
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x)
        wrong += ((out[y * row_bytes + x / 8] >> (7 - x % 8)) & 1) != expected.At(x, y);
    if (c.Status == 1) {
      EXPECT_EQ(wrong, 0);
    }
    int32_t status = 0;
    HGLOBAL block = DecompressJB2(WriteFile(stream).c_str(), &record, 1, &status);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(status, c.Status);
    GlobalFree(block);
  }
  // The fixture of the page refined at (8, 4) through XNOR with its code
  // cut to 3 bytes, and with typical prediction switched on for a code made
  // without it (a valid code all the same, read as it decodes).
  const std::vector<uint8_t> good = RefinementFixtureStream();
  for (const auto& [name, stream, status] :
       {std::tuple{"code cut short", ChangedPageRefinement(good, false, 3), kRowDataError},
        std::tuple{"typical prediction switched on", ChangedPageRefinement(good, true), 1}}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> out(6 * 24);
    Jbig2PageRecord record;
    EXPECT_EQ(DecompressJB2_PDF(nullptr, 0, stream.data(), stream.size(), out.data(), out.size(),
                                &record),
              status);
    EXPECT_EQ(record.Width, 48);
    EXPECT_EQ(record.Height, 24);
  }
}

// The bitmaps a refinement may refine besides the page: an intermediate
// generic region (which jbig2dec does not decode at all), the same refined
// by an intermediate refinement region, an intermediate halftone region (of
// which jbig2dec keeps no bitmap) and an intermediate text region; larger
// than the refinement or of its size, either template, with typical
// prediction, through each operator, inside and past the page's edge.
// Each reads as coded, whole; so does a halftone region on the page that a
// refinement of the page then changes.
TEST_F(Jbig2BindingTest, RefinementsOfIntermediateRegionsReadAsCoded) {
  const TRefinementCoding t1{1, false}, t0{0, false}, t1tp{1, true};
  const TIntermediateCase cases[] = {
      {"generic, XNOR", TIntermediate::Generic, 8, 4, 3, t1},
      {"generic larger than the refinement, template 0, XOR", TIntermediate::Generic, 16, 8, 2, t0,
       2},
      {"generic, typical prediction, REPLACE past the edge", TIntermediate::Generic, 30, 16, 4,
       t1tp},
      {"generic refined twice, OR", TIntermediate::GenericRefined, 8, 4, 0, t1},
      {"generic refined twice, AND at the corner", TIntermediate::GenericRefined, 0, 0, 1, t0},
      {"halftone, XNOR", TIntermediate::Halftone, 8, 4, 3, t1},
      {"halftone larger than the refinement, template 0, REPLACE", TIntermediate::Halftone, 4, 6, 4,
       t0, 1},
  };
  auto expect_page = [&](const std::vector<uint8_t>& stream, const TBilevel& expected) {
    const size_t row_bytes = (48 + 7) / 8;
    std::vector<uint8_t> out(row_bytes * 24, 0xAA);
    Jbig2PageRecord record;
    ASSERT_EQ(DecompressJB2_PDF(nullptr, 0, stream.data(), stream.size(), out.data(), out.size(),
                                &record),
              1);
    ASSERT_EQ(record.Width, 48);
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x)
        wrong += ((out[y * row_bytes + x / 8] >> (7 - x % 8)) & 1) != expected.At(x, y);
    EXPECT_EQ(wrong, 0);
    int32_t status = 0;
    HGLOBAL block = DecompressJB2(WriteFile(stream).c_str(), &record, 1, &status);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(status, 1);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    wrong = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x)
        wrong += ((p[y * row_bytes + x / 8] >> (7 - x % 8)) & 1) == expected.At(x, y);
    EXPECT_EQ(wrong, 0);
    GlobalUnlock(block);
    GlobalFree(block);
  };
  for (const TIntermediateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBilevel expected;
    const std::vector<uint8_t> stream = IntermediateRefinementStream(c, &expected);
    expect_page(stream, expected);
  }
  {
    SCOPED_TRACE("halftone on the page, refined");
    TBilevel expected;
    const std::vector<uint8_t> stream = HalftonePageRefinementStream(8, 4, &expected);
    expect_page(stream, expected);
  }
  // An intermediate region of 128000 x 128000 pixels (2 GB) in a few bytes
  // of MMR, which a refinement refers to, is damage found at once: its
  // bitmap is more than the stream pays for.
  std::vector<uint8_t> stream;
  Segment(stream, 0, 48, RefinablePageInformation(48, 24));
  std::vector<uint8_t> huge = RegionInfo(128000, 128000, 0, 0, 4);
  huge.push_back(0x01);  // MMR
  huge.insert(huge.end(), {0x00, 0x10, 0x01});
  Segment(stream, 1, 36, huge);
  const TBilevel small{24, 12, std::vector<uint8_t>(24 * 12, 0)};
  Segment(stream, 2, 42, RefinementRegionData(small, small, 0, 0, 0), {1});
  Segment(stream, 3, 49, {});
  const test_support::TProcessorStopwatch watch;
  Jbig2PageRecord record;
  int32_t status = 0;
  HGLOBAL block = DecompressJB2(WriteFile(stream).c_str(), &record, 1, &status);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(status, kRowDataError);
  GlobalFree(block);
  std::vector<uint8_t> out(6 * 24);
  EXPECT_EQ(
      DecompressJB2_PDF(nullptr, 0, stream.data(), stream.size(), out.data(), out.size(), &record),
      kRowDataError);
  EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1));
}

// Refinements that jbig2dec cannot decode as coded give pages reported
// damaged, never pages reported read: the refinements of a text region and
// of a symbol dictionary in Huffman code (jbig2dec takes their pixels from
// the start of the segment's data), and a symbol dictionary that goes on
// with the coding contexts of the one it refers to (which jbig2dec does not
// keep). The page is there all the same.
TEST_F(Jbig2BindingTest, RefinementsJbig2decCannotDecodeAreDamaged) {
  const std::vector<TTextInstance> refined = {
      {0, 2, 4}, {1, 12, 4, true}, {0, 22, 4, true, 2, 1, 0, 0}};
  const std::vector<TTextInstance> placed = {{2, 1, 3}, {0, 14, 3}, {2, 26, 3, true}, {1, 38, 3}};
  TBilevel expected;
  const struct {
    const char* Name;
    std::vector<uint8_t> Stream;
  } cases[] = {
      {"text region in Huffman code", HuffmanTextRefinementStream(refined, &expected)},
      {"symbol dictionary in Huffman code",
       RefinedDictionaryStream(placed, 1, 1, 0, &expected, TCodeEnd::Whole, true)},
      {"symbol dictionary in Huffman code, reference moved up",
       RefinedDictionaryStream(placed, 0, -3, 2, &expected, TCodeEnd::Whole, true)},
      {"coding contexts of the dictionary referred to", ContextReuseStream(placed, &expected)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<uint8_t> out(6 * 24);
    Jbig2PageRecord record;
    EXPECT_EQ(DecompressJB2_PDF(nullptr, 0, c.Stream.data(), c.Stream.size(), out.data(),
                                out.size(), &record),
              kRowDataError);
    EXPECT_EQ(record.Width, 48);
    EXPECT_EQ(record.Height, 24);
    int32_t status = 0;
    HGLOBAL block = DecompressJB2(WriteFile(c.Stream).c_str(), &record, 1, &status);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(status, kRowDataError);
    GlobalFree(block);
  }
  // Without refined instances the Huffman text region reads whole.
  const std::vector<uint8_t> plain =
      HuffmanTextRefinementStream({{0, 2, 4}, {1, 12, 4}}, &expected);
  std::vector<uint8_t> out(6 * 24);
  EXPECT_EQ(
      DecompressJB2_PDF(nullptr, 0, plain.data(), plain.size(), out.data(), out.size(), nullptr),
      1);
}

// How a generic region's arithmetic code ends: without the pairs 0xFF 0x7F
// before its terminating marker it reads as coded (the decoder's fill is the
// same 1 bits), and so it does without the marker (the decoder only looks
// ahead past the code's end); without both, its last pixels depend on
// what would follow, and the page, decoded all the same, is damaged,
// refined after it or not.
TEST_F(Jbig2BindingTest, GenericCodeThatRunsOutIsDamaged) {
  const struct {
    const char* name;
    TCodeEnd end;
    bool refine;
    int status;
  } cases[] = {
      {"whole", TCodeEnd::Whole, false, 1},
      {"pairs stripped", TCodeEnd::PairsStripped, false, 1},
      {"pairs stripped, refined", TCodeEnd::PairsStripped, true, 1},
      {"marker stripped", TCodeEnd::MarkerStripped, false, 1},
      {"marker stripped, refined", TCodeEnd::MarkerStripped, true, 1},
      {"pairs and marker stripped", TCodeEnd::PairsAndMarkerStripped, false, kRowDataError},
      {"pairs and marker stripped, refined", TCodeEnd::PairsAndMarkerStripped, true, kRowDataError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TBilevel expected;
    const std::vector<uint8_t> stream =
        CompositeRefinementStream(16, 8, c.end, c.refine, &expected);
    const size_t row_bytes = (48 + 7) / 8;
    std::vector<uint8_t> out(row_bytes * 24, 0xAA);
    Jbig2PageRecord record;
    ASSERT_EQ(DecompressJB2_PDF(nullptr, 0, stream.data(), stream.size(), out.data(), out.size(),
                                &record),
              c.status);
    ASSERT_EQ(record.Width, 48);
    if (c.status != 1) continue;
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x)
        wrong += ((out[y * row_bytes + x / 8] >> (7 - x % 8)) & 1) != expected.At(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

// A refinement of the page lies wholly below it (a file of 107 bytes, as
// fuzzing found it: a page of 48 x 24, a region of 6144 x 65536 pixels with
// typical prediction 19 million rows down, then a table segment without
// data) or beside it: left out, it costs nothing, and the page is read
// (damaged only by that table segment). A region of that kind on a page large
// enough for it, whose 42 bytes cannot code that many pixels, is damage.
// Both are found in well under a second of processor time.
TEST_F(Jbig2BindingTest, RefinementsThatCannotReachThePageCostNothing) {
  const std::vector<uint8_t> file = test_support::ReadBinaryFile(
      raster_test::CorpusFolder("jbig2_file", __FILE__) / "refinement_far_below_page");
  ASSERT_EQ(file.size(), 107u);
  // The file ends in a table segment without data (damage of its own); with
  // an end of page instead, nothing on the page is damaged.
  std::vector<uint8_t> ended = file;
  ASSERT_EQ(ended[file.size() - 7], 53);
  ended[file.size() - 7] = 49;
  std::vector<uint8_t> beside = ended;
  // Region at (48, 0): beside the page instead of below it.
  const size_t region = 13 + 11 + 19 + 11;
  for (size_t k = 0; k < 4; ++k) beside[region + 8 + k] = k == 3 ? 48 : 0;
  for (size_t k = 0; k < 4; ++k) beside[region + 12 + k] = 0;
  std::vector<uint8_t> on_a_large_page = ended;
  // The page 6144 x 4096 (3 MB, a page that needs no data), the region at
  // its corner.
  for (size_t k = 0; k < 4; ++k) {
    on_a_large_page[13 + 11 + k] = static_cast<uint8_t>(6144u >> (24 - 8 * k));
    on_a_large_page[13 + 11 + 4 + k] = static_cast<uint8_t>(4096u >> (24 - 8 * k));
    on_a_large_page[region + 12 + k] = 0;
  }
  const struct {
    const char* Name;
    std::vector<uint8_t> File;
    int32_t Status;
    int32_t Width, Height;
  } cases[] = {
      {"as found", file, kRowDataError, 48, 24},
      {"far below", ended, 1, 48, 24},
      {"beside", beside, 1, 48, 24},
      {"on a page large enough", on_a_large_page, kRowDataError, 6144, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const test_support::TProcessorStopwatch watch;
    Jbig2PageRecord page;
    int32_t status = 0;
    HGLOBAL block = DecompressJB2(WriteRaw(c.File).c_str(), &page, 1, &status);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(status, c.Status);
    EXPECT_EQ(page.Width, c.Width);
    EXPECT_EQ(page.Height, c.Height);
    if (c.Width == 48) {
      // White: the page has no region of its own.
      const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
      EXPECT_TRUE(std::all_of(p, p + 6 * 24, [](uint8_t b) { return b == 0xFF; }));
      GlobalUnlock(block);
    }
    GlobalFree(block);
    // The same segments embedded, as the PDF reader hands them over.
    const std::vector<uint8_t> stream(c.File.begin() + 13, c.File.end());
    std::vector<uint8_t> out(6 * 24);
    EXPECT_EQ(
        DecompressJB2_PDF(nullptr, 0, stream.data(), stream.size(), out.data(), out.size(), &page),
        c.Status);
    EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1));
  }
}

// The corpus of the fuzz entry (tools/make_raster_corpus writes its seeds:
// valid page streams of a few sizes; the others are streams that fuzzing
// found, such as text regions of a hundred bytes that declare millions of
// instances), run through the entry.
extern "C" int jbig2_binding_fuzz_FuzzOne(const uint8_t* data, size_t size);

extern "C" int jbig2_file_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST_F(Jbig2BindingTest, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("jbig2", __FILE__), jbig2_binding_fuzz_FuzzOne);
  raster_test::RunCorpus(raster_test::CorpusFolder("jbig2_file", __FILE__),
                         jbig2_file_fuzz_FuzzOne);
}

}  // namespace
