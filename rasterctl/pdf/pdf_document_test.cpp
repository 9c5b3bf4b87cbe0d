#include "rasterctl/pdf/pdf_document.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/pdf/pdf_test_support.h"
#include "rasterctl/pdf/pdf_writer.h"
#include "rasterctl/pixels/row_conversions.h"

namespace fs = std::filesystem;

namespace {

using namespace pdf_test;

// Refused files: the message goes through the engine's sink, which shows
// nothing in silent mode and a box otherwise. The file reader then has no
// page to decode: an unknown raster format, not a stop asked for.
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

    engine_.SilentMessages = true;
    TRaster reader(File(c.file), 0, engine_, &OpenPdfDocument);
    ASSERT_EQ(reader.Status(), 1) << c.file;
    const uint8_t* base = reader.MapForDecode();
    const uint8_t* source = nullptr;
    EXPECT_FALSE(reader.BeginDecode(base, source, 0, 0)) << c.file;
    reader.UnmapForDecode(base);
    EXPECT_EQ(reader.DecodeStatus(), kRasterUnknownFormat) << c.file;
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
    // A page or an intermediate node listed twice in its parent's kids is
    // counted twice, as poppler counts it; only references back to an
    // ancestor are dropped.
    struct Repeated {
      const char* name;
      std::vector<int> kids;
    } repeated[] = {{"page_twice.pdf", {4, 4}}, {"node_twice.pdf", {3, 3}}};
    for (const Repeated& c : repeated) {
      TPdfBuilder b;
      b.Pages(c.kids, "/MediaBox [0 0 5 5]");
      b.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 2 0 R] /Count 1 >>");
      b.Object(4, "<< /Type /Page /Parent 2 0 R /Contents 9 0 R >>");
      b.Stream(9, "", "");
      b.Save(File(c.name));
      EXPECT_EQ(Open(File(c.name)), 2) << c.name;
      EXPECT_GE(list_->LoadPage(1), 0) << c.name;
      if (test_support::ToolOnPath("pdfinfo")) {
        std::istringstream info(test_support::PeerToolOutput("pdfinfo", {File(c.name)}));
        std::string pages;
        for (std::string line; std::getline(info, line);)
          if (line.rfind("Pages:", 0) == 0) pages = line.substr(line.find_first_not_of(" ", 6));
        EXPECT_EQ(pages, "2") << c.name;
      }
    }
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

// The fuzz entry over the corpus beside this file (files of peer tools and
// hand-made damaged files).
extern "C" int pdf_document_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(PdfReaderFuzz, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("pdf", __FILE__), pdf_document_fuzz_FuzzOne);
}

}  // namespace
