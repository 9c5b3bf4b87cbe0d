// The fixtures of the PDF tests: hand-made PDF files of numbered objects
// (TPdfBuilder), zlib's code of a stream, a host that records the messages,
// the page raster as RGB beside a peer's rendering of the same page
// (pdftoppm or ghostscript), and PdfReaderTest, the fixture that parses a
// file into a TPDFList and makes one-page files of images.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/pdf/pdf_document.h"

namespace pdf_test {

// Runs a public tool (argv[0], looked up in PATH) with the other words as
// its arguments, its output discarded; answers its exit code. A tool that
// is missing fails the test with its name.
inline int RunQuiet(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  return test_support::RunPeerTool(argv[0].c_str(), {argv.begin() + 1, argv.end()}, "");
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class RecordingHost : public IRasterHost {
 public:
  void ShowMessage(TMessageKind, const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// A PDF of numbered objects (the reader does not need a cross-reference
// table; the peers are not asked about these files).
struct TPdfBuilder {
  std::string Body = "%PDF-1.4\n";
  void Object(int n, const std::string& text) {
    Body += std::to_string(n) + " 0 obj\n" + text + "\nendobj\n";
  }
  void Stream(int n, const std::string& dict, const std::string& data) {
    Body += std::to_string(n) + " 0 obj\n<< " + dict + " /Length " + std::to_string(data.size()) +
            " >>\nstream\n" + data + "\nendstream\nendobj\n";
  }
  // Catalog 1, page tree 2 with the pages given.
  void Pages(const std::vector<int>& kids, const std::string& extra = "", int count = -1) {
    std::string k;
    for (int kid : kids) k += std::to_string(kid) + " 0 R ";
    Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    Object(2, "<< /Type /Pages /Kids [" + k + "] /Count " +
                  std::to_string(count < 0 ? kids.size() : size_t(count)) + " " + extra + " >>");
  }
  std::string Save(const std::string& path, const std::string& trailer = "") const {
    WriteBytes(path, Body + "trailer\n<< /Root 1 0 R " + trailer + ">>\n%%EOF\n");
    return path;
  }
};

inline std::string Deflate(const std::string& s) {
  uLongf n = compressBound(s.size());
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
           s.size());
  out.resize(n);
  return out;
}

// A page as red, green, blue bytes, top row first.
struct TRgbPage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;  // 3 bytes a pixel
  const uint8_t* At(int x, int y) const { return Pixels.data() + (size_t(y) * Width + x) * 3; }
};

// The page raster of the list (1, 8 or 24 bits, with its palette) as RGB.
inline TRgbPage PageRgb(const TPageDocument& list) {
  TRgbPage page;
  page.Width = list.PageWidth;
  page.Height = list.PageHeight;
  page.Pixels.resize(size_t(page.Width) * page.Height * 3);
  for (int y = 0; y < page.Height; ++y) {
    const uint8_t* row = list.PagePixels.data() + y * list.PageRowBytes();
    for (int x = 0; x < page.Width; ++x) {
      uint8_t* px = page.Pixels.data() + (size_t(y) * page.Width + x) * 3;
      if (list.PageBits == 24) {
        px[0] = row[3 * x], px[1] = row[3 * x + 1], px[2] = row[3 * x + 2];
        continue;
      }
      const int v = list.PageBits == 1 ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
      if (list.HasPalette && list.PageBits == 8) {
        const uint8_t* c = list.PagePalette + 4 * v;
        px[0] = c[2], px[1] = c[1], px[2] = c[0];
      } else {
        px[0] = px[1] = px[2] = static_cast<uint8_t>(v);
      }
    }
  }
  return page;
}

// Reads a binary PPM (P6) or PGM (P5) of 8-bit samples as RGB.
inline TRgbPage ReadPnm(const std::string& path) {
  TRgbPage page;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int values[3] = {0, 0, 0};
  in >> magic;
  for (int& v : values) {
    // Comment lines may stand between the numbers of the header.
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> v;
  }
  in.get();
  page.Width = values[0];
  page.Height = values[1];
  const int max = values[2];
  if (!in || (magic != "P5" && magic != "P6") || max != 255) return {};
  const int samples = magic == "P6" ? 3 : 1;
  std::vector<uint8_t> data(size_t(page.Width) * page.Height * samples);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!in) return {};
  page.Pixels.resize(size_t(page.Width) * page.Height * 3);
  for (size_t i = 0; i < size_t(page.Width) * page.Height; ++i)
    for (int k = 0; k < 3; ++k) page.Pixels[3 * i + k] = data[i * samples + (samples == 3 ? k : 0)];
  return page;
}

// Page 1 of the file rendered by pdftoppm at Width x Height pixels. pdftoppm
// smooths images and samples them a fraction of a pixel off the pixel
// centres; the page is therefore rendered four times as large and each
// pixel taken from the centre of its 4 x 4 block. An empty page when it
// fails.
inline TRgbPage PdftoppmPage(const std::string& pdf, int width, int height) {
  const std::string out = pdf + ".peer";
  constexpr int kOver = 4;
  if (RunQuiet({"pdftoppm", "-f", "1", "-l", "1", "-singlefile", "-aa", "no", "-aaVector", "no",
                "-scale-to-x", std::to_string(width * kOver), "-scale-to-y",
                std::to_string(height * kOver), pdf, out}) != 0)
    return {};
  const TRgbPage large = ReadPnm(out + ".ppm");
  if (large.Width != width * kOver || large.Height != height * kOver) return {};
  TRgbPage page;
  page.Width = width;
  page.Height = height;
  page.Pixels.resize(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::copy_n(large.At(x * kOver + kOver / 2, y * kOver + kOver / 2), 3,
                  page.Pixels.data() + (size_t(y) * width + x) * 3);
  return page;
}

// Page 1 rendered by ghostscript at Dpi with its plain colour conversions
// (CMYK to RGB without colour management).
inline TRgbPage GhostscriptPage(const std::string& pdf, double dpi) {
  const std::string out = pdf + ".gs.ppm";
  if (RunQuiet({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ppmraw",
                "-dUseFastColor=true", "-dFirstPage=1", "-dLastPage=1", "-dGraphicsAlphaBits=1",
                "-dTextAlphaBits=1", "-r" + std::to_string(dpi), "-o", out, pdf}) != 0)
    return {};
  return ReadPnm(out);
}

// The largest difference of a sample of the two pages; 256 when their sizes
// differ.
inline int WorstDifference(const TRgbPage& a, const TRgbPage& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Pixels.size() != b.Pixels.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.Pixels.size(); ++i)
    worst = std::max(worst, std::abs(int(a.Pixels[i]) - int(b.Pixels[i])));
  return worst;
}

// The page in black and white: samples of 128 or less become 0, others 255
// (the threshold of the reader's bilevel pages).
inline TRgbPage Threshold(TRgbPage page) {
  for (uint8_t& v : page.Pixels) v = v <= 128 ? 0 : 255;
  return page;
}

// As WorstDifference, but a pixel of either page may match the other's
// pixel at its place or at one of the eight around it: pdftoppm samples
// images at positions a fraction of a pixel away from the pixel centres, so
// its edges may lie one pixel off (and be grey there).
inline int WorstNearDifference(const TRgbPage& a, const TRgbPage& peer, bool both_ways = true) {
  if (a.Width != peer.Width || a.Height != peer.Height || a.Pixels.size() != peer.Pixels.size())
    return 256;
  int worst = both_ways ? WorstNearDifference(peer, a, false) : 0;
  for (int y = 0; y < a.Height; ++y)
    for (int x = 0; x < a.Width; ++x) {
      int best = 256;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int px = x + dx, py = y + dy;
          if (px < 0 || py < 0 || px >= a.Width || py >= a.Height) continue;
          int d = 0;
          for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a.At(x, y)[k] - peer.At(px, py)[k]));
          best = std::min(best, d);
        }
      worst = std::max(worst, best);
    }
  return worst;
}

