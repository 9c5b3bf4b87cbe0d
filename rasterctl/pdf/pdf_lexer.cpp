/*
 * Turns PDF bytes into a flat list of tokens in one pass. PdfLexTokens gathers ordinary characters
 * into a word until white space or a delimiter ends it; PdfClassifyToken gives the word its kind
 * and TTokenizer::Emit appends it with the current nesting depth. Closing brackets leave no token,
 * so a reader finds the end of an array or dictionary by the drop in depth. For a whole file, Emit
 * also refuses certain structures and records where object bodies start, and that index is sorted
 * after the pass.
 */
#include "rasterctl/pdf/pdf_lexer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/raster_messages.h"

bool PdfIsWhite(uint8_t c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
bool PdfIsDelimiter(uint8_t c) {
  return c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
         c == ']' || c == '{' || c == '}';
}

double PdfToNumber(const std::string& text) {
  // A PDF number has a decimal point in every locale: never strtod, which
  // stops at the point in a German session.
  const char* first = text.data();
  const char* last = first + text.size();
  while (first != last && PdfIsWhite(static_cast<uint8_t>(*first))) ++first;
  const bool negative = first != last && *first == '-';
  // from_chars takes no leading plus, so the sign is skipped by hand and applied at the end.
  // Parsing stops at the first character that does not fit: "12abc" gives 12 and, in the fixed
  // format, "1e5" gives 1.
  if (first != last && (*first == '+' || *first == '-')) ++first;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(first, last, v, std::chars_format::fixed);
  // from_chars also reads "inf" and "nan"; the finite test turns them into 0.
  if (ec != std::errc() || !std::isfinite(v)) return 0.0;
  return negative ? -v : v;
}
int32_t PdfToInt(const std::string& text) {
  const double v = PdfToNumber(text);
  // The cast drops the fraction and is undefined outside the int32_t range, so the limits come
  // first. They are symmetric: "-2147483648" gives -2147483647.
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483647.0) return -2147483647;
  return static_cast<int32_t>(v);
}

namespace {

// Tokenizer state for one run.
struct TTokenizer {
  TPdfTokenList& List;
  bool FileMode;
  int32_t Depth = 0;
  bool Trailer = false;
  bool Stop = false;
  int32_t PendingObject = -1;  // token index after which the object body starts

  void Emit(uint8_t kind, std::string&& text) {
    auto* t = new TPDFTag;
    t->Kind = kind;
    t->Text = std::move(text);
    // Opening brackets are emitted before Depth goes up, so "<<" carries the depth outside it and
    // its keys one more.
    t->Depth = Depth;
    if (FileMode) {
      // The trailer's /Encrypt and object streams are refused.
      if (t->Depth == 0) {
        // A "<<" at depth 0 leaves the flag as it is, while other tokens there clear it. The
        // numbers in front of a later "obj" therefore end the trailer, and that object's keys are
        // not checked for Encrypt.
        if (t->Kind == kPdfNone && t->Text == "trailer")
          Trailer = true;
        else if (t->Kind != kPdfDic)
          Trailer = false;
      }
      if (Trailer && t->Kind == kPdfName && t->Depth == 1 && t->Text == "Encrypt") {
        MsgBoxError(List.Engine, "PDF Encrypt Error");
        Refuse(t);
        return;
      }
      if (t->Kind == kPdfName && t->Depth == 1 && t->Text == "ObjStm" && List.Count() > 0) {
        const TPDFTag& before = List.Tag(List.Count() - 1);
        if (before.Kind == kPdfName && before.Text == "Type") {
          MsgBoxError(List.Engine, "PDF Object Stream Error");
          Refuse(t);
          return;
        }
      }
      if (t->Kind == kPdfNone && t->Text == "R") t->Kind = kPdfRef;
    }
    const int32_t index = List.Add(t);
    if (!FileMode) return;
    // PendingObject is the index of "obj", with the two numbers just before it. For "7 0 obj <<"
    // at tokens 0 to 3, token 3 gets Object 7 and Generation 0, and the index gains {7, 0, 3}.
    if (PendingObject >= 0 && index == PendingObject + 1) {
      const int32_t n = PendingObject;
      t->Object = PdfToInt(List.Tag(n - 2).Text);
      t->Generation = PdfToInt(List.Tag(n - 1).Text);
      List.ObjectIndex.push_back({t->Object, t->Generation, index});
      PendingObject = -1;
    }
    if (t->Kind == kPdfNone && t->Text == "obj" && index >= 2 &&
        List.Tag(index - 2).Kind == kPdfInt && List.Tag(index - 1).Kind == kPdfInt)
      PendingObject = index;
  }
  // Takes over t, which is not in the list yet and would otherwise leak. Tokens added earlier stay
  // in the list.
  void Refuse(TPDFTag* t) {
    delete t;
    Stop = true;
    List.Refused = true;
  }
  void Word(std::string& word) {
    if (word.empty()) return;
    const uint8_t kind = PdfClassifyToken(word);
    Emit(kind, std::move(word));
    // Emit has moved the text out; clear brings the reused buffer back to a known empty state.
    word.clear();
  }
};

// Indexed by TPdfKind, so the order must follow the enum.
const char* const kKindNames[] = {"null", "bool",  "int", "real",   "string", "hex",
                                  "name", "array", "dic", "stream", "ref",    "none"};

// Returns end when the text does not occur, so the result can serve directly as the new read
// position.
const uint8_t* Find(const uint8_t* from, const uint8_t* end, const char* what) {
  const size_t n = std::strlen(what);
  if (static_cast<size_t>(end - from) < n) return end;
  const void* p = memmem(from, static_cast<size_t>(end - from), what, n);
  return p ? static_cast<const uint8_t*>(p) : end;
}

}  // namespace

