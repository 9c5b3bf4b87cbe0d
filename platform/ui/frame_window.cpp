/*
 * Builds a main window around a tabbed document area and routes its menu, toolbar and accelerator
 * commands through one router. Panes are registered by number, and showing or hiding one goes
 * through the auto-hide object while it is collapsed, otherwise through the dock widget itself.
 * Saving and restoring the layout relies on the object names given to toolbars and panes, so these
 * must exist before the state is restored.
 */
#include "platform/ui/frame_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>

#include <algorithm>
#include <vector>

#include "platform/registry/profile.h"
#include "platform/ui/application.h"
#include "platform/ui/auto_hide_panes.h"
#include "platform/ui/resource_script.h"

namespace ui {

// The auto-hide object receives the document area, so m_pMdiArea must stay declared before
// m_pAutoHide: members are initialized in declaration order. The central widget is the auto-hide
// object's work area, not the document area directly.
CFrameWindow::CFrameWindow(QWidget* parent)
    : QMainWindow(parent),
      m_pMdiArea(new QMdiArea(this)),
      m_pAutoHide(new CAutoHidePanes(this, m_pMdiArea)) {
  m_router.SetFrame(this);
  m_pMdiArea->setViewMode(QMdiArea::TabbedView);
  m_pMdiArea->setTabsClosable(true);
  m_pMdiArea->setTabsMovable(true);
  m_pMdiArea->setDocumentMode(true);
  setCentralWidget(m_pAutoHide->WorkArea());
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks |
                 QMainWindow::AllowNestedDocks);
  // The virtual call is made when the signal arrives, so an override in a derived frame is
  // reached.
  connect(m_pMdiArea, &QMdiArea::subWindowActivated, this,
          [this](QMdiSubWindow* window) { OnActiveDocumentChanged(window); });
}

CFrameWindow::~CFrameWindow() {
  // The sub-windows go with the QWidget base, after this class is gone;
  // their activation signals must not reach it then.
  disconnect(m_pMdiArea, nullptr, this, nullptr);
  m_router.SetFrame(nullptr);
  // Another frame may have become the main window since, and its registration must stay.
  if (GetMainWindow() == this) SetMainWindow(nullptr);
}

void CFrameWindow::BecomeMainWindow() {
  SetMainWindow(this);
}

// A missing resource does not stop the loading: the remaining ones are still built, and the result
// only tells whether all were found.
bool CFrameWindow::LoadFrame(int menuId, const std::vector<int>& toolbarIds, int acceleratorId) {
  bool complete = true;
  if (menuId != 0) {
    if (const MenuTemplate* menu = FindMenuTemplate(menuId))
      BuildMenuBar(*menu, menuBar(), m_router);
    else
      complete = false;
  }
  for (int id : toolbarIds) {
    if (const ToolbarTemplate* toolbar = FindToolbarTemplate(id)) {
      QToolBar* bar = BuildToolBar(*toolbar, this, m_router);
      // saveState and restoreState of QMainWindow identify a toolbar by this name, so it has to
      // stay the same between runs: id 128 gives "Toolbar-128".
      bar->setObjectName(QStringLiteral("Toolbar-%1").arg(id));
      addToolBar(Qt::TopToolBarArea, bar);
    } else {
      complete = false;
    }
  }
  // Toolbar buttons follow their commands' state as the framework keeps
  // them: on idle (a button nobody handles stands greyed).
  if (!toolbarIds.empty()) {
    m_router.UpdateToolBars();
    m_router.StartIdleUpdates();
  }
  if (acceleratorId != 0) {
    if (const AcceleratorTable* table = FindAcceleratorTable(acceleratorId))
      InstallAccelerators(*table, this, m_router);
    else
      complete = false;
  }
  return complete;
}

QDockWidget* CFrameWindow::AddDockingPane(int id, const QString& title, QWidget* content,
                                          Qt::DockWidgetArea area) {
  // A second call with a known id returns the pane as it is; title, content and area are then
  // ignored, and the content is not reparented.
  if (QDockWidget* existing = FindPane(id)) return existing;
  auto* dock = new QDockWidget(title, this);
  dock->setObjectName(QStringLiteral("Pane-%1").arg(id));
  dock->setAllowedAreas(Qt::AllDockWidgetAreas);
  if (content != nullptr) dock->setWidget(content);
  m_pAutoHide->Enable(dock);
  addDockWidget(area, dock);
  m_panes[id] = dock;
  return dock;
}

