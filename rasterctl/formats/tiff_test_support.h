// The fixtures of the TIFF reader and directory tests and of the TIFF
// corpus: pages written by libtiff in every layout (TPage, the libtiff
// matrix), libtiff's own reading of them, the rows the reader decodes, and
// a builder of hand-made and damaged TIFF files. Plain C++ over libtiff, so
// that tools/make_raster_corpus uses them too.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/codecs/tiff_lzw_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/raster_reader.h"

namespace tiff_test {

inline void QuietHandler(const char*, const char*, va_list) {}

// libtiff's messages about the damaged files of these tests stay quiet.
struct TQuietLibTiff {
  TQuietLibTiff() {
    old_warning_ = TIFFSetWarningHandler(QuietHandler);
    old_error_ = TIFFSetErrorHandler(QuietHandler);
  }
  ~TQuietLibTiff() {
    TIFFSetWarningHandler(old_warning_);
    TIFFSetErrorHandler(old_error_);
  }
  TIFFErrorHandler old_warning_, old_error_;
};

struct TRgb {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRgb& o) const { return R == o.R && G == o.G && B == o.B; }
};

// One page to write with libtiff.
struct TPage {
  int Bits = 1;  // 1, 4, 8, 12, 16 or 24; with Cmyk 32 or 64
  uint16_t Compression = COMPRESSION_NONE;
  int Predictor = 1;
  int FillOrder = FILLORDER_MSB2LSB;
  bool G3TwoD = false;
  bool Tiled = false;
  bool Palette = false;       // photometric palette for 1, 4 and 8 bits
  std::vector<TRgb> Colours;  // the palette's first colours (else a made-up palette)
  bool Cmyk = false;          // four samples of Bits / 4 bits: cyan, magenta, yellow, black
  bool MinIsWhite = false;    // grey of more than 1 bit stored inverted
  // 24 bits as luminance and chrominance (JPEG only), the chrominance
  // subsampled by these factors.
  bool YCbCr = false;
  int SubsamplingX = 2, SubsamplingY = 2;
  int Width = 77;
  int Height = 41;
  int RowsPerStrip = 8;
  int Dpi = 300;
};

// A deterministic picture for every depth, with edges that the CCITT codes
// and the predictors notice.
inline uint32_t Sample(const TPage& p, int x, int y) {
  if (p.Cmyk) return 0;  // CmykSample
  switch (p.Bits) {
    case 1:
      return ((x / 5 + y / 3) % 3 == 0 || x == y) ? 1u : 0u;
    case 4:
      return static_cast<uint32_t>((x + 2 * y) % 16);
    case 8:
      return static_cast<uint32_t>((x * 7 + y * 3) % 256);
    case 12:
      return static_cast<uint32_t>((x * 53 + y * 97) & 4095);
    case 16:
      return static_cast<uint32_t>((x * 853 + y * 311) & 0xFFFF);
    default:
      return static_cast<uint32_t>(((x * 5) & 255) | (((y * 9) & 255) << 8) |
                                   (((x ^ y) * 3 & 255) << 16));
  }
}

// Sample c (cyan, magenta, yellow, black) of a CMYK pixel, of 8 or 16 bits;
// the black ink covers a band and the colours vary.
inline uint32_t CmykSample(const TPage& p, int x, int y, int c) {
  const uint32_t v8 = c == 3   ? ((y / 4) % 3 == 0   ? 255u
                                  : (y / 4) % 3 == 1 ? 90u
                                                     : 0u)
                      : c == 0 ? static_cast<uint32_t>(x * 3 & 255)
                      : c == 1 ? static_cast<uint32_t>(y * 6 & 255)
                               : static_cast<uint32_t>((x + y) * 5 & 255);
  return p.Bits == 64 ? (v8 * 257) ^ static_cast<uint32_t>(x % 7) : v8;
}

