// The main frame's list panes (appointments, messages, folder list, index,
// templates) as the layers above the panes reach them: their creation by
// pane id, the real pane services of the project tree (calendar, templates,
// folder list, caption bar) and the panes' host (the new-name dialog), and
// the frame's commands that drive them: "&Terminkalender" refreshes the
// calendar when it shows the pane, "&Index" rebuilds the index when it
// shows its pane, "&Index erneuern" and "&Index erneuern für markierten
// Projektbaumeintrag".
#pragma once

class CMainFrame;
class QWidget;

// The created pane of the id (its window stands), or null for a pane that
// is not a list pane.
QWidget* CreateListPane(int paneId);

// Installs the pane services and the panes' host of the frame (once per
// frame; the frame's destruction takes them back).
void InstallListPaneServices(CMainFrame* frame);
void RemoveListPaneServices(CMainFrame* frame);

// Maps the list panes' commands on the frame (after its pane switches, so
// that these win).
void MapListPaneCommands(CMainFrame& frame);
