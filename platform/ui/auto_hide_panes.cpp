/*
 * Lets dock panes shrink to tabs at the edges of the document area and slide out over the
 * documents on hover or click. Enable gives a pane a title bar whose pin calls Collapse; this
 * moves the content into a hidden panel and records it in m_collapsed, from which UpdateSideBar
 * builds the tabs and Dock restores the pane. Mouse and focus events lead to SlideOut and SlideIn,
 * which share m_shown, the pane that is out, and m_shownWithFocus, which holds it out when the
 * mouse leaves. Enable has to come before Collapse or RestoreState, which otherwise leave the pane
 * docked.
 */
#include "platform/ui/auto_hide_panes.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QStringList>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace ui {

namespace {

// A dynamic property on the pane itself; Enable sets it, and Collapse turns away panes without it.
constexpr char kEnabledProperty[] = "ui_auto_hide";

bool IsVertical(int area) {
  return area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
}

// The pin: upright while the pane is docked (pushed in), lying while it
// hides by itself.
QIcon PinIcon(const QColor& colour, bool upright) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  if (!upright) {
    // The same drawing serves both states: a point (x, y) lands at (12 - y, x), so the tip at (6,
    // 11) moves to (1, 6) and the pin points left.
    p.translate(12, 0);
    p.rotate(90);
  }
  p.setPen(QPen(colour, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(4, 1, 4, 5);
  p.drawLine(3, 6, 9, 6);
  p.drawLine(6, 7, 6, 11);
  p.end();
  return QIcon(pixmap);
}

QToolButton* TitleButton(QWidget* parent, const QIcon& icon, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  // Without a focus policy, a click on the button leaves the keyboard focus where it is.
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(icon);
  button->setIconSize(QSize(12, 12));
  button->setFixedSize(18, 18);
  button->setToolTip(tip);
  return button;
}

// The title bar of a pane: its title, the pin, and the float and close
// buttons its features allow. Mouse presses on the bar itself go on to the
// dock widget, which drags and floats the pane as with its own bar.
class CPaneTitleBar : public QFrame {
 public:
  CPaneTitleBar(QDockWidget* pane, CAutoHidePanes* panes) : QFrame(pane) {
    setObjectName(QStringLiteral("PaneTitleBar"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 2, 2);
    row->setSpacing(1);
    auto* title = new QLabel(pane->windowTitle(), this);
    title->setObjectName(QStringLiteral("PaneTitle"));
    row->addWidget(title, 1);
    const QColor ink = palette().color(QPalette::WindowText);
    QToolButton* pin =
        TitleButton(this, PinIcon(ink, true), QStringLiteral("Automatisch ausblenden"));
    pin->setObjectName(QStringLiteral("PanePin"));
    QToolButton* floating = TitleButton(
        this, style()->standardIcon(QStyle::SP_TitleBarNormalButton), QStringLiteral("Abdocken"));
    QToolButton* close = TitleButton(this, style()->standardIcon(QStyle::SP_TitleBarCloseButton),
                                     QStringLiteral("Schließen"));
    row->addWidget(pin);
    row->addWidget(floating);
    row->addWidget(close);
    connect(pane, &QWidget::windowTitleChanged, title, &QLabel::setText);
    // The manager is the context object, so the connection ends with it and the lambda cannot call
    // a deleted one.
    connect(pin, &QToolButton::clicked, panes, [pane, panes] { panes->Collapse(pane); });
    connect(floating, &QToolButton::clicked, pane,
            [pane] { pane->setFloating(!pane->isFloating()); });
    connect(close, &QToolButton::clicked, pane, &QDockWidget::close);
    auto follow = [pane, pin, floating, close] {
      const QDockWidget::DockWidgetFeatures f = pane->features();
      // A floating pane has no edge to hide at.
      pin->setVisible(!pane->isFloating());
      floating->setVisible(f.testFlag(QDockWidget::DockWidgetFloatable));
      close->setVisible(f.testFlag(QDockWidget::DockWidgetClosable));
    };
    connect(pane, &QDockWidget::featuresChanged, this, follow);
    connect(pane, &QDockWidget::topLevelChanged, this, follow);
    follow();
    // The title passes its clicks on to the bar; the buttons take theirs.
    installEventFilter(this);
    for (QToolButton* button : {pin, floating, close}) button->installEventFilter(this);
  }

 protected:
  // Sees the events of the bar and its buttons before they do. A double click passes only after a
  // press on the same widget within the double click interval: with 400 ms, after a press at 1000
  // one at 1300 passes and one at 1500 is swallowed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      m_pPressed = watched;
      m_nPressTime = static_cast<QMouseEvent*>(event)->timestamp();
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      // The second click of a double click begun elsewhere (on the pin of
      // a pane that then went, so that this bar moved under the mouse) is
      // no double click here: it neither floats this pane nor presses one
      // of its buttons.
      const quint64 time = static_cast<QMouseEvent*>(event)->timestamp();
      const bool begunHere =
          m_pPressed == watched && time >= m_nPressTime &&
          time - m_nPressTime <= static_cast<quint64>(QApplication::doubleClickInterval());
      // One press vouches for one double click; the next needs a press of its own.
      m_pPressed = nullptr;
      if (!begunHere) return true;
    }
    return QFrame::eventFilter(watched, event);
  }

 private:
  QPointer<QObject> m_pPressed;
  quint64 m_nPressTime = 0;
};

}  // namespace

