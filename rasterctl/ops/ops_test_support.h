// RasterOpsTest, the fixture of the tests of the raster operations: an
// engine of the test's own with room for grey and colour rasters, rasters
// made from a pixel function and read back as pixel grids, the same raster
// held in a row file (status 3), and the peer comparison with ImageMagick
// through netpbm files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/tiff_saving.h"

namespace ops_test {

// The pixels of a raster as values: 1 channel (bilevel 0 black / 255 white,
// or the grey of an 8-bit raster's palette) or 3 (red, green, blue).
struct TPixels {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Channels = 1;
  std::vector<uint8_t> Values;

  const uint8_t* At(int32_t x, int32_t y) const {
    return Values.data() + (static_cast<size_t>(y) * Width + x) * Channels;
  }
  bool operator==(const TPixels&) const = default;
};

// What a pixel function gives: a grey value (bilevel: 0 black, else white)
// or, for 24 bits, blue + 256 green + 65536 red.
using TPixelFunction = std::function<uint32_t(int32_t x, int32_t y)>;

inline std::unique_ptr<TCRaster> MakeRaster(TRasterEngine& engine, int32_t w, int32_t h,
                                            int32_t bits, const TPixelFunction& f) {
  auto r = TCRaster::CreateBlank(engine, w, h, bits, 300, 255, bits == 8);
  EXPECT_EQ(r->FStatus, 2);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = r->FRowBuffer.data();
    std::fill_n(row, r->GetRowBytes(), uint8_t{255});
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = f(x, y);
      if (bits == 1) {
        if (v == 0) row[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
      } else if (bits == 8) {
        row[x] = static_cast<uint8_t>(v);
      } else {
        row[3 * x] = static_cast<uint8_t>(v);
        row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
      }
    }
    r->StoreRow(y);
  }
  return r;
}

// A pattern with structure in every direction (no symmetry a wrong turn
// could hide behind).
inline uint32_t Pattern(int32_t x, int32_t y) {
  return static_cast<uint32_t>((x * 7 + y * 13 + x * y) & 0xFF) |
         static_cast<uint32_t>((x * 3 + y) & 0xFF) << 8 |
         static_cast<uint32_t>((y * 5 + x * x) & 0xFF) << 16;
}
// A bilevel pattern: shapes, lines and noise.
inline uint32_t BilevelPattern(int32_t x, int32_t y) {
  if (x > 5 && x < 19 && y > 3 && y < 11) return 0;
  if ((x + 2 * y) % 17 == 0) return 0;
  return ((x * 31 + y * 17 + x * y * 7) % 11) < 3 ? 0 : 255;
}

inline TPixels PixelsOf(TCRaster& r) {
  TPixels p;
  p.Width = r.GetWidth();
  p.Height = r.GetHeight();
  p.Channels = r.GetBitCount() == 24 ? 3 : 1;
  p.Values.resize(static_cast<size_t>(p.Width) * p.Height * p.Channels);
  std::vector<uint8_t> row(static_cast<size_t>(r.GetRowBytes()) + 8);
  for (int32_t y = 0; y < p.Height; ++y) {
    EXPECT_TRUE(r.LoadRowInto(y, row.data(), r.GetRowBytes())) << y;
    uint8_t* out = p.Values.data() + static_cast<size_t>(y) * p.Width * p.Channels;
    for (int32_t x = 0; x < p.Width; ++x) {
      if (r.GetBitCount() == 1) {
        out[x] = (row[x >> 3] & (0x80u >> (x & 7))) ? 255 : 0;
      } else if (r.GetBitCount() == 8) {
        out[x] = r.GetPalette()[row[x]].rgbGreen;
      } else {
        out[3 * x] = row[3 * x + 2];
        out[3 * x + 1] = row[3 * x + 1];
        out[3 * x + 2] = row[3 * x];
      }
    }
  }
  return p;
}

// Netpbm files: P4 (1 = black), P5 grey, P6 red-green-blue.
inline bool WritePnm(const std::string& path, const TPixels& p, bool bilevel) {
  std::ofstream out(path, std::ios::binary);
  const char* magic = bilevel ? "P4" : p.Channels == 3 ? "P6" : "P5";
  out << magic << "\n" << p.Width << " " << p.Height << "\n";
  if (!bilevel) out << "255\n";
  if (bilevel) {
    const size_t stride = (static_cast<size_t>(p.Width) + 7) / 8;
    std::vector<uint8_t> row(stride);
    for (int32_t y = 0; y < p.Height; ++y) {
      std::fill(row.begin(), row.end(), uint8_t{0});
      for (int32_t x = 0; x < p.Width; ++x)
        if (*p.At(x, y) == 0)
          row[static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(stride));
    }
  } else {
    out.write(reinterpret_cast<const char*>(p.Values.data()),
              static_cast<std::streamsize>(p.Values.size()));
  }
  return static_cast<bool>(out);
}

