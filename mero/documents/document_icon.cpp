/*
 * Supplies what the icon rules need: the test for an extension in a file name, the image list
 * positions, and the page count and area of files. A caller takes a file's Stamp first and passes
 * it to ImageCount or AreaSquareMetres, which answer from the cache while size and time are the
 * same and otherwise ask the page source. The free functions work on the one shared cache, whose
 * source and library pointers must stay valid while set.
 */
#include "mero/documents/document_icon.h"

#include "mero/documents/folder_facts.h"
#include "mero/services/image_library_loader.h"
#include "mero/services/path_utils.h"

#include <QFile>

#include <sys/stat.h>

namespace {

// Meaningful once g_bIconImagesSet is true; before that DocumentIconImage returns the caller's
// fallback.
int g_iconImages[kDocumentIconCount];
bool g_bIconImagesSet = false;

}  // namespace

IDocumentPageSource::~IDocumentPageSource() = default;

// The extension need not end the name: "BRIEF.DOCX" and "BRIEF.DOC.BAK" both hold ".DOC". The
// comparison is exact, so the name must already be upper-cased.
bool DocumentNameHasExtension(const QString& upperName, const char* extension) {
  // The first place the extension stands is after the first character:
  // an extension begins with its ".", so only the dots are looked at.
  const QLatin1StringView wanted(extension);
  if (!wanted.startsWith(u'.')) return upperName.indexOf(wanted) > 0;
  const QChar* name = upperName.constData();
  const qsizetype size = upperName.size();
  const qsizetype length = wanted.size();
  // Whether the extension's characters (Latin-1) stand at the place.
  const auto standsAt = [&](qsizetype at) {
    // Keeps the loop below from reading past the end of the name.
    if (size - at < length) return false;
    for (qsizetype i = 0; i < length; ++i)
      if (name[at + i].unicode() != static_cast<unsigned char>(extension[i])) return false;
    return true;
  };
  // A name that starts with the extension fails at once, even if it occurs again, as in
  // ".DOC.DOC"; this matches indexOf, which would give 0.
  if (standsAt(0)) return false;
  for (qsizetype dot = 1; dot < size; ++dot)
    if (name[dot].unicode() == u'.' && standsAt(dot)) return true;
  return false;
}

void SetDocumentIconImages(const int (&positions)[kDocumentIconCount]) {
  for (int i = 0; i < kDocumentIconCount; ++i) g_iconImages[i] = positions[i];
  g_bIconImagesSet = true;
}

int DocumentIconImage(DocumentIcon icon, int fallback) {
  return g_bIconImagesSet ? g_iconImages[static_cast<int>(icon)] : fallback;
}

int CDocumentPageCache::CLibraryPageSource::ImageCount(const QString& path) {
  // With 1 as the answer, the rule for several images never holds when there is no library.
  return m_pLibrary ? m_pLibrary->ZEVFileImageCount(path) : 1;
}

double CDocumentPageCache::CLibraryPageSource::AreaSquareMetres(const QString& path) {
  return m_pLibrary ? m_pLibrary->ZEVRasterSizeQM(path, 0, 200) : 0.0;
}

void CDocumentPageCache::SetLibrary(const ImageLibraryLoader* loader) {
  m_library.m_pLibrary = loader;
  // Answers from the previous library must not be served as those of the new one.
  Clear();
}

void CDocumentPageCache::SetSource(IDocumentPageSource* source) {
  m_pSource = source;
  Clear();
}

void SetDocumentImageLibrary(const ImageLibraryLoader* loader) {
  CDocumentPageCache::Instance().SetLibrary(loader);
}

const ImageLibraryLoader* GetDocumentImageLibrary() {
  return CDocumentPageCache::Instance().GetLibrary();
}

void SetDocumentPageSource(IDocumentPageSource* source) {
  CDocumentPageCache::Instance().SetSource(source);
}

IDocumentPageSource& GetDocumentPageSource() {
  return CDocumentPageCache::Instance().GetSource();
}

CDocumentPageCache& CDocumentPageCache::Instance() {
  static CDocumentPageCache cache;
  return cache;
}

CDocumentPageCache::Stamp CDocumentPageCache::StampOf(const QString& path) {
  Stamp stamp;
  // Where folder facts are available they decide alone, also that a file is missing; otherwise the
  // file system is asked.
  if (CFolderFacts* facts = CFolderFacts::For(path)) {
    const CFileFacts& file = facts->FactsOf(GetFileNamePart(path));
    stamp.exists = file.exists;
    if (file.exists) {
      stamp.size = file.size;
      stamp.modified = file.modifiedNs;
    }
    return stamp;
  }
  struct stat st {};
  if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.size = static_cast<std::int64_t>(st.st_size);
  stamp.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

CDocumentPageCache::Entry& CDocumentPageCache::EntryFor(const QString& path, const Stamp& stamp) {
  // The operator inserts a blank entry for a new path. Its stamp has exists false, so it is filled
  // below even if size and time are both 0.
  Entry& entry = m_files[path];
  if (entry.stamp.size != stamp.size || entry.stamp.modified != stamp.modified ||
      !entry.stamp.exists) {
    // A new file, or one that changed since it was asked.
    entry = Entry{};
    entry.stamp = stamp;
  }
  return entry;
}

int CDocumentPageCache::ImageCount(const QString& path, const Stamp& stamp) {
  // A missing file has no version to remember, so the source is asked at each call and no entry is
  // made.
  if (!stamp.exists) return GetSource().ImageCount(path);
  Entry& entry = EntryFor(path, stamp);
  if (entry.imageCount < 0) entry.imageCount = GetSource().ImageCount(path);
  return entry.imageCount;
}

double CDocumentPageCache::AreaSquareMetres(const QString& path, const Stamp& stamp) {
  if (!stamp.exists) return GetSource().AreaSquareMetres(path);
  Entry& entry = EntryFor(path, stamp);
  // Count and area share one entry but are fetched separately; a changed stamp discards both.
  if (entry.area < 0.0) entry.area = GetSource().AreaSquareMetres(path);
  return entry.area;
}