inline void PackRow(const TPage& p, int y, std::vector<uint8_t>& row) {
  const int bits = p.Bits;
  row.assign(static_cast<size_t>((p.Width * bits + 7) / 8), 0);
  if (p.Cmyk) {
    for (int x = 0; x < p.Width; ++x)
      for (int c = 0; c < 4; ++c) {
        const uint32_t v = CmykSample(p, x, y, c);
        if (bits == 64) {
          const uint16_t s = static_cast<uint16_t>(v);  // native order
          std::memcpy(&row[8 * x + 2 * c], &s, 2);
        } else {
          row[4 * x + c] = static_cast<uint8_t>(v);
        }
      }
    return;
  }
  for (int x = 0; x < p.Width; ++x) {
    const uint32_t v = Sample(p, x, y);
    if (bits == 16) {
      const uint16_t s = static_cast<uint16_t>(v);  // native order; libtiff swaps for "MM"
      std::memcpy(&row[2 * x], &s, 2);
    } else if (bits == 24) {
      row[3 * x] = static_cast<uint8_t>(v);
      row[3 * x + 1] = static_cast<uint8_t>(v >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(v >> 16);
    } else if (bits == 8) {
      row[x] = static_cast<uint8_t>(v);
    } else if (bits == 12) {
      // One bit stream, first sample in the high bits.
      const int bit = 12 * x;
      if (bit % 8 == 0) {
        row[bit / 8] = static_cast<uint8_t>(v >> 4);
        row[bit / 8 + 1] |= static_cast<uint8_t>((v & 15) << 4);
      } else {
        row[bit / 8] |= static_cast<uint8_t>(v >> 8);
        row[bit / 8 + 1] = static_cast<uint8_t>(v);
      }
    } else if (bits == 4) {
      row[x / 2] |= static_cast<uint8_t>(v << ((x & 1) ? 0 : 4));
    } else if (v) {
      row[x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
}

inline void WriteDirectory(TIFF* tif, const TPage& p) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.Width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.Height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.Cmyk ? p.Bits / 4 : p.Bits == 24 ? 8 : p.Bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.Cmyk ? 4 : p.Bits == 24 ? 3 : 1);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, p.Compression);
  uint16_t photometric = p.Bits == 24  ? PHOTOMETRIC_RGB
                         : p.Bits == 1 ? PHOTOMETRIC_MINISWHITE
                                       : PHOTOMETRIC_MINISBLACK;
  if (p.Palette) photometric = PHOTOMETRIC_PALETTE;
  if (p.MinIsWhite) photometric = PHOTOMETRIC_MINISWHITE;
  if (p.YCbCr) photometric = PHOTOMETRIC_YCBCR;
  if (p.Cmyk) {
    photometric = PHOTOMETRIC_SEPARATED;
    TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  }
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  if (p.Palette) {
    const int n = 1 << p.Bits;
    std::vector<uint16_t> r(n), g(n), b(n);
    for (int i = 0; i < n; ++i) {
      r[i] = static_cast<uint16_t>(((i * 37) & 255) * 257);
      g[i] = static_cast<uint16_t>(((i * 91) & 255) * 257);
      b[i] = static_cast<uint16_t>((255 - i % 256) * 257);
      if (static_cast<size_t>(i) < p.Colours.size()) {
        r[i] = static_cast<uint16_t>(p.Colours[i].R * 257);
        g[i] = static_cast<uint16_t>(p.Colours[i].G * 257);
        b[i] = static_cast<uint16_t>(p.Colours[i].B * 257);
      }
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  TIFFSetField(tif, TIFFTAG_FILLORDER, p.FillOrder);
  if (p.Predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, p.Predictor);
  if (p.Compression == COMPRESSION_CCITTFAX3)
    TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, p.G3TwoD ? GROUP3OPT_2DENCODING : 0);
  if (p.Compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
  if (p.YCbCr) {
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, p.SubsamplingX, p.SubsamplingY);
    // The rows handed over are RGB; the codec converts them.
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(p.Dpi));
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(p.Dpi));
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<uint8_t> row;
  if (p.Tiled) {
    const int tw = 16, th = 16;
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, th);
    const int bpp = p.Bits;
    const size_t tile_row = static_cast<size_t>((tw * bpp + 7) / 8);
    std::vector<uint8_t> tile(tile_row * th);
    for (int ty = 0; ty < p.Height; ty += th)
      for (int tx = 0; tx < p.Width; tx += tw) {
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = 0; y < th && ty + y < p.Height; ++y) {
          PackRow(p, ty + y, row);
          for (int x = 0; x < tw && tx + x < p.Width; ++x) {
            // Copy pixel by pixel (bit depths below 8 included).
            const int sx = tx + x;
            for (int b = 0; b < bpp; ++b) {
              const int sbit = sx * bpp + b, dbit = x * bpp + b;
              if (row[sbit / 8] & (0x80 >> (sbit % 8)))
                tile[y * tile_row + dbit / 8] |= static_cast<uint8_t>(0x80 >> (dbit % 8));
            }
          }
        }
        TIFFWriteTile(tif, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0);
      }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.RowsPerStrip);
    for (int y = 0; y < p.Height; ++y) {
      PackRow(p, y, row);
      TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
    }
  }
  TIFFWriteDirectory(tif);
}

