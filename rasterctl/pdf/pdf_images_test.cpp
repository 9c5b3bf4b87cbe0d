#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/processor_time_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/codecs/jbig2_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/pdf/pdf_document.h"
#include "rasterctl/pdf/pdf_test_support.h"

namespace {

using namespace pdf_test;
using test_support::RequireTools;

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Samples of a w x h image of `comps` components in blocks of 4 x 4 pixels
// of one colour each (flat areas, so that a peer's sub-pixel sampling does
// not change them), one byte a sample.
std::vector<uint8_t> Blocks(int w, int h, int comps) {
  std::vector<uint8_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < comps; ++c)
        out.push_back(static_cast<uint8_t>((x / 4 * 53 + y / 4 * 97 + c * 71) % 256));
  return out;
}

// A bilevel pattern (rectangles and a diagonal) packed 1 bit a pixel,
// 0 = black as PDF's DeviceGray samples.
std::vector<uint8_t> BilevelPattern(int w, int h) {
  const int row = (w + 7) / 8;
  std::vector<uint8_t> out(static_cast<size_t>(row) * h, 0xFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool black = (x >= 5 && x < 30 && y >= 4 && y < 14) || x == (w - 1) * (h - 1 - y) / h ||
                         ((x - 44) * (x - 44) + (y - 24) * (y - 24) < 64) ||
                         (y == 33 && x % 3 == 0);
      if (black) out[y * row + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
  return out;
}

// The arguments that make ghostscript's PDF writer keep an image's samples
// and colour space as they are (no JPEG, no resampling, no conversion), as
// an XObject.
const char* const kKeepImages =
    " -dMaxInlineImageSize=0 -sColorConversionStrategy=LeaveColorUnchanged"
    " -dAutoFilterColorImages=false -dColorImageFilter=/FlateEncode"
    " -dAutoFilterGrayImages=false -dGrayImageFilter=/FlateEncode"
    " -dAutoFilterMonoImages=false -dDownsampleColorImages=false"
    " -dDownsampleGrayImages=false -dDownsampleMonoImages=false";

class PdfPeerImagesTest : public PdfReaderTest {
 protected:
  // The 48 x 24 JBIG2 page of the PDF as we, pdftoppm and ghostscript read
  // it: the pixels each gets unlike the expected page, and whether ours is
  // reported damaged (Ok false, with the failure reported, when a side
  // could not read it at all).
  struct TJbigReadings {
    bool Ok = false;
    int Ours = 0, Poppler = 0, Ghostscript = 0;
    bool Damaged = false;
  };
  TJbigReadings ReadJbigPage(const std::string& pdf, const jbig2_test::TBilevel& expected) {
    TJbigReadings r;
    const TRgbPage poppler = Threshold(PdftoppmPage(pdf, 48, 24));
    const TRgbPage ghostscript = Threshold(GhostscriptPage(pdf, 72));
    EXPECT_EQ(poppler.Width, 48) << "pdftoppm failed";
    EXPECT_EQ(ghostscript.Width, 48) << "gs failed";
    EXPECT_EQ(Open(pdf), 1);
    const bool loaded = list_ && list_->LoadPage(0) >= 0;
    EXPECT_TRUE(loaded);
    if (poppler.Width != 48 || ghostscript.Width != 48 || !loaded) return r;
    r.Ok = true;
    r.Damaged = list_->PageDamaged;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x) {
        const bool black = expected.At(x, y) != 0;
        r.Ours += (Bit(x, y) == 0) != black;
        r.Poppler += (poppler.At(x, y)[0] < 128) != black;
        r.Ghostscript += (ghostscript.At(x, y)[0] < 128) != black;
      }
    return r;
  }

  // The page is read as coded and reported read, and ghostscript (and
  // pdftoppm where asked) read it so too.
  void ExpectJbigPageReadAsCoded(const std::string& pdf, const jbig2_test::TBilevel& expected,
                                 bool poppler_too) {
    const TJbigReadings r = ReadJbigPage(pdf, expected);
    ASSERT_TRUE(r.Ok);
    EXPECT_FALSE(r.Damaged);
    EXPECT_EQ(r.Ours, 0);
    if (poppler_too) {
      EXPECT_EQ(r.Poppler, 0);
    }
    EXPECT_EQ(r.Ghostscript, 0);
  }

  // Writes a PostScript page of Width x Height points that Body draws, as a
  // PDF through ghostscript (Before runs first, for distiller parameters).
  std::string GhostscriptPdf(const std::string& name, int width, int height,
                             const std::string& body, const std::string& before = "") {
    const std::string ps = File(name + ".ps"), pdf = File(name + ".pdf");
    std::ofstream(ps) << body << "\nshowpage\n";
    std::vector<std::string> argv{"gs",
                                  "-q",
                                  "-dNOPAUSE",
                                  "-dBATCH",
                                  "-dSAFER",
                                  "-sDEVICE=pdfwrite",
                                  "-dDEVICEWIDTHPOINTS=" + std::to_string(width),
                                  "-dDEVICEHEIGHTPOINTS=" + std::to_string(height),
                                  "-dFIXEDMEDIA"};
    for (const std::string& option : test_support::Words(kKeepImages)) argv.push_back(option);
    argv.insert(argv.end(), {"-o", pdf});
    if (!before.empty()) argv.insert(argv.end(), {"-c", before});
    argv.insert(argv.end(), {"-f", ps});
    EXPECT_EQ(RunQuiet(argv), 0) << name;
    return pdf;
  }

  // The PostScript of an image of w x h samples drawn over x..x+w, 0..h.
  static std::string PsImage(const std::string& space, int x, int w, int h, int bits,
                             const std::string& decode, const std::vector<uint8_t>& samples) {
    return "gsave " + space + " setcolorspace " + std::to_string(x) + " 0 translate " +
           std::to_string(w) + " " + std::to_string(h) + " scale << /ImageType 1 /Width " +
           std::to_string(w) + " /Height " + std::to_string(h) + " /BitsPerComponent " +
           std::to_string(bits) + " /Decode " + decode + " /ImageMatrix [" + std::to_string(w) +
           " 0 0 -" + std::to_string(h) + " 0 " + std::to_string(h) + "] /DataSource <" +
           Hex(samples) + "> >> image grestore\n";
  }

  // Loads page 1 and compares it with pdftoppm's rendering (bilevel pages
  // against pdftoppm's pixels taken to black and white) within Tolerance.
  void ExpectPeerPixels(const std::string& pdf, int width, int height, int tolerance,
                        const std::string& what) {
    ASSERT_EQ(Open(pdf), 1) << what;
    ASSERT_GE(list_->LoadPage(0), 0) << what;
    ASSERT_EQ(list_->PageWidth, width) << what;
    ASSERT_EQ(list_->PageHeight, height) << what;
    const TRgbPage mine = PageRgb(*list_);
    const TRgbPage peer = PdftoppmPage(pdf, width, height);
    ASSERT_EQ(peer.Width, width) << what << ": pdftoppm failed";
    EXPECT_LE(WorstNearDifference(mine, list_->PageBits == 1 ? Threshold(peer) : peer), tolerance)
        << what;
  }

  void SetUp() override {
    PdfReaderTest::SetUp();
    ASSERT_TRUE(RequireTools({"gs", "pdftoppm"}));
  }

  // A page of 48 x 24 points that shows the JBIG2 stream's page.
  std::string JbigPdf(const std::string& name, const std::vector<uint8_t>& stream) {
    return HandMadePdf(
        name, 48, 24,
        {{"/Width 48 /Height 24 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode",
          Text(stream), "48 0 0 24 0 0"}});
  }

  // pdftoppm and ghostscript read the page differently, and the page is
  // reported damaged.
  void ExpectPeersDisagreeAndDamaged(const std::string& pdf) {
    const TRgbPage poppler = PdftoppmPage(pdf, 48, 24);
    const TRgbPage ghostscript = GhostscriptPage(pdf, 72);
    ASSERT_EQ(poppler.Width, 48) << "pdftoppm failed";
    ASSERT_EQ(ghostscript.Width, 48) << "gs failed";
    EXPECT_GT(WorstDifference(Threshold(poppler), Threshold(ghostscript)), 0);
    ASSERT_EQ(Open(pdf), 1);
    ASSERT_GE(list_->LoadPage(0), 0);
    EXPECT_TRUE(list_->PageDamaged);
  }
};

// CCITT data with K > 0 (one- and two-dimensional rows mixed, a tag bit
// before each row) and rows whose EOLs are aligned to end on a byte
// boundary (fill bits before the EOL), as ghostscript writes them for the
// distiller's MonoImageDict.
TEST_F(PdfPeerImagesTest, CcittRowsOfEveryCodingDecode) {
  const int w = 64, h = 40;
  const std::vector<uint8_t> pattern = BilevelPattern(w, h);
  const char* parameters[] = {
      "/K 4 /EndOfLine true",
      "/K 2 /EndOfLine true /EncodedByteAlign true",
      "/K 4 /EndOfLine true /EncodedByteAlign true",
      "/K 0 /EndOfLine true /EncodedByteAlign true",
      "/K 0 /EncodedByteAlign true",
      "/K -1 /EndOfLine true /EncodedByteAlign true",
      "/K -1 /EncodedByteAlign true",
  };
  int n = 0;
  for (const char* p : parameters) {
    const std::string pdf = GhostscriptPdf(
        "ccitt" + std::to_string(n++), w, h, PsImage("/DeviceGray", 0, w, h, 1, "[0 1]", pattern),
        std::string("<< /MonoImageFilter /CCITTFaxEncode /MonoImageDict << ") + p +
            " >> >> setdistillerparams");
    ASSERT_NE(test_support::ReadText(pdf).find("/CCITTFaxDecode"), std::string::npos) << p;
    ExpectPeerPixels(pdf, w, h, 0, p);
    ASSERT_EQ(list_->PageBits, 1) << p;
    EXPECT_FALSE(list_->PageDamaged) << p;
    EXPECT_EQ(WrongBits(pattern), 0) << p;  // the very pixels of the pattern
  }
}

// Mixed one- and two-dimensional CCITT rows (K > 0) written here: each row
// after its tag bit, coded alternately one-dimensionally and against the row
// before it; with EOLs that end on a byte boundary, or without EOLs with
// every row beginning on a byte boundary.
TEST_F(PdfReaderTest, MixedCcittRowsFollowTheirTagBits) {
  const int w = 64, h = 40;
  const std::vector<uint8_t> pattern = BilevelPattern(w, h);
  for (const bool eol : {true, false}) {
    std::vector<uint8_t> code;
    int bits = 0;  // bits used of code's last byte
    auto put = [&](uint32_t value, int length) {
      for (int i = length - 1; i >= 0; --i) {
        if (bits == 0) code.push_back(0);
        if ((value >> i) & 1) code.back() |= static_cast<uint8_t>(0x80 >> bits);
        bits = (bits + 1) & 7;
      }
    };
    auto put_bytes = [&](const uint8_t* bytes, int count, int last_bits) {
      for (int i = 0; i < count; ++i) put(bytes[i], 8);
      if (last_bits) put(bytes[count] >> (8 - last_bits), last_bits);
    };
    std::vector<uint8_t> out(CCITTMaxRowBytes(w) + 8);
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = pattern.data() + y * 8;
      if (eol) {
        // Just the fill bits that make the EOL end on a byte boundary.
        put(0, (8 - (bits + 12) % 8) % 8);
        put(1, 12);
      } else {
        bits = 0;  // the row begins on a byte boundary
      }
      if (y % 2 == 0) {
        put(1, 1);
        // The code's length in bits is what the decoder passes of it.
        const int n = CCITTEncodeRowMH(row, out.data(), w);
        TCCITTState state;
        state.BeginStrip(n, w);
        std::vector<uint8_t> back(8);
        const int passed =
            CCITTDecodeRow1D(state, back.data(), out.data(), w, 1, false, false, true);
        ASSERT_TRUE(std::equal(back.begin(), back.end(), row));
        put_bytes(out.data(), passed, state.CCITTBitPos);
      } else {
        put(0, 1);
        int pos = 0;
        std::fill(out.begin(), out.end(), 0);
        const int n = CCITTEncodeRowG4(row, pattern.data() + (y - 1) * 8, out.data(), pos, w);
        put_bytes(out.data(), n, pos);
      }
    }
    const std::string pdf =
        HandMadePdf(eol ? "eol" : "aligned", w, h,
                    {{"/Width 64 /Height 40 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter "
                      "/CCITTFaxDecode /DecodeParms << /K 2 /Columns 64 /EncodedByteAlign true " +
                          std::string(eol ? "/EndOfLine true " : "") + ">>",
                      Text(code), "64 0 0 40 0 0"}});
    ASSERT_EQ(Open(pdf), 1);
    ASSERT_GE(list_->LoadPage(0), 0);
    ASSERT_EQ(list_->PageBits, 1);
    EXPECT_FALSE(list_->PageDamaged) << eol;
    EXPECT_EQ(WrongBits(pattern), 0) << eol;
  }
}

