#include "rasterctl/raster/RA_LZW.h"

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
#include "rasterctl/raster/RA_Compress.h"
#include "rasterctl/raster/tiff_mem_file_test_support.h"

extern "C" int RA_LZW_fuzz_FuzzOne(const uint8_t*, size_t);
extern "C" int RA_Compress_fuzz_FuzzOne(const uint8_t*, size_t);

namespace {

using Bytes = std::vector<uint8_t>;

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

Bytes Encode(const Bytes& in) {
  Bytes out(LzwEncodeBound(in.size()));
  const int64_t n = LzwEncode(out.data(), out.size(), in.data(), in.size());
  EXPECT_GE(n, 0);
  out.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
  return out;
}

Bytes Decode(const Bytes& code, size_t capacity, TLzwDecodeOptions o = {},
             int64_t* result = nullptr) {
  Bytes out(capacity);
  size_t produced = 0;
  const int64_t r = LzwDecode(out.data(), out.size(), code.data(), code.size(), o, &produced);
  if (result) *result = r;
  out.resize(produced);
  return out;
}

Bytes RandomBytes(size_t n, uint32_t seed, int alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng() % alphabet);
  return b;
}

// --- Fixtures: bilevel pages and grey/colour images -------------------------

struct Image {
  std::string name;
  uint32_t width, height;
  uint16_t bps, spp;
  Bytes pixels;  // rows of (width * bps * spp + 7) / 8 bytes
  size_t RowBytes() const { return (static_cast<size_t>(width) * bps * spp + 7) / 8; }
};

// 1-bit rows, 1 = white (min-is-white does not matter for the codecs).
Image Bilevel(const std::string& kind, uint32_t width, uint32_t height, uint32_t seed) {
  Image im{kind + "/" + std::to_string(width), width, height, 1, 1, {}};
  const size_t rb = im.RowBytes();
  im.pixels.assign(rb * height, 0xFF);
  std::mt19937 rng(seed);
  auto set_black = [&](uint32_t x, uint32_t y) {
    if (x < width && y < height)
      im.pixels[y * rb + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  };
  if (kind == "black") {
    std::fill(im.pixels.begin(), im.pixels.end(), 0);
  } else if (kind == "noise") {
    for (auto& b : im.pixels) b = static_cast<uint8_t>(rng());
  } else if (kind == "text") {
    // Lines of glyph-like blobs: short strokes in a baseline band.
    for (uint32_t line = 4; line + 12 < height; line += 20)
      for (uint32_t x = 8; x + 10 < width; x += 9 + rng() % 6) {
        const uint32_t h = 6 + rng() % 7, w = 2 + rng() % 5;
        for (uint32_t dy = 0; dy < h; ++dy)
          for (uint32_t dx = 0; dx < w; ++dx)
            if (rng() % 5) set_black(x + dx, line + 12 - dy);
      }
  } else if (kind == "lines") {
    // A plan: a frame, a grid and diagonals two pixels wide.
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t t = 0; t < 2; ++t) {
        set_black(t, y);
        set_black(width - 1 - t, y);
        set_black(y * 3 % std::max<uint32_t>(width, 1) + t, y);
        set_black((width - 1) - (y * 2 % std::max<uint32_t>(width, 1)) + t, y);
      }
      if (y % 16 == 0 || y + 1 == height)
        for (uint32_t x = 0; x < width; ++x) set_black(x, y);
      for (uint32_t x = 0; x < width; x += 64) set_black(x, y);
    }
  }
  return im;
}

Image Grey(uint32_t width, uint32_t height, uint16_t spp, uint32_t seed) {
  Image im{"grey" + std::to_string(spp) + "/" + std::to_string(width), width, height, 8, spp, {}};
  im.pixels.resize(im.RowBytes() * height);
  std::mt19937 rng(seed);
  for (uint32_t y = 0; y < height; ++y)
    for (size_t i = 0; i < im.RowBytes(); ++i)
      im.pixels[y * im.RowBytes() + i] = static_cast<uint8_t>(i / spp + y * 3 + (rng() % 4));
  return im;
}

std::vector<Image> BilevelFixtures() {
  std::vector<Image> v;
  uint32_t seed = 1;
  for (uint32_t w : {1u, 7u, 8u, 1728u, 2480u, 19866u}) {
    const uint32_t h = w > 5000 ? 24 : 64;
    for (const char* kind : {"text", "lines", "noise", "white", "black"})
      v.push_back(Bilevel(kind, w, h, seed++));
  }
  return v;
}

// --- libtiff through an in-memory file --------------------------------------

using test_support::MemOpen;
using test_support::TMemFile;

void SetTags(TIFF* t, const Image& im, uint16_t compression, uint16_t predictor, uint16_t fill,
             uint32_t rps) {
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, im.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, im.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, im.bps);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, im.spp);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
               im.spp == 3 ? PHOTOMETRIC_RGB
                           : (im.bps == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_FILLORDER, fill);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rps);
  if (predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, predictor);
}

