#include "rasterctl/raster/RA_GIF_LZW.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "rasterctl/raster/RA_Compress.h"

extern "C" int RA_GIF_LZW_fuzz_FuzzOne(const uint8_t*, size_t);

namespace {

using Bytes = std::vector<uint8_t>;

// A plain GIF LZW encoder for the fixtures: a clear code first, a clear
// whenever the table is full (unless NoClearWhenFull), then the end code
// (unless NoEnd). Sub-blocks of up to 255 bytes.
struct TEncodeOptions {
  bool NoClearWhenFull = false;
  bool NoEnd = false;
};

Bytes GifEncode(const Bytes& pixels, int min_size, const TEncodeOptions& o = {}) {
  const int clear = 1 << min_size;
  Bytes code_bytes;
  uint32_t acc = 0;
  int bits = 0;
  int width = min_size + 1;
  auto put = [&](int code) {
    acc |= static_cast<uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      code_bytes.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      bits -= 8;
    }
  };
  std::vector<int> table(4096 * 256, -1);
  int next = clear + 2;
  bool full = false;
  auto reset = [&] {
    std::fill(table.begin(), table.end(), -1);
    next = clear + 2;
    width = min_size + 1;
    full = false;
  };
  put(clear);
  int cur = -1;
  for (uint8_t p : pixels) {
    if (cur < 0) {
      cur = p;
      continue;
    }
    const int t = table[static_cast<size_t>(cur) * 256 + p];
    if (t >= 0) {
      cur = t;
      continue;
    }
    put(cur);
    if (!full) {
      table[static_cast<size_t>(cur) * 256 + p] = next++;
      // The decoder adds its entry one code later, so it widens when it
      // reads the code after this one: widen now for that code.
      if (next - 1 == (1 << width) && width < 12) ++width;
      if (next == 4096) {
        full = true;
        if (!o.NoClearWhenFull) {
          put(clear);
          reset();
        }
      }
    }
    cur = p;
  }
  if (cur >= 0) put(cur);
  if (!o.NoEnd) {
    if (!full && next == (1 << width) && width < 12) ++width;
    put(clear + 1);
  }
  if (bits > 0) code_bytes.push_back(static_cast<uint8_t>(acc));
  Bytes out{static_cast<uint8_t>(min_size)};
  for (size_t i = 0; i < code_bytes.size(); i += 255) {
    const size_t n = std::min<size_t>(255, code_bytes.size() - i);
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), code_bytes.begin() + static_cast<ptrdiff_t>(i),
               code_bytes.begin() + static_cast<ptrdiff_t>(i + n));
  }
  out.push_back(0);
  return out;
}

Bytes Random(size_t n, int colours, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<uint8_t>(rng() % static_cast<uint32_t>(colours));
  return b;
}

Bytes Runs(size_t n, int colours) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>((i / 7 + i / 50) % static_cast<size_t>(colours));
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding

struct RoundTripCase {
  const char* name;
  int min_size;
  Bytes pixels;
  TEncodeOptions options;
};

TEST(GifLzwDecodeTest, DecodesWhatAPlainEncoderWrites) {
  const RoundTripCase cases[] = {
      {"one pixel", 2, Bytes{3}, {}},
      {"four colours", 2, Random(500, 4, 1), {}},
      {"bilevel with size 1", 1, Random(300, 2, 2), {}},
      {"long runs", 8, Bytes(20000, 7), {}},
      {"runs of 16 colours", 4, Runs(9000, 16), {}},
      {"noise fills the table", 8, Random(40000, 256, 3), {}},
      {"table full, no clear", 8, Random(30000, 256, 4), {true, false}},
      {"no end code", 4, Runs(3000, 16), {false, true}},
  };
  for (const auto& c : cases) {
    const Bytes data = GifEncode(c.pixels, c.min_size, c.options);
    Bytes out(c.pixels.size(), 0xEE);
    size_t consumed = 0;
    EXPECT_EQ(GifLzwDecode(data.data(), data.size(), out.data(), out.size(), &consumed),
              static_cast<int64_t>(c.pixels.size()))
        << c.name;
    EXPECT_EQ(out, c.pixels) << c.name;
    EXPECT_EQ(consumed, data.size()) << c.name;
  }
}

TEST(GifLzwDecodeTest, MinimumCodeSizeTwoStartsWithThreeBitCodesAndClearFour) {
  // Clear (4), 1, 2, end (5): three bits each, least significant first.
  const uint32_t codes = 4 | 1 << 3 | 2 << 6 | 5 << 9;
  const Bytes data{2, 2, static_cast<uint8_t>(codes), static_cast<uint8_t>(codes >> 8), 0};
  Bytes out(2);
  EXPECT_EQ(GifLzwDecode(data.data(), data.size(), out.data(), out.size()), 2);
  EXPECT_EQ(out, (Bytes{1, 2}));
}

