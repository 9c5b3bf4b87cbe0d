#include "mero/projects/disk_mirror.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/documents/file_name_key.h"
#include "mero/documents/folder_facts.h"
#include "mero/framework/requests.h"
#include "mero/projects/document_filing.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

bool IsDiskFolderPath(const QString& folder) {
  return folder.startsWith(u'/');
}

const CFolderListing* ListingForScan(const QString& folder, CFolderListing& own) {
  if (!IsDiskFolderPath(folder)) return nullptr;
  if (const CFolderFacts* facts = CFolderFacts::ForFolder(folder)) return &facts->GetListing();
  return own.Read(folder) ? &own : nullptr;
}

namespace {

enum class ListedKind { kLeftOut, kFile, kFolder };

// What the listing's entry is to the mirror: a file (or a link to one), a
// folder, or neither (a name beginning with ".", a link to a folder, a
// dangling link, a device, pipe or socket). With files false only folders
// matter, and a file or link is not looked at more closely.
ListedKind KindOf(const CFolderListing& listing, size_t index, bool files) {
  const unsigned char type = listing.TypeAt(index);
  // Looking for folders, a file's name is not read at all.
  if (!files && type == DT_REG) return ListedKind::kLeftOut;
  const char* name = listing.NameAt(index);
  if (name[0] == '.') return ListedKind::kLeftOut;
  const int dirFd = listing.GetDirFd();
  struct stat st;
  switch (type) {
    case DT_DIR:
      return ListedKind::kFolder;
    case DT_REG:
      return files ? ListedKind::kFile : ListedKind::kLeftOut;
    case DT_LNK:
      // A link to a file counts as the file; a link to a folder is left
      // out, and so is a dangling link.
      if (!files) return ListedKind::kLeftOut;
      if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) return ListedKind::kLeftOut;
      return ListedKind::kFile;
    case DT_UNKNOWN:
      if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return ListedKind::kLeftOut;
      if (S_ISDIR(st.st_mode)) return ListedKind::kFolder;
      if (!files) return ListedKind::kLeftOut;
      if (S_ISLNK(st.st_mode))
        return ::fstatat(dirFd, name, &st, 0) == 0 && S_ISREG(st.st_mode) ? ListedKind::kFile
                                                                          : ListedKind::kLeftOut;
      return S_ISREG(st.st_mode) ? ListedKind::kFile : ListedKind::kLeftOut;
    default:
      return ListedKind::kLeftOut;  // devices, pipes, sockets
  }
}

// Whether the name (of that many bytes) ends in ".doc" in any case after
// at least one more character (bytes: the four are ASCII, any character
// before them takes one byte or more).
bool EndsInDoc(const char* name, size_t length) {
  if (length <= 4) return false;
  const char* end = name + length - 4;
  const auto is = [&](size_t i, char lower) { return (end[i] | 0x20) == lower; };
  return end[0] == '.' && is(1, 'd') && is(2, 'o') && is(3, 'c');
}

// The scan's entry of the listing's entry at index, of that kind (a file or
// a folder), whose name the listing has at hand.
CListedEntry ListedEntry(const char* name, size_t length, size_t index, ListedKind kind) {
  CListedEntry entry;
  entry.index = index;
  entry.isFolder = kind == ListedKind::kFolder;
  entry.isDocFile = !entry.isFolder && EndsInDoc(name, length);
  entry.length = static_cast<std::uint32_t>(length);
  entry.name = name;
  return entry;
}

// The name (of that many bytes) as a text into text (its characters used
// again while they suffice): an ASCII name widened directly, any other
// from UTF-8.
void NameTextInto(const char* name, size_t length, QString& text) {
  text.resize(static_cast<qsizetype>(length));
  QChar* out = text.data();
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte >= 0x80) {
      text = QString::fromUtf8(name, static_cast<qsizetype>(length));
      return;
    }
    out[i] = QChar(byte);
  }
}

