#include "rasterctl/raster/CRast_Save.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/raster/CRast.h"
#include "rasterctl/raster/JPEGLib.h"
#include "rasterctl/raster/RA_Compress.h"
#include "rasterctl/raster/RA_Context.h"
#include "rasterctl/raster/_Error.h"

namespace {

using test_support::ReadText;
using test_support::RunTool;
using test_support::ToolOnPath;

// ---------------------------------------------------------------------------
// Peer tools

// tiffinfo -D reads every directory and decodes every strip; what it says
// besides its listing (warnings, errors) comes on stderr.
std::string TiffInfoComplaints(const std::string& file, const std::string& scratch) {
  const std::string line = "tiffinfo -D '" + file + "' >/dev/null 2>'" + scratch + "'";
  const int rc = std::system(line.c_str());
  std::string err = ReadText(scratch);
  if (rc != 0) err += " (exit status " + std::to_string(rc) + ")";
  return err;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// ---------------------------------------------------------------------------
// Rows in the raster's layout

struct TRows : TSaveRowSource {
  int32_t Width = 0, Height = 0, BitCount = 1;
  size_t Stride = 0;
  std::vector<uint8_t> Bits;
  int32_t MissingRow = -1;

  const uint8_t* Row(int32_t y) override {
    if (y == MissingRow) return nullptr;
    return Bits.data() + Stride * static_cast<size_t>(y);
  }
  const uint8_t* At(int32_t y) const { return Bits.data() + Stride * static_cast<size_t>(y); }
};

// A page with text-like strokes and noise, so every coder has work.
TRows MakeRows(int32_t w, int32_t h, int32_t bits, uint32_t seed) {
  TRows r;
  r.Width = w;
  r.Height = h;
  r.BitCount = bits;
  r.Stride = static_cast<size_t>((int64_t{w} * bits + 31) / 32 * 4);
  r.Bits.assign(r.Stride * h, 0xFF);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = r.Bits.data() + r.Stride * y;
    for (int32_t x = 0; x < w; ++x) {
      const bool ink = ((x / 7 + y / 5) % 3 == 0) || (rng() % 11 == 0);
      if (bits == 1) {
        if (ink) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
      } else if (bits == 8) {
        row[x] = ink ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(x * 3 + y);
      } else {
        row[3 * x] = static_cast<uint8_t>(x);                    // blue
        row[3 * x + 1] = static_cast<uint8_t>(y * 7);            // green
        row[3 * x + 2] = ink ? 0 : static_cast<uint8_t>(rng());  // red
      }
    }
  }
  return r;
}

std::vector<RGBQUAD> TestPalette() {
  std::vector<RGBQUAD> pal(256);
  for (int i = 0; i < 256; ++i)
    pal[i] = RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 5), static_cast<BYTE>(i), 0};
  return pal;
}

struct TVectorOutput : TSaveOutput {
  std::vector<uint8_t> Bytes;
  size_t FailAfter = SIZE_MAX;
  bool Write(const void* data, size_t count) override {
    if (Bytes.size() + count > FailAfter) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    Bytes.insert(Bytes.end(), p, p + count);
    return true;
  }
};

// A whole one-page file in memory.
int WriteFile(TRows& rows, TTiffPageFormat f, std::vector<uint8_t>& file, bool big_endian = false) {
  TRasterEngine engine;
  TVectorOutput out;
  out.Bytes.resize(8);
  TiffHeaderBytes(out.Bytes.data(), big_endian);
  f.Width = rows.Width;
  f.Height = rows.Height;
  f.BitCount = rows.BitCount;
  int64_t link = 0;
  const int rc = WriteTiffPage(engine, f, rows, out, 8, big_endian, &link);
  file = out.Bytes;
  return rc;
}

// The row as libtiff should deliver it (photometric and bit depth of the
// file applied), the pad bits of a last partial byte cleared by the mask.
std::vector<uint8_t> ExpectedScanline(const TRows& r, int32_t y, int photometric, int bits) {
  const uint8_t* row = r.At(y);
  std::vector<uint8_t> out;
  const int32_t w = r.Width;
  if (r.BitCount == 1) {
    out.assign(row, row + (w + 7) / 8);
    if (photometric == 0)
      for (auto& b : out) b = static_cast<uint8_t>(~b);
  } else if (r.BitCount == 8 && bits == 4) {
    out.assign(static_cast<size_t>((w + 1) / 2), 0);
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t v = row[x] >> 4;
      out[x / 2] |= static_cast<uint8_t>(x % 2 ? v : v << 4);
    }
  } else if (r.BitCount == 8) {
    out.assign(row, row + w);
  } else {
    out.resize(static_cast<size_t>(w) * 3);
    for (int32_t x = 0; x < w; ++x) {
      out[3 * x] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    }
  }
  return out;
}

void MaskPad(std::vector<uint8_t>& row, int32_t width_bits) {
  if (width_bits % 8 && !row.empty())
    row.back() &= static_cast<uint8_t>(0xFF00 >> (width_bits % 8));
}

struct TFileTags {
  uint32_t Width = 0, Height = 0, RowsPerStrip = 0;
  uint16_t Bits = 0, Samples = 0, Compression = 0, Photometric = 0;
  uint32_t Strips = 0;
  bool HasColorMap = false;
  float XRes = 0;
};

// Reads the tags and compares every scanline with the rows.
void CheckWithLibtiff(const std::string& path, const TRows& rows, TFileTags& tags,
                      const std::vector<RGBQUAD>* palette = nullptr, int quantized = 0) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &tags.Width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &tags.Height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &tags.Bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &tags.Samples);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &tags.Compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &tags.Photometric);
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &tags.RowsPerStrip);
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &tags.XRes);
  tags.Strips = TIFFNumberOfStrips(tif);
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  tags.HasColorMap = TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) == 1;
  if (palette && tags.HasColorMap) {
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(red[i], (*palette)[i].rgbRed << 8);
      EXPECT_EQ(green[i], (*palette)[i].rgbGreen << 8);
      EXPECT_EQ(blue[i], (*palette)[i].rgbBlue << 8);
    }
  }
  std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
  int bad = 0;
  for (int32_t y = 0; y < rows.Height && bad < 3; ++y) {
    ASSERT_EQ(TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y)), 1) << "row " << y;
    std::vector<uint8_t> expect = ExpectedScanline(rows, y, tags.Photometric, tags.Bits);
    if (quantized) {
      // 4 levels: a value v becomes the high nibble of 80 * (v div 64)
      for (int32_t x = 0; x < rows.Width; ++x) {
        const uint8_t v = static_cast<uint8_t>(std::min(255, 80 * (rows.At(y)[x] / 64)) >> 4);
        uint8_t& b = expect[x / 2];
        b = x % 2 ? static_cast<uint8_t>((b & 0xF0) | v)
                  : static_cast<uint8_t>((b & 0x0F) | v << 4);
      }
    }
    std::vector<uint8_t> got(line.begin(), line.begin() + expect.size());
    const int32_t bits_wide = rows.Width * (tags.Bits * tags.Samples);
    MaskPad(expect, bits_wide);
    MaskPad(got, bits_wide);
    if (got != expect) {
      ++bad;
      ADD_FAILURE() << path << ": row " << y << " differs";
    }
  }
  TIFFClose(tif);
}

