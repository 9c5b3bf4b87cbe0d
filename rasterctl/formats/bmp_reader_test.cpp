#include "rasterctl/raster/RA_TRaster_Scan.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/global_memory.h"
#include "rasterctl/raster/CRast.h"
#include "rasterctl/raster/RA_Context.h"
#include "rasterctl/raster/RA_TRaster.h"
#include "rasterctl/raster/RA_Utils.h"
#include "rasterctl/raster/_Error.h"

extern "C" int RA_Bmp_fuzz_FuzzOne(const uint8_t* data, size_t size);
extern "C" int RA_Pcx_fuzz_FuzzOne(const uint8_t* data, size_t size);
extern "C" int RA_Gif_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Peer tools and byte helpers

bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string rest = path;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    const fs::path candidate = fs::path(rest.substr(start, end - start)) / tool;
    if (!candidate.empty() && access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool Shell(const std::string& command, Bytes* output = nullptr) {
  FILE* p = popen((command + (output ? "" : " >/dev/null") + " 2>/dev/null").c_str(), "r");
  if (!p) return false;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
    if (output) output->insert(output->end(), buffer, buffer + n);
  return pclose(p) == 0;
}

// ImageMagick's reading of a file (one frame of it), as 8-bit RGB on white.
Bytes MagickRgb(const std::string& file, int frame = -1) {
  Bytes out;
  const std::string name = frame < 0 ? file : file + "[" + std::to_string(frame) + "]";
  Shell("convert " + Quote(name) +
            " +repage -background white -alpha remove -alpha off -depth 8 rgb:-",
        &out);
  return out;
}

// The same for several files or frames ("name[i]") in one run of the tool:
// its output, all pictures one after the other, cut at the sizes given
// (width x height x 3 each). Empty pictures when the output is short.
std::vector<Bytes> MagickRgbAll(const std::vector<std::string>& names,
                                const std::vector<size_t>& sizes) {
  std::string command = "convert";
  for (const std::string& name : names) command += " " + Quote(name);
  Bytes out;
  Shell(command + " +repage -background white -alpha remove -alpha off -depth 8 rgb:-", &out);
  std::vector<Bytes> pictures(names.size());
  size_t at = 0;
  for (size_t i = 0; i < names.size() && at + sizes[i] <= out.size(); at += sizes[i], ++i)
    pictures[i].assign(out.begin() + static_cast<long>(at),
                       out.begin() + static_cast<long>(at + sizes[i]));
  return pictures;
}

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutBE32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Set16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Set32(Bytes& b, size_t at, uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}
uint32_t Get16(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8;
}
uint32_t Get32(const Bytes& b, size_t at) {
  return Get16(b, at) | Get16(b, at + 2) << 16;
}

// The test picture: 37 x 23 (an odd width, so rows need padding) with
// smooth colour ramps and a few hard edges.
constexpr int kW = 37, kH = 23;
Bytes SourcePixels() {
  Bytes rgb;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool box = x > 10 && x < 20 && y > 5 && y < 15;
      rgb.push_back(static_cast<uint8_t>(box ? 250 : x * 7));
      rgb.push_back(static_cast<uint8_t>(box ? 20 : y * 11));
      rgb.push_back(static_cast<uint8_t>((x * y) & 0xFF));
    }
  return rgb;
}

// An indexed image taken apart from an uncompressed BMP (palette and
// indices, top row first), to build the forms ImageMagick does not write.
struct TIndexed {
  int w = 0, h = 0, bits = 0;
  std::vector<RGBQUAD> palette;
  Bytes index;  // one byte per pixel
};
TIndexed ParseBmp(const Bytes& f) {
  TIndexed im;
  const uint32_t offset = Get32(f, 10), header = Get32(f, 14);
  im.w = static_cast<int>(Get32(f, 18));
  im.h = static_cast<int>(Get32(f, 22));
  im.bits = static_cast<int>(Get16(f, 28));
  for (uint32_t p = 14 + header; p + 4 <= offset; p += 4)
    im.palette.push_back({f[p], f[p + 1], f[p + 2], 0});
  const size_t stride = (static_cast<size_t>(im.w) * im.bits + 31) / 32 * 4;
  for (int y = im.h - 1; y >= 0; --y)
    for (int x = 0; x < im.w; ++x) {
      const uint8_t* row = f.data() + offset + stride * static_cast<size_t>(y);
      uint8_t v = 0;
      if (im.bits == 8) v = row[x];
      if (im.bits == 4) v = (x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4;
      if (im.bits == 1) v = (row[x / 8] >> (7 - x % 8)) & 1;
      im.index.push_back(v);
    }
  return im;
}

// An info-header BMP of the rows given (in file order) with the palette.
Bytes BuildBmp(int w, int32_t h_field, int bits, uint32_t compression,
               const std::vector<RGBQUAD>& palette, const Bytes& pixel_data) {
  Bytes f = {'B', 'M'};
  const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(palette.size());
  Put32(f, offset + static_cast<uint32_t>(pixel_data.size()));
  Put32(f, 0);
  Put32(f, offset);
  Put32(f, 40);
  Put32(f, static_cast<uint32_t>(w));
  Put32(f, static_cast<uint32_t>(h_field));
  Put16(f, 1);
  Put16(f, static_cast<uint32_t>(bits));
  Put32(f, compression);
  Put32(f, compression == 0 ? 0 : static_cast<uint32_t>(pixel_data.size()));
  Put32(f, 3780);
  Put32(f, 3780);
  Put32(f, static_cast<uint32_t>(palette.size()));
  Put32(f, 0);
  for (const RGBQUAD& c : palette) {
    f.push_back(c.rgbBlue);
    f.push_back(c.rgbGreen);
    f.push_back(c.rgbRed);
    f.push_back(0);
  }
  f.insert(f.end(), pixel_data.begin(), pixel_data.end());
  return f;
}

// RLE4 code of 4-bit indices, bottom row first: runs of one colour in
// encoded mode, everything else in absolute mode, an end of line per row.
Bytes EncodeRle4(const TIndexed& im) {
  Bytes out;
  for (int y = im.h - 1; y >= 0; --y) {
    const uint8_t* row = im.index.data() + static_cast<size_t>(y) * im.w;
    int x = 0;
    while (x < im.w) {
      int run = 1;
      while (x + run < im.w && run < 255 && row[x + run] == row[x]) ++run;
      if (run >= 2) {
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(static_cast<uint8_t>(row[x] << 4 | row[x]));
        x += run;
        continue;
      }
      int n = 1;  // absolute run up to the next pair of equal pixels
      while (x + n < im.w && n < 255 && !(x + n + 1 < im.w && row[x + n] == row[x + n + 1])) ++n;
      if (n < 3) {
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(row[x] << 4 | (n == 2 ? row[x + 1] : 0)));
      } else {
        out.push_back(0);
        out.push_back(static_cast<uint8_t>(n));
        const size_t start = out.size();
        for (int k = 0; k < n; k += 2)
          out.push_back(static_cast<uint8_t>(row[x + k] << 4 | (k + 1 < n ? row[x + k + 1] : 0)));
        if ((out.size() - start) & 1) out.push_back(0);
      }
      x += n;
    }
    out.push_back(0);
    out.push_back(0);
  }
  out.push_back(0);
  out.push_back(1);
  return out;
}

// GIF LZW code that clears the table after every two codes, so that every
// code keeps minimum + 1 bits: plain, and what any decoder must read.
Bytes GifData(const Bytes& pixels, int min_code) {
  Bytes code = {static_cast<uint8_t>(min_code)};
  const int width = min_code + 1, clear = 1 << min_code;
  uint32_t acc = 0;
  int held = 0;
  Bytes packed;
  auto put = [&](int c) {
    acc |= static_cast<uint32_t>(c) << held;
    held += width;
    while (held >= 8) {
      packed.push_back(static_cast<uint8_t>(acc));
      acc >>= 8;
      held -= 8;
    }
  };
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i % 2 == 0) put(clear);
    put(pixels[i]);
  }
  put(clear + 1);
  if (held > 0) packed.push_back(static_cast<uint8_t>(acc));
  for (size_t i = 0; i < packed.size(); i += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - i);
    code.push_back(static_cast<uint8_t>(n));
    code.insert(code.end(), packed.begin() + static_cast<long>(i),
                packed.begin() + static_cast<long>(i + n));
  }
  code.push_back(0);
  return code;
}

