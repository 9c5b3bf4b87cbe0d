#include "mero/documents/recognised_text.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "mero/services/path_utils.h"
#include "mero/services/recognised_text_encoding.h"
#include "platform/win/codepage.h"
#include "platform/win/file_lookup.h"

namespace {

// True when the image's extension holds no small letter (".TIF", ".JPG").
bool UpperExtension(const QString& extension) {
  for (const QChar c : extension)
    if (c.isLower()) return false;
  return !extension.isEmpty();
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The upper case of each Windows-1252 byte as QString::toUpper gives it;
// kSpecial where that is not one Windows-1252 byte ("ß" becomes "SS", "µ"
// a Greek capital, "ƒ" a capital outside the code page).
constexpr int kSpecial = -1;

const std::array<int, 256>& UpperBytes() {
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const QString upper =
          QString(QChar(Cp1252ToUnicode(static_cast<unsigned char>(b)))).toUpper();
      unsigned char byte = 0;
      t[b] = upper.size() == 1 && UnicodeToCp1252(upper[0].unicode(), byte) ? byte : kSpecial;
    }
    return t;
  }();
  return table;
}

}  // namespace

bool TextFileContains(const QString& path, const QString& upperText) {
  return CSearchedText(path).Contains(upperText);
}

QString RecognisedTextTarget(const QString& imageFile) {
  if (imageFile.isEmpty()) return {};
  QString folder, name, extension;
  SplitPath(imageFile, nullptr, &folder, &name, &extension);
  if (name.isEmpty()) return {};
  return folder + name +
         (UpperExtension(extension) ? QStringLiteral(".TXT") : QStringLiteral(".txt"));
}

QString RecognisedTextFile(const QString& imageFile) {
  const QString target = RecognisedTextTarget(imageFile);
  if (target.isEmpty()) return {};
  const QString folder = GetFolderPart(target);
  const QString name = GetFileNamePart(target);
  const std::string folderBytes = folder.toStdString();
  // The two usual spellings first, each a single stat; only then a walk
  // over the folder for a name that differs in case elsewhere.
  const QString stem = name.left(name.size() - 4);
  for (const QString& candidate :
       {name, stem + (name.endsWith(QLatin1String(".TXT")) ? QStringLiteral(".txt")
                                                           : QStringLiteral(".TXT"))}) {
    const std::string path = (folder + candidate).toStdString();
    if (IsFile(path)) return folder + candidate;
  }
  const std::string found =
      FindFileNoCase(folderBytes.empty() ? std::string(".") : folderBytes, name.toStdString());
  if (found.empty()) return {};
  const QString path = folder + QString::fromStdString(found);
  return IsFile(path.toStdString()) ? path : QString();
}

QString IndexingTextFile(const QString& documentFile) {
  if (documentFile.isEmpty()) return {};
  QString extension;
  SplitPath(documentFile, nullptr, nullptr, nullptr, &extension);
  const QString upper = extension.toUpper();
  if (upper == QLatin1String(".TIF") || upper == QLatin1String(".JPG") ||
      upper == QLatin1String(".GIF"))
    return RecognisedTextFile(documentFile);
  return IsFile(documentFile.toStdString()) ? documentFile : QString();
}

CSearchedText::CSearchedText(QString path) : m_path(std::move(path)) {}

