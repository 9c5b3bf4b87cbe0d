// What the main window needs of the subsystems that are built later: the
// conversion library, the raster view control, the scanner session and the
// script grammar. Each is a small interface with a stand-in that does
// nothing visible; the subsystems install their own at start-up.
#pragma once

#include "platform/win/win_types.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// --- Conversion library -------------------------------------------------------

// Loads the conversion library from the program folder and looks its nine
// exports up by name. A missing library is reported (the message of a
// broken installation) and the program runs on without it; a missing
// export is never called: its wrapper gives the failure result.
class ImageLibraryLoader {
 public:
  // The library's file name in the program folder.
  static const char* const kLibraryName;
  static constexpr int kExportCount = 9;
  static const char* const kExportNames[kExportCount];

  explicit ImageLibraryLoader(const QString& programFolder);
  ~ImageLibraryLoader();
  ImageLibraryLoader(const ImageLibraryLoader&) = delete;
  ImageLibraryLoader& operator=(const ImageLibraryLoader&) = delete;

  bool IsLoaded() const { return m_hModule != nullptr; }
  QString GetLibraryPath() const { return m_strPath; }
  bool HasExport(int index) const;
  // "Die Datei <path> nicht gefunden. Eine Neuinstallation behebt das Problem."
  static QString MissingMessage(const QString& path);

  int ZEVFileToDIB(const QString& file, const char* access, HGLOBAL* image) const;
  int ZEVDIBToFile(const QString& file, const QString& compression, const char* access,
                   HGLOBAL image) const;
  int ZEVDIBBitCount(HGLOBAL image) const;
  double ZEVRasterSizeQM(const QString& file, int minimum, int defaultResolution) const;
  int ZEVFileImageCount(const QString& file) const;

 private:
  HMODULE m_hModule = nullptr;
  QString m_strPath;
  void* m_exports[kExportCount] = {};
};

// --- Raster view control ----------------------------------------------------------

// Creates the raster view control as a child of the pane's widget; null
// when it cannot be created. The control's issue installs the real one;
// until then every creation fails.
using ViewerControlFactory = std::function<QWidget*(QWidget* parent)>;
void SetViewerControlFactory(ViewerControlFactory factory);
QWidget* CreateViewerControl(QWidget* parent);

// The control's library file in the program folder and the message shown
// when the control cannot be created even after registering it.
extern const char* const kViewerControlLibrary;
QString ViewerControlMissingMessage();

// Creates the control; when that fails and the control's library lies in
// the program folder, registers it with the program folder's "regsvr32",
// waits and tries once more. A second failure shows the message; the
// document view then stays empty and the program runs on. Null then.
QWidget* CreateViewerControlWithRegistration(QWidget* parent, const QString& programFolder);

// --- Scanner -------------------------------------------------------------------------

// The scanner session the main frame holds. The stand-in finds no source
// manager, so scanning is off.
class ITwainSession {
 public:
  virtual ~ITwainSession();
  virtual void Init(QWidget* /*frame*/) {}
  virtual bool IsDriverLoaded() const { return false; }
  virtual bool SelectSource() { return false; }
  virtual bool Acquire(int /*count*/) { return false; }
  virtual void Release() {}
};
// Makes the session of the main frame (the stand-in until one is set).
using TwainSessionFactory = std::function<std::unique_ptr<ITwainSession>()>;
void SetTwainSessionFactory(TwainSessionFactory factory);
std::unique_ptr<ITwainSession> CreateTwainSession();

// --- Script grammar ------------------------------------------------------------------

// The hooks of the script grammar that the main frame installs once.
void LinkScriptExpressions();
void LinkScriptStatements();
void RegisterRasterStatements();
// Installed by the script language; empty until then.
void SetScriptHookInstaller(std::function<void()> installer);
