#include "mero/shell/mero_app.h"

#include "mero/framework/document.h"
#include "mero/framework/progress_popup.h"
#include "mero/framework/stored_version.h"
#include "mero/framework/system_clipboard.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/reports/report_classes.h"
#include "mero/services/edit_fields.h"
#include "mero/services/log_writer.h"
#include "mero/services/options.h"
#include "mero/services/options_dialog.h"
#include "mero/services/path_utils.h"
#include "mero/services/process_utils.h"
#include "mero/services/registry_key.h"
#include "mero/shell/desktop_file_type.h"
#include "mero/shell/first_start_defaults.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/tree_image_list.h"
#include "platform/mfc/exception.h"
#include "platform/registry/profile.h"
#include "platform/ui/application.h"
#include "platform/ui/prompt.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>

namespace {

CMeroApp* g_pApp = nullptr;

// The project file among the arguments: one that names an existing file or
// a ".qrf" file, or any argument that is no switch. An absolute path begins
// with "/" as a switch does, so the file test comes first.
QString ProjectFileArgument(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) continue;
    const QFileInfo info(argument);
    if (info.isFile() || argument.endsWith(QStringLiteral(".qrf"), Qt::CaseInsensitive)) {
      return info.absoluteFilePath();
    }
    if (!argument.startsWith(u'/') && !argument.startsWith(u'-')) return info.absoluteFilePath();
  }
  return QString();
}

}  // namespace

const QStringList& CMeroApp::RegisteredMessageNames() {
  static const QStringList names = {
      QStringLiteral("VANTOTREEFILEDELETE"),   QStringLiteral("VantoColapseItem"),
      QStringLiteral("VantoScrollLeft"),       QStringLiteral("VantoExpandItem"),
      QStringLiteral("VantoPostCreateWindow"), QStringLiteral("VantoUpdateDocument"),
      QStringLiteral("VantoPlusPressed")};
  return names;
}

CMeroApp::CMeroApp(QStringList arguments, QString programFolder)
    : m_arguments(std::move(arguments)), m_strProgramFolder(std::move(programFolder)) {
  if (m_strProgramFolder.isEmpty()) m_strProgramFolder = GetProgramFolderPath();
  if (!m_strProgramFolder.endsWith(u'/')) m_strProgramFolder += u'/';
  g_pApp = this;
}

CMeroApp::~CMeroApp() {
  if (!m_bExited) ExitInstance();
  if (g_pApp == this) g_pApp = nullptr;
}

CMeroApp* CMeroApp::Instance() {
  return g_pApp;
}

bool CMeroApp::InitInstance() {
  SetCommandLineArguments(m_arguments);
  g_nEditNotifyDelay = 3000;
  NOUPDATE = HasCommandLineSwitch(QStringLiteral("NOUPDATE")) ? TRUE : FALSE;
  SetLoggingEnabled(HasCommandLineSwitch(QStringLiteral("LOG")));
  if (IsLoggingEnabled()) DeleteLogFile();
  WriteLog(QStringLiteral("Start program"));
  // Qt's own dialogs (the file and folder pickers, their messages) speak
  // the program's German; without Qt's translations they stay English.
  ui::InstallQtTranslation(QStringLiteral("de"));

  // The framework's progress runs and the options' editing get their
  // windows.
  InstallProgressPopupFactory();
  InstallOptionsDialog(g_Options);
  // Copied entries reach other programs (their RTF and plain-text
  // summaries) as well as Mero's own paste.
  m_pClipboard = std::make_unique<CSystemEntryClipboard>();
  SetEntryClipboard(m_pClipboard.get());

  SetRegistryKey(kRegistryKey);
  SetProfileApplication(kProfileName);
  WriteProfileDefaults(m_strProgramFolder);
  m_recentFiles.ReadList();
  m_bRecentFilesLoaded = true;

  WriteClassesRootValue(QStringLiteral(".qrf"), QString(), QStringLiteral("qrfFile"));
  WriteClassesRootValue(QStringLiteral("qrfFile"), QString(),
                        QStringLiteral("Mero-Dokumentenmanagement-qrf-Projekt"));
  WriteClassesRootValue(QStringLiteral("qrfFile\\shell\\open\\command"), QString(),
                        GetModuleFilePath() + QStringLiteral(" \"%1\""));
  // The same type for the desktop, so that it opens projects with Mero.
  RegisterProjectFileTypeOnDesktop(GetModuleFilePath());
  // The raster program beside Mero is offered for raster files, so that a
  // document handed to the desktop can open in it.
  const QString rasterProgram = m_strProgramFolder + QStringLiteral("/zevraster");
  if (QFileInfo(rasterProgram).isExecutable()) RegisterRasterProgramOnDesktop(rasterProgram);

  static const bool registered = [] {
    RegisterProjectClasses();
    RegisterReportClasses();
    return true;
  }();
  (void)registered;
  for (const QString& name : RegisteredMessageNames()) ui::RegisterWindowMessage(name);
  // The pictures of the entry classes, shared by every project tree.
  BuildTreeImageList();

  try {
    m_pMainFrame = std::make_unique<CMainFrame>(m_strProgramFolder);
  } catch (const CUserException&) {
    // The frame told why it cannot be made (a missing conversion library):
    // the start ends without a window.
    return false;
  }
  m_pMainFrame->SetRecentFileList(&m_recentFiles);
  if (!m_pMainFrame->Create()) return false;
  m_pMainFrame->Router().SetApplication(this);
  // Progress popups without a parent of their own sit on the main window.
  CProgressPopup::SetMainWindow(m_pMainFrame.get());

  // A project named on the command line opens in place of the new
  // project of the start, which stays when the file does not open.
  // Without one, the projects open when the program was last closed open
  // again, in the same place.
  m_strCommandLineProject = ProjectFileArgument(m_arguments);
  QTimer::singleShot(0, m_pMainFrame.get(), [this] {
    if (!m_pMainFrame) return;
    if (m_strCommandLineProject.isEmpty())
      m_pMainFrame->ReopenProjects();
    else
      m_pMainFrame->OpenStartProject(m_strCommandLineProject);
  });
  m_pMainFrame->ShowMainWindow();
  ApplyPrinterSettings();
  return true;
}

int CMeroApp::ExitInstance() {
  if (m_bExited) return 0;
  m_bExited = true;
  if (m_pMainFrame) {
    if (CProgressPopup::GetMainWindow() == m_pMainFrame.get())
      CProgressPopup::SetMainWindow(nullptr);
    m_pMainFrame->DestroyFrame();
    m_pMainFrame.reset();
  }
  StorePrinterSettings();
  if (m_pClipboard) {
    if (&GetEntryClipboard() == m_pClipboard.get()) SetEntryClipboard(nullptr);
    m_pClipboard.reset();
  }
  WriteLog(QStringLiteral("Exit program"));
  if (m_bRecentFilesLoaded) m_recentFiles.WriteList();
  return 0;
}

void CMeroApp::ApplyPrinterSettings() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return;
  QPrinter printer(info);
  const int orientation =
      GetProfileInt("Printer", "dmOrientation",
                    printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1);
  printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setCopyCount(GetProfileInt("Printer", "dmCopies", printer.copyCount()));
}

void CMeroApp::StorePrinterSettings() {
  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return;
  QPrinter printer(info);
  WriteProfileInt("Printer", "dmOrientation",
                  printer.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1);
  WriteProfileInt("Printer", "dmCopies", printer.copyCount());
}