TEST(GifLzwDecodeTest, CodeEqualToTheNextEntryRepeatsThePreviousString) {
  // Clear, 1, 6 (the entry being defined: 1 1), end; entries start at 6.
  const uint32_t codes = 4 | 1 << 3 | 6 << 6 | 5 << 9;
  const Bytes data{2, 2, static_cast<uint8_t>(codes), static_cast<uint8_t>(codes >> 8), 0};
  Bytes out(3);
  EXPECT_EQ(GifLzwDecode(data.data(), data.size(), out.data(), out.size()), 3);
  EXPECT_EQ(out, (Bytes{1, 1, 1}));
}

struct BadCase {
  const char* name;
  Bytes data;
  size_t pixels;
};

TEST(GifLzwDecodeTest, BadDataGivesANegativeStatus) {
  const uint32_t above_next = 4 | 1 << 3 | 7 << 6 | 5 << 9;  // 7 > next entry 6
  const uint32_t entry_after_clear = 4 | 6 << 3;             // no string to extend
  const BadCase cases[] = {
      {"empty", Bytes{}, 4},
      {"code size 0", Bytes{0, 1, 0xFF, 0}, 4},
      {"code size 12", Bytes{12, 2, 0xFF, 0xFF, 0}, 4},
      {"code above the next entry",
       Bytes{2, 2, static_cast<uint8_t>(above_next), static_cast<uint8_t>(above_next >> 8), 0}, 4},
      {"entry right after a clear", Bytes{2, 1, static_cast<uint8_t>(entry_after_clear), 0}, 4},
      {"data end before the pixels", GifEncode(Runs(100, 4), 2, {false, true}), 200},
      {"cut inside a sub-block", Bytes{2, 200, 0x44}, 4},
  };
  for (const auto& c : cases) {
    Bytes out(c.pixels);
    size_t consumed = 99;
    EXPECT_EQ(GifLzwDecode(c.data.data(), c.data.size(), out.data(), out.size(), &consumed),
              kRowDataError)
        << c.name;
    EXPECT_LE(consumed, c.data.size()) << c.name;
  }
}

TEST(GifLzwDecodeTest, SubBlocksAfterABadCodeAreSkipped) {
  const uint32_t bad = 4 | 1 << 3 | 7 << 6;
  Bytes data{2, 2, static_cast<uint8_t>(bad), static_cast<uint8_t>(bad >> 8), 3, 9, 9, 9, 0, 0x3B};
  Bytes out(4);
  size_t consumed = 0;
  EXPECT_EQ(GifLzwDecode(data.data(), data.size(), out.data(), out.size(), &consumed),
            kRowDataError);
  EXPECT_EQ(consumed, data.size() - 1);  // up to the zero length, not the trailer
}

TEST(GifLzwDecodeTest, PixelsBeyondTheOutputAreDropped) {
  const Bytes pixels = Runs(5000, 16);
  const Bytes data = GifEncode(pixels, 4);
  for (size_t cap : {size_t{0}, size_t{1}, size_t{13}, size_t{4999}}) {
    Bytes out(cap);  // exact size: the sanitizer sees any write past it
    EXPECT_EQ(GifLzwDecode(data.data(), data.size(), out.data(), out.size()),
              static_cast<int64_t>(cap));
    EXPECT_TRUE(std::equal(out.begin(), out.end(), pixels.begin())) << cap;
  }
}

// ---------------------------------------------------------------------------
// Rows and placement

struct PutRowCase {
  int bits;
  Bytes source;
  Bytes expected;
};

TEST(GifPutRowTest, PacksOneFourAndEightBits) {
  const PutRowCase cases[] = {
      {1, Bytes{1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 3},
       Bytes{0xB1, 0xA0}},  // bit 0 only; last byte from the top
      {4, Bytes{1, 2, 0x1F, 4, 5}, Bytes{0x12, 0xF4, 0x50}},
      {8, Bytes{7, 200, 3}, Bytes{7, 200, 3}},
  };
  for (const auto& c : cases) {
    Bytes dst(c.expected.size() + 1, 0);
    GifPutRow(dst.data(), c.source.data(), c.source.size(), c.bits);
    EXPECT_EQ(Bytes(dst.begin(), dst.end() - 1), c.expected) << c.bits;
    EXPECT_EQ(dst.back(), 0) << c.bits;
  }
}

