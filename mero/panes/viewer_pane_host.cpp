#include "mero/panes/viewer_pane_host.h"

namespace {
IViewerPaneHost* g_pViewerPaneHost = nullptr;
}  // namespace

IViewerPaneHost::~IViewerPaneHost() = default;

void SetViewerPaneHost(IViewerPaneHost* host) {
  g_pViewerPaneHost = host;
}

IViewerPaneHost& GetViewerPaneHost() {
  static IViewerPaneHost standIn;
  return g_pViewerPaneHost ? *g_pViewerPaneHost : standIn;
}