inline bool WriteTiff(const std::string& path, const std::vector<TPage>& pages, bool big_endian,
                      bool big_tiff = false) {
  const std::string mode = std::string(big_endian ? "wb" : "wl") + (big_tiff ? "8" : "");
  TIFF* tif = TIFFOpen(path.c_str(), mode.c_str());
  if (!tif) return false;
  for (const TPage& p : pages) WriteDirectory(tif, p);
  TIFFClose(tif);
  return true;
}

// What libtiff makes of page `index`: RGB, top row first.
inline std::vector<TRgb> LibTiffPixels(const std::string& path, int index, int* width,
                                       int* height) {
  std::vector<TRgb> out;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return out;
  uint32_t w = 0, h = 0;
  if (TIFFSetDirectory(tif, static_cast<tdir_t>(index)) &&
      TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) {
    std::vector<uint32_t> rgba(size_t{w} * h);
    if (TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
      out.resize(rgba.size());
      for (size_t i = 0; i < rgba.size(); ++i)
        out[i] = {static_cast<uint8_t>(TIFFGetR(rgba[i])), static_cast<uint8_t>(TIFFGetG(rgba[i])),
                  static_cast<uint8_t>(TIFFGetB(rgba[i]))};
    }
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  TIFFClose(tif);
  return out;
}

// The selected image decoded by the reader, row by row as a loader does,
// turned into RGB with the delivered palette.
struct TDecoded {
  int32_t Status = 1;
  std::vector<TRgb> Pixels;
};

inline TDecoded DecodeWithReader(TRaster& r) {
  TDecoded d;
  TRasterInfo* info = r.Image();
  if (!info) {
    d.Status = kRasterFileNotFound;
    return d;
  }
  const uint8_t* base = r.MapForDecode();
  const uint8_t* source = nullptr;
  if (!r.BeginDecode(base, source, 0, 0)) {
    d.Status = r.DecodeStatus() != 1 ? r.DecodeStatus() : kRasterCancelled;
    r.UnmapForDecode(base);
    return d;
  }
  const int w = info->Width(), h = info->Height();
  std::vector<uint8_t> row(static_cast<size_t>(info->FDibRowBytes + info->FFileRowBytes + 16));
  int32_t strip = 0;
  std::vector<TRgb> rows(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const int32_t advance = r.DecodeRow(row.data(), source, true, nullptr);
    for (int x = 0; x < w; ++x) {
      TRgb& px = rows[size_t(y) * w + x];
      switch (info->BitCount()) {
        case 1: {
          const uint8_t v = (row[x / 8] & (0x80 >> (x & 7))) ? 255 : 0;
          px = {v, v, v};
          break;
        }
        case 8: {
          const RGBQUAD& c = info->Colors()[row[x]];
          px = {c.rgbRed, c.rgbGreen, c.rgbBlue};
          break;
        }
        default:
          px = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
          break;
      }
    }
    r.NextStrip(base, source, advance, strip, y);
  }
  r.FreeDecodeBuffer();
  r.UnmapForDecode(base);
  d.Status = r.DecodeStatus();
  if (!info->FTopDown)
    for (int y = 0; y < h / 2; ++y)
      std::swap_ranges(rows.begin() + size_t(y) * w, rows.begin() + size_t(y + 1) * w,
                       rows.begin() + size_t(h - 1 - y) * w);
  d.Pixels = std::move(rows);
  return d;
}

// A small TIFF builder for hand-made (and damaged) files: little-endian,
// the data block at offset 8, then the directories in order.

struct TEntry {
  uint16_t Tag, Type;
  uint32_t Count, Value;
};

struct TDir {
  std::vector<TEntry> Entries;
  int Next = -1;         // index of the next directory, -1 for none
  int64_t NextRaw = -1;  // or a raw offset
};

inline std::vector<uint8_t> BuildTiff(const std::vector<uint8_t>& data,
                                      const std::vector<TDir>& dirs,
                                      std::vector<uint32_t>* dir_offsets = nullptr) {
  std::vector<uint8_t> f = {'I', 'I', 42, 0, 0, 0, 0, 0};
  f.insert(f.end(), data.begin(), data.end());
  if (f.size() & 1) f.push_back(0);
  std::vector<uint32_t> offsets;
  uint32_t at = static_cast<uint32_t>(f.size());
  for (const TDir& d : dirs) {
    offsets.push_back(at);
    at += static_cast<uint32_t>(2 + 12 * d.Entries.size() + 4);
  }
  auto put16 = [&](uint16_t v) {
    f.push_back(v & 255);
    f.push_back(v >> 8);
  };
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) f.push_back((v >> (8 * i)) & 255);
  };
  for (size_t i = 0; i < dirs.size(); ++i) {
    const TDir& d = dirs[i];
    put16(static_cast<uint16_t>(d.Entries.size()));
    for (const TEntry& e : d.Entries) {
      put16(e.Tag);
      put16(e.Type);
      put32(e.Count);
      put32(e.Value);
    }
    put32(d.NextRaw >= 0 ? static_cast<uint32_t>(d.NextRaw)
          : d.Next >= 0  ? offsets[static_cast<size_t>(d.Next)]
                         : 0u);
  }
  const uint32_t first = dirs.empty() ? 0 : offsets[0];
  std::memcpy(&f[4], &first, 4);
  if (dir_offsets) *dir_offsets = offsets;
  return f;
}

