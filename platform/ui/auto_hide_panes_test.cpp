#include "platform/ui/auto_hide_panes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDockWidget>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/ui/frame_window.h"
#include "platform/ui/ui_test_support.h"

namespace auto_hide_panes_test {

constexpr int kSearchPane = 739;
constexpr int kIndexPane = 1320;

class Frame : public ui::CFrameWindow {
 public:
  Frame() {
    search = new QLineEdit;
    search->setObjectName(QStringLiteral("SearchText"));
    index = new QTreeWidget;
    AddDockingPane(kSearchPane, QStringLiteral("Suchen"), search, Qt::LeftDockWidgetArea);
    AddDockingPane(kIndexPane, QStringLiteral("Index"), index, Qt::RightDockWidgetArea);
    resize(900, 600);
    AutoHide().SetSlideDuration(0);
  }
  QDockWidget* Pane(int id) const { return FindPane(id); }
  QLineEdit* search;
  QTreeWidget* index;
};

class AutoHidePanesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui::EnsureGuiApplication(); }
  static void Show(Frame& frame) {
    frame.show();
    frame.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &frame);
  }
  static QToolButton* Pin(QWidget* holder) {
    return holder->findChild<QToolButton*>(QStringLiteral("PanePin"));
  }
  // A point of the documents that a pane slid out does not cover.
  static QPoint Away(Frame& frame) {
    const QRect r = frame.MdiArea()->rect();
    return QPoint(r.right() - 5, r.center().y());
  }
  static QWidget* Panel(Frame& frame, int id) {
    return frame.AutoHide().WorkArea()->findChild<QWidget*>(
        QStringLiteral("AutoHide-Pane-%1").arg(id));
  }
};

// The pin collapses the pane to a tab on its edge's side bar; hovering the
// tab slides it out over the documents, leaving it slides it back; a click
// gives it the focus, and it goes once the focus is elsewhere; the pane's
// own command shows it the same way; its pin docks it again.
TEST_F(AutoHidePanesTest, PinnedPaneShowsByItsTabAndHidesWhenTheFocusLeaves) {
  Frame frame;
  Show(frame);
  QDockWidget* pane = frame.Pane(kSearchPane);
  ui::CAutoHidePanes& panes = frame.AutoHide();
  QToolButton* pin = Pin(pane);
  ASSERT_NE(pin, nullptr);
  ASSERT_TRUE(pin->isVisible());
  pin->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(panes.IsCollapsed(pane));
  EXPECT_TRUE(pane->isHidden());
  EXPECT_FALSE(frame.IsPaneVisible(kSearchPane));
  QTabBar* bar = panes.SideBar(Qt::LeftDockWidgetArea);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->isVisible());
  ASSERT_EQ(bar->count(), 1);
  EXPECT_EQ(bar->tabText(0), QStringLiteral("Suchen"));
  EXPECT_FALSE(panes.SideBar(Qt::RightDockWidgetArea)->isVisible());
  const QImage collapsed = ui::test::GrabToPng(&frame, QStringLiteral("auto_hide_collapsed"));
  EXPECT_GT(ui::test::InkPixels(collapsed, ui::test::RectIn(bar, &frame, bar->tabRect(0))), 20);

  // Hovering the tab: out over the documents, from their left edge.
  QTest::mouseMove(bar, bar->tabRect(0).center());
  QCoreApplication::processEvents();
  QWidget* panel = Panel(frame, kSearchPane);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panes.Shown(), pane);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(frame.search->isVisible());
  const QRect documents = frame.MdiArea()->geometry();
  EXPECT_EQ(panel->geometry().left(), documents.left());
  EXPECT_EQ(panel->geometry().height(), documents.height());
  EXPECT_GE(panel->geometry().width(), 160);
  const QImage out = ui::test::GrabToPng(&frame, QStringLiteral("auto_hide_slid_out"));
  EXPECT_GT(ui::test::InkPixels(out, ui::test::RectIn(panel, &frame, panel->rect())), 20);
  // The mouse goes to the documents without a click: back.
  QTest::mouseMove(frame.MdiArea(), Away(frame));
  QCoreApplication::processEvents();
  EXPECT_EQ(panes.Shown(), nullptr);
  EXPECT_FALSE(panel->isVisible());

  // A click: out with the focus in its content; focus elsewhere: back.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  QCoreApplication::processEvents();
  EXPECT_EQ(panes.Shown(), pane);
  EXPECT_TRUE(frame.search->hasFocus());
  EXPECT_TRUE(frame.IsPaneVisible(kSearchPane));
  QTest::mouseMove(frame.MdiArea(), Away(frame));
  QCoreApplication::processEvents();
  EXPECT_EQ(panes.Shown(), pane) << "with the focus it stays when the mouse leaves";
  frame.index->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(panes.Shown(), nullptr);
  EXPECT_FALSE(panel->isVisible());

  // The pane's command slides it out, and hides it again.
  frame.TogglePane(kSearchPane);
  EXPECT_EQ(panes.Shown(), pane);
  frame.ShowPane(kSearchPane, false);
  EXPECT_EQ(panes.Shown(), nullptr);

  // The pin of the panel docks it where it was, with its content.
  frame.ShowPane(kSearchPane, true);
  QToolButton* dock = Pin(panel);
  ASSERT_NE(dock, nullptr);
  dock->click();
  QCoreApplication::processEvents();
  EXPECT_FALSE(panes.IsCollapsed(pane));
  EXPECT_TRUE(frame.IsPaneVisible(kSearchPane));
  EXPECT_EQ(pane->widget(), frame.search);
  EXPECT_EQ(frame.dockWidgetArea(pane), Qt::LeftDockWidgetArea);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(Panel(frame, kSearchPane), nullptr);
}

