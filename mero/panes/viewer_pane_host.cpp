/*
 * Supplies the shared fallback host, built on first use.
 */
#include "mero/panes/viewer_pane_host.h"

IViewerPaneHost::~IViewerPaneHost() = default;

IViewerPaneHost& StandInViewerPaneHost() {
  static IViewerPaneHost standIn;
  return standIn;
}