void CSearchedText::Load() {
  m_bLoaded = true;
  if (m_path.isEmpty()) return;
  const int fd = ::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  // Read straight into the text, one byte more than the size so that the
  // end shows in the same read; a file that grows meanwhile gets more room.
  size_t room = static_cast<size_t>(std::min<long long>(st.st_size + 1, kMaxBytes));
  m_raw.resize(std::max<size_t>(room, 1));
  size_t have = 0;
  bool ok = true;
  for (;;) {
    if (have == m_raw.size()) {
      if (static_cast<long long>(have) >= kMaxBytes) break;
      m_raw.resize(static_cast<size_t>(
          std::min<long long>(static_cast<long long>(have) * 2 + 65536, kMaxBytes)));
    }
    const ssize_t n = ::read(fd, m_raw.data() + have, m_raw.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  ::close(fd);
  m_raw.resize(have);
  // A zero byte in the first kBinaryProbe bytes makes a binary file; a
  // later one ends the text.
  if (const void* zero = ok ? std::memchr(m_raw.data(), 0, m_raw.size()) : nullptr) {
    const size_t at = static_cast<size_t>(static_cast<const char*>(zero) - m_raw.data());
    if (static_cast<long long>(at) < kBinaryProbe) ok = false;
    m_raw.resize(at);
  }
  if (!ok) {
    m_raw.clear();
    return;
  }
  m_bReadable = true;
  // A UTF-8 text is searched in Windows-1252 bytes where that loses
  // nothing, otherwise as Qt's text.
  bool utf8Only = false;
  m_raw = RecognisedTextBytes(m_raw, static_cast<long long>(m_raw.size()) >= kMaxBytes, &utf8Only);
  if (utf8Only) {
    m_bUtf8 = true;
    return;
  }
  m_bUpperBytes = true;
  m_bSharpS = std::memchr(m_raw.data(), 0xDF, m_raw.size()) != nullptr;
}

namespace {

// The upper case of each Windows-1252 byte for the search: the byte
// UpperBytes gives, and the byte itself where that is not one byte ("µ",
// "ƒ"; "ß" is expanded to "SS" before, where a text has one). A search
// text of bytes that are their own upper case holds none of those, so they
// match nothing of it, as their upper case would not either.
const std::array<unsigned char, 256>& FoldBytes() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    const std::array<int, 256>& upper = UpperBytes();
    for (int b = 0; b < 256; ++b)
      t[size_t(b)] = static_cast<unsigned char>(upper[size_t(b)] >= 0 ? upper[size_t(b)] : b);
    return t;
  }();
  return table;
}

// The search texts of one search as upper-cased Windows-1252 bytes, each
// of at least two bytes (empty where a text takes the slow way), and the
// skip table over the folded pairs of bytes of the text (Wu and Manber's
// search with blocks of two bytes): a window of the shortest text's length
// moves on by what its last pair allows, and only where that is nothing
// are the texts that end their first `shortest` bytes in that pair
// compared. Kept for the next document while the texts stay the same.
struct CNeedleSet {
  QStringList texts;
  std::vector<std::string> bytes;
  size_t shortest = 0;  // 0: no text for the pass
  std::array<unsigned char, 65536> shift{};
  // The texts by the pair at shortest - 2: pair, index.
  std::vector<std::pair<std::uint16_t, std::uint32_t>> ends;
};

unsigned PairOf(unsigned char a, unsigned char b) {
  return (unsigned(a) << 8) | b;
}

void MakeNeedles(CNeedleSet& set, const QStringList& upperTexts) {
  set.texts = upperTexts;
  set.bytes.assign(size_t(upperTexts.size()), std::string());
  set.shortest = 0;
  set.ends.clear();
  const std::array<int, 256>& upper = UpperBytes();
  for (qsizetype i = 0; i < upperTexts.size(); ++i) {
    std::string needle;
    bool simple = upperTexts[i].size() >= 2;
    for (const QChar c : upperTexts[i]) {
      unsigned char byte = 0;
      // A line break takes the slow way: the file's CR LF are folded there
      // first.
      if (!simple || c == u'\r' || c == u'\n' || !UnicodeToCp1252(c.unicode(), byte) ||
          upper[byte] != byte) {
        simple = false;
        break;
      }
      needle += static_cast<char>(byte);
    }
    if (!simple) continue;
    set.shortest = set.shortest == 0 ? needle.size() : std::min(set.shortest, needle.size());
    set.bytes[size_t(i)] = std::move(needle);
  }
  if (set.shortest == 0) return;
  const size_t m = set.shortest;
  set.shift.fill(static_cast<unsigned char>(std::min<size_t>(m - 1, 255)));
  for (size_t k = 0; k < set.bytes.size(); ++k) {
    const std::string& needle = set.bytes[k];
    if (needle.empty()) continue;
    const auto* n = reinterpret_cast<const unsigned char*>(needle.data());
    for (size_t j = 0; j + 1 < m; ++j) {
      unsigned char& entry = set.shift[PairOf(n[j], n[j + 1])];
      entry = static_cast<unsigned char>(std::min<size_t>(entry, m - 2 - j));
    }
    set.ends.emplace_back(static_cast<std::uint16_t>(PairOf(n[m - 2], n[m - 1])),
                          static_cast<std::uint32_t>(k));
  }
}

// The set for these texts: the thread's last one when the texts are the
// same (a set each for the one-text and the several-text searches, which
// alternate in a rule's walk).
const CNeedleSet& NeedlesFor(const QStringList& upperTexts) {
  thread_local CNeedleSet single;
  thread_local CNeedleSet several;
  CNeedleSet& set = upperTexts.size() == 1 ? single : several;
  if (set.texts != upperTexts || set.bytes.size() != size_t(upperTexts.size()))
    MakeNeedles(set, upperTexts);
  return set;
}

// The pass over the text: found[k] set for each text of the set that the
// text holds, its bytes folded with fold as they are read. Ends early when
// all are found.
void FindNeedles(const CNeedleSet& set, const unsigned char* text, size_t size,
                 const std::array<unsigned char, 256>& fold, std::vector<bool>& found) {
  const size_t m = set.shortest;
  if (m == 0 || size < m) return;
  size_t left = 0;
  for (size_t k = 0; k < set.bytes.size(); ++k) left += !set.bytes[k].empty() && !found[k];
  size_t i = 0;
  const size_t last = size - m;  // the last window's start
  while (left > 0 && i <= last) {
    const unsigned pair = PairOf(fold[text[i + m - 2]], fold[text[i + m - 1]]);
    const unsigned step = set.shift[pair];
    if (step != 0) {
      i += step;
      continue;
    }
    for (const auto& [end, k] : set.ends) {
      if (end != pair || found[k]) continue;
      const std::string& needle = set.bytes[k];
      if (needle.size() > size - i) continue;
      size_t j = 0;
      while (j < needle.size() && fold[text[i + j]] == static_cast<unsigned char>(needle[j])) ++j;
      if (j != needle.size()) continue;
      found[k] = true;
      --left;
    }
    ++i;
  }
}

}  // namespace

