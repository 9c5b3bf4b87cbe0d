#include "mero/documents/document_file_lookup.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cstdint>

#include <sys/stat.h>
#include <time.h>

namespace {

struct CFolderListing {
  std::int64_t modified = -1;
  // When the listing was made (the same clock as the file times).
  std::int64_t listedAt = 0;
  QHash<QString, QString> byFoldedName;  // case-folded name -> name on disk
};

QHash<QString, CFolderListing>& Listings() {
  static QHash<QString, CFolderListing> listings;
  return listings;
}

bool StatPath(const QString& path, struct stat& st) {
  return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

std::int64_t ModifiedOf(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::int64_t NowNanoseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

QString FindDocumentFile(const QString& path) {
  struct stat st {};
  if (path.isEmpty() || StatPath(path, st)) return path;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash >= 0 ? path.left(slash + 1) : QStringLiteral("./");
  const QString name = path.mid(slash + 1);
  if (name.isEmpty() || !StatPath(folder, st) || !S_ISDIR(st.st_mode)) return path;
  CFolderListing& listing = Listings()[folder];
  const auto find = [&] {
    const auto it = listing.byFoldedName.constFind(name.toCaseFolded());
    return it == listing.byFoldedName.constEnd() ? QString() : it.value();
  };
  // A folder changed shortly before it was listed may have changed again
  // within the same tick of its time: a name missing from such a listing
  // is looked for anew.
  constexpr std::int64_t kTickMargin = 2'000'000'000;
  const bool current = listing.modified == ModifiedOf(st);
  const bool settled = current && listing.modified + kTickMargin < listing.listedAt;
  QString found = current ? find() : QString();
  if (found.isEmpty() && !settled) {
    listing.modified = ModifiedOf(st);
    listing.listedAt = NowNanoseconds();
    listing.byFoldedName.clear();
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : names) {
      QString& kept = listing.byFoldedName[entry.toCaseFolded()];
      // Of names that differ only in case the first in byte order.
      if (kept.isEmpty() || entry.toUtf8() < kept.toUtf8()) kept = entry;
    }
    found = find();
  }
  return found.isEmpty() ? path : folder + found;
}

void ForgetDocumentFolderListings() {
  Listings().clear();
}
