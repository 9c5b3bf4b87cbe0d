// The main window of a program over Qt: menu bar, toolbars and accelerators
// from the resource tables, one QDockWidget per docking pane, the document
// windows as tabbed sub-windows of a QMdiArea, the workspace state (window
// geometry and the arrangement of bars and panes) kept in the key store;
// the looks are looks.h's.
//
// The frame is the "frame" target of its command router; the active view
// and the document are set by whoever knows them (the document windows).
#pragma once

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <map>
#include <vector>

#include "platform/ui/commands.h"
#include "platform/ui/looks.h"

class QAction;
class QDockWidget;
class QMdiArea;
class QMenu;
class QMdiSubWindow;

namespace ui {

class CAutoHidePanes;

class CFrameWindow : public QMainWindow, public CCmdTarget, public ICommandWindow {
  Q_OBJECT
 public:
  explicit CFrameWindow(QWidget* parent = nullptr);
  ~CFrameWindow() override;

  CCommandRouter& Router() override { return m_router; }
  // Makes this frame the program's main window (SetMainWindow), whose
  // router the commands of windows outside any frame end at
  // (CommandRouterOf).
  void BecomeMainWindow();

  // Menu bar, toolbars and accelerators of the resource tables; false when
  // the menu (or a toolbar or the table) is missing. Ids of 0 are skipped.
  // The toolbars' buttons are updated on idle from then on.
  bool LoadFrame(int menuId, const std::vector<int>& toolbarIds = {}, int acceleratorId = 0);

  // Docking panes by their control number; the pane's object name
  // ("Pane-<id>") is what the saved state knows it by. The frame owns the
  // dock widget; content is reparented into it.
  QDockWidget* AddDockingPane(int id, const QString& title, QWidget* content,
                              Qt::DockWidgetArea area = Qt::BottomDockWidgetArea);
  QDockWidget* FindPane(int id) const;
  bool IsPaneVisible(int id) const;
  void ShowPane(int id, bool visible);
  // Shows a hidden pane and hides a shown one.
  void TogglePane(int id);
  // Auto-hide of the panes (every pane has the pin button; a collapsed
  // pane counts as shown while it is slid out, and showing it slides it
  // out).
  CAutoHidePanes& AutoHide() const { return *m_pAutoHide; }

  // A bar's own item, as the kit gives one for a bar's control number: the
  // command shows a hidden bar and hides a shown one; its update enables
  // it, checks it while the bar is shown and names it after the bar.
  void MapBarCommand(unsigned id, QWidget* bar);
  // The kit's toolbar list: wherever a menu of the frame holds the item
  // id, the menu shows one checkable item per toolbar of the frame in its
  // place (named after the toolbar; it shows and hides it). Toolbars that
  // have an item of their own (MapBarCommand) are left out. Call after
  // LoadFrame.
  void SetToolbarListCommand(unsigned id);
  // The items the list shows now, in order.
  QList<QAction*> ToolbarListActions() const;

  // The document windows: the frame's central tabbed area.
  QMdiArea* MdiArea() const { return m_pMdiArea; }
  QMdiSubWindow* AddDocumentWindow(QWidget* window, const QString& title);
  QMdiSubWindow* ActiveDocumentWindow() const;

  // The workspace state below the key store section (the application's
  // profile, e.g. "Settings"): window geometry and the arrangement of the
  // toolbars and panes, with the panes collapsed to the side bars. Restore answers false (and
  // changes nothing) when nothing is stored or the stored bytes do not fit this frame.
  bool SaveWorkspaceState(const QString& section) const;
  bool RestoreWorkspaceState(const QString& section);
  // A floating pane stands on a screen and never over the menu bar (a
  // stored place may lie there after the frame moved or the screens
  // changed); the restore calls it.
  void KeepFloatingPanesInReach();

 protected:
  // Asked before the frame closes (the close box, or close()); false keeps
  // it open. The default agrees.
  virtual bool CanCloseFrame();
  // A document window became active (null: none is).
  virtual void OnActiveDocumentChanged(QMdiSubWindow* window);
  void closeEvent(QCloseEvent* event) override;

 private:
  void FillToolbarList(QMenu* menu, QAction* placeholder);

  CCommandRouter m_router;
  QMdiArea* m_pMdiArea;
  CAutoHidePanes* m_pAutoHide;
  std::map<int, QDockWidget*> m_panes;
  // Bars that have an item of their own.
  std::vector<QWidget*> m_barsWithItems;
};

}  // namespace ui