QDockWidget* CFrameWindow::FindPane(int id) const {
  const auto it = m_panes.find(id);
  return it != m_panes.end() ? it->second : nullptr;
}

// For a collapsed pane the dock's own hidden flag is not asked; it counts as visible only while it
// is the one slid out. For others isHidden is used, so a pane not explicitly hidden counts as
// visible even before the frame is shown.
bool CFrameWindow::IsPaneVisible(int id) const {
  QDockWidget* pane = FindPane(id);
  if (pane != nullptr && m_pAutoHide->IsCollapsed(pane)) return m_pAutoHide->Shown() == pane;
  return pane != nullptr && !pane->isHidden();
}

void CFrameWindow::ShowPane(int id, bool visible) {
  QDockWidget* pane = FindPane(id);
  if (pane == nullptr) return;
  // A collapsed pane stays collapsed here and only slides out or in. Hiding it acts only if it is
  // the pane now slid out, so another pane's slide-out is left alone.
  if (m_pAutoHide->IsCollapsed(pane)) {
    if (visible)
      m_pAutoHide->SlideOut(pane, true);
    else if (m_pAutoHide->Shown() == pane)
      m_pAutoHide->SlideIn();
    return;
  }
  pane->setVisible(visible);
  // Brings the pane to the front when it shares its place with others as tabs.
  if (visible) pane->raise();
}

void CFrameWindow::TogglePane(int id) {
  ShowPane(id, !IsPaneVisible(id));
}

// The handlers hold a guarded pointer, which turns null when the bar is destroyed: the command
// then does nothing and its item is disabled. The raw pointer in m_barsWithItems is only compared,
// never followed.
void CFrameWindow::MapBarCommand(unsigned id, QWidget* bar) {
  if (bar == nullptr) return;
  m_barsWithItems.push_back(bar);
  QPointer<QWidget> guarded(bar);
  MapCommand(id, [guarded] {
    if (guarded) guarded->setVisible(guarded->isHidden());
  });
  MapUpdate(id, [guarded](CCmdUI& state) {
    state.Enable(guarded != nullptr);
    if (!guarded) return;
    state.SetCheck(guarded->isHidden() ? 0 : 1);
    // The ampersand makes the first letter the mnemonic: a bar titled "Standard" gives
    // "&Standard".
    state.SetText(u'&' + guarded->windowTitle());
  });
}

namespace {
constexpr char kToolbarListProperty[] = "ui_toolbar_list";
}  // namespace

// The search covers submenus too, and each item with the id gets its own list. The first filling
// happens at once, so the menu has its entries before it is first opened.
void CFrameWindow::SetToolbarListCommand(unsigned id) {
  for (QMenu* menu : menuBar()->findChildren<QMenu*>()) {
    for (QAction* action : menu->actions()) {
      if (CommandIdOf(action) != id) continue;
      // The placeholder itself is never shown; the list takes its place
      // each time the menu opens, so it follows the toolbars there are.
      action->setVisible(false);
      QPointer<QAction> placeholder(action);
      connect(menu, &QMenu::aboutToShow, this, [this, menu, placeholder] {
        if (placeholder) FillToolbarList(menu, placeholder);
      });
      FillToolbarList(menu, action);
    }
  }
}

QList<QAction*> CFrameWindow::ToolbarListActions() const {
  QList<QAction*> list;
  // Only direct children are taken, so a toolbar placed inside a pane's content does not appear in
  // the list.
  for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
    if (std::find(m_barsWithItems.begin(), m_barsWithItems.end(), bar) != m_barsWithItems.end())
      continue;
    list.append(bar->toggleViewAction());
  }
  return list;
}

// Entries of the last filling are recognized by their property and taken out first, so reopening
// does not keep outdated ones. removeAction only detaches them, since the actions belong to their
// toolbars. Inserting each before the placeholder keeps the order: A, then B, then the hidden
// item.
void CFrameWindow::FillToolbarList(QMenu* menu, QAction* placeholder) {
  for (QAction* action : menu->actions())
    if (action->property(kToolbarListProperty).toBool()) menu->removeAction(action);
  for (QAction* action : ToolbarListActions()) {
    action->setProperty(kToolbarListProperty, true);
    menu->insertAction(placeholder, action);
  }
}

