/*
 * Drives the main window class through a small derived window, from its menus and toolbars to
 * docking panes, tabbed documents, stored workspace state, closing and colours. The fixture
 * registers an in-memory resource script once for the suite, and LoadFrame then finds the bars in
 * it by number. Commands reach the frame in three ways: by triggering menu actions, through
 * Router().Execute, or by direct calls. The look belongs to the whole application and stored
 * workspace state outlives its frame, so neither starts afresh with a new Frame.
 */
#include "platform/ui/frame_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include "platform/ui/resource_script.h"
#include "platform/ui/ui_test_support.h"

namespace {

// Menu, toolbar and accelerators share the number 30301. Frame maps no handler for ID_TEST_BEENDEN
// and its button has an empty text; the checks for greyed items and for the missing tool tip
// depend on both.
const char kFrameScript[] = R"(
DEFINE ID_TEST_NEU 32771
DEFINE ID_TEST_BEENDEN 32772
MENU 30301 "Rahmen"
BEGIN
  POPUP "&Datei"
  BEGIN
    MENUITEM "&Neu", ID_TEST_NEU
    MENUITEM "&Beenden", ID_TEST_BEENDEN
  END
  POPUP "&Ansicht"
  BEGIN
    MENUITEM "&Suchen", 739
    MENUITEM "&ID_VIEW_TOOLBARS", 6042
    MENUITEM "&ID_VIEW_CAPTIONBAR", 6048
  END
END
TOOLBAR 30301, 16, 15
BEGIN
  BUTTON ID_TEST_NEU, "Neu"
  BUTTON ID_TEST_BEENDEN, ""
END
ACCELERATORS 30301
BEGIN
  "Ctrl+N", ID_TEST_NEU
END
)";

// The script's two commands.
constexpr unsigned kTestNew = 32771;
// Both constants repeat the script's DEFINE numbers by hand, so a change on one side must be made
// on the other.
constexpr unsigned kTestExit = 32772;
// One number serves as pane id and as command id: 739 is also the script's "&Suchen" item, which
// lets the menu toggle the pane.
constexpr int kSearchPane = 739;
constexpr int kIndexPane = 1320;

class Frame : public ui::CFrameWindow {
 public:
  // Commands and panes are set up before LoadFrame runs. kIndexPane gets no command, so the tests
  // reach it through the pane methods alone.
  Frame() {
    MapCommand(kTestNew, [this] { ++newCommands; });
    MapCommand(kSearchPane, [this] { TogglePane(kSearchPane); });
    AddDockingPane(kSearchPane, QStringLiteral("Suchen"), new QLabel(QStringLiteral("Suche")));
    AddDockingPane(kIndexPane, QStringLiteral("Index"), new QTreeWidget, Qt::RightDockWidgetArea);
  }
  bool CanCloseFrame() override { return mayClose; }
  // The pointers are recorded for comparison and are not owned here; the newest activation is at
  // the back.
  void OnActiveDocumentChanged(QMdiSubWindow* window) override { activated.push_back(window); }
  int newCommands = 0;
  bool mayClose = true;
  std::vector<QMdiSubWindow*> activated;
};

class FrameWindowTest : public ::testing::Test {
 protected:
  // The application object has to exist before the first widget is built, and the script has to be
  // registered before a test calls LoadFrame.
  static void SetUpTestSuite() {
    ui::EnsureGuiApplication();
    ui::ScriptError error;
    ASSERT_TRUE(ui::AddResourceScript(QString::fromUtf8(kFrameScript), "frame_window_test", &error))
        << error.ToString().toStdString();
  }
  // Takes the script out again, so that other suites in the same process do not find its numbers.
  static void TearDownTestSuite() { ui::ClearAddedResourceScripts(); }
};