// Every edge has its side bar, and the pane slides out from that edge of
// the documents.
TEST_F(AutoHidePanesTest, EveryEdgeHidesItsPanes) {
  Frame frame;
  Show(frame);
  QDockWidget* pane = frame.Pane(kIndexPane);
  ui::CAutoHidePanes& panes = frame.AutoHide();
  for (const Qt::DockWidgetArea area : {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
                                        Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea}) {
    frame.addDockWidget(area, pane);
    pane->show();
    QCoreApplication::processEvents();
    Pin(pane)->click();
    ASSERT_TRUE(panes.IsCollapsed(pane)) << area;
    ASSERT_EQ(panes.SideBar(area)->count(), 1) << area;
    panes.SlideOut(pane, true);
    QCoreApplication::processEvents();
    const QRect p = Panel(frame, kIndexPane)->geometry();
    const QRect d = frame.MdiArea()->geometry();
    switch (area) {
      case Qt::LeftDockWidgetArea:
        EXPECT_EQ(p.left(), d.left());
        break;
      case Qt::RightDockWidgetArea:
        EXPECT_EQ(p.right(), d.right());
        break;
      case Qt::TopDockWidgetArea:
        EXPECT_EQ(p.top(), d.top());
        EXPECT_EQ(p.width(), d.width());
        break;
      default:
        EXPECT_EQ(p.bottom(), d.bottom());
        EXPECT_EQ(p.width(), d.width());
        break;
    }
    EXPECT_TRUE(d.contains(p)) << area;
    panes.Dock(pane);
    EXPECT_EQ(frame.dockWidgetArea(pane), area);
    EXPECT_FALSE(panes.SideBar(area)->isVisible());
  }
}

