// The conversion library as its callers see it, for the tests: libzevv.so
// loaded with dlopen from the build's program folder (no link-time
// binding, see zevv_library_test_support.h), and helpers that make
// packed bitmaps, read them back as RGB and capture the library's messages.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/zevv_exports.h"
#include "convert/zevv_library_test_support.h"
#include "platform/com/access_string.h"
#include "platform/win/common_test_support.h"
#include "platform/win/global_memory.h"
#include "platform/win/tool_test_support.h"

namespace zevv_test {

using test_support::CTempFolder;
using test_support::ReadText;
using test_support::RunPeerTool;

// The build's library (MERO_ZEVV_LIBRARY, an absolute path).
inline std::string LibraryPath() {
  const char* path = std::getenv("MERO_ZEVV_LIBRARY");
  return path ? path : "";
}

// Loaded once for the test program, as Mero loads it once per run.
inline TZevv& Zevv() {
  static TZevv z = LoadZevv(LibraryPath());
  return z;
}

// A packed bitmap in a moveable global block: header, Colours palette
// entries and rows (bottom-up, padded to 4 bytes) as given.
inline HGLOBAL MakeDib(int32_t width, int32_t height, int bits, const std::vector<RGBQUAD>& palette,
                       const std::vector<uint8_t>& rows, uint32_t clr_used = 0,
                       int32_t ppm = 11811) {
  const size_t size = 40 + 4 * palette.size() + rows.size();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  auto* p = static_cast<uint8_t*>(GlobalLock(block));
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biXPelsPerMeter = ppm;
  h.biYPelsPerMeter = ppm;
  h.biClrUsed = clr_used;
  std::memcpy(p, &h, 40);
  if (!palette.empty()) std::memcpy(p + 40, palette.data(), 4 * palette.size());
  if (!rows.empty()) std::memcpy(p + 40 + 4 * palette.size(), rows.data(), rows.size());
  GlobalUnlock(block);
  return block;
}

inline std::vector<RGBQUAD> GreyRamp(bool reversed = false) {
  std::vector<RGBQUAD> p(256);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<BYTE>(reversed ? 255 - i : i);
    p[static_cast<size_t>(i)] = RGBQUAD{v, v, v, 0};
  }
  return p;
}

inline int64_t RowBytes(int32_t width, int bits) {
  return (int64_t{width} * bits + 31) / 32 * 4;
}

// An 8-bit bitmap of the samples (top row first) with the grey ramp.
inline HGLOBAL GreyDib(int32_t width, int32_t height, const std::vector<uint8_t>& samples) {
  const int64_t stride = RowBytes(width, 8);
  std::vector<uint8_t> rows(static_cast<size_t>(stride * height), 0);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(&rows[static_cast<size_t>((height - 1 - y) * stride)],
                &samples[static_cast<size_t>(y) * width], static_cast<size_t>(width));
  return MakeDib(width, height, 8, GreyRamp(), rows);
}

// The header of a locked bitmap.
inline BITMAPINFOHEADER HeaderOf(HGLOBAL dib) {
  BITMAPINFOHEADER h{};
  auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
  if (p) std::memcpy(&h, p, sizeof h);
  GlobalUnlock(dib);
  return h;
}

// The pixels of a bitmap made by the library as RGB bytes, top row first.
inline std::vector<uint8_t> DibRgb(HGLOBAL dib) {
  std::vector<uint8_t> rgb;
  auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
  if (!p) return rgb;
  BITMAPINFOHEADER h{};
  std::memcpy(&h, p, sizeof h);
  const int bits = h.biBitCount;
  const size_t colours = bits == 24 ? 0 : (size_t{1} << bits);
  const auto* palette = reinterpret_cast<const RGBQUAD*>(p + 40);
  const uint8_t* rows = p + 40 + 4 * colours;
  const int64_t stride = RowBytes(h.biWidth, bits);
  rgb.reserve(static_cast<size_t>(h.biWidth) * h.biHeight * 3);
  for (int32_t y = 0; y < h.biHeight; ++y) {
    const uint8_t* row = rows + (h.biHeight - 1 - y) * stride;
    for (int32_t x = 0; x < h.biWidth; ++x) {
      if (bits == 24) {
        rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        continue;
      }
      int index = bits == 8   ? row[x]
                  : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                              : (row[x / 8] >> (7 - x % 8)) & 1;
      const RGBQUAD& c = palette[index];
      rgb.insert(rgb.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
    }
  }
  GlobalUnlock(dib);
  return rgb;
}

// ImageMagick's decoding of a file (its first image) as RGB bytes.
inline std::vector<uint8_t> MagickRgb(const std::string& file, const CTempFolder& dir) {
  const std::string out = dir.File("magick.rgb");
  std::remove(out.c_str());
  if (RunPeerTool("convert", {file + "[0]", "-depth", "8", std::string("rgb:") + out},
                  dir.File("magick.log")) != 0)
    return {};
  const std::string bytes = ReadText(out);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The first image of a file as its format's own public reader decodes it,
// as RGB bytes: libtiff (tiff2rgba, which reads 8-bit and 16-bit colour maps
// alike) for TIFF, netpbm for PCX, ImageMagick for the rest.
inline std::vector<uint8_t> PeerRgb(const std::string& file, const CTempFolder& dir) {
  const std::string ext = file.substr(file.find_last_of('.') + 1);
  const std::string temp = dir.File(ext == "pcx" ? "peer.ppm" : "peer.tif");
  std::remove(temp.c_str());
  if (ext == "tif" || ext == "TIF") {
    if (RunPeerTool("tiff2rgba", {"-c", "none", file, temp}, dir.File("peer.log")) != 0) return {};
    return MagickRgb(temp, dir);
  }
  if (ext == "pcx") {
    if (test_support::RunPeerToolInto("pcxtoppm", "netpbm", {file}, temp, "") != 0) return {};
    return MagickRgb(temp, dir);
  }
  return MagickRgb(file, dir);
}

// The largest difference of two byte strings of equal length; 256 when the
// lengths differ.
inline int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int{a[i]} - int{b[i]}));
  return worst;
}

// Where two byte strings first differ, for failure messages.
inline std::string FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size())
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return "byte " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
  return "equal";
}

// What tiffinfo says of a tag, e.g. "Compression Scheme" or "Bits/Sample".
inline std::string TiffInfoField(const std::string& file, const std::string& field,
                                 const CTempFolder& dir) {
  const std::string out = dir.File("tiffinfo.txt");
  RunPeerTool("tiffinfo", {file}, out);
  const std::string text = ReadText(out);
  const size_t at = text.find(field + ": ");
  if (at == std::string::npos) return {};
  const size_t start = at + field.size() + 2;
  return text.substr(start, text.find('\n', start) - start);
}

// Catches what the library writes to the standard error stream (its
// message boxes) while the object lives.
class CStderrCapture {
 public:
  explicit CStderrCapture(const std::string& file) : file_(file) {
    std::fflush(stderr);
    saved_ = dup(2);
    FILE* f = std::fopen(file.c_str(), "w");
    if (f) {
      dup2(fileno(f), 2);
      std::fclose(f);
    }
  }
  ~CStderrCapture() { Restore(); }
  std::string Text() {
    Restore();
    return ReadText(file_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string file_;
  int saved_ = -1;
};

}  // namespace zevv_test