// The same pixels written by libtiff, uncompressed, as tiffcmp's reference.
void WriteReference(const std::string& path, const TRows& rows, int photometric,
                    const std::vector<RGBQUAD>* palette) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, rows.Width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows.Height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, rows.BitCount == 1 ? 1 : 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, rows.BitCount == 24 ? 3 : 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows.Height);
  std::vector<uint16_t> r(256), g(256), b(256);
  if (palette) {
    for (int i = 0; i < 256; ++i) {
      r[i] = static_cast<uint16_t>((*palette)[i].rgbRed << 8);
      g[i] = static_cast<uint16_t>((*palette)[i].rgbGreen << 8);
      b[i] = static_cast<uint16_t>((*palette)[i].rgbBlue << 8);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  for (int32_t y = 0; y < rows.Height; ++y) {
    std::vector<uint8_t> line = ExpectedScanline(rows, y, photometric, rows.BitCount == 1 ? 1 : 8);
    ASSERT_EQ(TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y)), 1);
  }
  TIFFClose(tif);
}

// ---------------------------------------------------------------------------
// The page writer

struct TPageCase {
  const char* Name;
  int32_t BitCount;
  bool Palette;  // 8-bit palette rows (else grey)
  int32_t Word;  // requested compression word
  int32_t Height;
  // what the file must say
  uint16_t Compression, Photometric, Bits;
  uint32_t RowsPerStrip;
};

void PrintTo(const TPageCase& c, std::ostream* os) {
  *os << c.Name;
}

class TiffPageTest : public ::testing::TestWithParam<TPageCase> {};

TEST_P(TiffPageTest, PeersReadTheSamePixels) {
  const TPageCase& c = GetParam();
  test_support::CTempFolder tmp("rasave");
  ASSERT_TRUE(tmp.IsValid());
  TRows rows = MakeRows(75, c.Height, c.BitCount, 7);
  std::vector<RGBQUAD> pal = TestPalette();
  TTiffPageFormat f;
  f.Compression = c.Word;
  f.Dpi = 300;
  f.Grey8 = c.BitCount == 8 && !c.Palette;
  f.Palette = c.Palette ? pal.data() : nullptr;
  std::vector<uint8_t> file;
  ASSERT_EQ(WriteFile(rows, f, file), 1);
  const std::string path = tmp.File(std::string(c.Name) + ".tif");
  WriteBytes(path, file);

  TFileTags tags;
  const bool quantized = c.Word == kSaveLzw4;
  CheckWithLibtiff(path, rows, tags, c.Palette ? &pal : nullptr, quantized ? 1 : 0);
  EXPECT_EQ(tags.Width, 75u);
  EXPECT_EQ(tags.Height, static_cast<uint32_t>(c.Height));
  EXPECT_EQ(tags.Compression, c.Compression);
  EXPECT_EQ(tags.Photometric, c.Photometric);
  EXPECT_EQ(tags.Bits, c.Bits);
  EXPECT_EQ(tags.Samples, c.BitCount == 24 ? 3 : 1);
  EXPECT_EQ(tags.RowsPerStrip, c.RowsPerStrip);
  EXPECT_EQ(tags.Strips, (c.Height + c.RowsPerStrip - 1) / c.RowsPerStrip);
  EXPECT_EQ(tags.HasColorMap, c.Palette);
  EXPECT_FLOAT_EQ(tags.XRes, 300.0f);

  if (!ToolOnPath("tiffinfo") || !ToolOnPath("tiffcmp")) GTEST_SKIP() << "libtiff tools missing";
  EXPECT_EQ(TiffInfoComplaints(path, tmp.File("err.txt")), "");
  if (c.Bits == 4) return;  // tiffcmp compares only equal sample sizes
  const std::string ref = tmp.File("ref.tif");
  WriteReference(ref, rows, c.Photometric, c.Palette ? &pal : nullptr);
  EXPECT_EQ(RunTool("tiffcmp -t '" + ref + "' '" + path + "'", tmp.File("cmp.txt")), 0)
      << ReadText(tmp.File("cmp.txt"));
}

const TPageCase kPageCases[] = {
    // bilevel: every word; the CCITT ones white-is-zero
    {"bw_none", 1, false, 1, 37, 1, 1, 1, 37},
    {"bw_huffman", 1, false, 2, 37, 2, 0, 1, 37},
    {"bw_g4", 1, false, 4, 600, 4, 0, 1, 600},
    {"bw_lzw", 1, false, 5, 37, 5, 1, 1, 16},
    {"bw_packbits", 1, false, 32773, 513, 32773, 1, 1, 512},
    {"bw_packbit16", 1, false, kSavePackBits16, 20, 32773, 1, 1, 20},
    {"bw_lzw16", 1, false, kSaveLzw16, 20, 5, 1, 1, 16},
    // 8-bit grey
    {"grey_none", 8, false, 1, 21, 1, 1, 8, 21},
    {"grey_lzw", 8, false, 5, 40, 5, 1, 8, 16},
    {"grey_packbits", 8, false, 32773, 513, 32773, 1, 8, 512},
    {"grey_g4", 8, false, 4, 21, 32773, 1, 8, 21},
    {"grey_packbit16", 8, false, kSavePackBits16, 21, 32773, 1, 4, 21},
    {"grey_lzw16", 8, false, kSaveLzw16, 40, 5, 1, 4, 16},
    {"grey_lzw4", 8, false, kSaveLzw4, 40, 5, 1, 4, 16},
    // 8-bit palette: the grey words fall back
    {"pal_none", 8, true, 1, 21, 1, 3, 8, 21},
    {"pal_huffman", 8, true, 2, 21, 32773, 3, 8, 21},
    {"pal_lzw", 8, true, 5, 21, 5, 3, 8, 16},
    {"pal_lzw16", 8, true, kSaveLzw16, 21, 5, 3, 8, 16},
    {"pal_packbit16", 8, true, kSavePackBits16, 21, 32773, 3, 8, 21},
    // 24-bit
    {"rgb_none", 24, false, 1, 21, 1, 2, 8, 21},
    {"rgb_lzw", 24, false, 5, 40, 5, 2, 8, 16},
    {"rgb_packbits", 24, false, 32773, 21, 32773, 2, 8, 21},
    {"rgb_g4", 24, false, 4, 21, 32773, 2, 8, 21},
};