// libtiff codes the image; the raw strips are returned.
std::vector<Bytes> LibtiffStrips(const Image& im, uint16_t compression, uint16_t predictor,
                                 uint16_t fill, uint32_t rps, size_t* file_bytes = nullptr) {
  TMemFile f;
  TIFF* t = MemOpen(f, "w");
  SetTags(t, im, compression, predictor, fill, rps);
  const size_t rb = im.RowBytes();
  const uint32_t strips = (im.height + rps - 1) / rps;
  for (uint32_t s = 0; s < strips; ++s) {
    const uint32_t rows = std::min(rps, im.height - s * rps);
    Bytes chunk(im.pixels.begin() + static_cast<ptrdiff_t>(s * rps * rb),
                im.pixels.begin() + static_cast<ptrdiff_t>((s * rps + rows) * rb));
    EXPECT_GE(TIFFWriteEncodedStrip(t, s, chunk.data(), static_cast<tmsize_t>(chunk.size())), 0);
  }
  TIFFClose(t);
  t = MemOpen(f, "r");
  std::vector<Bytes> raw;
  size_t total = 0;
  for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
    toff_t* counts = nullptr;
    TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
    Bytes b(static_cast<size_t>(counts[s]));
    TIFFReadRawStrip(t, s, b.data(), static_cast<tmsize_t>(b.size()));
    total += b.size();
    raw.push_back(std::move(b));
  }
  TIFFClose(t);
  if (file_bytes) *file_bytes = total;
  return raw;
}

// libtiff decodes strips that we coded; the pixels are returned.
Bytes LibtiffDecode(const Image& im, const std::vector<Bytes>& strips, uint16_t compression,
                    uint16_t predictor, uint16_t fill, uint32_t rps) {
  TMemFile f;
  TIFF* t = MemOpen(f, "w");
  SetTags(t, im, compression, predictor, fill, rps);
  for (uint32_t s = 0; s < strips.size(); ++s)
    TIFFWriteRawStrip(t, s, const_cast<uint8_t*>(strips[s].data()),
                      static_cast<tmsize_t>(strips[s].size()));
  TIFFClose(t);
  t = MemOpen(f, "r");
  Bytes pixels(im.RowBytes() * im.height);
  const size_t strip_bytes = im.RowBytes() * rps;
  for (uint32_t s = 0; s < strips.size(); ++s) {
    const size_t left = pixels.size() - s * strip_bytes;
    const tmsize_t r = TIFFReadEncodedStrip(t, s, pixels.data() + s * strip_bytes,
                                            static_cast<tmsize_t>(std::min(strip_bytes, left)));
    EXPECT_GE(r, 0) << im.name << " strip " << s;
  }
  TIFFClose(t);
  return pixels;
}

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

