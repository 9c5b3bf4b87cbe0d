// PDF files opened through the raster file reader: pages of our own writer
// and of a peer writer come back with their pixels, damaged files fail.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/pdf/pdf_document.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/pdf_pages.h"
#include "rasterctl/writers/pdf_pages_test_support.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

using test_support::RequireTools;

// A raster whose pixel (x, y) is Pixel(x, y): for 1 bit 0 or 1 (1 = white),
// for 8 bits the palette index, for 24 bits blue, green, red.
template <typename F>
std::unique_ptr<TCRaster> PatternRaster(TRasterEngine& engine, int32_t width, int32_t height,
                                        int32_t bits, int32_t dpi, bool grey, F pixel) {
  auto r = TCRaster::CreateBlank(engine, width, height, bits, dpi, 255, grey);
  EXPECT_EQ(r->FStatus, 2);
  std::vector<uint8_t> row(static_cast<size_t>(r->GetRowBytes()), 0);
  for (int32_t y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), bits == 1 ? 0xFF : 0);
    for (int32_t x = 0; x < width; ++x) {
      if (bits == 1) {
        if (!pixel(x, y)[0])
          row[static_cast<size_t>(x >> 3)] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
      } else {
        const auto p = pixel(x, y);
        for (int c = 0; c < bits / 8; ++c) row[static_cast<size_t>(x * (bits / 8) + c)] = p[c];
      }
    }
    r->StoreRowFrom(row.data(), r->GetRowBytes(), 0, y, kCompNone);
  }
  return r;
}

std::array<uint8_t, 3> Bilevel(int32_t x, int32_t y) {
  return {static_cast<uint8_t>(((x / 3 + y / 2) % 3) != 0), 0, 0};
}
std::array<uint8_t, 3> Grey(int32_t x, int32_t y) {
  return {static_cast<uint8_t>((x * 13 + y * 7) & 0xFF), 0, 0};
}
std::array<uint8_t, 3> Colour(int32_t x, int32_t y) {
  return {static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 11),
          static_cast<uint8_t>((x + y) * 5 + 40)};
}

// The delivered rows of two rasters agree over their width.
void ExpectSamePixels(TCRaster& expected, TCRaster& actual, const char* what) {
  ASSERT_EQ(actual.GetWidth(), expected.GetWidth()) << what;
  ASSERT_EQ(actual.GetHeight(), expected.GetHeight()) << what;
  ASSERT_EQ(actual.GetBitCount(), expected.GetBitCount()) << what;
  const int32_t bits = expected.GetBitCount();
  const int32_t w = expected.GetWidth();
  const size_t bytes = static_cast<size_t>((int64_t{w} * bits + 7) / 8);
  for (int32_t y = 0; y < expected.GetHeight(); ++y) {
    const std::vector<uint8_t> want(expected.GetRowData(y), expected.GetRowData(y) + bytes);
    const uint8_t* got = actual.GetRowData(y);
    for (size_t i = 0; i < bytes; ++i) {
      uint8_t mask = 0xFF;
      if (bits == 1 && i == bytes - 1 && (w & 7))
        mask = static_cast<uint8_t>(0xFF << (8 - (w & 7)));
      ASSERT_EQ(got[i] & mask, want[i] & mask) << what << " row " << y << " byte " << i;
    }
  }
}

using PdfRasterTest = TPdfPagesTest;