// The upper-cased name as QString::toUpper makes it, written into key
// (whose buffer is used again from one name to the next), for a name of
// ASCII characters only (of that many bytes); false for any other.
bool AsciiUpperName(const char* name, size_t length, QString& key) {
  for (size_t i = 0; i < length; ++i)
    if (static_cast<unsigned char>(name[i]) >= 0x80) return false;
  key.resize(static_cast<qsizetype>(length));
  QChar* out = key.data();
  for (size_t i = 0; i < length; ++i) {
    const char c = name[i];
    out[i] = QLatin1Char(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return true;
}

// The sort key of a listed name of ASCII bytes: its first sixteen bytes
// lower-cased, as two big-endian words (a shorter name padded with zeros,
// which no name holds, so that it sorts first, as NameOrderLess has it),
// and the whole entry beside them, so that the sorted keys give the
// entries in their order without a look back into the entries.
struct CListedKey {
  std::uint64_t head[2] = {0, 0};
  const char* name = nullptr;
  std::uint32_t index = 0;  // into the listing
  // The name's bytes, and the entry's kind in the two highest bits (a
  // name has at most a few hundred bytes).
  std::uint32_t lengthAndKind = 0;
  static constexpr std::uint32_t kFolder = 1u << 31;
  static constexpr std::uint32_t kDocFile = 1u << 30;
  std::uint32_t Length() const { return lengthAndKind & ~(kFolder | kDocFile); }
};

unsigned char LowerAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whether the name (of that many bytes) holds ASCII characters only.
bool IsAsciiName(const char* name, size_t length) {
  std::uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, name + i, 8);
    any |= word;
  }
  for (; i < length; ++i) any |= static_cast<unsigned char>(name[i]);
  return (any & 0x8080808080808080ULL) == 0;
}

// Eight bytes as one word, the first the highest.
std::uint64_t BigEndianWord(const unsigned char* bytes) {
  std::uint64_t value = 0;
  for (int b = 0; b < 8; ++b) value = (value << 8) | bytes[b];
  return value;
}

// The word's ASCII bytes with the capital letters lower-cased (each byte
// below 0x80: the sums stay within their bytes).
std::uint64_t LowerAsciiWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  // A byte's high bit set where it is at least 'A', and where it is above 'Z'.
  const std::uint64_t fromA = word + kOnes * (0x80 - 'A');
  const std::uint64_t aboveZ = word + kOnes * (0x80 - 'Z' - 1);
  const std::uint64_t capitals = (fromA & ~aboveZ) & kHigh;
  return word | (capitals >> 2);
}

// Sorts the entries in the order of NameOrderLess of their names; whether
// all of them are of ASCII characters.
bool SortListed(std::vector<CListedEntry>& entries) {
  std::vector<CListedKey> keys(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const CListedEntry& entry = entries[i];
    if (!IsAsciiName(entry.name, entry.length) || entry.index > UINT32_MAX) {
      // A name of other characters: the texts' comparison, for all.
      std::vector<std::pair<QString, CListedEntry>> named;
      named.reserve(entries.size());
      for (const CListedEntry& each : entries) named.emplace_back(ListedName(each), each);
      std::sort(named.begin(), named.end(),
                [](const auto& a, const auto& b) { return NameOrderLess(a.first, b.first); });
      for (size_t j = 0; j < named.size(); ++j) entries[j] = named[j].second;
      return false;
    }
    CListedKey& key = keys[i];
    unsigned char bytes[16] = {};
    std::memcpy(bytes, entry.name, std::min<size_t>(entry.length, 16));
    key.head[0] = LowerAsciiWord(BigEndianWord(bytes));
    key.head[1] = LowerAsciiWord(BigEndianWord(bytes + 8));
    key.name = entry.name;
    key.index = static_cast<std::uint32_t>(entry.index);
    key.lengthAndKind = entry.length | (entry.isFolder ? CListedKey::kFolder : 0) |
                        (entry.isDocFile ? CListedKey::kDocFile : 0);
  }
  std::sort(keys.begin(), keys.end(), [](const CListedKey& a, const CListedKey& b) {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    const auto* na = reinterpret_cast<const unsigned char*>(a.name);
    const auto* nb = reinterpret_cast<const unsigned char*>(b.name);
    // Beyond the first sixteen: lower-cased, a shorter name first.
    const size_t lengthA = a.Length();
    const size_t lengthB = b.Length();
    const size_t common = std::min(lengthA, lengthB);
    for (size_t i = 16; i < common; ++i) {
      const unsigned char ca = LowerAscii(na[i]);
      const unsigned char cb = LowerAscii(nb[i]);
      if (ca != cb) return ca < cb;
    }
    if (lengthA != lengthB) return lengthA < lengthB;
    // The same without regard to case: as they are.
    return std::strcmp(a.name, b.name) < 0;
  });
  for (size_t i = 0; i < keys.size(); ++i) {
    const CListedKey& key = keys[i];
    CListedEntry& entry = entries[i];
    entry.index = key.index;
    entry.isFolder = (key.lengthAndKind & CListedKey::kFolder) != 0;
    entry.isDocFile = (key.lengthAndKind & CListedKey::kDocFile) != 0;
    entry.length = key.Length();
    entry.name = key.name;
  }
  return true;
}

// An extension of ASCII characters shorter than this is upper-cased into
// a buffer of the caller's.
constexpr qsizetype kShortExtension = 16;

