#include "mero/shell/shell_panes.h"

#include "mero/documents/document_passes.h"
#include "mero/framework/tree_entry.h"
#include "mero/panes/raster_view_host.h"
#include "mero/projects/pane_services.h"
#include "mero/shell/main_frame.h"

#include <QTreeWidget>

namespace {

IShellPanes g_standInPanes;
IShellPanes* g_pPanes = nullptr;

// The list the frame's index pane shows until the pane of its own comes.
QTreeWidget* FrameIndexList() {
  CMainFrame* frame = GetMainFrame();
  return frame ? qobject_cast<QTreeWidget*>(frame->GetPaneContent(CMainFrame::kIndex)) : nullptr;
}

}  // namespace

IShellPanes::~IShellPanes() = default;

bool IShellPanes::IsPaneVisible(int paneId) const {
  CMainFrame* frame = GetMainFrame();
  return frame && frame->IsPaneVisible(paneId);
}

IZevActiveFormX* IShellPanes::GetViewerControl() const {
  return GetRasterViewControl();
}

void IShellPanes::ClearIndex() {
  if (QTreeWidget* list = FrameIndexList()) list->clear();
}

void IShellPanes::RebuildIndex(CTreeEntry* entry) {
  if (!entry) return;
  CIndexTermMap terms;
  CKeywordIndexRequest request;
  request.SetTerms(&terms);
  entry->HandleRequest(&request);
  QTreeWidget* list = FrameIndexList();
  if (!list) return;
  for (auto it = terms.cbegin(); it != terms.cend(); ++it)
    new QTreeWidgetItem(list, QStringList{it.key()});
}

void IShellPanes::FillCalendarDays() {
  GetPaneServices().FillCalendarDays();
}

void IShellPanes::RefreshCalendar() {
  GetPaneServices().RefreshCalendar();
}

void IShellPanes::RefillTemplatesList() {
  GetPaneServices().RefillTemplates();
}

void SetShellPanes(IShellPanes* panes) {
  g_pPanes = panes;
}

IShellPanes& GetShellPanes() {
  return g_pPanes ? *g_pPanes : g_standInPanes;
}
