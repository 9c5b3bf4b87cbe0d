// Fax-like TIFF pages for the tests of the PDF paths: bilevel pages of any
// resolution across and down, each stored by libtiff as one G4 strip (as a
// fax program or a scanner stores them), and the page sizes of a PDF as
// poppler's pdfinfo reads them, of ours and of tiff2pdf's for the same file.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"

namespace fax_test {

struct TFaxPage {
  int Width = 0;
  int Height = 0;
  int XDpi = 0;
  int YDpi = 0;
};

// The pages a fax machine sends: normal resolution, fine, and an uneven
// scanner page.
inline const std::vector<TFaxPage>& UnevenPages() {
  static const std::vector<TFaxPage> pages{
      {1727, 1169, 204, 98}, {1727, 2339, 204, 196}, {640, 1200, 300, 600}};
  return pages;
}

// Writes the pages (white stored as 0, one strip each, a frame and a
// diagonal in black) as one TIFF file; false when libtiff refuses.
inline bool WriteG4Pages(const std::string& path, const std::vector<TFaxPage>& pages) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  bool ok = true;
  for (const TFaxPage& p : pages) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.Width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.Height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.Height);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(p.XDpi));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(p.YDpi));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (pages.size() > 1) TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    std::vector<uint8_t> row(static_cast<size_t>(p.Width + 7) / 8);
    for (int y = 0; y < p.Height && ok; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < p.Width; ++x) {
        const bool ink = x < 8 || y < 8 || x >= p.Width - 8 || y >= p.Height - 8 ||
                         x == static_cast<int>(static_cast<int64_t>(y) * p.Width / p.Height);
        if (ink) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    ok = ok && TIFFWriteDirectory(t) == 1;
  }
  TIFFClose(t);
  return ok;
}

struct TPageSize {
  double Width = 0;
  double Height = 0;
};

// Every page's size in points as pdfinfo gives it; empty (and a failure)
// when pdfinfo cannot read the file.
inline std::vector<TPageSize> PdfPageSizes(const std::string& pdf) {
  const std::string out = pdf + ".pdfinfo.txt";
  std::vector<TPageSize> sizes;
  if (test_support::RunPeerTool("pdfinfo", {"-f", "1", "-l", "100000", pdf}, out) != 0) {
    ADD_FAILURE() << "pdfinfo " << pdf << ": " << test_support::ReadText(out);
    return sizes;
  }
  std::istringstream lines(test_support::ReadText(out));
  std::string line;
  while (std::getline(lines, line)) {
    // "Page    1 size: 609.53 x 858.86 pts"
    if (line.rfind("Page ", 0) != 0) continue;
    const size_t at = line.find(" size: ");
    if (at == std::string::npos) continue;
    std::istringstream fields(line.substr(at + 7));
    fields.imbue(std::locale::classic());
    TPageSize size;
    std::string x;
    fields >> size.Width >> x >> size.Height;
    sizes.push_back(size);
  }
  return sizes;
}

// The page sizes of tiff2pdf's PDF of the TIFF file (written beside it).
inline std::vector<TPageSize> Tiff2PdfPageSizes(const std::string& tiff) {
  const std::string pdf = tiff + ".tiff2pdf.pdf";
  if (test_support::RunPeerTool("tiff2pdf", {"-o", pdf, tiff}, pdf + ".txt") != 0) {
    ADD_FAILURE() << "tiff2pdf " << tiff << ": " << test_support::ReadText(pdf + ".txt");
    return {};
  }
  return PdfPageSizes(pdf);
}

// Whether the pages have the sizes tiff2pdf gives (to pdfinfo's two
// decimals), with a failure naming the page that differs.
inline void ExpectPageSizesOfTiff2Pdf(const std::string& pdf, const std::string& tiff) {
  const std::vector<TPageSize> ours = PdfPageSizes(pdf);
  const std::vector<TPageSize> theirs = Tiff2PdfPageSizes(tiff);
  ASSERT_EQ(ours.size(), theirs.size()) << pdf;
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_NEAR(ours[i].Width, theirs[i].Width, 0.011) << "page " << i + 1 << " of " << pdf;
    EXPECT_NEAR(ours[i].Height, theirs[i].Height, 0.011) << "page " << i + 1 << " of " << pdf;
  }
}

}  // namespace fax_test
