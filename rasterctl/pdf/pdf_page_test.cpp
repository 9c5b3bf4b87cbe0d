/*
 * Checks the raster that the PDF reader makes of a file's first page, in two ways. One test writes
 * small PDFs by hand, each with its own placement matrix or decode setting, and probes single
 * pixels chosen to show a wrong polarity, mirroring or scale. The other lets public tools turn
 * known pixel patterns into PDFs and compares every pixel of the raster with the pattern. Both go
 * through the fixture in the same order: Open parses the file into list_, LoadPage(0) fills the
 * page fields, and only then are size, depth and pixels read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/pdf/pdf_document.h"
#include "rasterctl/pdf/pdf_test_support.h"
#include "rasterctl/pixels/row_conversions.h"

namespace {

using namespace pdf_test;
using test_support::RequireTools;

// A G4 image of w x h with one black square, as CCITT data.
std::string G4Image(int w, int h, bool inverted) {
  // Rows are packed eight pixels to a byte, highest bit first, and start all white (1 bits). The
  // loops clear columns 3 to 8 of rows 2 to 5, so the image must be at least 9 x 6. With w = 16 a
  // row has 2 bytes; pixel (3, 2) is byte 4, mask 0x10.
  std::vector<uint8_t> rows(static_cast<size_t>((w + 7) / 8) * h, 255);
  for (int y = 2; y < 6; ++y)
    for (int x = 3; x < 9; ++x) rows[y * ((w + 7) / 8) + x / 8] &= ~(0x80 >> (x % 8));
  // Flipping every bit before encoding gives a stream of the opposite polarity. It shows the same
  // black square only if the PDF also asks for the reversal, by /BlackIs1 true or /Decode [1 0].
  if (inverted) InvertBytes(rows.data(), static_cast<int>(rows.size()));
  std::vector<uint8_t> out;
  CCITTEncodeStripG4(rows.data(), static_cast<size_t>((w + 7) / 8), w, h, out);
  return std::string(out.begin(), out.end());
}

// A PGM/PBM pattern written by hand; returns the pixels (grey bytes).
std::vector<uint8_t> WritePattern(const std::string& path, int w, int h, bool bilevel) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h);
  // The bilevel pattern is blocks of 4 x 3 pixels, one in three black, crossed by a one-pixel
  // diagonal. The grey one is a ramp that wraps: x = 30, y = 0 gives 270 % 256 = 14.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[y * w + x] = bilevel ? (((x / 4 + y / 3) % 3 == 0 || x == y) ? 0 : 255)
                              : static_cast<uint8_t>((x * 9 + y * 5) % 256);
  std::ofstream out(path, std::ios::binary);
  // The header is P5 with maximum 255 for both kinds, so a bilevel pattern is a grey file that
  // holds only 0 and 255.
  out << "P5\n" << w << " " << h << "\n255\n";
  out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
  return px;
}

// Images: CCITT with /BlackIs1 or /Decode [1 0], overlapping images (dark
// wins), a mirrored image, an inline image with abbreviations, resolution
// from the finest image and the 400 dpi limit.
TEST_F(PdfReaderTest, ImagesAreComposed) {
  struct Case {
    const char* name;
    std::string image_dict;
    std::string data;
    std::string content;
    double box_w, box_h;
    int expect_w, expect_h;
    double expect_dpi;
    std::vector<std::pair<int, int>> black, white;  // page pixels
  };
  const std::string ccitt =
      "/Type /XObject /Subtype /Image /Width 16 /Height 8 /BitsPerComponent 1 "
      "/ColorSpace /DeviceGray /Filter /CCITTFaxDecode ";
  // The expected values follow from the matrix. In "mirror" column x lands on 15 - x, so the
  // square's columns 3 and 8 become 12 and 7. In "half" 16 pixels cover 8 points, 2 pixels a
  // point, and the 16 x 8 point page becomes 32 x 16. In "limited" 16 pixels on 0.72 points would
  // be 1600 dpi; at 400 dpi one point is 5.56 pixels, expected as 6. In "overlap" the second copy
  // blackens columns 7 to 12, so 12 is black and 13 white.
  const std::vector<Case> cases = {
      {"plain",
       ccitt + "/DecodeParms << /K -1 /Columns 16 /Rows 8 >>",
       G4Image(16, 8, false),
       "q 16 0 0 8 0 0 cm /Im1 Do Q",
       16,
       8,
       16,
       8,
       72,
       {{3, 2}, {8, 5}},
       {{2, 2}, {9, 5}, {3, 6}}},
      {"blackis1",
       ccitt + "/DecodeParms << /K -1 /BlackIs1 true >>",
       G4Image(16, 8, true),
       "q 16 0 0 8 0 0 cm /Im1 Do Q",
       16,
       8,
       16,
       8,
       72,
       {{3, 2}},
       {{0, 0}}},
      {"decode",
       ccitt + "/Decode [1 0] /DecodeParms [<< /K -1 >>]",
       G4Image(16, 8, true),
       "q 16 0 0 8 0 0 cm /Im1 Do Q",
       16,
       8,
       16,
       8,
       72,
       {{3, 2}},
       {{0, 0}}},
      // Mirrored: a negative a moves the square to the right edge.
      {"mirror",
       ccitt + "/DecodeParms << /K -1 >>",
       G4Image(16, 8, false),
       "q -16 0 0 8 16 0 cm /Im1 Do Q",
       16,
       8,
       16,
       8,
       72,
       {{12, 2}, {7, 5}},
       {{3, 2}, {13, 6}}},
      // Twice the page's points: 144 dpi, placed in the upper-left quarter.
      {"half",
       ccitt + "/DecodeParms << /K -1 >>",
       G4Image(16, 8, false),
       "q 8 0 0 4 0 4 cm /Im1 Do Q",
       16,
       8,
       32,
       16,
       144,
       {{3, 2}},
       {{3, 10}, {20, 2}}},
      // 1600 dpi asked: limited to 400 dpi.
      {"limited",
       ccitt + "/DecodeParms << /K -1 >>",
       G4Image(16, 8, false),
       "q 0.72 0 0 0.36 0 0 cm /Im1 Do Q",
       1,
       1,
       6,
       6,
       400,
       {},
       {}},
      // Two copies, shifted: black of both stays.
      {"overlap",
       ccitt + "/DecodeParms << /K -1 >>",
       G4Image(16, 8, false),
       "q 16 0 0 8 0 0 cm /Im1 Do Q q 16 0 0 8 4 0 cm /Im1 Do Q",
       20,
       8,
       20,
       8,
       72,
       {{3, 2}, {12, 5}},
       {{2, 2}, {13, 5}}},
      // Inline grey image (abbreviated keys), 2 x 2 at 72 dpi.
      {"inline",
       "",
       "",
       "q 2 0 0 2 1 1 cm BI /W 2 /H 2 /BPC 8 /CS /G /F /AHx ID 00ff ff00> EI Q",
       4,
       4,
       4,
       4,
       72,
       {},
       {}},
  };
  for (const Case& c : cases) {
    TPdfBuilder b;
    b.Pages({3});
    b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(c.box_w) + " " +
                    std::to_string(c.box_h) +
                    "] /Resources << /XObject << /Im1 5 0 R >> >> /Contents 4 0 R >>");
    b.Stream(4, "", c.content);
    // The inline case has no image object. Its page resources still name object 5, but its content
    // never draws /Im1.
    if (!c.image_dict.empty()) b.Stream(5, c.image_dict, c.data);
    const std::string path = b.Save(File(std::string(c.name) + ".pdf"));
    // These are ASSERTs because the checks below index the raster by the expected size; a failure
    // ends the whole test, later cases included.
    ASSERT_EQ(Open(path), 1) << c.name;
    ASSERT_GE(list_->LoadPage(0), 0) << c.name;
    ASSERT_EQ(list_->PageWidth, c.expect_w) << c.name;
    ASSERT_EQ(list_->PageHeight, c.expect_h) << c.name;
    // PageScale is in pixels per point, so 2 means 144 dpi.
    EXPECT_NEAR(list_->PageScale * 72, c.expect_dpi, 1e-6) << c.name;
    // Bit reads the raster as one bit a pixel, 0 for black. The inline case has an 8-bit page and
    // therefore leaves both lists empty.
    for (auto [x, y] : c.black) EXPECT_EQ(Bit(x, y), 0) << c.name << " " << x << "," << y;
    for (auto [x, y] : c.white) EXPECT_EQ(Bit(x, y), 1) << c.name << " " << x << "," << y;
    if (std::string(c.name) == "inline") {
      ASSERT_EQ(list_->PageBits, 8);
      // The 2 x 2 image is moved by one point each way on a 4 x 4 page, so it covers columns and
      // rows 1 and 2 and leaves a white border of one pixel.
      const auto px = [&](int x, int y) {
        return list_->PagePixels[y * list_->PageRowBytes() + x];
      };
      EXPECT_EQ(px(0, 0), 255);  // outside the image
      EXPECT_EQ(px(1, 1), 0);    // image row 0: 00 ff
      EXPECT_EQ(px(2, 1), 255);
      EXPECT_EQ(px(1, 2), 255);  // image row 1: ff 00
      EXPECT_EQ(px(2, 2), 0);
    }
  }
}

// Each tool wraps a pattern into a one-page PDF, and the raster must come back at 64 x 40 with the
// pattern's values. The TIFF and PNG files made first are the inputs of the commands in the table,
// so they must exist before the loop runs.
TEST_F(PdfReaderTest, PeerFilesLoadWithTheirPixels) {
  if (!RequireTools({"convert", "tiffcp"})) return;
  const int w = 64, h = 40;
  const std::vector<uint8_t> bilevel = WritePattern(File("bw.pgm"), w, h, true);
  const std::vector<uint8_t> grey = WritePattern(File("grey.pgm"), w, h, false);
  ASSERT_EQ(RunQuiet({"convert", File("bw.pgm"), "-density", "200", "-units", "PixelsPerInch",
                      "-monochrome", "-compress", "Group4", File("g4.tif")}),
            0);
  ASSERT_EQ(RunQuiet({"convert", File("grey.pgm"), "-density", "100", "-units", "PixelsPerInch",
                      "-depth", "8", "-compress", "none", File("raw.tif")}),
            0);
  // LZW keeps the samples exactly, so its case allows no difference; the JPEG copy is the reason
  // for a tolerance of 12.
  ASSERT_EQ(RunQuiet({"tiffcp", "-c", "lzw", File("raw.tif"), File("lzw.tif")}), 0);
  ASSERT_EQ(RunQuiet({"tiffcp", "-c", "jpeg:95", File("raw.tif"), File("jpeg.tif")}), 0);
  ASSERT_EQ(RunQuiet({"convert", File("grey.pgm"), "-density", "100", "-units", "PixelsPerInch",
                      File("grey.png")}),
            0);

  struct Case {
    const char* name;
    const char* tool;
    std::vector<std::string> command;
    // Points at bilevel or grey above, which outlive the table.
    const std::vector<uint8_t>* pixels;
    int tolerance;  // JPEG is lossy
  };
  const std::vector<Case> cases = {
      {"tiff2pdf-g4",
       "tiff2pdf",
       {"tiff2pdf", "-o", File("t-g4.pdf"), File("g4.tif")},
       &bilevel,
       0},
      {"tiff2pdf-lzw",
       "tiff2pdf",
       {"tiff2pdf", "-o", File("t-lzw.pdf"), File("lzw.tif")},
       &grey,
       0},
      {"tiff2pdf-jpeg",
       "tiff2pdf",
       {"tiff2pdf", "-o", File("t-jpeg.pdf"), File("jpeg.tif")},
       &grey,
       12},
      {"img2pdf", "img2pdf", {"img2pdf", "-o", File("i.pdf"), File("grey.png")}, &grey, 0},
      {"img2pdf-g4", "img2pdf", {"img2pdf", "-o", File("i-g4.pdf"), File("g4.tif")}, &bilevel, 0},
      {"gs", "gs", {}, &grey, 12},
  };
  // Runs parallel to cases: entry k is the file that case k writes. A new case needs its file name
  // at the same position here.
  const std::string pdf_of[] = {"t-g4.pdf", "t-lzw.pdf", "t-jpeg.pdf",
                                "i.pdf",    "i-g4.pdf",  "gs.pdf"};
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    // A tool that is not available passes over its own case only; the others still run.
    if (!RequireTools({c.tool})) continue;
    if (std::string(c.tool) == "gs") {
      // Ghostscript prints a JPEG of the grey image onto a page of its size.
      ASSERT_EQ(RunQuiet({"convert", File("grey.pgm"), "-quality", "98", File("grey.jpg")}), 0);
      // The media is 64 x 40 points, so one image pixel falls on one point. Flate instead of the
      // automatic filter, and no downsampling, keep pdfwrite from adding loss of its own; what
      // remains is that of the JPEG. The -c words define Image, the JPEG's path, before place.ps
      // uses it.
      const std::vector<std::string> cmd = {"gs",
                                            "-q",
                                            "-dNOPAUSE",
                                            "-dBATCH",
                                            "-sDEVICE=pdfwrite",
                                            "-dDEVICEWIDTHPOINTS=" + std::to_string(w),
                                            "-dDEVICEHEIGHTPOINTS=" + std::to_string(h),
                                            "-dFIXEDMEDIA",
                                            "-dAutoFilterGrayImages=false",
                                            "-dGrayImageFilter=/FlateEncode",
                                            "-dDownsampleGrayImages=false",
                                            "--permit-file-read=" + File("grey.jpg"),
                                            "-o",
                                            File("gs.pdf"),
                                            "-c",
                                            "/Image (" + File("grey.jpg") + ") def",
                                            "-f",
                                            File("place.ps")};
      std::ofstream ps(File("place.ps"));
      // The image fills the unit square, which scale stretches over the page. The negative height
      // in /ImageMatrix puts the first row of the data at the top.
      ps << "/DeviceGray setcolorspace " << w << " " << h << " scale\n"
         << "<< /ImageType 1 /Width " << w << " /Height " << h
         << " /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [" << w << " 0 0 -" << h << " 0 " << h
         << "] /DataSource Image (r) file /DCTDecode filter >> image showpage\n";
      // Closing writes out the buffered text; ghostscript reads the file in the next step.
      ps.close();
      ASSERT_EQ(RunQuiet(cmd), 0) << c.name;
    } else {
      ASSERT_EQ(RunQuiet(c.command), 0) << c.name;
    }
    ASSERT_EQ(Open(File(pdf_of[k])), 1) << c.name;
    ASSERT_GE(list_->LoadPage(0), 0) << c.name;
    ASSERT_EQ(list_->PageWidth, w) << c.name;
    ASSERT_EQ(list_->PageHeight, h) << c.name;
    int worst = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Brings each depth to one grey value. In a 1-bit row x = 10 is byte 1, shifted right by
        // 5. For 24 bits the first sample stands for the pixel, as the patterns are grey.
        int v;
        const uint8_t* row = list_->PagePixels.data() + y * list_->PageRowBytes();
        if (list_->PageBits == 1)
          v = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
        else if (list_->PageBits == 8)
          v = row[x];
        else
          v = row[3 * x];
        worst = std::max(worst, std::abs(v - (*c.pixels)[y * w + x]));
      }
    EXPECT_LE(worst, c.tolerance) << c.name;
  }
}

}  // namespace
