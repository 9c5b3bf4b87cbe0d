#include "mero/documents/recognised_text.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "mero/documents/upper_text_search.h"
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

// The recognised text beside the image as RecognisedTextFile finds it: the
// first path that take() accepts, of the two usual spellings and then the
// name found in the folder whatever its case; empty when none is.
template <class Take>
QString FindBeside(const QString& imageFile, const Take& take) {
  const QString target = RecognisedTextTarget(imageFile);
  if (target.isEmpty()) return {};
  const QString folder = GetFolderPart(target);
  const QString name = GetFileNamePart(target);
  // The two usual spellings first, each a single look; only then a walk
  // over the folder for a name that differs in case elsewhere.
  const QString stem = name.left(name.size() - 4);
  for (const QString& candidate :
       {name, stem + (name.endsWith(QLatin1String(".TXT")) ? QStringLiteral(".txt")
                                                           : QStringLiteral(".TXT"))}) {
    const QString path = folder + candidate;
    if (take(path.toStdString())) return path;
  }
  const std::string folderBytes = folder.toStdString();
  const std::string found =
      FindFileNoCase(folderBytes.empty() ? std::string(".") : folderBytes, name.toStdString());
  if (found.empty()) return {};
  const QString path = folder + QString::fromStdString(found);
  return take(path.toStdString()) ? path : QString();
}

// Opens the file for reading when it is a regular file (without waiting
// on a pipe of that name, and without touching its access time where the
// system allows): the descriptor and the size, or -1.
int OpenRegularFile(const char* path, long long& size) {
  thread_local bool noAccessTime = true;
  const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(path, flags | (noAccessTime ? O_NOATIME : 0));
  if (fd < 0 && errno == EPERM && noAccessTime) {
    // Only the owner may keep the access time; the thread stops asking.
    noAccessTime = false;
    fd = ::open(path, flags);
  }
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  size = static_cast<long long>(st.st_size);
  return fd;
}

// The thread's spare read buffer: a text takes it over and hands it back
// when it goes, so that a pass over many files reads each into the same
// memory. Buffers larger than kKeptBytes are not kept.
constexpr size_t kKeptBytes = size_t(1) << 20;

struct CSpareBuffer {
  char* data = nullptr;
  size_t capacity = 0;
  ~CSpareBuffer() { delete[] data; }
};

CSpareBuffer& Spare() {
  thread_local CSpareBuffer spare;
  return spare;
}

}  // namespace

bool TextFileContains(const QString& path, const QString& upperText) {
  return CSearchedText(path).Contains(upperText);
}

bool IsRecognisedPageImage(const QString& file) {
  QString extension;
  SplitPath(file, nullptr, nullptr, nullptr, &extension);
  static const QStringList kExtensions = {
      QStringLiteral(".TIF"),  QStringLiteral(".TIFF"), QStringLiteral(".JPG"),
      QStringLiteral(".JPEG"), QStringLiteral(".PNG"),  QStringLiteral(".GIF"),
      QStringLiteral(".BMP"),  QStringLiteral(".PNM"),  QStringLiteral(".PBM"),
      QStringLiteral(".PGM"),  QStringLiteral(".PPM")};
  return kExtensions.contains(extension.toUpper());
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
  return FindBeside(imageFile, [](const std::string& path) { return IsFile(path); });
}

CSearchedText::CSearchedText(QString path) : m_path(std::move(path)) {}

CSearchedText::CSearchedText(QString path, bool besideImage)
    : m_path(std::move(path)), m_bBesideImage(besideImage) {}

CSearchedText CSearchedText::BesideImage(QString imageFile) {
  return CSearchedText(std::move(imageFile), true);
}

CSearchedText CSearchedText::ForDocument(QString documentFile) {
  const bool page = !documentFile.isEmpty() && IsRecognisedPageImage(documentFile);
  return CSearchedText(std::move(documentFile), page);
}

CSearchedText::~CSearchedText() {
  if (!m_buffer) return;
  CSpareBuffer& spare = Spare();
  if (m_capacity <= kKeptBytes && m_capacity > spare.capacity) {
    delete[] spare.data;
    spare.data = m_buffer;
    spare.capacity = m_capacity;
  } else {
    delete[] m_buffer;
  }
}

int CSearchedText::Open(long long& size) const {
  int fd = -1;
  const auto take = [&](const std::string& path) {
    fd = OpenRegularFile(path.c_str(), size);
    return fd >= 0;
  };
  if (m_path.isEmpty()) return -1;
  if (m_bBesideImage) {
    FindBeside(m_path, take);
    return fd;
  }
  return OpenRegularFile(m_path.toLocal8Bit().constData(), size);
}