// CMYK colours through an Indexed colour space over DeviceCMYK and as the
// samples of a DeviceCMYK image: white, black of K alone, red, grey of K,
// and black of all four inks. Ghostscript's plain conversion
// (1 - min(1, ink + K)) gives the same colours for these; pdftoppm's own
// CMYK conversion makes black of K a little lighter (35, 31, 32).
TEST_F(PdfPeerImagesTest, CmykColoursKeepTheirBlack) {
  const std::string inks = "00000000 000000FF 00FFFF00 00000080 FFFFFFFF";
  const std::string image =
      " 40 20 scale << /ImageType 1 /Width 5 /Height 1 /BitsPerComponent 8 /Decode ";
  struct TCase {
    const char* name;
    std::string body, marker;
  } cases[] = {
      {"indexed",
       "[/Indexed /DeviceCMYK 4 <" + inks + ">] setcolorspace" + image +
           "[0 255] /ImageMatrix [5 0 0 -1 0 1] /DataSource <0001020304> >> image",
       "/Indexed"},
      {"cmyk",
       "/DeviceCMYK setcolorspace" + image +
           "[0 1 0 1 0 1 0 1] /ImageMatrix [5 0 0 -1 0 1] /DataSource <" + inks + "> >> image",
       "/DeviceCMYK"},
  };
  for (const TCase& c : cases) {
    const std::string file = GhostscriptPdf(c.name, 40, 20, c.body);
    ASSERT_NE(test_support::ReadText(file).find(c.marker), std::string::npos) << c.name;
    ExpectPeerPixels(file, 40, 20, 40, c.name);
    const TRgbPage mine = PageRgb(*list_);
    EXPECT_EQ(WorstDifference(mine, GhostscriptPage(file, 72)), 0) << c.name;
    const uint8_t expect[5][3] = {
        {255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {127, 127, 127}, {0, 0, 0}};
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(mine.At(8 * i + 4, 10)[k], expect[i][k]) << c.name << " " << i;
  }
}

// The file of the PDF corpus named.
std::string CorpusPdf(const char* name) {
  return (raster_test::CorpusFolder("pdf", __FILE__) / name).string();
}

// The JPEG of the first DCT stream of a PDF file: from its start marker to
// the end marker before "endstream".
std::string FirstJpeg(const std::string& pdf) {
  const std::string text = test_support::ReadText(pdf);
  const size_t filter = text.find("/DCTDecode");
  const size_t start = filter == std::string::npos ? filter : text.find("\xFF\xD8", filter);
  const size_t end = start == std::string::npos ? start : text.find("endstream", start);
  const size_t last = end == std::string::npos ? end : text.rfind("\xFF\xD9", end);
  if (last == std::string::npos || last < start) return {};
  return text.substr(start, last + 2 - start);
}

// CMYK JPEGs in PDFs as ghostscript and pdftoppm read them: the samples as
// libjpeg decodes them are ink, and the Decode array applies on top.
// Ghostscript writes its JPEGs of ink with Adobe's marker and no Decode;
// img2pdf passes ImageMagick's inverted (YCCK) JPEG through with an
// inverting Decode; a Decode that inverts cyan alone turns the ghostscript
// JPEG's cyan white and its white cyan. The colours of the four blocks
// match ghostscript's plain conversion (pdftoppm's own makes cyan
// 0, 172, 239).
TEST_F(PdfPeerImagesTest, CmykJpegsAreInkUnderTheirDecode) {
  using TColour = std::array<int, 3>;
  const std::string ghostscript = CorpusPdf("seed-gs-cmyk-jpeg.pdf");
  const std::string jpeg = FirstJpeg(ghostscript);
  ASSERT_FALSE(jpeg.empty());
  ASSERT_NE(jpeg.find("Adobe"), std::string::npos);
  const std::string cyan_inverted = HandMadePdf(
      "cyan_inverted", 64, 32,
      {{"/Width 64 /Height 32 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Decode [1 0 0 1 0 1 "
        "0 1] /Filter /DCTDecode",
        jpeg, "64 0 0 32 0 0"}});
  struct TCase {
    const char* Name;
    std::string File;
    double Dpi;         // of the image on its page
    TColour Blocks[4];  // top left, top right, bottom left, bottom right
  } cases[] = {
      {"ghostscript", ghostscript, 72, {{0, 255, 255}, {0, 0, 0}, {255, 127, 0}, {255, 255, 255}}},
      {"img2pdf",
       CorpusPdf("seed-img2pdf-cmyk-jpeg.pdf"),
       96,
       {{255, 0, 0}, {255, 255, 255}, {0, 128, 255}, {255, 255, 255}}},
      {"cyan inverted",
       cyan_inverted,
       72,
       {{255, 255, 255}, {0, 0, 0}, {0, 127, 0}, {0, 255, 255}}},
  };
  for (const TCase& c : cases) {
    ASSERT_EQ(Open(c.File), 1) << c.Name;
    ASSERT_GE(list_->LoadPage(0), 0) << c.Name;
    EXPECT_FALSE(list_->PageDamaged) << c.Name;
    ASSERT_EQ(list_->PageBits, 24) << c.Name;
    const TRgbPage mine = PageRgb(*list_);
    ASSERT_EQ(mine.Width, 64) << c.Name;
    ASSERT_EQ(mine.Height, 32) << c.Name;
    for (int b = 0; b < 4; ++b)
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(mine.At(b % 2 * 32 + 16, b / 2 * 16 + 8)[k], c.Blocks[b][k], 8)
            << c.Name << " block " << b;
    EXPECT_LE(WorstNearDifference(mine, GhostscriptPage(c.File, c.Dpi)), 16) << c.Name;
  }
}

// A DCT stream that a second image starts inside (tiff2pdf writes a JPEG
// TIFF of several strips so: the first strip's frame is the whole image,
// each strip follows with its own start marker) gives the rows of the first
// strip, libjpeg's grey below them, and the damage; so does a JPEG cut
// short.
TEST_F(PdfPeerImagesTest, JpegCutShortIsDamagedWithItsRows) {
  const std::string strips = CorpusPdf("seed-tiff2pdf-jpeg-strips.pdf");
  const std::string cut = FirstJpeg(CorpusPdf("seed-gs-cmyk-jpeg.pdf"));
  ASSERT_GT(cut.size(), 300u);
  const std::string truncated = HandMadePdf(
      "truncated", 64, 32,
      {{"/Width 64 /Height 32 /BitsPerComponent 8 /ColorSpace /DeviceCMYK /Filter /DCTDecode",
        cut.substr(0, cut.size() - 60), "64 0 0 32 0 0"}});
  for (const std::string& file : {strips, truncated}) {
    ASSERT_EQ(Open(file), 1) << file;
    ASSERT_GE(list_->LoadPage(0), 0) << file;
    EXPECT_TRUE(list_->PageDamaged) << file;
    TRaster reader(file, 0, engine_, &OpenPdfDocument);
    ASSERT_EQ(reader.Status(), 1) << file;
    EXPECT_TRUE(reader.Image()->FDamaged) << file;
  }
  // The strips: 64 x 64 grey, the first 16 rows the gradient's top, the
  // rest grey.
  ASSERT_EQ(Open(strips), 1);
  ASSERT_GE(list_->LoadPage(0), 0);
  const TRgbPage mine = PageRgb(*list_);
  ASSERT_EQ(mine.Width, 64);
  ASSERT_EQ(mine.Height, 64);
  for (int y : {0, 8, 15}) EXPECT_LT(mine.At(32, y)[0], 100) << y;
  for (int y : {20, 40, 63}) EXPECT_EQ(mine.At(32, y)[0], 128) << y;
}

// A JBIG2 page whose refinement region refines the page's pixels under it
// and lands through XNOR (the region then holds where the refined pixels
// agree with the page) reads as pdftoppm reads it: jbig2dec alone decodes
// noise there.
TEST_F(PdfPeerImagesTest, JbigRefinementOfThePageAsPdftoppmReadsIt) {
  using namespace jbig2_test;
  const TBilevel page = RefinementFixturePage();
  const TBilevel refined = RefinementFixtureRefined(24, 12);
  const std::vector<uint8_t> stream = PageRefinementStream(page, refined, 8, 4, 3);
  const std::string pdf = HandMadePdf(
      "refinement", 48, 24,
      {{"/Width 48 /Height 24 /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode",
        Text(stream), "48 0 0 24 0 0"}});
  ExpectPeerPixels(pdf, 48, 24, 0, "refinement");
  EXPECT_FALSE(list_->PageDamaged);
  const TBilevel expected = RefinedPage(page, refined, 8, 4, 3);
  int wrong = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 48; ++x) wrong += Bit(x, y) == expected.At(x, y);  // 1 bits white
  EXPECT_EQ(wrong, 0);
}

