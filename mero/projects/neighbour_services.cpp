/*
 * Routes the project tree's calls to the installed panes, or to a do-nothing object while none are
 * installed, so callers need no null check. It also holds the state of a multi-page scan, whose
 * three values are reset together.
 */
#include "mero/projects/neighbour_services.h"

IPaneServices::~IPaneServices() = default;
IBericht::~IBericht() = default;

namespace {
IPaneServices g_standInPanes;
IPaneServices* g_pPanes = nullptr;
}  // namespace

// Only the pointer is kept, so it must be reset before the object dies.
void SetPaneServices(IPaneServices* services) {
  g_pPanes = services;
}

IPaneServices& GetPaneServices() {
  return g_pPanes ? *g_pPanes : g_standInPanes;
}

void AddFolderListRow(const QString& first, const QString& second, CTreeEntry* entry) {
  GetPaneServices().AddFolderListRow(first, second, entry);
}

BOOL g_bMultiPageScan = FALSE;
CTreeEntry* g_pMultiPageFirstDocument = nullptr;
int g_nMultiPageCount = 0;

void ClearMultiPageScanState() {
  g_bMultiPageScan = FALSE;
  g_pMultiPageFirstDocument = nullptr;
  g_nMultiPageCount = 0;
}

void jbAktualisieren::Execute() {
  IPaneServices& panes = GetPaneServices();
  panes.FillCalendarDays();
  panes.RefreshCalendar();
  panes.RefillTemplates();
}

IMPLEMENT_TREE_REQUEST(CFillReportRequest)
