/*
 * Passes each pane request on to the main frame, its project panes or a pane helper, fetching the
 * frame or index pane at every call and skipping the work when the one it fetched is null.
 */
#include "mero/shell/shell_panes.h"

#include "mero/framework/tree_entry.h"
#include "mero/panes/index_pane.h"
#include "mero/panes/pane_fill.h"
#include "mero/panes/raster_view_host.h"
#include "mero/projects/pane_services.h"
#include "mero/shell/main_frame.h"

IShellPanes::~IShellPanes() = default;

bool IShellPanes::IsPaneVisible(int paneId) const {
  CMainFrame* frame = GetMainFrame();
  return frame && frame->IsPaneVisible(paneId);
}

IZevActiveFormX* IShellPanes::GetViewerControl() const {
  return GetRasterViewControl();
}

bool IShellPanes::HasIndexPane() const {
  return GetIndexPane() != nullptr;
}

void IShellPanes::ClearIndex() {
  if (CIndexBar* pane = GetIndexPane()) pane->ClearIndex();
}

void IShellPanes::RebuildIndex(CTreeEntry* entry) {
  CIndexBar* pane = GetIndexPane();
  // A null entry leaves the index as it stands; it does not clear it.
  if (entry && pane) pane->RebuildIndex(entry);
}

// The leading :: matters: the bare name would find this method again and recurse without end.
void IShellPanes::ShowCalendarToday() {
  ::ShowCalendarToday();
}

void IShellPanes::FillCalendarDays() {
  if (CMainFrame* frame = GetMainFrame()) frame->GetProjectPanes().FillCalendarDays();
}

void IShellPanes::RefreshCalendar() {
  if (CMainFrame* frame = GetMainFrame()) frame->GetProjectPanes().RefreshCalendar();
}

void IShellPanes::RefillTemplatesList() {
  if (CMainFrame* frame = GetMainFrame()) frame->GetProjectPanes().RefillTemplates();
}