// A bilevel uncompressed 16 x 4 image with its data at offset 8.
inline std::vector<TEntry> PlainEntries(uint32_t offset, uint32_t count, uint16_t compression = 1) {
  return {{256, 3, 1, 16}, {257, 3, 1, 4},      {258, 3, 1, 1}, {259, 3, 1, compression},
          {262, 3, 1, 1},  {273, 4, 1, offset}, {278, 3, 1, 4}, {279, 4, 1, count}};
}

struct TMatrixCase {
  const char* Name;
  TPage Page;
  bool Own;  // our decoders take it (else libtiff)
};

inline TPage MakePage(int bits, uint16_t compression, int predictor = 1) {
  TPage p;
  p.Bits = bits;
  p.Compression = compression;
  p.Predictor = predictor;
  return p;
}

inline std::vector<TMatrixCase> MatrixCases() {
  std::vector<TMatrixCase> cases;
  for (int bits : {1, 4, 8, 24}) {
    const std::string b = std::to_string(bits);
    cases.push_back({"none", MakePage(bits, COMPRESSION_NONE), true});
    cases.push_back({"lzw", MakePage(bits, COMPRESSION_LZW), true});
    cases.push_back({"packbits", MakePage(bits, COMPRESSION_PACKBITS), true});
    cases.push_back({"deflate", MakePage(bits, COMPRESSION_DEFLATE), true});
    cases.push_back({"adobe-deflate", MakePage(bits, COMPRESSION_ADOBE_DEFLATE), false});
  }
  for (uint16_t c : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_DEFLATE})
    cases.push_back({"16-bit grey", MakePage(16, c), true});
  for (int bits : {8, 24}) {
    cases.push_back({"lzw-predictor", MakePage(bits, COMPRESSION_LZW, 2), true});
    cases.push_back({"deflate-predictor", MakePage(bits, COMPRESSION_DEFLATE, 2), true});
    cases.push_back({"jpeg", MakePage(bits, COMPRESSION_JPEG), true});
  }
  cases.push_back({"mh", MakePage(1, COMPRESSION_CCITTRLE), true});
  cases.push_back({"g3-1d", MakePage(1, COMPRESSION_CCITTFAX3), true});
  TPage g3_2d = MakePage(1, COMPRESSION_CCITTFAX3);
  g3_2d.G3TwoD = true;
  cases.push_back({"g3-2d", g3_2d, true});
  cases.push_back({"g4", MakePage(1, COMPRESSION_CCITTFAX4), true});
  for (uint16_t c : {COMPRESSION_CCITTFAX4, COMPRESSION_CCITTFAX3, COMPRESSION_CCITTRLE}) {
    TPage p = MakePage(1, c);
    p.FillOrder = FILLORDER_LSB2MSB;
    p.G3TwoD = c == COMPRESSION_CCITTFAX3;
    cases.push_back({"fill-order-2 ccitt", p, true});
  }
  TPage fill_none = MakePage(1, COMPRESSION_NONE);
  fill_none.FillOrder = FILLORDER_LSB2MSB;
  cases.push_back({"fill-order-2 none", fill_none, false});
  for (int bits : {1, 8, 24}) {
    TPage p = MakePage(bits, bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    p.Tiled = true;
    cases.push_back({"tiled", p, false});
  }
  for (int bits : {4, 8}) {
    TPage p = MakePage(bits, COMPRESSION_LZW);
    p.Palette = true;
    cases.push_back({"palette", p, true});
  }
  // CMYK, converted with its black as libtiff's RGBA interface does.
  for (uint16_t c : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_DEFLATE}) {
    TPage p = MakePage(32, c);
    p.Cmyk = true;
    cases.push_back({"cmyk", p, true});
  }
  TPage one_strip = MakePage(1, COMPRESSION_CCITTFAX4);
  one_strip.RowsPerStrip = 1000;
  cases.push_back({"g4 one strip", one_strip, true});
  TPage row_strips = MakePage(8, COMPRESSION_PACKBITS);
  row_strips.RowsPerStrip = 1;
  cases.push_back({"packbits strip per row", row_strips, true});
  return cases;
}