// The collapsed panes are part of the workspace state: after a restart
// the pane is a tab at the same edge again; a state without collapsed
// panes docks them.
TEST_F(AutoHidePanesTest, CollapsedPanesAreBackAfterARestart) {
  const QString section = QStringLiteral("AutoHideTest");
  {
    Frame frame;
    Show(frame);
    Pin(frame.Pane(kIndexPane))->click();
    ASSERT_TRUE(frame.AutoHide().IsCollapsed(frame.Pane(kIndexPane)));
    ASSERT_TRUE(frame.SaveWorkspaceState(section));
  }
  {
    Frame restarted;
    Show(restarted);
    ASSERT_TRUE(restarted.RestoreWorkspaceState(section));
    QCoreApplication::processEvents();
    ui::CAutoHidePanes& panes = restarted.AutoHide();
    EXPECT_TRUE(panes.IsCollapsed(restarted.Pane(kIndexPane)));
    EXPECT_FALSE(panes.IsCollapsed(restarted.Pane(kSearchPane)));
    QTabBar* bar = panes.SideBar(Qt::RightDockWidgetArea);
    ASSERT_EQ(bar->count(), 1);
    EXPECT_EQ(bar->tabText(0), QStringLiteral("Index"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(restarted.IsPaneVisible(kIndexPane));
    EXPECT_TRUE(restarted.IsPaneVisible(kSearchPane));
    ui::test::GrabToPng(&restarted, QStringLiteral("auto_hide_restarted"));
    // Docked again and saved: the next start shows it docked.
    panes.Dock(restarted.Pane(kIndexPane));
    ASSERT_TRUE(restarted.SaveWorkspaceState(section));
  }
  Frame again;
  Show(again);
  Pin(again.Pane(kSearchPane))->click();
  ASSERT_TRUE(again.RestoreWorkspaceState(section));
  EXPECT_FALSE(again.AutoHide().IsCollapsed(again.Pane(kSearchPane)));
  EXPECT_FALSE(again.AutoHide().IsCollapsed(again.Pane(kIndexPane)));
  EXPECT_TRUE(again.IsPaneVisible(kIndexPane));
  EXPECT_EQ(again.Pane(kSearchPane)->widget(), again.search);
}

// Two panes side by side along the bottom, as the program's row stands.
class BottomRow : public ui::CFrameWindow {
 public:
  BottomRow() {
    AddDockingPane(kMessagesPane, QStringLiteral("Meldungen"), new QTreeWidget,
                   Qt::BottomDockWidgetArea);
    AddDockingPane(kViewPane, QStringLiteral("Dokumentenansicht"), new QTreeWidget,
                   Qt::BottomDockWidgetArea);
    splitDockWidget(FindPane(kMessagesPane), FindPane(kViewPane), Qt::Horizontal);
    resize(900, 600);
  }
  static constexpr int kMessagesPane = 1137;
  static constexpr int kViewPane = 1138;
  QDockWidget* Pane(int id) const { return FindPane(id); }
};

// A mouse event of the given kind at the middle of the widget, at a time.
void SendMouse(QWidget* widget, QEvent::Type type, quint64 time) {
  const QPointF at = QRectF(widget->rect()).center();
  QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                    Qt::NoModifier);
  event.setTimestamp(time);
  QApplication::sendEvent(widget, &event);
}

// A double click on a pane's pin hides that pane alone: its second click,
// which lands on the neighbour's title bar or pin once the row has closed
// up, neither floats the neighbour over the row nor hides it. A double
// click begun on a title bar still floats its pane.
TEST_F(AutoHidePanesTest, TheSecondClickOfADoubleClickOnAPinLeavesTheNeighbourAsItIs) {
  BottomRow frame;
  frame.show();
  frame.activateWindow();
  QCoreApplication::processEvents();
  QDockWidget* messages = frame.Pane(BottomRow::kMessagesPane);
  QDockWidget* view = frame.Pane(BottomRow::kViewPane);
  QTest::mouseClick(Pin(messages), Qt::LeftButton);
  QCoreApplication::processEvents();
  ASSERT_TRUE(frame.AutoHide().IsCollapsed(messages));
  auto* title = view->findChild<QWidget*>(QStringLiteral("PaneTitle"));
  ASSERT_NE(title, nullptr);
  const quint64 second = QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFF;
  SendMouse(title, QEvent::MouseButtonDblClick, second);
  SendMouse(title, QEvent::MouseButtonRelease, second + 20);
  SendMouse(Pin(view), QEvent::MouseButtonDblClick, second + 40);
  SendMouse(Pin(view), QEvent::MouseButtonRelease, second + 60);
  QCoreApplication::processEvents();
  EXPECT_FALSE(view->isFloating());
  EXPECT_FALSE(frame.AutoHide().IsCollapsed(view));
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(frame.AutoHide().SideBar(Qt::BottomDockWidgetArea)->count(), 1);

  // Both clicks on the title bar: the pane floats, as a dock widget does.
  const quint64 first = second + 5000;
  SendMouse(title, QEvent::MouseButtonPress, first);
  SendMouse(title, QEvent::MouseButtonRelease, first + 30);
  SendMouse(title, QEvent::MouseButtonDblClick, first + 60);
  SendMouse(title, QEvent::MouseButtonRelease, first + 90);
  QCoreApplication::processEvents();
  EXPECT_TRUE(view->isFloating());
}

}  // namespace auto_hide_panes_test
