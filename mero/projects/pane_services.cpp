#include "mero/projects/pane_services.h"

IPaneServices::~IPaneServices() = default;

namespace {
IPaneServices g_standInPanes;
IPaneServices* g_pPanes = nullptr;
}  // namespace

void SetPaneServices(IPaneServices* services) {
  g_pPanes = services;
}

IPaneServices& GetPaneServices() {
  return g_pPanes ? *g_pPanes : g_standInPanes;
}

void AddFolderListRow(const QString& first, const QString& second, CTreeEntry* entry) {
  GetPaneServices().AddFolderListRow(first, second, entry);
}

void jbAktualisieren::Execute() {
  IPaneServices& panes = GetPaneServices();
  panes.FillCalendarDays();
  panes.RefreshCalendar();
  panes.RefillTemplates();
}

void ShowCaptionText(const QString& text) {
  GetPaneServices().ShowCaptionText(text);
}
