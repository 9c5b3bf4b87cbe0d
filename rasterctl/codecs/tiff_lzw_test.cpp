#include "rasterctl/codecs/tiff_lzw.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/codecs/bit_order.h"
#include "rasterctl/codecs/tiff_lzw_test_support.h"
#include "rasterctl/codecs/tiff_mem_file_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/pixels/row_conversions.h"

extern "C" int tiff_lzw_fuzz_FuzzOne(const uint8_t*, size_t);

namespace {

using namespace lzw_test;

// --- A minimal MSB-first code writer to build hand-made strips -------------
struct BitSink {
  Bytes out;
  uint32_t acc = 0;
  int bits = 0;
  void Put(uint32_t code, int width) {
    for (int i = width - 1; i >= 0; --i) {
      acc = (acc << 1) | ((code >> i) & 1);
      if (++bits == 8) {
        out.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        bits = 0;
      }
    }
  }
  Bytes Done() {
    if (bits) out.push_back(static_cast<uint8_t>(acc << (8 - bits)));
    return out;
  }
};

Bytes Decode(const Bytes& code, size_t capacity, TLzwDecodeOptions o = {},
             int64_t* result = nullptr) {
  Bytes out(capacity);
  size_t produced = 0;
  const int64_t r = LzwDecode(out.data(), out.size(), code.data(), code.size(), o, &produced);
  if (result) *result = r;
  out.resize(produced);
  return out;
}

using test_support::MemOpen;
using test_support::TMemFile;

class QuietLibtiff : public ::testing::Environment {
 public:
  void SetUp() override { TIFFSetWarningHandler(nullptr); }
};
[[maybe_unused]] const auto* const kQuiet = ::testing::AddGlobalTestEnvironment(new QuietLibtiff);

}  // namespace

// ---------------------------------------------------------------------------
// The coder on its own

TEST(LzwTest, RoundTripsTableOfInputs) {
  struct Case {
    const char* name;
    Bytes input;
  } cases[] = {
      {"one byte", {42}},
      {"two equal", {7, 7}},
      {"run of 100000", Bytes(100000, 0xFF)},
      {"noise", RandomBytes(70000, 5)},
      {"small alphabet", RandomBytes(200000, 6, 3)},
      {"ramp",
       [] {
         Bytes b(50000);
         for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i);
         return b;
       }()},
  };
  for (const auto& c : cases) {
    const Bytes code = Encode(c.input);
    ASSERT_LE(code.size(), LzwEncodeBound(c.input.size())) << c.name;
    int64_t r = 0;
    EXPECT_EQ(Decode(code, c.input.size(), {}, &r), c.input) << c.name;
    EXPECT_EQ(r, static_cast<int64_t>(c.input.size())) << c.name;
  }
}

TEST(LzwTest, CodeEqualToNextEntryRepeatsPreviousStringPlusItsFirstByte) {
  // clear, 'a', 258 (= "aa", the entry being defined), end
  BitSink s;
  s.Put(256, 9);
  s.Put('a', 9);
  s.Put(258, 9);
  s.Put(257, 9);
  EXPECT_EQ(Decode(s.Done(), 16), (Bytes{'a', 'a', 'a'}));
}

TEST(LzwTest, EarlyChangeReadsThe255thCodeWithTenBits) {
  // 254 single-byte codes after the clear bring the next entry to 511; the
  // next code (a 10-bit 65) and the end code follow.
  for (bool early : {true, false}) {
    BitSink s;
    s.Put(256, 9);
    Bytes expect;
    const int nine_bit_codes = early ? 254 : 255;
    for (int i = 0; i < nine_bit_codes; ++i) {
      s.Put(static_cast<uint32_t>(i % 200), 9);
      expect.push_back(static_cast<uint8_t>(i % 200));
    }
    s.Put(65, 10);
    expect.push_back(65);
    s.Put(257, 10);
    TLzwDecodeOptions o;
    o.EarlyChange = early;
    EXPECT_EQ(Decode(s.Done(), 1024, o), expect) << early;
  }
}

TEST(LzwTest, FullTableIsClearedAndCodingGoesOn) {
  // Every pair of distinct bytes of a de Bruijn-like walk adds one string;
  // 3836 strings bring the encoder to entry 4094.
  Bytes in;
  for (int a = 0; a < 64 && in.size() < 3837; ++a)
    for (int b = 0; b < 64 && in.size() < 3837; ++b) {
      in.push_back(static_cast<uint8_t>(a));
      in.push_back(static_cast<uint8_t>(100 + b));
    }
  in.resize(3837 + 1);
  const Bytes code = Encode(in);
  EXPECT_EQ(Decode(code, in.size()), in);
  // The long input decodes through the reset too.
  const Bytes big = RandomBytes(300000, 9, 7);
  EXPECT_EQ(Decode(Encode(big), big.size()), big);
}

