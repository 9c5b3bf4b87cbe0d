#include "mero/documents/upper_text_search.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/win/codepage.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MERO_UPPER_SEARCH_X86 1
#endif

namespace {

constexpr unsigned char kSharpS = 0xDF;
// A search text with more forms than this is searched in the upper case.
constexpr size_t kMaxForms = 32;

// The byte the search compares for each byte of the text: its upper case
// where that is one byte, else the byte itself ("ß", "µ", "ƒ"), which no
// search text the filter takes holds.
const std::array<unsigned char, 256>& FoldBytes() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    const std::array<int, 256>& upper = CUpperTextSearch::UpperBytes();
    for (int b = 0; b < 256; ++b)
      t[size_t(b)] = static_cast<unsigned char>(upper[size_t(b)] >= 0 ? upper[size_t(b)] : b);
    return t;
  }();
  return table;
}

// How often a folded byte stands in a German text, roughly (per mille):
// the filter takes the three bytes of a search text that are rarest.
const std::array<double, 256>& ByteWeights() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    t.fill(1);
    const char letters[] = "ENISRATDHULCGMOBWFKZPVJYXQ";
    const double perMille[] = {174, 98, 76, 73, 70, 65, 62, 51, 48, 44, 34, 31, 30,
                               25,  25, 19, 19, 17, 12, 11, 8,  7,  3,  1,  1,  1};
    for (size_t i = 0; i + 1 < sizeof letters; ++i)
      t[static_cast<unsigned char>(letters[i])] = perMille[i];
    t[' '] = 150;
    for (int d = '0'; d <= '9'; ++d) t[size_t(d)] = 10;
    for (const char c : {'.', ',', '-'}) t[static_cast<unsigned char>(c)] = 10;
    for (const unsigned char c : {0xC4, 0xD6, 0xDC}) t[c] = 5;  // Ä Ö Ü
    t[kSharpS] = 3;
    return t;
  }();
  return table;
}

// The ways the upper case of a text could hold the search text's bytes
// where the text has "ß": an "SS" of the search text may be one "ß", and
// its first or last "S" the second or first half of one. Forms that hold
// another form are left out (the other one is found wherever they are).
std::vector<std::string> FormsOf(const std::string& needle) {
  std::set<std::string> made;
  std::string form;
  bool tooMany = false;
  const auto walk = [&](auto&& self, size_t i) -> void {
    if (tooMany) return;
    if (i == needle.size()) {
      made.insert(form);
      tooMany = made.size() > kMaxForms;
      return;
    }
    const size_t mark = form.size();
    if (needle[i] == 'S') {
      const bool edge = i == 0 || i + 1 == needle.size();
      if (edge || (i + 1 < needle.size() && needle[i + 1] == 'S')) {
        form += static_cast<char>(kSharpS);
        if (edge) self(self, i + 1);
        if (i + 1 < needle.size() && needle[i + 1] == 'S') self(self, i + 2);
        form.resize(mark);
      }
    }
    form += needle[i];
    self(self, i + 1);
    form.resize(mark);
  };
  walk(walk, 0);
  if (tooMany) return {};
  std::vector<std::string> forms(made.begin(), made.end());
  std::vector<std::string> kept;
  for (const std::string& f : forms) {
    bool holdsOther = false;
    for (const std::string& g : forms)
      holdsOther = holdsOther || (g.size() < f.size() && f.find(g) != std::string::npos);
    if (!holdsOther) kept.push_back(f);
  }
  return kept;
}

// Where the form's three filter bytes begin: at its rarest three.
std::uint32_t FilterStart(const std::string& form) {
  if (form.size() <= 3) return 0;
  const std::array<double, 256>& weights = ByteWeights();
  size_t best = 0;
  double bestWeight = 0;
  for (size_t at = 0; at + 3 <= form.size(); ++at) {
    double weight = 1;
    for (size_t j = 0; j < 3; ++j) weight *= weights[static_cast<unsigned char>(form[at + j])];
    if (at == 0 || weight < bestWeight) {
      best = at;
      bestWeight = weight;
    }
  }
  return static_cast<std::uint32_t>(best);
}

}  // namespace

const std::array<int, 256>& CUpperTextSearch::UpperBytes() {
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const QString upper =
          QString(QChar(Cp1252ToUnicode(static_cast<unsigned char>(b)))).toUpper();
      unsigned char byte = 0;
      t[size_t(b)] = upper.size() == 1 && UnicodeToCp1252(upper[0].unicode(), byte) ? byte : -1;
    }
    return t;
  }();
  return table;
}

