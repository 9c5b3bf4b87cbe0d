/*
 * Binds twelve functions of a shared library at run time and wraps them in calls that take Qt
 * strings. The constructor loads the library and fills m_exports from kExportNames. Afterwards
 * each wrapper asks HasExport for its slot, answers a fixed fallback when the slot is empty, and
 * otherwise casts the pointer to the matching signature and calls it. The destructor gives the
 * module back, so the bound pointers are good for the lifetime of the object and no longer.
 */
#include "mero/services/image_library_loader.h"

#include "mero/services/error_window.h"
#include "mero/services/path_utils.h"
#include "platform/mfc/exception.h"
#include "platform/win/module.h"

namespace {

using FileToDib = int (*)(const char*, const char*, HGLOBAL*);
using FileToClipboard = int (*)(const char*, const char*);
using DibToFile = int (*)(const char*, const char*, const char*, HGLOBAL);
using ClipboardToFile = int (*)(const char*, const char*, const char*);
using RasterSizeQm = double (*)(const char*, bool, int);
using FilterHdibGray = int (*)(HGLOBAL, const char*);
using DibIsGray = int (*)(HGLOBAL);
using DibBitCount = int (*)(HGLOBAL);
using FileImageCount = int (*)(const char*);
using PdfInit = int (*)(const char*);
using PdfAdd = int (*)(const char*, const char*);
using PdfDone = int (*)();

}  // namespace

const char* const ImageLibraryLoader::kLibraryName = "libzevv.so";
// The position of a name is its slot in m_exports, so this list and the enum ExportIndex must keep
// the same order. kRasterSizeQm is 4 and finds "ZEVRasterSizeQM" at index 4. A swapped pair would
// still compile but call an export through the wrong signature.
const char* const ImageLibraryLoader::kExportNames[kExportCount] = {
    "ZEVFileToDIB",      "ZEVFileToClipboard", "ZEVDIBToFile", "ZEVClipboardToFile",
    "ZEVRasterSizeQM",   "ZEVFilterHDIBGray",  "ZEVDIBIsGray", "ZEVDIBBitCount",
    "ZEVFileImageCount", "ZEV_PDF_Init",       "ZEV_PDF_Add",  "ZEV_PDF_Done"};

ImageLibraryLoader::ImageLibraryLoader(const QString& programFolder) {
  // An empty folder stands for "/", so that nothing is looked up in the
  // current folder or along a search path.
  m_strPath = JoinPath(programFolder.isEmpty() ? QStringLiteral("/") : programFolder,
                       QString::fromLatin1(kLibraryName));
  // The path is stored before the load is tried, because the message for a failed load quotes it.
  m_hModule = LoadLibrary(m_strPath.toStdString());
  if (!m_hModule) {
    ReportError(QString(), MissingMessage(m_strPath), TRUE);
    // A throwing constructor gets no destructor call. Nothing is left behind, since the module
    // handle is still null here.
    throw CUserException();
  }
  // A name that is not found leaves a null pointer in its slot. The loop goes on, so one absent
  // export does not disable the others.
  for (int i = 0; i < kExportCount; ++i)
    m_exports[i] = reinterpret_cast<void*>(GetProcAddress(m_hModule, kExportNames[i]));
}

ImageLibraryLoader::~ImageLibraryLoader() {
  if (m_hModule) FreeLibrary(m_hModule);
}

QString ImageLibraryLoader::MissingMessage(const QString& path) {
  return QStringLiteral("Die Datei ") + path +
         QStringLiteral(" nicht gefunden. Eine Neuinstallation behebt das Problem.");
}

// Checks the range before reading the array, so -1 or 12 answers false. The wrappers rely on this
// test before they call through Bound, which checks nothing itself.
bool ImageLibraryLoader::HasExport(int index) const {
  return index >= 0 && index < kExportCount && m_exports[index] != nullptr;
}

// The UTF-8 copy made by toUtf8() lives until the end of the full expression, so its pointer is
// valid during the call but not after it. The other wrappers pass their strings in the same way.
int ImageLibraryLoader::ZEVFileToDIB(const QString& file, const char* access,
                                     HGLOBAL* image) const {
  if (!HasExport(kFileToDib)) return 0;
  return Bound<FileToDib>(kFileToDib)(file.toUtf8().constData(), access, image);
}

int ImageLibraryLoader::ZEVFileToClipboard(const QString& file, const char* access) const {
  if (!HasExport(kFileToClipboard)) return 0;
  return Bound<FileToClipboard>(kFileToClipboard)(file.toUtf8().constData(), access);
}

int ImageLibraryLoader::ZEVDIBToFile(const QString& file, const QString& compression,
                                     const char* access, HGLOBAL image) const {
  if (!HasExport(kDibToFile)) return 0;
  return Bound<DibToFile>(kDibToFile)(file.toUtf8().constData(), compression.toUtf8().constData(),
                                      access, image);
}

int ImageLibraryLoader::ZEVClipboardToFile(const QString& file, const QString& compression,
                                           const char* access) const {
  if (!HasExport(kClipboardToFile)) return 0;
  return Bound<ClipboardToFile>(kClipboardToFile)(file.toUtf8().constData(),
                                                  compression.toUtf8().constData(), access);
}

// The export takes a bool, so any nonzero minimum arrives as true.
double ImageLibraryLoader::ZEVRasterSizeQM(const QString& file, int minimum,
                                           int defaultResolution) const {
  if (!HasExport(kRasterSizeQm)) return 0.0;
  return Bound<RasterSizeQm>(kRasterSizeQm)(file.toUtf8().constData(), minimum != 0,
                                            defaultResolution);
}

int ImageLibraryLoader::ZEVFilterHDIBGray(HGLOBAL image, const QString& filter) const {
  if (!HasExport(kFilterHdibGray)) return 0;
  return Bound<FilterHdibGray>(kFilterHdibGray)(image, filter.toUtf8().constData());
}

int ImageLibraryLoader::ZEVDIBIsGray(HGLOBAL image) const {
  if (!HasExport(kDibIsGray)) return 0;
  return Bound<DibIsGray>(kDibIsGray)(image);
}

// The mask applies to every answer of the export: 24 stays 24, while -1 would come back as 255.
int ImageLibraryLoader::ZEVDIBBitCount(HGLOBAL image) const {
  if (!HasExport(kDibBitCount)) return 0;
  return Bound<DibBitCount>(kDibBitCount)(image) & 0xFF;
}

// The fallback is 1 and not 0, so without the export a file counts as having a single image.
int ImageLibraryLoader::ZEVFileImageCount(const QString& file) const {
  if (!HasExport(kFileImageCount)) return 1;
  return Bound<FileImageCount>(kFileImageCount)(file.toUtf8().constData());
}

int ImageLibraryLoader::ZEV_PDF_Init(const QString& file) const {
  if (!HasExport(kPdfInit)) return 0;
  return Bound<PdfInit>(kPdfInit)(file.toUtf8().constData());
}

int ImageLibraryLoader::ZEV_PDF_Add(const QString& file, const char* access) const {
  if (!HasExport(kPdfAdd)) return 0;
  return Bound<PdfAdd>(kPdfAdd)(file.toUtf8().constData(), access);
}

int ImageLibraryLoader::ZEV_PDF_Done() const {
  if (!HasExport(kPdfDone)) return 0;
  return Bound<PdfDone>(kPdfDone)();
}