INSTANTIATE_TEST_SUITE_P(Words, TiffPageTest, ::testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Reads a 16/32-bit value of a file in its byte order.
uint32_t Get(const std::vector<uint8_t>& f, size_t at, int size) {
  const bool be = f[0] == 'M';
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) {
    const uint32_t b = f[at + static_cast<size_t>(be ? i : size - 1 - i)];
    v = v << 8 | b;
  }
  return v;
}

TEST(TiffPage, LayoutFollowsTheDirectory) {
  // 24-bit, 2 strips: directory at 8, resolutions, strip lists, strips, then
  // the 8, 8, 8 array.
  TRows rows = MakeRows(9, 513, 24, 3);
  TTiffPageFormat f;
  f.Compression = kCompNone;
  f.Dpi = 200;
  std::vector<uint8_t> file;
  ASSERT_EQ(WriteFile(rows, f, file), 1);
  ASSERT_EQ(Get(file, 4, 4), 8u);
  ASSERT_EQ(Get(file, 8, 2), 12u);
  const size_t link = 8 + 2 + 12 * 12;
  EXPECT_EQ(Get(file, link, 4), 0u);
  // ImageWidth first, ResolutionUnit last
  EXPECT_EQ(Get(file, 10, 2), 256u);
  EXPECT_EQ(Get(file, 10 + 11 * 12, 2), 296u);
  // XResolution (200, 1) right after the link
  EXPECT_EQ(Get(file, 10 + 9 * 12 + 8, 4), link + 4);
  EXPECT_EQ(Get(file, link + 4, 4), 200u);
  EXPECT_EQ(Get(file, link + 8, 4), 1u);
  const size_t offsets = link + 4 + 16;
  EXPECT_EQ(Get(file, 10 + 5 * 12 + 4, 4), 2u);       // StripOffsets count
  EXPECT_EQ(Get(file, 10 + 5 * 12 + 8, 4), offsets);  // its list
  EXPECT_EQ(Get(file, offsets, 4), offsets + 16);     // first strip after both lists
  EXPECT_EQ(Get(file, offsets + 8, 4), 512u * 27);    // first strip's byte count
  EXPECT_EQ(Get(file, offsets + 12, 4), 27u);
  const size_t bps = offsets + 16 + 513 * 27;
  EXPECT_EQ(Get(file, 10 + 2 * 12 + 8, 4), bps);
  EXPECT_EQ(file.size(), bps + 6);
  EXPECT_EQ(Get(file, bps + 4, 2), 8u);
}

TEST(TiffPage, MotorolaOrderIsReadByLibtiff) {
  test_support::CTempFolder tmp("rasave");
  std::vector<RGBQUAD> pal = TestPalette();
  for (int bits : {1, 8, 24}) {
    TRows rows = MakeRows(33, 530, bits, 11);
    TTiffPageFormat f;
    f.Compression = bits == 1 ? kCompG4 : kCompLzw;
    f.Palette = pal.data();
    f.Dpi = 150;
    std::vector<uint8_t> file;
    ASSERT_EQ(WriteFile(rows, f, file, true), 1);
    EXPECT_EQ(file[0], 'M');
    const std::string path = tmp.File("mm" + std::to_string(bits) + ".tif");
    WriteBytes(path, file);
    TFileTags tags;
    CheckWithLibtiff(path, rows, tags, bits == 8 ? &pal : nullptr);
    EXPECT_EQ(tags.HasColorMap, bits == 8);
    EXPECT_FLOAT_EQ(tags.XRes, 150.0f);
    if (ToolOnPath("tiffinfo")) {
      EXPECT_EQ(TiffInfoComplaints(path, tmp.File("err.txt")), "");
    }
  }
}

TEST(TiffPage, LargeStripsWaitInATemporaryFile) {
  test_support::CTempFolder tmp("rasave");
  for (int32_t word : {kCompNone, kCompLzw, kCompPackBits}) {
    TRows rows = MakeRows(120, 700, 24, 9);
    TRasterEngine engine;
    TiffSaveState(engine).StripMemoryLimit = 5000;  // spill after a few rows
    TVectorOutput out;
    out.Bytes.resize(8);
    TiffHeaderBytes(out.Bytes.data(), false);
    TTiffPageFormat f;
    f.Width = rows.Width;
    f.Height = rows.Height;
    f.BitCount = 24;
    f.Compression = word;
    ASSERT_EQ(WriteTiffPage(engine, f, rows, out, 8, false, nullptr), 1);
    const std::string path = tmp.File("spilled" + std::to_string(word) + ".tif");
    WriteBytes(path, out.Bytes);
    TFileTags tags;
    CheckWithLibtiff(path, rows, tags);
    EXPECT_EQ(tags.Compression, word);
  }
}

TEST(TiffPage, GeoMatrixIsTheLastEntry) {
  TRows rows = MakeRows(16, 4, 8, 1);
  std::vector<RGBQUAD> pal = TestPalette();
  double matrix[17];
  for (int i = 0; i < 17; ++i) matrix[i] = i * 1.5;
  for (bool palette : {false, true}) {
    TTiffPageFormat f;
    f.Compression = kCompNone;
    f.Grey8 = !palette;
    f.Palette = palette ? pal.data() : nullptr;
    f.GeoMatrix = matrix;
    std::vector<uint8_t> file;
    ASSERT_EQ(WriteFile(rows, f, file), 1);
    const uint32_t n = Get(file, 8, 2);
    EXPECT_EQ(n, palette ? 14u : 13u);
    const size_t last = 10 + 12 * (n - 1);
    EXPECT_EQ(Get(file, last, 2), 33920u);
    EXPECT_EQ(Get(file, last + 2, 2), 12u);
    EXPECT_EQ(Get(file, last + 4, 4), 17u);
    const size_t at = Get(file, last + 8, 4);
    ASSERT_EQ(file.size(), at + 17 * 8);  // the matrix ends the page
    double v;
    std::memcpy(&v, file.data() + at + 16 * 8, 8);
    EXPECT_EQ(v, 24.0);
  }
}

