/*
 * Builds the page list of a PDF from its flat token list, and looks up dictionary values and reads
 * streams for its callers. PdfTokenize must fill the tokens and the object index before
 * BuildPageList runs, since each lookup works on them. Tokens are addressed by index, with -1 for
 * "not found"; the lookups test the index they get, so their results can be chained. Nesting shows
 * only in Depth: a container's direct members lie one level deeper than its own token. Stream
 * bytes are not kept; ReadStream fetches them from the file by offset.
 */
#include "rasterctl/pdf/pdf_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "rasterctl/core/raster_messages.h"
#include "rasterctl/pdf/pdf_filters.h"

int32_t PdfTokenize(TPDFList& List, const uint8_t* Data, int64_t Length, bool FileMode) {
  if (!PdfLexTokens(List, Data, Length, FileMode)) return -1;
  return List.BuildPageList();
}

std::shared_ptr<TPageDocument> OpenPdfDocument(TRasterEngine& Engine, const std::string& FileName) {
  auto list = std::make_shared<TPDFList>(Engine, FileName);
  // A file that cannot be read stays a document without pages.
  PdfTokenize(*list, nullptr, 0, true);
  return list;
}

TPDFList::TPDFList(TRasterEngine& engine, const std::string& file_name)
    : TPdfTokenList(engine, file_name) {}
TPDFList::~TPDFList() = default;

// Binary search, so ObjectIndex must be sorted by object, then generation. Among equal entries the
// first is returned, which BuildPageList likewise treats as the current definition.
int32_t TPDFList::FindObject(int32_t Object, int32_t Generation) const {
  const auto it =
      std::lower_bound(ObjectIndex.begin(), ObjectIndex.end(), std::make_pair(Object, Generation),
                       [](const TIndexEntry& e, const std::pair<int32_t, int32_t>& k) {
                         return e.Object != k.first ? e.Object < k.first : e.Generation < k.second;
                       });
  if (it == ObjectIndex.end() || it->Object != Object || it->Generation != Generation) return -1;
  return it->Token;
}

// Takes the index of the kPdfRef token itself; the two tokens before it hold the object and
// generation numbers. For "12 0 R" at 40 to 42, t is 42.
int32_t TPDFList::ResolveRef(int32_t t) const {
  if (!Valid(t) || t < 2 || Tag(t).Kind != kPdfRef) return -1;
  return FindObject(PdfToInt(Tag(t - 2).Text), PdfToInt(Tag(t - 1).Text));
}

// Steps from a one-token key or element to the value after it. A reference is represented by its
// last token: for a key at 10 followed by "12 0 R" the result is 13.
int32_t TPDFList::NextValue(int32_t t) const {
  if (Valid(t + 3) && Tag(t + 3).Kind == kPdfRef) return t + 3;
  return t + 1;
}

int32_t TPDFList::DictValue(int32_t d, const char* key) const {
  if (!Valid(d) || Tag(d).Kind != kPdfDic) return -1;
  const int32_t depth = Tag(d).Depth;
  // Keys and values must be told apart, or a name used as a value would match as a key: in "/Type
  // /Font /Font 7 0 R" a search for Font has to pass the first one.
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
      // A reference value takes three tokens, any other is stepped over by one; the contents of a
      // nested container are then skipped by the depth test above.
      j = (Valid(j + 2) && Tag(j + 2).Kind == kPdfRef && Tag(j + 2).Depth == depth + 1) ? j + 3
                                                                                        : j + 1;
    }
  }
  return -1;
}

// Follows references and arrays from t until a token of the wanted kind turns up. The kind is
// tested first, so asking for an array returns the array itself, and an integer satisfies a
// request for a real. With element 1, a reference to "[/A /B]" leads to the array, then to /B. The
// step and reference limits end circular chains.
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
      // The index applies to the outermost array only; an array nested in it is entered at its
      // first element.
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
// The nearest definition wins: the node itself is tried first, then its chain of parents. The
// depth limit also ends a Parent loop.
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
  // Skips the rest of the object's tokens; the first one back at depth 0 must be the stream token.
  int32_t j = t + 1;
  while (Valid(j) && Tag(j).Depth > 0) ++j;
  return Valid(j) && Tag(j).Kind == kPdfStream ? j : -1;
}

