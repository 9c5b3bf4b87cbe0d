// The docking panes as the main frame's commands and the shell jobs reach
// them (IShellPanes; the frame answers its own, CMainFrame::GetShellPanes):
// the document-view pane with its raster view control,
// shown file and page; the index pane; the calendar; the templates list;
// the search pane's result list; the folder list pane. The stand-in works on what the main frame
// shows until the panes install their own: the control registered last, the frame's pane
// visibility, the index pane and the calendar's today row of the list
// panes, and the calendar and templates through the projects' pane
// services.
#pragma once

#include <QString>

class CTreeEntry;
class IZevActiveFormX;

class IShellPanes {
 public:
  virtual ~IShellPanes();

  // Whether the frame shows the pane (by its control number, CMainFrame::PaneId).
  virtual bool IsPaneVisible(int paneId) const;

  // --- The document-view pane ----------------------------------------------------
  // The raster view control (null when there is none).
  virtual IZevActiveFormX* GetViewerControl() const;
  // The full path of the shown file, the shown page (0-based) and the
  // number of pages of that file.
  virtual QString GetShownFile() const { return QString(); }
  virtual int GetShownPage() const { return 0; }
  virtual int GetPageCount() const { return 0; }
  // Shows the page of the file.
  virtual void OpenFile(const QString& /*path*/, int /*page*/) {}

  // --- The index pane ---------------------------------------------------------------
  virtual bool HasIndexPane() const;
  virtual void ClearIndex();
  // Files the entry's subtree under its keywords and lists one row per term.
  virtual void RebuildIndex(CTreeEntry* entry);

  // --- Calendar and templates ---------------------------------------------------------
  virtual void FillCalendarDays();
  virtual void RefreshCalendar();
  // Scrolls the calendar to today's row.
  virtual void ShowCalendarToday();
  virtual void RefillTemplatesList();

  // --- The search pane's result list ------------------------------------------------------
  // Moves the result list's selection one row down, as the down arrow does,
  // and answers the entry of the selected row; null when no row is
  // selected or the row carries no entry.
  virtual CTreeEntry* MoveToNextSearchResult() { return nullptr; }
};