TEST(TiffPage, FailuresGiveTheirStatus) {
  TRasterEngine engine;
  TRows rows = MakeRows(40, 30, 1, 5);
  TTiffPageFormat f;
  f.Width = 40;
  f.Height = 30;
  f.BitCount = 1;
  f.Compression = kCompG4;
  {
    TVectorOutput out;
    out.FailAfter = 100;
    EXPECT_EQ(WriteTiffPage(engine, f, rows, out, 8, false, nullptr), kRasterDiskFull);
  }
  struct TBad {
    const char* What;
    int32_t BitCount, Compression, Width, MissingRow;
  } bad[] = {
      {"4 bits", 4, kCompNone, 40, -1},
      {"JPEG word", 1, kCompJpeg, 40, -1},
      {"no width", 1, kCompG4, 0, -1},
      {"missing row", 1, kCompLzw, 40, 17},
      {"8-bit palette without colours", 8, kCompNone, 40, -1},
  };
  for (const TBad& b : bad) {
    TTiffPageFormat g = f;
    g.BitCount = b.BitCount;
    g.Compression = b.Compression;
    g.Width = b.Width;
    rows.MissingRow = b.MissingRow;
    TVectorOutput out;
    EXPECT_EQ(WriteTiffPage(engine, g, rows, out, 8, false, nullptr), kRasterSaveFailed) << b.What;
  }
}

TEST(TiffPage, CompressionWords) {
  struct {
    int32_t Word, Bits;
    bool Grey;
    int32_t Expect;
  } cases[] = {
      {2, 1, false, 2},      {4, 1, false, 4},        {2, 8, true, 32773}, {4, 24, false, 32773},
      {-914, 8, true, -914}, {-914, 8, false, 32773}, {-916, 8, false, 5}, {-917, 24, false, 5},
      {-917, 8, true, -917}, {1, 24, false, 1},       {7, 8, true, 0},     {3, 1, false, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TiffSaveCompression(c.Word, c.Bits, c.Grey), c.Expect) << c.Word << "/" << c.Bits;
  EXPECT_EQ(TiffBackupName("/a/b.c/page.tif"), "/a/b.c/page.~ti");
  EXPECT_EQ(TiffBackupName("/a/b.c/page"), "/a/b.c/page.~ti");
}

// ---------------------------------------------------------------------------
// The raster's writers

// A file written by libtiff (Motorola order with big_endian), a page per rows.
void WriteLibtiffPages(const std::string& path, const std::vector<TRows>& pages, bool big_endian,
                       uint16_t compression) {
  TIFF* tif = TIFFOpen(path.c_str(), big_endian ? "wb" : "wl");
  ASSERT_NE(tif, nullptr);
  for (const TRows& rows : pages) {
    const bool bw = rows.BitCount == 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, rows.Width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows.Height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bw ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, rows.BitCount == 24 ? 3 : 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, rows.BitCount == 24 ? 2 : 1);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    for (int32_t y = 0; y < rows.Height; ++y) {
      std::vector<uint8_t> line =
          ExpectedScanline(rows, y, rows.BitCount == 24 ? 2 : 1, bw ? 1 : 8);
      ASSERT_EQ(TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y)), 1);
    }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
}

std::unique_ptr<TCRaster> RasterOf(TRasterEngine& engine, const TRows& rows, bool grey,
                                   const std::vector<RGBQUAD>* palette, int32_t dpi = 300) {
  auto r = TCRaster::CreateBlank(engine, rows.Width, rows.Height, rows.BitCount, dpi, 255, grey);
  EXPECT_EQ(r->FStatus, 2);
  if (palette) {
    std::memcpy(r->GetPalette(), palette->data(), 256 * sizeof(RGBQUAD));
    r->FInfo->RebuildPalette();
  }
  for (int32_t y = 0; y < rows.Height; ++y)
    r->StoreRowFrom(rows.At(y), r->GetRowBytes(), 0, y, kCompNone);
  return r;
}

class RasterSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.IsValid());
    engine_.SilentMessages = true;
    engine_.RasterSettings.MaxColorMB = 128;  // grey and colour rasters in memory
  }
  std::string File(const std::string& name) const { return tmp_.File(name); }
  TTiffSaveState& State() { return TiffSaveState(engine_); }

  // A page of a multi-page file as libtiff reads it, compared with rows.
  void CheckPage(const std::string& path, int page, const TRows& rows, uint16_t compression) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    ASSERT_EQ(TIFFSetDirectory(tif, static_cast<tdir_t>(page)), 1) << "page " << page;
    uint16_t photometric = 0, comp = 0, bits = 0;
    uint32_t w = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &comp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    EXPECT_EQ(comp, compression) << "page " << page;
    ASSERT_EQ(w, static_cast<uint32_t>(rows.Width));
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
    for (int32_t y = 0; y < rows.Height; ++y) {
      ASSERT_EQ(TIFFReadScanline(tif, line.data(), static_cast<uint32_t>(y)), 1);
      std::vector<uint8_t> expect = ExpectedScanline(rows, y, photometric, bits);
      std::vector<uint8_t> got(line.begin(), line.begin() + expect.size());
      MaskPad(expect, rows.Width * (rows.BitCount == 24 ? 24 : bits));
      MaskPad(got, rows.Width * (rows.BitCount == 24 ? 24 : bits));
      ASSERT_EQ(got, expect) << "page " << page << " row " << y;
    }
    TIFFClose(tif);
  }
  int TiffPages(const std::string& path) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return 0;
    const int n = TIFFNumberOfDirectories(tif);
    TIFFClose(tif);
    return n;
  }
  void ExpectTiffInfoClean(const std::string& path) {
    if (ToolOnPath("tiffinfo")) {
      EXPECT_EQ(TiffInfoComplaints(path, File("err.txt")), "") << path;
    }
  }
  // tiffcmp compares every page's data (tags aside) with a reference.
  void ExpectSameAsReference(const std::string& reference, const std::string& path) {
    if (!ToolOnPath("tiffcmp")) return;
    EXPECT_EQ(RunTool("tiffcmp -t '" + reference + "' '" + path + "'", File("cmp.txt")), 0)
        << ReadText(File("cmp.txt"));
  }
  // A fresh multi-page file of our own: pages[i] written one after the other.
  void WritePages(const std::string& path, std::vector<TRows>& pages, int32_t compression) {
    for (size_t i = 0; i < pages.size(); ++i) {
      auto r = RasterOf(engine_, pages[i], pages[i].BitCount == 8, nullptr);
      State().TiffTargetPage = i == 0 ? -1 : kTiffAppendPage;
      if (i == 0)
        ASSERT_EQ(r->WriteTiff(path, compression, nullptr), 1);
      else
        ASSERT_EQ(r->AppendTiffPage(path, compression, nullptr, true), 1);
    }
    State().TiffTargetPage = -1;
  }

  TRasterEngine engine_;
  test_support::CTempFolder tmp_{"rasave"};
};