CUpperTextSearch::CUpperTextSearch(const QStringList& upperTexts)
    : m_texts(upperTexts), m_answered(size_t(upperTexts.size()), false) {
  const std::array<int, 256>& upper = UpperBytes();
  std::vector<CForm> plain, sharp;
  for (qsizetype i = 0; i < upperTexts.size(); ++i) {
    std::string needle;
    bool simple = !upperTexts[i].isEmpty();
    for (const QChar c : upperTexts[i]) {
      unsigned char byte = 0;
      // A line break takes the upper case: the file's CR LF are folded
      // there first.
      if (c == u'\r' || c == u'\n' || !UnicodeToCp1252(c.unicode(), byte) || byte == 0 ||
          upper[byte] != byte) {
        simple = false;
        break;
      }
      needle += static_cast<char>(byte);
    }
    if (!simple) continue;
    const std::vector<std::string> forms = FormsOf(needle);
    if (forms.empty()) continue;
    m_answered[size_t(i)] = true;
    ++m_answeredCount;
    const auto text = static_cast<std::uint32_t>(i);
    plain.push_back({needle, text, FilterStart(needle)});
    for (const std::string& form : forms) sharp.push_back({form, text, FilterStart(form)});
  }
  MakeFilter(m_plain, std::move(plain));
  MakeFilter(m_sharpS, std::move(sharp));
}

void CUpperTextSearch::MakeFilter(CFilter& filter, std::vector<CForm> forms) {
  // Forms of like filter bytes share a group, so that the halves of their
  // bytes make few false candidates together.
  const auto key = [](const CForm& f) { return f.bytes.substr(f.at, 3); };
  std::stable_sort(forms.begin(), forms.end(),
                   [&](const CForm& a, const CForm& b) { return key(a) < key(b); });
  filter.forms = std::move(forms);
  // The bytes of the text that fold to each byte.
  const std::array<unsigned char, 256>& fold = FoldBytes();
  const size_t count = filter.forms.size();
  const size_t groups = std::min<size_t>(count, filter.groups.size());
  for (size_t k = 0; k < count; ++k) {
    const size_t group = k * groups / count;
    filter.groups[group].push_back(static_cast<std::uint32_t>(k));
    const CForm& form = filter.forms[k];
    const auto bit = static_cast<unsigned char>(1u << group);
    for (size_t j = 0; j < 3; ++j) {
      const size_t at = form.at + j;
      if (at >= form.bytes.size()) {
        // A form shorter than three bytes takes any byte there.
        for (size_t n = 0; n < 16; ++n) {
          filter.lo[j][n] |= bit;
          filter.hi[j][n] |= bit;
        }
        continue;
      }
      const auto wanted = static_cast<unsigned char>(form.bytes[at]);
      for (int b = 0; b < 256; ++b) {
        if (fold[size_t(b)] != wanted) continue;
        filter.lo[j][size_t(b) & 15] |= bit;
        filter.hi[j][size_t(b) >> 4] |= bit;
      }
    }
  }
}

// The candidates at the places the filter names: for each group whose bit
// is set, its forms compared in full where they would stand.
class CUpperTextSearch::CVerifier {
 public:
  CVerifier(const CFilter& filter, const unsigned char* bytes, size_t size,
            std::vector<bool>& found, size_t left)
      : m_filter(filter), m_bytes(bytes), m_size(size), m_found(found), m_left(left) {}

  // The candidates of the filter bytes at `at`; true once every text is
  // found.
  bool At(size_t at, unsigned groups) {
    const std::array<unsigned char, 256>& fold = FoldBytes();
    for (; groups != 0; groups &= groups - 1) {
      for (const std::uint32_t k : m_filter.groups[size_t(std::countr_zero(groups))]) {
        const CForm& form = m_filter.forms[k];
        if (m_found[form.text] || at < form.at) continue;
        const size_t start = at - form.at;
        const size_t length = form.bytes.size();
        if (length > m_size - start) continue;
        const auto* wanted = reinterpret_cast<const unsigned char*>(form.bytes.data());
        size_t j = 0;
        while (j < length && fold[m_bytes[start + j]] == wanted[j]) ++j;
        if (j != length) continue;
        m_found[form.text] = true;
        if (--m_left == 0) return true;
      }
    }
    return false;
  }

 private:
  const CFilter& m_filter;
  const unsigned char* m_bytes;
  size_t m_size;
  std::vector<bool>& m_found;
  size_t m_left;
};