// A refinement of the page whose code was cut before the region's last
// pixel, which pdftoppm and ghostscript fill in differently, gives a page
// reported damaged, never one reported read.
TEST_F(PdfPeerImagesTest, JbigRefinementCutShortIsDamaged) {
  using namespace jbig2_test;
  const std::vector<uint8_t> corner =
      PageRefinementStream(RefinementFixturePage(), RefinementFixtureRefined(24, 12), 0, 0, 3);
  ExpectPeersDisagreeAndDamaged(JbigPdf("cut", ChangedPageRefinement(corner, false, 3)));
}

// The forms of a refinement of the page read as the standard has them and
// are reported read: either template, through each operator, inside and
// past the page's edge, with codes that end with or without their
// terminating marker, or without the pairs 0xFF 0x7F before it; pdftoppm
// reads them alike (ghostscript's jbig2dec takes the whole page as the
// reference, not the page under the region). With typical prediction,
// where pdftoppm decodes the typical-row flag at every pixel, ghostscript
// is the peer: on a blank page at the corner its reference is the same.
TEST_F(PdfPeerImagesTest, JbigRefinementFormsReadAsCoded) {
  using namespace jbig2_test;
  const TRefinementCoding t1{1, false}, t1tp{1, true}, t0{0, false}, t0tp{0, true};
  enum TPeer { kPdftoppm, kGhostscript };
  const struct {
    TRefinementCase Case;
    TPeer Peer;
  } cases[] = {
      {{"template 1, XNOR", TRefined::Page, 8, 4, 3, t1}, kPdftoppm},
      {{"template 0, XOR", TRefined::Page, 8, 4, 2, t0}, kPdftoppm},
      {{"template 0, OR past the edge", TRefined::Page, 32, 16, 0, t0}, kPdftoppm},
      {{"template 1, XNOR at the corner", TRefined::Page, 0, 0, 3, t1}, kPdftoppm},
      {{"marker left out", TRefined::Page, 8, 4, 2, t1, TCodeEnd::MarkerStripped}, kPdftoppm},
      {{"pairs left out", TRefined::Page, 16, 8, 3, t0, TCodeEnd::PairsStripped}, kPdftoppm},
      {{"typical prediction, template 1, blank page", TRefined::BlankPage, 0, 0, 4, t1tp},
       kGhostscript},
      {{"typical prediction, template 0, blank page, OR", TRefined::BlankPage, 0, 0, 0, t0tp},
       kGhostscript},
      {{"typical prediction, marker left out", TRefined::BlankPage, 0, 0, 4, t0tp,
        TCodeEnd::MarkerStripped},
       kGhostscript},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case.Name);
    TBilevel expected;
    const std::string pdf = JbigPdf("form", RefinementCaseStream(c.Case, &expected));
    const TRgbPage peer =
        Threshold(c.Peer == kPdftoppm ? PdftoppmPage(pdf, 48, 24) : GhostscriptPage(pdf, 72));
    ASSERT_EQ(peer.Width, 48) << "the peer failed";
    ASSERT_EQ(Open(pdf), 1);
    ASSERT_GE(list_->LoadPage(0), 0);
    EXPECT_FALSE(list_->PageDamaged);
    int wrong = 0, peer_wrong = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x) {
        wrong += Bit(x, y) == expected.At(x, y);  // 1 bits white
        peer_wrong += (peer.At(x, y)[0] < 128) != (expected.At(x, y) != 0);
      }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(peer_wrong, 0);
  }
}