void CSearchedText::Read(int fd, long long fileSize) {
  // The file's size as it was opened is read at once, into the thread's
  // spare buffer where that is large enough; a file that tells no size is
  // read to its end (at most kMaxBytes).
  const size_t wanted = static_cast<size_t>(std::min(fileSize, kMaxBytes));
  size_t room = fileSize > 0 ? std::max<size_t>(wanted, 1) : 65536;
  CSpareBuffer& spare = Spare();
  if (spare.data && spare.capacity >= room) {
    m_buffer = std::exchange(spare.data, nullptr);
    m_capacity = std::exchange(spare.capacity, 0);
  } else {
    m_buffer = new char[room];
    m_capacity = room;
  }
  size_t have = 0;
  bool ok = true;
  while (fileSize <= 0 || have < wanted) {
    if (have == m_capacity) {
      if (static_cast<long long>(have) >= kMaxBytes) break;
      const size_t grown = static_cast<size_t>(
          std::min<long long>(static_cast<long long>(have) * 2 + 65536, kMaxBytes));
      char* larger = new char[grown];
      std::memcpy(larger, m_buffer, have);
      delete[] m_buffer;
      m_buffer = larger;
      m_capacity = grown;
    }
    const size_t ask = fileSize > 0 ? wanted - have : m_capacity - have;
    const ssize_t n = ::read(fd, m_buffer + have, ask);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  // A zero byte in the first kBinaryProbe bytes makes a binary file; a
  // later one ends the text.
  if (const void* zero = ok ? std::memchr(m_buffer, 0, have) : nullptr) {
    const size_t at = static_cast<size_t>(static_cast<const char*>(zero) - m_buffer);
    if (static_cast<long long>(at) < kBinaryProbe) ok = false;
    have = at;
  }
  if (!ok) return;
  m_bReadable = true;
  // A UTF-8 text is searched in Windows-1252 bytes where that loses
  // nothing, otherwise as Qt's text.
  bool utf8Only = false;
  const std::string_view bytes(m_buffer, have);
  if (RecodeRecognisedText(bytes, static_cast<long long>(have) >= kMaxBytes, m_recoded,
                           &utf8Only)) {
    m_text = m_recoded.data();
    m_size = m_recoded.size();
  } else {
    m_text = m_buffer;
    m_size = have;
  }
  m_bUtf8 = utf8Only;
}

void CSearchedText::Load() {
  m_bLoaded = true;
  long long size = 0;
  const int fd = Open(size);
  if (fd < 0) return;
  Read(fd, size);
  ::close(fd);
}

namespace {

// The search for these texts: the thread's last one when the texts are
// the same (one each for the one-text and the several-text searches, which
// alternate in a rule's walk).
const CUpperTextSearch& SearchFor(const QStringList& upperTexts) {
  thread_local std::unique_ptr<CUpperTextSearch> single;
  thread_local std::unique_ptr<CUpperTextSearch> several;
  std::unique_ptr<CUpperTextSearch>& search = upperTexts.size() == 1 ? single : several;
  if (!search || search->GetTexts() != upperTexts)
    search = std::make_unique<CUpperTextSearch>(upperTexts);
  return *search;
}

}  // namespace

void CSearchedText::FindInBytes(const QStringList& upperTexts, std::vector<bool>& found,
                                std::vector<bool>& answered) {
  const CUpperTextSearch& search = SearchFor(upperTexts);
  answered.assign(size_t(upperTexts.size()), false);
  for (qsizetype k = 0; k < upperTexts.size(); ++k) answered[size_t(k)] = search.Answers(k);
  if (search.AnswersAny())
    search.Find(reinterpret_cast<const unsigned char*>(m_text), m_size, found);
}

std::vector<bool> CSearchedText::ContainsEach(const QStringList& upperTexts) {
  if (!m_bLoaded) Load();
  std::vector<bool> found(size_t(upperTexts.size()), false);
  if (!m_bReadable) return found;
  std::vector<bool> answered;
  if (!m_bUtf8) FindInBytes(upperTexts, found, answered);
  for (qsizetype k = 0; k < upperTexts.size(); ++k)
    if (answered.empty() || !answered[size_t(k)]) found[size_t(k)] = Contains(upperTexts[k]);
  return found;
}

bool CSearchedText::Contains(const QString& upperText) {
  if (!m_bLoaded) Load();
  if (!m_bReadable) return false;
  if (upperText.isEmpty()) return true;
  if (!m_bUtf8) {
    const QStringList one{upperText};
    std::vector<bool> found(1, false), answered;
    FindInBytes(one, found, answered);
    if (answered[0]) return found[0];
  }
  if (!m_bUpperText) {
    QString text;
    if (m_bUtf8) {
      text = QString::fromUtf8(m_text, static_cast<qsizetype>(m_size));
    } else {
      text.reserve(static_cast<qsizetype>(m_size));
      for (size_t i = 0; i < m_size; ++i)
        text += QChar(Cp1252ToUnicode(static_cast<unsigned char>(m_text[i])));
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
