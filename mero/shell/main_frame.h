// The main window: the menu bar, the toolbar "Standard", the caption bar,
// the nine docking panes and the tabbed area of the project windows. It
// owns the conversion-library loader and the scanner session, steps the
// deferred job list every 200 ms, paints the empty document area, sets up
// the data folder once after its creation, switches between the three
// looks and keeps the open projects (new, open, save, close with the
// question for changed projects).
#pragma once

#include "mero/framework/project_tree.h"
#include "mero/projects/scan_state.h"
#include "mero/services/dib.h"
#include "mero/shell/reader_addon.h"
#include "platform/ui/frame_window.h"
#include "resources/command_ids.h"

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CMainFrame;
class CMero_Dokument;
class CRecentFileList;
class CViewerPanes;
class IDocumentServices;
class IPaneServices;
class IShellPanes;
class ImageLibraryLoader;
class ITwainSession;
class QLabel;
class QTimer;
class QToolBar;

// --- The frame's pictures ---------------------------------------------------------
// Where the frame takes its bitmaps from: the program's bitmap resources,
// unless a loader is set (tests give pictures of their own). A null
// image means the picture is missing.
using FrameBitmapLoader = std::function<QImage(int id)>;
void SetFrameBitmapLoader(FrameBitmapLoader loader);
QImage LoadFrameBitmap(int id);
// The colour the frame's bitmaps mark their transparent pixels with.
constexpr QRgb kFrameTransparentColour = 0xFFFF00FF;  // RGB(255, 0, 255)
// The pictures of a strip laid side by side, each cell wide (the strip's
// height, at most cell's); a last cell that is not whole is left out. An
// image narrower than one cell is one picture.
std::vector<QImage> SplitImageStrip(const QImage& strip, QSize cell);

// The project window of one open project ("CDokumentFenster"). Closing it
// asks first whether a changed project is to be saved.
class CDokumentFenster : public CProjectWindow {
 public:
  CDokumentFenster(CMero_Dokument* document, CMainFrame* frame);
  CMero_Dokument* GetProject() const { return m_pDocument; }
  // The window's commands, guarded as the frame's (a framework exception
  // ends the command as not handled).
  bool HandleCommand(unsigned id) override;
  // The question was answered already (closing without asking again).
  void SetCloseConfirmed() { m_bCloseConfirmed = true; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  CMero_Dokument* m_pDocument;
  CMainFrame* m_pFrame;
  bool m_bCloseConfirmed = false;
};

class CMainFrame : public ui::CFrameWindow {
  Q_OBJECT
 public:
  // The panes by control number; the title string has the same number.
  enum PaneId : int {
    kKalender = 1406,
    kMeldungen = 1383,
    kDokumentenansicht = 1138,
    kVerzeichnisbaum = 1152,
    kPreview = 1382,
    kSuchfenster = 739,
    kOrdnerliste = 1212,
    kIndex = 1320,
    kVorlagen = 1347,
  };
  struct PaneInfo {
    int id;
    unsigned command;  // the pane switch of the "&Fenster" menu
    QSize size;        // default size
  };
  // In creation order.
  static const std::vector<PaneInfo>& Panes();

  // The three looks (their command numbers) and the caption bar's id.
  enum : int {
    kLookXp = ID_LAYOUT_XP_DESIGN,
    kLook2008 = ID_LAYOUT_2008_DESIGN,
    kLookDark = ID_LAYOUT_SCHWARZES_DESIGN,
    kCaptionBarId = ID_VIEW_CAPTIONBAR,
  };
  enum : int { kFrameResource = 150, kAcceleratorTable = 1 };
  // The bitmaps of the pane icon collection and of the caption bar, and
  // the logo of the empty document area.
  enum : int { kPaneImages = 1377, kCaptionBitmap = 1378, kLogo = 1402 };
  // The recent-file entries of the "&Datei" menu.
  enum : unsigned { kFirstRecentFile = ID_FILE_MRU_FILE1, kLastRecentFile = ID_FILE_MRU_FILE4 };
  // What the first entry shows, greyed, while the list is empty.
  static QString EmptyRecentFileText();
  static constexpr int kTimerInterval = 200;

  // Loads the conversion library (a missing one is reported; the program
  // runs on) and reads the look.
  explicit CMainFrame(const QString& programFolder);
  ~CMainFrame() override;

