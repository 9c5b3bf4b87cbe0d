// The PDF reader and its page composition (see PDFstream1.h).
#include "rasterctl/raster/PDFstream1.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/win/global_memory.h"
#include "rasterctl/raster/JPEGLib.h"
#include "rasterctl/raster/Jbig2Lib.h"
#include "rasterctl/raster/RA_CCITT.h"
#include "rasterctl/raster/RA_Compress.h"
#include "rasterctl/raster/RA_Context.h"
#include "rasterctl/raster/RA_Files.h"
#include "rasterctl/raster/RA_LZW.h"
#include "rasterctl/raster/RA_RGB.h"
#include "rasterctl/raster/_Error.h"

namespace {

bool IsWhite(uint8_t c) {
  return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}
bool IsDelimiter(uint8_t c) {
  return c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
         c == ']' || c == '{' || c == '}';
}

// Numbers as the files write them (always with a dot; no locale involved).
double ToNumber(const std::string& text) {
  const char* s = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  return std::isfinite(v) ? v : 0.0;
}
int32_t ToInt(const std::string& text) {
  const double v = ToNumber(text);
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483647.0) return -2147483647;
  return static_cast<int32_t>(v);
}

// Tokenizer state for one run.
struct TTokenizer {
  TPDFList& List;
  bool FileMode;
  int32_t Depth = 0;
  bool Trailer = false;
  bool Stop = false;
  int32_t PendingObject = -1;  // token index after which the object body starts