TEST_F(RasterSaveTest, TiffThroughSaveAsMatchesTheRaster) {
  struct {
    const char* Name;
    int32_t Bits;
    bool Palette;
    int32_t Word;
    uint16_t Compression;
  } cases[] = {
      {"g4", 1, false, 4, 4},       {"huffman", 1, false, 2, 2},
      {"grey_lzw", 8, false, 5, 5}, {"pal_huffman", 8, true, 2, 32773},
      {"rgb_lzw", 24, false, 5, 5}, {"rgb_packbits", 24, false, 32773, 32773},
  };
  std::vector<RGBQUAD> pal = TestPalette();
  for (const auto& c : cases) {
    TRows rows = MakeRows(101, 67, c.Bits, 4);
    auto r = RasterOf(engine_, rows, c.Bits == 8 && !c.Palette, c.Palette ? &pal : nullptr);
    const std::string path = File(std::string(c.Name) + ".tif");
    int steps = 0, phases = 0;
    TRasterProgress progress = [&](int32_t, int32_t, int32_t phase) {
      phase == 1 ? ++steps : ++phases;
      return true;  // a stop request: the writers go on
    };
    ASSERT_EQ(r->SaveAs(path, kSignatureTiff, c.Word, nullptr, nullptr, progress), 1) << c.Name;
    EXPECT_EQ(steps, 67) << c.Name;
    EXPECT_EQ(phases, 2) << c.Name;
    CheckPage(path, 0, rows, c.Compression);
    ExpectTiffInfoClean(path);
  }
}

TEST_F(RasterSaveTest, SaveAsRectangleWritesThatRegion) {
  TRows rows = MakeRows(64, 40, 8, 9);
  auto r = RasterOf(engine_, rows, true, nullptr);
  // Normalised and limited to the raster: columns 10..63, rows 5..19.
  const TRect rect{100, 19, 10, 5};
  const std::string path = File("region.tif");
  ASSERT_EQ(r->SaveAs(path, kSignatureTiff, kCompNone, &rect, nullptr), 1);
  TRows part;
  part.Width = 54;
  part.Height = 15;
  part.BitCount = 8;
  part.Stride = 56;
  part.Bits.assign(part.Stride * 15, 0);
  for (int y = 0; y < 15; ++y) std::memcpy(&part.Bits[part.Stride * y], rows.At(y + 5) + 10, 54);
  CheckPage(path, 0, part, 1);
}

TEST_F(RasterSaveTest, AppendBuildsAMultiPageFile) {
  std::vector<TRows> pages = {MakeRows(80, 50, 1, 1), MakeRows(33, 20, 1, 2),
                              MakeRows(120, 31, 1, 3)};
  const std::string path = File("multi.tif");
  WritePages(path, pages, kCompG4);
  EXPECT_EQ(TiffPages(path), 3);
  for (int i = 0; i < 3; ++i) CheckPage(path, i, pages[static_cast<size_t>(i)], 4);
  ExpectTiffInfoClean(path);
  // the backup of each append is gone
  EXPECT_FALSE(std::filesystem::exists(File("multi.~ti")));

  // Batch style: a new file, then pages appended at the link the previous
  // write left, without looking at the file again.
  const std::string batch = File("batch.tif");
  auto first = RasterOf(engine_, pages[0], false, nullptr);
  ASSERT_EQ(first->WriteTiff(batch, kCompLzw, nullptr), 1);
  State().TiffTargetPage = -1;
  for (size_t i = 1; i < 3; ++i) {
    auto r = RasterOf(engine_, pages[i], false, nullptr);
    ASSERT_EQ(r->AppendTiffPage(batch, kCompLzw, nullptr, false), 1);
  }
  EXPECT_EQ(TiffPages(batch), 3);
  CheckPage(batch, 2, pages[2], 5);
  ExpectTiffInfoClean(batch);
  WriteLibtiffPages(File("reference.tif"), pages, false, COMPRESSION_NONE);
  ExpectSameAsReference(File("reference.tif"), batch);
  EXPECT_FALSE(State().TiffAppend);
}

TEST_F(RasterSaveTest, AppendToMotorolaFileKeepsItsOrder) {
  std::vector<TRows> pages = {MakeRows(40, 20, 8, 5), MakeRows(30, 12, 8, 6)};
  const std::string path = File("mm.tif");
  WriteLibtiffPages(path, pages, true, COMPRESSION_LZW);
  TRows added = MakeRows(50, 25, 24, 7);
  auto r = RasterOf(engine_, added, false, nullptr);
  State().TiffTargetPage = kTiffAppendPage;
  ASSERT_EQ(r->SaveAs(path, kSignatureTiff, kCompPackBits, nullptr, nullptr), 1);
  EXPECT_EQ(ReadBytes(path)[0], 'M');
  EXPECT_EQ(TiffPages(path), 3);
  CheckPage(path, 0, pages[0], 5);
  CheckPage(path, 1, pages[1], 5);
  CheckPage(path, 2, added, 32773);
  ExpectTiffInfoClean(path);
  pages.push_back(added);
  WriteLibtiffPages(File("reference.tif"), pages, false, COMPRESSION_NONE);
  ExpectSameAsReference(File("reference.tif"), path);
  EXPECT_FALSE(State().TiffBigEndian);
}

TEST_F(RasterSaveTest, ReplaceKeepsTheOtherPagesInOrder) {
  for (bool big_endian : {false, true}) {
    std::vector<TRows> pages = {MakeRows(40, 20, 1, 1), MakeRows(41, 21, 1, 2),
                                MakeRows(42, 22, 1, 3)};
    const std::string path = File(big_endian ? "rep_mm.tif" : "rep_ii.tif");
    WriteLibtiffPages(path, pages, big_endian, COMPRESSION_CCITTFAX4);
    for (int own : {0, 1, 2}) {
      TRows fresh = MakeRows(60 + own, 30, 1, 10 + static_cast<uint32_t>(own));
      auto r = RasterOf(engine_, fresh, false, nullptr);
      r->SetFileName(path);
      r->FInfo->FImageNumber = own;
      State().TiffTargetPage = r->TargetPageIndex(path);
      ASSERT_EQ(State().TiffTargetPage, own);
      ASSERT_EQ(r->SaveAs(path, kSignatureTiff, kCompG4, nullptr, nullptr), 1) << own;
      pages[static_cast<size_t>(own)] = fresh;
      ASSERT_EQ(TiffPages(path), 3);
      for (int i = 0; i < 3; ++i) CheckPage(path, i, pages[static_cast<size_t>(i)], 4);
      ExpectTiffInfoClean(path);
      EXPECT_FALSE(std::filesystem::exists(TiffBackupName(path)));
    }
    EXPECT_EQ(ReadBytes(path)[0], 'I');  // the rewritten file is in Intel order
  }
  State().TiffTargetPage = -1;
}