namespace {

BITMAPINFOHEADER Canvas(int32_t w, int32_t h, int bits) {
  BITMAPINFOHEADER b{};
  b.biSize = 40;
  b.biWidth = w;
  b.biHeight = h;
  b.biPlanes = 1;
  b.biBitCount = static_cast<uint16_t>(bits);
  return b;
}

// Pixel (x, y from the top) of an 8-bit bottom-up bitmap.
uint8_t At(const Bytes& bits, const BITMAPINFOHEADER& c, int x, int y) {
  return bits[GifRowStride(c.biWidth, 8) * static_cast<size_t>(c.biHeight - 1 - y) +
              static_cast<size_t>(x)];
}

}  // namespace

TEST(GifDecodeFrameTest, PlacesRowsTopDownInterlacedAndCut) {
  const int w = 5, h = 11;
  Bytes frame(w * h);  // row r holds the value r + 1
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) frame[static_cast<size_t>(r * w + x)] = static_cast<uint8_t>(r + 1);
  // The interlaced order of the rows: 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9.
  Bytes interlaced;
  for (int r : {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9})
    interlaced.insert(interlaced.end(), frame.begin() + r * w, frame.begin() + (r + 1) * w);
  for (bool inter : {false, true}) {
    const auto c = Canvas(7, 9, 8);
    Bytes bits(GifRowStride(7, 8) * 9, 0);
    TGifDescriptor d;
    d.Left = 3;
    d.Top = 2;
    d.Width = w;
    d.Height = h;
    d.Flags = inter ? kGifInterlaced : 0;
    const Bytes data = GifEncode(inter ? interlaced : frame, 4);
    ASSERT_EQ(GifDecodeFrame(bits.data(), bits.size(), c, d, data.data(), data.size()), 1);
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 7; ++x) {
        const int want = (y >= 2 && x >= 3) ? y - 2 + 1 : 0;  // cut at the right and bottom edge
        EXPECT_EQ(At(bits, c, x, y), want) << inter << " " << x << "," << y;
      }
  }
}

TEST(GifDecodeFrameTest, BadDataPlacesNothingAndABadCanvasIsRefused) {
  const auto c = Canvas(4, 4, 8);
  Bytes bits(16, 0);
  TGifDescriptor d;
  d.Width = 4;
  d.Height = 4;
  const Bytes bad{2, 1, 0x34, 0};
  EXPECT_EQ(GifDecodeFrame(bits.data(), bits.size(), c, d, bad.data(), bad.size()), kRowDataError);
  EXPECT_EQ(bits, Bytes(16, 0));
  const Bytes good = GifEncode(Bytes(16, 1), 2);
  EXPECT_LT(GifDecodeFrame(bits.data(), 15, c, d, good.data(), good.size()),
            0);  // too small for the canvas
  EXPECT_LT(GifDecodeFrame(bits.data(), bits.size(), Canvas(4, 4, 2), d, good.data(), good.size()),
            0);
}

// ---------------------------------------------------------------------------
// Peer check: GIF files written by ImageMagick decode to the pixels it reads.