// A GIF file: logical screen with a global table of 2^bits colours, then
// the given blocks (images and extensions), then the trailer.
// Without colours there is no global table.
Bytes GifFile(int sw, int sh, int bits, const std::vector<RGBQUAD>& colours, const Bytes& body,
              bool trailer = true) {
  Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(f, static_cast<uint32_t>(sw));
  Put16(f, static_cast<uint32_t>(sh));
  f.push_back(static_cast<uint8_t>((colours.empty() ? 0 : 0x80) | (bits - 1)));
  f.push_back(0);
  f.push_back(0);
  for (int i = 0; i < (colours.empty() ? 0 : 1 << bits); ++i) {
    const RGBQUAD c = i < static_cast<int>(colours.size()) ? colours[i] : RGBQUAD{0, 0, 0, 0};
    f.push_back(c.rgbRed);
    f.push_back(c.rgbGreen);
    f.push_back(c.rgbBlue);
  }
  f.insert(f.end(), body.begin(), body.end());
  if (trailer) f.push_back(0x3B);
  return f;
}

Bytes GifImage(int left, int top, int w, int h, uint8_t flags, const Bytes& data) {
  Bytes b = {0x2C};
  Put16(b, static_cast<uint32_t>(left));
  Put16(b, static_cast<uint32_t>(top));
  Put16(b, static_cast<uint32_t>(w));
  Put16(b, static_cast<uint32_t>(h));
  b.push_back(flags);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes GifComment(const std::string& text) {
  Bytes b = {0x21, 0xFE, static_cast<uint8_t>(text.size())};
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return b;
}

// A PCX file of the given planes; rows are coded with runs.
Bytes BuildPcx(int version, int w, int h, int plane_bits, int planes, int line_bytes,
               const std::vector<Bytes>& plane_rows, const RGBQUAD* palette16,
               const std::vector<RGBQUAD>* palette256, int palette_kind = 1, int dpi = 200) {
  Bytes f(128, 0);
  f[0] = 0x0A;
  f[1] = static_cast<uint8_t>(version);
  f[2] = 1;
  f[3] = static_cast<uint8_t>(plane_bits);
  Set16(f, 8, static_cast<uint32_t>(w - 1));
  Set16(f, 10, static_cast<uint32_t>(h - 1));
  Set16(f, 12, static_cast<uint32_t>(dpi));
  Set16(f, 14, static_cast<uint32_t>(dpi));
  if (palette16)
    for (int i = 0; i < 16; ++i) {
      f[16 + 3 * i] = palette16[i].rgbRed;
      f[17 + 3 * i] = palette16[i].rgbGreen;
      f[18 + 3 * i] = palette16[i].rgbBlue;
    }
  f[65] = static_cast<uint8_t>(planes);
  Set16(f, 66, static_cast<uint32_t>(line_bytes));
  Set16(f, 68, static_cast<uint32_t>(palette_kind));
  for (const Bytes& line : plane_rows) {
    size_t i = 0;
    while (i < line.size()) {
      size_t run = 1;
      while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
      if (run > 1 || line[i] >= 0xC0) f.push_back(static_cast<uint8_t>(0xC0 | run));
      f.push_back(line[i]);
      i += run;
    }
  }
  if (palette256) {
    f.push_back(12);
    for (int i = 0; i < 256; ++i) {
      const RGBQUAD c = i < static_cast<int>(palette256->size()) ? (*palette256)[i] : RGBQUAD{};
      f.push_back(c.rgbRed);
      f.push_back(c.rgbGreen);
      f.push_back(c.rgbBlue);
    }
  }
  return f;
}

// ---------------------------------------------------------------------------
// Loading through the reader

struct TLoaded {
  int32_t file_status = 0;
  int32_t image_status = 0;
  int32_t decode_status = 0;
  int width = 0, height = 0;
  Bytes rgb;  // top row first
};

// Decodes the rows of image `index` as the in-memory raster loads them and
// turns them into RGB through the delivered palette.
TLoaded Load(const std::string& file, int index = 0) {
  TLoaded out;
  TRaster raster(file, 0);
  out.file_status = raster.Status();
  if (raster.Status() != 1) return out;
  raster.SetImageIndex(index);
  TRasterInfo* info = raster.Image();
  out.image_status = info->FStatus;
  out.width = info->Width();
  out.height = info->Height();
  if (out.width < 1 || out.height < 1 || out.width > 4096 || out.height > 4096) return out;
  std::vector<uint8_t> row(kScratchRowBytes);
  Bytes rows;
  const uint8_t* base = raster.MapForDecode();
  const uint8_t* source = nullptr;
  int32_t strip = 0;
  if (!raster.BeginDecode(base, source, 0, 0)) {
    out.decode_status = raster.DecodeStatus();
    raster.UnmapForDecode(base);
    return out;
  }
  const int bits = info->BitCount();
  for (int y = 0; y < out.height; ++y) {
    const int32_t advance = raster.DecodeRow(row.data(), source, true, nullptr);
    for (int x = 0; x < out.width; ++x) {
      RGBQUAD c{};
      if (bits == 24) {
        c = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
      } else if (bits == 8) {
        c = info->Colors()[row[x]];
      } else {
        const bool white = (row[x / 8] >> (7 - x % 8)) & 1;
        c = white ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
      }
      rows.push_back(c.rgbRed);
      rows.push_back(c.rgbGreen);
      rows.push_back(c.rgbBlue);
    }
    raster.NextStrip(base, source, advance, strip, y);
  }
  out.decode_status = raster.DecodeStatus();
  raster.FreeDecodeBuffer();
  raster.UnmapForDecode(base);
  const size_t stride = static_cast<size_t>(out.width) * 3;
  out.rgb.resize(rows.size());
  for (int y = 0; y < out.height; ++y) {
    const int from = info->FTopDown ? y : out.height - 1 - y;
    std::memcpy(out.rgb.data() + y * stride, rows.data() + from * stride, stride);
  }
  return out;
}

// Pixels that differ by more than the tolerance in any channel.
size_t Differences(const Bytes& a, const Bytes& b, int tolerance) {
  if (a.size() != b.size()) return std::max(a.size(), b.size()) + 1;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); i += 3)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int{a[i + c]} - int{b[i + c]}) > tolerance) {
        ++n;
        break;
      }
  return n;
}

// One temporary folder for the whole program, with the pictures ImageMagick
// writes made once.
class ScanFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = new test_support::CTempFolder("rascan");
    dir_ = tmp_->Path();
    magick_ = OnPath("convert");
    const Bytes rgb = SourcePixels();
    Bytes ppm;
    const std::string head = "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
    ppm.assign(head.begin(), head.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    test_support::WriteBinaryFile(Path("src.ppm"), ppm);
  }
  static void TearDownTestSuite() {
    delete tmp_;
    tmp_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(tmp_ && tmp_->IsValid()); }

  static std::string Path(const std::string& name) { return dir_ + "/" + name; }
  // convert src.ppm <options> <output>; false when it failed.
  static bool Magick(const std::string& options, const std::string& output,
                     const std::string& input = "src.ppm") {
    return Shell("convert " + Quote(Path(input)) + " " + options + " " + Quote(output));
  }
  static std::string Write(const std::string& name, const Bytes& data) {
    test_support::WriteBinaryFile(Path(name), data);
    return Path(name);
  }

  static test_support::CTempFolder* tmp_;
  static std::string dir_;
  static bool magick_;
};
test_support::CTempFolder* ScanFixture::tmp_ = nullptr;
std::string ScanFixture::dir_;
bool ScanFixture::magick_ = false;

#define NEED_MAGICK() \
  if (!magick_) GTEST_SKIP() << "ImageMagick's convert is not on PATH"

// ---------------------------------------------------------------------------
// BMP

using BmpScanTest = ScanFixture;

