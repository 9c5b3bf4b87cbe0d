// The texts of DXF files: how their bytes are read (UTF-8 from AutoCAD 2007
// on, the code page of $DWGCODEPAGE before, "\U+XXXX" escapes for the
// characters the code page lacks) and how the writer writes them
// (Windows-1252 with escapes). The vector model holds its texts in UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes the texts of one DXF file. The header's $ACADVER and $DWGCODEPAGE
// choose the coding; without them the texts are Windows-1252, except that
// a text which is well-formed UTF-8 with characters beyond ASCII is taken
// as UTF-8 (the files this program wrote before it named its code page).
class TDxfTextDecoder {
 public:
  TDxfTextDecoder();
  ~TDxfTextDecoder();
  TDxfTextDecoder(const TDxfTextDecoder&) = delete;
  TDxfTextDecoder& operator=(const TDxfTextDecoder&) = delete;

  // The value of $ACADVER ("AC1009", "AC1021", ...).
  void SetVersion(std::string_view acadver);
  // The value of $DWGCODEPAGE ("ANSI_1252", "ANSI_1250", ...).
  void SetCodePage(std::string_view name);

  // The text as UTF-8 with its escapes resolved, at most max_chars
  // characters long (a character is never split).
  std::string Decode(std::string_view raw, size_t max_chars = std::string::npos);

 private:
  std::string FromCodePage(std::string_view raw);

  bool utf8_ = false;
  bool named_ = false;  // the header named a code page
  std::string code_page_;
  void* converter_ = nullptr;  // iconv handle of a code page other than 1252
};

// "\U+XXXX" (and the pairs of UTF-16 halves above U+FFFF) resolved in a
// UTF-8 text; a malformed escape stays as it is.
std::string DxfResolveEscapes(std::string_view utf8);

// A UTF-8 text in the form of the files the writer makes: Windows-1252,
// each character the code page lacks as "\U+XXXX" (those above U+FFFF as
// two escapes of their UTF-16 halves).
std::string DxfEncodeText(std::string_view utf8);

// The leading part of a UTF-8 text of at most max_chars characters.
std::string_view Utf8Prefix(std::string_view utf8, size_t max_chars);