TEST(LzwTest, EndCodeFollowsTheDecodersWidth) {
  // Inputs whose last code brings the decoder to entry 511, 1023 or 2047:
  // its end code must be read with the wider code, so a decoder that does
  // not stop at the output size sees the end code and no bad code.
  for (size_t n = 200; n < 4000; ++n) {
    const Bytes in = RandomBytes(n, static_cast<uint32_t>(n), 256);
    const Bytes code = Encode(in);
    int64_t r = 0;
    const Bytes out = Decode(code, n + 64, {}, &r);
    ASSERT_EQ(r, static_cast<int64_t>(n)) << n;
    ASSERT_EQ(out, in) << n;
  }
}

TEST(LzwTest, DamagedCodesEndWithNegativeStatusAndKeepWhatWasDecoded) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, int>> codes;
    size_t produced;
  } cases[] = {
      {"code above next entry", {{256, 9}, {'x', 9}, {300, 9}}, 1},
      {"string code right after clear", {{256, 9}, {258, 9}}, 0},
      {"string code at start", {{259, 9}}, 0},
  };
  for (const auto& c : cases) {
    BitSink s;
    for (auto [code, w] : c.codes) s.Put(code, w);
    int64_t r = 0;
    const Bytes out = Decode(s.Done(), 64, {}, &r);
    EXPECT_EQ(r, kRowDataError) << c.name;
    EXPECT_EQ(out.size(), c.produced) << c.name;
  }
}

TEST(LzwTest, OutputBeyondTheBufferIsDroppedNotWritten) {
  const Bytes in = RandomBytes(10000, 3, 4);
  const Bytes code = Encode(in);
  for (size_t cap : {0u, 1u, 17u, 999u}) {
    Bytes out(cap);
    size_t produced = 0;
    const int64_t r = LzwDecode(out.data(), out.size(), code.data(), code.size(), {}, &produced);
    EXPECT_EQ(r, static_cast<int64_t>(cap));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin())) << cap;
  }
}

TEST(LzwTest, GrowingOutputIsCutToTheProducedLength) {
  const Bytes in = RandomBytes(5000, 8, 16);
  const Bytes code = Encode(in);
  Bytes out;
  EXPECT_EQ(LzwDecodeGrowing(out, code.data(), code.size(), 1024), 5000);
  EXPECT_EQ(out, in);
  // The limit keeps a tiny stream from asking for more.
  EXPECT_EQ(LzwDecodeGrowing(out, code.data(), code.size(), 7, {}, 100), 100);
  EXPECT_EQ(out.size(), 100u);
}

TEST(LzwTest, TooSmallOutputForTheEncoderIsRefused) {
  const Bytes in = RandomBytes(1000, 2);
  Bytes out(10);
  EXPECT_EQ(LzwEncode(out.data(), out.size(), in.data(), in.size()), kRowDataError);
}

TEST(LzwTest, EncoderKeptFromStripToStripCodesEachStripAsAlone) {
  // More strips than the table has generations, so that it is cleared in
  // full on the way; long strips that fill the table now and then.
  TLzwEncoder encoder;
  std::mt19937 rng(5);
  for (int s = 0; s < 4300; ++s) {
    const size_t n = s % 700 == 0 ? 30000 : rng() % 64;
    const Bytes in = RandomBytes(n, static_cast<uint32_t>(s), s % 3 ? 4 : 256);
    Bytes kept(LzwEncodeBound(n));
    const int64_t length = encoder.Encode(kept.data(), kept.size(), in.data(), in.size());
    ASSERT_GT(length, 0) << s;
    kept.resize(static_cast<size_t>(length));
    ASSERT_EQ(kept, Encode(in)) << s;
  }
}

TEST(LzwTest, CodeWidthFollowsNextEntry) {
  EXPECT_EQ(LzwCodeWidth(258), 9);
  EXPECT_EQ(LzwCodeWidth(511), 9);
  EXPECT_EQ(LzwCodeWidth(512), 10);
  EXPECT_EQ(LzwCodeWidth(1024), 11);
  EXPECT_EQ(LzwCodeWidth(2048), 12);
  EXPECT_EQ(LzwCodeWidth(4093), 12);
}

// ---------------------------------------------------------------------------
// Peer compatibility with libtiff