  void Emit(uint8_t kind, std::string&& text) {
    auto* t = new TPDFTag;
    t->Kind = kind;
    t->Text = std::move(text);
    t->Depth = Depth;
    if (FileMode) {
      // The trailer's /Encrypt and object streams are refused.
      if (t->Depth == 0) {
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
    if (PendingObject >= 0 && index == PendingObject + 1) {
      const int32_t n = PendingObject;
      t->Object = ToInt(List.Tag(n - 2).Text);
      t->Generation = ToInt(List.Tag(n - 1).Text);
      List.ObjectIndex.push_back({t->Object, t->Generation, index});
      PendingObject = -1;
    }
    if (t->Kind == kPdfNone && t->Text == "obj" && index >= 2 &&
        List.Tag(index - 2).Kind == kPdfInt && List.Tag(index - 1).Kind == kPdfInt)
      PendingObject = index;
  }
  void Refuse(TPDFTag* t) {
    delete t;
    Stop = true;
    List.Refused = true;
  }
  void Word(std::string& word) {
    if (word.empty()) return;
    const uint8_t kind = PdfClassifyToken(word);
    Emit(kind, std::move(word));
    word.clear();
  }
};

const char* const kKindNames[] = {"null", "bool",  "int", "real",   "string", "hex",
                                  "name", "array", "dic", "stream", "ref",    "none"};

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

int32_t PdfTokenize(TPDFList& List, const uint8_t* Data, int64_t Length, bool FileMode) {
  const uint8_t* mapped = nullptr;
  if (FileMode) {
    int64_t size = 0;
    mapped = MapFileReadOnly(List.Engine, List.FileName, &size);
    if (!mapped) {
      MsgBoxError(List.Engine, "PDF Read Error");
      return -1;
    }
    Data = mapped;
    Length = size;
    List.FileSize = size;
  } else if (Length <= 0 || !Data) {
    return -1;
  }
  TTokenizer tk{List, FileMode};
  const uint8_t* p = Data;
  const uint8_t* const end = Data + Length;
  std::string word;
  while (p < end && !tk.Stop) {
    const uint8_t c = *p;
    if (IsWhite(c) || IsDelimiter(c)) {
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
            if (p < end && *p == 10) ++p;
            tk.Emit(kPdfStream, std::to_string(p - Data));
            p = Find(p, end, "endstream");
          } else {
            if (p < end) ++p;  // one white-space character
            // The data ends at "EI" standing alone.
            const uint8_t* q = p;
            const uint8_t* stop = end;
            while (q + 1 < end) {
              if (q[0] == 'E' && q[1] == 'I' && (q == p || IsWhite(q[-1])) &&
                  (q + 2 == end || IsWhite(q[2]) || IsDelimiter(q[2]))) {
                stop = q;
                break;
              }
              ++q;
            }
            static const char hex[] = "0123456789abcdef";
            // The white space before "EI" separates it from the data.
            const uint8_t* data_end = stop;
            if (stop < end && data_end > p && IsWhite(data_end[-1])) --data_end;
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
      if (IsWhite(c)) {
        ++p;
        continue;
      }
      switch (c) {
        case '%':
          while (p < end && *p != 13 && *p != 10) ++p;
          break;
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
          while (p < end && !IsWhite(*p) && !IsDelimiter(*p)) s.push_back(static_cast<char>(*p++));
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
  if (!tk.Stop) tk.Word(word);
  if (mapped) UnmapFile(List.Engine, mapped);
  if (!FileMode) return -1;
  if (tk.Stop) return -1;
  std::sort(List.ObjectIndex.begin(), List.ObjectIndex.end(),
            [](const TPDFList::TIndexEntry& a, const TPDFList::TIndexEntry& b) {
              if (a.Object != b.Object) return a.Object < b.Object;
              if (a.Generation != b.Generation) return a.Generation < b.Generation;
              return a.Token > b.Token;  // newest first
            });
  return List.BuildPageList();
}

// ---------------------------------------------------------------------------
// Lookup

TPDFList::TPDFList(TRasterEngine& engine, const std::string& file_name)
    : Engine(engine), FileName(file_name) {}
TPDFList::~TPDFList() = default;

int32_t TPDFList::FindObject(int32_t Object, int32_t Generation) const {
  const auto it =
      std::lower_bound(ObjectIndex.begin(), ObjectIndex.end(), std::make_pair(Object, Generation),
                       [](const TIndexEntry& e, const std::pair<int32_t, int32_t>& k) {
                         return e.Object != k.first ? e.Object < k.first : e.Generation < k.second;
                       });
  if (it == ObjectIndex.end() || it->Object != Object || it->Generation != Generation) return -1;
  return it->Token;
}

int32_t TPDFList::ResolveRef(int32_t t) const {
  if (!Valid(t) || t < 2 || Tag(t).Kind != kPdfRef) return -1;
  return FindObject(ToInt(Tag(t - 2).Text), ToInt(Tag(t - 1).Text));
}

int32_t TPDFList::NextValue(int32_t t) const {
  if (Valid(t + 3) && Tag(t + 3).Kind == kPdfRef) return t + 3;
  return t + 1;
}

int32_t TPDFList::DictValue(int32_t d, const char* key) const {
  if (!Valid(d) || Tag(d).Kind != kPdfDic) return -1;
  const int32_t depth = Tag(d).Depth;
  bool at_key = true;
  int32_t j = d + 1;
  while (Valid(j) && Tag(j).Depth > depth) {
    const TPDFTag& t = Tag(j);
    if (t.Depth != depth + 1) {
      ++j;
      continue;
    }
    if (at_key) {
      if (t.Kind == kPdfName && t.Text == key) {
        const int32_t v = NextValue(j);
        return Valid(v) && Tag(v).Depth > depth ? v : -1;
      }
      at_key = false;
      ++j;
    } else {
      at_key = true;
      j = (Valid(j + 2) && Tag(j + 2).Kind == kPdfRef && Tag(j + 2).Depth == depth + 1) ? j + 3
                                                                                        : j + 1;
    }
  }
  return -1;
}

int32_t TPDFList::ResolveKind(int32_t t, uint8_t kind, int32_t element) const {
  int refs = 0;
  for (int step = 0; step < 6 && Valid(t); ++step) {
    const TPDFTag& tag = Tag(t);
    if (tag.Kind == kind || (kind == kPdfReal && tag.Kind == kPdfInt)) return t;
    if (tag.Kind == kPdfArray) {
      int32_t e = t + 1;
      for (int32_t i = 0; i < element && Valid(e); ++i) e = NextValue(e);
      if (!Valid(e) || Tag(e).Depth != tag.Depth + 1) return -1;
      t = e;
      element = 0;
      continue;
    }
    if (tag.Kind == kPdfRef) {
      if (++refs > 2) return -1;
      t = ResolveRef(t);
      continue;
    }
    return -1;
  }
  return -1;
}

int32_t TPDFList::DictLookup(int32_t d, const char* key, uint8_t kind) const {
  return ResolveKind(DictValue(d, key), kind);
}
int32_t TPDFList::DictLookupElement(int32_t d, const char* key, uint8_t kind,
                                    int32_t element) const {
  return ResolveKind(DictValue(d, key), kind, element);
}
int32_t TPDFList::InheritedLookup(int32_t d, const char* key, uint8_t kind) const {
  for (int i = 0; i < kPdfMaxTreeDepth && Valid(d); ++i) {
    const int32_t v = DictLookup(d, key, kind);
    if (v >= 0) return v;
    d = DictLookup(d, "Parent", kPdfDic);
  }
  return -1;
}

int32_t TPDFList::StreamToken(int32_t t) const {
  if (!Valid(t)) return -1;
  int32_t j = t + 1;
  while (Valid(j) && Tag(j).Depth > 0) ++j;
  return Valid(j) && Tag(j).Kind == kPdfStream ? j : -1;
}

std::vector<int32_t> TPDFList::GetValueList(int32_t d, const char* key, uint8_t kind) const {
  std::vector<int32_t> out;
  int32_t v = DictValue(d, key);
  if (Valid(v) && Tag(v).Kind == kPdfRef && kind != kPdfArray) {
    const int32_t r = ResolveRef(v);
    if (Valid(r) && Tag(r).Kind == kPdfArray) v = r;
  }
  if (!Valid(v)) return out;
  if (Tag(v).Kind == kPdfArray && kind != kPdfArray) {
    const int32_t depth = Tag(v).Depth;
    for (int32_t e = v + 1; Valid(e) && Tag(e).Depth > depth;) {
      if (Tag(e).Depth == depth + 1) {
        const int32_t n = NextValue(e);
        const int32_t at = Valid(n) && n == e + 3 ? n : e;
        const int32_t r = ResolveKind(at, kind);
        if (r >= 0) out.push_back(r);
        e = at + 1;
      } else {
        ++e;
      }
    }
    return out;
  }
  const int32_t r = ResolveKind(v, kind);
  if (r >= 0) out.push_back(r);
  return out;
}

// ---------------------------------------------------------------------------
// Page tree

int32_t TPDFList::BuildPageList() {
  PageList.clear();
  Catalog = PageRoot = PageCount = -1;
  for (size_t i = 0; i < ObjectIndex.size(); ++i) {
    if (i > 0 && ObjectIndex[i].Object == ObjectIndex[i - 1].Object &&
        ObjectIndex[i].Generation == ObjectIndex[i - 1].Generation)
      continue;  // an older definition
    const int32_t t = DictLookup(ObjectIndex[i].Token, "Type", kPdfName);
    if (t >= 0 && Tag(t).Text == "Catalog") {
      Catalog = ObjectIndex[i].Token;
      break;
    }
  }
  if (Catalog < 0) return -1;
  PageRoot = DictLookup(Catalog, "Pages", kPdfDic);
  if (PageRoot < 0) return -1;
  const int32_t count_token = DictLookup(PageRoot, "Count", kPdfInt);
  if (count_token < 0) return -1;
  // A page needs tokens of its own, which bounds what a lying /Count asks.
  const int64_t count = std::min<int64_t>(ToInt(Tag(count_token).Text), Count() / 4 + 1);
  if (count < 1) return -1;
  std::vector<int32_t> list = {PageRoot};
  std::unordered_set<int32_t> expanded;
  for (int pass = 0;; ++pass) {
    if (pass > kPdfMaxTreeDepth) return -1;  // deeper than any real tree
    bool node = false;
    std::vector<int32_t> next;
    for (int32_t e : list) {
      if (static_cast<int64_t>(next.size()) >= count) break;
      const int32_t type = DictLookup(e, "Type", kPdfName);
      if (type < 0) return -1;
      if (Tag(type).Text == "Page") {
        next.push_back(e);
        continue;
      }
      node = true;
      // A node met again refers back to an ancestor (or is listed twice):
      // its subtree is already in the list.
      if (!expanded.insert(e).second) continue;
      const int32_t kids = DictLookup(e, "Kids", kPdfArray);
      if (kids < 0) return -1;
      const int32_t depth = Tag(kids).Depth;
      for (int32_t k = kids + 1; Valid(k) && Tag(k).Depth > depth; ++k) {
        if (Tag(k).Kind != kPdfRef || Tag(k).Depth != depth + 1) continue;
        const int32_t kid = ResolveRef(k);
        if (kid >= 0 && !expanded.count(kid) && static_cast<int64_t>(next.size()) < count)
          next.push_back(kid);
      }
    }
    list.swap(next);
    if (!node) break;
  }
  if (list.empty()) return -1;
  PageList = std::move(list);
  PageCount = static_cast<int32_t>(PageList.size());
  return PageCount;
}

// ---------------------------------------------------------------------------
// Streams

bool PdfHexDecode(const uint8_t* d, size_t n, std::vector<uint8_t>& out) {
  out.clear();
  int high = -1;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = d[i];
    if (c == '>') break;
    if (IsWhite(c)) continue;
    int v = 0;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) out.push_back(static_cast<uint8_t>(high * 16));
  return true;
}

bool PdfAscii85Decode(const uint8_t* d, size_t n, std::vector<uint8_t>& out) {
  out.clear();
  uint32_t group[5];
  int k = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = d[i];
    if (IsWhite(c)) continue;
    if (c == '~') break;
    if (c == 'z' && k == 0) {
      out.insert(out.end(), 4, 0);
      continue;
    }
    if (c < '!' || c > 'u') return false;
    group[k++] = c - '!';
    if (k == 5) {
      uint64_t v = 0;
      for (int j = 0; j < 5; ++j) v = v * 85 + group[j];
      if (v > 0xFFFFFFFFull) return false;
      for (int j = 3; j >= 0; --j) out.push_back(static_cast<uint8_t>(v >> (8 * j)));
      k = 0;
    }
  }
  if (k >= 2) {
    for (int j = k; j < 5; ++j) group[j] = 84;
    uint64_t v = 0;
    for (int j = 0; j < 5; ++j) v = v * 85 + group[j];
    if (v > 0xFFFFFFFFull) return false;
    for (int j = 0; j < k - 1; ++j) out.push_back(static_cast<uint8_t>(v >> (8 * (3 - j))));
  }
  return true;
}

bool PdfInflate(const uint8_t* d, size_t n, std::vector<uint8_t>& out, size_t max_output) {
  out.clear();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(d);
  z.avail_in = static_cast<uInt>(std::min<size_t>(n, 0x7FFFFFFF));
  uint8_t chunk[65536];
  int r = Z_OK;
  while (out.size() < max_output) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    r = inflate(&z, Z_NO_FLUSH);
    const size_t got = sizeof chunk - z.avail_out;
    out.insert(out.end(), chunk, chunk + std::min(got, max_output - out.size()));
    if (r != Z_OK) break;
    if (got == 0 && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  // A damaged stream is a failed decode; a stream cut short keeps what it
  // gave.
  if (r == Z_DATA_ERROR || r == Z_MEM_ERROR || r == Z_NEED_DICT || r == Z_STREAM_ERROR)
    return false;
  return true;
}

namespace {
// Some writers put the JPEG tables of a TIFF in front of the image with
// their own start marker left in (or an end marker between): markers that
// libjpeg refuses but that carry nothing. They are dropped before the
// first scan; the rest is left as it is.
void DropStrayJpegMarkers(std::vector<uint8_t>& d) {
  if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) return;
  std::vector<uint8_t> out(d.begin(), d.begin() + 2);
  size_t i = 2;
  while (i + 1 < d.size()) {
    if (d[i] != 0xFF) return;  // not a marker: leave the data alone
    const uint8_t m = d[i + 1];
    if (m == 0xFF) {
      ++i;  // fill byte
      continue;
    }
    if (m == 0xD8 || m == 0xD9) {
      i += 2;
      continue;
    }
    if (i + 3 >= d.size()) return;
    const size_t length = (size_t{d[i + 2]} << 8) | d[i + 3];
    if (m == 0xDA) {
      out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(i), d.end());
      d.swap(out);
      return;
    }
    if (length < 2 || i + 2 + length > d.size()) return;
    out.insert(out.end(), d.begin() + static_cast<std::ptrdiff_t>(i),
               d.begin() + static_cast<std::ptrdiff_t>(i + 2 + length));
    i += 2 + length;
  }
}

bool IsStreamFilter(const std::string& f) {
  return f.empty() || f == "ASCIIHexDecode" || f == "ASCII85Decode" || f == "FlateDecode" ||
         f == "LZWDecode";
}

bool ApplyStreamFilter(const std::string& f, std::vector<uint8_t>& data, int32_t early_change,
                       size_t max_output) {
  if (f.empty()) return true;
  std::vector<uint8_t> out;
  bool ok = false;
  if (f == "ASCIIHexDecode") {
    ok = PdfHexDecode(data.data(), data.size(), out);
  } else if (f == "ASCII85Decode") {
    ok = PdfAscii85Decode(data.data(), data.size(), out);
  } else if (f == "FlateDecode") {
    ok = PdfInflate(data.data(), data.size(), out, max_output);
  } else if (f == "LZWDecode") {
    TLzwDecodeOptions o;
    o.EarlyChange = early_change != 0;
    LzwDecodeGrowing(out, data.data(), data.size(), 65536, o, max_output);
    ok = true;
  }
  if (!ok) return false;
  if (out.size() > max_output) out.resize(max_output);
  data.swap(out);
  return !data.empty();
}
}  // namespace

bool TPDFList::ReadStream(int64_t Length, int64_t Offset, const std::string& First,
                          const std::string& Second, int32_t EarlyChange, std::vector<uint8_t>& Out,
                          size_t MaxOutput) const {
  Out.clear();
  if (Offset < 0 || Length < 0 || Offset > FileSize || Length > FileSize - Offset) return false;
  const int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    MsgBoxError(Engine, "PDF Read Error");
    return false;
  }
  Out.resize(static_cast<size_t>(Length));
  size_t done = 0;
  while (done < Out.size()) {
    const ssize_t r =
        pread(fd, Out.data() + done, Out.size() - done, Offset + static_cast<int64_t>(done));
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  close(fd);
  Out.resize(done);
  if (done != static_cast<size_t>(Length)) return false;
  for (const std::string* f : {&First, &Second}) {
    if (!IsStreamFilter(*f)) return false;
    if (!ApplyStreamFilter(*f, Out, EarlyChange, MaxOutput)) return false;
  }
  return true;
}

bool TPDFList::ReadStreamObject(int32_t obj, std::vector<uint8_t>& Out, size_t MaxOutput) const {
  Out.clear();
  const int32_t len = DictLookup(obj, "Length", kPdfInt);
  const int32_t st = StreamToken(obj);
  if (len < 0 || st < 0) return false;
  const std::vector<int32_t> filters = GetValueList(obj, "Filter", kPdfName);
  const std::string f1 = filters.size() > 0 ? PdfExpandName(Tag(filters[0]).Text) : "";
  const std::string f2 = filters.size() > 1 ? PdfExpandName(Tag(filters[1]).Text) : "";
  int32_t early = 1;
  for (int32_t p : GetValueList(obj, "DecodeParms", kPdfDic)) {
    const int32_t e = DictLookup(p, "EarlyChange", kPdfInt);
    if (e >= 0) early = ToInt(Tag(e).Text);
  }
  return ReadStream(std::atoll(Tag(len).Text.c_str()), std::atoll(Tag(st).Text.c_str()), f1, f2,
                    early, Out, MaxOutput);
}

// ---------------------------------------------------------------------------
// Images

void TPDFList::ReadColorSpace(int32_t token, TPDFImage& img) {
  int32_t t = token;
  if (Valid(t) && Tag(t).Kind == kPdfRef) t = ResolveRef(t);
  if (!Valid(t)) return;
  int32_t name = t;
  if (Tag(t).Kind == kPdfArray) {
    name = t + 1;
    if (!Valid(name) || Tag(name).Depth != Tag(t).Depth + 1) return;
    name = ResolveKind(name, kPdfName);
  }
  if (!Valid(name) || Tag(name).Kind != kPdfName) return;
  img.ColorSpace = PdfExpandName(Tag(name).Text);
  const int32_t array_depth = Tag(t).Kind == kPdfArray ? Tag(t).Depth : -1;
  // The next element of the array after e (whole sub-arrays skipped).
  auto next_element = [&](int32_t e) -> int32_t {
    if (array_depth < 0 || !Valid(e)) return -1;
    int32_t n = e + 1;
    if (Tag(e).Kind == kPdfArray || Tag(e).Kind == kPdfDic)
      while (Valid(n) && Tag(n).Depth > Tag(e).Depth) ++n;
    else
      n = NextValue(e);
    return Valid(n) && Tag(n).Depth == array_depth + 1 ? n : -1;
  };
  auto base_name = [&](int32_t e, TPDFImage& into) {
    int32_t b = e;
    if (Valid(b) && Tag(b).Kind == kPdfRef) b = ResolveRef(b);
    if (!Valid(b)) return;
    if (Tag(b).Kind == kPdfArray) {
      TPDFImage inner;
      ReadColorSpace(b, inner);
      into.ColorSpace = inner.ColorSpace;
      into.Components = inner.Components;
    } else if (Tag(b).Kind == kPdfName) {
      into.ColorSpace = PdfExpandName(Tag(b).Text);
    }
  };
  const std::string space = img.ColorSpace;
  if (space == "Indexed") {
    const int32_t base = next_element(name);
    base_name(base, img);
    const int32_t hival = next_element(base);
    if (Valid(hival) && ResolveKind(hival, kPdfInt) >= 0)
      img.PaletteEntries = std::clamp(ToInt(Tag(ResolveKind(hival, kPdfInt)).Text) + 1, 0, 256);
    const int32_t lookup = next_element(hival);
    std::vector<uint8_t> table;
    if (Valid(lookup)) {
      if (Tag(lookup).Kind == kPdfHex) {
        PdfHexDecode(reinterpret_cast<const uint8_t*>(Tag(lookup).Text.data()),
                     Tag(lookup).Text.size(), table);
      } else if (Tag(lookup).Kind == kPdfString) {
        // Literal string with the escapes of the format.
        const std::string& s = Tag(lookup).Text;
        for (size_t i = 0; i < s.size(); ++i) {
          if (s[i] != '\\' || i + 1 >= s.size()) {
            table.push_back(static_cast<uint8_t>(s[i]));
            continue;
          }
          const char e = s[++i];
          if (e >= '0' && e <= '7') {
            int v = 0, k = 0;
            while (k < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7')
              v = v * 8 + (s[i++] - '0'), ++k;
            --i;
            table.push_back(static_cast<uint8_t>(v));
          } else {
            const char* from = "nrtbf";
            const char* to = "\n\r\t\b\f";
            const char* at = std::strchr(from, e);
            table.push_back(static_cast<uint8_t>(at ? to[at - from] : e));
          }
        }
      } else {
        const int32_t obj = ResolveKind(lookup, kPdfDic);
        if (obj >= 0) ReadStreamObject(obj, table, 256 * 4);
      }
    }
    img.Palette = std::move(table);
  } else if (space == "ICCBased") {
    const int32_t dic = ResolveKind(next_element(name), kPdfDic);
    const int32_t n = DictLookup(dic, "N", kPdfInt);
    if (n >= 0) img.Components = std::clamp(ToInt(Tag(n).Text), 1, 4);
    img.ColorSpace = img.Components == 3   ? "DeviceRGB"
                     : img.Components == 4 ? "DeviceCMYK"
                                           : "DeviceGray";
  } else if (space == "Separation" || space == "DeviceN") {
    const int32_t names = next_element(name);
    if (space == "DeviceN" && Valid(names) && Tag(names).Kind == kPdfArray) {
      int32_t n = 0;
      for (int32_t e = names + 1; Valid(e) && Tag(e).Depth > Tag(names).Depth; ++e)
        if (Tag(e).Depth == Tag(names).Depth + 1) ++n;
      img.Components = std::max(1, n);
    } else {
      img.Components = 1;
    }
    TPDFImage alt;
    base_name(next_element(names), alt);
    // The tint transform is not applied: the samples are read as the
    // alternate space only when their counts agree, else as grey.
    const int32_t alt_components = alt.Components                   ? alt.Components
                                   : alt.ColorSpace == "DeviceRGB"  ? 3
                                   : alt.ColorSpace == "DeviceCMYK" ? 4
                                                                    : 1;
    img.ColorSpace = alt_components == img.Components ? alt.ColorSpace : "DeviceGray";
  } else if (space == "Pattern") {
    const int32_t n = ResolveKind(next_element(name), kPdfName);
    if (n >= 0) img.ColorSpace = PdfExpandName(Tag(n).Text);
  }
  if (img.Components == 0) {
    const std::string& s = img.ColorSpace;
    img.Components = (s == "DeviceRGB" || s == "CalRGB" || s == "Lab") ? 3
                     : (s == "DeviceCMYK" || s == "CalCMYK")           ? 4
                                                                       : 1;
  }
  if (img.PaletteEntries > 0)
    img.Palette.resize(std::min<size_t>(img.Palette.size(),
                                        static_cast<size_t>(img.PaletteEntries) * img.Components));
}

void TPDFList::ReadImageDict(int32_t d, TPDFImage& img, bool Inline) {
  auto value = [&](const char* full, const char* abbr) {
    int32_t v = DictValue(d, full);
    if (v < 0 && Inline && abbr) v = DictValue(d, abbr);
    return v;
  };
  auto integer = [&](const char* full, const char* abbr, int32_t& field) {
    const int32_t t = ResolveKind(value(full, abbr), kPdfReal);
    if (t >= 0) field = ToInt(Tag(t).Text);
  };
  auto boolean = [&](int32_t dic, const char* key, bool& field) {
    const int32_t t = DictLookup(dic, key, kPdfBool);
    if (t >= 0) field = !Tag(t).Text.empty() && Tag(t).Text[0] == 't';
  };
  ReadColorSpace(value("ColorSpace", "CS"), img);
  {
    const int32_t v = value("Filter", "F");
    std::vector<int32_t> list;
    if (Valid(v)) {
      const int32_t r = Tag(v).Kind == kPdfRef ? ResolveRef(v) : v;
      if (Valid(r) && Tag(r).Kind == kPdfArray) {
        for (int32_t e = r + 1; Valid(e) && Tag(e).Depth > Tag(r).Depth; ++e)
          if (Tag(e).Depth == Tag(r).Depth + 1 && Tag(e).Kind == kPdfName) list.push_back(e);
      } else if (Valid(r) && Tag(r).Kind == kPdfName) {
        list.push_back(r);
      }
    }
    for (int32_t f : list) img.Filters.push_back(PdfExpandName(Tag(f).Text));
  }
  integer("Width", "W", img.Width);
  integer("Height", "H", img.Height);
  integer("BitsPerComponent", "BPC", img.BitsPerComponent);
  if (!Inline) {
    const int32_t len = DictLookup(d, "Length", kPdfInt);
    if (len >= 0) img.Length = std::atoll(Tag(len).Text.c_str());
    const int32_t st = StreamToken(d);
    if (st >= 0) img.DataOffset = std::atoll(Tag(st).Text.c_str());
  }
  {
    const int32_t v = value("Decode", "D");
    const int32_t arr = ResolveKind(v, kPdfArray);
    if (arr >= 0) {
      std::vector<double> numbers;
      for (int32_t e = arr + 1; Valid(e) && Tag(e).Depth > Tag(arr).Depth; ++e)
        if (Tag(e).Depth == Tag(arr).Depth + 1 &&
            (Tag(e).Kind == kPdfInt || Tag(e).Kind == kPdfReal))
          numbers.push_back(ToNumber(Tag(e).Text));
      if (numbers.size() >= 2) img.Decode = numbers;
    }
  }
  {
    const int32_t t = ResolveKind(value("ImageMask", "IM"), kPdfBool);
    if (t >= 0 && !Tag(t).Text.empty() && Tag(t).Text[0] == 't') {
      img.ImageMask = true;
      img.ColorSpace = "DeviceGray";
      img.Components = 1;
      img.PaletteEntries = 0;
      img.Palette.clear();
      if (img.BitsPerComponent == 0) img.BitsPerComponent = 1;
    }
  }
  const int32_t parms_value = value("DecodeParms", "DP");
  for (size_t i = 0; i < std::max<size_t>(img.Filters.size(), 1); ++i) {
    const int32_t p = ResolveKind(parms_value, kPdfDic, static_cast<int32_t>(i));
    if (p < 0) continue;
    const int32_t k = DictLookup(p, "K", kPdfInt);
    if (k >= 0) img.K = ToInt(Tag(k).Text);
    boolean(p, "EndOfLine", img.EndOfLine);
    boolean(p, "EncodedByteAlign", img.EncodedByteAlign);
    const int32_t c = DictLookup(p, "Columns", kPdfInt);
    if (c >= 0) img.Columns = ToInt(Tag(c).Text);
    const int32_t r = DictLookup(p, "Rows", kPdfInt);
    if (r >= 0) img.Rows = ToInt(Tag(r).Text);
    boolean(p, "BlackIs1", img.BlackIs1);
    const int32_t pr = DictLookup(p, "Predictor", kPdfInt);
    if (pr >= 0) img.Predictor = ToInt(Tag(pr).Text);
    const int32_t e = DictLookup(p, "EarlyChange", kPdfInt);
    if (e >= 0) img.EarlyChange = ToInt(Tag(e).Text);
    const int32_t g = DictLookup(p, "JBIG2Globals", kPdfDic);
    if (g >= 0) img.JBIG2Globals = g;
  }
  if (img.Columns < 1) img.Columns = img.Width;
  if (img.Rows < 1) img.Rows = img.Height;
  const bool palette = img.PaletteEntries > 0;
  img.BitsPerPixel = palette ? img.BitsPerComponent : img.BitsPerComponent * img.Components;
}

bool TPDFList::DecodeImage(TPDFImage& img) {
  img.Pixels.clear();
  if (img.Columns < 1 || img.Rows < 1 || img.Columns > kPdfMaxImageSide ||
      img.Rows > kPdfMaxImageSide || img.BitsPerPixel < 1 || img.BitsPerPixel > 32)
    return false;
  const int64_t row_bytes = img.RowBytes();
  const int64_t expected = row_bytes * img.Rows;
  if (expected > kPdfMaxImageBytes) return false;
  // PNG predictors carry a filter byte per row.
  const int64_t predicted = img.Predictor >= 10 ? (row_bytes + 1) * img.Rows : expected;
  const size_t limit = static_cast<size_t>(predicted) + 256;

  std::vector<uint8_t> data;
  size_t next_filter = 0;
  bool have = false;
  const std::string f0 = img.Filters.size() > 0 ? img.Filters[0] : "";
  const std::string f1 = img.Filters.size() > 1 ? img.Filters[1] : "";
  if (!img.InlineData.empty() || img.DataOffset < 0) {
    data = img.InlineData;
    for (next_filter = 0; next_filter < img.Filters.size() && next_filter < 2; ++next_filter) {
      const std::string& f = img.Filters[next_filter];
      if (!IsStreamFilter(f)) break;
      if (!ApplyStreamFilter(f, data, img.EarlyChange, limit)) {
        data.clear();
        break;
      }
    }
    have = !data.empty();
  } else if (IsStreamFilter(f0) && !f0.empty()) {
    const bool both = IsStreamFilter(f1);
    have = ReadStream(img.Length, img.DataOffset, f0, both ? f1 : "", img.EarlyChange, data, limit);
    next_filter = both ? 2 : 1;
  } else {
    have = ReadStream(img.Length, img.DataOffset, "", "", 1, data, limit);
    next_filter = 0;
  }
  const std::string rest =
      next_filter < img.Filters.size() && next_filter < 2 ? img.Filters[next_filter] : "";
  std::vector<uint8_t> pixels;
  bool decoded = false;
  if (have) {
    if (rest.empty()) {
      pixels = std::move(data);
      decoded = true;
    } else if (rest == "RunLengthDecode") {
      pixels.assign(static_cast<size_t>(predicted), 0);
      PackBitsDecode(pixels.data(), data.data(),
                     static_cast<int32_t>(std::min<size_t>(data.size(), 0x7FFFFFFF)),
                     static_cast<int32_t>(predicted));
      decoded = true;
    } else if (rest == "CCITTFaxDecode") {
      if (img.BitsPerPixel == 1 && img.Columns <= kCCITTMaxWidth) {
        TCCITTStripFormat format;
        format.ForceFlags = true;
        format.FillOrder = 1;
        format.ByteAlign = img.EncodedByteAlign;
        if (img.K < 0) {
          format.Compression = 4;
          format.EolFirst = img.EndOfLine;
        } else if (img.K == 0) {
          format.Compression = 3;
          format.EolFirst = true;
        } else {
          format.Compression = -3;
          format.EolFirst = img.EndOfLine;
          format.TagBit = true;
        }
        pixels.assign(static_cast<size_t>(expected), 0xFF);
        CCITTDecodeStrip(CCITTState(Engine), data.data(), data.size(), format, img.Columns,
                         img.Rows, pixels.data(), static_cast<size_t>(row_bytes));
        decoded = true;
      }
    } else if (rest == "DCTDecode") {
      JpegParams params;
      HGLOBAL block =
          DecompressJPGMemory(data.data(), data.size(), &params, img.Columns + img.Rows);
      if (!block) {
        DropStrayJpegMarkers(data);
        params = JpegParams{};
        block = DecompressJPGMemory(data.data(), data.size(), &params, img.Columns + img.Rows);
      }
      if (block) {
        // The JPEG says what it holds: grey or colour samples.
        if (params.Bits == 8 || params.Bits == 24) {
          img.BitsPerComponent = 8;
          img.Components = params.Bits / 8;
          img.BitsPerPixel = params.Bits;
          img.PaletteEntries = 0;
          img.Palette.clear();
        }
        const int64_t want = img.RowBytes() * img.Rows;
        const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
        const size_t size = GlobalSize(block);
        pixels.assign(static_cast<size_t>(want), 0xFF);
        if (p) std::memcpy(pixels.data(), p, std::min<size_t>(size, pixels.size()));
        GlobalUnlock(block);
        GlobalFree(block);
        decoded = true;
      }
    } else if (rest == "JBIG2Decode") {
      if (img.BitsPerPixel == 1) {
        std::vector<uint8_t> globals;
        if (img.JBIG2Globals >= 0) ReadStreamObject(img.JBIG2Globals, globals, size_t{64} << 20);
        pixels.assign(static_cast<size_t>(expected) + 256, 0);
        Jbig2PageRecord page;
        if (DecompressJB2_PDF(globals.data(), globals.size(), data.data(), data.size(),
                              pixels.data(), pixels.size(), &page)) {
          InvertBytes(pixels.data(), static_cast<int>(expected));
          decoded = true;
        }
      }
    }
  }
  (void)decoded;  // undecodable data leaves a blank image of its size
  const int64_t row = img.RowBytes();
  const int64_t want = row * img.Rows;
  if (img.Predictor == 2) {
    pixels.resize(static_cast<size_t>(want), 0);
    for (int32_t y = 0; y < img.Rows; ++y)
      TiffPredictorUndo(pixels.data() + y * row, img.Columns, static_cast<int>(row),
                        img.BitsPerPixel);
  } else if (img.Predictor >= 10 && img.Predictor <= 15) {
    pixels.resize(static_cast<size_t>((row + 1) * img.Rows), 0);
    PngUnfilter(pixels.data(), img.Rows, static_cast<int>(row), img.BitsPerPixel);
  }
  pixels.resize(static_cast<size_t>(want), 0);
  if (img.BitsPerPixel == 1 && ((img.Decode[0] > 0.5) != img.BlackIs1))
    InvertBytes(pixels.data(), static_cast<int>(want));
  if (img.BitsPerPixel == 32 && img.PaletteEntries == 0) {
    std::vector<uint8_t> rgb(static_cast<size_t>(img.Columns) * 3 * img.Rows);
    for (int32_t y = 0; y < img.Rows; ++y)
      Cmyk32ToRgb24(rgb.data() + static_cast<size_t>(y) * img.Columns * 3, pixels.data() + y * row,
                    img.Columns);
    pixels.swap(rgb);
    img.BitsPerPixel = 24;
    img.Components = 3;
  }
  img.Pixels = std::move(pixels);
  return true;
}

// ---------------------------------------------------------------------------
// Pages

void TPDFList::ClearPage() {
  Images.clear();
  Draws.clear();
  Matrices.assign(1, TAffine{});
  Content = std::make_unique<TPDFList>(Engine, FileName);
  PagePixels.clear();
  PagePixels.shrink_to_fit();
  PageWidth = PageHeight = 0;
  PageBits = 1;
  PageScale = 1.0;
  PageLimited = false;
  HasPalette = false;
  std::memset(PagePalette, 0, sizeof PagePalette);
}

int32_t TPDFList::LoadPage(int32_t Index) {
  ClearPage();
  PageIndex = -1;
  PageObject = -1;
  if (Index < 0 || Index >= static_cast<int32_t>(PageList.size())) return -1;
  const int32_t page = PageList[static_cast<size_t>(Index)];
  const int32_t box = InheritedLookup(page, "MediaBox", kPdfArray);
  if (box < 0) return -1;
  {
    int n = 0;
    for (int32_t e = box + 1; Valid(e) && Tag(e).Depth > Tag(box).Depth && n < 4; ++e) {
      if (Tag(e).Depth != Tag(box).Depth + 1) continue;
      const int32_t v = ResolveKind(e, kPdfReal);
      if (v < 0) return -1;
      MediaBox[n++] = ToNumber(Tag(v).Text);
    }
    if (n < 4) return -1;
  }
  const std::vector<int32_t> contents = GetValueList(page, "Contents", kPdfDic);
  if (contents.empty()) return -1;
  PageIndex = Index;
  PageObject = page;

  const int32_t resources = InheritedLookup(page, "Resources", kPdfDic);
  const int32_t xobjects = DictLookup(resources, "XObject", kPdfDic);
  if (xobjects >= 0) {
    const int32_t depth = Tag(xobjects).Depth;
    for (int32_t k = xobjects + 1; Valid(k) && Tag(k).Depth > depth; ++k) {
      if (Tag(k).Depth != depth + 1 || Tag(k).Kind != kPdfName) continue;
      const int32_t v = NextValue(k);
      if (!Valid(v) || Tag(v).Kind != kPdfRef) continue;
      const int32_t obj = ResolveKind(v, kPdfDic);
      k = v;
      const int32_t sub = DictLookup(obj, "Subtype", kPdfName);
      if (sub < 0 || Tag(sub).Text != "Image") continue;
      TPDFImage img;
      img.Name = Tag(k - 3).Text;
      ReadImageDict(obj, img, false);
      Images.push_back(std::move(img));
    }
  }
  for (TPDFImage& img : Images) DecodeImage(img);

  for (int32_t c : contents) {
    std::vector<uint8_t> bytes;
    const int32_t len = DictLookup(c, "Length", kPdfInt);
    const int32_t st = StreamToken(c);
    if (len < 0 || st < 0) continue;
    const std::vector<int32_t> filters = GetValueList(c, "Filter", kPdfName);
    const std::string f1 = filters.size() > 0 ? PdfExpandName(Tag(filters[0]).Text) : "";
    const std::string f2 = filters.size() > 1 ? PdfExpandName(Tag(filters[1]).Text) : "";
    if (ReadStream(std::atoll(Tag(len).Text.c_str()), std::atoll(Tag(st).Text.c_str()), f1, f2, 1,
                   bytes, size_t{64} << 20))
      PdfTokenize(*Content, bytes.data(), static_cast<int64_t>(bytes.size()), false);
  }
  InterpretContents();
  const int32_t r = ComposePage(400.0 / 72.0);
  Images.clear();
  return r;
}

int32_t TPDFList::FindImage(const std::string& name, int32_t earlier) const {
  const int32_t n = static_cast<int32_t>(Images.size());
  if (n == 0) return -1;
  for (int32_t i = std::min(earlier, n - 1); i >= 0; --i)
    if (Images[static_cast<size_t>(i)].Name == name) return i;
  for (int32_t i = earlier + 1; i < n; ++i)
    if (Images[static_cast<size_t>(i)].Name == name) return i;
  return -1;
}

void TPDFList::PushState() {
  Matrices.push_back(Matrices.back());
}
void TPDFList::PopState() {
  if (Matrices.size() > 1) Matrices.pop_back();
}

void TPDFList::AddInlineImage(int32_t bi, int32_t& index) {
  TPDFList& c = *Content;
  int32_t data = bi + 1;
  while (c.Valid(data) && c.Tag(data).Kind != kPdfStream) ++data;
  if (!c.Valid(data)) {
    index = c.Count();
    return;
  }
  c.Tag(bi).Kind = kPdfDic;
  for (int32_t j = bi + 1; j < data; ++j) ++c.Tag(j).Depth;
  TPDFImage img;
  img.Name = "Inline" + std::to_string(bi);
  c.ReadImageDict(bi, img, true);
  const std::string& hex = c.Tag(data).Text;
  PdfHexDecode(reinterpret_cast<const uint8_t*>(hex.data()), hex.size(), img.InlineData);
  if (img.InlineData.empty()) img.InlineData.push_back(0);  // marks inline data
  img.DataOffset = -1;
  DecodeImage(img);
  Images.push_back(std::move(img));
  Draws.push_back({Images.back().Name, static_cast<int32_t>(Images.size()) - 1, Matrices.back()});
  index = data;
}

void TPDFList::InterpretContents() {
  Draws.clear();
  if (!Content) return;
  TPDFList& c = *Content;
  for (int32_t i = 0; i < c.Count(); ++i) {
    TPDFTag& t = c.Tag(i);
    if (t.Kind != kPdfNone) continue;
    if (t.Text == "q") {
      if (Matrices.size() < 4096) PushState();
    } else if (t.Text == "Q") {
      PopState();
    } else if (t.Text == "cm") {
      TAffine m;
      bool ok = i >= 6;
      for (int k = 0; ok && k < 6; ++k) {
        const TPDFTag& n = c.Tag(i - 6 + k);
        if (n.Kind != kPdfInt && n.Kind != kPdfReal)
          ok = false;
        else
          m.m[k] = ToNumber(n.Text);
      }
      if (!ok) m = TAffine{};
      AffineMultiply(Matrices.back(), m, Matrices.back());
    } else if (t.Text == "Do") {
      if (i < 1 || c.Tag(i - 1).Kind != kPdfName) continue;
      const std::string& name = c.Tag(i - 1).Text;
      const int32_t earlier = static_cast<int32_t>(Draws.size());
      Draws.push_back({name, FindImage(name, earlier), Matrices.back()});
    } else if (t.Text == "BI") {
      AddInlineImage(i, i);
    }
  }
}

namespace {

// An image pixel as red, green, blue; false outside the image.
bool PixelRGB(const TPDFImage& img, int32_t x, int32_t y, uint8_t rgb[3]) {
  if (x < 0 || y < 0 || x >= img.Columns || y >= img.Rows) return false;
  const uint8_t* row =
      img.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(img.RowBytes());
  int index = -1;
  switch (img.BitsPerPixel) {
    case 1: {
      const int v = (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (img.PaletteEntries > 0)
        index = v;
      else
        rgb[0] = rgb[1] = rgb[2] = v ? 255 : 0;
      break;
    }
    case 2: {
      const int v = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
      if (img.PaletteEntries > 0)
        index = v;
      else
        rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(v * 85);
      break;
    }
    case 4: {
      const int v = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
      if (img.PaletteEntries > 0)
        index = v;
      else
        rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(v * 16);
      break;
    }
    case 8:
      if (img.PaletteEntries > 0)
        index = row[x];
      else
        rgb[0] = rgb[1] = rgb[2] = row[x];
      break;
    case 24:
      rgb[0] = row[3 * x], rgb[1] = row[3 * x + 1], rgb[2] = row[3 * x + 2];
      break;
    default:
      return false;
  }
  if (index >= 0) {
    const size_t comps = static_cast<size_t>(std::max(img.Components, 1));
    const size_t at = static_cast<size_t>(index) * comps;
    if (at + comps > img.Palette.size()) {
      rgb[0] = rgb[1] = rgb[2] = 0;
    } else if (comps >= 4) {
      uint8_t bgr[4] = {0, 0, 0, 0};
      ConvertRgbCmykRow(bgr, img.Palette.data() + at, 4, 4);
      rgb[0] = bgr[2], rgb[1] = bgr[1], rgb[2] = bgr[0];
    } else if (comps == 3) {
      rgb[0] = img.Palette[at], rgb[1] = img.Palette[at + 1], rgb[2] = img.Palette[at + 2];
    } else {
      rgb[0] = rgb[1] = rgb[2] = img.Palette[at];
    }
  }
  return true;
}

}  // namespace

int32_t TPDFList::ComposePage(double Limit) {
  double scale = 1.0;
  int32_t bits = 1;
  for (const TPDFImageDo& d : Draws) {
    if (d.Image < 0) continue;
    const TPDFImage& img = Images[static_cast<size_t>(d.Image)];
    if (img.Pixels.empty()) continue;
    const double w = img.Columns, h = img.Rows;
    const double col = std::hypot(d.Matrix.m[0] / w, d.Matrix.m[1] / w);
    const double row = std::hypot(d.Matrix.m[2] / h, d.Matrix.m[3] / h);
    scale = std::max(scale, 1.0 / (col <= 1e-9 ? 1.0 : col));
    scale = std::max(scale, 1.0 / (row <= 1e-9 ? 1.0 : row));
    bits = std::max(bits, img.PaletteEntries > 0 && img.BitsPerPixel > 1 ? 24
                          : img.PaletteEntries > 0                       ? 24
                                                   : std::min(24, img.BitsPerPixel));
  }
  if (bits > 1 && bits < 8) bits = 8;
  if (bits > 8 && bits < 24) bits = 24;
  PageLimited = scale > Limit + 1e-9;
  scale = std::min(scale, Limit);
  const double left = MediaBox[0], bottom = MediaBox[1];
  const double pw = std::max(1.0, std::nearbyint(std::fabs(MediaBox[2] - MediaBox[0]) * scale));
  const double ph = std::max(1.0, std::nearbyint(std::fabs(MediaBox[3] - MediaBox[1]) * scale));
  if (!(pw <= kPdfMaxImageSide) || !(ph <= kPdfMaxImageSide)) return -1;
  PageScale = scale;

  // Direct use: one image drawn over the whole page at its own size.
  if (!PageLimited && Draws.size() == 1 && Draws[0].Image >= 0) {
    TPDFImage& img = Images[static_cast<size_t>(Draws[0].Image)];
    const bool depth = img.BitsPerPixel == 1 || img.BitsPerPixel == 8 || img.BitsPerPixel == 24;
    if (!img.Pixels.empty() && AffineIsScaling(Draws[0].Matrix) && depth &&
        std::fabs(pw - img.Columns) <= 1 && std::fabs(ph - img.Rows) <= 1 &&
        !(img.BitsPerPixel == 24 && img.PaletteEntries > 0)) {
      PageWidth = img.Columns;
      PageHeight = img.Rows;
      PageBits = img.BitsPerPixel;
      if (img.PaletteEntries > 0) {
        HasPalette = true;
        for (int i = 0; i < std::min(img.PaletteEntries, 256); ++i) {
          uint8_t rgb[3] = {0, 0, 0};
          TPDFImage probe;
          probe.Columns = 1;
          probe.Rows = 1;
          probe.BitsPerPixel = 8;
          probe.PaletteEntries = img.PaletteEntries;
          probe.Components = img.Components;
          probe.Palette = img.Palette;
          probe.Pixels = {static_cast<uint8_t>(i)};
          PixelRGB(probe, 0, 0, rgb);
          PagePalette[4 * i] = rgb[2];
          PagePalette[4 * i + 1] = rgb[1];
          PagePalette[4 * i + 2] = rgb[0];
        }
      }
      PagePixels = std::move(img.Pixels);
      return 1;
    }
  }

  PageWidth = static_cast<int32_t>(pw);
  PageHeight = static_cast<int32_t>(ph);
  PageBits = bits;
  const int64_t row_bytes = PageRowBytes();
  if (row_bytes * (PageHeight + 1) > kPdfMaxImageBytes) return -1;
  PagePixels.assign(static_cast<size_t>(row_bytes * (PageHeight + 1)), 0xFF);

  for (const TPDFImageDo& d : Draws) {
    if (d.Image < 0) continue;
    const TPDFImage& img = Images[static_cast<size_t>(d.Image)];
    if (img.Pixels.empty()) continue;
    const double w = img.Columns, h = img.Rows;
    // Image pixels to the unit square, the draw's matrix, page pixels.
    TAffine unit, page, p;
    AffineSet(unit, 1.0 / w, 0, 0, -1.0 / h, 0, 1);
    AffineSet(page, scale, 0, 0, -scale, -scale * left, PageHeight + scale * bottom);
    AffineMultiply(d.Matrix, unit, p);
    AffineMultiply(page, p, p);
    bool finite = true;
    for (double v : p.m) finite = finite && std::isfinite(v);
    const double det = p.m[0] * p.m[3] - p.m[1] * p.m[2];
    if (!finite || !std::isfinite(det) || std::fabs(det) < 1e-12) continue;
    TAffine inv;
    AffineInvert(p, inv);
    // The bounding box of the image on the page, clipped to the page.
    double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
    for (int corner = 0; corner < 4; ++corner) {
      const double cx = (corner & 1) ? w : 0, cy = (corner & 2) ? h : 0;
      const double x = AffineMapX(p, cx, cy), y = AffineMapY(p, cx, cy);
      bx0 = std::min(bx0, x), bx1 = std::max(bx1, x);
      by0 = std::min(by0, y), by1 = std::max(by1, y);
    }
    const int32_t x0 = static_cast<int32_t>(std::clamp(std::floor(bx0), 0.0, PageWidth - 1.0));
    const int32_t x1 = static_cast<int32_t>(std::clamp(std::ceil(bx1), 0.0, PageWidth - 1.0));
    const int32_t y0 = static_cast<int32_t>(std::clamp(std::floor(by0), 0.0, PageHeight - 1.0));
    const int32_t y1 = static_cast<int32_t>(std::clamp(std::ceil(by1), 0.0, PageHeight - 1.0));
    if (bx1 < 0 || by1 < 0 || bx0 > PageWidth || by0 > PageHeight) continue;
    // Image column or row of a page position; -1 outside the image.
    auto image_index = [](double v, int32_t n) -> int32_t {
      return v >= 0 && v < n ? static_cast<int32_t>(v) : -1;
    };
    const bool axis = AffineNearlyAxisAligned(d.Matrix);
    std::vector<int32_t> columns;
    if (axis) {
      columns.resize(static_cast<size_t>(x1 - x0 + 1));
      for (int32_t x = x0; x <= x1; ++x)
        columns[static_cast<size_t>(x - x0)] =
            image_index(AffineMapX(inv, x + 0.5, y0 + 0.5), img.Columns);
    }
    for (int32_t y = y0; y <= y1; ++y) {
      uint8_t* out = PagePixels.data() + static_cast<size_t>(y) * static_cast<size_t>(row_bytes);
      const int32_t axis_row = axis ? image_index(AffineMapY(inv, x0 + 0.5, y + 0.5), img.Rows) : 0;
      if (axis_row < 0) continue;
      for (int32_t x = x0; x <= x1; ++x) {
        int32_t ix, iy;
        if (axis) {
          ix = columns[static_cast<size_t>(x - x0)];
          iy = axis_row;
        } else {
          ix = image_index(AffineMapX(inv, x + 0.5, y + 0.5), img.Columns);
          iy = image_index(AffineMapY(inv, x + 0.5, y + 0.5), img.Rows);
        }
        uint8_t rgb[3];
        if (!PixelRGB(img, ix, iy, rgb)) continue;
        if (bits == 1) {
          if (std::min({rgb[0], rgb[1], rgb[2]}) <= 128)
            out[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        } else if (bits == 8) {
          out[x] &= rgb[0];
        } else {
          out[3 * x] &= rgb[0];
          out[3 * x + 1] &= rgb[1];
          out[3 * x + 2] &= rgb[2];
        }
      }
    }
  }
  PagePixels.resize(static_cast<size_t>(row_bytes * PageHeight));
  return 1;
}