TEST_F(FrameWindowTest, LoadsItsBarsAndRoutesTheirCommands) {
  Frame frame;
  EXPECT_TRUE(frame.LoadFrame(30301, {30301}, 30301));
  ASSERT_EQ(frame.menuBar()->actions().size(), 2);
  QMenu* file = frame.menuBar()->actions()[0]->menu();
  ASSERT_NE(file, nullptr);
  // The menu is never opened on screen, so the signal is emitted by hand to bring the items'
  // enabled state up to date.
  emit file->aboutToShow();
  EXPECT_TRUE(file->actions()[0]->isEnabled());
  EXPECT_EQ(ui::CommandIdOf(file->actions()[1]), kTestExit);
  EXPECT_FALSE(file->actions()[1]->isEnabled()) << "no one handles it";
  // QAction::trigger does nothing on a disabled action, so the count of 1 also depends on the
  // update above.
  file->actions()[0]->trigger();
  EXPECT_EQ(frame.newCommands, 1);
  EXPECT_EQ(frame.findChildren<QToolBar*>().size(), 1);
  EXPECT_FALSE(frame.LoadFrame(30399)) << "a missing menu is reported";

  // A view on the chain comes before the frame.
  ui::CCmdTarget view;
  int viewGot = 0;
  // The view maps the same id as the frame. After the second trigger viewGot is 1 and newCommands
  // is still 1, so the command stops at the first handler.
  view.MapCommand(kTestNew, [&] { ++viewGot; });
  frame.Router().SetActiveView(&view);
  file->actions()[0]->trigger();
  EXPECT_EQ(viewGot, 1);
  EXPECT_EQ(frame.newCommands, 1);
  // The view is declared after the frame and is destroyed before it; clearing the pointer keeps
  // the router from holding a dead target during the frame's teardown.
  frame.Router().SetActiveView(nullptr);
}

TEST_F(FrameWindowTest, ToolbarButtonsFollowTheirCommandsOnIdle) {
  Frame frame;
  ASSERT_TRUE(frame.LoadFrame(30301, {30301}));
  QToolBar* bar = frame.findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 2);
  QAction* exit = bar->actions()[1];
  EXPECT_FALSE(exit->isEnabled()) << "no one handles it";
  // Neither a text of its own nor a prompt: no made-up name or tool tip.
  EXPECT_TRUE(exit->text().isEmpty());
  EXPECT_TRUE(exit->toolTip().isEmpty());
  frame.MapCommand(kTestExit, [] {});
  // The handler was mapped after the toolbar was built, and nothing here tells the button. The
  // macro runs the event loop while it polls, which gives the idle update up to two seconds to
  // happen.
  QTRY_VERIFY_WITH_TIMEOUT(exit->isEnabled(), 2000);
}

TEST_F(FrameWindowTest, BarsHaveItemsAndTheToolbarListTakesItsPlaceholdersPlace) {
  Frame frame;
  ASSERT_TRUE(frame.LoadFrame(30301, {30301}));
  QToolBar* standard = frame.findChild<QToolBar*>();
  ASSERT_NE(standard, nullptr);
  // The list entry is the bar's own toggle action, whose text follows the window title, hence
  // "Standard" further down.
  standard->setWindowTitle(QStringLiteral("Standard"));
  auto* caption = new QToolBar(QStringLiteral("Titelleiste"), &frame);
  frame.addToolBar(caption);
  frame.MapBarCommand(6048, caption);
  frame.SetToolbarListCommand(6042);
  frame.show();

  QMenu* view = frame.menuBar()->actions()[1]->menu();
  ASSERT_NE(view, nullptr);
  // Replays the opening of the menu and collects the visible actions, so a placeholder that is
  // merely hidden does not count as an entry.
  const auto shown = [view] {
    emit view->aboutToShow();
    QList<QAction*> entries;
    for (QAction* action : view->actions())
      if (action->isVisible()) entries.append(action);
    return entries;
  };
  // Three script items give three entries: the search item stays, 6042 gives way to the one listed
  // bar, and 6048 takes the title of the caption bar.
  QList<QAction*> entries = shown();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0]->text(), "&Suchen");
  EXPECT_EQ(entries[1]->text(), "Standard") << "the list stands where its item stood";
  EXPECT_EQ(entries[2]->text(), "&Titelleiste") << "named after its bar";
  EXPECT_EQ(frame.ToolbarListActions(), QList<QAction*>{standard->toggleViewAction()})
      << "a bar with its own item is not listed twice";
  for (QAction* entry : {entries[1], entries[2]}) {
    EXPECT_TRUE(entry->isEnabled());
    EXPECT_TRUE(entry->isChecked());
  }

  entries[1]->trigger();
  // isHidden reports an explicit hide of the bar itself, whatever the state of its parent window.
  EXPECT_TRUE(standard->isHidden());
  entries[2]->trigger();
  EXPECT_TRUE(caption->isHidden());
  entries = shown();
  ASSERT_EQ(entries.size(), 3) << "opened again, the list is not repeated";
  EXPECT_FALSE(entries[1]->isChecked());
  EXPECT_FALSE(entries[2]->isChecked());
  // Runs the bar's command by number without the menu; the bar was hidden above, so this toggle
  // shows it again.
  EXPECT_TRUE(frame.Router().Execute(6048));
  EXPECT_FALSE(caption->isHidden());
}

