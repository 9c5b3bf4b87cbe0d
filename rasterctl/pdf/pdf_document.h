// TPDFList, the PDF reader, with TPDFImage and TPDFImageDo, the images of a
// page and their placements: reads image-only PDF files (scanned pages) as
// rasters, one page at a time. Its members are spread over the units of
// their concept: the lexer (pdf_lexer.cpp), the objects and the page tree
// (pdf_document.cpp), the images (pdf_images.cpp) and the page composition
// (pdf_page.cpp).
//
// The whole file is read as one flat list of tokens; objects
// are found through an index of where their bodies begin (a later definition
// of an object wins), so the cross-reference table is not needed. For a page
// the images its content draws are decoded and composed into one page raster
// at the resolution of the finest image, at most 400 dpi; text and vector
// graphics are not drawn. An image whose data cannot be decoded is left out
// (its place stays white) and the page is marked damaged (PageDamaged).
//
// Input is untrusted: stream lengths and offsets are checked against the
// file, decoded data is bounded by the image size, image and page sizes are
// checked before anything is allocated, a page tree that loops is cut, and a
// damaged stream gives a negative status (never an exception or a read
// outside the data). Encrypted files and files with object streams are
// refused with their message through the engine's message sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/core/geometry.h"
#include "rasterctl/formats/page_document.h"
#include "rasterctl/pdf/pdf_lexer.h"

class TRasterEngine;

// Limits that keep hostile files from asking for unbounded memory.
constexpr int32_t kPdfMaxImageSide = 128000;
constexpr int64_t kPdfMaxImageBytes = int64_t{1} << 30;
constexpr int32_t kPdfMaxTreeDepth = 64;

// One image of the current page.
struct TPDFImage {
  std::string Name;
  std::string ColorSpace;
  int32_t Components = 0;
  int32_t PaletteEntries = 0;
  std::vector<uint8_t> Palette;  // entries * components bytes
  std::vector<std::string> Filters;
  int32_t Width = 0, Height = 0, BitsPerComponent = 0, BitsPerPixel = 0;
  int64_t Length = 0, DataOffset = -1;
  std::vector<double> Decode{0.0, 1.0};
  bool ImageMask = false;
  int32_t K = 0;
  bool EndOfLine = false, EncodedByteAlign = false;
  int32_t Columns = 0, Rows = 0;
  bool BlackIs1 = false;
  int32_t Predictor = 1, EarlyChange = 1;
  int32_t JBIG2Globals = -1;
  // What masks the image (none: -1 and empty): the dictionary of its soft
  // mask (SMask), of its stencil mask (a Mask image) and the colour ranges
  // of a Mask array (min and max of each component, as stored). Masked
  // parts are composed on white, on which the page is drawn.
  int32_t SoftMask = -1;
  int32_t StencilMask = -1;
  std::vector<int32_t> ColourKey;
  // Inline image data (the file's bytes are read for XObjects).
  std::vector<uint8_t> InlineData;
  // Decoded rows: (Columns * bits + 7) / 8 bytes each, top row first. Empty
  // when the data could not be decoded.
  std::vector<uint8_t> Pixels;
  // The data could not be decoded, or only in part; Unsupported: it is coded
  // in a way the reader does not decode (JPEG 2000, an unknown filter).
  bool Damaged = false;
  bool Unsupported = false;
  int64_t RowBytes() const { return (int64_t{Columns} * BitsPerPixel + 7) / 8; }
};

// One "Do" of the page content (or an inline image).
struct TPDFImageDo {
  std::string Name;
  int32_t Image = -1;
  TAffine Matrix;
};

// The parsed PDF file: its tokens (TPdfTokenList) and, for the page loaded
// last, its images and its page raster (TPageDocument).
class TPDFList : public TPdfTokenList, public TPageDocument {
 public:
  TPDFList(TRasterEngine& Engine, const std::string& FileName);
  ~TPDFList() override;