inline bool ReadPnm(const std::string& path, TPixels& p) {
  const std::string data = test_support::ReadText(path);
  size_t at = 0;
  auto token = [&]() {
    while (at < data.size() &&
           (std::isspace(static_cast<unsigned char>(data[at])) || data[at] == '#')) {
      if (data[at] == '#')
        while (at < data.size() && data[at] != '\n') ++at;
      else
        ++at;
    }
    const size_t start = at;
    while (at < data.size() && !std::isspace(static_cast<unsigned char>(data[at]))) ++at;
    return data.substr(start, at - start);
  };
  const std::string magic = token();
  if (magic != "P4" && magic != "P5" && magic != "P6") return false;
  p.Width = std::stoi(token());
  p.Height = std::stoi(token());
  if (magic != "P4" && token() != "255") return false;
  ++at;  // the one white space before the pixels
  p.Channels = magic == "P6" ? 3 : 1;
  p.Values.assign(static_cast<size_t>(p.Width) * p.Height * p.Channels, 0);
  if (magic == "P4") {
    const size_t stride = (static_cast<size_t>(p.Width) + 7) / 8;
    if (data.size() < at + stride * p.Height) return false;
    for (int32_t y = 0; y < p.Height; ++y)
      for (int32_t x = 0; x < p.Width; ++x) {
        const auto byte = static_cast<uint8_t>(data[at + stride * y + x / 8]);
        p.Values[static_cast<size_t>(y) * p.Width + x] = (byte & (0x80 >> (x % 8))) ? 0 : 255;
      }
    return true;
  }
  if (data.size() < at + p.Values.size()) return false;
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), p.Values.size(), p.Values.begin());
  return true;
}

}  // namespace ops_test

class RasterOpsTest : public TEngineFolderTest {
 protected:
  // The raster still is width x 10 of the bit count, every pixel `fill`.
  static void ExpectUnchanged(TCRaster& raster, int32_t bits, uint8_t fill) {
    EXPECT_EQ(raster.GetWidth(), 10);
    EXPECT_EQ(raster.GetHeight(), 10);
    EXPECT_EQ(raster.GetBitCount(), bits);
    for (int32_t y = 0; y < raster.GetHeight(); ++y) EXPECT_EQ(raster.GetRowData(y)[3], fill) << y;
  }

  std::unique_ptr<TCRaster> Make(int32_t w, int32_t h, int32_t bits,
                                 const ops_test::TPixelFunction& f) {
    return ops_test::MakeRaster(engine_, w, h, bits, f);
  }

  // The same raster with its rows in a row file (status 3): saved as an LZW
  // TIFF and read again with no memory for grey and colour rows; the engine
  // then gets its room back, so that the results of operations fit.
  std::unique_ptr<TCRaster> InRowFile(TCRaster& raster, const std::string& name) {
    const std::string path = File(name + ".tif");
    TiffSaveState(engine_).TiffTargetPage = kTiffNewFile;
    EXPECT_EQ(WriteTiff(raster, path, kCompLzw, nullptr), 1);
    const int32_t room = engine_.RasterSettings.MaxColorMB;
    engine_.RasterSettings.MaxColorMB = -1;
    auto r = TCRaster::CreateFromFile(engine_, path);
    EXPECT_EQ(r->ReadImage(), 1);
    EXPECT_EQ(r->FStatus, 3);
    engine_.RasterSettings.MaxColorMB = room;
    return r;
  }

  // What ImageMagick's convert makes of the raster's pixels with the
  // options; false (and a failed test) when it is not installed.
  bool Magick(TCRaster& raster, const std::string& options, ops_test::TPixels& out) {
    if (!test_support::RequireTools({"convert"})) return false;
    const bool bilevel = raster.GetBitCount() == 1;
    const std::string ext = bilevel ? ".pbm" : raster.GetBitCount() == 8 ? ".pgm" : ".ppm";
    const std::string in = File("in" + ext), result = File("out" + ext);
    EXPECT_TRUE(ops_test::WritePnm(in, ops_test::PixelsOf(raster), bilevel));
    std::remove(result.c_str());
    std::vector<std::string> args{in};
    for (const std::string& option : test_support::Words(options)) args.push_back(option);
    args.push_back(result);
    EXPECT_EQ(test_support::RunPeerTool("convert", args, File("magick.log")), 0)
        << options << ": " << test_support::ReadText(File("magick.log"));
    EXPECT_TRUE(ops_test::ReadPnm(result, out)) << options;
    return true;
  }
};