TEST_F(RasterSaveTest, TargetPageIndexByFile) {
  std::vector<TRows> one = {MakeRows(16, 8, 1, 1)};
  std::vector<TRows> three = {MakeRows(16, 8, 1, 1), MakeRows(16, 8, 1, 2), MakeRows(16, 8, 1, 3)};
  WriteLibtiffPages(File("one.tif"), one, false, COMPRESSION_NONE);
  WriteLibtiffPages(File("own.tif"), three, false, COMPRESSION_NONE);
  WriteLibtiffPages(File("other.tif"), three, false, COMPRESSION_NONE);
  auto r = RasterOf(engine_, one[0], false, nullptr);
  ASSERT_EQ(r->SaveAs(File("page.bmp"), kSignatureBmp, 0, nullptr, nullptr), 1);
  r->SetFileName(File("own.tif"));
  r->FInfo->FImageNumber = 1;
  EXPECT_EQ(r->TargetPageIndex(File("missing.tif")), -1);
  EXPECT_EQ(r->TargetPageIndex(File("one.tif")), -1);
  EXPECT_EQ(r->TargetPageIndex(File("page.bmp")), -1);
  EXPECT_EQ(r->TargetPageIndex(File("own.tif")), 1);
  EXPECT_EQ(r->TargetPageIndex(File("other.tif")), kTiffAppendPage);
  r->FInfo->FImageNumber = 5;  // not a page of the file
  EXPECT_EQ(r->TargetPageIndex(File("own.tif")), kTiffAppendPage);
}

TEST_F(RasterSaveTest, PageOperationsRefuseWhatTheyCannotDo) {
  TRows rows = MakeRows(16, 8, 1, 1);
  auto r = RasterOf(engine_, rows, false, nullptr);
  ASSERT_EQ(r->SaveAs(File("x.bmp"), kSignatureBmp, 0, nullptr, nullptr), 1);
  State().TiffTargetPage = kTiffAppendPage;
  EXPECT_EQ(r->AppendTiffPage(File("missing.tif"), kCompG4, nullptr, true), kRasterSaveFailed);
  EXPECT_EQ(r->AppendTiffPage(File("x.bmp"), kCompG4, nullptr, true), kRasterSaveFailed);
  EXPECT_EQ(r->ReplaceTiffPage(File("x.bmp"), kCompG4, nullptr), kRasterSaveFailed);
  State().TiffTargetPage = -1;
  State().TiffLinkPos = 0;  // no previous write to append after
  std::vector<TRows> one = {rows};
  WriteLibtiffPages(File("one.tif"), one, false, COMPRESSION_NONE);
  EXPECT_EQ(r->AppendTiffPage(File("one.tif"), kCompG4, nullptr, false), kRasterSaveFailed);
  // a link left by a write to a longer file lies beyond this one
  const std::vector<uint8_t> before = ReadBytes(File("one.tif"));
  State().TiffLinkPos = 1 << 20;
  EXPECT_EQ(r->AppendTiffPage(File("one.tif"), kCompG4, nullptr, false), kRasterSaveFailed);
  EXPECT_EQ(ReadBytes(File("one.tif")), before);
  EXPECT_EQ(r->SaveAs("", kSignatureTiff, kCompG4, nullptr, nullptr), kRasterSaveFailed);
  EXPECT_EQ(r->SaveAs(File("x.gif"), kSignatureGif, 0, nullptr, nullptr), kRasterSaveFailed);
  EXPECT_EQ(r->SaveAs(File("x.tif"), kSignatureTiff, kCompJpeg, nullptr, nullptr),
            kRasterSaveFailed);
  EXPECT_FALSE(std::filesystem::exists(File("x.tif")));
}

// Limits the size of files this process writes, so that a save runs out of
// room part way (as on a full disk).
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

TEST_F(RasterSaveTest, FailedAppendLeavesThePagesBefore) {
  std::vector<TRows> pages = {MakeRows(200, 60, 8, 1), MakeRows(210, 40, 8, 2)};
  const std::string path = File("full.tif");
  WritePages(path, pages, kCompNone);
  const std::vector<uint8_t> before = ReadBytes(path);
  TRows big = MakeRows(300, 300, 24, 3);
  auto r = RasterOf(engine_, big, false, nullptr);
  State().TiffTargetPage = kTiffAppendPage;
  {
    TFileSizeLimit limit(before.size() + 5000);
    EXPECT_EQ(r->AppendTiffPage(path, kCompNone, nullptr, false), kRasterDiskFull);
  }
  State().TiffTargetPage = -1;
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(TiffPages(path), 2);
  ExpectTiffInfoClean(path);
}

TEST_F(RasterSaveTest, WriteFailureKeepsTheOldFile) {
  struct {
    const char* Name;
    int32_t Format, Bits;
  } cases[] = {
      {"full.bmp", kSignatureBmp, 24},
      {"full.pcx", kSignaturePcx, 24},
      {"full.tif", kSignatureTiff, 24},
      {"full1.bmp", kSignatureBmp, 1},
  };
  for (const auto& c : cases) {
    const std::string path = File(c.Name);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteBytes(path, old);
    TRows rows = MakeRows(c.Bits == 1 ? 4000 : 400, 400, c.Bits, 1);
    auto r = RasterOf(engine_, rows, false, nullptr);
    {
      TFileSizeLimit limit(20000);
      EXPECT_EQ(r->SaveAs(path, c.Format, kCompNone, nullptr, nullptr), kRasterDiskFull) << c.Name;
    }
    EXPECT_EQ(ReadBytes(path), old) << c.Name;
  }
}

// The file as ImageMagick decodes it: red, green, blue bytes per pixel.
std::vector<uint8_t> MagickRgb(const std::string& path, const std::string& scratch) {
  if (RunTool("convert '" + path + "' -depth 8 'rgb:" + scratch + "'", scratch + ".log") != 0)
    return {};
  return ReadBytes(scratch);
}

// The same through netpbm: the pixels of the P6 file pcxtoppm writes.
std::vector<uint8_t> NetpbmRgb(const std::string& path, const std::string& scratch) {
  if (RunTool("pcxtoppm '" + path + "'", scratch) != 0) return {};
  std::vector<uint8_t> ppm = ReadBytes(scratch);
  // "P6\n<w> <h>\n255\n": the pixels follow the third line break.
  size_t at = 0;
  for (int breaks = 0; at < ppm.size() && breaks < 3; ++at)
    if (ppm[at] == '\n') ++breaks;
  return std::vector<uint8_t>(ppm.begin() + static_cast<std::ptrdiff_t>(at), ppm.end());
}

