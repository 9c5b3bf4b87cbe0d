#include "mero/projects/pane_services.h"

#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"

IPaneServices::~IPaneServices() = default;
IPanesHolder::~IPanesHolder() = default;

IPaneServices& PaneServicesOf(const CTreeEntry* entry) {
  static IPaneServices standIn;
  const auto* holder =
      entry ? dynamic_cast<const IPanesHolder*>(entry->GetRootDocument()) : nullptr;
  return holder ? holder->GetPanes() : standIn;
}

void jbAktualisieren::Execute() {
  m_panes.FillCalendarDays();
  m_panes.RefreshCalendar();
  m_panes.RefillTemplates();
}
