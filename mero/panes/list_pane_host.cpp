/*
 * Finds the active view by going from the main window to its active child and that child's tree,
 * and supplies the shared host used by lists without their own.
 */
#include "mero/panes/list_pane_host.h"

#include "mero/framework/project_tree.h"
#include "platform/ui/application.h"
#include "platform/ui/frame_window.h"

IListPaneHost::~IListPaneHost() = default;

CView* IListPaneHost::ActiveView() {
  auto* frame = dynamic_cast<ui::CFrameWindow*>(ui::GetMainWindow());
  if (!frame) return nullptr;
  auto* child = dynamic_cast<CChildFrame*>(frame->ActiveDocumentWindow());
  if (!child) return nullptr;
  return child->GetTreeView();
}

IListPaneHost& StandInListPaneHost() {
  static IListPaneHost standIn;
  return standIn;
}
