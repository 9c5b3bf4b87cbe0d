#include "mero/documents/recognised_text.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
  const long long expected = std::min<long long>(st.st_size, kMaxBytes);
  if (expected > 0) m_raw.reserve(static_cast<size_t>(expected));
  char buffer[65536];
  bool ok = true;
  while (static_cast<long long>(m_raw.size()) < kMaxBytes) {
    const size_t want = static_cast<size_t>(
        std::min<long long>(sizeof buffer, kMaxBytes - (long long)m_raw.size()));
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    const size_t before = m_raw.size();
    m_raw.append(buffer, static_cast<size_t>(n));
    const size_t zero = m_raw.find('\0', before);
    if (zero == std::string::npos) continue;
    if (static_cast<long long>(zero) < kBinaryProbe) ok = false;  // a binary file
    m_raw.resize(zero);
    break;
  }
  ::close(fd);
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
  const std::array<int, 256>& upper = UpperBytes();
  m_upper.reserve(m_raw.size() + m_raw.size() / 16);
  for (const char ch : m_raw) {
    const int u = upper[static_cast<unsigned char>(ch)];
    if (u >= 0) {
      m_upper += static_cast<char>(u);
    } else if (static_cast<unsigned char>(ch) == 0xDF) {
      m_upper += "SS";
    } else {
      m_upper.clear();
      return;  // the bytes cannot take this text: Qt's upper case on need
    }
  }
  m_bUpperBytes = true;
}

namespace {

// The search texts of one walk as upper-cased Windows-1252 bytes, with the
// set of their first two bytes, so that a text is scanned once for all of
// them. Kept for the next document while the texts stay the same.
struct CNeedleSet {
  QStringList texts;
  std::vector<std::string> bytes;  // empty where a text takes Contains
  std::array<std::uint64_t, 1024> pairs{};
};

const CNeedleSet& NeedlesFor(const QStringList& upperTexts) {
  thread_local CNeedleSet set;
  if (set.texts == upperTexts && set.bytes.size() == size_t(upperTexts.size())) return set;
  set.texts = upperTexts;
  set.bytes.assign(size_t(upperTexts.size()), std::string());
  set.pairs.fill(0);
  const std::array<int, 256>& upper = UpperBytes();
  for (qsizetype i = 0; i < upperTexts.size(); ++i) {
    std::string needle;
    bool simple = upperTexts[i].size() >= 2;
    for (const QChar c : upperTexts[i]) {
      unsigned char byte = 0;
      if (c == u'\r' || c == u'\n' || !UnicodeToCp1252(c.unicode(), byte) || upper[byte] != byte) {
        simple = false;
        break;
      }
      needle += static_cast<char>(byte);
    }
    if (!simple) continue;
    const unsigned pair = (unsigned(static_cast<unsigned char>(needle[0])) << 8) |
                          static_cast<unsigned char>(needle[1]);
    set.pairs[pair >> 6] |= std::uint64_t{1} << (pair & 63);
    set.bytes[size_t(i)] = std::move(needle);
  }
  return set;
}

}  // namespace

std::vector<bool> CSearchedText::ContainsEach(const QStringList& upperTexts) {
  if (!m_bLoaded) Load();
  std::vector<bool> found(size_t(upperTexts.size()), false);
  if (!m_bReadable) return found;
  const CNeedleSet& needles = NeedlesFor(upperTexts);
  size_t scanned = 0;  // the texts the pass below answers
  if (m_bUpperBytes) {
    for (const std::string& needle : needles.bytes) scanned += needle.empty() ? 0 : 1;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(m_upper.data());
    const size_t size = m_upper.size();
    size_t left = scanned;
    for (size_t i = 0; left > 0 && i + 1 < size; ++i) {
      const unsigned pair = (unsigned(text[i]) << 8) | text[i + 1];
      if (!(needles.pairs[pair >> 6] & (std::uint64_t{1} << (pair & 63)))) continue;
      for (size_t k = 0; k < needles.bytes.size(); ++k) {
        const std::string& needle = needles.bytes[k];
        if (found[k] || needle.empty() || needle.size() > size - i) continue;
        if (std::memcmp(text + i, needle.data(), needle.size()) != 0) continue;
        found[k] = true;
        --left;
      }
    }
  }
  for (qsizetype k = 0; k < upperTexts.size(); ++k)
    if (!m_bUpperBytes || needles.bytes[size_t(k)].empty())
      found[size_t(k)] = Contains(upperTexts[k]);
  return found;
}

bool CSearchedText::Contains(const QString& upperText) {
  if (!m_bLoaded) Load();
  if (!m_bReadable) return false;
  if (upperText.isEmpty()) return true;
  if (m_bUpperBytes) {
    const std::array<int, 256>& upper = UpperBytes();
    std::string needle;
    needle.reserve(static_cast<size_t>(upperText.size()));
    bool simple = true;
    for (const QChar c : upperText) {
      unsigned char byte = 0;
      // A line break takes the slow way too: the file's CR LF are folded
      // there first.
      if (c == u'\r' || c == u'\n' || !UnicodeToCp1252(c.unicode(), byte) || upper[byte] != byte) {
        simple = false;
        break;
      }
      needle += static_cast<char>(byte);
    }
    if (simple)
      return ::memmem(m_upper.data(), m_upper.size(), needle.data(), needle.size()) != nullptr;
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