// The JPEG pages of the own JPEG decoder: grey (either way round), RGB and
// YCbCr samples with the chrominance subsampled 2 x 2, 2 x 1 or not at all,
// in strips (one for the whole page too) and in tiles.
inline std::vector<TMatrixCase> JpegCases() {
  auto page = [](int bits, bool ycbcr, int sub_x, int sub_y, bool tiled, int rows_per_strip) {
    TPage p = MakePage(bits, COMPRESSION_JPEG);
    p.YCbCr = ycbcr;
    p.SubsamplingX = sub_x;
    p.SubsamplingY = sub_y;
    p.Tiled = tiled;
    // Strips of subsampled rows are whole blocks of them.
    p.RowsPerStrip = rows_per_strip;
    return p;
  };
  TPage min_is_white = page(8, false, 1, 1, false, 8);
  min_is_white.MinIsWhite = true;
  return {
      {"jpeg grey", page(8, false, 1, 1, false, 8), true},
      {"jpeg grey min-is-white", min_is_white, true},
      {"jpeg rgb", page(24, false, 1, 1, false, 8), true},
      {"jpeg 4:2:0", page(24, true, 2, 2, false, 16), true},
      {"jpeg 4:2:2", page(24, true, 2, 1, false, 8), true},
      {"jpeg 4:4:4", page(24, true, 1, 1, false, 8), true},
      {"jpeg 4:2:0 one strip", page(24, true, 2, 2, false, 1000), true},
      {"jpeg 4:2:0 tiles", page(24, true, 2, 2, true, 0), true},
      {"jpeg 4:4:4 tiles", page(24, true, 1, 1, true, 0), true},
      {"jpeg grey tiles", page(8, false, 1, 1, true, 0), true},
  };
}

// Group 4 code of packed rows (1 = white) of the width.
inline std::vector<uint8_t> G4Code(const std::vector<uint8_t>& rows, int width, int height) {
  std::vector<uint8_t> out;
  CCITTEncodeStripG4(rows.data(), static_cast<size_t>((width + 7) / 8), width, height, out);
  return out;
}

// Sets the value field of the tag's entry in the first directory of a
// little-endian file; false when the directory has no such entry.
inline bool SetDirectoryValue(std::vector<uint8_t>& file, uint16_t tag, uint32_t value) {
  if (file.size() < 8) return false;
  uint32_t ifd;
  std::memcpy(&ifd, &file[4], 4);
  if (ifd + 2 > file.size()) return false;
  const uint16_t count = static_cast<uint16_t>(file[ifd] | file[ifd + 1] << 8);
  for (uint32_t k = 0; k < count && ifd + 2 + 12 * (k + 1) <= file.size(); ++k) {
    uint8_t* e = &file[ifd + 2 + 12 * k];
    if ((e[0] | e[1] << 8) == tag) {
      std::memcpy(e + 8, &value, 4);
      return true;
    }
  }
  return false;
}

// LZW code of a strip.
inline std::vector<uint8_t> LzwCode(const std::vector<uint8_t>& data) {
  return lzw_test::Encode(data);
}

}  // namespace tiff_test