TEST_F(FrameWindowTest, PanesShowAndHideByCommand) {
  Frame frame;
  frame.LoadFrame(30301);
  frame.show();
  EXPECT_TRUE(frame.IsPaneVisible(kSearchPane));
  // QMainWindow recognises docks in a saved state by their object name, so the name has to be
  // unique and the same in every run.
  EXPECT_EQ(frame.FindPane(kSearchPane)->objectName(), "Pane-739");
  EXPECT_EQ(frame.dockWidgetArea(frame.FindPane(kIndexPane)), Qt::RightDockWidgetArea);
  // The router runs the handler mapped in Frame's constructor, which hides the visible pane; the
  // direct call below toggles it back.
  EXPECT_TRUE(frame.Router().Execute(kSearchPane));
  EXPECT_FALSE(frame.IsPaneVisible(kSearchPane));
  frame.TogglePane(kSearchPane);
  EXPECT_TRUE(frame.IsPaneVisible(kSearchPane));
  // An id without a pane yields null and "not visible" instead of an error.
  EXPECT_EQ(frame.FindPane(4711), nullptr);
  EXPECT_FALSE(frame.IsPaneVisible(4711));
  EXPECT_EQ(frame.AddDockingPane(kSearchPane, QStringLiteral("doppelt"), nullptr),
            frame.FindPane(kSearchPane))
      << "one pane per id";
}

TEST_F(FrameWindowTest, DocumentWindowsAreTabbed) {
  Frame frame;
  frame.show();
  QMdiSubWindow* first =
      frame.AddDocumentWindow(new QLabel(QStringLiteral("eins")), QStringLiteral("Projekt1"));
  QMdiSubWindow* second =
      frame.AddDocumentWindow(new QLabel(QStringLiteral("zwei")), QStringLiteral("Projekt2"));
  EXPECT_EQ(frame.MdiArea()->viewMode(), QMdiArea::TabbedView);
  EXPECT_EQ(frame.ActiveDocumentWindow(), second);
  frame.MdiArea()->setActiveSubWindow(first);
  // The last entry is compared, not the number of entries, because adding the two windows may have
  // recorded activations as well.
  ASSERT_FALSE(frame.activated.empty());
  EXPECT_EQ(frame.activated.back(), first);
  // The picture shows one tab per window, each with its title.
  const QImage shot = ui::test::GrabToPng(&frame, QStringLiteral("frame_window"));
  // QMdiArea has no accessor for the tab bar it creates in tabbed mode, so it is looked up among
  // the children.
  auto* tabs = frame.MdiArea()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  for (int i = 0; i < tabs->count(); ++i) {
    EXPECT_EQ(tabs->tabText(i), i == 0 ? "Projekt1" : "Projekt2");
    EXPECT_TRUE(ui::test::IsShownWhole(tabs));
    // tabRect is in the tab bar's own coordinates while the picture covers the frame, so the
    // rectangle passes through RectIn first.
    EXPECT_TRUE(ui::test::ShowsText(shot, ui::test::RectIn(tabs, &frame, tabs->tabRect(i)),
                                    tabs->tabText(i), tabs->font(), Qt::AlignCenter))
        << "tab " << i;
  }
}

TEST_F(FrameWindowTest, WorkspaceStateIsKeptInTheKeyStore) {
  {
    // The inner scope destroys this frame before the second is built, so the hidden pane can reach
    // the second one through the store alone.
    Frame frame;
    frame.resize(640, 480);
    frame.show();
    frame.ShowPane(kIndexPane, false);
    ASSERT_TRUE(frame.SaveWorkspaceState(QStringLiteral("Settings")));
  }
  Frame restored;
  restored.show();
  // A new frame starts with the pane visible, which shows that the later change comes from the
  // restore.
  EXPECT_TRUE(restored.IsPaneVisible(kIndexPane));
  ASSERT_TRUE(restored.RestoreWorkspaceState(QStringLiteral("Settings")));
  EXPECT_FALSE(restored.IsPaneVisible(kIndexPane));
  EXPECT_TRUE(restored.IsPaneVisible(kSearchPane));
  EXPECT_FALSE(restored.RestoreWorkspaceState(QStringLiteral("Nirgends")))
      << "nothing stored there";
}

