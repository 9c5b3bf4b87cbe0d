#include "mero/projects/disk_mirror.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/documents/file_name_key.h"
#include "mero/documents/folder_facts.h"
#include "mero/framework/requests.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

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
  const char* name = listing.NameAt(index);
  if (name[0] == '.') return ListedKind::kLeftOut;
  const int dirFd = listing.GetDirFd();
  struct stat st;
  switch (listing.TypeAt(index)) {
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

// The upper-cased name as QString::toUpper makes it, written into key
// (whose buffer is used again from one name to the next), for a name of
// ASCII characters only; false for any other.
bool AsciiUpperName(const char* name, QString& key) {
  const size_t length = std::strlen(name);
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

// The sort key of a name of ASCII characters only: its lower-cased bytes,
// the first sixteen as two big-endian words (so that two comparisons of
// integers order most names), the rest (of a longer name) beside them.
struct CNameKey {
  std::uint64_t head[2] = {0, 0};
  std::uint32_t index = 0;  // of the entry, and of its rest
};

bool AsciiNameKey(const QString& name, CNameKey& key, std::string& rest) {
  const qsizetype size = name.size();
  const QChar* text = name.constData();
  unsigned char bytes[16] = {};
  rest.clear();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= 0x80) return false;
    const auto lower = static_cast<unsigned char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
    if (i < 16)
      bytes[i] = lower;
    else
      rest.push_back(static_cast<char>(lower));
  }
  for (int word = 0; word < 2; ++word) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[word * 8 + i];
    key.head[word] = value;
  }
  return true;
}

void SortByName(std::vector<CDirectoryEntry>& entries) {
  // Names of ASCII characters alone (no name holds a NUL, so a shorter
  // name's zero padding sorts it first) sort by their lower-cased bytes,
  // then by themselves: what NameOrderLess says of them, without going
  // through the characters again at each comparison.
  std::vector<CNameKey> keys(entries.size());
  std::vector<std::string> rests(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    keys[i].index = static_cast<std::uint32_t>(i);
    if (AsciiNameKey(entries[i].name, keys[i], rests[i])) continue;
    std::sort(entries.begin(), entries.end(),
              [](const CDirectoryEntry& a, const CDirectoryEntry& b) {
                return NameOrderLess(a.name, b.name);
              });
    return;
  }
  std::sort(keys.begin(), keys.end(), [&](const CNameKey& ka, const CNameKey& kb) {
    if (ka.head[0] != kb.head[0]) return ka.head[0] < kb.head[0];
    if (ka.head[1] != kb.head[1]) return ka.head[1] < kb.head[1];
    const int byRest = rests[ka.index].compare(rests[kb.index]);
    return byRest != 0 ? byRest < 0 : entries[ka.index].name < entries[kb.index].name;
  });
  std::vector<CDirectoryEntry> sorted;
  sorted.reserve(entries.size());
  for (const CNameKey& key : keys) sorted.push_back(std::move(entries[key.index]));
  entries.swap(sorted);
}

// The name as a text: an ASCII name widened directly, any other from
// UTF-8.
QString NameText(const char* name) {
  const size_t length = std::strlen(name);
  QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
  QChar* out = text.data();
  for (size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte >= 0x80) return QString::fromUtf8(name, static_cast<qsizetype>(length));
    out[i] = QChar(byte);
  }
  return text;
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
  entries.reserve(listing.GetCount());
  for (size_t i = 0; i < listing.GetCount(); ++i) {
    const ListedKind kind = KindOf(listing, i, true);
    if (kind != ListedKind::kLeftOut)
      entries.push_back({NameText(listing.NameAt(i)), kind == ListedKind::kFolder});
  }
  // In the order of their names without regard to case, as the file system
  // the folders were kept on lists them; the order in which this one hands
  // them out changes with what was created and removed, and the folders
  // of a directory would change their order from one opening to the next.
  SortByName(entries);
  return true;
}

std::vector<CDirectoryEntry> EntriesToMirror(const CFolderListing& listing,
                                             const CFileNameMap* known) {
  std::vector<CDirectoryEntry> entries;
  // Taking files, nearly every name listed is one.
  if (known) entries.reserve(listing.GetCount());
  QString key;
  for (size_t i = 0; i < listing.GetCount(); ++i) {
    const ListedKind kind = KindOf(listing, i, known != nullptr);
    if (kind == ListedKind::kLeftOut) continue;
    const char* name = listing.NameAt(i);
    // A file whose document is there already: its upper-cased name is what
    // the document entered into the map (the whole name upper-cased, as the
    // mirror's own "Dateiname" upper-cased is).
    if (kind == ListedKind::kFile && AsciiUpperName(name, key) && known->contains(key)) continue;
    entries.push_back({NameText(name), kind == ListedKind::kFolder});
  }
  // Sorting the ones left gives them the order they have among all.
  SortByName(entries);
  return entries;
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

bool CAcceptedExtensions::Accepts(const QString& extension) const {
  return AcceptsUpperCased(FileNameKey(extension));
}

bool CAcceptedExtensions::AcceptsUpperCased(const QString& extension) const {
  return extension.isEmpty() || m_extensions.contains(extension);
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
                                    const std::vector<CDirectoryEntry>& files) {
  CFolderNames names;
  const bool asked = std::any_of(files.begin(), files.end(), [](const CDirectoryEntry& entry) {
    // ".doc" in any case at the end of a name of more than those four
    // characters.
    const QStringView name(entry.name);
    if (entry.isFolder || name.size() <= 4) return false;
    const QStringView end = name.last(4);
    const auto is = [&](qsizetype i, char16_t lower) { return (end[i].unicode() | 0x20) == lower; };
    return end[0] == u'.' && is(1, u'd') && is(2, u'o') && is(3, u'c');
  });
  if (!asked) return names;
  for (size_t i = 0; i < listing.GetCount(); ++i)
    if (KindOf(listing, i, true) != ListedKind::kLeftOut) names.Add(NameText(listing.NameAt(i)));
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
  if (QStringView(extension) == u".TXT") return false;
  if (!accepted.AcceptsUpperCased(extension)) return false;
  if (QStringView(extension) == u".DOC" &&
      (names.Contains(stem.toString() + QStringLiteral(".tif")) ||
       names.Contains(stem.toString() + QStringLiteral(".jpg"))))
    return false;
  // The document keeps the name the disk has ("angebot.pdf"): a name with
  // its extension upper-cased would be one the disk does not know, and the
  // export and the desktop's programs would be handed it.
  if (documentFileName) *documentFileName = fileName;
  if (title) *title = stem;
  return true;
}

CDokumentendatei* NewFoundDocument(CTreeEntry* parent, CObArray*& list, const QString& fileName,
                                   QStringView title) {
  auto* document = new CDokumentendatei;
  document->AttachToDocument(parent->GetDocument());
  document->SetTextFields(
      {{CDokumentendatei::kDateiname, fileName}, {CDokumentendatei::kBezeichnung, title}});
  document->OnNewEntry();
  if (!list) list = new CObArray;
  document->SetParent(parent);
  document->SetOwnerArray(list);
  document->SetFlags(CTreeEntry::kFlagChanged);
  return document;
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