  // The window's creation; false when the frame cannot be made (start-up
  // ends then).
  bool Create();
  bool IsCreated() const { return m_bCreated; }
  // Shows the window as the workspace left it (its place and size, the
  // panes' sizes); the first start, which has no workspace yet, shows it
  // maximised, as the first-start "MainFrame"/"showCmd" says.
  void ShowMainWindow();
  // A first start's layout (nothing stored): the bottom row of panes and
  // the document view in it sized for reading a page.
  void SizeFreshPanes();

  // Run once after creation: the data folder "MERODATA" in the user's
  // documents folder is made when absent and filled from "MERODATA.zip" in
  // the program folder; then a new project is created.
  virtual void SetupDataFolder();
  QString GetDataFolder() const;

  void OnApplicationLook(int look);
  int GetLook() const { return m_nLook; }

  // --- Projects ------------------------------------------------------------------
  // The recent-file list the menu shows and opening and saving fill (the
  // application's; not owned; set before Create). Null: none is kept.
  void SetRecentFileList(CRecentFileList* list);
  CRecentFileList* GetRecentFileList() const { return m_pRecentFiles; }
  // Opens entry index of the list; a file that is gone is told and
  // dropped, as is one that does not open.
  CMero_Dokument* OpenRecentFile(int index);
  // Brings the menu entries in line with the list.
  void UpdateRecentFileMenu();

  CMero_Dokument* NewProject();
  // Null when the file cannot be opened (the user was told why). A project
  // already open is shown again. With remember, the file goes first in the
  // recent files (not so when the workspace opens its projects again).
  // The file is locked while the project is open; a file that another
  // program has open is named with its holder, and opens read-only when
  // the user wants it (nobody to ask: not opened).
  CMero_Dokument* OpenProject(const QString& path, bool remember = true);
  // Asks for the file first (save as, or a project without a file). False
  // when cancelled or writing failed. A read-only project is not saved
  // under its own name: the user is told why and offered another name. The
  // file saved to is locked first (refused while another program has it).
  bool SaveProject(CMero_Dokument* document, bool saveAs = false);
  // Closes the project; with ask, a changed project is offered for saving
  // first ("Änderungen in %s speichern?"); false when the user cancels.
  bool CloseProject(CMero_Dokument* document, bool ask = true);
  // Whether the file lies in a folder of one of the project's directories.
  static bool ProjectHoldsFile(CMero_Dokument* document, const QString& path);
  // The save question of a changed project: true when it may close. A
  // read-only project's question says why it can only be saved under
  // another name, and Yes asks for that name.
  bool QueryCloseProject(CMero_Dokument* document);
  // The title of a project's window: its file name, and " (schreibgeschützt)"
  // for a read-only project.
  static QString CaptionOf(const CMero_Dokument* document);
  // Every changed project is asked; true when all may close.
  bool SaveAllModified();
  // The projects open in the workspace (their files, in the order of their
  // tabs, and which one was shown) are kept with the workspace state when
  // the window closes; a start without a project on its command line opens
  // them again (files gone since are left out), the one shown last shown
  // again.
  void SaveOpenProjects() const;
  void ReopenProjects();
  // The project named on the command line, opened in place of the start's
  // untouched new project (which stays when the file does not open).
  CMero_Dokument* OpenStartProject(const QString& path);
  const std::vector<CMero_Dokument*>& Projects() const { return m_projects; }
  CMero_Dokument* ActiveProject() const;
  CDokumentFenster* WindowOf(const CMero_Dokument* document) const;
  // Every window open on the project, in the order of the workspace.
  std::vector<CDokumentFenster*> WindowsOf(const CMero_Dokument* document) const;
  // "&Neues &Fenster": another window on the active project (null without
  // one). The project closes with its last window.
  CDokumentFenster* NewWindow();

