/*
 * Checks the PDF page writer from the bytes it lays down to the pixels that other programs draw
 * from them. RasterOf and PatternRows supply in-memory pages; a document then runs from PdfBegin
 * through PdfAddPage or PdfAddStoredG4Page to PdfEnd, with the engine holding the open document in
 * between, while WritePdf does a whole one-page document in one call. Small pages are compared
 * byte for byte with text built by ExpectedDocument, PageObject and ContentObjects. Larger ones go
 * through qpdf, pdfimages or pdftoppm, whose PNM output ReadPnm loads, or through the engine's own
 * PDF reader. Tests that rest wholly on outside tools return early when RequireTools says no.
 */
#include "rasterctl/writers/pdf_pages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/fax_page_test_support.h"
#include "platform/win/numeric_locale_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pdf/pdf_test_support.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/pdf_pages_test_support.h"

namespace {

using pdf_test::PdfReaderTest;
using test_support::ReadText;
using test_support::RequireTools;
using test_support::RunPeerTool;
using test_support::RunPeerToolInto;

// A raster of the given rows (DIB layout: 1 bit with 1 = white, palette
// indices, or blue, green, red), rows top first.
std::unique_ptr<TCRaster> RasterOf(TRasterEngine& engine, int32_t width, int32_t height,
                                   int32_t bits, int32_t dpi,
                                   const std::vector<std::vector<uint8_t>>& rows,
                                   const RGBQUAD* palette = nullptr, bool grey = false) {
  // The fifth argument, 255, is the fill that rows missing from the list rely on: an empty list
  // leaves the blank page as CreateBlank made it, which the bilevel tests take as white.
  auto r = TCRaster::CreateBlank(engine, width, height, bits, dpi, 255, grey);
  EXPECT_EQ(r->FStatus, 2);
  // The palette must hold 256 entries whatever number of them the page uses, since the copy takes
  // them all. RebuildPalette comes after the copy, so that it works from the new colours.
  if (palette) {
    std::memcpy(r->GetPalette(), palette, 256 * sizeof(RGBQUAD));
    r->FInfo->RebuildPalette();
  }
  std::vector<uint8_t> row(static_cast<size_t>(r->GetRowBytes()), 255);
  for (int32_t y = 0; y < height && y < static_cast<int32_t>(rows.size()); ++y) {
    // Refilled for each row, so that a row shorter than the raster's ends in 255 bytes and not in
    // the tail of the row before. The copy below is cut to the smaller of the two sizes, so a row
    // that is too long cannot overrun the buffer.
    std::fill(row.begin(), row.end(), 255);
    std::memcpy(row.data(), rows[static_cast<size_t>(y)].data(),
                std::min(row.size(), rows[static_cast<size_t>(y)].size()));
    r->StoreRowFrom(row.data(), r->GetRowBytes(), 0, y, kCompNone);
  }
  return r;
}

// The bytes of a document as the writer lays it out: the objects in the
// order given (number, text), then the page tree, the table and the
// trailer, with the offsets counted here.
std::string ExpectedDocument(const std::vector<std::pair<int, std::string>>& objects,
                             const std::string& page_tree, int size) {
  std::string doc = "%PDF-1.3\n";
  // Indexed by object number. The size passed in is the highest number plus one, as in the PDF
  // trailer, so a one-page document with objects 1 to 8 has size 9. A number left out of the list
  // would keep offset 0 in the table.
  std::vector<size_t> offsets(static_cast<size_t>(size) + 1, 0);
  for (const auto& [number, text] : objects) {
    offsets[static_cast<size_t>(number)] = doc.size();
    doc += text;
  }
  // The page tree has number 3 but stands behind the pages, so file order and number order differ.
  // The table below goes by number and picks the offset up from here.
  offsets[3] = doc.size();
  doc += page_tree;
  const size_t xref = doc.size();
  doc += "xref\r\n0 " + std::to_string(size) + "\r\n0000000000 65535 f\r\n";
  for (int i = 1; i < size; ++i) {
    char line[32];
    // Ten digits, a space, five digits, a space, the letter and CR LF make the 20 bytes that the
    // PDF format fixes for an entry, so a reader can find entry i by multiplying.
    std::snprintf(line, sizeof line, "%.10zu 00000 n\r\n", offsets[static_cast<size_t>(i)]);
    doc += line;
  }
  doc += "trailer\n<<\n/Size " + std::to_string(size) + "\n/Root 2 0 R\n/Info 1 0 R\n>>\n";
  doc += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return doc;
}

// Objects 1 and 2 are the same in each expected document, and the trailer names them as Info and
// Root. The producer string is part of the byte comparison, so a change in the writer must be made
// here too.
const char kInfo[] = "1 0 obj <<\n/Producer (QK Brisel)\n>> endobj\n";
const char kCatalog[] = "2 0 obj <<\n/Type /Catalog\n/Pages 3 0 R\n>> endobj\n";

// The page whose first object is n owns the five numbers n to n + 4: page, image, content, image
// length, content length. Pages start at 4, 9, 14 and so on, and n / 5 + 1 turns that into the
// image name: 4 gives Im1, 9 gives Im2.
std::string PageObject(int n, const char* box) {
  return std::to_string(n) + " 0 obj <<\n/Type /Page\n/MediaBox [0 0 " + box +
         "]\n/Parent 3 0 R\n/Resources <<\n/ProcSet [/PDF /ImageB]\n/XObject << /Im" +
         std::to_string(n / 5 + 1) + " " + std::to_string(n + 1) + " 0 R >>\n>>\n/Contents " +
         std::to_string(n + 2) + " 0 R\n>> endobj\n";
}

// Returns the three objects after the image in one string. Both lengths are objects of their own,
// n + 3 for the image data and n + 4 for the content. With "16.00000" and "2.00000" on page 4 the
// content is 40 bytes long, and object 8 must say so.
std::string ContentObjects(int n, const char* w, const char* h, int image_length) {
  const std::string content = std::string("q\n") + w + " 0 0 " + h + " 0 0 cm\n/Im" +
                              std::to_string(n / 5 + 1) + " Do\nQ\n";
  return std::to_string(n + 2) + " 0 obj <<\n/Length " + std::to_string(n + 4) +
         " 0 R\n>>\nstream\r\n" + content + "endstream\nendobj\n" + std::to_string(n + 3) +
         " 0 obj\n" + std::to_string(image_length) + "\nendobj\n" + std::to_string(n + 4) +
         " 0 obj\n" + std::to_string(content.size()) + "\nendobj\n";
}

using PdfWriterTest = TPdfPagesTest;

// A white 16 x 2 bilevel page at resolution 0: one point per pixel, two
// vertical-mode codes (bit 1 each) and the end-of-facsimile block.
TEST_F(PdfWriterTest, BilevelPageBytesAreExact) {
  auto r = RasterOf(engine_, 16, 2, 1, 0, {});
  const std::string path = File("white.pdf");
  ASSERT_EQ(WritePdf(*r, path, false), 1);

  // The bits are 11 for the two rows, then 000000000001 twice for the end of the block, 26 in all,
  // filled up with zeros to 32: C0 04 00 40. The length is given because the data holds a zero
  // byte, at which a plain C string would end.
  const std::string image_data("\xC0\x04\x00\x40", 4);
  const std::string image =
      "5 0 obj <<\n/Type /XObject\n/Subtype /Image\n/Name /Im1\n/Length 7 0 R\n/Width 16\n"
      "/Height 2\n/BitsPerComponent 1\n/ColorSpace /DeviceGray\n/Filter /CCITTFaxDecode\n"
      "/DecodeParms <<\n/K -1 /Columns 16 /Rows 2\n>>\n>>\nstream\r\n" +
      image_data + "\nendstream\nendobj\n";
  const std::string rest = ContentObjects(4, "16.00000", "2.00000", 4);
  // The length objects follow the content object; offsets of 6, 7, 8.
  std::vector<std::pair<int, std::string>> objects = {
      {1, kInfo}, {2, kCatalog}, {4, PageObject(4, "16.00000 2.00000")}, {5, image}};
  // ContentObjects returns objects 6, 7 and 8 joined together, but ExpectedDocument notes one
  // offset for each pair it gets, so the string is cut where 7 and 8 begin.
  const size_t seven = rest.find("7 0 obj\n");
  const size_t eight = rest.find("8 0 obj\n");
  objects.push_back({6, rest.substr(0, seven)});
  objects.push_back({7, rest.substr(seven, eight - seven)});
  objects.push_back({8, rest.substr(eight)});
  const std::string expect = ExpectedDocument(
      objects, "3 0 obj <<\n/Type /Pages\n/Kids [\n4 0 R\n]\n/Count 1\n>> endobj\n", 9);
  EXPECT_EQ(ReadText(path), expect);
}

// A 2 x 1 page of palette indices 0 and 1 (red, blue; the rest black): the
// indexed colour space with 256 colours and one PackBits literal run.
TEST_F(PdfWriterTest, PalettePageBytesAreExact) {
  RGBQUAD palette[256] = {};
  // RGBQUAD lists blue, green, red, so this is red and the next is blue. In the document they
  // appear as ff0000 and 0000ff, which shows that the writer turns the order round.
  palette[0] = RGBQUAD{0, 0, 255, 0};
  palette[1] = RGBQUAD{255, 0, 0, 0};
  auto r = RasterOf(engine_, 2, 1, 8, 72, {{0, 1}}, palette);
  const std::string path = File("palette.pdf");
  ASSERT_EQ(WritePdf(*r, path, false), 1);

  std::string colours = "ff0000 0000ff ";
  for (int i = 2; i < 256; ++i) colours += "000000 ";
  // 01 announces two literal bytes, 00 and 01 are the pixels, and 80 ends the run-length data. The
  // zero byte again calls for an explicit length.
  const std::string image_data("\x01\x00\x01\x80", 4);
  const std::string image =
      "5 0 obj <<\n/Type /XObject\n/Subtype /Image\n/Name /Im1\n/Length 7 0 R\n/Width 2\n"
      "/Height 1\n/BitsPerComponent 8\n/ColorSpace [ /Indexed /DeviceRGB 255 <\n" +
      colours +
      "\n> ]\n/Filter /RunLengthDecode\n/DecodeParms <<\n/Columns 2 /Rows 1\n>>\n>>\n"
      "stream\r\n" +
      image_data + "\nendstream\nendobj\n";
  const std::string rest = ContentObjects(4, "2.00000", "1.00000", 4);
  std::vector<std::pair<int, std::string>> objects = {
      {1, kInfo}, {2, kCatalog}, {4, PageObject(4, "2.00000 1.00000")}, {5, image}};
  const size_t seven = rest.find("7 0 obj\n");
  const size_t eight = rest.find("8 0 obj\n");
  objects.push_back({6, rest.substr(0, seven)});
  objects.push_back({7, rest.substr(seven, eight - seven)});
  objects.push_back({8, rest.substr(eight)});
  EXPECT_EQ(ReadText(path),
            ExpectedDocument(
                objects, "3 0 obj <<\n/Type /Pages\n/Kids [\n4 0 R\n]\n/Count 1\n>> endobj\n", 9));
}

TEST_F(PdfWriterTest, A4PageAndSecondPageNumbers) {
  const std::string path = File("two.pdf");
  ASSERT_EQ(PdfBegin(engine_, path), 1);
  // 2480 pixels at 300 dpi are 2480 * 72 / 300 = 595.2 points, and 3508 are 841.92, the box looked
  // for below.
  auto a4 = RasterOf(engine_, 2480, 3508, 1, 300, {});
  ASSERT_EQ(PdfAddPage(*a4, false), 1);
  auto small = RasterOf(engine_, 8, 8, 1, 0, {});
  ASSERT_EQ(PdfAddPage(*small, false), 1);
  ASSERT_EQ(PdfEnd(engine_), 1);
  EXPECT_FALSE(PdfIsOpen(engine_));
  const std::string text = ReadText(path);
  EXPECT_NE(text.find("/MediaBox [0 0 595.20000 841.92000]"), std::string::npos);
  // The second page takes objects 9 to 13, so its image is 10, its content 11, and the size
  // becomes 14.
  EXPECT_NE(text.find("9 0 obj <<\n/Type /Page\n"), std::string::npos);
  EXPECT_NE(text.find("/XObject << /Im2 10 0 R >>\n>>\n/Contents 11 0 R\n"), std::string::npos);
  EXPECT_NE(text.find("/Kids [\n4 0 R\n9 0 R\n]\n/Count 2\n"), std::string::npos);
  EXPECT_NE(text.find("/Size 14\n"), std::string::npos);
  // startxref points at the table, every entry is 20 bytes and names the
  // offset of its object.
  const size_t sx = text.rfind("startxref\n");
  ASSERT_NE(sx, std::string::npos);
  // The number starts 10 characters on, behind "startxref" and its line end, and stoul stops at
  // the next line end.
  const size_t xref = std::stoul(text.substr(sx + 10));
  ASSERT_EQ(text.compare(xref, 6, "xref\r\n"), 0);
  const size_t entries = text.find("0000000000 65535 f\r\n", xref);
  ASSERT_NE(entries, std::string::npos);
  for (int i = 1; i < 14; ++i) {
    // Entry 0 is the free one found above, so entry i lies 20 * i bytes further. The leading zeros
    // of the offset do no harm, as stoul reads base 10 by default.
    const std::string line = text.substr(entries + 20 * static_cast<size_t>(i), 20);
    ASSERT_EQ(line.substr(10), " 00000 n\r\n") << i;
    const size_t at = std::stoul(line.substr(0, 10));
    // Compares the digits of the number plus the six characters of " 0 obj", so an offset that is
    // off by even one byte fails.
    EXPECT_EQ(text.compare(at, std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0)
        << "object " << i;
  }
}

TEST_F(PdfWriterTest, FailuresGiveTheirStatus) {
  auto r = RasterOf(engine_, 8, 8, 1, 0, {});
  // No open document.
  EXPECT_EQ(PdfAddPage(*r, false), kRasterSaveFailed);
  EXPECT_EQ(PdfEnd(engine_), kRasterSaveFailed);
  // A folder that does not exist.
  EXPECT_EQ(WritePdf(*r, File("none/x.pdf"), false), kRasterWriteProtected);
  // The failed WritePdf must not leave its document open on the engine, or the PdfBegin that
  // follows would be refused.
  EXPECT_FALSE(PdfIsOpen(engine_));
  // One document at a time.
  ASSERT_EQ(PdfBegin(engine_, File("a.pdf")), 1);
  EXPECT_EQ(PdfBegin(engine_, File("b.pdf")), kRasterSaveFailed);
  // The refused second PdfBegin leaves a.pdf open. Aborting frees the engine for the WritePdf
  // below, and only then does the check for a missing file mean anything.
  PdfAbort(engine_);
  struct stat st;
  EXPECT_NE(stat(File("a.pdf").c_str(), &st), 0) << "an aborted document leaves no file";
  // A page that cannot be written keeps the old file as it was.
  const std::string old_path = File("old.pdf");
  { std::ofstream(old_path) << "old"; }
  auto unread = TCRaster::CreateBlank(engine_, 8, 8, 1, 0, 255);
  // Status 2 is what a raster made in memory has; 1 stands for an opened file whose rows are still
  // to be read. Setting it by hand gives a page that the writer has to refuse.
  unread->FStatus = 1;  // rows not read
  EXPECT_EQ(WritePdf(*unread, old_path, false), kRasterSaveFailed);
  EXPECT_EQ(ReadText(old_path), "old");
}

// More than 10000 pages: the offset table grows with the document.
TEST_F(PdfWriterTest, MoreThanTenThousandPages) {
  const std::string path = File("many.pdf");
  ASSERT_EQ(PdfBegin(engine_, path), 1);
  // One raster of a single pixel serves for all pages, since PdfAddPage only needs it during the
  // call and the test is about the number of objects.
  auto r = RasterOf(engine_, 1, 1, 1, 0, {});
  constexpr int kPages = 10002;
  for (int i = 0; i < kPages; ++i) ASSERT_EQ(PdfAddPage(*r, false), 1) << i;
  ASSERT_EQ(PdfEnd(engine_), 1);
  const std::string text = ReadText(path);
  EXPECT_NE(text.find("/Count 10002\n"), std::string::npos);
  // Three fixed objects, entry 0 and five objects per page: 4 + 5 * 10002 = 50014. The last page
  // begins at 4 + 5 * 10001 = 50009.
  EXPECT_NE(text.find("/Size " + std::to_string(4 + 5 * kPages) + "\n"), std::string::npos);
  EXPECT_NE(text.find("\n50009 0 R\n"), std::string::npos);  // the last kid
  // Without qpdf the test still counts, as the text checks above need no tool.
  if (RequireTools({"qpdf"})) {
    EXPECT_EQ(RunPeerTool("qpdf", {"--check", path}, File("q.txt")), 0) << ReadText(File("q.txt"));
  }
}

// ---------------------------------------------------------------------------
// Peers: qpdf checks the structure, pdfimages names filter and size,
// pdftoppm renders the same pixels.

struct TPeerPage {
  // Used in failure messages only. The order of the table is the order of the pages in the
  // document, so its index plus one is the page number given to the tools.
  const char* Name;
  int32_t Bits;
  bool Grey;  // identity grey palette
  bool Jpeg;
  const char* Encoding;  // pdfimages "enc" column
  const char* Colour;    // pdfimages "color" column
};

// A pattern page of w x h pixels in the DIB layout of its bit count.
std::vector<std::vector<uint8_t>> PatternRows(int32_t w, int32_t h, int32_t bits) {
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t y = 0; y < h; ++y) {
    std::vector<uint8_t> row;
    if (bits == 1) {
      // Starts all white, and black pixels clear their bit, highest bit first. For 61 pixels the
      // row has 8 bytes, and the 3 bits past the edge stay 1.
      row.assign(static_cast<size_t>(w + 7) / 8, 255);
      for (int32_t x = 0; x < w; ++x)
        if ((x / 3 + y / 5) % 3 == 0 || x == y)
          row[static_cast<size_t>(x / 8)] &= ~(0x80 >> (x % 8));
    } else if (bits == 8) {
      // The right half is then overwritten with the row number: at width 61, pixels 30 to 60 form
      // a run of 31 equal bytes, while the left half has neighbours that differ and so goes out as
      // literals.
      for (int32_t x = 0; x < w; ++x) row.push_back(static_cast<uint8_t>((x * 7 + y * 3) % 256));
      // long runs too, for the repeat codes
      for (int32_t x = w / 2; x < w; ++x) row[static_cast<size_t>(x)] = static_cast<uint8_t>(y);
    } else {
      // Any depth other than 1 or 8 lands here and is laid out as 24 bits. The products wrap at
      // 256, so x = 60 gives blue 300 - 256 = 44; the three channels follow different rules, so a
      // swap of two would show.
      for (int32_t x = 0; x < w; ++x) {
        row.push_back(static_cast<uint8_t>(x * 5));                  // blue
        row.push_back(static_cast<uint8_t>(y * 9));                  // green
        row.push_back(static_cast<uint8_t>(x + y > 40 ? 200 : 10));  // red
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Reads a binary PNM (P5 or P6) file: width, height and samples.
bool ReadPnm(const std::string& path, int& w, int& h, int& channels, std::vector<uint8_t>& px) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Only 8-bit samples are taken, because the callers index the buffer with one byte per sample.
  if (!in || (magic != "P5" && magic != "P6") || maxval != 255) return false;
  // Exactly one whitespace character separates the maximum value from the samples. Left unread, it
  // would shift each sample by one byte.
  in.get();
  channels = magic == "P5" ? 1 : 3;
  px.resize(static_cast<size_t>(w) * h * channels);
  in.read(reinterpret_cast<char*>(px.data()), static_cast<std::streamsize>(px.size()));
  // A file that ends early fails here instead of leaving zeros that would pass for black pixels.
  return static_cast<size_t>(in.gcount()) == px.size();
}

TEST_F(PdfWriterTest, PeersReadEveryPageKind) {
  if (!RequireTools({"qpdf", "pdfimages", "pdftoppm"})) return;
  const TPeerPage pages[] = {
      {"bilevel", 1, false, false, "ccitt", "gray"},
      {"grey", 8, true, false, "image", "gray"},
      {"palette", 8, false, false, "image", "index"},
      {"colour", 24, false, false, "image", "rgb"},
      {"grey-jpeg", 8, true, true, "jpeg", "gray"},
      {"colour-jpeg", 24, false, true, "jpeg", "rgb"},
  };
  // Blue falls while red rises and green rises at half the pace, so a mix-up of channels, or a
  // palette taken for grey, changes the pixels.
  RGBQUAD palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] =
        RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), static_cast<BYTE>(i), 0};
  const int32_t w = 61, h = 37;  // odd sizes: partial bytes and padding
  const std::string path = File("peer.pdf");
  ASSERT_EQ(PdfBegin(engine_, path), 1);
  for (const TPeerPage& p : pages) {
    // Only the palette page hands over colours. The grey pages pass none and rely on the grey flag
    // to give index v the grey v.
    auto r = RasterOf(engine_, w, h, p.Bits, 72, PatternRows(w, h, p.Bits),
                      p.Bits == 8 && !p.Grey ? palette : nullptr, p.Grey);
    ASSERT_EQ(PdfAddPage(*r, p.Jpeg), 1) << p.Name;
  }
  ASSERT_EQ(PdfEnd(engine_), 1);
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", path}, File("q.txt")), 0) << ReadText(File("q.txt"));

  ASSERT_EQ(RunPeerTool("pdfimages", {"-list", path}, File("list.txt")), 0);
  std::istringstream list(ReadText(File("list.txt")));
  std::string line;
  // The listing opens with the column names and a line of dashes; from the third line on there is
  // one line per image, in page order.
  std::getline(list, line);
  std::getline(list, line);  // header and rule
  for (const TPeerPage& p : pages) {
    ASSERT_TRUE(std::getline(list, line)) << p.Name;
    std::istringstream fields(line);
    // The fields are read by position, so the unused ones must stay in place for width, height,
    // color and enc to land in the right strings.
    std::string page, num, type, width, height, color, comp, bpc, enc;
    fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
    EXPECT_EQ(width, std::to_string(w)) << p.Name;
    EXPECT_EQ(height, std::to_string(h)) << p.Name;
    EXPECT_EQ(enc, p.Encoding) << p.Name;
    EXPECT_EQ(color, p.Colour) << p.Name;
  }

  for (size_t i = 0; i < std::size(pages); ++i) {
    const TPeerPage& p = pages[i];
    if (p.Jpeg) continue;  // lossy; the structure is what counts there
    const std::string n = std::to_string(i + 1);
    const std::string out = File("page" + n);
    // Decides both the -gray switch and the file ending, as pdftoppm writes .pgm with it and .ppm
    // without. -singlefile keeps the page number out of the name.
    const bool is_gray = p.Bits != 24 && (p.Bits == 1 || p.Grey);
    // Rendered four times as fine; the centre of each 4 x 4 block is the
    // pixel (poppler blends neighbours at one device pixel per image pixel).
    std::vector<std::string> args{"-r", "288", "-f", n, "-l", n, "-singlefile"};
    if (is_gray) args.push_back("-gray");
    args.insert(args.end(), {path, out});
    ASSERT_EQ(RunPeerTool("pdftoppm", args, File("ppm.txt")), 0) << ReadText(File("ppm.txt"));
    int pw = 0, ph = 0, ch = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(ReadPnm(out + (is_gray ? ".pgm" : ".ppm"), pw, ph, ch, px)) << p.Name;
    ASSERT_EQ(pw, 4 * w);
    ASSERT_EQ(ph, 4 * h);
    const auto rows = PatternRows(w, h, p.Bits);
    // Wrong samples are counted and reported once per page, so a broken page gives one message and
    // not thousands.
    int wrong = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const auto& row = rows[static_cast<size_t>(y)];
        uint8_t rgb[3];
        if (p.Bits == 1) {
          rgb[0] = rgb[1] = rgb[2] =
              (row[static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) ? 255 : 0;
        } else if (p.Bits == 8 && p.Grey) {
          rgb[0] = rgb[1] = rgb[2] = row[static_cast<size_t>(x)];
        } else if (p.Bits == 8) {
          const RGBQUAD& c = palette[row[static_cast<size_t>(x)]];
          rgb[0] = c.rgbRed, rgb[1] = c.rgbGreen, rgb[2] = c.rgbBlue;
        } else {
          // DIB rows hold blue first and PNM samples red first, so the three bytes are taken from
          // the back.
          rgb[0] = row[static_cast<size_t>(3 * x + 2)];
          rgb[1] = row[static_cast<size_t>(3 * x + 1)];
          rgb[2] = row[static_cast<size_t>(3 * x)];
        }
        // Row 4 * y + 2 and column 4 * x + 2 lie inside the block of pixel (x, y). At a width of
        // 244, pixel (0, 0) is read at index 2 * 244 + 2 = 490, times the number of channels.
        const uint8_t* got = &px[(static_cast<size_t>(4 * y + 2) * pw + 4 * x + 2) * ch];
        for (int c = 0; c < ch; ++c)
          if (got[c] != rgb[c]) ++wrong;
      }
    EXPECT_EQ(wrong, 0) << p.Name;
  }
}

// A G4 page that a scanner stored with white as 1 (min-is-black), read
// into a raster and saved as PDF unchanged: its strip goes into the
// document as it is, its white runs shown black, so that viewers show the
// raster's pixels.
TEST_F(PdfWriterTest, AnUnchangedG4PageStoringWhiteAsOneIsCopiedWithItsColours) {
  if (!RequireTools({"pdfimages", "pdftoppm"})) return;
  const int w = 203, h = 61;
  // Says which pixels are black: a box, for long runs, and a diagonal, which moves the colour
  // changes on in each row.
  const auto ink = [](int x, int y) { return (x > 20 && x < 150 && y > 10 && y < 30) || x == y; };
  const std::string tiff = File("black.tif"), pdf = File("black.pdf");
  TIFF* t = TIFFOpen(tiff.c_str(), "w");
  ASSERT_NE(t, nullptr);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // With this tag a 0 bit is black, so the loop below sets bits for the pixels that are not ink,
  // the opposite of the usual fax storage.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  // All rows in one strip, so that strip 0 is the complete G4 data of the page and can be compared
  // as a whole further down.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
  std::vector<uint8_t> row(static_cast<size_t>(w + 7) / 8);
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < w; ++x)
      if (!ink(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    ASSERT_EQ(TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0), 1);
  }
  TIFFClose(t);
  t = TIFFOpen(tiff.c_str(), "r");
  ASSERT_NE(t, nullptr);
  // The encoded bytes are read back from the finished file without decoding; they are the
  // reference for what the PDF must contain.
  std::vector<uint8_t> strip(static_cast<size_t>(TIFFRawStripSize(t, 0)));
  ASSERT_GT(TIFFReadRawStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size())), 0);
  TIFFClose(t);

  auto r = TCRaster::CreateFromFile(engine_, tiff);
  ASSERT_EQ(r->FStatus, 1);
  ASSERT_EQ(r->ReadImage(), 1);
  ASSERT_EQ(WritePdf(*r, pdf, false), 1);
  ASSERT_EQ(RunPeerTool("pdfimages", {"-ccitt", pdf, File("raw")}, File("i.txt")), 0);
  // Equal bytes prove that the data was copied and not decoded and coded anew. The rendering below
  // then proves that the colours were kept as well.
  EXPECT_EQ(test_support::ReadBinaryFile(File("raw-000.ccitt")), strip);
  ASSERT_EQ(RunPeerTool("pdftoppm", {"-r", "288", "-gray", "-singlefile", pdf, File("page")},
                        File("p.txt")),
            0);
  int pw = 0, ph = 0, ch = 0;
  std::vector<uint8_t> px;
  ASSERT_TRUE(ReadPnm(File("page.pgm"), pw, ph, ch, px));
  // The TIFF sets no resolution, so the size checked here means one point per pixel: 203 points at
  // 288 dpi are 812 device pixels.
  ASSERT_EQ(pw, 4 * w);
  ASSERT_EQ(ph, 4 * h);
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      wrong += (px[static_cast<size_t>(4 * y + 2) * static_cast<size_t>(pw) + 4 * x + 2] < 128) !=
               ink(x, y);
  EXPECT_EQ(wrong, 0);
}

