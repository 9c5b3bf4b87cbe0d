/*
 * Carries numeric command ids from menus, toolbars and shortcuts to the handlers mapped on
 * targets, and carries enabled, checked and text state back the other way. The builders turn
 * templates into Qt widgets whose actions hold their id as a property; triggering one runs the
 * router, which offers the id to view, document, frame and application until one takes it. State
 * is pulled along the same chain: popups ask just before they show, toolbars on a timer. Apart
 * from this, a process-wide table hands out ids for registered names. The widgets hold the router
 * weakly, so they may outlive it.
 */
#include "platform/ui/commands.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <map>

#include "platform/ui/application.h"
#include "platform/ui/resource_script.h"

namespace ui {

// --- Registered names ------------------------------------------------------

namespace {

// Ids run from 0xC000 to 0xFFFF, which leaves room for 16384 names.
constexpr unsigned kFirstRegistered = 0xC000;
constexpr unsigned kLastRegistered = 0xFFFF;
// CreateAction writes this property and CommandIdOf reads it back; an action without it counts as
// having no command.
constexpr char kCommandProperty[] = "ui_command_id";

// The mutex guards both containers together. Names are only ever appended, so an id stays tied to
// its index for the life of the process.
struct Registry {
  QMutex mutex;
  std::map<QString, unsigned> ids;  // folded name -> id
  std::vector<QString> names;       // id - kFirstRegistered -> name as first given
};

// Allocated once and never deleted, so it can still be used while other static objects are being
// destroyed.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

// Names that differ only in case share one id, and the spelling given first is the one kept.
// Returns 0 for an empty name or when the range is used up.
unsigned RegisterWindowMessage(QStringView name) {
  if (name.isEmpty()) return 0;
  Registry& r = TheRegistry();
  QMutexLocker lock(&r.mutex);
  const QString key = name.toString().toCaseFolded();
  if (auto it = r.ids.find(key); it != r.ids.end()) return it->second;
  // The next free index becomes the id: with two names stored the third gets 0xC002. With 16384
  // stored the sum is 0x10000, which the next line turns into 0 before anything is added.
  const unsigned id = kFirstRegistered + static_cast<unsigned>(r.names.size());
  if (id > kLastRegistered) return 0;
  r.ids.emplace(key, id);
  r.names.push_back(name.toString());
  return id;
}

// The reverse lookup. An id outside the range, or one inside it not handed out yet, gives an empty
// string.
QString RegisteredMessageName(unsigned id) {
  if (id < kFirstRegistered || id > kLastRegistered) return {};
  Registry& r = TheRegistry();
  QMutexLocker lock(&r.mutex);
  const std::size_t index = id - kFirstRegistered;
  return index < r.names.size() ? r.names[index] : QString();
}

// --- Targets ---------------------------------------------------------------

CCmdTarget::~CCmdTarget() = default;

// The newest entry of a map comes first: a derived class maps its commands
// after its base did, and its entries take the place of the base's.
bool CCmdTarget::HandleCommand(unsigned id) {
  for (auto range = m_commands.rbegin(); range != m_commands.rend(); ++range) {
    if (id >= range->first && id <= range->last) {
      // A copy: the handler may change the map (or destroy the target).
      const std::function<void(unsigned)> handler = range->handler;
      // Nothing of this object is touched after the call, since the handler may have destroyed it.
      // The result says that a handler was found, not that it achieved anything.
      handler(id);
      return true;
    }
  }
  return false;
}

bool CCmdTarget::UpdateCommand(CCmdUI& state) {
  for (auto range = m_updates.rbegin(); range != m_updates.rend(); ++range) {
    if (state.m_nID >= range->first && state.m_nID <= range->last) {
      // Copied for the same reason as in HandleCommand: the handler may change the list it is
      // stored in.
      const std::function<void(CCmdUI&)> handler = range->handler;
      handler(state);
      return true;
    }
  }
  return false;
}

// Runs nothing and looks at command entries alone; QueryState uses it to decide whether a command
// without an update handler is enabled.
bool CCmdTarget::HasCommandHandler(unsigned id) const {
  for (const Range& range : m_commands)
    if (id >= range.first && id <= range.last) return true;
  return false;
}

void CCmdTarget::MapCommand(unsigned id, std::function<void()> handler) {
  // The id is dropped by a small wrapper, so single commands and ranges can share one list and one
  // search.
  m_commands.push_back({id, id, [h = std::move(handler)](unsigned) { h(); }});
}

void CCmdTarget::MapCommandRange(unsigned first, unsigned last,
                                 std::function<void(unsigned)> handler) {
  // Both ends belong to the range. If 100 to 199 is mapped first and 150 later, 150 goes to the
  // later entry and the rest still come here.
  m_commands.push_back({first, last, std::move(handler)});
}

void CCmdTarget::MapUpdate(unsigned id, std::function<void(CCmdUI&)> handler) {
  m_updates.push_back({id, id, std::move(handler)});
}

void CCmdTarget::MapUpdateRange(unsigned first, unsigned last,
                                std::function<void(CCmdUI&)> handler) {
  m_updates.push_back({first, last, std::move(handler)});
}

// --- Router ------------------------------------------------------------------

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent) {}

CCommandRouter::~CCommandRouter() = default;

// The order is the priority: the view is asked first, the application last. Unset roles are left
// out, and an object filling two roles appears once, at its earlier place, so it isn't asked
// twice. The pointers are plain ones and keep no target alive.
std::vector<CCmdTarget*> CCommandRouter::Chain() const {
  std::vector<CCmdTarget*> chain;
  for (CCmdTarget* t : {m_pView, m_pDocument, m_pFrame, m_pApp})
    if (t != nullptr && std::find(chain.begin(), chain.end(), t) == chain.end()) chain.push_back(t);
  return chain;
}

bool CCommandRouter::Execute(unsigned id) {
  // Zero means "no command", matching what CommandIdOf returns for an untagged action.
  if (id == 0) return false;
  // The chain is taken before the first handler runs: a handler may change
  // the active view, and the command must not reach a second target then.
  for (CCmdTarget* target : Chain())
    if (target->HandleCommand(id)) return true;
  return false;
}

// The first target whose update handler doesn't ask to continue settles the state. One state
// object travels the whole chain, so a check mark, text or enabled state set by a handler that
// passes the query on is kept unless a later one changes it.
CCmdUI CCommandRouter::QueryState(unsigned id) const {
  CCmdUI state(id);
  const std::vector<CCmdTarget*> chain = Chain();
  for (CCmdTarget* target : chain) {
    // Cleared before each target; otherwise a request to continue made by an earlier one would
    // still count for the next.
    state.m_bContinue = false;
    if (target->UpdateCommand(state) && !state.m_bContinue) {
      if (!state.m_bEnableSet) {
        // An update handler that leaves the enabled state alone keeps the
        // item enabled, as the framework's default.
        state.m_bEnabled = true;
        state.m_bEnableSet = true;
      }
      return state;
    }
  }
  state.m_bContinue = false;
  if (!state.m_bEnableSet) {
    // No update handler decided, so the command is enabled if a target could execute it. With no
    // handler at all it is greyed, unless automatic disabling is off.
    bool handled = false;
    for (CCmdTarget* target : chain) handled = handled || target->HasCommandHandler(id);
    state.m_bEnabled = handled || !m_bAutoDisable;
    state.m_bEnableSet = true;
  }
  return state;
}

void CCommandRouter::UpdateAction(QAction* action) const {
  const unsigned id = CommandIdOf(action);
  // Separators and actions not made by CreateAction end up here and keep their state.
  if (id == 0) return;
  const CCmdUI state = QueryState(id);
  action->setEnabled(state.m_bEnabled);
  if (state.m_nCheck.has_value()) {
    // A check mark shows only while the command is checked: an unchecked
    // command is a plain item, without an empty box beside it.
    const bool checked = *state.m_nCheck != 0;
    action->setCheckable(checked);
    action->setChecked(checked);
  }
  if (state.m_text.has_value()) action->setText(*state.m_text);
}

// Goes down into submenus too, because the builders connect only the outermost popup to this
// refresh. The action that opens a submenu is itself left unchanged.
void CCommandRouter::UpdateMenu(QMenu* menu) const {
  if (menu == nullptr) return;
  for (QAction* action : menu->actions()) {
    if (QMenu* sub = action->menu())
      UpdateMenu(sub);
    else
      UpdateAction(action);
  }
}

void CCommandRouter::UpdateToolBar(QToolBar* toolbar) const {
  if (toolbar == nullptr) return;
  for (QAction* action : toolbar->actions()) UpdateAction(action);
}

void CCommandRouter::UpdateToolBars() const {
  // Toolbars are held weakly: one that has been destroyed leaves a null entry, which is skipped.
  for (const QPointer<QToolBar>& toolbar : m_toolbars)
    if (toolbar) UpdateToolBar(toolbar);
}

void CCommandRouter::StartIdleUpdates(int milliseconds) {
  // The timer is made once and reused; calling again restarts it with the new interval.
  if (m_pIdleTimer == nullptr) {
    m_pIdleTimer = new QTimer(this);
    connect(m_pIdleTimer, &QTimer::timeout, this, [this] { UpdateToolBars(); });
  }
  m_pIdleTimer->start(milliseconds);
}

void CCommandRouter::StopIdleUpdates() {
  if (m_pIdleTimer != nullptr) m_pIdleTimer->stop();
}

QAction* CCommandRouter::CreateAction(const QString& text, unsigned id, QObject* parent) {
  auto* action = new QAction(text, parent);
  action->setProperty(kCommandProperty, id);
  // The string resource of a command's number is its prompt: the status
  // line text, then after a line break the tool tip.
  if (const std::optional<QString> prompt = FindResourceString(id)) {
    // "Open a file\nOpen" splits at 11 into the status text "Open a file" and the tool tip "Open".
    // Without a line break the whole text is the status text, and the tool tip stays Qt's default,
    // derived from the action's text.
    const qsizetype split = prompt->indexOf(u'\n');
    action->setStatusTip(split < 0 ? *prompt : prompt->left(split));
    if (split >= 0) action->setToolTip(prompt->mid(split + 1));
  }
  QPointer<CCommandRouter> router(this);
  // The router is the receiver, so the connection ends with it, while the action belongs to the
  // parent passed in.
  connect(action, &QAction::triggered, this, [router, id] {
    if (router) router->Execute(id);
  });
  return action;
}

void CCommandRouter::AddToolBar(QToolBar* toolbar) {
  m_toolbars.emplace_back(toolbar);
}

ICommandWindow::~ICommandWindow() = default;

// The search starts at the widget itself and goes up, so the nearest command window wins. A null
// widget, or one with no such ancestor, falls back to the main window; the result is null if that
// has no router either.
CCommandRouter* CommandRouterOf(const QWidget* widget) {
  // A pane floated off its frame is a window of its own whose parent is
  // still the frame.
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (auto* window = dynamic_cast<ICommandWindow*>(const_cast<QWidget*>(w)))
      return &window->Router();
  if (auto* main = dynamic_cast<ICommandWindow*>(GetMainWindow())) return &main->Router();
  return nullptr;
}

unsigned CommandIdOf(const QAction* action) {
  if (action == nullptr) return 0;
  const QVariant value = action->property(kCommandProperty);
  return value.isValid() ? value.toUInt() : 0;
}

// --- Builders ------------------------------------------------------------------

namespace {

void FillMenu(QMenu* menu, const std::vector<MenuItemTemplate>& items, CCommandRouter& router) {
  for (const MenuItemTemplate& item : items) {
    switch (item.kind) {
      case MenuItemTemplate::Kind::Separator:
        menu->addSeparator();
        break;
      case MenuItemTemplate::Kind::Popup: {
        QMenu* sub = menu->addMenu(item.text);
        FillMenu(sub, item.items, router);
        // UpdateMenu doesn't refresh this action, so a popup greyed by its template stays grey
        // until other code enables it.
        if (item.grayed) sub->menuAction()->setEnabled(false);
        break;
      }
      case MenuItemTemplate::Kind::Command: {
        QAction* action = router.CreateAction(item.text, item.id, menu);
        if (item.checked) {
          action->setCheckable(true);
          action->setChecked(true);
        }
        // Only a starting value: the next UpdateAction replaces it with the state the router
        // reports.
        if (item.grayed) action->setEnabled(false);
        menu->addAction(action);
        break;
      }
    }
  }
}

}  // namespace

void BuildMenuBar(const MenuTemplate& menu, QMenuBar* bar, CCommandRouter& router) {
  QPointer<CCommandRouter> guard(&router);
  for (const MenuItemTemplate& item : menu.items) {
    if (item.kind == MenuItemTemplate::Kind::Popup) {
      QMenu* popup = bar->addMenu(item.text);
      FillMenu(popup, item.items, router);
      // The popup is the context object, so the connection goes away with it; the guard covers the
      // router being destroyed first.
      QObject::connect(popup, &QMenu::aboutToShow, popup, [guard, popup] {
        if (guard) guard->UpdateMenu(popup);
      });
    } else if (item.kind == MenuItemTemplate::Kind::Command) {
      bar->addAction(router.CreateAction(item.text, item.id, bar));
    }
  }
}

QMenu* BuildPopupMenu(const std::vector<MenuItemTemplate>& items, const QString& title,
                      QWidget* parent, CCommandRouter& router) {
  auto* menu = new QMenu(title, parent);
  FillMenu(menu, items, router);
  QPointer<CCommandRouter> guard(&router);
  QObject::connect(menu, &QMenu::aboutToShow, menu, [guard, menu] {
    if (guard) guard->UpdateMenu(menu);
  });
  return menu;
}

QToolBar* BuildToolBar(const ToolbarTemplate& toolbar, QWidget* parent, CCommandRouter& router) {
  auto* bar = new QToolBar(toolbar.name, parent);
  // QMainWindow::saveState tells toolbars apart by object name, so one without a name gets one
  // from its id, such as Toolbar5 for id 5.
  bar->setObjectName(toolbar.name.isEmpty() ? QStringLiteral("Toolbar%1").arg(toolbar.id)
                                            : toolbar.name);
  QImage strip;
  if (!toolbar.bitmap.isEmpty()) strip = LoadBitmapResource(toolbar.bitmap);
  if (!strip.isNull()) bar->setIconSize(QSize(toolbar.buttonWidth, toolbar.buttonHeight));
  int position = 0;
  for (const ToolbarButtonTemplate& button : toolbar.buttons) {
    if (button.id == 0) {
      bar->addSeparator();
      continue;
    }
    // A button without an image index takes the one matching its place among the buttons.
    // Separators don't count, but buttons with an explicit index do: in A, separator, B, the
    // defaults are 0 and 1.
    const int image = button.image >= 0 ? button.image : position;
    ++position;
    QAction* action = router.CreateAction(button.text, button.id, bar);
    // Without a text of its own a button is named by its tool tip; a
    // button with neither shows its picture alone.
    if (button.text.isEmpty())
      action->setText(action->toolTip() == action->text() ? QString() : action->toolTip());
    const int left = image * toolbar.buttonWidth;
    // The picture must lie wholly inside the strip: image 3 at width 16 starts at 48 and needs a
    // strip at least 64 wide. Otherwise the button gets no icon.
    if (!strip.isNull() && left + toolbar.buttonWidth <= strip.width()) {
      action->setIcon(QIcon(
          QPixmap::fromImage(strip.copy(left, 0, toolbar.buttonWidth, toolbar.buttonHeight))));
    }
    // The button's own text takes precedence over a tool tip that CreateAction took from the
    // string resource.
    if (!button.text.isEmpty()) action->setToolTip(button.text);
    bar->addAction(action);
  }
  // Registered so that UpdateToolBars reaches it; the parent widget remains its owner.
  router.AddToolBar(bar);
  return bar;
}

// The shortcuts belong to the window and work while it is active. Keys should be unique there, as
// Qt reports a key shared by two enabled shortcuts as ambiguous instead of emitting activated.
// Returns the number of entries installed.
int InstallAccelerators(const AcceleratorTable& table, QWidget* window, CCommandRouter& router) {
  QPointer<CCommandRouter> guard(&router);
  int count = 0;
  for (const AcceleratorEntry& entry : table.entries) {
    auto* shortcut = new QShortcut(entry.key, window);
    shortcut->setContext(Qt::WindowShortcut);
    // Copied out so that the lambda doesn't depend on the table, which may be gone by the time the
    // key is pressed.
    const unsigned id = entry.id;
    QObject::connect(shortcut, &QShortcut::activated, window, [guard, id] {
      // A greyed command does nothing, as a disabled menu item would.
      if (guard && guard->QueryState(id).m_bEnabled) guard->Execute(id);
    });
    ++count;
  }
  return count;
}

}  // namespace ui