// A page of generic regions in arithmetic code (through OR and AND) that a
// refinement of the page then changes through XNOR reads as pdftoppm and
// the standard have it, wherever the region stands (ghostscript's jbig2dec
// refines the pixels of the page's corner: noise); so does a page whose
// code leaves out the pairs 0xFF 0x7F before its terminating marker (the
// decoder's own fill of 1 bits), with and without a refinement.
TEST_F(PdfPeerImagesTest, JbigCompositeRefinedThroughXnorReadsAsPdftoppmReadsIt) {
  using namespace jbig2_test;
  const struct {
    const char* Name;
    int X, Y;
    TCodeEnd End;
    bool Refine;
  } cases[] = {
      {"inside", 16, 8, TCodeEnd::Whole, true},
      {"past the edge", 32, 16, TCodeEnd::Whole, true},
      {"at the corner", 0, 0, TCodeEnd::Whole, true},
      {"pairs stripped", 0, 0, TCodeEnd::PairsStripped, false},
      {"pairs stripped, refined", 8, 4, TCodeEnd::PairsStripped, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBilevel expected;
    const std::vector<uint8_t> stream =
        CompositeRefinementStream(c.X, c.Y, c.End, c.Refine, &expected);
    ExpectPeerPixels(JbigPdf("composite", stream), 48, 24, 0, c.Name);
    EXPECT_FALSE(list_->PageDamaged);
    int wrong = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 48; ++x) wrong += Bit(x, y) == expected.At(x, y);  // 1 bits white
    EXPECT_EQ(wrong, 0);
  }
}

