// TPageDocument, the face through which the file reader reads the pages of a
// document file (PDF) as rasters, and TPageDocumentOpener, the function of
// the layer above that opens one. The reader core knows no PDF: the PDF
// reader (pdf/pdf_document.h) implements the face and OpenPdfDocument opens
// it; the reader is given the opener when it is made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/formats/raster_info.h"

class TRasterEngine;

class TPageDocument {
 public:
  virtual ~TPageDocument() = default;

  // Composes the page raster of page Index (0-based) into the Page fields;
  // >= 0 when it was made, negative otherwise.
  virtual int32_t LoadPage(int32_t Index) = 0;

  // Pages of the document (> 0), or negative when it has none that can be
  // read.
  int32_t PageCount = -1;

  // The page raster of the page loaded last: rows of PageBits (1, 8 or 24)
  // bits, PageRowBytes() each, top row first.
  int32_t PageIndex = -1;
  int32_t PageWidth = 0, PageHeight = 0, PageBits = 1;
  double PageScale = 1.0;  // pixels per point
  bool HasPalette = false;
  uint8_t PagePalette[1024] = {};  // blue, green, red, 0
  std::vector<uint8_t> PagePixels;
  // An image of the page could not be decoded (it is left out) or only in
  // part: the page is delivered, and its decode reports PageDamageStatus:
  // kRasterCompressionUnsupported when an image is coded in a way the
  // reader does not decode (JPEG 2000), else kRasterUnusualTiff.
  bool PageDamaged = false;
  int32_t PageDamageStatus = kRasterUnusualTiff;
  // The page draws no image (text and drawings only, which the reader does
  // not draw): its page raster is white.
  bool PageWithoutImages = false;
  int64_t PageRowBytes() const { return (int64_t{PageWidth} * PageBits + 7) / 8; }
};

// Opens the document of the file (parsed once, pages loaded on demand); null
// when the file is no document the opener reads.
using TPageDocumentOpener = std::shared_ptr<TPageDocument> (*)(TRasterEngine& Engine,
                                                               const std::string& FileName);

// Loads page PageIndex (modulo the page count; the index becomes the page
// loaded) and describes its page raster in Info: rows of 1, 8 or 24 bits read
// from the document's page pixels. A page that cannot be loaded keeps the
// initial description, and its decode gives no rows; a damaged page is
// described as damaged, and its decode reports kRasterUnusualTiff.
void DescribeDocumentPage(TPageDocument& Document, int32_t& PageIndex, TRasterInfo& Info);