// The rows as red, green, blue pixels through the palette.
std::vector<uint8_t> RowsAsRgb(const TRows& rows, const std::vector<RGBQUAD>* palette,
                               int32_t x0 = 0, int32_t y0 = 0, int32_t w = -1, int32_t h = -1) {
  if (w < 0) w = rows.Width;
  if (h < 0) h = rows.Height;
  std::vector<uint8_t> out;
  for (int32_t y = y0; y < y0 + h; ++y) {
    const uint8_t* row = rows.At(y);
    for (int32_t x = x0; x < x0 + w; ++x) {
      uint8_t r, g, b;
      if (rows.BitCount == 1) {
        r = g = b = (row[x >> 3] >> (7 - (x & 7)) & 1) ? 255 : 0;
      } else if (rows.BitCount == 8 && palette) {
        const RGBQUAD& c = (*palette)[row[x]];
        r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
      } else if (rows.BitCount == 8) {
        r = g = b = row[x];
      } else {
        b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      }
      out.insert(out.end(), {r, g, b});
    }
  }
  return out;
}

TEST_F(RasterSaveTest, BmpAndPcxReadByImageMagick) {
  if (!ToolOnPath("convert")) GTEST_SKIP() << "ImageMagick missing";
  std::vector<RGBQUAD> pal = TestPalette();
  struct {
    int32_t Format, Bits;
    bool Palette;
    bool Rect;
  } cases[] = {
      {kSignatureBmp, 1, false, false}, {kSignatureBmp, 8, false, false},
      {kSignatureBmp, 8, true, true},   {kSignatureBmp, 24, false, false},
      {kSignatureBmp, 1, false, true},  {kSignatureBmp, 24, false, true},
      {kSignaturePcx, 1, false, false}, {kSignaturePcx, 8, false, false},
      {kSignaturePcx, 8, true, false},  {kSignaturePcx, 24, false, false},
      {kSignaturePcx, 24, false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    TRows rows = MakeRows(77, 43, c.Bits, 21);
    auto r = RasterOf(engine_, rows, c.Bits == 8 && !c.Palette, c.Palette ? &pal : nullptr);
    const std::string path =
        File("out" + std::to_string(n++) + (c.Format == kSignatureBmp ? ".bmp" : ".pcx"));
    const TRect rect{3, 7, 60, 30};
    ASSERT_EQ(r->SaveAs(path, c.Format, 0, c.Rect ? &rect : nullptr, nullptr), 1) << path;
    std::vector<RGBQUAD> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    const std::vector<uint8_t> expect =
        c.Rect ? RowsAsRgb(rows, c.Palette ? &pal : nullptr, 3, 7, 58, 24)
               : RowsAsRgb(rows, c.Palette ? &pal : nullptr);
    if (c.Format == kSignaturePcx && c.Bits == 1) {
      // ImageMagick 6 reads 1-bit PCX inverted whatever the header's two
      // colours say; netpbm follows them.
      if (ToolOnPath("pcxtoppm")) {
        EXPECT_EQ(NetpbmRgb(path, File("netpbm.ppm")), expect) << path;
      }
      continue;
    }
    EXPECT_EQ(MagickRgb(path, File("magick.rgb")), expect) << path;
  }
}

TEST_F(RasterSaveTest, BmpHeaderAndRowOrder) {
  TRows rows = MakeRows(5, 3, 24, 2);
  auto r = RasterOf(engine_, rows, false, nullptr, 254);
  const std::string path = File("small.bmp");
  ASSERT_EQ(r->SaveAs(path, kSignatureBmp, 0, nullptr, nullptr), 1);
  const std::vector<uint8_t> f = ReadBytes(path);
  ASSERT_EQ(f.size(), 14u + 40 + 3 * 16);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(Get(f, 2, 4), f.size());
  EXPECT_EQ(Get(f, 10, 4), 54u);
  EXPECT_EQ(Get(f, 14, 4), 40u);
  EXPECT_EQ(Get(f, 22, 4), 3u);  // positive height: bottom-up rows
  EXPECT_EQ(Get(f, 28, 2), 24u);
  // the first stored row is the raster's last
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 54, f.begin() + 54 + 15),
            std::vector<uint8_t>(rows.At(2), rows.At(2) + 15));
}

// Lines of a PCX file: decodes the run-length code after the header.
int PcxLines(const std::vector<uint8_t>& f, size_t line_bytes, size_t end) {
  size_t pos = 128, got = 0;
  int lines = 0;
  while (pos < end) {
    size_t n = 1;
    if (f[pos] >= 192) {
      n = f[pos] - 192u;
      ++pos;
    }
    ++pos;
    got += n;
    while (got >= line_bytes) {
      got -= line_bytes;
      ++lines;
    }
  }
  return lines;
}

TEST_F(RasterSaveTest, PcxLinesAndLimits) {
  TRows rows = MakeRows(30, 10, 8, 3);
  auto r = RasterOf(engine_, rows, true, nullptr, 150);
  const std::string path = File("ten.pcx");
  ASSERT_EQ(r->WritePcx(path), 1);
  const std::vector<uint8_t> f = ReadBytes(path);
  EXPECT_EQ(f[0], 10);
  EXPECT_EQ(f[1], 5);
  EXPECT_EQ(f[3], 8);
  EXPECT_EQ(Get(f, 8, 2), 29u);
  EXPECT_EQ(Get(f, 10, 2), 9u);
  EXPECT_EQ(Get(f, 12, 2), 150u);
  EXPECT_EQ(f[65], 1);
  EXPECT_EQ(Get(f, 66, 2), 30u);
  ASSERT_GT(f.size(), 769u);
  EXPECT_EQ(f[f.size() - 769], 12);                // the palette follows
  EXPECT_EQ(PcxLines(f, 30, f.size() - 769), 10);  // no white lines after the image

  TRows wide = MakeRows(70000, 2, 1, 1);
  auto w = RasterOf(engine_, wide, false, nullptr);
  EXPECT_EQ(w->WritePcx(File("wide.pcx")), kRasterPcxTooLarge);
  EXPECT_FALSE(std::filesystem::exists(File("wide.pcx")));
}