TEST_F(BmpScanTest, ImageMagickBmpsLoadWithItsPixels) {
  NEED_MAGICK();
  struct Case {
    const char* name;
    const char* options;  // ImageMagick's options
    const char* prefix;   // its format
    int compression, delivered, file_bits, kind, tolerance;
  };
  // 16-bit pixels are widened with their low bits set (one step of 8).
  const Case cases[] = {
      {"c24", "-compress None", "BMP3:", kCompBmp, 24, 24, 1, 0},
      {"c8", "-colors 200 -type Palette -compress None", "BMP3:", kCompBmp, 8, 8, 1, 0},
      {"c4", "-colors 12 -type Palette -compress None", "BMP3:", kCompBmp, 8, 4, 1, 0},
      {"c1", "-monochrome -type Bilevel", "BMP3:", kCompBmp, 1, 1, 1, 0},
      {"r8", "-colors 200 -type Palette -compress RLE", "BMP3:", kCompBmpRle8, 8, 8, 1, 0},
      {"core24", "", "BMP2:", kCompBmp, 24, 24, 2, 0},
      {"core8", "-colors 200 -type Palette", "BMP2:", kCompBmp, 8, 8, 2, 0},
      {"core4", "-colors 12 -type Palette", "BMP2:", kCompBmp, 8, 4, 2, 0},
      {"b565", "-define bmp:subtype=RGB565", "BMP:", kCompBmpBitFields16, 24, 16, 1, 8},
      {"b32", "-alpha on", "BMP:", kCompBmpBitFields32, 24, 32, 1, 0},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    files.push_back(Path(std::string(c.name) + ".bmp"));
    ASSERT_TRUE(Magick(c.options, c.prefix + files.back())) << c.name;
  }
  const std::vector<Bytes> references =
      MagickRgbAll(files, std::vector<size_t>(files.size(), size_t{kW} * kH * 3));
  for (size_t k = 0; k < files.size(); ++k) {
    const Case& c = cases[k];
    const std::string& file = files[k];
    ASSERT_EQ(references[k].size(), size_t{kW} * kH * 3) << c.name;
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.name;
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1) << c.name;
    EXPECT_EQ(info.FFileCompression, c.compression) << c.name;
    EXPECT_EQ(info.BitCount(), c.delivered) << c.name;
    EXPECT_EQ(info.FFileBitsPerPixel, c.file_bits) << c.name;
    EXPECT_EQ(info.FBmpHeaderKind, c.kind) << c.name;
    EXPECT_FALSE(info.FTopDown) << c.name;
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    EXPECT_EQ(Differences(loaded.rgb, references[k], c.tolerance), 0u) << c.name;
  }
}

TEST_F(BmpScanTest, HandMadeFormsLoadAsImageMagickReadsThem) {
  NEED_MAGICK();
  ASSERT_TRUE(Magick("-colors 12 -type Palette -compress None", "BMP3:" + Path("base4.bmp")));
  ASSERT_TRUE(Magick("-compress None", "BMP3:" + Path("base24.bmp")));
  ASSERT_TRUE(Magick("-monochrome -type Bilevel", "BMP3:" + Path("base1.bmp")));
  const TIndexed four = ParseBmp(test_support::ReadBinaryFile(Path("base4.bmp")));
  ASSERT_EQ(four.bits, 4);

  // RLE4 of the 4-bit picture.
  const std::string rle4 =
      Write("rle4.bmp", BuildBmp(kW, kH, 4, BI_RLE4, four.palette, EncodeRle4(four)));

  // Top-down: the 24-bit rows in reverse order under a negative height.
  Bytes top = test_support::ReadBinaryFile(Path("base24.bmp"));
  {
    const uint32_t offset = Get32(top, 10);
    const size_t stride = (kW * 3 + 3) / 4 * 4;
    Bytes flipped(top.begin(), top.begin() + offset);
    for (int y = kH - 1; y >= 0; --y)
      flipped.insert(flipped.end(), top.begin() + offset + static_cast<long>(stride * y),
                     top.begin() + offset + static_cast<long>(stride * (y + 1)));
    Set32(flipped, 22, static_cast<uint32_t>(-kH));
    top = flipped;
  }
  const std::string topdown = Write("topdown.bmp", top);

  // A 1-bit picture whose first colour is white: the bits say 0 = white.
  Bytes inv = test_support::ReadBinaryFile(Path("base1.bmp"));
  {
    const uint32_t offset = Get32(inv, 10), palette = 14 + Get32(inv, 14);
    ASSERT_EQ(inv[palette], 0);  // ImageMagick writes black first
    for (int i = 0; i < 3; ++i) std::swap(inv[palette + i], inv[palette + 4 + i]);
    for (size_t i = offset; i < inv.size(); ++i) inv[i] = static_cast<uint8_t>(~inv[i]);
  }
  const std::string inverted = Write("inverted.bmp", inv);

  // Uncompressed 16-bit pixels are 5-5-5.
  Bytes rows555;
  {
    const Bytes rgb = SourcePixels();
    for (int y = kH - 1; y >= 0; --y) {
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = rgb.data() + (y * kW + x) * 3;
        Put16(rows555, static_cast<uint32_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3));
      }
      Put16(rows555, 0);  // 74 + 2 bytes: a multiple of 4
    }
  }
  const std::string b555 = Write("b555.bmp", BuildBmp(kW, kH, 16, BI_RGB, {}, rows555));

  struct Case {
    std::string file;
    int compression;
    bool top_down, inverted;
    int tolerance;
  };
  const Case cases[] = {{rle4, kCompBmpRle4, false, false, 0},
                        {topdown, kCompBmp, true, false, 0},
                        {inverted, kCompBmp, false, true, 0},
                        {b555, kCompBmpBitFields16, false, false, 8}};
  const std::vector<Bytes> references =
      MagickRgbAll({rle4, topdown, inverted, b555}, std::vector<size_t>(4, size_t{kW} * kH * 3));
  for (size_t k = 0; k < 4; ++k) {
    const Case& c = cases[k];
    TRaster raster(c.file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.file;
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1) << c.file;
    EXPECT_EQ(info.FFileCompression, c.compression) << c.file;
    EXPECT_EQ(info.FTopDown, c.top_down) << c.file;
    EXPECT_EQ(info.FInverted, c.inverted) << c.file;
    const Bytes& reference = references[k];
    ASSERT_EQ(reference.size(), size_t{kW} * kH * 3) << c.file;
    const TLoaded loaded = Load(c.file);
    EXPECT_EQ(loaded.decode_status, 1) << c.file;
    EXPECT_EQ(Differences(loaded.rgb, reference, c.tolerance), 0u) << c.file;
  }
  // The inverted picture is delivered with a black and white palette.
  TRaster raster(inverted, 0);
  EXPECT_TRUE(PaletteEntryIs(raster.Image()->Colors(), 0, 0, 0, 0));
  EXPECT_TRUE(PaletteEntryIs(raster.Image()->Colors(), 1, 255, 255, 255));
}

// Rows that end early (an end of line or the end of the bitmap before the
// row is full) go on in index 0 to the row's end, as ImageMagick reads
// them, and never show the pixels of the row decoded before.
TEST_F(BmpScanTest, RunLengthRowsThatEndEarlyGoOnInIndexZero) {
  const std::vector<RGBQUAD> palette = {
      {30, 20, 10, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}, {200, 0, 0, 0}};
  constexpr int w = 5, h = 4;
  struct Case {
    const char* name;
    int bits;
    Bytes code;     // bottom row first
    Bytes indices;  // top row first
    bool sound;     // no damage is reported
  };
  const Case cases[] = {
      {"short8.bmp",
       8,
       {5, 2, 0, 0, 2, 3, 0, 0, 0, 3, 1, 2, 1, 0, 0, 0, 1, 1, 0, 1},
       {1, 0, 0, 0, 0,   // end of bitmap after one pixel
        1, 2, 1, 0, 0,   // absolute run, end of line
        3, 3, 0, 0, 0,   // run, end of line
        2, 2, 2, 2, 2},  // full row
       true},
      {"short4.bmp",
       4,
       {5, 0x22, 0, 0, 2, 0x33, 0, 0, 0, 3, 0x12, 0x10, 0, 0, 1, 0x10, 0, 1},
       {1, 0, 0, 0, 0, 1, 2, 1, 0, 0, 3, 3, 0, 0, 0, 2, 2, 2, 2, 2},
       true},
      // The end of the bitmap in the second row: the rows above it are
      // index 0 too, not copies of the row below.
      {"early8.bmp",
       8,
       {5, 2, 0, 0, 2, 3, 0, 1},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 2, 2, 2, 2, 2},
       true},
      {"early4.bmp",
       4,
       {5, 0x22, 0, 0, 2, 0x33, 0, 1},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 2, 2, 2, 2, 2},
       true},
      // Code that ends without an end of the bitmap is damage; the rows
      // without code are index 0 all the same.
      {"cut8.bmp",
       8,
       {5, 2, 0, 0, 2, 3, 0, 0},
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 2, 2, 2, 2, 2},
       false},
  };
  std::vector<std::string> files;
  std::vector<Bytes> expected;
  for (const Case& c : cases) {
    files.push_back(
        Write(c.name, BuildBmp(w, h, c.bits, c.bits == 8 ? BI_RLE8 : BI_RLE4, palette, c.code)));
    Bytes rgb;
    for (uint8_t index : c.indices) {
      rgb.push_back(palette[index].rgbRed);
      rgb.push_back(palette[index].rgbGreen);
      rgb.push_back(palette[index].rgbBlue);
    }
    expected.push_back(rgb);
  }
  std::vector<Bytes> references;
  if (magick_)
    references = MagickRgbAll(files, std::vector<size_t>(files.size(), size_t{w} * h * 3));
  for (size_t k = 0; k < files.size(); ++k) {
    const TLoaded loaded = Load(files[k]);
    ASSERT_EQ(loaded.width, w) << cases[k].name;
    EXPECT_EQ(loaded.decode_status == 1, cases[k].sound) << cases[k].name;
    EXPECT_EQ(Differences(loaded.rgb, expected[k], 0), 0u) << cases[k].name;
    if (magick_) {
      EXPECT_EQ(references[k], expected[k]) << cases[k].name << ": ImageMagick reads otherwise";
    }
  }
}

