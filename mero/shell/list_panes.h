// The main frame's list panes (appointments, messages, folder list, index,
// templates) as the layers above the panes reach them: their creation by
// pane id, the real pane services of the project tree (calendar, templates,
// folder list, caption bar) and the panes' host (the new-name dialog). The
// frame's commands reach them through the shell panes (shell_panes.h).
#pragma once

class CMainFrame;
class IPaneServices;
class QWidget;

// The created pane of the id (its window stands), or null for a pane that
// is not a list pane.
QWidget* CreateListPane(int paneId);

// Installs the pane services of the frame and hands its list panes their
// host (once per frame, after its panes are made; the frame's destruction
// takes them back). Answers the services, for the frame to hand its projects.
IPaneServices* InstallListPaneServices(CMainFrame* frame);
void RemoveListPaneServices(CMainFrame* frame);