// Fax pages stored as one G4 strip go into the document as they are, each
// page as large as its pixels at its two resolutions: the sizes tiff2pdf
// gives the same pages.
TEST_F(PdfWriterTest, StoredFaxPagesOfUnevenResolutionHaveTheSizesOfTiff2pdf) {
  if (!RequireTools({"qpdf", "pdfinfo", "tiff2pdf"})) return;
  const std::string all = File("all.tif"), pdf = File("fax.pdf");
  ASSERT_TRUE(fax_test::WriteG4Pages(all, fax_test::UnevenPages()));
  ASSERT_EQ(PdfBegin(engine_, pdf), 1);
  for (size_t i = 0; i < fax_test::UnevenPages().size(); ++i) {
    // PdfAddStoredG4Page gets one path per page, so each page is written to a file of its own, in
    // the order it has in the joint file that the sizes are compared with.
    const std::string one = File("page" + std::to_string(i) + ".tif");
    ASSERT_TRUE(fax_test::WriteG4Pages(one, {fax_test::UnevenPages()[i]}));
    ASSERT_EQ(PdfAddStoredG4Page(engine_, one), 1) << one;
  }
  ASSERT_EQ(PdfEnd(engine_), 1);
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", pdf}, File("q.txt")), 0) << ReadText(File("q.txt"));
  fax_test::ExpectPageSizesOfTiff2Pdf(pdf, all);
  const std::vector<fax_test::TPageSize> sizes = fax_test::PdfPageSizes(pdf);
  ASSERT_EQ(sizes.size(), 3u);
  // 1727 * 72 / 204 = 609.53. Dividing by 98 instead would give the 1268.82 that the check rules
  // out.
  EXPECT_NEAR(sizes[0].Width, 609.53, 0.01);  // not 1268.82: 1727 pixels at 204 dpi
  EXPECT_NEAR(sizes[0].Height, 858.86, 0.01);
}