void CAutoHidePanes::SetSlideDuration(int milliseconds) {
  // Zero switches the animation off: SlideOut and SlideIn then show and hide the panel at once.
  m_slideDuration = std::max(0, milliseconds);
}

CAutoHidePanes::CAutoHidePanes(QMainWindow* frame, QWidget* documents)
    : QObject(frame), m_frame(frame), m_documents(documents), m_workArea(new QWidget(frame)) {
  m_workArea->setObjectName(QStringLiteral("WorkArea"));
  auto* grid = new QGridLayout(m_workArea);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  // The documents take the middle of a three by three grid and the bars its sides, so a hidden bar
  // leaves its room to the documents.
  grid->addWidget(documents, 1, 1);
  const struct {
    int area;
    QTabBar::Shape shape;
    int row, column;
    Qt::Alignment align;
    const char* name;
  } bars[] = {
      {Qt::TopDockWidgetArea, QTabBar::RoundedNorth, 0, 1, Qt::AlignLeft, "SideBar-Top"},
      {Qt::LeftDockWidgetArea, QTabBar::RoundedWest, 1, 0, Qt::AlignTop, "SideBar-Left"},
      {Qt::RightDockWidgetArea, QTabBar::RoundedEast, 1, 2, Qt::AlignTop, "SideBar-Right"},
      {Qt::BottomDockWidgetArea, QTabBar::RoundedSouth, 2, 1, Qt::AlignLeft, "SideBar-Bottom"},
  };
  for (const auto& b : bars) {
    auto* bar = new QTabBar(m_workArea);
    bar->setObjectName(QString::fromLatin1(b.name));
    bar->setShape(b.shape);
    bar->setDrawBase(false);
    bar->setExpanding(false);
    bar->setFocusPolicy(Qt::NoFocus);
    // Without tracking, mouse moves arrive only while a button is pressed; eventFilter needs them
    // to open a pane on hover.
    bar->setMouseTracking(true);
    bar->hide();
    bar->installEventFilter(this);
    grid->addWidget(bar, b.row, b.column, b.align);
    const int area = b.area;
    connect(bar, &QTabBar::tabBarClicked, this, [this, bar](int index) {
      // The signal also comes, with index -1, for a click beside the tabs.
      if (index < 0) return;
      auto* pane = qobject_cast<QDockWidget*>(bar->tabData(index).value<QObject*>());
      // A click on the tab of the pane that is out and has the focus takes
      // it back; any other click brings the pane out with the focus.
      if (pane == m_shown && m_shownWithFocus)
        SlideIn();
      else
        SlideOut(pane, true);
    });
    m_sideBars[area] = bar;
  }
  // The panels lie over the documents outside the grid, so eventFilter has to follow the moves and
  // resizes of these two.
  m_workArea->installEventFilter(this);
  documents->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this,
          [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

CAutoHidePanes::~CAutoHidePanes() = default;

void CAutoHidePanes::Enable(QDockWidget* pane) {
  if (pane == nullptr || pane->property(kEnabledProperty).toBool()) return;
  pane->setProperty(kEnabledProperty, true);
  pane->setTitleBarWidget(new CPaneTitleBar(pane, this));
  // By now the dock widget part of the object is gone, so its address is only compared. The entry
  // must be erased before UpdateSideBar, which reads the titles and names of the panes in
  // m_collapsed. Deleting the panel takes the pane's content with it.
  connect(pane, &QObject::destroyed, this, [this](QObject* gone) {
    for (auto it = m_collapsed.begin(); it != m_collapsed.end(); ++it) {
      if (it->first != gone) continue;
      const int area = it->second.area;
      delete it->second.panel;
      m_collapsed.erase(it);
      UpdateSideBar(area);
      return;
    }
  });
}

bool CAutoHidePanes::IsCollapsed(const QDockWidget* pane) const {
  return m_collapsed.count(const_cast<QDockWidget*>(pane)) > 0;
}

QDockWidget* CAutoHidePanes::Shown() const {
  return m_shown.data();
}

QTabBar* CAutoHidePanes::SideBar(int area) const {
  const auto it = m_sideBars.find(area);
  return it != m_sideBars.end() ? it->second : nullptr;
}

// Moves the pane's content into a new panel and hides the pane itself. Area 0 stands for the edge
// where the pane is docked now, which a floating pane does not have; RestoreState names the edge
// instead. A pane that is null, already collapsed or not enabled is left alone.
void CAutoHidePanes::Collapse(QDockWidget* pane, int area) {
  if (pane == nullptr || IsCollapsed(pane) || !pane->property(kEnabledProperty).toBool()) return;
  if (area == 0) {
    if (pane->isFloating()) return;
    area = m_frame->dockWidgetArea(pane);
  }
  // An edge without a side bar would leave no tab to bring the pane back with, so the left one
  // takes its place.
  if (!m_sideBars.count(area)) area = Qt::LeftDockWidgetArea;
  TCollapsed state;
  state.area = area;
  // Measured before the pane is hidden and emptied. Only the thickness counts: a pane 240 wide and
  // 600 high at the left edge keeps 240, and the length comes from the documents.
  state.extent = IsVertical(area) ? pane->width() : pane->height();
  state.content = pane->widget();
  // The pane's own frame over the work area: its title with the pin that
  // docks it again, then its content.
  auto* panel = new QFrame(m_workArea);
  panel->setObjectName(QStringLiteral("AutoHide-") + pane->objectName());
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  panel->setAutoFillBackground(true);
  // SlideOut falls back on the panel when nothing inside takes the focus, so the panel has to
  // accept it.
  panel->setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(2, 2, 2, 2);
  column->setSpacing(2);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(4, 0, 0, 0);
  auto* title = new QLabel(pane->windowTitle(), panel);
  connect(pane, &QWidget::windowTitleChanged, title, &QLabel::setText);
  header->addWidget(title, 1);
  QToolButton* pin =
      TitleButton(panel, PinIcon(panel->palette().color(QPalette::WindowText), false),
                  QStringLiteral("Andocken"));
  pin->setObjectName(QStringLiteral("PanePin"));
  QPointer<QDockWidget> guarded(pane);
  connect(pin, &QToolButton::clicked, this, [this, guarded] {
    if (guarded) Dock(guarded);
  });
  header->addWidget(pin);
  column->addLayout(header);
  if (state.content != nullptr) {
    // Content that grows fills the pane; other content stands at its top.
    const bool grows = state.content->sizePolicy().verticalPolicy() & QSizePolicy::GrowFlag;
    // A Preferred or Expanding height has the grow flag and gets the stretch; a Fixed or Maximum
    // one does not, and the spacer below takes the spare room.
    column->addWidget(state.content, grows ? 1 : 0);
    if (!grows) column->addStretch(1);
    // A change of parent hides a widget; this undoes it, though nothing appears before the panel
    // is shown.
    state.content->show();
  } else {
    column->addStretch(1);
  }
  panel->hide();
  panel->installEventFilter(this);
  state.panel = panel;
  pane->hide();
  // Has to be stored before UpdateSideBar, which builds the tabs from this map.
  m_collapsed[pane] = state;
  UpdateSideBar(area);
}

void CAutoHidePanes::Dock(QDockWidget* pane) {
  const auto it = m_collapsed.find(pane);
  if (it == m_collapsed.end()) return;
  // A copy, because erasing the entry invalidates the iterator while content, panel and area are
  // still needed.
  const TCollapsed state = it->second;
  m_collapsed.erase(it);
  if (m_shown == pane) m_shown = nullptr;
  // The content goes back before the panel is deleted, or it would be destroyed as the panel's
  // child.
  if (state.content != nullptr) pane->setWidget(state.content);
  delete state.panel;
  UpdateSideBar(state.area);
  pane->show();
  pane->raise();
}

// The panel's place in the work area's coordinates, which the documents' geometry uses too.
// Closed, it has no thickness and lies at the edge beside its side bar, so an animation between
// the two rectangles looks like sliding.
QRect CAutoHidePanes::PanelRect(const TCollapsed& state, bool open) const {
  const QRect g = m_documents->geometry();
  const int room = IsVertical(state.area) ? g.width() : g.height();
  const int extent =
      open ? std::clamp(state.extent, std::min(160, room), std::max(1, room * 2 / 3)) : 0;
  switch (state.area) {
    // QRect's right() is the last column inside, hence the + 1: documents from x = 20 with width
    // 800 have right() 819, and an extent of 240 starts at 580. The same holds for bottom().
    case Qt::RightDockWidgetArea:
      return QRect(g.right() + 1 - extent, g.top(), extent, g.height());
    case Qt::TopDockWidgetArea:
      return QRect(g.left(), g.top(), g.width(), extent);
    case Qt::BottomDockWidgetArea:
      return QRect(g.left(), g.bottom() + 1 - extent, g.width(), extent);
    default:
      return QRect(g.left(), g.top(), extent, g.height());
  }
}

// Brings a collapsed pane out, at most one at a time. If it is out already, by hovering, only the
// focus part runs, so a click then turns the passing view into one that stays.
void CAutoHidePanes::SlideOut(QDockWidget* pane, bool takeFocus) {
  const auto it = m_collapsed.find(pane);
  if (it == m_collapsed.end()) return;
  if (m_shown != nullptr && m_shown != pane) {
    // Another pane out: it goes at once.
    const auto other = m_collapsed.find(m_shown.data());
    if (other != m_collapsed.end()) other->second.panel->hide();
    m_shown = nullptr;
  }
  QFrame* panel = it->second.panel;
  const bool already = m_shown == pane;
  m_shown = pane;
  // A pane that comes out anew starts without the focus, even if the flag is left over from a pane
  // that Dock took away.
  m_shownWithFocus = m_shownWithFocus && already;
  if (!already) {
    // A slide-in still under way would go on shrinking the panel.
    for (auto* running : panel->findChildren<QPropertyAnimation*>()) running->stop();
    const QRect open = PanelRect(it->second, true);
    panel->raise();
    if (m_slideDuration == 0) {
      panel->setGeometry(open);
      panel->show();
    } else {
      // The animation gets no start value and so runs from the geometry the panel has when it
      // starts.
      panel->setGeometry(PanelRect(it->second, false));
      panel->show();
      auto* slide = new QPropertyAnimation(panel, "geometry", panel);
      slide->setDuration(m_slideDuration);
      slide->setEndValue(open);
      slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
  }
  if (takeFocus) {
    m_shownWithFocus = true;
    QWidget* target = it->second.content;
    if (target != nullptr && !(target->focusPolicy() & Qt::TabFocus)) {
      // The first child that takes the focus by tab, else the panel.
      target = nullptr;
      // isVisibleTo asks whether the child would be seen with the panel shown, so a child on a
      // hidden page is passed over.
      for (QWidget* child : it->second.content->findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(panel)) {
          target = child;
          break;
        }
      }
    }
    (target != nullptr ? target : panel)->setFocus(Qt::OtherFocusReason);
  }
}

void CAutoHidePanes::SlideIn() {
  QPointer<QDockWidget> pane = m_shown;
  // Cleared before the panel is hidden: hiding can move the focus, and FocusChanged then finds no
  // shown pane and does not come back here.
  m_shown = nullptr;
  m_shownWithFocus = false;
  // A flag left set here would later hold out another pane after the mouse has left it.
  m_overPanel = false;
  const auto it = m_collapsed.find(pane.data());
  if (it == m_collapsed.end()) return;
  QFrame* panel = it->second.panel;
  for (auto* running : panel->findChildren<QPropertyAnimation*>()) running->stop();
  if (m_slideDuration == 0 || !panel->isVisible()) {
    panel->hide();
    return;
  }
  auto* slide = new QPropertyAnimation(panel, "geometry", panel);
  slide->setDuration(m_slideDuration);
  // Runs from the present geometry, so a pane caught halfway out goes back from there.
  slide->setEndValue(PanelRect(it->second, false));
  QPointer<QFrame> guarded(panel);
  // The signal comes when the slide has run to its end; one that SlideOut stops early does not get
  // here.
  connect(slide, &QPropertyAnimation::finished, this, [this, guarded, pane] {
    // Unless it was brought out again meanwhile.
    if (guarded && (pane == nullptr || m_shown != pane)) guarded->hide();
  });
  slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void CAutoHidePanes::UpdateSideBar(int area) {
  QTabBar* bar = SideBar(area);
  if (bar == nullptr) return;
  while (bar->count() > 0) bar->removeTab(0);
  std::vector<QDockWidget*> panes;
  for (const auto& [pane, state] : m_collapsed)
    if (state.area == area) panes.push_back(pane);
  // Tabs in the order of the panes' names, so that a restart shows them
  // as before.
  std::sort(panes.begin(), panes.end(),
            [](QDockWidget* a, QDockWidget* b) { return a->objectName() < b->objectName(); });
  for (QDockWidget* pane : panes) {
    const int index = bar->addTab(pane->windowTitle());
    // Stored as a plain QObject pointer, the type by which the click handler and eventFilter read
    // it back.
    bar->setTabData(index, QVariant::fromValue(static_cast<QObject*>(pane)));
  }
  // Showing or hiding a bar can resize the documents, and eventFilter then has PlacePanel fit the
  // open panel again.
  bar->setVisible(bar->count() > 0);
}

void CAutoHidePanes::PlacePanel() {
  const auto it = m_collapsed.find(m_shown.data());
  if (it == m_collapsed.end()) return;
  // A running slide would carry the panel on to the rectangle worked out before the resize.
  for (auto* running : it->second.panel->findChildren<QPropertyAnimation*>()) running->stop();
  it->second.panel->setGeometry(PanelRect(it->second, true));
}

void CAutoHidePanes::FocusChanged(QWidget* now) {
  const auto it = m_collapsed.find(m_shown.data());
  // A null widget means that no widget of the program has the focus, as when another program
  // becomes active; the pane stays out then.
  if (it == m_collapsed.end() || now == nullptr) return;
  QFrame* panel = it->second.panel;
  // This also catches a click into a pane that was out by hovering: from then on it stays when the
  // mouse leaves.
  if (now == panel || panel->isAncestorOf(now)) {
    m_shownWithFocus = true;
    return;
  }
  // The focus went elsewhere in the program.
  SlideIn();
}

void CAutoHidePanes::MaybeSlideInAfterLeave() {
  // Once the events of this move are through: the mouse may have gone from
  // the tab into the pane or back.
  QTimer::singleShot(0, this, [this] {
    // When the mouse goes from tab to panel, the bar's leave clears m_overBar and the panel's
    // enter sets m_overPanel before this runs, so the pane stays out.
    if (m_shown != nullptr && !m_shownWithFocus && !m_overBar && !m_overPanel) SlideIn();
  });
}

// Only watches: it returns false throughout, so the widgets still get their events. The bars share
// m_overBar, and the panels share m_overPanel.
bool CAutoHidePanes::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_workArea || watched == m_documents) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) PlacePanel();
    return false;
  }
  const bool enter = event->type() == QEvent::Enter, leave = event->type() == QEvent::Leave;
  if (auto* bar = qobject_cast<QTabBar*>(watched)) {
    if (event->type() == QEvent::MouseMove) {
      const int index = bar->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (index >= 0) {
        auto* pane = qobject_cast<QDockWidget*>(bar->tabData(index).value<QObject*>());
        // Without the check for the shown pane, every move along its tab would call SlideOut
        // again.
        if (pane != nullptr && pane != m_shown) SlideOut(pane, false);
      }
    }
    if (enter || leave) m_overBar = enter;
  } else if (enter || leave) {
    m_overPanel = enter;
  }
  if (leave) MaybeSlideInAfterLeave();
  return false;
}

