// The PDF reader: reads image-only PDF files (scanned pages) as rasters, one
// page at a time. The whole file is read as one flat list of tokens; objects
// are found through an index of where their bodies begin (a later definition
// of an object wins), so the cross-reference table is not needed. For a page
// the images its content draws are decoded and composed into one page raster
// at the resolution of the finest image, at most 400 dpi; text and vector
// graphics are not drawn.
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

#include "rasterctl/raster/AtList.h"
#include "rasterctl/raster/RA_Utils.h"

class TRasterEngine;

// Token kinds.
enum TPdfKind : uint8_t {
  kPdfNull = 0,
  kPdfBool = 1,
  kPdfInt = 2,
  kPdfReal = 3,
  kPdfString = 4,
  kPdfHex = 5,
  kPdfName = 6,
  kPdfArray = 7,
  kPdfDic = 8,
  kPdfStream = 9,
  kPdfRef = 10,
  kPdfNone = 11,
};
// "null", "bool", ..., "none".
const char* PdfKindName(uint8_t Kind);

// One lexical item of the file (see the reader's description of the kinds).
class TPDFTag : public TOwnedObject {
 public:
  int32_t Object = 0;  // on the first token of an object's body
  int32_t Generation = 0;
  uint8_t Kind = kPdfNone;
  std::string Text;
  int32_t Depth = 0;  // enclosing arrays and dictionaries
};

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
  // Inline image data (the file's bytes are read for XObjects).
  std::vector<uint8_t> InlineData;
  // Decoded rows: (Columns * bits + 7) / 8 bytes each, top row first.
  std::vector<uint8_t> Pixels;
  int64_t RowBytes() const { return (int64_t{Columns} * BitsPerPixel + 7) / 8; }
};

// One "Do" of the page content (or an inline image).
struct TPDFImageDo {
  std::string Name;
  int32_t Image = -1;
  TAffine Matrix;
};

class TPDFList : public TAtList {
 public:
  TPDFList(TRasterEngine& Engine, const std::string& FileName);
  ~TPDFList() override;

  TPDFTag& Tag(int32_t Index) const {
    return *static_cast<TPDFTag*>(Items[static_cast<size_t>(Index)]);
  }
  bool Valid(int32_t Index) const { return Index >= 0 && Index < Count(); }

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
  int32_t LoadPage(int32_t Index);

  // --- Streams --------------------------------------------------------
  // Length bytes at Offset of the file, decoded by at most two filters;
  // false when nothing could be had (bounded by MaxOutput bytes).
  bool ReadStream(int64_t Length, int64_t Offset, const std::string& First,
                  const std::string& Second, int32_t EarlyChange, std::vector<uint8_t>& Out,
                  size_t MaxOutput) const;
  bool ReadStreamObject(int32_t ObjectToken, std::vector<uint8_t>& Out, size_t MaxOutput) const;

  TRasterEngine& Engine;
  std::string FileName;
  int64_t FileSize = 0;
  // Object index: (object, generation, token) sorted by object, generation
  // and newest definition first.
  struct TIndexEntry {
    int32_t Object, Generation, Token;
  };
  std::vector<TIndexEntry> ObjectIndex;
  std::vector<int32_t> PageList;
  int32_t Catalog = -1, PageRoot = -1, PageCount = -1;

  // Current page.
  int32_t PageIndex = -1;
  int32_t PageObject = -1;
  double MediaBox[4] = {0, 0, 0, 0};
  std::vector<TPDFImage> Images;
  std::vector<TAffine> Matrices;
  std::vector<TPDFImageDo> Draws;
  std::unique_ptr<TPDFList> Content;  // tokens of the page's content streams

  // Page raster.
  int32_t PageWidth = 0, PageHeight = 0, PageBits = 1;
  double PageScale = 1.0;  // pixels per point
  bool PageLimited = false;
  bool HasPalette = false;
  uint8_t PagePalette[1024] = {};  // blue, green, red, 0
  std::vector<uint8_t> PagePixels;
  int64_t PageRowBytes() const { return (int64_t{PageWidth} * PageBits + 7) / 8; }

  // Set by the tokenizer in file mode.
  bool Refused = false;

  // --- Steps (public for the tests) -------------------------------------
  void ReadImageDict(int32_t Dictionary, TPDFImage& Image, bool Inline);
  void ReadColorSpace(int32_t Token, TPDFImage& Image);
  bool DecodeImage(TPDFImage& Image);
  void InterpretContents();
  int32_t ComposePage(double Limit);

 private:
  void ClearPage();
  int32_t FindImage(const std::string& Name, int32_t Earlier) const;
  void PushState();
  void PopState();
  void AddInlineImage(int32_t BiToken, int32_t& Index);
};

// Tokenizes the whole file (FileMode: Data null; the result is that of
// BuildPageList) or Length bytes of content (appended; result -1).
int32_t PdfTokenize(TPDFList& List, const uint8_t* Data, int64_t Length, bool FileMode);
uint8_t PdfClassifyToken(const std::string& Word);
std::string PdfExpandName(const std::string& Name);
// Decoders of the ASCII filters; false when the data is not of the filter.
bool PdfHexDecode(const uint8_t* Data, size_t Length, std::vector<uint8_t>& Out);
bool PdfAscii85Decode(const uint8_t* Data, size_t Length, std::vector<uint8_t>& Out);
// zlib inflate, at most MaxOutput bytes; false for a damaged stream with
// nothing decoded.
bool PdfInflate(const uint8_t* Data, size_t Length, std::vector<uint8_t>& Out, size_t MaxOutput);