// Three pages of our own writer (G4, grey and colour run-length) read back
// page by page with their pixels, size, depth and resolution.
TEST_F(PdfRasterTest, OwnWriterPagesReadBack) {
  std::vector<std::unique_ptr<TCRaster>> pages;
  pages.push_back(PatternRaster(engine_, 45, 30, 1, 300, false, Bilevel));
  pages.push_back(PatternRaster(engine_, 33, 21, 8, 150, true, Grey));
  pages.push_back(PatternRaster(engine_, 19, 17, 24, 200, false, Colour));
  const std::string path = File("three.pdf");
  ASSERT_EQ(PdfBegin(engine_, path), 1);
  for (auto& page : pages) ASSERT_EQ(PdfAddPage(*page, false), 1);
  ASSERT_EQ(PdfEnd(engine_), 1);

  const int32_t dpis[] = {300, 150, 200};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("page " + std::to_string(i));
    auto r = TCRaster::CreateFromFile(engine_, path, false, false, 24, i);
    ASSERT_EQ(r->FStatus, 1);
    ASSERT_EQ(r->ReadImage(), 1);
    EXPECT_EQ(r->FInfo->GetImageCount(), 3);
    EXPECT_EQ(r->FInfo->GetImageIndex(), i);
    EXPECT_EQ(r->FInfo->GetDpi(), dpis[i]);
    ExpectSamePixels(*pages[static_cast<size_t>(i)], *r, "page");
    if (i == 1) {
      // Grey rows keep their grey palette: index v is grey v.
      const RGBQUAD* p = r->GetPalette();
      EXPECT_TRUE(p[77].rgbRed == 77 && p[77].rgbGreen == 77 && p[77].rgbBlue == 77);
    }
  }
}

// Pages are chosen modulo the page count (-1 the last); the reader switches
// pages on the same parsed file.
TEST_F(PdfRasterTest, PageIndexWrapsAndSwitches) {
  auto bilevel = PatternRaster(engine_, 16, 8, 1, 100, false, Bilevel);
  auto colour = PatternRaster(engine_, 7, 5, 24, 72, false, Colour);
  const std::string path = File("two.pdf");
  ASSERT_EQ(PdfBegin(engine_, path), 1);
  ASSERT_EQ(PdfAddPage(*bilevel, false), 1);
  ASSERT_EQ(PdfAddPage(*colour, false), 1);
  ASSERT_EQ(PdfEnd(engine_), 1);

  TRaster reader(path, -1, engine_, &OpenPdfDocument);
  ASSERT_EQ(reader.Status(), 1);
  EXPECT_EQ(reader.GetImageCount(), 2);
  EXPECT_EQ(reader.GetImageIndex(), 1);
  EXPECT_EQ(reader.GetWidth(), 7);
  EXPECT_EQ(reader.Image()->BitCount(), 24);
  reader.SetImageIndex(2);
  EXPECT_EQ(reader.GetImageIndex(), 0);
  EXPECT_EQ(reader.GetWidth(), 16);
  EXPECT_EQ(reader.GetHeight(), 8);
  EXPECT_EQ(reader.Image()->BitCount(), 1);
  EXPECT_EQ(reader.GetFormatText(0).find("page 1 [2]") != std::string::npos, true)
      << reader.GetFormatText(0);
}

// A bilevel TIFF (G4) put into a PDF by img2pdf, which passes the G4 data
// through, reads back with the TIFF's pixels.
TEST_F(PdfRasterTest, PeerWriterG4PageReadsBack) {
  if (!RequireTools({"img2pdf"})) return;
  auto original = PatternRaster(engine_, 61, 40, 1, 200, false, Bilevel);
  const std::string tiff = File("g4.tif"), pdf = File("g4.pdf");
  ASSERT_EQ(WriteTiff(*original, tiff, kCompG4, nullptr), 1);
  ASSERT_EQ(test_support::RunPeerTool("img2pdf", {tiff, "-o", pdf}, File("img2pdf.txt")), 0)
      << test_support::ReadText(File("img2pdf.txt"));

  auto r = TCRaster::CreateFromFile(engine_, pdf);
  ASSERT_EQ(r->FStatus, 1);
  ASSERT_EQ(r->ReadImage(), 1);
  EXPECT_EQ(r->FInfo->GetImageCount(), 1);
  EXPECT_EQ(r->FInfo->GetDpi(), 200);
  ExpectSamePixels(*original, *r, "img2pdf page");
}

