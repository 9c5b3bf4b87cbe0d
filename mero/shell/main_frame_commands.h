// The main menu's commands that work on the project tree, the raster view
// and the panes, with their update rules: the requests sent from the
// selected tree entry (unmark, verified, write the folder files, open for
// editing, open the folder, delete with the file, back to recognition), the
// index rebuild, the blank-page search, the purge of the documents marked
// for deletion (asked once, their files moved to the desktop's trash), the
// new parallel folder, the next keyword, the raster-view commands that a
// command script may replace ("On" + action + ".scr" in the script folder),
// page back and forward, the calendar and index switches, the window
// manager and the customisation window, help and the maker's web site. MapMainFrameCommands puts
// them on the frame's map; the command scripts run through ICommandScriptRunner.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class CMainFrame;
class IShellPanes;
class IZevActiveFormX;
class QWidget;

// --- Command scripts ------------------------------------------------------------

// Runs the command scripts of the script folder. The stand-in runs none
// and answers false, so the built-in action runs; the script language
// installs its own.
class ICommandScriptRunner {
 public:
  virtual ~ICommandScriptRunner();
  // Runs the script file (full path); false when it was not run.
  virtual bool RunScriptFile(const QString& /*path*/) { return false; }
};
// The installed runner (not owned); null puts the stand-in back.
void SetCommandScriptRunner(ICommandScriptRunner* runner);
ICommandScriptRunner& GetCommandScriptRunner();

// The script's path in the folder of the option "Scriptverzeichnis".
QString CommandScriptPath(const QString& fileName);
// When the script file exists it runs instead of the action; otherwise the
// action runs. True when the script ran.
bool RunScriptOrAction(const QString& scriptFile, const std::function<void()>& action);

// The raster-view commands of the "&Dokumentenansicht" menu and the script
// that replaces each; without the script the control's member runs
// (RasterViewCommands of mero/panes, through the control's wrapper).
struct CRasterViewScript {
  unsigned id;
  const char* script;
};
const std::vector<CRasterViewScript>& RasterViewScripts();

// --- The tree commands ----------------------------------------------------------------

// Clears the index pane and files the selected entry's project (wholeProject)
// or the selected entry's subtree under its keywords.
void RebuildKeywordIndex(IShellPanes& panes, bool wholeProject);
// Scores every page below the selected entry; a blank page is marked
// "Löschen". The progress popup "Suche" shows the totals.
void FindBlankPages();
// The documents below the selected entry that are marked "Löschen": after
// one question with their number, their files go to the desktop's trash and
// their entries are deleted (one that fails is reported and stays). Answers
// the number of documents removed.
int PurgeDocumentsMarkedForDeletion(QWidget* parent);
// The question of the purge for that number of documents.
QString PurgeQuestion(int count);
// A new folder beside the selected entry's folder; with the option
// "bei_parallelen_Ordner_Name_per_Dialog_erfassen" its name is asked first.
void NewParallelFolder(QWidget* parent);
// The search pane's next result is shown; its document's "Keywort" field
// gets the focus with the cursor at its end.
void CaptureNextKeyword(IShellPanes& panes);

// --- The document-view pane -------------------------------------------------------------

// Whether the shown file exists and has a page delta (-1 or +1) away.
bool CanTurnShownPage(const IShellPanes& panes, int delta);
// Shows that page, then runs "OnRaster.scr" when it exists.
void TurnShownPage(IShellPanes& panes, int delta);

// --- Help -------------------------------------------------------------------------------

// Opens the help file (the option "Hilfedatei") with the desktop's program;
// a missing file is told.
void OpenHelpFile(QWidget* parent);
// The maker's site ("Vanto mbH im Internet...").
QString MakersWebAddress();
void OpenMakersSite();

// Puts the commands above on the frame's map (before the entries that grey
// the commands still waiting for their subsystem).
void MapMainFrameCommands(CMainFrame& frame);