const char* PdfKindName(uint8_t Kind) {
  return Kind <= kPdfNone ? kKindNames[Kind] : "none";
}

// A number is an optional sign, then digits with at most one dot and at least one digit: "5." is
// real, "1-2" is kPdfNone. Operators such as "cm" end as kPdfNone too.
uint8_t PdfClassifyToken(const std::string& w) {
  if (w == "true" || w == "false") return kPdfBool;
  if (w == "null") return kPdfNull;
  if (w.empty()) return kPdfNone;
  size_t i = 0;
  if (w[0] == '+' || w[0] == '-') i = 1;
  int dots = 0, digits = 0;
  for (size_t j = i; j < w.size(); ++j) {
    if (w[j] == '.') {
      if (++dots > 1) return kPdfNone;
    } else if (w[j] >= '0' && w[j] <= '9') {
      ++digits;
    } else {
      return kPdfNone;
    }
  }
  if (digits == 0) return kPdfNone;
  return dots ? kPdfReal : kPdfInt;
}

std::string PdfExpandName(const std::string& n) {
  static const char* const pairs[][2] = {
      {"G", "DeviceGray"},       {"RGB", "DeviceRGB"},      {"CMYK", "DeviceCMYK"},
      {"I", "Indexed"},          {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"},
      {"LZW", "LZWDecode"},      {"Fl", "FlateDecode"},     {"RL", "RunLengthDecode"},
      {"CCF", "CCITTFaxDecode"}, {"DCT", "DCTDecode"},      {"JPX", "JPXDecode"}};
  for (const auto& p : pairs)
    if (n == p[0]) return p[1];
  return n;
}

bool PdfLexTokens(TPdfTokenList& List, const uint8_t* Data, int64_t Length, bool FileMode) {
  const uint8_t* mapped = nullptr;
  if (FileMode) {
    int64_t size = 0;
    // p and end point into this mapping, so it must last until the loop is over. The loop has no
    // return in it, which is why UnmapFile is reached after a refusal as well.
    mapped = MapFileReadOnly(List.FileName, &size);
    if (!mapped) {
      MsgBoxError(List.Engine, "PDF Read Error");
      return false;
    }
    Data = mapped;
    Length = size;
    List.FileSize = size;
  } else if (Length <= 0 || !Data) {
    return false;
  }
  TTokenizer tk{List, FileMode};
  const uint8_t* p = Data;
  const uint8_t* const end = Data + Length;
  std::string word;
  while (p < end && !tk.Stop) {
    const uint8_t c = *p;
    if (PdfIsWhite(c) || PdfIsDelimiter(c)) {
      if (!word.empty()) {
        const bool stream = FileMode ? word == "stream" : word == "ID";
        if (stream)
          word.clear();  // the keyword itself is no token
        else
          tk.Word(word);
        if (tk.Stop) break;
        if (stream) {
          if (FileMode) {
            while (p < end && (*p == 0 || *p == 9 || *p == 12 || *p == 13 || *p == 32)) ++p;
            // Just one line feed is skipped; a second one belongs to the data. With "stream" at
            // offset 100 followed by CR and LF, the token's text is "108".
            if (p < end && *p == 10) ++p;
            tk.Emit(kPdfStream, std::to_string(p - Data));
            // The bytes between are never tokenized. Reading resumes at "endstream", which becomes
            // an ordinary kPdfNone word.
            p = Find(p, end, "endstream");
          } else {
            if (p < end) ++p;  // one white-space character
            // The data ends at "EI" standing alone.
            const uint8_t* q = p;
            const uint8_t* stop = end;
            // Requiring white space before and a break after keeps the letters EI inside a longer
            // run of data from ending it. The q == p case allows for empty data.
            while (q + 1 < end) {
              if (q[0] == 'E' && q[1] == 'I' && (q == p || PdfIsWhite(q[-1])) &&
                  (q + 2 == end || PdfIsWhite(q[2]) || PdfIsDelimiter(q[2]))) {
                stop = q;
                break;
              }
              ++q;
            }
            static const char hex[] = "0123456789abcdef";
            // The white space before "EI" separates it from the data.
            const uint8_t* data_end = stop;
            // For the bytes 01 02 20 before "EI" the text becomes "0102". Without an "EI" the data
            // runs to the end and nothing is trimmed.
            if (stop < end && data_end > p && PdfIsWhite(data_end[-1])) --data_end;
            std::string text;
            text.reserve(static_cast<size_t>(data_end - p) * 2);
            for (const uint8_t* r = p; r < data_end; ++r) {
              text.push_back(hex[*r >> 4]);
              text.push_back(hex[*r & 15]);
            }
            tk.Emit(kPdfStream, std::move(text));
            p = stop;
            if (p < end) {
              tk.Emit(kPdfNone, "EI");
              p += 2;
            }
          }
          continue;
        }
      }
      if (PdfIsWhite(c)) {
        ++p;
        continue;
      }
      switch (c) {
        case '%':
          while (p < end && *p != 13 && *p != 10) ++p;
          break;
        // Escapes are kept undecoded, and an escaped parenthesis does not count for nesting:
        // "(a(b)c\))" gives "a(b)c\)". An unclosed string runs to the end of the data and is still
        // emitted.
        case '(': {
          int nest = 1;
          std::string s;
          ++p;
          while (p < end) {
            const uint8_t d = *p++;
            if (d == '\\') {
              s.push_back('\\');
              if (p < end) s.push_back(static_cast<char>(*p++));
              continue;
            }
            if (d == '(') ++nest;
            if (d == ')' && --nest == 0) break;
            s.push_back(static_cast<char>(d));
          }
          tk.Emit(kPdfString, std::move(s));
          break;
        }
        case '/': {
          ++p;
          std::string s;
          while (p < end && !PdfIsWhite(*p) && !PdfIsDelimiter(*p))
            s.push_back(static_cast<char>(*p++));
          tk.Emit(kPdfName, std::move(s));
          break;
        }
        case '<':
          if (p + 1 < end && p[1] == '<') {
            tk.Emit(kPdfDic, "<<");
            ++tk.Depth;
            p += 2;
          } else {
            ++p;
            std::string s;
            while (p < end && *p != '>') s.push_back(static_cast<char>(*p++));
            if (p < end) ++p;
            tk.Emit(kPdfHex, std::move(s));
          }
          break;
        case '>':
          if (p + 1 < end && p[1] == '>') {
            // A surplus closing bracket must not take the depth below 0.
            if (tk.Depth > 0) --tk.Depth;
            p += 2;
          } else {
            ++p;
          }
          break;
        case '[':
          tk.Emit(kPdfArray, "[");
          ++tk.Depth;
          ++p;
          break;
        case ']':
          if (tk.Depth > 0) --tk.Depth;
          ++p;
          break;
        default:  // ")", "{", "}"
          ++p;
          break;
      }
      continue;
    }
    word.push_back(static_cast<char>(c));
    ++p;
  }
  // A word that touches the end of the data has no delimiter to finish it.
  if (!tk.Stop) tk.Word(word);
  UnmapFile(mapped);
  if (!FileMode || tk.Stop) return false;
  // With {7, 0, 3} and {7, 0, 90} the entry for token 90 comes first, so the first match for an
  // object is its last definition in the file.
  std::sort(List.ObjectIndex.begin(), List.ObjectIndex.end(),
            [](const TPdfTokenList::TIndexEntry& a, const TPdfTokenList::TIndexEntry& b) {
              if (a.Object != b.Object) return a.Object < b.Object;
              if (a.Generation != b.Generation) return a.Generation < b.Generation;
              return a.Token > b.Token;  // newest first
            });
  return true;
}