// A hand-made page with one image drawn over the whole page.
std::string OneImagePdf(int32_t width, int32_t height, const std::string& colour_space,
                        int32_t bits, const std::string& data) {
  const std::string content =
      std::to_string(width) + " 0 0 " + std::to_string(height) + " 0 0 cm /Im1 Do\n";
  std::string doc = "%PDF-1.3\n";
  doc += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
  doc += "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n";
  doc += "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) + " " +
         std::to_string(height) +
         "] /Resources << /XObject << /Im1 4 0 R >> >> /Contents 5 0 R >> endobj\n";
  doc += "4 0 obj << /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
         std::to_string(height) + " /ColorSpace " + colour_space + " /BitsPerComponent " +
         std::to_string(bits) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream\nendobj\n";
  doc += "5 0 obj << /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
         "\nendstream\nendobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
  return doc;
}

// Palette pages: a bilevel page whose second colour is black still comes out
// with 1 = white; an 8-bit palette page keeps its colours.
TEST_F(PdfRasterTest, PalettePagesKeepTheirColours) {
  {
    const std::string path = File("indexed1.pdf");
    std::ofstream(path, std::ios::binary) << OneImagePdf(
        8, 2, "[/Indexed /DeviceRGB 1 <FFFFFF000000>]", 1, std::string("\x0F\xF0", 2));
    auto r = TCRaster::CreateFromFile(engine_, path);
    ASSERT_EQ(r->FStatus, 1);
    ASSERT_EQ(r->ReadImage(), 1);
    ASSERT_EQ(r->GetBitCount(), 1);
    EXPECT_EQ(r->GetRowData(0)[0], 0xF0);
    EXPECT_EQ(r->GetRowData(1)[0], 0x0F);
  }
  {
    const std::string path = File("indexed8.pdf");
    std::ofstream(path, std::ios::binary) << OneImagePdf(
        3, 1, "[/Indexed /DeviceRGB 2 <102030 405060 708090>]", 8, std::string("\x02\x00\x01", 3));
    auto r = TCRaster::CreateFromFile(engine_, path);
    ASSERT_EQ(r->FStatus, 1);
    ASSERT_EQ(r->ReadImage(), 1);
    ASSERT_EQ(r->GetBitCount(), 8);
    const uint8_t* row = r->GetRowData(0);
    EXPECT_EQ(row[0], 2);
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[2], 1);
    const RGBQUAD* p = r->GetPalette();
    EXPECT_EQ(p[2].rgbRed, 0x70);
    EXPECT_EQ(p[2].rgbGreen, 0x80);
    EXPECT_EQ(p[2].rgbBlue, 0x90);
    EXPECT_EQ(p[0].rgbRed, 0x10);
    EXPECT_EQ(p[0].rgbBlue, 0x30);
  }
}

// Damaged files: no page tree, or the image stream cut off, give a negative
// status and never rows that pretend to be the page.
TEST_F(PdfRasterTest, DamagedPdfFails) {
  struct Case {
    const char* name;
    std::string text;
  };
  std::vector<Case> cases = {
      {"garbage", "%PDF-1.3\n" + std::string(200, '\x01')},
      {"no pages", "%PDF-1.3\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n"},
  };
  // Our own page, cut in the middle of its image data.
  auto page = PatternRaster(engine_, 40, 40, 24, 100, false, Colour);
  const std::string whole = File("whole.pdf");
  ASSERT_EQ(WritePdf(*page, whole, false), 1);
  {
    std::ifstream in(whole, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t stream = text.find("stream\r\n");
    ASSERT_NE(stream, std::string::npos);
    cases.push_back({"cut", text.substr(0, stream + 30)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File(std::string(c.name) + ".pdf");
    { std::ofstream(path, std::ios::binary) << c.text; }
    auto r = TCRaster::CreateFromFile(engine_, path);
    int32_t status = r->FStatus;
    if (status == 1) status = r->ReadImage();
    EXPECT_LT(status, 0);
  }
}

}  // namespace
