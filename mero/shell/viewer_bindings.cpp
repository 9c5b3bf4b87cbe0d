#include "mero/shell/viewer_bindings.h"

#include "mero/services/error_window.h"
#include "mero/services/path_utils.h"
#include "mero/services/process_utils.h"
#include "platform/ui/prompt.h"
#include "platform/win/module.h"

#include <QFileInfo>

namespace {

using FileToDib = int (*)(const char*, const char*, HGLOBAL*);
using DibToFile = int (*)(const char*, const char*, const char*, HGLOBAL);
using DibBitCount = int (*)(HGLOBAL);
using RasterSizeQm = double (*)(const char*, int, int);
using FileImageCount = int (*)(const char*);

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
};

ViewerControlFactory& ControlFactory() {
  static ViewerControlFactory factory;
  return factory;
}

TwainSessionFactory& SessionFactory() {
  static TwainSessionFactory factory;
  return factory;
}

std::function<void()>& ScriptHookInstaller() {
  static std::function<void()> installer;
  return installer;
}

// The file of the program folder; an empty folder stands for "/", so that
// nothing is looked up in the current folder or in PATH.
QString ProgramFile(const QString& programFolder, const QString& name) {
  return JoinPath(programFolder.isEmpty() ? QStringLiteral("/") : programFolder, name);
}

}  // namespace

const char* const ImageLibraryLoader::kLibraryName = "libzevv.so";
const char* const ImageLibraryLoader::kExportNames[kExportCount] = {
    "ZEVFileToDIB",       "ZEVFileToClipboard", "ZEVDIBToFile",
    "ZEVClipboardToFile", "ZEVRasterSizeQM",    "ZEVFilterHDIBGray",
    "ZEVDIBIsGray",       "ZEVDIBBitCount",     "ZEVFileImageCount"};

ImageLibraryLoader::ImageLibraryLoader(const QString& programFolder)
    : m_strPath(ProgramFile(programFolder, QString::fromLatin1(kLibraryName))) {
  m_hModule = QFileInfo::exists(m_strPath) ? LoadLibrary(m_strPath.toStdString()) : nullptr;
  if (!m_hModule) {
    // The program runs on without conversions; the user learns why once.
    ReportError(QString(), MissingMessage(m_strPath), TRUE);
    return;
  }
  for (int i = 0; i < kExportCount; ++i) {
    m_exports[i] = reinterpret_cast<void*>(GetProcAddress(m_hModule, kExportNames[i]));
  }
}

ImageLibraryLoader::~ImageLibraryLoader() {
  if (m_hModule) FreeLibrary(m_hModule);
}

QString ImageLibraryLoader::MissingMessage(const QString& path) {
  return QStringLiteral("Die Datei ") + path +
         QStringLiteral(" nicht gefunden. Eine Neuinstallation behebt das Problem.");
}

bool ImageLibraryLoader::HasExport(int index) const {
  return index >= 0 && index < kExportCount && m_exports[index] != nullptr;
}

int ImageLibraryLoader::ZEVFileToDIB(const QString& file, const char* access,
                                     HGLOBAL* image) const {
  if (!HasExport(kFileToDib)) return -1;
  return reinterpret_cast<FileToDib>(m_exports[kFileToDib])(file.toUtf8().constData(), access,
                                                            image);
}

int ImageLibraryLoader::ZEVDIBToFile(const QString& file, const QString& compression,
                                     const char* access, HGLOBAL image) const {
  if (!HasExport(kDibToFile)) return -1;
  return reinterpret_cast<DibToFile>(m_exports[kDibToFile])(
      file.toUtf8().constData(), compression.toUtf8().constData(), access, image);
}

int ImageLibraryLoader::ZEVDIBBitCount(HGLOBAL image) const {
  if (!HasExport(kDibBitCount)) return 0;
  return reinterpret_cast<DibBitCount>(m_exports[kDibBitCount])(image);
}

double ImageLibraryLoader::ZEVRasterSizeQM(const QString& file, int minimum,
                                           int defaultResolution) const {
  if (!HasExport(kRasterSizeQm)) return 0.0;
  return reinterpret_cast<RasterSizeQm>(m_exports[kRasterSizeQm])(file.toUtf8().constData(),
                                                                  minimum, defaultResolution);
}

int ImageLibraryLoader::ZEVFileImageCount(const QString& file) const {
  if (!HasExport(kFileImageCount)) return 1;
  return reinterpret_cast<FileImageCount>(m_exports[kFileImageCount])(file.toUtf8().constData());
}

// --- Raster view control -------------------------------------------------------

const char* const kViewerControlLibrary = "ZevActiveFormProj1.so";

QString ViewerControlMissingMessage() {
  return QStringLiteral(
      "Unable to load Pixmiractrl. Please check file 'ZevActiveFormProj1.ocx' and restart the "
      "program.");
}

void SetViewerControlFactory(ViewerControlFactory factory) {
  ControlFactory() = std::move(factory);
}

QWidget* CreateViewerControl(QWidget* parent) {
  return ControlFactory() ? ControlFactory()(parent) : nullptr;
}

QWidget* CreateViewerControlWithRegistration(QWidget* parent, const QString& programFolder) {
  if (QWidget* control = CreateViewerControl(parent)) return control;
  const QString library = ProgramFile(programFolder, QString::fromLatin1(kViewerControlLibrary));
  const QString registrar = ProgramFile(programFolder, QStringLiteral("regsvr32"));
  if (QFileInfo::exists(library) && QFileInfo::exists(registrar)) {
    RunProgramAndWait({registrar, library}, programFolder);
    if (QWidget* control = CreateViewerControl(parent)) return control;
  }
  ui::MessageBox(ViewerControlMissingMessage(), ui::MB_OK | ui::MB_ICONERROR);
  return nullptr;
}

// --- Scanner ----------------------------------------------------------------------

ITwainSession::~ITwainSession() = default;

void SetTwainSessionFactory(TwainSessionFactory factory) {
  SessionFactory() = std::move(factory);
}

std::unique_ptr<ITwainSession> CreateTwainSession() {
  if (SessionFactory()) {
    if (auto session = SessionFactory()()) return session;
  }
  return std::make_unique<ITwainSession>();
}

// --- Script grammar ------------------------------------------------------------------

void LinkScriptExpressions() {}
void LinkScriptStatements() {}
void RegisterRasterStatements() {
  if (ScriptHookInstaller()) ScriptHookInstaller()();
}
void SetScriptHookInstaller(std::function<void()> installer) {
  ScriptHookInstaller() = std::move(installer);
}
