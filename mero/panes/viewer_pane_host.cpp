#include "mero/panes/viewer_pane_host.h"

namespace {
IViewerPaneHost* g_pHost = nullptr;
}  // namespace

IViewerPaneHost::~IViewerPaneHost() = default;

void SetViewerPaneHost(IViewerPaneHost* host) {
  g_pHost = host;
}

IViewerPaneHost& GetViewerPaneHost() {
  static IViewerPaneHost standIn;
  return g_pHost ? *g_pHost : standIn;
}
