// The lexical level of the PDF reader: the token kinds, TPDFTag (one token),
// TPdfTokenList (the flat token list of a file or a content stream with the
// index of where the object bodies begin), the character classes and number
// conversions of PDF, and the lexer that fills a token list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rasterctl/core/owning_list.h"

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

uint8_t PdfClassifyToken(const std::string& Word);
std::string PdfExpandName(const std::string& Name);

// White space and delimiters of PDF.
bool PdfIsWhite(uint8_t c);
bool PdfIsDelimiter(uint8_t c);
// Numbers as the files write them (always with a dot; no locale involved);
// 0 for a text that is none, integers cut to the 32-bit range.
double PdfToNumber(const std::string& text);
int32_t PdfToInt(const std::string& text);

// The tokens of a file (or of content streams), owned.
class TPdfTokenList : public TAtList {
 public:
  TPdfTokenList(TRasterEngine& Engine, const std::string& FileName)
      : Engine(Engine), FileName(FileName) {}

  TPDFTag& Tag(int32_t Index) const {
    return *static_cast<TPDFTag*>(Items[static_cast<size_t>(Index)]);
  }
  bool Valid(int32_t Index) const { return Index >= 0 && Index < Count(); }

  TRasterEngine& Engine;
  std::string FileName;
  int64_t FileSize = 0;
  // Object index: (object, generation, token) sorted by object, generation
  // and newest definition first.
  struct TIndexEntry {
    int32_t Object, Generation, Token;
  };
  std::vector<TIndexEntry> ObjectIndex;
  // Set by the lexer in file mode when it refuses the file (an encrypted
  // file, an object stream), after its message.
  bool Refused = false;
};

// Tokenizes the whole file FileName (FileMode: Data null; the object index
// is built and sorted) or Length bytes of content (appended). True when a
// file was read through without being refused; false for content.
bool PdfLexTokens(TPdfTokenList& List, const uint8_t* Data, int64_t Length, bool FileMode);
