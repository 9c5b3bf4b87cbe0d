// The fixtures of the writer tests: the peer tools that read what the
// writers wrote (tiffinfo, tiffcmp, ImageMagick, netpbm), rows of every
// depth (TRows, a row source of the writers), the directory of a written
// file (TFileTags), pages written by libtiff for comparison, rasters of
// rows, a limit on the size of written files (as on a full disk), and
// RasterSaveTest, the fixture of the saving of in-memory rasters.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/tiff_page_writer.h"
#include "rasterctl/writers/tiff_saving.h"

namespace save_test {

using test_support::ReadText;
using test_support::RequireTools;
using test_support::RunPeerTool;

// ---------------------------------------------------------------------------
// Peer tools

// tiffinfo -D reads every directory and decodes every strip; what it says
// besides its listing (warnings, errors) comes on stderr.
inline std::string TiffInfoComplaints(const std::string& file, const std::string& scratch) {
  const int rc =
      test_support::RunPeerToolInto("tiffinfo", "libtiff-tools", {"-D", file}, "", scratch);
  std::string err = ReadText(scratch);
  if (rc != 0) err += " (exit status " + std::to_string(rc) + ")";
  return err;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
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
inline TRows MakeRows(int32_t w, int32_t h, int32_t bits, uint32_t seed) {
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

inline std::vector<RGBQUAD> TestPalette() {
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
inline int WriteFile(TRows& rows, TTiffPageFormat f, std::vector<uint8_t>& file,
                     bool big_endian = false) {
  TVectorOutput out;
  out.Bytes.resize(8);
  TiffHeaderBytes(out.Bytes.data(), big_endian);
  f.Width = rows.Width;
  f.Height = rows.Height;
  f.BitCount = rows.BitCount;
  int64_t link = 0;
  const int rc = WriteTiffPage(f, rows, out, 8, big_endian, &link);
  file = out.Bytes;
  return rc;
}

// The row as libtiff should deliver it (photometric and bit depth of the
// file applied), the pad bits of a last partial byte cleared by the mask.
inline std::vector<uint8_t> ExpectedScanline(const TRows& r, int32_t y, int photometric, int bits) {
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

inline void MaskPad(std::vector<uint8_t>& row, int32_t width_bits) {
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
inline void CheckWithLibtiff(const std::string& path, const TRows& rows, TFileTags& tags,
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
      // 16-bit levels as libtiff's tools write them (255 is 65535).
      EXPECT_EQ(red[i], (*palette)[i].rgbRed * 257);
      EXPECT_EQ(green[i], (*palette)[i].rgbGreen * 257);
      EXPECT_EQ(blue[i], (*palette)[i].rgbBlue * 257);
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
inline void WriteReference(const std::string& path, const TRows& rows, int photometric,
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
// The raster's writers

// A file written by libtiff (Motorola order with big_endian), a page per rows.
inline void WriteLibtiffPages(const std::string& path, const std::vector<TRows>& pages,
                              bool big_endian, uint16_t compression) {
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

inline std::unique_ptr<TCRaster> RasterOf(TRasterEngine& engine, const TRows& rows, bool grey,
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

class RasterSaveTest : public TEngineFolderTest {
 protected:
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
    if (RequireTools({"tiffinfo"})) {
      EXPECT_EQ(TiffInfoComplaints(path, File("err.txt")), "") << path;
    }
  }
  // tiffcmp compares every page's data (tags aside) with a reference.
  void ExpectSameAsReference(const std::string& reference, const std::string& path) {
    if (!RequireTools({"tiffcmp"})) return;
    EXPECT_EQ(RunPeerTool("tiffcmp", {"-t", reference, path}, File("cmp.txt")), 0)
        << ReadText(File("cmp.txt"));
  }
  // A fresh multi-page file of our own: pages[i] written one after the other.
  void WritePages(const std::string& path, std::vector<TRows>& pages, int32_t compression) {
    for (size_t i = 0; i < pages.size(); ++i) {
      auto r = RasterOf(engine_, pages[i], pages[i].BitCount == 8, nullptr);
      State().TiffTargetPage = i == 0 ? kTiffNewFile : kTiffAppendPage;
      if (i == 0)
        ASSERT_EQ(WriteTiff(*r, path, compression, nullptr), 1);
      else
        ASSERT_EQ(AppendTiffPage(*r, path, compression, nullptr, true), 1);
    }
    State().TiffTargetPage = kTiffNewFile;
  }
};

using test_support::TFileSizeLimit;

// The file as ImageMagick decodes it: red, green, blue bytes per pixel.
inline std::vector<uint8_t> MagickRgb(const std::string& path, const std::string& scratch) {
  if (RunPeerTool("convert", {path, "-depth", "8", "rgb:" + scratch}, scratch + ".log") != 0)
    return {};
  return ReadBytes(scratch);
}

// The same through netpbm: the pixels of the P6 file pcxtoppm writes.
inline std::vector<uint8_t> NetpbmRgb(const std::string& path, const std::string& scratch) {
  if (test_support::RunPeerToolInto("pcxtoppm", "netpbm", {path}, scratch, "") != 0) return {};
  std::vector<uint8_t> ppm = ReadBytes(scratch);
  // "P6\n<w> <h>\n255\n": the pixels follow the third line break.
  size_t at = 0;
  for (int breaks = 0; at < ppm.size() && breaks < 3; ++at)
    if (ppm[at] == '\n') ++breaks;
  return std::vector<uint8_t>(ppm.begin() + static_cast<std::ptrdiff_t>(at), ppm.end());
}

// The rows as red, green, blue pixels through the palette.
inline std::vector<uint8_t> RowsAsRgb(const TRows& rows, const std::vector<RGBQUAD>* palette,
                                      int32_t x0 = 0, int32_t y0 = 0, int32_t w = -1,
                                      int32_t h = -1) {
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

// Lines of a PCX file: decodes the run-length code after the header.
inline int PcxLines(const std::vector<uint8_t>& f, size_t line_bytes, size_t end) {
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

// Reads a 16/32-bit value of a file in its byte order.
inline uint32_t Get(const std::vector<uint8_t>& f, size_t at, int size) {
  const bool be = f[0] == 'M';
  uint32_t v = 0;
  for (int i = 0; i < size; ++i) {
    const uint32_t b = f[at + static_cast<size_t>(be ? i : size - 1 - i)];
    v = v << 8 | b;
  }
  return v;
}

}  // namespace save_test