class PdfReaderTest : public TEngineFolderTest {
 protected:
  // Parses the file; the page count or the negative result.
  int32_t Open(const std::string& path) {
    list_ = std::make_unique<TPDFList>(engine_, path);
    return PdfTokenize(*list_, nullptr, 0, true);
  }
  // Pixel (x, y) of the page raster as grey/colour bytes.
  int Bit(int x, int y) const {
    const uint8_t* row = list_->PagePixels.data() + y * list_->PageRowBytes();
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
  }

  // A hand-made PDF of one page of Width x Height points that draws each
  // image (its dictionary entries, its data) with its matrix, in order. An
  // image may have a mask image: the key that names it ("SMask", "Mask"),
  // its dictionary entries and its data (none without a key).
  struct TImage {
    std::string Dict, Data, Matrix;
    std::string MaskKey = {}, MaskDict = {}, MaskData = {};
  };
  std::string HandMadePdf(const std::string& name, int width, int height,
                          const std::vector<TImage>& images) {
    TPdfBuilder b;
    b.Pages({3});
    std::string xobjects, content;
    for (size_t i = 0; i < images.size(); ++i) {
      const std::string id = "/Im" + std::to_string(i);
      xobjects += id + " " + std::to_string(10 + i) + " 0 R ";
      content += "q " + images[i].Matrix + " cm " + id + " Do Q\n";
    }
    b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "] /Resources << /XObject << " + xobjects +
                    ">> >> /Contents 4 0 R >>");
    b.Stream(4, "", content);
    for (size_t i = 0; i < images.size(); ++i) {
      std::string dict = "/Type /XObject /Subtype /Image " + images[i].Dict;
      if (!images[i].MaskKey.empty()) {
        const int mask = static_cast<int>(30 + i);
        dict += " /" + images[i].MaskKey + " " + std::to_string(mask) + " 0 R";
        b.Stream(mask, "/Type /XObject /Subtype /Image " + images[i].MaskDict, images[i].MaskData);
      }
      b.Stream(static_cast<int>(10 + i), dict, images[i].Data);
    }
    return b.Save(File(name + ".pdf"));
  }

  // Pixels of the page raster (bilevel, as wide as Bits' rows) that differ
  // from the packed rows Bits.
  int WrongBits(const std::vector<uint8_t>& bits) const {
    const int64_t row = list_->PageRowBytes();
    if (static_cast<int64_t>(bits.size()) < row * list_->PageHeight) return -1;
    int wrong = 0;
    for (int y = 0; y < list_->PageHeight; ++y)
      for (int x = 0; x < list_->PageWidth; ++x)
        wrong += Bit(x, y) != ((bits[y * row + x / 8] >> (7 - x % 8)) & 1);
    return wrong;
  }

  std::unique_ptr<TPDFList> list_;
};

}  // namespace pdf_test