namespace {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    const char* t = std::getenv("TMPDIR");
    std::string templ = std::string(t && *t ? t : "/tmp") + "/gif_lzw_XXXXXX";
    if (mkdtemp(templ.data())) path = templ;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

bool RunCommand(const std::string& command, Bytes* output = nullptr) {
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    if (output) output->insert(output->end(), buf, buf + n);
  return pclose(p) == 0;
}

Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first image of a GIF file: its descriptor, data offset and palette.
struct TGifFile {
  uint8_t descriptor[9] = {};
  size_t data_offset = 0;
  std::vector<RGBQUAD> palette;
  int width = 0, height = 0;
};

bool ParseGif(const Bytes& f, TGifFile& g) {
  if (f.size() < 13 || std::memcmp(f.data(), "GIF8", 4) != 0) return false;
  g.width = f[6] | f[7] << 8;
  g.height = f[8] | f[9] << 8;
  size_t p = 13;
  auto read_palette = [&](uint8_t flags) {
    if (!(flags & 0x80)) return;
    const size_t n = size_t{2} << (flags & 7);
    g.palette.assign(n, RGBQUAD{});
    for (size_t i = 0; i < n && p + 3 <= f.size(); ++i, p += 3)
      g.palette[i] = RGBQUAD{f[p + 2], f[p + 1], f[p], 0};
  };
  read_palette(f[10]);
  while (p < f.size()) {
    const uint8_t b = f[p++];
    if (b == 0x21) {  // extension: label, sub-blocks
      ++p;
      while (p < f.size() && f[p] != 0) p += 1 + f[p];
      ++p;
    } else if (b == 0x2C) {
      if (p + 9 > f.size()) return false;
      std::memcpy(g.descriptor, f.data() + p, 9);
      p += 9;
      read_palette(g.descriptor[8]);
      g.data_offset = p;
      return true;
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace

TEST(GifPeerTest, ImageMagickGifsDecodeToItsPixels) {
  if (!RunCommand("convert -version >/dev/null 2>&1"))
    FAIL() << "ImageMagick's convert is needed for this test but was not found in PATH";
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  struct Case {
    const char* name;
    const char* args;
  };
  const Case cases[] = {
      {"checker4", "-size 64x48 pattern:checkerboard -colors 4"},
      {"bilevel", "-size 37x21 pattern:gray50 -monochrome"},
      {"one", "-size 1x1 xc:red"},
      {"grad16", "-size 129x65 gradient:blue-yellow -colors 16"},
      {"plasma256", "-size 300x200 plasma:fractal -colors 256"},
      {"noise256", "-size 257x190 xc: +noise Random -colors 256"},
      {"interlaced", "-size 90x77 plasma:fractal -colors 64 -interlace GIF"},
  };
  for (const auto& c : cases) {
    const auto gif = dir.path / (std::string(c.name) + ".gif");
    ASSERT_TRUE(
        RunCommand(std::string("convert -seed 7 ") + c.args + " '" + gif.string() + "' 2>&1"))
        << c.name;
    Bytes rgb;
    ASSERT_TRUE(RunCommand("convert '" + gif.string() + "' -depth 8 rgb:-", &rgb)) << c.name;
    TGifFile g;
    ASSERT_TRUE(ParseGif(ReadFile(gif), g)) << c.name;
    ASSERT_EQ(rgb.size(), size_t(g.width) * g.height * 3) << c.name;
    const int bits = g.palette.size() <= 2 ? 1 : g.palette.size() <= 16 ? 4 : 8;
    THeaderBlock header{};
    header.Header = Canvas(g.width, g.height, bits);
    for (size_t i = 0; i < g.palette.size(); ++i) header.Colors[i] = g.palette[i];
    const Bytes block =
        GifDecodeImage(gif.string(), g.descriptor, static_cast<int64_t>(g.data_offset), header);
    const size_t colours = size_t{1} << bits;
    const size_t stride = GifRowStride(g.width, bits);
    ASSERT_EQ(block.size(), 40 + 4 * colours + stride * g.height) << c.name;
    const uint8_t* px = block.data() + 40 + 4 * colours;
    size_t mismatches = 0;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        const uint8_t* row = px + stride * static_cast<size_t>(g.height - 1 - y);
        size_t idx;
        if (bits == 8)
          idx = row[x];
        else if (bits == 4)
          idx = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        else
          idx = (row[x / 8] >> (7 - x % 8)) & 1;
        const RGBQUAD q = header.Colors[idx];
        const uint8_t* want = &rgb[(size_t(y) * g.width + x) * 3];
        if (q.rgbRed != want[0] || q.rgbGreen != want[1] || q.rgbBlue != want[2]) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0u) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Fuzz corpus: valid images, run through the fuzz entry. With
// MERO_WRITE_CORPUS=1 the corpus is written anew.

namespace {

std::filesystem::path CorpusDir() {
  const char* base = std::getenv("MERO_RASTER_CORPUS");
  return base ? std::filesystem::path(base) / "gif_lzw" : std::filesystem::path();
}

}  // namespace

TEST(GifLzwCorpusTest, WriteCorpus) {
  const char* on = std::getenv("MERO_WRITE_CORPUS");
  if (!on || std::string(on) != "1") GTEST_SKIP() << "set MERO_WRITE_CORPUS=1 to write it";
  std::filesystem::create_directories(CorpusDir());
  int i = 0;
  for (int size : {1, 2, 4, 8})
    for (uint8_t w : {1, 7, 40})
      for (uint8_t h : {1, 13}) {
        const int colours = 1 << size;
        const Bytes pixels = (i % 2) ? Random(size_t{w} * h, colours, static_cast<uint32_t>(i))
                                     : Runs(size_t{w} * h, colours);
        Bytes f{static_cast<uint8_t>(w - 1), static_cast<uint8_t>(h - 1),
                static_cast<uint8_t>(i * 0x17), static_cast<uint8_t>(i % 3 ? 0x41 : 0x02)};
        const Bytes data = GifEncode(pixels, size, {false, i % 5 == 0});
        f.insert(f.end(), data.begin(), data.end());
        char name[32];
        std::snprintf(name, sizeof name, "seed-%03d", i++);
        std::ofstream(CorpusDir() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
      }
}

TEST(GifLzwCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  const auto dir = CorpusDir();
  ASSERT_FALSE(dir.empty()) << "MERO_RASTER_CORPUS is not set";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const Bytes data = ReadFile(e.path());
    EXPECT_EQ(RA_GIF_LZW_fuzz_FuzzOne(data.data(), data.size()), 0) << e.path();
    ++files;
  }
  EXPECT_GT(files, 0);
}