TEST_F(RasterSaveTest, JpegWithinItsLoss) {
  std::vector<RGBQUAD> pal = TestPalette();
  struct {
    int32_t Bits;
    bool Palette;
    int Components;
  } cases[] = {{1, false, 1}, {8, false, 1}, {8, true, 3}, {24, false, 3}};
  for (const auto& c : cases) {
    // smooth content, so that the loss stays small
    TRows rows;
    rows.Width = 64;
    rows.Height = 48;
    rows.BitCount = c.Bits;
    rows.Stride = static_cast<size_t>((64 * c.Bits + 31) / 32 * 4);
    rows.Bits.assign(rows.Stride * 48, 0xFF);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        uint8_t* row = rows.Bits.data() + rows.Stride * y;
        if (c.Bits == 1 && x >= 32) row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        if (c.Bits == 8) row[x] = static_cast<uint8_t>(c.Palette ? (y < 24 ? 10 : 200) : x * 4);
        if (c.Bits == 24)
          row[3 * x] = BYTE(x * 4), row[3 * x + 1] = BYTE(y * 5), row[3 * x + 2] = 90;
      }
    auto r = RasterOf(engine_, rows, c.Bits == 8 && !c.Palette, c.Palette ? &pal : nullptr);
    const std::string path = File("out" + std::to_string(c.Bits) + (c.Palette ? "p" : "") + ".jpg");
    ASSERT_EQ(r->SaveAs(path, 0xD8FF, 0, nullptr, nullptr), 1);
    JpegParams params{};
    ASSERT_EQ(DecompressJPG(path.c_str(), &params, 0), nullptr);
    EXPECT_EQ(params.Width, 64);
    EXPECT_EQ(params.XDensity, 300);
    EXPECT_EQ(params.Grey != 0, c.Components == 1);
    if (!ToolOnPath("convert")) continue;
    const std::vector<uint8_t> got = MagickRgb(path, File("j.rgb"));
    const std::vector<uint8_t> expect = RowsAsRgb(rows, c.Palette ? &pal : nullptr);
    ASSERT_EQ(got.size(), expect.size());
    double err = 0;
    for (size_t i = 0; i < got.size(); ++i) err += std::abs(int(got[i]) - int(expect[i]));
    EXPECT_LT(err / got.size(), 4.0) << path;
  }
}

// ---------------------------------------------------------------------------
// Saving rasters loaded from files

TEST_F(RasterSaveTest, LoadedPageIsReplacedInItsFile) {
  // The editor's road: page 1 of a 3-page file is loaded, changed and saved
  // back onto its own file.
  std::vector<TRows> pages = {MakeRows(70, 30, 1, 1), MakeRows(71, 31, 1, 2),
                              MakeRows(72, 32, 1, 3)};
  const std::string path = File("edit.tif");
  WritePages(path, pages, kCompG4);
  auto r = TCRaster::CreateFromFile(engine_, path, false, false, 24, 1);
  ASSERT_EQ(r->FStatus, 1);
  ASSERT_EQ(r->ReadImage(), 1);
  ASSERT_EQ(r->GetWidth(), 71);
  // blacken row 0 of the page
  std::vector<uint8_t> black(static_cast<size_t>(r->GetRowBytes()), 0);
  r->StoreRowFrom(black.data(), r->GetRowBytes(), 0, 0, kCompNone);
  std::memset(pages[1].Bits.data(), 0, pages[1].Stride);
  State().TiffTargetPage = r->TargetPageIndex(path);
  EXPECT_EQ(State().TiffTargetPage, 1);
  ASSERT_EQ(r->SaveAs(path, kSignatureTiff, kCompLzw, nullptr, nullptr), 1);
  State().TiffTargetPage = -1;
  ASSERT_EQ(TiffPages(path), 3);
  CheckPage(path, 0, pages[0], 4);
  CheckPage(path, 1, pages[1], 5);
  CheckPage(path, 2, pages[2], 4);
  ExpectTiffInfoClean(path);
}

TEST_F(RasterSaveTest, OwnOutputLoadsWithTheSamePixels) {
  struct {
    int32_t Bits, Word;
  } cases[] = {{1, kCompG4},         {1, kCompHuffman}, {1, kCompPackBits}, {8, kCompLzw},
               {8, kSavePackBits16}, {24, kCompLzw},    {24, kCompNone}};
  for (const auto& c : cases) {
    TRows rows = MakeRows(90, 600, c.Bits, 8);
    auto r = RasterOf(engine_, rows, c.Bits == 8, nullptr, 200);
    const std::string path =
        File("own" + std::to_string(c.Bits) + "_" + std::to_string(c.Word) + ".tif");
    ASSERT_EQ(r->SaveAs(path, kSignatureTiff, c.Word, nullptr, nullptr), 1);
    auto back = TCRaster::CreateFromFile(engine_, path);
    ASSERT_EQ(back->FStatus, 1) << path;
    ASSERT_EQ(back->ReadImage(), 1) << path;
    EXPECT_EQ(back->GetDpi(), 200);
    ASSERT_EQ(back->GetBitCount(), c.Bits);
    const size_t bytes = static_cast<size_t>((90 * c.Bits + 7) / 8);
    for (int32_t y = 0; y < 600; ++y) {
      std::vector<uint8_t> want(rows.At(y), rows.At(y) + bytes);
      if (c.Word == kSavePackBits16)
        for (auto& v : want) v = static_cast<uint8_t>((v >> 4) * 17);  // 16 levels
      const uint8_t* got = back->GetRowData(y);
      std::vector<uint8_t> have(got, got + bytes);
      if (c.Word == kSavePackBits16)  // 4-bit samples come as indices of a 16-level ramp
        for (auto& v : have) v = back->GetPalette()[v].rgbRed;
      MaskPad(want, 90 * c.Bits);
      MaskPad(have, 90 * c.Bits);
      ASSERT_EQ(have, want) << path << " row " << y;
    }
  }
}

TEST_F(RasterSaveTest, RowFileRasterLeavesItsOwnFileAlone) {
  // A grey page beyond the memory limit reads its rows on demand from the
  // engine's row file; saving onto the file it came from is refused.
  TRows rows = MakeRows(64, 48, 8, 4);
  const std::string path = File("grey.tif");
  std::vector<TRows> one = {rows};
  WriteLibtiffPages(path, one, false, COMPRESSION_LZW);
  const std::vector<uint8_t> before = ReadBytes(path);
  engine_.RasterSettings.MaxColorMB = -1;
  auto r = TCRaster::CreateFromFile(engine_, path);
  ASSERT_EQ(r->ReadImage(), 1);
  ASSERT_EQ(r->FStatus, 3);
  EXPECT_EQ(r->SaveAs(path, kSignatureTiff, kCompPackBits, nullptr, nullptr), kRasterSaveFailed);
  EXPECT_EQ(r->SaveAs(path, kSignatureBmp, 0, nullptr, nullptr), kRasterSaveFailed);
  EXPECT_EQ(ReadBytes(path), before);
  // elsewhere it is written row by row from the row file
  const std::string copy = File("copy.tif");
  ASSERT_EQ(r->SaveAs(copy, kSignatureTiff, kCompPackBits, nullptr, nullptr), 1);
  CheckPage(copy, 0, rows, 32773);
}

}  // namespace