// A generic region whose code also leaves out its terminating marker runs
// out before the decoder has read all it reads ahead: pdftoppm and
// ghostscript then fill in what is missing each their own way and give
// different pages, with and without a refinement after it. The page is
// reported damaged, never read.
TEST_F(PdfPeerImagesTest, JbigCodeThatRunsOutIsDamaged) {
  using namespace jbig2_test;
  for (const bool refine : {false, true}) {
    SCOPED_TRACE(refine ? "refined" : "generic regions only");
    const std::vector<uint8_t> stream =
        CompositeRefinementStream(8, 4, TCodeEnd::PairsAndMarkerStripped, refine, nullptr);
    const std::string pdf = JbigPdf("ran-out", stream);
    ExpectPeersDisagreeAndDamaged(pdf);
    TRaster reader(pdf, 0, engine_, &OpenPdfDocument);
    ASSERT_EQ(reader.Status(), 1);
    EXPECT_TRUE(reader.Image()->FDamaged);
  }
}

// A JBIG2 image whose refinement region of 6144 x 20000 pixels lies far
// below its page of 48 x 24 (as fuzzing found it) costs nothing: the
// region is left out, and the page loads white at once, reported damaged
// for the table segment without data that ends the stream.
TEST_F(PdfReaderTest, JbigRefinementFarBelowThePageCostsNothing) {
  const std::string pdf =
      (raster_test::CorpusFolder("pdf", __FILE__) / "jbig2-refinement-far-below-page.pdf").string();
  const test_support::TProcessorStopwatch watch;
  ASSERT_EQ(Open(pdf), 1);
  ASSERT_GE(list_->LoadPage(0), 0);
  EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1));
  EXPECT_TRUE(list_->PageDamaged);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 48; ++x) ASSERT_EQ(Bit(x, y), 1) << x << "," << y;  // white
}