namespace {

// The groups whose filter bytes may stand at `at`; a byte past the end
// takes any (the comparison in full rejects it).
template <class Filter>
unsigned GroupsAt(const Filter& filter, const unsigned char* bytes, size_t size, size_t at) {
  unsigned groups = 0xFF;
  for (size_t j = 0; j < 3 && at + j < size; ++j) {
    const unsigned char b = bytes[at + j];
    groups &= filter.lo[j][b & 15] & filter.hi[j][b >> 4];
  }
  return groups;
}

#ifdef MERO_UPPER_SEARCH_X86

// The filter over 32 bytes a step; answers where it stopped (the first
// place it did not look at), or SIZE_MAX once every text is found.
template <class Filter, class Verifier>
__attribute__((target("avx2"))) size_t ScanAvx2(const Filter& filter, const unsigned char* bytes,
                                                size_t size, Verifier& verifier) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  __m256i lo[3], hi[3];
  for (int j = 0; j < 3; ++j) {
    lo[j] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(filter.lo[size_t(j)].data())));
    hi[j] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(filter.hi[size_t(j)].data())));
  }
  size_t at = 0;
  for (; at + 34 <= size; at += 32) {
    __m256i groups = _mm256_set1_epi8(-1);
    for (int j = 0; j < 3; ++j) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + j));
      const __m256i low = _mm256_and_si256(block, nibble);
      const __m256i high = _mm256_and_si256(_mm256_srli_epi16(block, 4), nibble);
      groups = _mm256_and_si256(groups, _mm256_and_si256(_mm256_shuffle_epi8(lo[j], low),
                                                         _mm256_shuffle_epi8(hi[j], high)));
    }
    if (_mm256_testz_si256(groups, groups)) continue;
    alignas(32) unsigned char lanes[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), groups);
    auto places = ~static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(groups, _mm256_setzero_si256())));
    for (; places != 0; places &= places - 1) {
      const unsigned k = static_cast<unsigned>(std::countr_zero(places));
      if (verifier.At(at + k, lanes[k])) return SIZE_MAX;
    }
  }
  return at;
}

// The same over 16 bytes a step.
template <class Filter, class Verifier>
__attribute__((target("ssse3"))) size_t ScanSsse3(const Filter& filter, const unsigned char* bytes,
                                                  size_t size, Verifier& verifier) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  __m128i lo[3], hi[3];
  for (int j = 0; j < 3; ++j) {
    lo[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(filter.lo[size_t(j)].data()));
    hi[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(filter.hi[size_t(j)].data()));
  }
  size_t at = 0;
  for (; at + 18 <= size; at += 16) {
    __m128i groups = _mm_set1_epi8(-1);
    for (int j = 0; j < 3; ++j) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + j));
      const __m128i low = _mm_and_si128(block, nibble);
      const __m128i high = _mm_and_si128(_mm_srli_epi16(block, 4), nibble);
      groups = _mm_and_si128(
          groups, _mm_and_si128(_mm_shuffle_epi8(lo[j], low), _mm_shuffle_epi8(hi[j], high)));
    }
    auto places =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(groups, _mm_setzero_si128()))) &
        0xFFFFu;
    if (places == 0) continue;
    alignas(16) unsigned char lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), groups);
    for (; places != 0; places &= places - 1) {
      const unsigned k = static_cast<unsigned>(std::countr_zero(places));
      if (verifier.At(at + k, lanes[k])) return SIZE_MAX;
    }
  }
  return at;
}

// What the processor offers: 2 AVX2, 1 SSSE3, 0 neither.
int VectorLevel() {
  static const int level = __builtin_cpu_supports("avx2")    ? 2
                           : __builtin_cpu_supports("ssse3") ? 1
                                                             : 0;
  return level;
}

#endif

}  // namespace

void CUpperTextSearch::Scan(const CFilter& filter, const unsigned char* bytes, size_t size,
                            std::vector<bool>& found, size_t left) const {
  if (filter.forms.empty()) return;
  CVerifier verifier(filter, bytes, size, found, left);
  size_t at = 0;
#ifdef MERO_UPPER_SEARCH_X86
  const int level = VectorLevel();
  if (level == 2)
    at = ScanAvx2(filter, bytes, size, verifier);
  else if (level == 1)
    at = ScanSsse3(filter, bytes, size, verifier);
  if (at == SIZE_MAX) return;
#endif
  for (; at < size; ++at) {
    const unsigned groups = GroupsAt(filter, bytes, size, at);
    if (groups != 0 && verifier.At(at, groups)) return;
  }
}

void CUpperTextSearch::Find(const unsigned char* bytes, size_t size,
                            std::vector<bool>& found) const {
  size_t left = 0;
  for (size_t k = 0; k < m_answered.size(); ++k) left += m_answered[k] && !found[k];
  if (left == 0 || size == 0) return;
  // The forms with "ß" only where the text has one.
  const bool sharpS = std::memchr(bytes, kSharpS, size) != nullptr;
  Scan(sharpS ? m_sharpS : m_plain, bytes, size, found, left);
}