QMdiSubWindow* CFrameWindow::AddDocumentWindow(QWidget* window, const QString& title) {
  QMdiSubWindow* sub = m_pMdiArea->addSubWindow(window);
  sub->setWindowTitle(title);
  // Closing the tab deletes the sub-window, so a caller that keeps the returned pointer must guard
  // it.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->showMaximized();
  m_pMdiArea->setActiveSubWindow(sub);
  return sub;
}

QMdiSubWindow* CFrameWindow::ActiveDocumentWindow() const {
  return m_pMdiArea->activeSubWindow();
}

namespace {

constexpr char kStateEntry[] = "WorkspaceState";
constexpr char kGeometryEntry[] = "WindowGeometry";
constexpr char kAutoHideEntry[] = "AutoHidePanes";

}  // namespace

// The three entries are written in turn, and the first failed write ends the chain with false.
bool CFrameWindow::SaveWorkspaceState(const QString& section) const {
  const QByteArray key = section.toUtf8();
  const QByteArray state = saveState();
  const QByteArray geometry = saveGeometry();
  const QByteArray collapsed = m_pAutoHide->State().toUtf8();
  return WriteProfileBinary(key.constData(), kStateEntry, state.constData(),
                            static_cast<size_t>(state.size())) &&
         WriteProfileBinary(key.constData(), kGeometryEntry, geometry.constData(),
                            static_cast<size_t>(geometry.size())) &&
         WriteProfileString(key.constData(), kAutoHideEntry, collapsed.constData());
}

bool CFrameWindow::RestoreWorkspaceState(const QString& section) {
  const QByteArray key = section.toUtf8();
  std::vector<BYTE> state;
  // Without a stored arrangement nothing else is read or applied. Missing geometry, by contrast,
  // is tolerated and the window keeps its size.
  if (!GetProfileBinary(key.constData(), kStateEntry, &state) || state.empty()) return false;
  std::vector<BYTE> geometry;
  if (GetProfileBinary(key.constData(), kGeometryEntry, &geometry) && !geometry.empty())
    restoreGeometry(QByteArray(reinterpret_cast<const char*>(geometry.data()),
                               static_cast<qsizetype>(geometry.size())));
  if (!restoreState(QByteArray(reinterpret_cast<const char*>(state.data()),
                               static_cast<qsizetype>(state.size()))))
    return false;
  // Collapsed panes are applied on top of the restored dock arrangement, and floating panes are
  // checked last, when their positions are final.
  m_pAutoHide->RestoreState(
      QString::fromStdString(GetProfileString(key.constData(), kAutoHideEntry, "")));
  KeepFloatingPanesInReach();
  return true;
}

void CFrameWindow::KeepFloatingPanesInReach() {
  // The menu bar's place on the screen, while the frame is shown.
  QRect menu;
  if (QWidget* bar = menuWidget(); bar && isVisible() && bar->isVisible())
    menu = QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
  for (QDockWidget* dock : findChildren<QDockWidget*>()) {
    if (!dock->isFloating()) continue;
    const QRect frame = dock->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    // screenAt gives null when the pane's center lies on no screen; the pane is then brought to
    // the frame's own screen.
    if (!screen) screen = this->screen();
    if (!screen) continue;
    const QRect room = screen->availableGeometry();
    // Wholly on the screen (its left and top edge at least) ...
    int x =
        std::clamp(frame.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width()));
    int y =
        std::clamp(frame.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height()));
    // ... and never over the menu bar: it goes below it.
    if (menu.isValid() && QRect(x, y, frame.width(), frame.height()).intersects(menu))
      y = menu.bottom() + 1;
    if (x != frame.x() || y != frame.y()) dock->move(x, y);
  }
}

bool CFrameWindow::CanCloseFrame() {
  return true;
}

void CFrameWindow::OnActiveDocumentChanged(QMdiSubWindow*) {}

// Ignoring the event is what keeps a Qt window open; the base handler is reached only after
// consent.
void CFrameWindow::closeEvent(QCloseEvent* event) {
  if (!CanCloseFrame()) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

}  // namespace ui
