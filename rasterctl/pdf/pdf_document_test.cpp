#include "rasterctl/raster/PDFstream1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "platform/win/common_test_support.h"
#include "rasterctl/raster/CRast.h"
#include "rasterctl/raster/CRast_Pdf.h"
#include "rasterctl/raster/RA_CCITT.h"
#include "rasterctl/raster/RA_Compress.h"
#include "rasterctl/raster/RA_Context.h"

namespace fs = std::filesystem;

namespace {

using test_support::ToolOnPath;

int RunQuiet(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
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

std::string Deflate(const std::string& s) {
  uLongf n = compressBound(s.size());
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
           s.size());
  out.resize(n);
  return out;
}

class PdfReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.IsValid());
    engine_.SilentMessages = true;
    engine_.RasterSettings.MaxColorMB = 128;
  }
  std::string File(const std::string& name) const { return tmp_.File(name); }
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

  TRasterEngine engine_;
  test_support::CTempFolder tmp_{"rapdfr"};
  std::unique_ptr<TPDFList> list_;
};

TEST(PdfTokens, ClassifyAndExpand) {
  struct Case {
    const char* word;
    uint8_t kind;
  } cases[] = {{"true", kPdfBool}, {"false", kPdfBool}, {"null", kPdfNull}, {"12", kPdfInt},
               {"-3", kPdfInt},    {"+.5", kPdfReal},   {"1.25", kPdfReal}, {"1.2.3", kPdfNone},
               {"-", kPdfNone},    {"obj", kPdfNone},   {"R", kPdfNone},    {".", kPdfNone}};
  for (const Case& c : cases) EXPECT_EQ(PdfClassifyToken(c.word), c.kind) << c.word;
  EXPECT_EQ(PdfExpandName("CCF"), "CCITTFaxDecode");
  EXPECT_EQ(PdfExpandName("G"), "DeviceGray");
  EXPECT_EQ(PdfExpandName("Other"), "Other");
  EXPECT_STREQ(PdfKindName(kPdfDic), "dic");
}

TEST(PdfTokens, AsciiDecoders) {
  std::vector<uint8_t> out;
  const std::string hex = "48 65 6c6C 6>";
  ASSERT_TRUE(PdfHexDecode(reinterpret_cast<const uint8_t*>(hex.data()), hex.size(), out));
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string("Hell\x60", 5));
  // "Man " is 9jqo^; a last group of three characters gives two bytes.
  const std::string a85 = "9jqo^z9jq~>";
  ASSERT_TRUE(PdfAscii85Decode(reinterpret_cast<const uint8_t*>(a85.data()), a85.size(), out));
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "Man ");
  EXPECT_EQ(std::string(out.begin() + 4, out.begin() + 8), std::string(4, '\0'));
  EXPECT_EQ(std::string(out.begin() + 8, out.end()), "Ma");
  const std::string bad = "9jq{o";
  EXPECT_FALSE(PdfAscii85Decode(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), out));
}

TEST(PdfTokens, ContentTokensAndDepth) {
  TRasterEngine engine;
  TPDFList list(engine, "");
  const std::string content =
      "q 1 0 0 1 0 0 cm /Im1 Do Q BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI";
  EXPECT_EQ(PdfTokenize(list, reinterpret_cast<const uint8_t*>(content.data()),
                        static_cast<int64_t>(content.size()), false),
            -1);
  ASSERT_GT(list.Count(), 10);
  EXPECT_EQ(list.Tag(0).Text, "q");
  EXPECT_EQ(list.Tag(7).Text, "cm");
  EXPECT_EQ(list.Tag(8).Kind, kPdfName);
  EXPECT_EQ(list.Tag(8).Text, "Im1");
  bool found = false;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.Tag(i).Kind == kPdfStream) {
      EXPECT_EQ(list.Tag(i).Text, "0102");
      found = true;
    }
  EXPECT_TRUE(found);
}