std::vector<Bytes> OurLzwEncode(const Image& im, uint16_t predictor, uint16_t fill, uint32_t rps) {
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

TEST(PackBitsPeerTest, StripsOfBothCodersDecodeToTheSamePixels) {
  std::vector<Image> images = BilevelFixtures();
  for (uint32_t w : {1u, 7u, 1728u}) images.push_back(Grey(w, 30, 1, w));
  for (const auto& im : images) {
    const size_t rb = im.RowBytes();
    const uint32_t rps = 16;
    // libtiff's strips, decoded row by row with ours.
    const auto strips = LibtiffStrips(im, COMPRESSION_PACKBITS, 1, FILLORDER_MSB2LSB, rps);
    Bytes pixels(im.pixels.size());
    size_t y = 0;
    for (const auto& s : strips) {
      int32_t at = 0;
      for (uint32_t k = 0; k < rps && y < im.height; ++k, ++y) {
        const int32_t used =
            PackBitsDecode(pixels.data() + y * rb, s.data() + at,
                           static_cast<int32_t>(s.size()) - at, static_cast<int32_t>(rb));
        ASSERT_GT(used, 0) << im.name << " row " << y;
        at += used;
      }
      EXPECT_EQ(at, static_cast<int32_t>(s.size())) << im.name;
    }
    EXPECT_EQ(pixels, im.pixels) << im.name;
    // Our rows, decoded by libtiff.
    std::vector<Bytes> ours;
    Bytes work(PackBitsBound(rb));
    for (uint32_t y0 = 0; y0 < im.height; y0 += rps) {
      Bytes strip;
      for (uint32_t r = y0; r < std::min(im.height, y0 + rps); ++r) {
        const int32_t n =
            PackBitsEncode(work.data(), im.pixels.data() + r * rb, static_cast<int32_t>(rb));
        strip.insert(strip.end(), work.begin(), work.begin() + n);
      }
      ours.push_back(std::move(strip));
    }
    EXPECT_EQ(LibtiffDecode(im, ours, COMPRESSION_PACKBITS, 1, FILLORDER_MSB2LSB, rps), im.pixels)
        << im.name;
  }
}

// ---------------------------------------------------------------------------
// Fuzz corpora: valid strips, run through the fuzz entries. With
// MERO_WRITE_CORPUS=1 the corpora are written anew from the fixtures.

namespace {

// The corpus of one decoder: below MERO_RASTER_CORPUS (set by the build),
// else beside this file.
std::filesystem::path CorpusDir(const char* decoder) {
  return test_support::CorpusFolder(
      "MERO_RASTER_CORPUS", decoder,
      std::filesystem::path(__FILE__).parent_path() / "corpus" / decoder);
}

void WriteCorpusFile(const std::filesystem::path& dir, int index, const Bytes& data) {
  std::filesystem::create_directories(dir);
  char name[32];
  std::snprintf(name, sizeof name, "seed-%03d", index);
  ASSERT_TRUE(test_support::WriteBinaryFile(dir / name, data)) << dir / name;
}

Bytes Prefixed(std::initializer_list<uint8_t> head, const Bytes& body) {
  Bytes b(head);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

void RunCorpus(const char* decoder, int (*entry)(const uint8_t*, size_t)) {
  const auto dir = CorpusDir(decoder);
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  const size_t files = test_support::ForEachCorpusFile(
      dir, [entry](const std::filesystem::path& path, const uint8_t* data, size_t size) {
        EXPECT_EQ(entry(data, size), 0) << path;
      });
  EXPECT_GT(files, 0u);
}

}  // namespace

TEST(LzwCorpusTest, WriteCorpus) {
  if (!test_support::EnvIsOne("MERO_WRITE_CORPUS"))
    GTEST_SKIP() << "set MERO_WRITE_CORPUS=1 to write it";
  int i = 0;
  for (uint32_t w : {7u, 64u, 300u})
    for (const char* kind : {"text", "lines", "noise", "white"}) {
      const Image im = Bilevel(kind, w, 12, w);
      for (uint8_t mode :
           {0, 2, 0x25})  // early change; reversed bits; late change and a small output
        WriteCorpusFile(
            CorpusDir("lzw"), i++,
            Prefixed({static_cast<uint8_t>(mode | 0x28)},
                     LibtiffStrips(im, COMPRESSION_LZW, 1,
                                   mode & 2 ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB, 12)[0]));
    }
  WriteCorpusFile(CorpusDir("lzw"), i++, Prefixed({0x28}, Encode(RandomBytes(600, 1, 5))));
  // Row decoders: pick byte, row size byte (1 + 8 * n bytes), code.
  i = 0;
  Bytes work(4096);
  for (uint8_t n : {0, 3, 20}) {
    const size_t rb = 1 + 8 * size_t{n};
    for (const char* kind : {"text", "noise", "white"}) {
      const Image im = Bilevel(kind, static_cast<uint32_t>(rb * 8), 1, n);
      const int32_t pb = PackBitsEncode(work.data(), im.pixels.data(), static_cast<int32_t>(rb));
      const Bytes packbits(work.begin(), work.begin() + pb);
      const int32_t br = EncodeBitRuns(work.data(), im.pixels.data(), static_cast<int32_t>(rb));
      const Bytes bitruns(work.begin(), work.begin() + br);
      const int32_t pc = PcxRleEncode(work.data(), im.pixels.data(), static_cast<int32_t>(rb));
      const Bytes pcx(work.begin(), work.begin() + pc);
      WriteCorpusFile(CorpusDir("compress"), i++, Prefixed({0, n}, packbits));
      WriteCorpusFile(CorpusDir("compress"), i++, Prefixed({1, n}, packbits));
      WriteCorpusFile(CorpusDir("compress"), i++, Prefixed({2, n}, bitruns));
      WriteCorpusFile(CorpusDir("compress"), i++, Prefixed({3, n}, bitruns));
      WriteCorpusFile(CorpusDir("compress"), i++, Prefixed({4, n}, pcx));
      WriteCorpusFile(CorpusDir("compress"), i++,
                      Prefixed({7 + 8 * 1 + 4, n}, packbits));  // DecodeRow PackBits
    }
  }
  WriteCorpusFile(CorpusDir("compress"), i++,
                  Bytes{5, 1, 4, 7, 0, 5, 1, 2, 3, 4, 5, 0, 3, 9, 0, 0});
  WriteCorpusFile(CorpusDir("compress"), i++, Bytes{6, 1, 5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 1});
  WriteCorpusFile(CorpusDir("compress"), i++, Bytes{5, 0, 0, 2, 1, 1});
}

TEST(LzwCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  RunCorpus("lzw", RA_LZW_fuzz_FuzzOne);
}

TEST(CompressCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  RunCorpus("compress", RA_Compress_fuzz_FuzzOne);
}