// The extension upper-cased as FileNameKey makes it: a short ASCII one as a
// text over the buffer (valid while the buffer is), any other as a text
// of its own.
QString UpperExtension(QStringView extension, QChar (&buffer)[kShortExtension]) {
  if (extension.size() < kShortExtension) {
    qsizetype i = 0;
    for (; i < extension.size(); ++i) {
      const char16_t c = extension[i].unicode();
      if (c >= 0x80) break;
      buffer[i] = QChar(c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c);
    }
    if (i == extension.size()) return QString::fromRawData(buffer, extension.size());
  }
  return FileNameKey(extension.toString());
}

}  // namespace

bool NameOrderLess(const QString& a, const QString& b) {
  // Names of ASCII characters (nearly all) compare by their lower-case
  // letters, which is what the comparison without regard to case does for
  // them; any other character leaves it to that comparison.
  const qsizetype common = std::min(a.size(), b.size());
  const QChar* pa = a.constData();
  const QChar* pb = b.constData();
  for (qsizetype i = 0; i < common; ++i) {
    char16_t ca = pa[i].unicode();
    char16_t cb = pb[i].unicode();
    if (ca >= 0x80 || cb >= 0x80) {
      const int order = QString::compare(a, b, Qt::CaseInsensitive);
      return order != 0 ? order < 0 : a < b;
    }
    if (ca >= 'A' && ca <= 'Z') ca = char16_t(ca + ('a' - 'A'));
    if (cb >= 'A' && cb <= 'Z') cb = char16_t(cb + ('a' - 'A'));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool ListDirectory(const QString& folder, std::vector<CDirectoryEntry>& entries) {
  entries.clear();
  CFolderListing listing;
  if (!listing.Read(folder)) return false;
  std::vector<CListedEntry> listed;
  listed.reserve(listing.GetCount());
  for (size_t i = 0; i < listing.GetCount(); ++i) {
    const ListedKind kind = KindOf(listing, i, true);
    if (kind != ListedKind::kLeftOut)
      listed.push_back(ListedEntry(listing.NameAt(i), listing.LengthAt(i), i, kind));
  }
  // In the order of their names without regard to case, as the file system
  // the folders were kept on lists them; the order in which this one hands
  // them out changes with what was created and removed, and the folders
  // of a directory would change their order from one opening to the next.
  SortListed(listed);
  entries.reserve(listed.size());
  for (const CListedEntry& entry : listed) entries.push_back({ListedName(entry), entry.isFolder});
  return true;
}

QString ListedName(const CFolderListing& listing, size_t index) {
  QString name;
  ListedNameInto(listing, index, name);
  return name;
}

QString ListedName(const CListedEntry& entry) {
  QString name;
  ListedNameInto(entry, name);
  return name;
}

void ListedNameInto(const CFolderListing& listing, size_t index, QString& name) {
  NameTextInto(listing.NameAt(index), listing.LengthAt(index), name);
}

void ListedNameInto(const CListedEntry& entry, QString& name) {
  NameTextInto(entry.name, entry.length, name);
}

std::vector<CListedEntry> EntriesToMirror(const CFolderListing& listing, const CFileNameMap* known,
                                          bool* asciiNames) {
  std::vector<CListedEntry> entries;
  // Taking files, nearly every name listed is one.
  if (known) entries.reserve(listing.GetCount());
  QString key;
  const bool anyKnown = known && !known->isEmpty();
  for (size_t i = 0; i < listing.GetCount(); ++i) {
    const ListedKind kind = KindOf(listing, i, known != nullptr);
    if (kind == ListedKind::kLeftOut) continue;
    // A file whose document is there already: its upper-cased name is what
    // the document entered into the map (the whole name upper-cased, as the
    // mirror's own "Dateiname" upper-cased is).
    const char* name = listing.NameAt(i);
    const size_t length = listing.LengthAt(i);
    if (kind == ListedKind::kFile && anyKnown && AsciiUpperName(name, length, key) &&
        known->contains(key))
      continue;
    entries.push_back(ListedEntry(name, length, i, kind));
  }
  // Sorting the ones left gives them the order they have among all.
  const bool ascii = SortListed(entries);
  if (asciiNames) *asciiNames = ascii;
  return entries;
}

bool SameAsciiNameWithoutCase(const char* a, size_t lengthA, const char* b, size_t lengthB) {
  if (lengthA != lengthB) return false;
  for (size_t i = 0; i < lengthA; ++i)
    if (LowerAscii(static_cast<unsigned char>(a[i])) !=
        LowerAscii(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

CAcceptedExtensions::CAcceptedExtensions(const QString& option) {
  static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
  for (QString word : option.split(separators, Qt::SkipEmptyParts)) {
    while (word.startsWith(u'*')) word.remove(0, 1);
    if (word.isEmpty() || word == QLatin1String(".")) continue;
    if (!word.startsWith(u'.')) word.prepend(u'.');
    m_extensions.insert(word.toUpper());
  }
}

bool CAcceptedExtensions::AcceptsUpperCased(const QString& extension) const {
  if (extension.isEmpty()) return true;
  if (extension.size() == m_lastAccepted.size() && QStringView(extension) == m_lastAccepted)
    return true;
  if (!m_extensions.contains(extension)) return false;
  // A copy of its own: the caller's text may lie in a buffer of its own.
  m_lastAccepted = QString(extension.constData(), extension.size());
  return true;
}

CFolderNames::CFolderNames(const std::vector<CDirectoryEntry>& entries) {
  m_names.reserve(static_cast<qsizetype>(entries.size()));
  for (const CDirectoryEntry& entry : entries) Add(entry.name);
}

CFolderNames CFolderNames::OfFolder(const QString& folder) {
  std::vector<CDirectoryEntry> entries;
  ListDirectory(folder, entries);
  return CFolderNames(entries);
}

CFolderNames CFolderNames::ForFiles(const CFolderListing& listing,
                                    const std::vector<CListedEntry>& files) {
  CFolderNames names;
  const bool asked = std::any_of(files.begin(), files.end(),
                                 [](const CListedEntry& entry) { return entry.isDocFile; });
  if (!asked) return names;
  for (size_t i = 0; i < listing.GetCount(); ++i)
    if (KindOf(listing, i, true) != ListedKind::kLeftOut) names.Add(ListedName(listing, i));
  return names;
}

bool CFolderNames::Contains(const QString& name) const {
  return m_names.contains(name.toCaseFolded());
}

void CFolderNames::Add(const QString& name) {
  m_names.insert(name.toCaseFolded());
}

bool TakesFileAsDocument(const QString& fileName, const CAcceptedExtensions& accepted,
                         const CFolderNames& names, QString* documentFileName, QStringView* title) {
  // The extension starts at the last "." of the name (a leading "." would
  // make no extension, but such names are not listed at all).
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QStringView name(fileName);
  const QStringView stem = dot > 0 ? name.first(dot) : name;
  if (stem.isEmpty() || stem.startsWith(u'~')) return false;
  // The folder's own file is never a document of it.
  if (fileName.size() == 10 &&
      fileName.compare(QLatin1String("Ordner.inf"), Qt::CaseInsensitive) == 0)
    return false;
  QChar buffer[kShortExtension];
  const QString extension = dot > 0 ? UpperExtension(name.sliced(dot), buffer) : QString();
  // ".TXT" and ".DOC", told by their four characters.
  const auto is = [&extension](const char(&upper)[5]) {
    if (extension.size() != 4) return false;
    const QChar* c = extension.constData();
    return c[0] == QLatin1Char(upper[0]) && c[1] == QLatin1Char(upper[1]) &&
           c[2] == QLatin1Char(upper[2]) && c[3] == QLatin1Char(upper[3]);
  };
  if (is(".TXT")) return false;
  if (!accepted.AcceptsUpperCased(extension)) return false;
  if (is(".DOC") && (names.Contains(stem.toString() + QStringLiteral(".tif")) ||
                     names.Contains(stem.toString() + QStringLiteral(".jpg"))))
    return false;
  // The document keeps the name the disk has ("angebot.pdf"): a name with
  // its extension upper-cased would be one the disk does not know, and the
  // export and the desktop's programs would be handed it.
  if (documentFileName) *documentFileName = fileName;
  if (title) *title = stem;
  return true;
}

CDokumentendatei* NewFoundDocument(CTreeEntry* parent, CObArray*& list, QStringView fileName,
                                   QStringView title) {
  CDocumentFiling filing;
  filing.fileName = fileName;
  filing.title = title;
  filing.place = CDocumentFiling::Place::kWithItsPass;
  filing.show = CDocumentFiling::Show::kNot;
  return FileNewDocument(*parent, list, filing);
}

void InsertFoundDocuments(CObArray*& list, const std::vector<CDokumentendatei*>& found,
                          bool atFront) {
  if (found.empty()) return;
  if (!list) list = new CObArray;
  CObArray batch;
  if (atFront) {
    for (auto it = found.rbegin(); it != found.rend(); ++it) batch.Add(*it);
    list->InsertAt(0, batch);
  } else {
    for (CDokumentendatei* document : found) batch.Add(document);
    list->Append(batch);
  }
  batch.RemoveAll();  // the batch never owned them
}

bool HasDocumentForFile(CObArray* documents, const QString& fileName) {
  if (!documents) return false;
  CDocumentLookupRequest lookup;
  lookup.SetFileName(FileNameKey(fileName));
  for (CObject* object : *documents) {
    if (object) static_cast<CTreeEntry*>(object)->HandleRequest(&lookup);
    if (lookup.GetFound()) return true;
  }
  return false;
}
