// ImageLibraryLoader, the main frame's binding of the conversion library:
// it loads libzevv.so once, by absolute path from the program folder, looks
// its exports up by name (the nine conversions, and the three calls of the
// multi-page PDF that the bundles' mail writes) and offers one call per
// export. Mero does not link against the library.
#pragma once

#include <QString>

#include "platform/win/win_types.h"

class ImageLibraryLoader {
 public:
  // The library's file name in the program folder.
  static const char* const kLibraryName;
  static constexpr int kExportCount = 12;
  // In the order of the bound pointers.
  static const char* const kExportNames[kExportCount];
  enum ExportIndex {
    kFileToDib,
    kFileToClipboard,
    kDibToFile,
    kClipboardToFile,
    kRasterSizeQm,
    kFilterHdibGray,
    kDibIsGray,
    kDibBitCount,
    kFileImageCount,
    kPdfInit,
    kPdfAdd,
    kPdfDone,
  };

  // Loads the library from the program folder (never through a search
  // path) and binds the exports; a missing export stays unbound without a
  // message. When the library cannot be loaded, the broken installation is
  // reported (the error window with its countdown) and CUserException is
  // raised: the main frame is not made and the program ends.
  explicit ImageLibraryLoader(const QString& programFolder);
  ~ImageLibraryLoader();
  ImageLibraryLoader(const ImageLibraryLoader&) = delete;
  ImageLibraryLoader& operator=(const ImageLibraryLoader&) = delete;

  bool IsLoaded() const { return m_hModule != nullptr; }
  QString GetLibraryPath() const { return m_strPath; }
  bool HasExport(int index) const;
  // "Die Datei <path> nicht gefunden. Eine Neuinstallation behebt das Problem."
  static QString MissingMessage(const QString& path);

  // Each call forwards its arguments to the export. An unbound export is
  // not reached: ZEVFileToDIB answers 0 and leaves the handle alone,
  // ZEVFileImageCount 1, ZEVRasterSizeQM 0.0, every other call 0.
  int ZEVFileToDIB(const QString& file, const char* access, HGLOBAL* image) const;
  int ZEVFileToClipboard(const QString& file, const char* access) const;
  int ZEVDIBToFile(const QString& file, const QString& compression, const char* access,
                   HGLOBAL image) const;
  int ZEVClipboardToFile(const QString& file, const QString& compression, const char* access) const;
  double ZEVRasterSizeQM(const QString& file, int minimum, int defaultResolution) const;
  int ZEVFilterHDIBGray(HGLOBAL image, const QString& filter) const;
  int ZEVDIBIsGray(HGLOBAL image) const;
  // The low 8 bits of the export's answer.
  int ZEVDIBBitCount(HGLOBAL image) const;
  int ZEVFileImageCount(const QString& file) const;
  // The library's one open PDF: begun, one page per call (the first image
  // of the file), completed. Unbound, each answers 0.
  int ZEV_PDF_Init(const QString& file) const;
  int ZEV_PDF_Add(const QString& file, const char* access) const;
  int ZEV_PDF_Done() const;

 private:
  template <class F>
  F Bound(int index) const {
    return reinterpret_cast<F>(m_exports[index]);
  }

  HMODULE m_hModule = nullptr;
  QString m_strPath;
  void* m_exports[kExportCount] = {};
};