// Writes one name=area,extent entry per collapsed pane, for example "Layers=1,240;Log=8,150" for
// one at the left and one at the bottom. Sorting makes the text independent of the map's order.
QString CAutoHidePanes::State() const {
  QStringList entries;
  for (const auto& [pane, state] : m_collapsed)
    entries << QStringLiteral("%1=%2,%3").arg(pane->objectName()).arg(state.area).arg(state.extent);
  entries.sort();
  return entries.join(u';');
}

void CAutoHidePanes::RestoreState(const QString& text) {
  // Dock erases from m_collapsed, so the panes are gathered first instead of being docked while
  // the map is walked.
  std::vector<QDockWidget*> collapsed;
  for (const auto& entry : m_collapsed) collapsed.push_back(entry.first);
  for (QDockWidget* pane : collapsed) Dock(pane);
  for (const QString& entry : text.split(u';', Qt::SkipEmptyParts)) {
    // The last equals sign separates, so a pane's name may contain one itself; an entry without a
    // name is skipped.
    const qsizetype eq = entry.lastIndexOf(u'=');
    if (eq <= 0) continue;
    // Splitting an empty text still gives one empty part, so front() is valid for "Layers=" and
    // the number check then rejects it.
    const QStringList values = entry.mid(eq + 1).split(u',');
    bool ok = false;
    const int area = values.front().toInt(&ok);
    if (!ok || !m_sideBars.count(area)) continue;
    auto* pane = m_frame->findChild<QDockWidget*>(entry.left(eq));
    if (pane == nullptr) continue;
    Collapse(pane, area);
    // Collapse has just measured the pane's present size; a saved extent replaces it only if it is
    // a positive number. "Layers=1" therefore keeps the measured one.
    const int extent = values.size() > 1 ? values[1].toInt(&ok) : 0;
    const auto it = m_collapsed.find(pane);
    if (ok && extent > 0 && it != m_collapsed.end()) it->second.extent = extent;
  }
}

}  // namespace ui
