#include "mero/projects/disk_mirror.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/requests.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

bool IsDiskFolderPath(const QString& folder) {
  return folder.startsWith(u'/');
}

bool ListDirectory(const QString& folder, std::vector<CDirectoryEntry>& entries) {
  entries.clear();
  const QByteArray native = folder.toUtf8();
  DIR* dir = ::opendir(native.isEmpty() ? "." : native.constData());
  if (!dir) return false;
  const int dirFd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.') continue;
    bool isFolder = false;
    switch (entry->d_type) {
      case DT_DIR:
        isFolder = true;
        break;
      case DT_REG:
        break;
      case DT_LNK: {
        struct stat st;
        // A link to a file counts as the file; a link to a folder is left
        // out, and so is a dangling link.
        if (::fstatat(dirFd, name, &st, 0) != 0 || S_ISDIR(st.st_mode)) continue;
        if (!S_ISREG(st.st_mode)) continue;
        break;
      }
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
          if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        } else if (S_ISDIR(st.st_mode)) {
          isFolder = true;
        } else if (!S_ISREG(st.st_mode)) {
          continue;
        }
        break;
      }
      default:
        continue;  // devices, pipes, sockets
    }
    entries.push_back({QString::fromUtf8(name), isFolder});
  }
  ::closedir(dir);
  // In the order of their names without regard to case, as the file system
  // the folders were kept on lists them; the order in which this one hands
  // them out changes with what was created and removed, and the folders
  // of a directory would change their order from one opening to the next.
  std::sort(entries.begin(), entries.end(), [](const CDirectoryEntry& a, const CDirectoryEntry& b) {
    const int order = QString::compare(a.name, b.name, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a.name < b.name;
  });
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

bool CAcceptedExtensions::Accepts(const QString& extension) const {
  return extension.isEmpty() || m_extensions.contains(extension.toUpper());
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

bool CFolderNames::Contains(const QString& name) const {
  return m_names.contains(name.toCaseFolded());
}

void CFolderNames::Add(const QString& name) {
  m_names.insert(name.toCaseFolded());
}

bool TakesFileAsDocument(const QString& fileName, const CAcceptedExtensions& accepted,
                         const CFolderNames& names, QString* documentFileName, QString* title) {
  // The extension starts at the last "." of the name (a leading "." would
  // make no extension, but such names are not listed at all).
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString stem = dot > 0 ? fileName.left(dot) : fileName;
  const QString extension = dot > 0 ? fileName.mid(dot).toUpper() : QString();
  if (stem.isEmpty() || stem.startsWith(u'~')) return false;
  // The folder's own file is never a document of it.
  if (fileName.compare(QLatin1String("Ordner.inf"), Qt::CaseInsensitive) == 0) return false;
  if (extension == QLatin1String(".TXT")) return false;
  if (!accepted.Accepts(extension)) return false;
  if (extension == QLatin1String(".DOC") && (names.Contains(stem + QStringLiteral(".tif")) ||
                                             names.Contains(stem + QStringLiteral(".jpg"))))
    return false;
  if (documentFileName) *documentFileName = stem + extension;
  if (title) *title = stem;
  return true;
}

CDokumentendatei* NewFoundDocument(CTreeEntry* parent, CObArray*& list, const QString& fileName,
                                   const QString& title) {
  auto* document = new CDokumentendatei;
  document->AttachToDocument(parent->GetDocument());
  document->SetDateiname(fileName);
  document->SetBezeichnung(title);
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
  lookup.SetFileName(fileName.toUpper());
  for (CObject* object : *documents) {
    if (object) static_cast<CTreeEntry*>(object)->HandleRequest(&lookup);
    if (lookup.GetFound()) return true;
  }
  return false;
}
