// The picture of a document file entry in the project tree: thirteen
// rules, the first that holds wins (marked for deletion, to be checked,
// marked, file missing, sequel pages, word-processor file, PDF,
// spreadsheet, web page, a TIFF with several images, then the page size
// from the area: small, about A4, larger).
//
// The page count and the area of a file come from the conversion library
// (IDocumentPageSource; the program installs the loader of the library with
// SetDocumentImageLibrary). CDocumentPageCache keeps both per file, keyed
// by the file's size and modification time, so that the pictures of a
// folder shown again read no file at all; a file that changed is asked
// again.
#pragma once

#include "mero/documents/file_name_key.h"

#include <QString>

#include <QHash>
#include <cstdint>

class ImageLibraryLoader;

enum class DocumentIcon : int {
  kLoeschen,       // 1274: page with a red cross
  kPruefen,        // 1273: page with a red question mark
  kMarkiert,       // 1167: arrow pointing at a grey page
  kFehlt,          // 1255: page with a red exclamation mark
  kFolgeseiten,    // 1249: page with a paper clip
  kDoc,            // 1324: word-processor document
  kPdf,            // 1325: PDF document
  kXls,            // 1326: spreadsheet
  kHtml,           // 1358: web page
  kMehrereBilder,  // 1400: stacked pages
  kKlein,          // 1310: small page
  kStandard,       // 1164: portrait page (about A4)
  kGross,          // 1311: sheet larger than A4
};
inline constexpr int kDocumentIconCount = 13;

// What the rules look at. pageCount and area are asked only when a rule
// needs them (through the callbacks of ChooseDocumentIcon).
struct CDocumentIconFacts {
  bool loeschen = false;
  bool nochMalPruefen = false;
  bool markiert = false;
  bool fileExists = false;
  bool hasSequelPages = false;
  QString dateiname;  // the entry's "Dateiname"
  double flaeche = 0.0;
};

// Whether the upper-cased name holds the extension after its first
// character (".DOC" at the very start does not count).
bool DocumentNameHasExtension(const QString& upperName, const char* extension);

// The rules. pageCount(): images in the file (asked for a ".TIF" name
// only); measureArea(): the page area, asked before the size rules for a
// ".TIF" name, or a ".JPG" name while the area is 0.0; the measured area
// replaces facts.flaeche (and the caller stores it).
template <class PageCount, class MeasureArea>
DocumentIcon ChooseDocumentIcon(CDocumentIconFacts& facts, PageCount pageCount,
                                MeasureArea measureArea) {
  if (facts.loeschen) return DocumentIcon::kLoeschen;
  if (facts.nochMalPruefen) return DocumentIcon::kPruefen;
  if (facts.markiert) return DocumentIcon::kMarkiert;
  if (!facts.fileExists) return DocumentIcon::kFehlt;
  if (facts.hasSequelPages) return DocumentIcon::kFolgeseiten;
  const QString upper = FileNameKey(facts.dateiname);
  if (DocumentNameHasExtension(upper, ".DOC")) return DocumentIcon::kDoc;
  if (DocumentNameHasExtension(upper, ".PDF")) return DocumentIcon::kPdf;
  if (DocumentNameHasExtension(upper, ".XLS")) return DocumentIcon::kXls;
  if (DocumentNameHasExtension(upper, ".HTML")) return DocumentIcon::kHtml;
  const bool tif = DocumentNameHasExtension(upper, ".TIF");
  if (tif && pageCount() > 1) return DocumentIcon::kMehrereBilder;
  if (tif || (upper.contains(QLatin1String(".JPG")) && facts.flaeche == 0.0))
    facts.flaeche = measureArea();
  if (facts.flaeche < 0.06) return DocumentIcon::kKlein;
  if (facts.flaeche <= 0.075) return DocumentIcon::kStandard;
  return DocumentIcon::kGross;
}

// The positions of the thirteen pictures in the tree image list, set when
// the application builds the list (in the order of DocumentIcon). Until
// then every rule shows the class's own position.
void SetDocumentIconImages(const int (&positions)[kDocumentIconCount]);
int DocumentIconImage(DocumentIcon icon, int fallback);

// Where page counts and areas come from.
class IDocumentPageSource {
 public:
  virtual ~IDocumentPageSource();
  // The number of images or pages in the file.
  virtual int ImageCount(const QString& path) = 0;
  // The page area in square metres (no A4 minimum, 200 dpi without a
  // resolution in the file).
  virtual double AreaSquareMetres(const QString& path) = 0;
};

// The loader of the conversion library the documents use (not owned; null:
// none, a page counts 1 and has no area): the page cache's. The main frame
// sets it.
void SetDocumentImageLibrary(const ImageLibraryLoader* loader);
const ImageLibraryLoader* GetDocumentImageLibrary();
// The page source of the icons, the page cache's: the one set, else the
// conversion library's. SetDocumentPageSource(nullptr) goes back to the
// library.
void SetDocumentPageSource(IDocumentPageSource* source);
IDocumentPageSource& GetDocumentPageSource();

// Page count and area of files, each asked of the page source once per
// version of the file (its size and modification time). The cache holds
// what it asks: the page source set, else the conversion library set (a
// change of either forgets what was asked).
class CDocumentPageCache {
 public:
  static CDocumentPageCache& Instance();

  // Neither is owned; null: none.
  void SetLibrary(const ImageLibraryLoader* loader);
  const ImageLibraryLoader* GetLibrary() const { return m_library.m_pLibrary; }
  void SetSource(IDocumentPageSource* source);
  IDocumentPageSource& GetSource() { return m_pSource ? *m_pSource : m_library; }

  // The file's size and modification time; exists is false (and nothing
  // is remembered) when the path names nothing.
  struct Stamp {
    bool exists = false;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
  };
  static Stamp StampOf(const QString& path);

  int ImageCount(const QString& path, const Stamp& stamp);
  double AreaSquareMetres(const QString& path, const Stamp& stamp);
  void Clear() { m_files.clear(); }
  size_t GetSize() const { return m_files.size(); }

 private:
  struct Entry {
    Stamp stamp;
    int imageCount = -1;  // -1: not asked yet
    double area = -1.0;   // below 0: not asked yet
  };
  // The conversion library: ZEVFileImageCount and ZEVRasterSizeQM.
  class CLibraryPageSource : public IDocumentPageSource {
   public:
    int ImageCount(const QString& path) override;
    double AreaSquareMetres(const QString& path) override;
    const ImageLibraryLoader* m_pLibrary = nullptr;
  };
  Entry& EntryFor(const QString& path, const Stamp& stamp);
  QHash<QString, Entry> m_files;
  CLibraryPageSource m_library;
  IDocumentPageSource* m_pSource = nullptr;
};