// Text regions whose symbol instances refine their symbols (the form of
// lossy encoders) read as the standard has them, as ghostscript reads them
// (and pdftoppm, where the codes end in their markers), and are reported
// read: instances refined at their symbol's size and grown or shrunk with
// their reference moved, through either refinement template, at the page's
// edge, with the codes of the dictionary and the region ending in their
// marker or without it.
TEST_F(PdfPeerImagesTest, JbigTextRegionRefinementsReadAsThePeersReadThem) {
  using namespace jbig2_test;
  const struct {
    const char* Name;
    std::vector<TTextInstance> Instances;
    int Template;
    TCodeEnd End;
  } cases[] = {
      {"no refinement", {{0, 2, 4}, {1, 12, 4}, {0, 22, 4}}, 1, TCodeEnd::Whole},
      {"refined at their size",
       {{0, 2, 4}, {1, 12, 4, true}, {0, 22, 4, true}},
       1,
       TCodeEnd::Whole},
      {"refined at their size, template 0",
       {{0, 2, 4}, {1, 12, 4, true}, {0, 22, 4, true}},
       0,
       TCodeEnd::Whole},
      {"grown and shrunk",
       {{0, 2, 4, true, 2, 2, 0, 0}, {1, 14, 4, true, 3, 1, 1, -1}, {0, 30, 4, true, -2, -1, 0, 0}},
       1,
       TCodeEnd::Whole},
      {"past the edge, template 0",
       {{0, 2, 10, true, 2, 2}, {1, 40, 10, true, 4, 2, -1, 1}},
       0,
       TCodeEnd::Whole},
      {"markers left out",
       {{0, 2, 4}, {1, 12, 4, true, 1, 1}, {0, 22, 4, true}},
       1,
       TCodeEnd::MarkerStripped},
      {"markers left out, template 0",
       {{1, 0, 16, true, 2, 0, 1, 0}, {0, 10, 16}},
       0,
       TCodeEnd::MarkerStripped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBilevel expected;
    const std::string pdf =
        JbigPdf("text", TextRefinementStream(c.Instances, c.Template, &expected, c.End));
    // pdftoppm reads on into the next segment where a code leaves out its
    // marker.
    ExpectJbigPageReadAsCoded(pdf, expected, c.End == jbig2_test::TCodeEnd::Whole);
  }
}

// A symbol dictionary whose new symbol refines a symbol of the dictionary
// it refers to (refinement and aggregation of one instance), with its
// reference moved, placed by a text region over both dictionaries (once
// refined again), reads as ghostscript and pdftoppm read it (pdftoppm only
// where the codes end in their markers) and is reported read.
TEST_F(PdfPeerImagesTest, JbigSymbolsRefinedInTheirDictionaryReadAsThePeersReadThem) {
  using namespace jbig2_test;
  const struct {
    const char* Name;
    int From, Dx, Dy;
    TCodeEnd End;
  } cases[] = {
      {"in place", 0, 0, 0, TCodeEnd::Whole},
      {"moved right", 1, 1, 0, TCodeEnd::Whole},
      {"moved right and up", 1, 2, -1, TCodeEnd::Whole},
      {"markers left out", 0, 1, 1, TCodeEnd::MarkerStripped},
  };
  const std::vector<TTextInstance> instances = {
      {2, 1, 3}, {0, 14, 3}, {2, 26, 3, true}, {1, 38, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBilevel expected;
    const std::string pdf = JbigPdf(
        "dictionary", RefinedDictionaryStream(instances, c.From, c.Dx, c.Dy, &expected, c.End));
    ExpectJbigPageReadAsCoded(pdf, expected, c.End == jbig2_test::TCodeEnd::Whole);
  }
}

// A refinement of an intermediate region (a generic region, the same
// refined once more, or a halftone region) reads as the standard has it and
// as pdftoppm reads it, and is reported read; ghostscript's jbig2dec does not
// decode intermediate generic regions and keeps no bitmap of intermediate
// halftone regions, and gives another page (the refinement of an
// intermediate text region it reads as coded). So does a halftone region on
// the page that a refinement of the page then changes (ghostscript: the
// pixels at the page's corner refined).
TEST_F(PdfPeerImagesTest, JbigRefinementsOfIntermediateRegionsReadAsPdftoppmReadsThem) {
  using namespace jbig2_test;
  const TRefinementCoding t1{1, false}, t0{0, false};
  const TIntermediateCase cases[] = {
      {"generic, XNOR", TIntermediate::Generic, 8, 4, 3, t1},
      {"generic larger than the refinement, template 0, XOR", TIntermediate::Generic, 16, 8, 2, t0,
       2},
      {"generic refined twice, OR", TIntermediate::GenericRefined, 8, 4, 0, t1},
      {"halftone, XNOR", TIntermediate::Halftone, 8, 4, 3, t1},
      {"halftone larger than the refinement, REPLACE", TIntermediate::Halftone, 4, 6, 4, t0, 1},
      {"text, XOR", TIntermediate::Text, 8, 4, 2, t1},
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
  std::vector<TBilevel> expected_pages;
  for (const TIntermediateCase& c : cases) {
    TBilevel expected;
    streams.emplace_back(c.Name, IntermediateRefinementStream(c, &expected));
    expected_pages.push_back(expected);
  }
  TBilevel expected;
  streams.emplace_back("halftone on the page, refined",
                       HalftonePageRefinementStream(8, 4, &expected));
  expected_pages.push_back(expected);
  for (size_t k = 0; k < streams.size(); ++k) {
    SCOPED_TRACE(streams[k].first);
    const TJbigReadings r =
        ReadJbigPage(JbigPdf("intermediate", streams[k].second), expected_pages[k]);
    ASSERT_TRUE(r.Ok);
    EXPECT_FALSE(r.Damaged);
    EXPECT_EQ(r.Ours, 0);
    EXPECT_EQ(r.Poppler, 0);
    // jbig2dec refines an intermediate text region as the standard has it.
    if (k < std::size(cases) && cases[k].Kind == TIntermediate::Text) {
      EXPECT_EQ(r.Ghostscript, 0);
    } else {
      EXPECT_GT(r.Ghostscript, 0);
    }
  }
}

// Refinements that ghostscript's jbig2dec decodes from other bytes than
// coded (in a text region and in a symbol dictionary in Huffman code, where
// it takes their pixels from the start of the segment's data) read as coded
// in pdftoppm; our page, decoded by jbig2dec as well, is reported damaged.
// A symbol dictionary that goes on with the coding contexts of the one it
// refers to is read as coded by neither (jbig2dec does not keep them,
// pdftoppm starts afresh), and is reported damaged too.
TEST_F(PdfPeerImagesTest, JbigRefinementsJbig2decMisreadsAreDamaged) {
  using namespace jbig2_test;
  const std::vector<TTextInstance> placed = {{2, 1, 3}, {0, 14, 3}, {2, 26, 3, true}, {1, 38, 3}};
  TBilevel text, dictionary, reused;
  const struct {
    const char* Name;
    std::vector<uint8_t> Stream;
    const TBilevel* Expected;
    bool PopplerReadsIt;
  } cases[] = {
      {"text region in Huffman code",
       HuffmanTextRefinementStream({{0, 2, 4}, {1, 12, 4, true}, {0, 22, 4, true, 2, 1, 0, 0}},
                                   &text),
       &text, true},
      {"symbol dictionary in Huffman code",
       RefinedDictionaryStream(placed, 1, 2, -1, &dictionary, TCodeEnd::Whole, true), &dictionary,
       true},
      {"coding contexts reused", ContextReuseStream(placed, &reused), &reused, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TJbigReadings r = ReadJbigPage(JbigPdf("misread", c.Stream), *c.Expected);
    ASSERT_TRUE(r.Ok);
    if (c.PopplerReadsIt) {
      EXPECT_EQ(r.Poppler, 0);
    } else {
      EXPECT_GT(r.Poppler, 0);
    }
    EXPECT_GT(r.Ghostscript, 0);
    EXPECT_TRUE(r.Damaged);
  }
}

// A text region in Huffman code (the standard's tables) of a stream of a
// few hundred bytes reads as ghostscript and pdftoppm read it, and is
// reported read: the decoding tables jbig2dec builds for it are paid for by
// the segment, not by the stream's bytes.
TEST_F(PdfPeerImagesTest, JbigHuffmanTextRegionReadsAsThePeersReadIt) {
  using namespace jbig2_test;
  const std::vector<std::vector<TTextInstance>> cases = {
      {{0, 2, 4}, {1, 12, 4}, {0, 22, 4}},
      {{1, 0, 15}, {0, 30, 15}, {1, 39, 15}},
  };
  for (const auto& instances : cases) {
    TBilevel expected;
    const std::string pdf = JbigPdf("huffman", HuffmanTextRefinementStream(instances, &expected));
    ExpectJbigPageReadAsCoded(pdf, expected, true);
  }
}

// Images of 16 bits a sample (img2pdf passes a 16-bit PNG through with its
// PNG predictor; a hand-made one uses predictor 2 on whole samples) are
// read by the high byte of each sample.
TEST_F(PdfPeerImagesTest, SixteenBitSamplesKeepTheirHighByte) {
  const int w = 24, h = 16;
  struct TCase {
    const char* name;
    int comps;
  } cases[] = {{"grey16", 1}, {"rgb16", 3}};
  for (const TCase& c : cases) {
    const std::vector<uint8_t> high = Blocks(w, h, c.comps);
    // Samples high byte first; the low byte changes from pixel to pixel.
    std::vector<uint8_t> samples;
    for (size_t i = 0; i < high.size(); ++i) {
      samples.push_back(high[i]);
      samples.push_back(static_cast<uint8_t>(i * 37));
    }
    std::vector<std::string> files;
    if (RequireTools({"img2pdf", "convert"})) {
      const std::string pnm = File(std::string(c.name) + (c.comps == 1 ? ".pgm" : ".ppm"));
      std::ofstream(pnm, std::ios::binary)
          << (c.comps == 1 ? "P5\n" : "P6\n") << w << " " << h << "\n65535\n"
          << Text(samples);
      const std::string png = File(std::string(c.name) + ".png");
      const std::string pdf = File(std::string(c.name) + "-img2pdf.pdf");
      ASSERT_EQ(RunQuiet({"convert", pnm, "-depth", "16", png}), 0);
      ASSERT_EQ(RunQuiet({"img2pdf", "-o", pdf, png}), 0);
      ASSERT_NE(test_support::ReadText(pdf).find("/BitsPerComponent 16"), std::string::npos);
      files.push_back(pdf);
    }
    // Predictor 2: each sample the difference to the sample of the same
    // component one pixel to the left, modulo 65536.
    std::vector<uint8_t> differences = samples;
    for (int y = 0; y < h; ++y)
      for (int x = w - 1; x > 0; --x)
        for (int k = 0; k < c.comps; ++k) {
          const size_t at = 2 * ((size_t(y) * w + x) * c.comps + k), left = at - 2 * c.comps;
          const unsigned v =
              ((samples[at] << 8) | samples[at + 1]) - ((samples[left] << 8) | samples[left + 1]);
          differences[at] = static_cast<uint8_t>(v >> 8);
          differences[at + 1] = static_cast<uint8_t>(v);
        }
    const std::string space = c.comps == 1 ? "/DeviceGray" : "/DeviceRGB";
    files.push_back(
        HandMadePdf(std::string(c.name) + "-predictor", w, h,
                    {{"/Width 24 /Height 16 /BitsPerComponent 16 /ColorSpace " + space +
                          " /Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors " +
                          std::to_string(c.comps) + " /BitsPerComponent 16 /Columns 24 >>",
                      Deflate(Text(differences)), "24 0 0 16 0 0"}}));
    for (const std::string& pdf : files) {
      const bool img2pdf = pdf.find("img2pdf") != std::string::npos;
      if (img2pdf) {
        ExpectPeerPixels(pdf, w, h, 1, pdf);
      } else {
        // pdftoppm undoes predictor 2 on 16-bit samples byte by byte;
        // ghostscript by whole samples (as the format says), and rounds
        // them to 8 bits instead of taking the high byte.
        ASSERT_EQ(Open(pdf), 1);
        ASSERT_GE(list_->LoadPage(0), 0);
        EXPECT_LE(WorstDifference(PageRgb(*list_), GhostscriptPage(pdf, 72)), 1);
      }
      ASSERT_EQ(list_->PageBits, c.comps == 1 ? 8 : 24) << pdf;
      // img2pdf's page is at 96 dpi.
      EXPECT_NEAR(list_->PageScale * 72, img2pdf ? 96 : 72, 1e-6) << pdf;
      const TRgbPage mine = PageRgb(*list_);
      int wrong = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int k = 0; k < 3; ++k)
            wrong += mine.At(x, y)[k] != high[(size_t(y) * w + x) * c.comps + k % c.comps];
      EXPECT_EQ(wrong, 0) << pdf;
    }
  }
}

// Decode applies to samples of every depth: [1 0] inverts 8-bit grey and
// colour (written by ghostscript), 4-bit grey and 16-bit grey, and
// [15 0] turns the indices of a 4-bit palette image round.
TEST_F(PdfPeerImagesTest, DecodeArraysApplyAtEveryDepth) {
  const int w = 24, h = 16;
  const std::vector<uint8_t> grey = Blocks(w, h, 1), rgb = Blocks(w, h, 3);
  {
    const std::string pdf =
        GhostscriptPdf("decode-gs", 2 * w, h,
                       PsImage("/DeviceGray", 0, w, h, 8, "[1 0]", grey) +
                           PsImage("/DeviceRGB", w, w, h, 8, "[1 0 1 0 1 0]", rgb));
    ASSERT_NE(test_support::ReadText(pdf).find("/Decode"), std::string::npos);
    ExpectPeerPixels(pdf, 2 * w, h, 1, "ghostscript");
    const TRgbPage mine = PageRgb(*list_);
    EXPECT_EQ(WorstDifference(mine, GhostscriptPage(pdf, 72)), 0);
    EXPECT_EQ(mine.At(5, 6)[0], 255 - grey[6 * w + 5]);
    EXPECT_EQ(mine.At(w + 9, 2)[2], 255 - rgb[(2 * w + 9) * 3 + 2]);
  }
  // Hand-made: 4-bit grey, 4-bit palette indices, 16-bit grey.
  std::vector<uint8_t> nibbles, wide;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 2) {
      nibbles.push_back(
          static_cast<uint8_t>((grey[y * w + x] & 0xF0) | (grey[y * w + x + 1] >> 4)));
      for (int k = 0; k < 2; ++k) wide.insert(wide.end(), {grey[y * w + x + k], 0x80});
    }
  std::string palette = "<";
  for (int i = 0; i < 16; ++i) palette += Hex({uint8_t(i * 16), uint8_t(255 - i * 16), 0x40});
  palette += ">";
  const std::string pdf = HandMadePdf(
      "decode-hand", 3 * w, h,
      {{"/Width 24 /Height 16 /BitsPerComponent 4 /ColorSpace /DeviceGray /Decode [1 0]",
        Text(nibbles), "24 0 0 16 0 0"},
       {"/Width 24 /Height 16 /BitsPerComponent 4 /ColorSpace [/Indexed /DeviceRGB 15 " + palette +
            "] /Decode [15 0]",
        Text(nibbles), "24 0 0 16 24 0"},
       {"/Width 24 /Height 16 /BitsPerComponent 16 /ColorSpace /DeviceGray /Decode [1 0]",
        Text(wide), "24 0 0 16 48 0"}});
  ExpectPeerPixels(pdf, 3 * w, h, 1, "hand-made");
  const TRgbPage mine = PageRgb(*list_);
  const int sample = grey[3 * w + 7] >> 4;
  EXPECT_EQ(mine.At(7, 3)[0], 255 - sample * 17);
  EXPECT_EQ(mine.At(w + 7, 3)[0], (15 - sample) * 16);
  EXPECT_EQ(mine.At(2 * w + 7, 3)[0], 255 - grey[3 * w + 7]);
}

// Images with masks show what lies under their masked parts, here the white
// page, as pdftoppm draws them: a soft mask of any size (with Decode, as
// LibreOffice writes it), a stencil mask, colour ranges. Their stored colour
// there (black, as LibreOffice writes transparent pixels) is not shown.
TEST_F(PdfPeerImagesTest, MaskedImagesShowWhatLiesUnderTheirMasks) {
  const int w = 16, h = 12;
  // Opacity in blocks of 4 x 4 pixels (2 x 2 in the mask of half the size).
  auto opacity = [](int x, int y) { return std::array<int, 3>{0, 128, 255}[(x + y) % 3]; };
  std::vector<uint8_t> alpha, half, inverted, stencil_bits, key_bits;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      alpha.push_back(static_cast<uint8_t>(opacity(x / 4, y / 4)));
      inverted.push_back(static_cast<uint8_t>(255 - alpha.back()));
    }
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w / 2; ++x) half.push_back(static_cast<uint8_t>(opacity(x / 2, y / 2)));
  // The stencil: 1 (masked out) where the opacity is not full.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 8) {
      uint8_t b = 0;
      for (int k = 0; k < 8; ++k)
        if (alpha[y * w + x + k] != 255) b |= static_cast<uint8_t>(0x80 >> k);
      stencil_bits.push_back(b);
    }
  // Colour samples that are black where the opacity is 0.
  std::vector<uint8_t> rgb = Blocks(w, h, 3), grey = Blocks(w, h, 1), indices;
  for (int i = 0; i < w * h; ++i) {
    if (alpha[i] != 0) continue;
    rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = 0;
    grey[i] = 0;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 2) {
      auto index = [&](int px) { return alpha[y * w + px] == 0 ? 0 : 1 + (px / 4 + y / 4) % 3; };
      indices.push_back(static_cast<uint8_t>(index(x) << 4 | index(x + 1)));
    }
  // A bilevel image, black where the blocks are odd.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; x += 8) {
      uint8_t b = 0xFF;
      for (int k = 0; k < 8; ++k)
        if (((x + k) / 4 + y / 4) % 2 == 1) b &= static_cast<uint8_t>(~(0x80 >> k));
      key_bits.push_back(b);
    }
  const std::string size = "/Width 16 /Height 12 ";
  const std::string colour = size + "/BitsPerComponent 8 /ColorSpace /DeviceRGB";
  const std::string soft = size + "/BitsPerComponent 8 /ColorSpace /DeviceGray";
  struct TCase {
    const char* name;
    std::string dict, data, key, mask_dict, mask_data;
  } cases[] = {
      {"rgb with a soft mask", colour, Text(rgb), "SMask", soft, Text(alpha)},
      {"rgb with an inverted soft mask", colour, Text(rgb), "SMask", soft + " /Decode [1 0]",
       Text(inverted)},
      {"rgb with a soft mask of half the size", colour, Text(rgb), "SMask",
       "/Width 8 /Height 6 /BitsPerComponent 8 /ColorSpace /DeviceGray", Text(half)},
      {"flate grey with a flate soft mask", soft + " /Filter /FlateDecode", Deflate(Text(grey)),
       "SMask", soft + " /Filter /FlateDecode", Deflate(Text(alpha))},
      {"palette with a soft mask",
       size + "/BitsPerComponent 4 /ColorSpace [/Indexed /DeviceRGB 3 <000000ff000000ff000000ff>]",
       Text(indices), "SMask", soft, Text(alpha)},
      {"rgb with a stencil mask", colour, Text(rgb), "Mask",
       size + "/ImageMask true /BitsPerComponent 1", Text(stencil_bits)},
      {"rgb with colour ranges", colour + " /Mask [0 0 0 0 0 0]", Text(rgb), "", "", ""},
      {"palette with colour ranges",
       size + "/BitsPerComponent 4 /ColorSpace [/Indexed /DeviceRGB 3 <000000ff000000ff000000ff>]"
              " /Mask [0 0]",
       Text(indices), "", "", ""},
  };
  for (const TCase& c : cases) {
    const std::string pdf = HandMadePdf(
        "masked", w, h, {{c.dict, c.data, "16 0 0 12 0 0", c.key, c.mask_dict, c.mask_data}});
    ExpectPeerPixels(pdf, w, h, 2, c.name);
    // The transparent corner is white, not the stored black.
    const TRgbPage mine = PageRgb(*list_);
    EXPECT_EQ(mine.At(0, 0)[0], 255) << c.name;
  }
  // A bilevel image stays bilevel: white where it is masked out.
  std::vector<uint8_t> opaque_or_not(alpha);
  for (uint8_t& a : opaque_or_not) a = a == 255 ? 255 : 0;
  const std::string pdf =
      HandMadePdf("masked_bilevel", w, h,
                  {{size + "/BitsPerComponent 1 /ColorSpace /DeviceGray", Text(key_bits),
                    "16 0 0 12 0 0", "SMask", soft, Text(opaque_or_not)}});
  ExpectPeerPixels(pdf, w, h, 0, "bilevel with a soft mask");
  EXPECT_EQ(list_->PageBits, 1);
}

