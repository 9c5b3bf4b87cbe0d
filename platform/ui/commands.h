// Commands: ids, the chain of command targets that handles and updates
// them, and the menus, toolbars and accelerators that send them.
//
// A command goes along the chain active view, document, frame, application
// (CCommandRouter); the first target that handles it ends the trip. Before a
// menu shows, and on idle for toolbars, every item asks the chain for its
// state: the first target with an update handler for the id decides
// (enable, check, radio, text); with none, an item is enabled exactly when
// some target handles the command.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/ui/menu_template.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QTimer;
class QWidget;

namespace ui {

// A registered message or command name ("VantoUpdateDocument") as a
// process-wide id in 0xC000..0xFFFF: the same name (in any case) gives the
// same id for the whole run. 0 for an empty name or when the range is full.
unsigned RegisterWindowMessage(QStringView name);
// The name registered for an id; empty when none.
QString RegisteredMessageName(unsigned id);

// The state an update handler sets for one command.
class CCmdUI {
 public:
  explicit CCmdUI(unsigned id) : m_nID(id) {}
  void Enable(bool enabled = true) {
    m_bEnabled = enabled;
    m_bEnableSet = true;
  }
  // 0 unchecked, 1 checked, 2 indeterminate.
  void SetCheck(int check = 1) {
    m_nCheck = check;
    m_bRadio = false;
  }
  // A check shown as a radio mark.
  void SetRadio(bool on = true) {
    m_nCheck = on ? 1 : 0;
    m_bRadio = true;
  }
  void SetText(const QString& text) { m_text = text; }
  // The handler lets the next target decide after all.
  void ContinueRouting() { m_bContinue = true; }

  unsigned m_nID;
  bool m_bEnabled = false;
  bool m_bEnableSet = false;
  std::optional<int> m_nCheck;
  bool m_bRadio = false;
  std::optional<QString> m_text;
  bool m_bContinue = false;
};

// Something that handles commands. Its handlers stand in its map (the
// framework's message map): MapCommand / MapUpdate by id or range, where
// the newest entry for an id wins, so that a derived class's entries take
// the place of its base's. HandleCommand / UpdateCommand are overridden
// only to wrap the map (an exception guard) or to hand on to a routing of
// the target's own; commands themselves go onto the map.
class CCmdTarget {
 public:
  virtual ~CCmdTarget();

  // Runs the command's handler; false when the map has none for it.
  virtual bool HandleCommand(unsigned id);
  // Runs the update handler; false when the map has none for the id.
  virtual bool UpdateCommand(CCmdUI& state);
  // Whether HandleCommand would take the id (used to enable items that
  // have no update handler).
  virtual bool HasCommandHandler(unsigned id) const;

  void MapCommand(unsigned id, std::function<void()> handler);
  void MapCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler);
  void MapUpdate(unsigned id, std::function<void(CCmdUI&)> handler);
  void MapUpdateRange(unsigned first, unsigned last, std::function<void(CCmdUI&)> handler);

 private:
  struct Range {
    unsigned first;
    unsigned last;
    std::function<void(unsigned)> handler;
  };
  struct UpdateRange {
    unsigned first;
    unsigned last;
    std::function<void(CCmdUI&)> handler;
  };
  std::vector<Range> m_commands;
  std::vector<UpdateRange> m_updates;
};

// The chain of targets and the menus, toolbars and shortcuts it serves.
// Targets are not owned; a target removes itself (Set...(nullptr)) before
// it goes.
class CCommandRouter : public QObject {
  Q_OBJECT
 public:
  explicit CCommandRouter(QObject* parent = nullptr);
  ~CCommandRouter() override;

  void SetActiveView(CCmdTarget* target) { m_pView = target; }
  void SetDocument(CCmdTarget* target) { m_pDocument = target; }
  void SetFrame(CCmdTarget* target) { m_pFrame = target; }
  void SetApplication(CCmdTarget* target) { m_pApp = target; }
  CCmdTarget* GetActiveView() const { return m_pView; }
  CCmdTarget* GetDocument() const { return m_pDocument; }
  // View, document, frame, application: the ones that are set.
  std::vector<CCmdTarget*> Chain() const;

  // Routes the command; false when no target handled it.
  bool Execute(unsigned id);
  // The state of a command after the update pass along the chain.
  CCmdUI QueryState(unsigned id) const;
  // Whether items without any handler are greyed (the framework's default).
  void SetAutoDisable(bool on) { m_bAutoDisable = on; }

  // Applies the states to the actions that carry a command id.
  void UpdateAction(QAction* action) const;
  void UpdateMenu(QMenu* menu) const;  // with its sub-menus
  void UpdateToolBar(QToolBar* toolbar) const;
  // Updates the toolbars that this router built, now.
  void UpdateToolBars() const;
  // Updates them whenever the event loop has been idle for the interval.
  void StartIdleUpdates(int milliseconds = 250);
  void StopIdleUpdates();

  // An action that sends the id through this router when triggered. The
  // string resource of the id, when there is one, gives its status tip and
  // (after "\n") its tool tip.
  QAction* CreateAction(const QString& text, unsigned id, QObject* parent);
  // Adds a toolbar to the ones UpdateToolBars serves (BuildToolBar does).
  void AddToolBar(QToolBar* toolbar);

 private:
  CCmdTarget* m_pView = nullptr;
  CCmdTarget* m_pDocument = nullptr;
  CCmdTarget* m_pFrame = nullptr;
  CCmdTarget* m_pApp = nullptr;
  bool m_bAutoDisable = true;
  std::vector<QPointer<QToolBar>> m_toolbars;
  QTimer* m_pIdleTimer = nullptr;
};

// A window that holds the router of its commands (the frame window).
class ICommandWindow {
 public:
  virtual ~ICommandWindow();
  virtual CCommandRouter& Router() = 0;
};

// The router where the commands of a widget end that no dialog or page
// handled (SendCommandToOwner): that of the nearest window among the
// widget and its parents that holds one, else the program's main window's
// (application.h); null when neither holds one, and for null the main
// window's.
CCommandRouter* CommandRouterOf(const QWidget* widget);

// The command id an action sends; 0 for separators, sub-menus and actions
// made elsewhere.
unsigned CommandIdOf(const QAction* action);

// Fills the menu bar with the template's popups; their items send their
// ids through the router and are updated before each popup shows.
void BuildMenuBar(const MenuTemplate& menu, QMenuBar* bar, CCommandRouter& router);
// A popup of the given items (a context menu: the template's first popup's
// items), updated before it shows. Owned by parent (or the caller).
QMenu* BuildPopupMenu(const std::vector<MenuItemTemplate>& items, const QString& title,
                      QWidget* parent, CCommandRouter& router);
// A toolbar with one action per button (images cut from the template's
// bitmap strip when it has one); updated by UpdateToolBars and on idle.
QToolBar* BuildToolBar(const ToolbarTemplate& toolbar, QWidget* parent, CCommandRouter& router);
// Shortcuts of the table on the window (active while it or a child has the
// focus); each sends its id through the router when the command is
// enabled. Answers the number installed.
int InstallAccelerators(const AcceleratorTable& table, QWidget* window, CCommandRouter& router);

}  // namespace ui