// A floating pane whose stored place lies over the menu bar (the frame
// stood elsewhere when it was stored) comes back below the menu bar; one
// stored off the screen comes back onto it.
TEST_F(FrameWindowTest, AFloatingPaneComesBackBelowTheMenuBarAndOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // QPoint(0, 0) is a marker, replaced below by the menu bar's position. The other point is off
  // the screen: with right() 1919 and bottom() 1039 it is (2319, 1439).
  for (const QPoint stored : {QPoint(0, 0), QPoint(screen.right() + 400, screen.bottom() + 400)}) {
    {
      Frame frame;
      ASSERT_TRUE(frame.LoadFrame(30301, {30301}, 30301));
      frame.setGeometry(screen.left() + 50, screen.top() + 50, 640, 480);
      frame.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
      QDockWidget* pane = frame.FindPane(kSearchPane);
      // The pane must float before it is moved, since the frame's layout decides the place of a
      // docked one.
      pane->setFloating(true);
      pane->resize(200, 120);
      const QPoint menu = frame.menuBar()->mapToGlobal(QPoint(0, 0));
      pane->move(stored == QPoint(0, 0) ? menu : stored);
      ASSERT_TRUE(frame.SaveWorkspaceState(QStringLiteral("Schwebend")));
    }
    Frame restored;
    ASSERT_TRUE(restored.LoadFrame(30301, {30301}, 30301));
    // The second frame stands where the first stood, so the stored place would cover its menu bar
    // too.
    restored.setGeometry(screen.left() + 50, screen.top() + 50, 640, 480);
    restored.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&restored));
    ASSERT_TRUE(restored.RestoreWorkspaceState(QStringLiteral("Schwebend")));
    QDockWidget* pane = restored.FindPane(kSearchPane);
    ASSERT_TRUE(pane->isFloating());
    // Built in global coordinates to match frameGeometry, which is global for a floating pane.
    const QRect menu(restored.menuBar()->mapToGlobal(QPoint(0, 0)), restored.menuBar()->size());
    const QRect place = pane->frameGeometry();
    EXPECT_FALSE(place.intersects(menu)) << place.x() << "," << place.y();
    EXPECT_TRUE(screen.contains(place.topLeft())) << place.x() << "," << place.y();
  }
}

TEST_F(FrameWindowTest, AFrameThatRefusesStaysOpen) {
  Frame frame;
  frame.show();
  frame.mayClose = false;
  // QWidget::close returns false when the close event is refused; the answer comes from
  // CanCloseFrame through mayClose.
  EXPECT_FALSE(frame.close());
  EXPECT_TRUE(frame.isVisible());
  frame.mayClose = true;
  EXPECT_TRUE(frame.close());
}

TEST_F(FrameWindowTest, LooksChangeTheApplicationsColours) {
  ui::ApplyLook(ui::Look::Light);
  const int light = QApplication::palette().color(QPalette::Window).lightness();
  ui::ApplyLook(ui::Look::Dark);
  EXPECT_EQ(ui::CurrentLook(), ui::Look::Dark);
  const int dark = QApplication::palette().color(QPalette::Window).lightness();
  // The light window colour #EFEFEF has lightness 239 and the dark #353538 about 54, well below
  // the limit of 139.
  EXPECT_LT(dark, light - 100);
  EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 200)
      << "text stays readable on the dark look";
  Frame frame;
  auto* label = new QLabel(QStringLiteral("dunkel"));
  frame.AddDocumentWindow(label, QStringLiteral("Projekt"));
  frame.resize(480, 320);
  frame.show();
  // The picture: a dark window with light text on it.
  const QImage shot = ui::test::GrabToPng(&frame, QStringLiteral("frame_window_dark"));
  const QRect text = ui::test::RectIn(label, &frame);
  EXPECT_LT(ui::test::BackgroundOf(shot, text).lightness(), 80);
  EXPECT_TRUE(ui::test::ShowsItsText(shot, label, &frame)) << "the label's text is drawn";
  // The look is application-wide, so it is set back for the tests that follow.
  ui::ApplyLook(ui::Look::Light);
}

}  // namespace