// In a German session (decimal comma) every number of the document keeps
// its point: the page's box and its placement of the image read in qpdf and
// poppler as written, and the engine reads its own document back.
TEST_F(PdfWriterTest, NumbersKeepTheirPointInAGermanSession) {
  if (!RequireTools({"qpdf", "pdfinfo", "pdftoppm"})) return;
  const std::string pdf = File("de.pdf"), fax = File("fax.tif");
  ASSERT_TRUE(fax_test::WriteG4Pages(fax, {fax_test::UnevenPages()[0]}));
  {
    // The German numbers hold to the end of this block. Writing and reading back both happen
    // inside it, while the checks on the text and the peer tools come after it.
    locale_test::CGermanNumbers german(locale_test::CGermanNumbers::kWholeSession);
    // Without this check the test would pass with nothing proved wherever the decimal comma could
    // not be set.
    ASSERT_TRUE(german.Active());
    ASSERT_EQ(PdfBegin(engine_, pdf), 1);
    const int32_t w = 61, h = 37;  // 21.96 x 13.32 points at 200 dpi
    auto bilevel = RasterOf(engine_, w, h, 1, 200, PatternRows(w, h, 1));
    ASSERT_EQ(PdfAddPage(*bilevel, false), 1);
    auto grey = RasterOf(engine_, w, h, 8, 200, PatternRows(w, h, 8), nullptr, true);
    // The three pages take different ways through the writer: bilevel, JPEG and a stored fax
    // strip. Each has to write its numbers with a point.
    ASSERT_EQ(PdfAddPage(*grey, true), 1);
    ASSERT_EQ(PdfAddStoredG4Page(engine_, fax), 1);
    ASSERT_EQ(PdfEnd(engine_), 1);

    auto back = TCRaster::CreateFromFile(engine_, pdf);
    ASSERT_EQ(back->FStatus, 1);
    EXPECT_EQ(back->GetWidth(), w);
    EXPECT_EQ(back->GetHeight(), h);
    // 61 pixels over 21.96 points come to 61 * 72 / 21.96 = 200 dpi, so a box cut at the point
    // would not agree.
    EXPECT_EQ(back->GetDpi(), 200);
  }
  const std::string text = ReadText(pdf);
  EXPECT_NE(text.find("/MediaBox [0 0 21.96000 13.32000]"), std::string::npos);
  EXPECT_NE(text.find("q\n21.96000 0 0 13.32000 0 0 cm\n"), std::string::npos);
  EXPECT_NE(text.find("/MediaBox [0 0 609.52941 858.85714]"), std::string::npos);
  // Visits each page's box up to its closing bracket; starting at + 1 moves the search past the
  // one just checked.
  for (size_t at = text.find("/MediaBox"); at != std::string::npos;
       at = text.find("/MediaBox", at + 1))
    EXPECT_EQ(text.substr(at, text.find(']', at) - at).find(','), std::string::npos);
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", pdf}, File("q.txt")), 0) << ReadText(File("q.txt"));
  const std::vector<fax_test::TPageSize> sizes = fax_test::PdfPageSizes(pdf);
  ASSERT_EQ(sizes.size(), 3u);
  EXPECT_NEAR(sizes[0].Width, 21.96, 0.01);
  EXPECT_NEAR(sizes[1].Height, 13.32, 0.01);
  // The first page drawn: poppler complains of no operator and shows ink.
  ASSERT_EQ(
      RunPeerToolInto("pdftoppm", "poppler-utils",
                      {"-r", "800", "-f", "1", "-l", "1", "-gray", "-singlefile", pdf, File("de")},
                      File("de.out"), File("de.err")),
      0);
  // An empty error stream matters as much as the exit status, since poppler can report a bad
  // operator and still finish.
  EXPECT_EQ(ReadText(File("de.err")), "");
  int pw = 0, ph = 0, ch = 0;
  std::vector<uint8_t> px;
  ASSERT_TRUE(ReadPnm(File("de.pgm"), pw, ph, ch, px));
  // 800 dpi is four times the page's 200, so 61 pixels become 244, with one to spare for rounding.
  EXPECT_NEAR(pw, 61 * 4, 1);
  EXPECT_GT(std::count_if(px.begin(), px.end(), [](uint8_t v) { return v < 128; }), 0);
}