// Images whose data cannot be decoded are left out of the page: what lies
// under them stays visible, the page keeps the resolution the image asks
// for, and the page reports the damage (through the file reader as the
// status of damaged images).
TEST_F(PdfPeerImagesTest, UndecodableImagesAreLeftOutAndReported) {
  const std::string grey = "/Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceGray ";
  const std::string bilevel = "/Width 64 /Height 32 /BitsPerComponent 1 /ColorSpace /DeviceGray ";
  // A JBIG2 segment header of a type the decoder does not know.
  const std::string jbig2 = std::string("\0\0\0\0\x3f\0\1\0\0\0\x10", 11) + std::string(16, 'x');
  // A damaged image reads as an unusual file; one coded in a way the reader
  // does not decode (JPEG 2000, an unknown filter) says so.
  struct TCase {
    const char* name;
    std::string dict, data;
    int32_t status;
  } cases[] = {
      {"jpeg of 4 bytes", grey + "/Filter /DCTDecode", "\xFF\xD8\xFF\xD9", kRasterUnusualTiff},
      {"empty stream", grey, "", kRasterUnusualTiff},
      {"empty flate stream", grey + "/Filter /FlateDecode", "", kRasterUnusualTiff},
      {"jbig2 refused", bilevel + "/Filter /JBIG2Decode", jbig2, kRasterUnusualTiff},
      {"jpx", grey + "/Filter /JPXDecode", std::string(40, '\x55'), kRasterCompressionUnsupported},
      {"unknown filter after flate", grey + "/Filter [/FlateDecode /Zauber]",
       Deflate(std::string(64, '\x55')), kRasterCompressionUnsupported},
  };
  // Under the broken image: a black 8 x 8 grey image over the left half.
  // The page shows what pdftoppm shows of the page without the broken image
  // (pdftoppm itself paints the place of such an image black).
  const TImage under{grey, std::string(64, '\0'), "16 0 0 16 0 0"};
  const std::string good = HandMadePdf("good", 32, 16, {under});
  int n = 0;
  for (const TCase& c : cases) {
    const std::string pdf = HandMadePdf("broken" + std::to_string(n++), 32, 16,
                                        {under, {c.dict, c.data, "32 0 0 16 0 0"}});
    ASSERT_EQ(Open(pdf), 1) << c.name;
    ASSERT_GE(list_->LoadPage(0), 0) << c.name;
    EXPECT_TRUE(list_->PageDamaged) << c.name;
    // The JBIG2 image asks for 64 x 32 pixels over 32 x 16 points: 144 dpi.
    const bool jb = std::string(c.name).find("jbig2") != std::string::npos;
    const int width = jb ? 64 : 32, height = jb ? 32 : 16;
    ASSERT_EQ(list_->PageWidth, width) << c.name;
    ASSERT_EQ(list_->PageHeight, height) << c.name;
    const TRgbPage mine = PageRgb(*list_);
    EXPECT_EQ(WorstNearDifference(mine, PdftoppmPage(good, width, height)), 0) << c.name;
    EXPECT_EQ(mine.At(1, 1)[0], 0) << c.name;
    EXPECT_EQ(mine.At(width - 2, height - 2)[0], 255) << c.name;

    TRaster reader(pdf, 0, engine_, &OpenPdfDocument);
    ASSERT_EQ(reader.Status(), 1) << c.name;
    ASSERT_EQ(reader.GetWidth(), width) << c.name;
    EXPECT_TRUE(reader.Image()->FDamaged) << c.name;
    const uint8_t* base = reader.MapForDecode();
    const uint8_t* source = nullptr;
    ASSERT_TRUE(reader.BeginDecode(base, source, 0, 0)) << c.name;
    reader.FreeDecodeBuffer();
    reader.UnmapForDecode(base);
    EXPECT_EQ(reader.DecodeStatus(), c.status) << c.name;
  }
  // A page whose images all decode is no damaged page.
  TRaster reader(good, 0, engine_, &OpenPdfDocument);
  ASSERT_EQ(reader.Status(), 1);
  EXPECT_FALSE(reader.Image()->FDamaged);
}

}  // namespace
