// The application object: the program's start (switches, key store and its
// first-start values, the project file type, the entry classes, the
// registered messages, the main frame, the command line, the printer
// settings) and its end (printer settings, the last log line).
#pragma once

#include "mero/shell/recent_files.h"
#include "platform/ui/commands.h"
#include "version.h"

#include <QString>
#include <QStringList>

#include <memory>

class CSystemEntryClipboard;

class CMainFrame;

class CMeroApp : public ui::CCmdTarget {
 public:
  // The registry key below HKEY_CURRENT_USER\Software and the program's name.
  static constexpr const char* kRegistryKey = mero_version::kRegistryKey;  // "Mero 1.9"
  static constexpr const char* kProfileName = "Mero";
  // The names of the program's registered commands, in registration order.
  static const QStringList& RegisteredMessageNames();

  // arguments: the command line without the program's path. programFolder:
  // where the program finds its pieces (empty: the program's own folder).
  explicit CMeroApp(QStringList arguments, QString programFolder = {});
  ~CMeroApp() override;
  CMeroApp(const CMeroApp&) = delete;
  CMeroApp& operator=(const CMeroApp&) = delete;

  // The whole start-up; false ends the program before its event loop (the
  // exit still runs).
  bool InitInstance();
  // The shut-down; answers the exit code.
  int ExitInstance();

  CMainFrame* GetMainFrame() const { return m_pMainFrame.get(); }
  // The program folder, with its trailing "/".
  QString GetProgramFolder() const { return m_strProgramFolder; }
  // The project file named on the command line (empty when none).
  QString GetCommandLineProject() const { return m_strCommandLineProject; }
  // The most recently used project files (read at start, written at exit).
  CRecentFileList& GetRecentFileList() { return m_recentFiles; }

  // The running application object (null when none).
  static CMeroApp* Instance();

 private:
  void ApplyPrinterSettings();
  void StorePrinterSettings();

  QStringList m_arguments;
  QString m_strProgramFolder;
  QString m_strCommandLineProject;
  std::unique_ptr<CMainFrame> m_pMainFrame;
  // Copies and pastes of entries go through the desktop's clipboard.
  std::unique_ptr<CSystemEntryClipboard> m_pClipboard;
  CRecentFileList m_recentFiles;
  // Only a list that was read is written back, so a start that ends early
  // does not empty the stored one.
  bool m_bRecentFilesLoaded = false;
  bool m_bExited = false;
};