// Our own writer's pages come back with the same pixels, taken over
// directly (one image over the whole page).
TEST_F(PdfReaderTest, OwnPagesRoundTrip) {
  // 45 is no multiple of 8, so the last byte of a bilevel row holds 5 pixels and 3 bits of
  // padding, which are masked out of the comparison.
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
    // Runs after the palette entries are set, for the same reason as in RasterOf.
    r->FInfo->RebuildPalette();
    std::vector<uint8_t> row(static_cast<size_t>(r->GetRowBytes()));
    for (int y = 0; y < h; ++y) {
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 + y * 11);
      r->StoreRowFrom(row.data(), r->GetRowBytes(), 0, y, kCompNone);
    }
    ASSERT_EQ(PdfAddPage(*r, false), 1);
    // The rasters are kept until the document is read back, as they are the reference for the
    // pixels.
    rasters.push_back(std::move(r));
  }
  ASSERT_EQ(PdfEnd(engine_), 1);
  ASSERT_EQ(Open(path), 4);
  for (size_t k = 0; k < std::size(kinds); ++k) {
    ASSERT_GE(list_->LoadPage(static_cast<int32_t>(k)), 0) << k;
    EXPECT_EQ(list_->PageWidth, w);
    EXPECT_EQ(list_->PageHeight, h);
    // PageScale is in pixels per point, so times 72 it gives the resolution.
    EXPECT_NEAR(list_->PageScale * 72, 150, 1e-6);
    const int bits = kinds[k].bits;
    EXPECT_EQ(list_->PageBits, bits);
    // A grey page has to come back as plain grey samples; only the coloured palette may be
    // reported as one.
    EXPECT_EQ(list_->HasPalette, bits == 8 && !kinds[k].grey);
    TCRaster& r = *rasters[k];
    // Bytes of a row without any padding: 6, 45 or 135 for 1, 8 and 24 bits. PagePixels is packed
    // at this width, so row y starts at y * n.
    const size_t n = static_cast<size_t>((w * bits + 7) / 8);
    for (int y = 0; y < h; ++y) {
      ASSERT_TRUE(r.LoadRow(y));
      std::vector<uint8_t> expect(r.FRowBuffer.begin(), r.FRowBuffer.begin() + n);
      // The raster keeps blue first and the page list delivers red first, so the expected row is
      // turned round before comparing.
      if (bits == 24) SwapRedBlue(expect.data(), expect.data(), w);
      // With w & 7 = 5 the mask is FF shifted left by 3, or F8. Both sides get it, because the
      // padding bits carry no pixels and need not agree.
      if (bits == 1 && (w & 7)) expect.back() &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
      std::vector<uint8_t> got(list_->PagePixels.begin() + y * n,
                               list_->PagePixels.begin() + (y + 1) * n);
      if (bits == 1 && (w & 7)) got.back() &= static_cast<uint8_t>(0xFF << (8 - (w & 7)));
      ASSERT_EQ(got, expect) << "page " << k << " row " << y;
    }
    if (list_->HasPalette) {
      // Entries are four bytes, blue first. Entry 9 was set to blue 9, green 246, red 7, three
      // different values that would show a swapped order.
      EXPECT_EQ(list_->PagePalette[4 * 9 + 2], 7);        // red
      EXPECT_EQ(list_->PagePalette[4 * 9 + 1], 255 - 9);  // green
      EXPECT_EQ(list_->PagePalette[4 * 9], 9);            // blue
    }
  }
  // Page numbers do not wrap here: the first one past the end and -1 both have to fail.
  EXPECT_LT(list_->LoadPage(4), 0);
  EXPECT_LT(list_->LoadPage(-1), 0);
}

}  // namespace