const std::string& CSearchedText::UpperWithSharpS() {
  // "ß" becomes "SS", every other byte its folded one.
  if (!m_bUpperMade) {
    m_bUpperMade = true;
    const std::array<unsigned char, 256>& fold = FoldBytes();
    m_upper.resize(m_raw.size() * 2);
    char* out = m_upper.data();
    for (const char ch : m_raw) {
      const auto byte = static_cast<unsigned char>(ch);
      if (byte == 0xDF) {
        *out++ = 'S';
        *out++ = 'S';
      } else {
        *out++ = static_cast<char>(fold[byte]);
      }
    }
    m_upper.resize(static_cast<size_t>(out - m_upper.data()));
  }
  return m_upper;
}

const unsigned char* CSearchedText::FoldedText(size_t& size,
                                               const std::array<unsigned char, 256>*& fold) {
  // A text with "ß" is searched with it expanded to "SS" (and every other
  // byte folded already); any other as it was read, folded on the way.
  static const std::array<unsigned char, 256> same = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) t[size_t(b)] = static_cast<unsigned char>(b);
    return t;
  }();
  const std::string& text = m_bSharpS ? UpperWithSharpS() : m_raw;
  fold = m_bSharpS ? &same : &FoldBytes();
  size = text.size();
  return reinterpret_cast<const unsigned char*>(text.data());
}

void CSearchedText::FindInBytes(const QStringList& upperTexts, std::vector<bool>& found,
                                std::vector<bool>& answered) {
  const CNeedleSet& needles = NeedlesFor(upperTexts);
  answered.assign(size_t(upperTexts.size()), false);
  if (needles.shortest == 0) return;
  for (size_t k = 0; k < needles.bytes.size(); ++k) answered[k] = !needles.bytes[k].empty();
  size_t size = 0;
  const std::array<unsigned char, 256>* fold = nullptr;
  const unsigned char* text = FoldedText(size, fold);
  FindNeedles(needles, text, size, *fold, found);
}

std::vector<bool> CSearchedText::ContainsEach(const QStringList& upperTexts) {
  if (!m_bLoaded) Load();
  std::vector<bool> found(size_t(upperTexts.size()), false);
  if (!m_bReadable) return found;
  std::vector<bool> answered;
  if (m_bUpperBytes) FindInBytes(upperTexts, found, answered);
  for (qsizetype k = 0; k < upperTexts.size(); ++k)
    if (answered.empty() || !answered[size_t(k)]) found[size_t(k)] = Contains(upperTexts[k]);
  return found;
}

bool CSearchedText::Contains(const QString& upperText) {
  if (!m_bLoaded) Load();
  if (!m_bReadable) return false;
  if (upperText.isEmpty()) return true;
  if (m_bUpperBytes) {
    const QStringList one{upperText};
    std::vector<bool> found(1, false), answered;
    FindInBytes(one, found, answered);
    if (answered[0]) return found[0];
    // One character in the bytes (the pass takes two or more).
    unsigned char byte = 0;
    if (upperText.size() == 1 && upperText[0] != u'\r' && upperText[0] != u'\n' &&
        UnicodeToCp1252(upperText[0].unicode(), byte) && UpperBytes()[byte] == byte) {
      size_t size = 0;
      const std::array<unsigned char, 256>* fold = nullptr;
      const unsigned char* text = FoldedText(size, fold);
      for (size_t i = 0; i < size; ++i)
        if ((*fold)[text[i]] == byte) return true;
      return false;
    }
  }
  if (!m_bUpperText) {
    QString text;
    if (m_bUtf8) {
      text = QString::fromUtf8(m_raw.data(), static_cast<qsizetype>(m_raw.size()));
    } else {
      text.reserve(static_cast<qsizetype>(m_raw.size()));
      for (const char ch : m_raw) text += QChar(Cp1252ToUnicode(static_cast<unsigned char>(ch)));
    }
    // Line ends as Mero reads text files: CR LF, LF CR and CR become LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_upperText = text.toUpper();
    m_bUpperText = true;
  }
  return m_upperText.contains(upperText);
}