TEST_F(BmpScanTest, HeaderFactsResolutionAndPalette) {
  NEED_MAGICK();
  const std::string file = Path("dpi.bmp");
  ASSERT_TRUE(Magick("-units PixelsPerInch -density 300 -colors 12 -type Palette -compress None",
                     "BMP3:" + file));
  TRaster raster(file, 0);
  ASSERT_EQ(raster.Status(), 1);
  const TRasterInfo& info = *raster.Image();
  EXPECT_EQ(raster.GetDpi(), 300);
  EXPECT_EQ(info.FStripOffsets[0], Get32(test_support::ReadBinaryFile(file), 10));
  EXPECT_EQ(info.FPaletteOffset, 14 + 40);
  EXPECT_GE(info.FPaletteCount, 12);
  EXPECT_LE(info.FPaletteCount, 16);
  EXPECT_EQ(info.FCompressionName, "");
  EXPECT_EQ(raster.GetWidth(), kW);
  EXPECT_EQ(raster.GetHeight(), kH);
}

// Headers that lie: each gives a negative status with its German text and
// never makes the reader read outside the file or allocate for the lie.
TEST_F(BmpScanTest, HostileHeadersGiveANegativeStatus) {
  const std::vector<RGBQUAD> grey2 = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const Bytes small_rows(4 * 2, 0x55);
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    int32_t file_status, image_status;
  };
  const Case cases[] = {
      {"wide", [&] { return BuildBmp(200000, 2, 1, BI_RGB, grey2, small_rows); }, 1,
       kRasterWidthTooLarge},
      {"high", [&] { return BuildBmp(8, 200000, 1, BI_RGB, grey2, small_rows); }, 1,
       kRasterHeightTooLarge},
      {"most negative height", [&] { return BuildBmp(8, INT32_MIN, 1, BI_RGB, grey2, small_rows); },
       1, kRasterHeightTooLarge},
      {"zero height", [&] { return BuildBmp(8, 0, 1, BI_RGB, grey2, small_rows); }, 1,
       kRasterRectTooSmall},
      {"negative width", [&] { return BuildBmp(-8, 2, 1, BI_RGB, grey2, small_rows); }, 1,
       kRasterRectTooSmall},
      {"rows beyond the file", [&] { return BuildBmp(1000, 1000, 24, BI_RGB, {}, small_rows); }, 1,
       kRasterUnusualTiff},
      {"pixel offset beyond the file",
       [&] {
         Bytes f = BuildBmp(8, 2, 1, BI_RGB, grey2, small_rows);
         Set32(f, 10, 0x7FFFFFF0);
         return f;
       },
       1, kRasterUnusualTiff},
      {"unknown compression", [&] { return BuildBmp(8, 2, 1, 7, grey2, small_rows); }, 1,
       kRasterCompressionUnsupported},
      {"RLE8 at 4 bits", [&] { return BuildBmp(8, 2, 4, BI_RLE8, grey2, small_rows); }, 1,
       kRasterCompressionUnsupported},
      {"shorter than the file header", [] { return Bytes{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}; },
       kRasterFileTooShort, 0},
  };
  for (const Case& c : cases) {
    const std::string file = Write("hostile.bmp", c.make());
    TRaster raster(file, 0);
    EXPECT_EQ(raster.Status(), c.file_status) << c.name;
    if (c.file_status != 1) continue;
    ASSERT_EQ(raster.GetImageCount(), 1) << c.name;
    const int32_t status = raster.Image()->FStatus;
    EXPECT_EQ(status, c.image_status) << c.name;
    EXPECT_NE(RasterErrorText(status), RasterErrorText(kRasterInternalError)) << c.name;
    // Decoding what is there reads within the file (the sanitizers watch).
    Load(file);
  }
  EXPECT_EQ(RasterErrorText(kRasterUnusualTiff), "Unübliches TIFF-Format");
  EXPECT_EQ(RasterErrorText(kRasterCompressionUnsupported),
            "Kompressionsart wird nicht unterstützt");
}

// ---------------------------------------------------------------------------
// PCX

using PcxScanTest = ScanFixture;