  // --- Parts for the other subsystems and for tests -------------------------------
  ImageLibraryLoader* GetImageLibrary() const { return m_pImageLibrary.get(); }
  ITwainSession* GetTwainSession() const { return m_pTwain.get(); }
  QWidget* GetPaneContent(int id) const;
  // The document-view, directory tree, preview and search panes.
  CViewerPanes* GetViewerPanes() const { return m_pViewerPanes.get(); }
  // The panes as the frame's commands reach them: those set here (a test's
  // fakes; null lets go of them), else the viewer panes' (the stand-in
  // before they are made).
  IShellPanes& GetShellPanes() const;
  void SetShellPanes(IShellPanes* panes) { m_pShellPanes = panes; }
  // The panes as the projects' entries reach them (calendar, templates,
  // folder list, caption bar): the list panes' once they are made, else a
  // stand-in that does nothing. Each project the frame makes or opens gets them.
  IPaneServices& GetProjectPanes() const;
  // The documents' services as the projects' entries reach them (the
  // viewer panes' with the folders' part). Each project the frame makes or
  // opens gets them.
  IDocumentServices& GetDocumentServices() const;
  QToolBar* GetCaptionBar() const { return m_pCaptionBar; }
  // The caption bar's text (today's date while none is set); the bar
  // shows today's date beside any text.
  QString GetCaptionText() const;
  void SetCaptionText(const QString& text);
  QTimer* GetJobTimer() const { return m_pTimer; }
  // The add-ons found at creation (released when the window goes).
  const CReaderAddOnList& GetAddOns() const { return m_addOns; }
  // The pane icon collection: the pictures of bitmap 1377, then those of
  // each pane's bitmap in creation order.
  const std::vector<QImage>& GetPaneImages() const { return m_paneImages; }
  // The caption bar's picture (null when bitmap 1378 is missing).
  QImage GetCaptionPicture() const { return m_captionPicture; }
  QImage GetLogo() const { return m_logo; }
  // The back-side mode lives with the scan state, where the folders that
  // name new scans read it.
  bool GetBackSideFlag() const { return g_bBackSideScan != FALSE; }
  void SetBackSideFlag(bool on) { g_bBackSideScan = on ? TRUE : FALSE; }

  // The menu and toolbar commands whose subsystem is not built yet: their
  // update greys them (the one list; an issue that builds a subsystem
  // takes its commands off it).
  static const std::vector<unsigned>& CommandsAwaitingTheirSubsystem();

  // Runs the post-create step on its registered command, and every command
  // inside the guard for the framework's exceptions: a handler that raises
  // one ends with the command not handled, and nothing is shown.
  bool HandleCommand(unsigned id) override;

  // The version line of the empty document area ("Mero Vers. [1.0.28]    19.5.2011").
  static QString VersionLine();
  // The frame's shut-down steps (tree width, timer, options, scanner),
  // run once when the window closes.
  void DestroyFrame();

 protected:
  bool CanCloseFrame() override;
  void OnActiveDocumentChanged(QMdiSubWindow* window) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  // The new projects nothing was done with (no file, no change), and
  // closing those of them that are still so.
  std::vector<CMero_Dokument*> UntouchedNewProjects() const;
  void CloseUntouchedProjects(const std::vector<CMero_Dokument*>& untouched);
  // How many windows each open project has.
  std::map<const CMero_Dokument*, int> m_windowCounts;
  void MapCommands();
  void SetUpToolbarPictures();
  // False when the document view cannot be made (no raster view control).
  bool CreatePanes();
  void LoadAddOns();
  void AddToRecentFiles(const QString& path);
  void PaintDocumentArea(QWidget* viewport);
  void UpdateTitle();
  // Keeps the project and opens its window.
  void ShowProject(CMero_Dokument* document);
  CDokumentFenster* AddProjectWindow(CMero_Dokument* document, const QString& title);
  void OnProjectWindowGone(CMero_Dokument* document);

  QString m_strProgramFolder;
  std::unique_ptr<ImageLibraryLoader> m_pImageLibrary;
  std::unique_ptr<ITwainSession> m_pTwain;
  std::unique_ptr<CViewerPanes> m_pViewerPanes;
  IShellPanes* m_pShellPanes = nullptr;
  IPaneServices* m_pProjectPanes = nullptr;
  std::vector<CMero_Dokument*> m_projects;
  std::vector<std::pair<int, QWidget*>> m_paneContents;
  QToolBar* m_pCaptionBar = nullptr;
  QLabel* m_pCaptionLabel = nullptr;
  QString m_strCaptionText;
  QTimer* m_pTimer = nullptr;
  CRecentFileList* m_pRecentFiles = nullptr;
  CReaderAddOnList m_addOns;
  std::vector<QImage> m_paneImages;
  QImage m_captionPicture;
  QImage m_logo;
  int m_nLook = kLookXp;
  int m_nNewCount = 0;
  bool m_bCreated = false;
  // Whether Create found a stored workspace.
  bool m_bWorkspaceRestored = false;
  bool m_bDataFolderDone = false;
  bool m_bDestroyed = false;
  // The last OpenProject did not open a project that another program has
  // open, as the user chose (or nobody could be asked).
  bool m_bOpenDeclined = false;
};

// The main frame of the running program (null while there is none).
CMainFrame* GetMainFrame();