std::vector<int32_t> TPDFList::GetValueList(int32_t d, const char* key, uint8_t kind) const {
  std::vector<int32_t> out;
  int32_t v = DictValue(d, key);
  if (Valid(v) && Tag(v).Kind == kPdfRef && kind != kPdfArray) {
    // An indirect array is followed here because ResolveKind alone would return just its first
    // element.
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
  // A single value gives a list of one; one that does not resolve gives an empty list.
  if (r >= 0) out.push_back(r);
  return out;
}

int32_t TPDFList::BuildPageList() {
  PageList.clear();
  // Cleared first, so after a failure PageCount is -1 and PageList is empty.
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
  const int64_t count = std::min<int64_t>(PdfToInt(Tag(count_token).Text), Count() / 4 + 1);
  // With 400 tokens the cap is 101, whatever /Count says.
  if (count < 1) return -1;
  // Depth first in document order. A node is skipped only where it refers
  // back to one of its own ancestors; a node or page listed twice counts
  // twice, as other readers count it. The visits are bounded by the file's
  // tokens, so a tree that lists nodes many times cannot make work grow.
  std::vector<int32_t> list;
  std::vector<int32_t> ancestors;
  int64_t visits = 0;
  const int64_t max_visits = static_cast<int64_t>(Count()) + 1;
  bool refused = false;
  auto walk = [&](auto& self, int32_t e) -> void {
    // Reaching the page count or the visit limit only stops the walk and keeps the pages found;
    // setting refused discards the whole list.
    if (refused || static_cast<int64_t>(list.size()) >= count || ++visits > max_visits) return;
    const int32_t type = DictLookup(e, "Type", kPdfName);
    if (type < 0) {
      refused = true;
      return;
    }
    if (Tag(type).Text == "Page") {
      list.push_back(e);
      return;
    }
    if (std::find(ancestors.begin(), ancestors.end(), e) != ancestors.end()) return;
    if (static_cast<int32_t>(ancestors.size()) >= kPdfMaxTreeDepth) {
      refused = true;  // deeper than any real tree
      return;
    }
    const int32_t kids = DictLookup(e, "Kids", kPdfArray);
    if (kids < 0) {
      refused = true;
      return;
    }
    ancestors.push_back(e);
    const int32_t depth = Tag(kids).Depth;
    for (int32_t k = kids + 1; Valid(k) && Tag(k).Depth > depth && !refused; ++k) {
      // Passes over the object and generation numbers and acts on the kPdfRef token that closes
      // each reference. A reference to an undefined object is ignored.
      if (Tag(k).Kind != kPdfRef || Tag(k).Depth != depth + 1) continue;
      const int32_t kid = ResolveRef(k);
      if (kid >= 0) self(self, kid);
    }
    // The early returns all come before the push, so the stack holds exactly the path from the
    // root, and siblings may share a node.
    ancestors.pop_back();
  };
  walk(walk, PageRoot);
  if (refused) return -1;
  if (list.empty()) return -1;
  PageList = std::move(list);
  PageCount = static_cast<int32_t>(PageList.size());
  return PageCount;
}

bool TPDFList::ReadStream(int64_t Length, int64_t Offset, const std::string& First,
                          const std::string& Second, int32_t EarlyChange, std::vector<uint8_t>& Out,
                          size_t MaxOutput) const {
  Out.clear();
  // Subtracting avoids overflow in Offset + Length. With a FileSize of 1000 and Offset 900, a
  // Length of 101 exceeds the remaining 100 and is refused.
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
    // pread may deliver less than asked, hence the loop. An error or early end of file leaves done
    // short, and the length check below then fails the read.
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  close(fd);
  Out.resize(done);
  if (done != static_cast<size_t>(Length)) return false;
  // The filters run in order, each rewriting Out in place. After a failure the contents of Out are
  // not a usable result.
  for (const std::string* f : {&First, &Second}) {
    if (!PdfIsStreamFilter(*f)) return false;
    if (!PdfApplyStreamFilter(*f, Out, EarlyChange, MaxOutput)) return false;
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
  // EarlyChange is 1 unless a parameter dictionary sets it; if several do, the last one counts.
  int32_t early = 1;
  for (int32_t p : GetValueList(obj, "DecodeParms", kPdfDic)) {
    const int32_t e = DictLookup(p, "EarlyChange", kPdfInt);
    if (e >= 0) early = PdfToInt(Tag(e).Text);
  }
  // The stream token's text is the file offset of the data. Both numbers are parsed as 64-bit, so
  // offsets beyond 2 GiB are kept.
  return ReadStream(std::atoll(Tag(len).Text.c_str()), std::atoll(Tag(st).Text.c_str()), f1, f2,
                    early, Out, MaxOutput);
}