TEST_F(PcxScanTest, ImageMagickAndHandMadePcxLoadAsImageMagickReadsThem) {
  NEED_MAGICK();
  ASSERT_TRUE(Magick("", "PCX:" + Path("p24.pcx")));
  ASSERT_TRUE(Magick("-colors 200 -type Palette", "PCX:" + Path("p8.pcx")));
  ASSERT_TRUE(Magick("-colors 12 -type Palette -compress None", "BMP3:" + Path("base4.bmp")));
  const TIndexed four = ParseBmp(test_support::ReadBinaryFile(Path("base4.bmp")));
  const Bytes rgb = SourcePixels();

  // 16 colours in four bit planes (the EGA form), version 5.
  const int line = (kW + 15) / 16 * 2;
  std::vector<Bytes> planes4;
  for (int y = 0; y < kH; ++y)
    for (int p = 0; p < 4; ++p) {
      Bytes plane(line, 0);
      for (int x = 0; x < kW; ++x)
        if ((four.index[y * kW + x] >> p) & 1)
          plane[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      planes4.push_back(plane);
    }
  RGBQUAD palette16[16] = {};
  for (size_t i = 0; i < four.palette.size() && i < 16; ++i) palette16[i] = four.palette[i];
  const std::string p4 =
      Write("p4.pcx", BuildPcx(5, kW, kH, 1, 4, line, planes4, palette16, nullptr));

  // Black and white, 1 = white.
  std::vector<Bytes> planes1;
  for (int y = 0; y < kH; ++y) {
    Bytes plane(line, 0);
    for (int x = 0; x < kW; ++x)
      if (rgb[(y * kW + x) * 3] > 128) plane[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    planes1.push_back(plane);
  }
  RGBQUAD bw[16] = {};
  bw[1] = {255, 255, 255, 0};
  const std::string p1 = Write("p1.pcx", BuildPcx(5, kW, kH, 1, 1, line, planes1, bw, nullptr));

  // ImageMagick reads the bits of a one-plane bilevel PCX the other way
  // round (1 = black); the PCX convention, and ours, is 1 = white, so that
  // picture is compared with the pixels it was made of.
  Bytes p1_pixels;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      p1_pixels.insert(p1_pixels.end(), 3, rgb[(y * kW + x) * 3] > 128 ? 255 : 0);
  struct Case {
    std::string file;
    int delivered, file_bits;
    bool magick;
  };
  const Case cases[] = {{Path("p24.pcx"), 24, 24, true},
                        {Path("p8.pcx"), 8, 8, true},
                        {p4, 8, 4, true},
                        {p1, 1, 1, false}};
  for (const Case& c : cases) {
    TRaster raster(c.file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.file;
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1) << c.file;
    EXPECT_EQ(info.FFileCompression, kCompPcx) << c.file;
    EXPECT_EQ(info.FCompressionName, "RLE") << c.file;
    EXPECT_EQ(info.BitCount(), c.delivered) << c.file;
    EXPECT_EQ(info.FFileBitsPerPixel, c.file_bits) << c.file;
    const Bytes reference = c.magick ? MagickRgb(c.file) : p1_pixels;
    ASSERT_EQ(reference.size(), size_t{kW} * kH * 3) << c.file;
    const TLoaded loaded = Load(c.file);
    EXPECT_EQ(loaded.decode_status, 1) << c.file;
    EXPECT_EQ(Differences(loaded.rgb, reference, 0), 0u) << c.file;
  }
  TRaster raster(p1, 0);
  EXPECT_EQ(raster.GetDpi(), 200);
}

TEST_F(PcxScanTest, PaletteVersionAndDamagedHeaders) {
  const std::vector<RGBQUAD> ramp = [] {
    std::vector<RGBQUAD> p;
    for (int i = 0; i < 256; ++i)
      p.push_back({static_cast<uint8_t>(255 - i), 0, static_cast<uint8_t>(i), 0});
    return p;
  }();
  const std::vector<Bytes> rows(4, Bytes(8, 3));
  // Palette taken from the end of the file, stored blue, green, red.
  {
    TRaster raster(Write("pal.pcx", BuildPcx(5, 8, 4, 8, 1, 8, rows, nullptr, &ramp)), 0);
    ASSERT_EQ(raster.Status(), 1);
    EXPECT_EQ(raster.Image()->FStatus, 1);
    EXPECT_TRUE(PaletteEntryIs(raster.Image()->Colors(), 3, 3, 0, 252));
  }
  // Without the 12 marker the initial palette stays: black, white, then the
  // white filling.
  {
    Bytes f = BuildPcx(5, 8, 4, 8, 1, 8, rows, nullptr, &ramp);
    f[f.size() - 769] = 11;
    TRaster raster(Write("nomark.pcx", f), 0);
    const RGBQUAD* c = raster.Image()->Colors();
    EXPECT_TRUE(PaletteEntryIs(c, 0, 0, 0, 0));
    EXPECT_TRUE(PaletteEntryIs(c, 1, 255, 255, 255));
    EXPECT_TRUE(PaletteEntryIs(c, 2, 255, 255, 255));
  }
  // Palette kind 2 is a grey ramp.
  {
    TRaster raster(Write("grey.pcx", BuildPcx(5, 8, 4, 8, 1, 8, rows, nullptr, &ramp, 2)), 0);
    EXPECT_TRUE(raster.Image()->FGrey);
    EXPECT_TRUE(PaletteEntryIs(raster.Image()->Colors(), 3, 3, 3, 3));
  }
  struct Case {
    const char* name;
    Bytes file;
    int32_t file_status, image_status;
  };
  Bytes uncoded = BuildPcx(5, 8, 4, 8, 1, 8, rows, nullptr, &ramp);
  uncoded[2] = 0;
  Bytes reversed = BuildPcx(5, 8, 4, 8, 1, 8, rows, nullptr, nullptr);
  Set16(reversed, 4, 20);  // xmin beyond xmax
  const Case cases[] = {
      {"version 3 palette image", BuildPcx(3, 8, 4, 8, 1, 8, rows, nullptr, &ramp), 1, -42},
      {"no run-length coding", uncoded, 1, kRasterCompressionUnsupported},
      {"lines shorter than the row", BuildPcx(5, 80, 4, 8, 1, 8, rows, nullptr, &ramp), 1,
       kRasterUnusualTiff},
      {"more rows than the data can hold",
       BuildPcx(5, 60000, 60000, 8, 1, 60000, rows, nullptr, nullptr), 1, kRasterUnusualTiff},
      {"xmax below xmin", reversed, 1, kRasterRectTooSmall},
      {"two-bit pixels", BuildPcx(5, 8, 4, 2, 1, 2, rows, nullptr, nullptr), 1,
       kRasterCompressionUnsupported},
      {"shorter than the header", Bytes(100, 0x0A), kRasterFileTooShort, 0},
  };
  for (const Case& c : cases) {
    const std::string file = Write("hostile.pcx", c.file);
    TRaster raster(file, 0);
    EXPECT_EQ(raster.Status(), c.file_status) << c.name;
    if (c.file_status != 1) continue;
    EXPECT_EQ(raster.Image()->FStatus, c.image_status) << c.name;
    Load(file);
  }
}

// ---------------------------------------------------------------------------
// GIF

using GifScanTest = ScanFixture;

TEST_F(GifScanTest, ImageMagickGifsLoadWithItsPixels) {
  NEED_MAGICK();
  // One picture, an interlaced one, and three frames of other sizes and
  // offsets with their own colour tables and a comment between them.
  ASSERT_TRUE(Magick("-colors 64", Path("one.gif")));
  ASSERT_TRUE(Magick("-colors 64 -interlace GIF", Path("interlaced.gif")));
  ASSERT_TRUE(Magick("-crop 20x11+3+4 +repage -negate", Path("f1.ppm")));
  ASSERT_TRUE(Magick("-crop 9x7+0+0 +repage -monochrome", Path("f2.pbm")));
  ASSERT_TRUE(Shell("convert -comment hallo -delay 10 " + Quote(Path("src.ppm")) +
                    " -colors 32 -page +5+3 " + Quote(Path("f1.ppm")) + " -page +2+1 " +
                    Quote(Path("f2.pbm")) + " " + Quote(Path("frames.gif"))));
  struct Case {
    std::string file;
    int frames;
  };
  const Case cases[] = {{Path("one.gif"), 1}, {Path("interlaced.gif"), 1}, {Path("frames.gif"), 3}};
  std::vector<std::string> frames;
  std::vector<size_t> sizes;
  for (const Case& c : cases) {
    TRaster raster(c.file, 0);
    for (int i = 0; i < c.frames && i < raster.GetImageCount(); ++i) {
      frames.push_back(c.file + "[" + std::to_string(i) + "]");
      sizes.push_back(size_t(raster.Images()[i]->Width()) * raster.Images()[i]->Height() * 3);
    }
  }
  const std::vector<Bytes> references = MagickRgbAll(frames, sizes);
  size_t k = 0;
  for (const Case& c : cases) {
    TRaster raster(c.file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.file;
    ASSERT_EQ(raster.GetImageCount(), c.frames) << c.file;
    for (int i = 0; i < c.frames; ++i) {
      const TRasterInfo& info = *raster.Images()[i];
      EXPECT_EQ(info.FStatus, 1) << c.file << " " << i;
      EXPECT_EQ(info.FFileCompression, kCompGif);
      EXPECT_FALSE(info.FTopDown);
      const Bytes& reference = references[k++];
      const TLoaded loaded = Load(c.file, i);
      ASSERT_EQ(reference.size(), size_t(loaded.width) * loaded.height * 3) << c.file << " " << i;
      EXPECT_EQ(loaded.decode_status, 1) << c.file << " " << i;
      EXPECT_EQ(Differences(loaded.rgb, reference, 0), 0u) << c.file << " " << i;
    }
  }
  TRaster raster(Path("frames.gif"), 0);
  EXPECT_EQ(raster.Images()[1]->Width(), 20);
  EXPECT_EQ(raster.Images()[1]->Height(), 11);
  EXPECT_EQ(raster.Images()[2]->BitCount(), 1);
}

TEST_F(GifScanTest, DescriptionsPalettesAndBilevelFrames) {
  const std::vector<RGBQUAD> global = {
      {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {9, 9, 9, 0}};
  Bytes pixels(6 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 3);
  // A local table of 8 colours (3 bits: delivered as 8 bits from 4-bit rows).
  Bytes local = GifImage(0, 0, 6, 4, 0x80 | 2, {});
  for (int i = 0; i < 8; ++i) local.insert(local.end(), {static_cast<uint8_t>(i * 30), 1, 2});
  const Bytes local_data = GifData(pixels, 3);
  local.insert(local.end(), local_data.begin(), local_data.end());
  // A two-colour frame whose colour 0 is white: delivered inverted.
  Bytes bits(5 * 3);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = i % 2 ? 1 : 0;
  Bytes bilevel = GifImage(1, 1, 5, 3, 0x80, {255, 255, 255, 0, 0, 0});
  const Bytes bilevel_data = GifData(bits, 2);
  bilevel.insert(bilevel.end(), bilevel_data.begin(), bilevel_data.end());

  Bytes body = GifComment("eins");
  const Bytes first = GifImage(0, 0, 6, 4, 0, GifData(pixels, 2));
  body.insert(body.end(), first.begin(), first.end());
  const Bytes comment = GifComment("zwei");
  body.insert(body.end(), comment.begin(), comment.end());
  body.insert(body.end(), local.begin(), local.end());
  body.insert(body.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});  // graphic control
  body.insert(body.end(), bilevel.begin(), bilevel.end());
  const std::string file = Write("three.gif", GifFile(6, 4, 2, global, body));

  TRaster raster(file, 0);
  ASSERT_EQ(raster.Status(), 1);
  ASSERT_EQ(raster.GetImageCount(), 3);
  const auto& images = raster.Images();
  // Global table, 2 bits: 4-bit rows delivered as 8 bits.
  EXPECT_EQ(images[0]->FBitsPerPixel, 4);
  EXPECT_EQ(images[0]->BitCount(), 8);
  EXPECT_TRUE(PaletteEntryIs(images[0]->Colors(), 2, 0, 0, 255));
  EXPECT_EQ(images[1]->FBitsPerPixel, 4);
  EXPECT_TRUE(PaletteEntryIs(images[1]->Colors(), 5, 150, 1, 2));
  EXPECT_EQ(images[2]->FBitsPerPixel, 1);
  EXPECT_TRUE(images[2]->FInverted);
  EXPECT_EQ(images[2]->Width(), 5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(images[i]->FStatus, 1) << i;

  const TLoaded first_image = Load(file, 0);
  ASSERT_EQ(first_image.rgb.size(), 6u * 4 * 3);
  EXPECT_EQ(first_image.rgb[0], 255);  // colour 0 is red
  EXPECT_EQ(first_image.rgb[2], 0);
  EXPECT_EQ(first_image.rgb[3 + 1], 255);  // colour 1: green
  const TLoaded two = Load(file, 2);
  ASSERT_EQ(two.rgb.size(), 5u * 3 * 3);
  for (size_t i = 0; i < bits.size(); ++i)
    EXPECT_EQ(two.rgb[3 * i], bits[i] ? 0 : 255) << i;  // colour 0 is white

  // Without a global table each image has its own colours.
  Bytes own = local;
  own.insert(own.end(), local.begin(), local.end());
  for (size_t i = 0; i < 8; ++i) own[local.size() + 10 + 3 * i] = static_cast<uint8_t>(7 + i);
  TRaster locals(Write("locals.gif", GifFile(6, 4, 1, {}, own)), 0);
  ASSERT_EQ(locals.GetImageCount(), 2);
  EXPECT_TRUE(PaletteEntryIs(locals.Images()[0]->Colors(), 5, 150, 1, 2));
  EXPECT_TRUE(PaletteEntryIs(locals.Images()[1]->Colors(), 5, 12, 1, 2));
  EXPECT_EQ(locals.Images()[1]->FStatus, 1);
}

TEST_F(GifScanTest, SizesFromTheHeaderBeyondTheLimitsAndCutFiles) {
  const std::vector<RGBQUAD> bw = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const Bytes tiny = GifData(Bytes(4, 1), 2);
  struct Case {
    const char* name;
    Bytes file;
    int images;
    int32_t status;  // of the last description
  };
  Bytes cut_extension = GifImage(0, 0, 2, 2, 0, tiny);
  Bytes cut_data = GifImage(0, 0, 2, 2, 0, tiny);
  cut_data.resize(cut_data.size() - 3);
  cut_extension.insert(cut_extension.end(), {0x21, 0xFE, 10, 'a', 'b'});
  const Case cases[] = {
      {"frame of 65535 x 65535", GifFile(10, 10, 1, bw, GifImage(0, 0, 65535, 65535, 0, tiny)), 1,
       kRasterOutOfMemory},
      {"frame larger than its data can fill",
       GifFile(10, 10, 1, bw, GifImage(0, 0, 20000, 20000, 0, tiny)), 1, kRasterUnusualTiff},
      {"frame of width 0", GifFile(10, 10, 1, bw, GifImage(0, 0, 0, 5, 0, tiny)), 1,
       kRasterRectTooSmall},
      {"no image at all", GifFile(10, 10, 1, bw, GifComment("leer")), 1, kRasterUnusualTiff},
      {"file ends inside an extension", GifFile(2, 2, 1, bw, cut_extension, false), 1, 1},
      {"file ends inside the image data", GifFile(2, 2, 1, bw, cut_data, false), 1, 1},
      {"file ends inside the colour table",
       Bytes{'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x87, 0, 0, 1}, 1, kRasterUnusualTiff},
  };
  for (const Case& c : cases) {
    const std::string file = Write("hostile.gif", c.file);
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.name;
    ASSERT_EQ(raster.GetImageCount(), c.images) << c.name;
    const int32_t status = raster.Images().back()->FStatus;
    EXPECT_EQ(status, c.status) << c.name;
    // Nothing is allocated for a refused frame: decoding it fails at once.
    const TLoaded loaded = Load(file, c.images - 1);
    if (status != 1) {
      EXPECT_TRUE(loaded.rgb.empty()) << c.name;
    }
  }
  EXPECT_EQ(RasterErrorText(kRasterOutOfMemory), "Zu wenig Speicherplatz");
}

// ---------------------------------------------------------------------------
// JPEG

using JpegScanTest = ScanFixture;

// libjpeg's own decoding of a file: RGB or grey bytes, top row first.
Bytes LibjpegDecode(const std::string& file, int& components) {
  Bytes out;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return out;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  components = cinfo.output_components;
  const size_t stride = size_t{cinfo.output_width} * cinfo.output_components;
  out.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return out;
}

TEST_F(JpegScanTest, ImageMagickJpegsLoadAsLibjpegDecodesThem) {
  NEED_MAGICK();
  struct Case {
    const char* name;
    const char* options;
    bool grey;
    int dpi;
  };
  const Case cases[] = {
      {"colour.jpg", "-quality 85 -units PixelsPerInch -density 300", false, 300},
      {"grey.jpg", "-colorspace gray -type Grayscale -quality 70", true, 0},
      {"cm.jpg", "-quality 90 -units PixelsPerCentimeter -density 118", false, 300},
  };
  for (const Case& c : cases) {
    const std::string file = Path(c.name);
    ASSERT_TRUE(Magick(c.options, file)) << c.name;
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.name;
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1) << c.name;
    EXPECT_EQ(info.FFileCompression, kCompJpegFile);
    EXPECT_EQ(info.FGrey, c.grey) << c.name;
    EXPECT_EQ(info.BitCount(), c.grey ? 8 : 24) << c.name;
    EXPECT_EQ(raster.GetDpi(), c.dpi) << c.name;
    int components = 0;
    const Bytes decoded = LibjpegDecode(file, components);
    Bytes reference;
    for (size_t i = 0; i < decoded.size(); i += components)
      for (int k = 0; k < 3; ++k) reference.push_back(decoded[i + (components == 3 ? k : 0)]);
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    EXPECT_EQ(Differences(loaded.rgb, reference, 0), 0u) << c.name;
  }
  // 118 dots per centimetre are 11800 pixels per metre before the header is
  // set in whole dpi.
  Bytes cm = test_support::ReadBinaryFile(Path("cm.jpg"));
  ASSERT_EQ(cm[13], 2);
  // Density unit 0: no resolution.
  cm[13] = 0;
  TRaster raster(Write("nounit.jpg", cm), 0);
  EXPECT_EQ(raster.GetDpi(), 0);
}

TEST_F(JpegScanTest, AFileLibjpegCannotReadHasNoSize) {
  Bytes junk = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  junk.resize(64, 0x33);
  TRaster raster(Write("junk.jpg", junk), 0);
  ASSERT_EQ(raster.Status(), 1);
  EXPECT_EQ(raster.Image()->FStatus, kRasterRectTooSmall);
  EXPECT_TRUE(Load(Path("junk.jpg")).rgb.empty());
}

// ---------------------------------------------------------------------------
// PNG

using PngScanTest = ScanFixture;

// A PNG written by libpng: rows of samples as the colour type takes them.
bool WritePng(const std::string& file, int w, int h, int depth, int colour, bool interlaced,
              const std::function<uint16_t(int x, int y, int channel)>& sample,
              const std::vector<png_color>& palette = {}, const Bytes& alpha = {}) {
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, depth, colour,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!alpha.empty())
    png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  std::vector<Bytes> rows(h, Bytes(stride, 0));
  std::vector<png_bytep> pointers;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const uint16_t v = sample(x, y, c);
        const size_t bit = (size_t(x) * channels + c) * depth;
        if (depth == 16) {
          rows[y][bit / 8] = static_cast<uint8_t>(v >> 8);
          rows[y][bit / 8 + 1] = static_cast<uint8_t>(v);
        } else {
          rows[y][bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
        }
      }
    pointers.push_back(rows[y].data());
  }
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

TEST_F(PngScanTest, PngsLoadAsImageMagickReadsThemOnWhite) {
  NEED_MAGICK();
  const std::vector<png_color> palette = {
      {255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {200, 200, 0}, {10, 20, 30}};
  auto ramp = [](int x, int y, int c) {
    return static_cast<uint16_t>((x * 1800 + y * 2900 + c * 9000) & 0xFFFF);
  };
  struct Case {
    const char* name;
    int depth, colour;
    bool interlaced, grey;
    std::function<uint16_t(int, int, int)> sample;
    std::vector<png_color> palette;
    Bytes alpha;
  };
  const Case cases[] = {
      {"rgb8.png",
       8,
       PNG_COLOR_TYPE_RGB,
       false,
       false,
       [&](int x, int y, int c) { return ramp(x, y, c) >> 8; },
       {},
       {}},
      {"rgba8.png",
       8,
       PNG_COLOR_TYPE_RGB_ALPHA,
       false,
       false,
       [&](int x, int y, int c) {
         return static_cast<uint16_t>(c == 3 ? x * 7 : ramp(x, y, c) >> 8);
       },
       {},
       {}},
      {"grey8.png",
       8,
       PNG_COLOR_TYPE_GRAY,
       false,
       true,
       [](int x, int y, int) { return static_cast<uint16_t>(x * 6 + y); },
       {},
       {}},
      {"grey1.png",
       1,
       PNG_COLOR_TYPE_GRAY,
       false,
       true,
       [](int x, int y, int) { return static_cast<uint16_t>((x + y) % 3 == 0); },
       {},
       {}},
      {"palette4.png",
       4,
       PNG_COLOR_TYPE_PALETTE,
       false,
       false,
       [](int x, int y, int) { return static_cast<uint16_t>((x / 3 + y) % 5); },
       palette,
       {255, 128, 0}},
      {"rgb16.png", 16, PNG_COLOR_TYPE_RGB, false, false, ramp, {}, {}},
      {"greyalpha16.png",
       16,
       PNG_COLOR_TYPE_GRAY_ALPHA,
       false,
       true,
       [&](int x, int y, int c) {
         return static_cast<uint16_t>(c ? 65535 - x * 1500 : ramp(x, y, 0));
       },
       {},
       {}},
      {"interlaced.png",
       8,
       PNG_COLOR_TYPE_RGB,
       true,
       false,
       [&](int x, int y, int c) { return ramp(x, y, c) >> 8; },
       {},
       {}},
  };
  std::vector<std::string> files;
  for (const Case& c : cases) {
    files.push_back(Path(c.name));
    ASSERT_TRUE(WritePng(files.back(), kW, kH, c.depth, c.colour, c.interlaced, c.sample, c.palette,
                         c.alpha))
        << c.name;
  }
  const std::vector<Bytes> references =
      MagickRgbAll(files, std::vector<size_t>(files.size(), size_t{kW} * kH * 3));
  for (size_t k = 0; k < files.size(); ++k) {
    const Case& c = cases[k];
    const std::string& file = files[k];
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.name;
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1) << c.name;
    EXPECT_EQ(info.FFileCompression, kCompPng);
    EXPECT_EQ(info.FFileBitsPerPixel, c.depth) << c.name;
    EXPECT_EQ(info.BitCount(), 24) << c.name;
    EXPECT_EQ(info.FGrey, c.grey) << c.name;
    const Bytes& reference = references[k];
    ASSERT_EQ(reference.size(), size_t{kW} * kH * 3) << c.name;
    const TLoaded loaded = Load(file);
    EXPECT_EQ(loaded.decode_status, 1) << c.name;
    // Compositing and 16-bit rounding may differ by one step.
    EXPECT_EQ(Differences(loaded.rgb, reference, 1), 0u) << c.name;
  }
}

TEST_F(PngScanTest, DamagedAndOversizedPngs) {
  // A bare header chunk (with a correct check sum) and the end chunk.
  auto header_only = [](uint32_t w, uint32_t h) {
    Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes chunk = {'I', 'H', 'D', 'R'};
    PutBE32(chunk, w);
    PutBE32(chunk, h);
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
    PutBE32(f, 13);
    f.insert(f.end(), chunk.begin(), chunk.end());
    PutBE32(f, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    // Image data of one zero byte: far fewer rows than the header promises.
    Bytes idat = {'I', 'D', 'A', 'T'};
    const Bytes zlib_zero = {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01};
    idat.insert(idat.end(), zlib_zero.begin(), zlib_zero.end());
    PutBE32(f, static_cast<uint32_t>(zlib_zero.size()));
    f.insert(f.end(), idat.begin(), idat.end());
    PutBE32(f, static_cast<uint32_t>(crc32(0, idat.data(), static_cast<uInt>(idat.size()))));
    const Bytes end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    f.insert(f.end(), end.begin(), end.end());
    return f;
  };
  Bytes bad_crc = header_only(10, 10);
  bad_crc[29] ^= 1;
  struct Case {
    const char* name;
    Bytes file;
    int32_t status;
  };
  const Case cases[] = {
      {"rows beyond what the data can hold", header_only(20000, 20000), kRasterUnusualTiff},
      {"rows beyond the decoder's limit", header_only(40000, 40000), kRasterOutOfMemory},
      {"wider than the engine takes", header_only(200000, 10), kRasterWidthTooLarge},
      {"a damaged header chunk", bad_crc, kRasterRectTooSmall},
      {"no image data", header_only(10, 10), 1},
  };
  for (const Case& c : cases) {
    const std::string file = Write("hostile.png", c.file);
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.name;
    EXPECT_EQ(raster.Image()->FStatus, c.status) << c.name;
    const TLoaded loaded = Load(file);
    if (c.status != 1) {
      EXPECT_TRUE(loaded.rgb.empty()) << c.name;
    }
  }
  // Rows that cannot be decoded are reported as damage.
  const TLoaded empty = Load(Write("hostile.png", header_only(10, 10)));
  EXPECT_EQ(empty.decode_status, kRasterUnusualTiff);
}

// ---------------------------------------------------------------------------
// JBIG2

using Jbig2ScanTest = ScanFixture;

constexpr int kJw = 45, kJh = 20;
bool JbigBlack(int x, int y) {
  return x == 0 || y == kJh - 1 || (x >= y && x < y + 5);
}

// A JBIG2 file of one page: page information, one immediate generic region
// coded as MMR (G4 from libtiff, whose 1 bits are black as in JBIG2) and the
// end of the page.
Bytes Jbig2File(const std::string& work) {
  TIFF* t = TIFFOpen(work.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kJw);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kJh);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kJh);
  Bytes row((kJw + 7) / 8);
  for (int y = 0; y < kJh; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < kJw; ++x)
      if (JbigBlack(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(t);
  t = TIFFOpen(work.c_str(), "r");
  Bytes mmr(static_cast<size_t>(TIFFRawStripSize(t, 0)));
  TIFFReadRawStrip(t, 0, mmr.data(), static_cast<tmsize_t>(mmr.size()));
  TIFFClose(t);
  auto segment = [](Bytes& v, uint32_t number, uint8_t type, const Bytes& data) {
    PutBE32(v, number);
    v.insert(v.end(), {type, 0, 1});
    PutBE32(v, static_cast<uint32_t>(data.size()));
    v.insert(v.end(), data.begin(), data.end());
  };
  Bytes f = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
  PutBE32(f, 1);
  Bytes info, region;
  for (uint32_t v : {uint32_t{kJw}, uint32_t{kJh}, 0u, 0u}) PutBE32(info, v);
  info.insert(info.end(), {0, 0, 0});
  segment(f, 0, 48, info);
  for (uint32_t v : {uint32_t{kJw}, uint32_t{kJh}, 0u, 0u}) PutBE32(region, v);
  region.insert(region.end(), {0, 1});
  region.insert(region.end(), mmr.begin(), mmr.end());
  segment(f, 1, 38, region);
  segment(f, 2, 49, {});
  return f;
}

TEST_F(Jbig2ScanTest, PageIsDescribedAndDeliveredWithOneForWhite) {
  const size_t live = GlobalLiveBlockCount();
  const std::string file = Write("page.jb2", Jbig2File(Path("mmr.tif")));
  {
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1);
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1);
    EXPECT_EQ(info.Width(), kJw);
    EXPECT_EQ(info.Height(), kJh);
    EXPECT_EQ(info.BitCount(), 1);
    EXPECT_EQ(raster.GetDpi(), 0);
    // Read twice: the second time decodes the page anew.
    for (int pass = 0; pass < 2; ++pass) {
      const TLoaded loaded = Load(file);
      ASSERT_EQ(loaded.rgb.size(), size_t{kJw} * kJh * 3);
      int wrong = 0;
      for (int y = 0; y < kJh; ++y)
        for (int x = 0; x < kJw; ++x)
          if ((loaded.rgb[(y * kJw + x) * 3] == 0) != JbigBlack(x, y)) ++wrong;
      EXPECT_EQ(wrong, 0) << pass;
    }
  }
  // The page block of the scan goes with the reader.
  EXPECT_EQ(GlobalLiveBlockCount(), live);
  // A file the decoder cannot read has no size.
  Bytes cut = Jbig2File(Path("mmr.tif"));
  cut.resize(40);
  TRaster damaged(Write("cut.jb2", cut), 0);
  ASSERT_EQ(damaged.Status(), 1);
  EXPECT_EQ(damaged.Image()->FStatus, kRasterRectTooSmall);
}

// ---------------------------------------------------------------------------
// The in-memory raster loads each format with the rows the reader delivers,
// top row first whatever order the file keeps them in.

using ScanIntoRasterTest = ScanFixture;

TEST_F(ScanIntoRasterTest, EveryFormatLoadsIntoTheInMemoryRaster) {
  NEED_MAGICK();
  struct Case {
    const char* name;
    const char* options;
  };
  const Case cases[] = {
      {"BMP3:ram8.bmp", "-colors 200 -type Palette -compress RLE"},  // bottom-up RLE8
      {"BMP3:ram1.bmp", "-monochrome -type Bilevel"},
      {"ram.pcx", ""},
      {"ram.gif", "-colors 16 -interlace GIF"},
      {"ram.jpg", "-colorspace gray -type Grayscale"},
      {"ram.png", "-alpha on -channel A -fx 0.5 +channel"},
  };
  TRasterEngine& engine = RasterEngine();
  TSilentMessages silent(engine);
  for (const Case& c : cases) {
    std::string name = c.name;
    const size_t colon = name.find(':');
    const std::string file = Path(colon == std::string::npos ? name : name.substr(colon + 1));
    ASSERT_TRUE(
        Magick(c.options, (colon == std::string::npos ? "" : name.substr(0, colon + 1)) + file))
        << name;
    const TLoaded expected = Load(file);
    ASSERT_EQ(expected.rgb.size(), size_t{kW} * kH * 3) << name;
    auto raster = TCRaster::CreateFromFile(engine, file);
    ASSERT_TRUE(raster) << name;
    ASSERT_EQ(raster->ReadImage(), 1) << name;
    ASSERT_EQ(raster->GetWidth(), kW) << name;
    ASSERT_EQ(raster->GetHeight(), kH) << name;
    const int bits = raster->GetBitCount();
    Bytes rgb;
    for (int y = 0; y < kH; ++y) {
      const uint8_t* row = raster->GetRowData(y);
      ASSERT_NE(row, nullptr) << name;
      for (int x = 0; x < kW; ++x) {
        RGBQUAD c{};
        if (bits == 24)
          c = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
        else if (bits == 8)
          c = *raster->GetPaletteEntry(row[x]);
        else
          c = (row[x / 8] >> (7 - x % 8)) & 1 ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{};
        rgb.insert(rgb.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
      }
    }
    EXPECT_EQ(Differences(rgb, expected.rgb, 0), 0u) << name;
  }
}

// ---------------------------------------------------------------------------
// Fuzz corpora: small valid and damaged files of each format, run through
// the fuzz entries. With MERO_RASTER_WRITE_CORPUS=1 they are written anew.

using ScanCorpusTest = ScanFixture;

std::vector<std::pair<std::string, Bytes>> BmpSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  const std::vector<RGBQUAD> bw = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::vector<RGBQUAD> p16;
  for (int i = 0; i < 16; ++i) p16.push_back({static_cast<uint8_t>(i * 16), 0, 0, 0});
  TIndexed im;
  im.w = 9;
  im.h = 5;
  for (int i = 0; i < 45; ++i) im.index.push_back(static_cast<uint8_t>((i / 4) % 16));
  seeds.push_back({"rle4", BuildBmp(9, 5, 4, BI_RLE4, p16, EncodeRle4(im))});
  seeds.push_back({"bw_topdown", BuildBmp(9, -3, 1, BI_RGB, bw, Bytes(12, 0x5A))});
  seeds.push_back({"rgb24", BuildBmp(3, 2, 24, BI_RGB, {}, Bytes(24, 0x80))});
  seeds.push_back({"rle8", BuildBmp(4, 2, 8, BI_RLE8, p16, {4, 1, 0, 0, 0, 4, 1, 2, 3, 4, 0, 1})});
  Bytes fields = BuildBmp(2, 2, 16, BI_BITFIELDS, {}, Bytes(20, 0x31));
  seeds.push_back({"bitfields16", fields});
  seeds.push_back({"cut", Bytes(fields.begin(), fields.begin() + 30)});
  return seeds;
}

std::vector<std::pair<std::string, Bytes>> PcxSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  std::vector<RGBQUAD> p256(256, RGBQUAD{1, 2, 3, 0});
  RGBQUAD p16[16] = {};
  seeds.push_back(
      {"pal8", BuildPcx(5, 5, 3, 8, 1, 6, std::vector<Bytes>(3, Bytes{1, 1, 1, 200, 5, 0}), nullptr,
                        &p256)});
  seeds.push_back({"rgb24", BuildPcx(5, 3, 2, 8, 3, 4, std::vector<Bytes>(6, Bytes{9, 9, 9, 0}),
                                     nullptr, nullptr)});
  seeds.push_back({"ega4", BuildPcx(5, 10, 2, 1, 4, 2, std::vector<Bytes>(8, Bytes{0xF0, 0x0F}),
                                    p16, nullptr)});
  seeds.push_back(
      {"bw", BuildPcx(5, 16, 2, 1, 1, 2, std::vector<Bytes>(2, Bytes{0xAA, 0x55}), p16, nullptr)});
  Bytes cut = BuildPcx(5, 40, 40, 8, 1, 40, std::vector<Bytes>(2, Bytes(40, 7)), nullptr, nullptr);
  seeds.push_back({"cut_rows", cut});
  // Rows without run-length coding at 15 bits (refused, and never widened
  // into a row too small for them).
  const Bytes varied = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Bytes plain = BuildPcx(5, 40, 2, 5, 3, 10, std::vector<Bytes>(24, varied), nullptr, nullptr);
  plain[2] = 0;
  seeds.push_back({"refused_plain15", plain});
  return seeds;
}

std::vector<std::pair<std::string, Bytes>> GifSeeds() {
  std::vector<std::pair<std::string, Bytes>> seeds;
  const std::vector<RGBQUAD> four = {
      {0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
  Bytes pixels(12);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 4);
  seeds.push_back({"one", GifFile(4, 3, 2, four, GifImage(0, 0, 4, 3, 0, GifData(pixels, 2)))});
  seeds.push_back(
      {"interlaced", GifFile(4, 3, 2, four, GifImage(0, 0, 4, 3, 0x40, GifData(pixels, 2)))});
  Bytes two = GifImage(0, 0, 4, 3, 0, GifData(pixels, 2));
  const Bytes comment = GifComment("x");
  two.insert(two.end(), comment.begin(), comment.end());
  const Bytes second = GifImage(1, 1, 2, 2, 0x81, {});
  two.insert(two.end(), second.begin(), second.end());
  for (int i = 0; i < 12; ++i) two.push_back(static_cast<uint8_t>(i * 20));
  const Bytes data = GifData({0, 1, 2, 3}, 2);
  two.insert(two.end(), data.begin(), data.end());
  seeds.push_back({"two_frames", GifFile(4, 3, 2, four, two)});
  Bytes cut = GifFile(4, 3, 2, four, GifImage(0, 0, 4, 3, 0, GifData(pixels, 2)));
  cut.resize(cut.size() - 6);
  seeds.push_back({"cut", cut});
  return seeds;
}

TEST_F(ScanCorpusTest, CorporaRunThroughTheFuzzEntries) {
  struct Corpus {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> (*seeds)();
    int (*entry)(const uint8_t*, size_t);
  };
  const Corpus corpora[] = {{"bmp", BmpSeeds, RA_Bmp_fuzz_FuzzOne},
                            {"pcx", PcxSeeds, RA_Pcx_fuzz_FuzzOne},
                            {"gif", GifSeeds, RA_Gif_fuzz_FuzzOne}};
  for (const Corpus& c : corpora) {
    const fs::path folder = test_support::CorpusFolder(
        "MERO_RASTER_CORPUS", c.name, fs::path(__FILE__).parent_path() / "corpus" / c.name);
    if (test_support::EnvIsOne("MERO_RASTER_WRITE_CORPUS")) {
      fs::create_directories(folder);
      for (const auto& [name, data] : c.seeds())
        ASSERT_TRUE(test_support::WriteBinaryFile(folder / name, data));
    }
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    const size_t files = test_support::ForEachCorpusFile(
        folder, [&](const fs::path& path, const uint8_t* data, size_t size) {
          EXPECT_EQ(c.entry(data, size), 0) << path;
        });
    EXPECT_GT(files, 0u) << c.name;
  }
}

// The seeds themselves describe as valid images of their format.
TEST_F(ScanCorpusTest, SeedsAreWhatTheirNamesSay) {
  for (const auto& [name, data] : BmpSeeds()) {
    if (name == "cut") continue;
    TRaster raster(Write("seed.bmp", data), 0);
    ASSERT_EQ(raster.Status(), 1) << name;
    EXPECT_EQ(raster.Image()->FStatus, 1) << name;
    EXPECT_EQ(Load(Path("seed.bmp")).decode_status, 1) << name;
  }
  for (const auto& [name, data] : GifSeeds()) {
    if (name == "cut") continue;
    TRaster raster(Write("seed.gif", data), 0);
    ASSERT_EQ(raster.Status(), 1) << name;
    for (const auto& image : raster.Images()) EXPECT_EQ(image->FStatus, 1) << name;
    EXPECT_EQ(Load(Path("seed.gif")).decode_status, 1) << name;
  }
  for (const auto& [name, data] : PcxSeeds()) {
    if (name == "cut_rows" || name == "refused_plain15") continue;
    TRaster raster(Write("seed.pcx", data), 0);
    ASSERT_EQ(raster.Status(), 1) << name;
    EXPECT_EQ(raster.Image()->FStatus, 1) << name;
    EXPECT_EQ(Load(Path("seed.pcx")).decode_status, 1) << name;
  }
}

}  // namespace