// Our own writer's pages come back with the same pixels, taken over
// directly (one image over the whole page).
TEST_F(PdfReaderTest, OwnPagesRoundTrip) {
  const int w = 45, h = 23;
  struct Kind {
    int bits;
    bool grey;
  } kinds[] = {{1, false}, {8, true}, {8, false}, {24, false}};
  const std::string path = File("own.pdf");
  ASSERT_EQ(PdfBegin(engine_, path), 1);
  std::vector<std::unique_ptr<TCRaster>> rasters;
  for (const Kind& k : kinds) {
    auto r = TCRaster::CreateBlank(engine_, w, h, k.bits, 150, 255, k.grey);
    if (k.bits == 8 && !k.grey)
      for (int i = 0; i < 256; ++i) r->GetPalette()[i] = RGBQUAD{BYTE(i), BYTE(255 - i), 7, 0};
    r->FInfo->RebuildPalette();
    std::vector<uint8_t> row(static_cast<size_t>(r->GetRowBytes()));
    for (int y = 0; y < h; ++y) {
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 + y * 11);
      r->StoreRowFrom(row.data(), r->GetRowBytes(), 0, y, kCompNone);
    }
    ASSERT_EQ(r->PdfAddPage(false), 1);
    rasters.push_back(std::move(r));
  }
  ASSERT_EQ(PdfEnd(engine_), 1);
  ASSERT_EQ(Open(path), 4);
  for (size_t k = 0; k < std::size(kinds); ++k) {
    ASSERT_GE(list_->LoadPage(static_cast<int32_t>(k)), 0) << k;
    EXPECT_EQ(list_->PageWidth, w);
    EXPECT_EQ(list_->PageHeight, h);
    EXPECT_NEAR(list_->PageScale * 72, 150, 1e-6);
    const int bits = kinds[k].bits;
    EXPECT_EQ(list_->PageBits, bits);
    EXPECT_EQ(list_->HasPalette, bits == 8 && !kinds[k].grey);
    TCRaster& r = *rasters[k];
    const size_t n = static_cast<size_t>((w * bits + 7) / 8);
    for (int y = 0; y < h; ++y) {
      ASSERT_TRUE(r.LoadRow(y));
      std::vector<uint8_t> expect(r.FRowBuffer.begin(), r.FRowBuffer.begin() + n);
      if (bits == 24) SwapRedBlue(expect.data(), expect.data(), w);
      if (bits == 1 && (w & 7)) expect.back() &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
      std::vector<uint8_t> got(list_->PagePixels.begin() + y * n,
                               list_->PagePixels.begin() + (y + 1) * n);
      if (bits == 1 && (w & 7)) got.back() &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
      ASSERT_EQ(got, expect) << "page " << k << " row " << y;
    }
    if (list_->HasPalette) {
      EXPECT_EQ(list_->PagePalette[4 * 9 + 2], 7);        // red
      EXPECT_EQ(list_->PagePalette[4 * 9 + 1], 255 - 9);  // green
      EXPECT_EQ(list_->PagePalette[4 * 9], 9);            // blue
    }
  }
  EXPECT_LT(list_->LoadPage(4), 0);
  EXPECT_LT(list_->LoadPage(-1), 0);
}

// Refused files: the message goes through the engine's sink, which shows
// nothing in silent mode and a box otherwise.
TEST_F(PdfReaderTest, EncryptedAndObjectStreamFilesAreRefused) {
  RecordingHost host;
  engine_.SetHost(&host);
  TPdfBuilder enc;
  enc.Pages({3});
  enc.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>");
  enc.Stream(4, "", "");
  enc.Save(File("enc.pdf"), "/Encrypt << /Filter /Standard >> ");
  TPdfBuilder objstm;
  objstm.Pages({3});
  objstm.Stream(5, "/Type /ObjStm /N 1 /First 4", "3 0 ");
  objstm.Save(File("objstm.pdf"));
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {{"enc.pdf", "PDF Encrypt Error"}, {"objstm.pdf", "PDF Object Stream Error"}};
  for (const Case& c : cases) {
    engine_.SilentMessages = true;
    EXPECT_LT(Open(File(c.file)), 0) << c.file;
    EXPECT_EQ(engine_.LastMessageText, c.message);
    EXPECT_TRUE(host.shown.empty());
    engine_.SilentMessages = false;
    EXPECT_LT(Open(File(c.file)), 0);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], c.message);
    host.shown.clear();
  }
  engine_.SilentMessages = true;
  EXPECT_LT(Open(File("missing.pdf")), 0);
  EXPECT_EQ(engine_.LastMessageText, "PDF Read Error");
  engine_.SetHost(nullptr);
}

