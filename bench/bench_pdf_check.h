// Checks of a PDF a benchmark wrote: qpdf's structure check, and the pixels
// of each bilevel page as pdfimages takes its image out and as pdftoppm
// renders it, compared with the source.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_child.h"

namespace bench {

// The pixels of a binary PBM file (1 = black) of Width x Height pixels
// rendered Over times as fine, each taken from the centre of its block
// (pdftoppm samples images a fraction of a pixel off their centres); rows
// padded to whole bytes. Empty when the file is not of that size.
inline std::vector<uint8_t> ReadPbm(const std::string& path, int w, int h, int over) {
  std::vector<uint8_t> bits;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bits;
  int fw = 0, fh = 0;
  std::vector<uint8_t> fine;
  if (std::fscanf(f, "P4 %d %d", &fw, &fh) == 2 && fw == w * over && fh == h * over &&
      std::fgetc(f) != EOF) {
    fine.resize(static_cast<size_t>(fw + 7) / 8 * static_cast<size_t>(fh));
    if (std::fread(fine.data(), 1, fine.size(), f) != fine.size()) fine.clear();
  }
  std::fclose(f);
  if (fine.empty()) return bits;
  const size_t stride = static_cast<size_t>(w + 7) / 8,
               fine_stride = static_cast<size_t>(fw + 7) / 8;
  bits.assign(stride * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &fine[fine_stride * static_cast<size_t>(y * over + over / 2)];
    for (int x = 0; x < w; ++x) {
      const int fx = x * over + over / 2;
      if (row[fx >> 3] & (0x80 >> (fx & 7)))
        bits[stride * static_cast<size_t>(y) + static_cast<size_t>(x >> 3)] |=
            static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
  return bits;
}

// Pixels of two bilevel pages that differ, the pad bits at the rows' ends
// left out.
inline long long DifferentPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                 int w, int h) {
  if (a.size() != b.size()) return -1;
  const size_t stride = static_cast<size_t>(w + 7) / 8;
  const uint8_t last = static_cast<uint8_t>(0xFF << ((8 - w % 8) % 8));
  long long differ = 0;
  for (int y = 0; y < h; ++y)
    for (size_t x = 0; x < stride; ++x) {
      uint8_t d = a[stride * static_cast<size_t>(y) + x] ^ b[stride * static_cast<size_t>(y) + x];
      if (x + 1 == stride) d &= last;
      differ += __builtin_popcount(d);
    }
  return differ;
}

// The PDF passes qpdf --check.
inline bool QpdfChecks(const std::string& Pdf) {
  return RunTool({"/usr/bin/qpdf", "--check", Pdf}).Ok;
}

// How many of the Pages pages of the PDF have as their image, as pdfimages
// takes it out into Scratch files (PBM, 1 = black), the Width x Height
// pixels Source gives for the page (from 0).
inline int PagesOfTheirSourcePixels(const std::string& Pdfimages, const std::string& Pdf, int Pages,
                                    int Width, int Height,
                                    const std::function<const std::vector<uint8_t>&(int)>& Source,
                                    const std::string& Scratch) {
  if (!RunTool({Pdfimages, Pdf, Scratch}).Ok) return 0;
  int same = 0;
  for (int i = 0; i < Pages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "-%03d.pbm", i);
    const std::string image = Scratch + name;
    same += DifferentPixels(ReadPbm(image, Width, Height, 1), Source(i), Width, Height) == 0;
    std::remove(image.c_str());
  }
  return same;
}

// Page Page (from 1) of the PDF rendered by pdftoppm four times as fine as
// its Width x Height pixels, taken back to them; empty when it failed.
inline std::vector<uint8_t> RenderedPage(const std::string& Pdf, int Page, int Width, int Height,
                                         const std::string& Scratch) {
  const std::string page = std::to_string(Page);
  if (!RunTool({"/usr/bin/pdftoppm", "-r", "1200", "-mono", "-aa", "no", "-aaVector", "no",
                "-singlefile", "-f", page, "-l", page, Pdf, Scratch})
           .Ok)
    return {};
  return ReadPbm(Scratch + ".pbm", Width, Height, 4);
}

}  // namespace bench