  // --- Lookup ---------------------------------------------------------
  int32_t FindObject(int32_t Object, int32_t Generation) const;
  int32_t ResolveRef(int32_t Token) const;
  int32_t NextValue(int32_t Token) const;
  int32_t DictValue(int32_t Dictionary, const char* Key) const;
  int32_t ResolveKind(int32_t Token, uint8_t Kind, int32_t Element = 0) const;
  int32_t DictLookup(int32_t Dictionary, const char* Key, uint8_t Kind) const;
  int32_t DictLookupElement(int32_t Dictionary, const char* Key, uint8_t Kind,
                            int32_t Element) const;
  int32_t InheritedLookup(int32_t Dictionary, const char* Key, uint8_t Kind) const;
  int32_t StreamToken(int32_t ObjectToken) const;
  std::vector<int32_t> GetValueList(int32_t Dictionary, const char* Key, uint8_t Kind) const;

  // --- Pages ----------------------------------------------------------
  // The number of pages (> 0) or a negative status.
  int32_t BuildPageList();
  // >= 0 when the page raster was made; negative otherwise.
  int32_t LoadPage(int32_t Index) override;

  // --- Streams --------------------------------------------------------
  // Length bytes at Offset of the file, decoded by at most two filters;
  // false when nothing could be had (bounded by MaxOutput bytes).
  bool ReadStream(int64_t Length, int64_t Offset, const std::string& First,
                  const std::string& Second, int32_t EarlyChange, std::vector<uint8_t>& Out,
                  size_t MaxOutput) const;
  bool ReadStreamObject(int32_t ObjectToken, std::vector<uint8_t>& Out, size_t MaxOutput) const;

  std::vector<int32_t> PageList;
  int32_t Catalog = -1, PageRoot = -1;

  // Current page (its page raster is in the TPageDocument fields).
  int32_t PageObject = -1;
  double MediaBox[4] = {0, 0, 0, 0};
  std::vector<TPDFImage> Images;
  std::vector<TAffine> Matrices;
  std::vector<TPDFImageDo> Draws;
  std::unique_ptr<TPDFList> Content;  // tokens of the page's content streams

  // The page raster was limited to the largest size the reader makes.
  bool PageLimited = false;

  // --- Steps (public for the tests) -------------------------------------
  void ReadImageDict(int32_t Dictionary, TPDFImage& Image, bool Inline);
  void ReadColorSpace(int32_t Token, TPDFImage& Image);
  // Decodes the image's data into its Pixels in the forms the composition
  // draws, its masks applied; false (Pixels empty, Damaged set) when it
  // cannot be decoded.
  bool DecodeImage(TPDFImage& Image);
  // The image's data through its stream filters (at most two, the inline
  // data or the file's bytes, at most Limit bytes) into Data; Rest becomes
  // the filter left for DecodeImage ("" when the data is the image). False
  // when nothing could be read.
  bool ReadImageData(const TPDFImage& Image, size_t Limit, std::vector<uint8_t>& Data,
                     std::string& Rest);
  void InterpretContents();
  int32_t ComposePage(double Limit);

 private:
  // The opacity of every pixel of the decoded image (255 opaque) that its
  // soft and stencil masks give, combined into Alpha (one byte a pixel).
  void ReadMaskAlpha(const TPDFImage& Image, std::vector<uint8_t>& Alpha);
  void ClearPage();
  int32_t FindImage(const std::string& Name, int32_t Earlier) const;
  void PushState();
  void PopState();
  void AddInlineImage(int32_t BiToken, int32_t& Index);
};

// Tokenizes the whole file (FileMode: Data null; the result is that of
// BuildPageList, or -1 when the file could not be read or was refused) or
// Length bytes of content (appended; result -1).
int32_t PdfTokenize(TPDFList& List, const uint8_t* Data, int64_t Length, bool FileMode);

// The document of a PDF file for the file reader (page_document.h): the
// file is tokenized once; a file that cannot be read gives a document
// without pages.
std::shared_ptr<TPageDocument> OpenPdfDocument(TRasterEngine& Engine, const std::string& FileName);