// Page trees: intermediate nodes in document order with inheritance, a
// tree that refers back to its root, a lying /Count, a later definition.
TEST_F(PdfReaderTest, PageTrees) {
  {
    TPdfBuilder b;
    b.Pages({3, 6}, "/MediaBox [0 0 30 20]", 3);
    b.Object(3,
             "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 /MediaBox [0 0 10 10] >>");
    b.Object(4, "<< /Type /Page /Parent 3 0 R /Contents 9 0 R >>");
    b.Object(5, "<< /Type /Page /Parent 3 0 R /Contents 9 0 R /MediaBox [0 0 11 12] >>");
    b.Object(6, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>");
    b.Stream(9, "", "");
    // An incremental update redefines page 6 with its own box.
    b.Object(6, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R /MediaBox [0 0 40 8] >>");
    b.Save(File("tree.pdf"));
    ASSERT_EQ(Open(File("tree.pdf")), 3);
    const double sizes[3][2] = {{10, 10}, {11, 12}, {40, 8}};
    for (int i = 0; i < 3; ++i) {
      ASSERT_GE(list_->LoadPage(i), 0) << i;
      // A page without images: white, 1 bit, 72 dpi, the box's size.
      EXPECT_EQ(list_->PageWidth, sizes[i][0]) << i;
      EXPECT_EQ(list_->PageHeight, sizes[i][1]) << i;
      EXPECT_EQ(list_->PageBits, 1);
      EXPECT_DOUBLE_EQ(list_->PageScale, 1.0);
      EXPECT_EQ(Bit(0, 0), 1);
    }
  }
  {
    // Node 3 lists the root as its kid: the walk ends, the page is kept.
    TPdfBuilder b;
    b.Pages({3, 4}, "/MediaBox [0 0 5 5]");
    b.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 3 0 R] /Count 1 >>");
    b.Object(4, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>");
    b.Stream(9, "", "");
    b.Save(File("loop.pdf"));
    EXPECT_EQ(Open(File("loop.pdf")), 1);
    EXPECT_GE(list_->LoadPage(0), 0);
  }
  {
    // Each node its own parent, with a huge count: inheritance ends too.
    TPdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Object(2, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 2000000000 >>");
    b.Object(4, "<< /Type /Page /Parent 4 0 R /Contents 9 0 R >>");
    b.Stream(9, "", "");
    b.Save(File("self.pdf"));
    EXPECT_EQ(Open(File("self.pdf")), 1);
    EXPECT_LT(list_->LoadPage(0), 0);  // no MediaBox anywhere
  }
  struct Broken {
    const char* name;
    const char* root;
  } broken[] = {{"nokids.pdf", "<< /Type /Pages /Count 1 >>"},
                {"nocount.pdf", "<< /Type /Pages /Kids [3 0 R] >>"},
                {"zero.pdf", "<< /Type /Pages /Kids [3 0 R] /Count 0 >>"}};
  for (const Broken& c : broken) {
    TPdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Object(2, c.root);
    b.Object(3, "<< /Type /Page /MediaBox [0 0 5 5] /Contents 9 0 R >>");
    b.Save(File(c.name));
    EXPECT_LT(Open(File(c.name)), 0) << c.name;
  }
  TPdfBuilder none;
  none.Object(1, "<< /Type /Pages >>");
  none.Save(File("nocat.pdf"));
  EXPECT_LT(Open(File("nocat.pdf")), 0);
}

// A G4 image of w x h with one black square, as CCITT data.
std::string G4Image(int w, int h, bool inverted) {
  std::vector<uint8_t> rows(static_cast<size_t>((w + 7) / 8) * h, 255);
  for (int y = 2; y < 6; ++y)
    for (int x = 3; x < 9; ++x) rows[y * ((w + 7) / 8) + x / 8] &= ~(0x80 >> (x % 8));
  if (inverted) InvertBytes(rows.data(), static_cast<int>(rows.size()));
  std::vector<uint8_t> out;
  CCITTEncodeStripG4(rows.data(), static_cast<size_t>((w + 7) / 8), w, h, out);
  return std::string(out.begin(), out.end());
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
    if (!c.image_dict.empty()) b.Stream(5, c.image_dict, c.data);
    const std::string path = b.Save(File(std::string(c.name) + ".pdf"));
    ASSERT_EQ(Open(path), 1) << c.name;
    ASSERT_GE(list_->LoadPage(0), 0) << c.name;
    ASSERT_EQ(list_->PageWidth, c.expect_w) << c.name;
    ASSERT_EQ(list_->PageHeight, c.expect_h) << c.name;
    EXPECT_NEAR(list_->PageScale * 72, c.expect_dpi, 1e-6) << c.name;
    for (auto [x, y] : c.black) EXPECT_EQ(Bit(x, y), 0) << c.name << " " << x << "," << y;
    for (auto [x, y] : c.white) EXPECT_EQ(Bit(x, y), 1) << c.name << " " << x << "," << y;
    if (std::string(c.name) == "inline") {
      ASSERT_EQ(list_->PageBits, 8);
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

// Hostile input: lengths and offsets beyond the file, a corrupt Flate
// stream, sizes beyond any page; each ends without reading outside the
// data and without an exception.
TEST_F(PdfReaderTest, DamagedInputIsContained) {
  const std::string gray =
      "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8 ";
  struct Case {
    const char* name;
    std::string image;  // the image object (5) as written
    bool page_loads;
  } cases[] = {
      {"flate",
       "<< " + gray +
           "/Width 4 /Height 4 /Filter /FlateDecode /Length 6 >>\nstream\nxx\x01\x02zz\nendstream",
       true},
      {"length", "<< " + gray + "/Width 4 /Height 4 /Length 999999 >>\nstream\nabcd\nendstream",
       true},
      {"huge",
       "<< " + gray + "/Width 2000000000 /Height 2000000000 /Length 4 >>\nstream\nabcd\nendstream",
       true},
      {"bomb",
       "<< " + gray + "/Width 4 /Height 4 /Filter /FlateDecode /Length " +
           std::to_string(Deflate(std::string(1 << 20, '\0')).size()) + " >>\nstream\n" +
           Deflate(std::string(1 << 20, '\0')) + "\nendstream",
       true},
  };
  for (const Case& c : cases) {
    TPdfBuilder b;
    b.Pages({3});
    b.Object(3,
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 4 4] /Resources << /XObject << /Im1 5 0 "
             "R >> >> /Contents 4 0 R >>");
    b.Stream(4, "", "q 4 0 0 4 0 0 cm /Im1 Do Q");
    b.Body += "5 0 obj\n" + c.image + "\nendobj\n";
    const std::string path = b.Save(File(std::string(c.name) + ".pdf"));
    ASSERT_EQ(Open(path), 1) << c.name;
    EXPECT_EQ(list_->LoadPage(0) >= 0, c.page_loads) << c.name;
  }
  // A page of absurd size is refused.
  TPdfBuilder b;
  b.Pages({3});
  b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9e8 9e8] /Contents 4 0 R >>");
  b.Stream(4, "", "");
  ASSERT_EQ(Open(b.Save(File("big.pdf"))), 1);
  EXPECT_LT(list_->LoadPage(0), 0);
}

// ---------------------------------------------------------------------------
// Peers: PDFs of img2pdf, tiff2pdf and Ghostscript load with the pixels of
// their source images.

// A PGM/PBM pattern written by hand; returns the pixels (grey bytes).
std::vector<uint8_t> WritePattern(const std::string& path, int w, int h, bool bilevel) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[y * w + x] = bilevel ? (((x / 4 + y / 3) % 3 == 0 || x == y) ? 0 : 255)
                              : static_cast<uint8_t>((x * 9 + y * 5) % 256);
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << w << " " << h << "\n255\n";
  out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
  return px;
}

TEST_F(PdfReaderTest, PeerFilesLoadWithTheirPixels) {
  if (!ToolOnPath("convert") || !ToolOnPath("tiffcp"))
    GTEST_SKIP() << "ImageMagick or libtiff tools missing";
  const int w = 64, h = 40;
  const std::vector<uint8_t> bilevel = WritePattern(File("bw.pgm"), w, h, true);
  const std::vector<uint8_t> grey = WritePattern(File("grey.pgm"), w, h, false);
  ASSERT_EQ(RunQuiet("convert '" + File("bw.pgm") +
                     "' -density 200 -units PixelsPerInch -monochrome -compress Group4 '" +
                     File("g4.tif") + "'"),
            0);
  ASSERT_EQ(RunQuiet("convert '" + File("grey.pgm") +
                     "' -density 100 -units PixelsPerInch -depth 8 -compress none '" +
                     File("raw.tif") + "'"),
            0);
  ASSERT_EQ(RunQuiet("tiffcp -c lzw '" + File("raw.tif") + "' '" + File("lzw.tif") + "'"), 0);
  ASSERT_EQ(RunQuiet("tiffcp -c jpeg:95 '" + File("raw.tif") + "' '" + File("jpeg.tif") + "'"), 0);
  ASSERT_EQ(RunQuiet("convert '" + File("grey.pgm") + "' -density 100 -units PixelsPerInch '" +
                     File("grey.png") + "'"),
            0);

  struct Case {
    const char* name;
    const char* tool;
    std::string command;
    const std::vector<uint8_t>* pixels;
    int tolerance;  // JPEG is lossy
  };
  const std::vector<Case> cases = {
      {"tiff2pdf-g4", "tiff2pdf", "tiff2pdf -o '" + File("t-g4.pdf") + "' '" + File("g4.tif") + "'",
       &bilevel, 0},
      {"tiff2pdf-lzw", "tiff2pdf",
       "tiff2pdf -o '" + File("t-lzw.pdf") + "' '" + File("lzw.tif") + "'", &grey, 0},
      {"tiff2pdf-jpeg", "tiff2pdf",
       "tiff2pdf -o '" + File("t-jpeg.pdf") + "' '" + File("jpeg.tif") + "'", &grey, 12},
      {"img2pdf", "img2pdf", "img2pdf -o '" + File("i.pdf") + "' '" + File("grey.png") + "'", &grey,
       0},
      {"img2pdf-g4", "img2pdf", "img2pdf -o '" + File("i-g4.pdf") + "' '" + File("g4.tif") + "'",
       &bilevel, 0},
      {"gs", "gs", "", &grey, 12},
  };
  const std::string pdf_of[] = {"t-g4.pdf", "t-lzw.pdf", "t-jpeg.pdf",
                                "i.pdf",    "i-g4.pdf",  "gs.pdf"};
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    if (!ToolOnPath(c.tool)) continue;
    if (std::string(c.tool) == "gs") {
      // Ghostscript prints a JPEG of the grey image onto a page of its size.
      ASSERT_EQ(
          RunQuiet("convert '" + File("grey.pgm") + "' -quality 98 '" + File("grey.jpg") + "'"), 0);
      const std::string cmd =
          "gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -dDEVICEWIDTHPOINTS=" + std::to_string(w) +
          " -dDEVICEHEIGHTPOINTS=" + std::to_string(h) +
          " -dFIXEDMEDIA -dAutoFilterGrayImages=false -dGrayImageFilter=/FlateEncode"
          " -dDownsampleGrayImages=false --permit-file-read='" +
          File("grey.jpg") + "' -o '" + File("gs.pdf") + "' -c '/Image (" + File("grey.jpg") +
          ") def' -f " + "'" + File("place.ps") + "'";
      std::ofstream ps(File("place.ps"));
      ps << "/DeviceGray setcolorspace " << w << " " << h << " scale\n"
         << "<< /ImageType 1 /Width " << w << " /Height " << h
         << " /BitsPerComponent 8 /Decode [0 1] /ImageMatrix [" << w << " 0 0 -" << h << " 0 " << h
         << "] /DataSource Image (r) file /DCTDecode filter >> image showpage\n";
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

// The fuzz entry over the corpus beside this file.
extern "C" int PDFstream1_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(PdfReaderFuzz, CorpusRunsThroughTheFuzzEntry) {
  const fs::path folder = test_support::CorpusFolder(
      "MERO_RASTER_CORPUS", "pdf", fs::path(__FILE__).parent_path() / "corpus" / "pdf");
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  const size_t files = test_support::ForEachCorpusFile(
      folder, [](const fs::path&, const uint8_t* data, size_t size) {
        PDFstream1_fuzz_FuzzOne(data, size);
      });
  EXPECT_GT(files, 0u);
}

}  // namespace
