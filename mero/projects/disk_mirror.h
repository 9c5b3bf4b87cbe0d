// What the disk mirrors of document directories and folders share: one
// listing of a directory, the accepted file extensions of the option
// "Erweiterungen", a case-insensitive set of the names in a directory, the
// rule that says which files become document entries, and the making and
// filing of those entries.
#pragma once

#include "mero/framework/requests.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

class CDokumentendatei;
class CFolderListing;
class CObArray;
class CTreeEntry;

// Whether a folder path names a place on disk (an absolute path): a folder
// entry outside any document directory has only a relative one, and is
// neither scanned nor written.
bool IsDiskFolderPath(const QString& folder);

// The one read of a folder for its scan: the listing of the tree's
// expansion running for that folder, else the folder read into own. Null
// when the folder is no place on disk or cannot be read.
const CFolderListing* ListingForScan(const QString& folder, CFolderListing& own);

struct CDirectoryEntry {
  QString name;
  bool isFolder = false;
};

// The entries of the directory in the order of their names without regard
// to case (the order the folders keep from one opening to the next).
// Left out: "." and "..", names beginning with "." (hidden files, among
// them the temporary files of an unfinished safe write) and symbolic links
// to directories (a link cycle would otherwise mirror itself for ever).
// False, with nothing listed, when the directory cannot be read.
bool ListDirectory(const QString& folder, std::vector<CDirectoryEntry>& entries);

// The order of ListDirectory: the names without regard to case, then as
// they are (so that no two names of a directory stand level).
bool NameOrderLess(const QString& a, const QString& b);

// One entry of a listing that a scan looks at: its index in the listing
// (whose name it has), whether it is a sub-directory, and its name's bytes
// in the listing (NUL-terminated; valid while the listing is). A scan
// walks its entries in name order, which is not the order of the listing:
// the name at hand spares a look into the listing's table per entry.
struct CListedEntry {
  size_t index = 0;
  bool isFolder = false;
  // A file whose name ends in ".doc" in any case.
  bool isDocFile = false;
  std::uint32_t length = 0;
  const char* name = "";
};

// The name of the listing's entry as a text.
QString ListedName(const CFolderListing& listing, size_t index);
QString ListedName(const CListedEntry& entry);
// The same into a text of the caller's, whose characters are used again
// from one name to the next (no allocation while they suffice and no one
// else shares them).
void ListedNameInto(const CFolderListing& listing, size_t index, QString& name);
void ListedNameInto(const CListedEntry& entry, QString& name);

// What one scan of a mirror looks at, from a listing read already: the
// entries ListDirectory would give, in its order, of which only the
// sub-directories and, with known, the files whose upper-cased names known
// does not hold (a file with a document needs nothing). The names stay in
// the listing: texts are made of the entries a scan takes.
// Null known: the sub-directories alone. *asciiNames (when given) tells
// whether every name given is of ASCII characters alone.
std::vector<CListedEntry> EntriesToMirror(const CFolderListing& listing, const CFileNameMap* known,
                                          bool* asciiNames = nullptr);

// Whether two names of ASCII characters (of those many bytes) are the same
// without regard to case.
bool SameAsciiNameWithoutCase(const char* a, size_t lengthA, const char* b, size_t lengthB);

// The extensions of the option "Erweiterungen": its words (separated by
// blanks, line breaks, "," or ";"), upper-cased, each with a leading "."
// ("tif" and "*.tif" both mean ".TIF"). A file's extension is accepted
// when it equals one of them as a whole; a file without an extension is
// always accepted.
class CAcceptedExtensions {
 public:
  explicit CAcceptedExtensions(const QString& option);
  // Whether the extension (upper-cased already, as FileNameKey makes it)
  // is accepted.
  bool AcceptsUpperCased(const QString& extension) const;

 private:
  QSet<QString> m_extensions;
  // The extension last found accepted (the files of a folder mostly share
  // one): answered without a look into the set.
  mutable QString m_lastAccepted;
};

// The names of one directory listing, compared without regard to case
// (as the names of a Windows directory are).
class CFolderNames {
 public:
  CFolderNames() = default;
  explicit CFolderNames(const std::vector<CDirectoryEntry>& entries);
  // Lists the folder itself.
  static CFolderNames OfFolder(const QString& folder);
  // The names of the listing's entries as ListDirectory gives them, when
  // TakesFileAsDocument will ask for them for one of the files (a ".DOC"
  // file looks for its image); otherwise none, as none are asked for.
  static CFolderNames ForFiles(const CFolderListing& listing,
                               const std::vector<CListedEntry>& files);
  bool Contains(const QString& name) const;
  void Add(const QString& name);

 private:
  QSet<QString> m_names;
};

// Whether a file of a directory becomes a document entry, and with which
// "Dateiname" (the name as the disk has it) and title (the
// name without the extension). Skipped: names beginning with "~", the
// folder file "Ordner.inf", ".TXT"
// files (the recognised text of the image of the same name), extensions
// the option does not list, and ".DOC" files beside a ".tif" or ".jpg" of
// the same name.
// The title is a view of fileName's characters.
bool TakesFileAsDocument(const QString& fileName, const CAcceptedExtensions& accepted,
                         const CFolderNames& names, QString* documentFileName, QStringView* title);

// A new document entry for a file found on disk: attached to the parent's
// document, with its "Dateiname" and title, its new-entry hook run, parent
// and owner list (created when absent) set and flags 1. It is not in the
// list yet: InsertFoundDocuments puts the documents of one pass there.
CDokumentendatei* NewFoundDocument(CTreeEntry* parent, CObArray*& list, QStringView fileName,
                                   QStringView title);
// Appends the documents of one pass in the order they were found, or with
// atFront puts each first, so that they stand in reverse order before the
// older ones (as inserting them one by one at the front would).
void InsertFoundDocuments(CObArray*& list, const std::vector<CDokumentendatei*>& found,
                          bool atFront);

// Whether a document of the list (or a sequel page of one) has that file
// name, without regard to case (the documents' file-name lookup).
bool HasDocumentForFile(CObArray* documents, const QString& fileName);