namespace {

// Our decoder over libtiff's strips, with the predictor undone row by row.
Bytes OurLzwDecode(const Image& im, const std::vector<Bytes>& strips, uint16_t predictor,
                   uint16_t fill, uint32_t rps) {
  Bytes pixels;
  const size_t rb = im.RowBytes();
  TLzwDecodeOptions o;
  o.ReversedBits = fill == FILLORDER_LSB2MSB;
  for (size_t s = 0; s < strips.size(); ++s) {
    const size_t rows = std::min<size_t>(rps, im.height - s * rps);
    Bytes out((rps + 1) * rb);
    int64_t r = LzwDecode(out.data(), out.size(), strips[s].data(), strips[s].size(), o);
    EXPECT_GE(r, static_cast<int64_t>(rows * rb)) << im.name;
    for (size_t y = 0; y < rows; ++y) {
      if (predictor == 2)
        TiffPredictorUndo(out.data() + y * rb, static_cast<int>(im.width), static_cast<int>(rb),
                          im.bps * im.spp);
      pixels.insert(pixels.end(), out.begin() + static_cast<ptrdiff_t>(y * rb),
                    out.begin() + static_cast<ptrdiff_t>((y + 1) * rb));
    }
  }
  return pixels;
}

// With an encoder, all strips go through it, as the writer codes a page.
std::vector<Bytes> OurLzwEncode(const Image& im, uint16_t predictor, uint16_t fill, uint32_t rps,
                                TLzwEncoder* encoder = nullptr) {
  std::vector<Bytes> strips;
  const size_t rb = im.RowBytes();
  for (uint32_t y0 = 0; y0 < im.height; y0 += rps) {
    const uint32_t rows = std::min(rps, im.height - y0);
    Bytes data(im.pixels.begin() + static_cast<ptrdiff_t>(y0 * rb),
               im.pixels.begin() + static_cast<ptrdiff_t>((y0 + rows) * rb));
    if (predictor == 2)
      for (uint32_t y = 0; y < rows; ++y)
        TiffPredictorApply(data.data() + y * rb, static_cast<int>(im.width), static_cast<int>(rb),
                           im.bps * im.spp);
    Bytes code = Encode(data);
    if (encoder) {
      code.assign(LzwEncodeBound(data.size()), 0);
      const int64_t n = encoder->Encode(code.data(), code.size(), data.data(), data.size());
      code.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
    }
    if (fill == FILLORDER_LSB2MSB) ReverseBitOrder(code.data(), code.size());
    strips.push_back(std::move(code));
  }
  return strips;
}

struct LzwCase {
  Image image;
  uint16_t predictor;
  uint16_t fill;
  uint32_t rps;
};

std::vector<LzwCase> LzwCases() {
  std::vector<LzwCase> v;
  for (auto& im : BilevelFixtures()) {
    v.push_back({im, 1, FILLORDER_MSB2LSB, im.height});
    if (im.width == 1728 || im.width == 7) v.push_back({im, 1, FILLORDER_LSB2MSB, 16});
  }
  for (uint16_t spp : {1, 3})
    for (uint32_t w : {1u, 7u, 1728u})
      for (uint16_t pred : {1, 2})
        for (uint16_t fill : {FILLORDER_MSB2LSB, FILLORDER_LSB2MSB})
          v.push_back({Grey(w, 40, spp, w + spp), pred, fill, 16});
  return v;
}

std::string CaseName(const LzwCase& c) {
  return c.image.name + " predictor " + std::to_string(c.predictor) + " fill " +
         std::to_string(c.fill) + " rows/strip " + std::to_string(c.rps);
}

}  // namespace

TEST(LzwPeerTest, LibtiffStripsDecodeToTheSamePixels) {
  for (const auto& c : LzwCases()) {
    const auto strips = LibtiffStrips(c.image, COMPRESSION_LZW, c.predictor, c.fill, c.rps);
    EXPECT_EQ(OurLzwDecode(c.image, strips, c.predictor, c.fill, c.rps), c.image.pixels)
        << CaseName(c);
  }
}

TEST(LzwPeerTest, OurStripsDecodeWithLibtiffAndAreNoLarger) {
  for (const auto& c : LzwCases()) {
    const auto ours = OurLzwEncode(c.image, c.predictor, c.fill, c.rps);
    EXPECT_EQ(LibtiffDecode(c.image, ours, COMPRESSION_LZW, c.predictor, c.fill, c.rps),
              c.image.pixels)
        << CaseName(c);
    size_t theirs = 0, mine = 0;
    LibtiffStrips(c.image, COMPRESSION_LZW, c.predictor, c.fill, c.rps, &theirs);
    for (const auto& s : ours) mine += s.size();
    std::cout << "[ LZW size ] " << CaseName(c) << ": ours " << mine << " libtiff " << theirs
              << "\n";
    EXPECT_LE(mine, theirs) << CaseName(c);
  }
}

// The code is libtiff's, strip for strip and byte for byte, with and without
// the predictor: what the writer saves does not depend on how fast the
// coder finds its strings.
TEST(LzwPeerTest, OurStripsAreLibtiffsByteForByte) {
  for (const auto& c : LzwCases()) {
    TLzwEncoder encoder;
    const auto ours = OurLzwEncode(c.image, c.predictor, c.fill, c.rps, &encoder);
    const auto theirs = LibtiffStrips(c.image, COMPRESSION_LZW, c.predictor, c.fill, c.rps);
    ASSERT_EQ(ours.size(), theirs.size()) << CaseName(c);
    for (size_t s = 0; s < ours.size(); ++s)
      EXPECT_EQ(ours[s], theirs[s]) << CaseName(c) << " " << s;
  }
}

// ---------------------------------------------------------------------------
// The fuzz corpus (tools/make_raster_corpus writes its seeds), run through
// the fuzz entry.

TEST(LzwCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("tiff_lzw", __FILE__), tiff_lzw_fuzz_FuzzOne);
}
