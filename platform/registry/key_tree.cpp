/*
 * Implements name folding and the operations on a tree of registry keys. Callers fold a name once
 * with FoldName and pass the result to the lookups, which compare folded bytes and never fold
 * themselves. Sub-keys sit in a vector sorted by that form and are found by binary search, while
 * values are scanned in creation order. Because nodes live directly in vectors, a pointer or
 * reference to one holds only until its vector, or that of a key above it, is changed.
 */
#include "platform/registry/key_tree.h"

#include <algorithm>

#include "platform/win/codepage.h"

namespace {

// Maps one code point to a single upper-case code point by ranges, so a letter whose capital is
// two letters stays as it is. For example U+00E4 becomes U+00C4, while U+00DF lies below the
// Latin-1 range tested here and is kept.
char32_t UpperChar(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 0x20;
  if (c < 0xE0) return c;
  if (c <= 0xFE) return c == 0xF7 ? c : c - 0x20;  // Latin-1, except the division sign
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A: pairs of upper and lower case, shifted by one at
    // the three places where a lone letter breaks the rhythm.
    if (c <= 0x137) return (c & 1) && c != 0x131 ? c - 1 : c;
    // Here capitals are odd: U+0142 is even and maps to U+0141.
    if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
    if (c >= 0x14A && c <= 0x177) return (c & 1) ? c - 1 : c;
    if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;
    return c;
  }
  // Final sigma, U+03C2, is left out because no capital stands 0x20 below it.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 0x20;  // Greek
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

template <typename Vec>
auto LowerBoundByFold(Vec& items, std::string_view fold) {
  // When nothing matches, the iterator is the place where insertion keeps the order.
  return std::lower_bound(items.begin(), items.end(), fold,
                          [](const auto& item, std::string_view f) { return item.fold < f; });
}

}  // namespace

size_t Utf8SequenceLength(std::string_view s, size_t pos) {
  if (pos >= s.size()) return 0;
  size_t next = pos;
  const char32_t c = DecodeUtf8(s, next);
  // DecodeUtf8 yields U+FFFD for bad bytes too, so only the three bytes of a real one count as
  // valid.
  if (c == 0xFFFD && s.substr(pos, 3) != "\xEF\xBF\xBD") return 0;
  return next - pos;
}

size_t Utf8CharCount(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string FoldName(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const unsigned char b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 0x20) : static_cast<char>(b));
      ++pos;
      continue;
    }
    if (Utf8SequenceLength(utf8, pos) == 0) {
      // Not valid UTF-8: the byte stays, so distinct bytes stay distinct.
      out.push_back(static_cast<char>(b));
      ++pos;
      continue;
    }
    // DecodeUtf8 moves pos past the sequence, which keeps the loop advancing.
    AppendUtf8(out, UpperChar(DecodeUtf8(utf8, pos)));
  }
  return out;
}

RegKey* RegKey::FindSubKey(std::string_view fold) {
  auto it = LowerBoundByFold(subkeys, fold);
  return it != subkeys.end() && it->fold == fold ? &*it : nullptr;
}

const RegKey* RegKey::FindSubKey(std::string_view fold) const {
  return const_cast<RegKey*>(this)->FindSubKey(fold);
}

RegKey& RegKey::AddSubKey(std::string_view name, std::string_view fold, bool* created) {
  auto it = LowerBoundByFold(subkeys, fold);
  if (it != subkeys.end() && it->fold == fold) {
    if (created) *created = false;
    return *it;
  }
  RegKey key;
  key.name = name;
  key.fold = fold;
  if (created) *created = true;
  return *subkeys.insert(it, std::move(key));
}

bool RegKey::RemoveSubKey(std::string_view fold) {
  auto it = LowerBoundByFold(subkeys, fold);
  if (it == subkeys.end() || it->fold != fold) return false;
  subkeys.erase(it);
  return true;
}

RegValue* RegKey::FindValue(std::string_view fold) {
  for (RegValue& v : values) {
    if (v.fold == fold) return &v;
  }
  return nullptr;
}

const RegValue* RegKey::FindValue(std::string_view fold) const {
  return const_cast<RegKey*>(this)->FindValue(fold);
}

bool RegKey::SetValue(std::string_view name, std::string_view fold, DWORD type,
                      std::string_view data) {
  if (RegValue* v = FindValue(fold)) {
    if (v->type == type && v->data == data) return false;
    v->type = type;
    v->data = data;
    return true;
  }
  RegValue v;
  v.name = name;
  v.fold = fold;
  v.type = type;
  v.data = data;
  values.push_back(std::move(v));
  return true;
}

bool RegKey::RemoveValue(std::string_view fold) {
  auto it =
      std::find_if(values.begin(), values.end(), [&](const RegValue& v) { return v.fold == fold; });
  if (it == values.end()) return false;
  values.erase(it);
  return true;
}

RegKey* RegKey::Find(const std::vector<std::string>& path) {
  RegKey* key = this;
  // An empty path runs no step and yields this key itself.
  for (const std::string& fold : path) {
    key = key->FindSubKey(fold);
    if (!key) return nullptr;
  }
  return key;
}

const RegKey* RegKey::Find(const std::vector<std::string>& path) const {
  return const_cast<RegKey*>(this)->Find(path);
}

bool operator==(const RegValue& a, const RegValue& b) {
  return a.name == b.name && a.fold == b.fold && a.type == b.type && a.data == b.data;
}

bool operator==(const RegKey& a, const RegKey& b) {
  // Comparing subkeys recurses through the tree; values in another order make two keys unequal.
  return a.name == b.name && a.fold == b.fold && a.values == b.values && a.subkeys == b.subkeys;
}
