/*
 * Drives the command chain from end to end. Handlers are mapped on four recording targets, ids
 * arrive through Execute, menu and toolbar actions or key presses, and the tests compare which
 * target got what. Update handlers are checked through QueryState or through the actions after an
 * update pass. RoutingTest wires a fresh router and targets for each test; MenuTest adds a
 * resource script, loaded once per suite, from which menus, toolbar and accelerators are built.
 */
#include "platform/ui/commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <string>
#include <vector>

#include "platform/ui/resource_script.h"
#include "platform/ui/ui_test_support.h"

namespace {

// The script in kMenus repeats 32771 to 32773, 32780 and 32781 as plain numbers, so a value
// changed here must be changed there as well.
constexpr unsigned kNew = 32771;
constexpr unsigned kOpen = 32772;
constexpr unsigned kCut = 32773;
constexpr unsigned kView1 = 32780;
constexpr unsigned kView2 = 32781;
// No test maps a handler for this id and the script does not use it, so it stands for the
// unhandled case.
constexpr unsigned kNobody = 32790;

TEST(RegisteredMessages, SameNameSameIdForTheWholeRun) {
  const unsigned id = ui::RegisterWindowMessage(u"VantoUpdateDocument");
  EXPECT_GE(id, 0xC000u);
  EXPECT_LE(id, 0xFFFFu);
  EXPECT_EQ(ui::RegisterWindowMessage(u"vantoupdatedocument"), id) << "names ignore case";
  EXPECT_EQ(ui::RegisteredMessageName(id), "VantoUpdateDocument");
  const unsigned other = ui::RegisterWindowMessage(u"VantoAnderes");
  EXPECT_NE(other, id);
  EXPECT_EQ(ui::RegisterWindowMessage(u""), 0u);
  EXPECT_EQ(ui::RegisteredMessageName(5), "");
}

// A target that records what reaches it.
struct Recorder : ui::CCmdTarget {
  std::vector<unsigned> got;
  void Handle(unsigned id) {
    // The lambda holds this, so a Recorder must stay at its address once Handle has run; a copy
    // would still record into the original.
    MapCommand(id, [this, id] { got.push_back(id); });
  }
};

class RoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGuiApplication();
    router.SetActiveView(&view);
    router.SetDocument(&document);
    router.SetFrame(&frame);
    router.SetApplication(&app);
  }
  ui::CCommandRouter router;
  Recorder view, document, frame, app;
};

TEST_F(RoutingTest, CommandsGoAlongTheChainToTheFirstHandler) {
  // With kCut on both view and document, only the view may receive it: document.got must hold kNew
  // alone, although the document could have taken kCut too.
  view.Handle(kCut);
  document.Handle(kCut);
  document.Handle(kNew);
  app.Handle(kOpen);
  EXPECT_TRUE(router.Execute(kCut));
  EXPECT_TRUE(router.Execute(kNew));
  EXPECT_TRUE(router.Execute(kOpen));
  EXPECT_FALSE(router.Execute(kNobody));
  EXPECT_EQ(view.got, std::vector<unsigned>{kCut}) << "the view comes first";
  EXPECT_EQ(document.got, std::vector<unsigned>{kNew});
  EXPECT_EQ(app.got, std::vector<unsigned>{kOpen});
  router.SetActiveView(nullptr);
  EXPECT_TRUE(router.Execute(kCut));
  EXPECT_EQ(document.got, (std::vector<unsigned>{kNew, kCut})) << "without a view, the document";
}

// As a derived class's message map comes before its base's: the entry
// mapped last for an id (or a range holding it) is the one that runs.
TEST_F(RoutingTest, TheNewestEntryOfAMapWins) {
  std::vector<std::string> ran;
  // The range covers 32771 and 32772. The single entry mapped after it wins for 32771, while 32772
  // still falls to the range, which gives "derived" and then "base range".
  frame.MapCommandRange(kNew, kOpen, [&](unsigned) { ran.push_back("base range"); });
  frame.MapCommand(kNew, [&] { ran.push_back("derived"); });
  frame.MapUpdate(kNew, [](ui::CCmdUI& ui) { ui.SetText(QStringLiteral("Basis")); });
  frame.MapUpdate(kNew, [](ui::CCmdUI& ui) { ui.SetText(QStringLiteral("Abgeleitet")); });
  EXPECT_TRUE(router.Execute(kNew));
  EXPECT_TRUE(router.Execute(kOpen));
  EXPECT_EQ(ran, (std::vector<std::string>{"derived", "base range"}));
  EXPECT_EQ(router.QueryState(kNew).m_text.value_or(QString()), QStringLiteral("Abgeleitet"));

  // A handler may add to its own map while it runs.
  int added = 0;
  // Each run appends an entry to the vector that holds the running handler, for ids 32880 to 32899
  // over the twenty runs. The vector can reallocate as it grows, so HandleCommand must not depend
  // on the stored handler staying in place while it runs.
  frame.MapCommand(kCut, [&] { frame.MapCommand(kView1 + 100 + added++, [] {}); });
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(router.Execute(kCut));
  EXPECT_EQ(added, 20);
}

TEST_F(RoutingTest, UpdatesAskTheChainAndDefaultToWhetherAHandlerExists) {
  frame.Handle(kOpen);
  document.MapUpdate(kCut, [](ui::CCmdUI& ui) { ui.Enable(false); });
  view.MapUpdate(kNew, [](ui::CCmdUI& ui) {
    ui.SetCheck(1);
    ui.SetText(QStringLiteral("&Neu (2)"));
  });
  app.Handle(kNew);
  // A view that passes the decision on.
  view.MapUpdate(kView1, [](ui::CCmdUI& ui) { ui.ContinueRouting(); });
  document.MapUpdate(kView1, [](ui::CCmdUI& ui) {
    ui.SetRadio(true);
    ui.Enable(true);
  });
  // No target handles the command kView2, yet it is expected to be enabled: once an update handler
  // has decided, a missing command handler no longer greys the item. SetRadio(false) stores check
  // 0 with the radio flag on, which is not the same as a check that was not set.
  view.MapUpdateRange(kView2, kView2, [](ui::CCmdUI& ui) { ui.SetRadio(false); });

  struct Case {
    unsigned id;
    bool enabled;
    int check;  // -1: not set
    bool radio;
    const char* text;  // nullptr: not set
  } cases[] = {
      {kOpen, true, -1, false, nullptr},     // a handler, no update handler: enabled
      {kNobody, false, -1, false, nullptr},  // nobody handles it: greyed
      {kCut, false, -1, false, nullptr},     // the update handler greys it
      {kNew, true, 1, false, "&Neu (2)"},    // an update handler that leaves enable alone
      {kView1, true, 1, true, nullptr},      // passed on to the document
      {kView2, true, 0, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const ui::CCmdUI state = router.QueryState(c.id);
    EXPECT_EQ(state.m_bEnabled, c.enabled);
    EXPECT_EQ(state.m_nCheck.value_or(-1), c.check);
    EXPECT_EQ(state.m_bRadio, c.radio);
    EXPECT_EQ(state.m_text.has_value(), c.text != nullptr);
    if (c.text != nullptr) {
      EXPECT_EQ(*state.m_text, QString::fromUtf8(c.text));
    }
  }
  // With automatic greying off, an id without handlers counts as enabled, the reverse of the
  // kNobody row above.
  router.SetAutoDisable(false);
  EXPECT_TRUE(router.QueryState(kNobody).m_bEnabled);
}

// Menu, accelerator table and toolbar share the number 30201, and each has its own Find function.
// The string for 32773 has two parts, the status tip before the newline escape and the tool tip
// after it; the one for 32772 has only the first.
const char kMenus[] = R"(
MENU 30201 "Haupt"
BEGIN
  POPUP "&Datei"
  BEGIN
    MENUITEM "&Neu\tStrg+N", 32771
    MENUITEM "Ö&ffnen", 32772
    MENUITEM SEPARATOR
    POPUP "&Ansicht"
    BEGIN
      MENUITEM "Eins", 32780
      MENUITEM "Zwei", 32781
    END
  END
  POPUP "&Bearbeiten"
  BEGIN
    MENUITEM "&Ausschneiden", 32773
  END
END

ACCELERATORS 30201
BEGIN
  "Ctrl+N", 32771
  "X", 32773, VIRTKEY, CONTROL
END

TOOLBAR 30201, 16, 15
BEGIN
  BUTTON 32771, "Neu"
  SEPARATOR
  BUTTON 32773
END

STRINGTABLE
BEGIN
  32773, "Schneidet die Auswahl aus\nAusschneiden"
  32772, "Öffnet ein Projekt"
END
)";

class MenuTest : public RoutingTest {
 protected:
  // Runs once, ahead of the fixture's SetUp, so it creates the application itself. A script error
  // stops here with its text instead of showing up later as missing templates.
  static void SetUpTestSuite() {
    ui::EnsureGuiApplication();
    ui::ScriptError error;
    ASSERT_TRUE(ui::AddResourceScript(QString::fromUtf8(kMenus), "commands_test", &error))
        << error.ToString().toStdString();
  }
  static void TearDownTestSuite() { ui::ClearAddedResourceScripts(); }
};

// Searches depth first, sub-menus included, and returns null when the id is nowhere. Pass a real
// command id: separators and sub-menu entries have id 0, so a search for 0 would stop at the first
// of them.
QAction* FindAction(QMenu* menu, unsigned id) {
  for (QAction* action : menu->actions()) {
    if (ui::CommandIdOf(action) == id) return action;
    if (action->menu() != nullptr)
      if (QAction* found = FindAction(action->menu(), id)) return found;
  }
  return nullptr;
}

TEST_F(MenuTest, MenuBarFromTheTableSendsAndUpdatesItsItems) {
  const ui::MenuTemplate* tmpl = ui::FindMenuTemplate(30201);
  ASSERT_NE(tmpl, nullptr);
  QMainWindow window;
  ui::BuildMenuBar(*tmpl, window.menuBar(), router);
  const QList<QAction*> top = window.menuBar()->actions();
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0]->text(), "&Datei");
  QMenu* file = top[0]->menu();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->actions().size(), 4);
  EXPECT_EQ(file->actions()[0]->text(), "&Neu\tStrg+N");
  EXPECT_TRUE(file->actions()[2]->isSeparator());
  EXPECT_EQ(file->actions()[1]->statusTip(), QString::fromUtf8("Öffnet ein Projekt"));

  document.Handle(kNew);
  view.MapUpdate(kView1, [](ui::CCmdUI& ui) { ui.SetRadio(true); });
  emit file->aboutToShow();  // the update pass before the menu shows
  EXPECT_TRUE(FindAction(file, kNew)->isEnabled());
  EXPECT_FALSE(FindAction(file, kOpen)->isEnabled()) << "no handler: greyed";
  EXPECT_TRUE(FindAction(file, kView1)->isChecked()) << "sub-menus are updated too";
  FindAction(file, kNew)->trigger();
  EXPECT_EQ(document.got, std::vector<unsigned>{kNew});

  // A command whose update says "not checked" is a plain item (no empty
  // box); checked, it carries its mark, and loses it again.
  bool checked = false;
  // The lambda reads checked by reference at each pass, so flipping the variable and emitting
  // aboutToShow again is enough to change the state.
  view.MapUpdate(kNew, [&](ui::CCmdUI& ui) { ui.SetCheck(checked ? 1 : 0); });
  emit file->aboutToShow();
  EXPECT_FALSE(FindAction(file, kNew)->isCheckable());
  checked = true;
  emit file->aboutToShow();
  EXPECT_TRUE(FindAction(file, kNew)->isCheckable());
  EXPECT_TRUE(FindAction(file, kNew)->isChecked());
  checked = false;
  emit file->aboutToShow();
  EXPECT_FALSE(FindAction(file, kNew)->isCheckable());
  EXPECT_FALSE(FindAction(file, kNew)->isChecked());
}

TEST_F(MenuTest, ContextMenuFromTheFirstPopup) {
  const ui::MenuTemplate* tmpl = ui::FindMenuTemplate(30201);
  ASSERT_NE(tmpl, nullptr);
  view.Handle(kCut);
  // items[1] is the template's second popup, &Bearbeiten, with the single item kCut. No parent is
  // passed, so the caller owns the menu and the unique_ptr deletes it.
  std::unique_ptr<QMenu> menu(ui::BuildPopupMenu(tmpl->items[1].items, QString(), nullptr, router));
  ASSERT_EQ(menu->actions().size(), 1);
  emit menu->aboutToShow();
  EXPECT_TRUE(menu->actions()[0]->isEnabled());
  menu->actions()[0]->trigger();
  EXPECT_EQ(view.got, std::vector<unsigned>{kCut});
}

TEST_F(MenuTest, ToolbarsAreUpdatedOnIdle) {
  const ui::ToolbarTemplate* tmpl = ui::FindToolbarTemplate(30201);
  ASSERT_NE(tmpl, nullptr);
  QMainWindow window;
  QToolBar* bar = ui::BuildToolBar(*tmpl, &window, router);
  window.addToolBar(bar);
  ASSERT_EQ(bar->actions().size(), 3);
  QAction* cut = bar->actions()[2];
  EXPECT_EQ(ui::CommandIdOf(cut), kCut);
  EXPECT_EQ(cut->toolTip(), "Ausschneiden") << "from the command's string resource";
  EXPECT_EQ(cut->statusTip(), "Schneidet die Auswahl aus");
  bool canCut = false;
  view.Handle(kCut);
  view.MapUpdate(kCut, [&](ui::CCmdUI& ui) { ui.Enable(canCut); });
  // This pass runs at once and greys the button. After canCut changes, only the idle timer can
  // enable it again, so the wait below proves that the timer works.
  router.UpdateToolBars();
  EXPECT_FALSE(cut->isEnabled());
  canCut = true;
  router.StartIdleUpdates(5);
  QTRY_VERIFY_WITH_TIMEOUT(cut->isEnabled(), 2000);
  router.StopIdleUpdates();
  cut->trigger();
  EXPECT_EQ(view.got, std::vector<unsigned>{kCut});
}

TEST_F(MenuTest, AcceleratorsSendEnabledCommandsOnly) {
  const ui::AcceleratorTable* table = ui::FindAcceleratorTable(30201);
  ASSERT_NE(table, nullptr);
  QMainWindow window;
  EXPECT_EQ(ui::InstallAccelerators(*table, &window, router), 2);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // kNew has no update handler and is enabled because the document handles it. kCut has a handler
  // in the view, but its update handler greys it, so only the state check can hold it back.
  document.Handle(kNew);
  view.Handle(kCut);
  bool canCut = false;
  view.MapUpdate(kCut, [&](ui::CCmdUI& ui) { ui.Enable(canCut); });
  QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(document.got, std::vector<unsigned>{kNew});
  QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
  EXPECT_TRUE(view.got.empty()) << "a greyed command does nothing";
  canCut = true;
  QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(view.got, std::vector<unsigned>{kCut});
}

// The picture of a window with the table's menu bar and toolbar: every
// menu title and every button stands whole in it with its text drawn.
TEST_F(MenuTest, GrabOfAMainWindowWithMenuAndToolbar) {
  QMainWindow window;
  ui::BuildMenuBar(*ui::FindMenuTemplate(30201), window.menuBar(), router);
  QToolBar* bar = ui::BuildToolBar(*ui::FindToolbarTemplate(30201), &window, router);
  window.addToolBar(bar);
  window.resize(360, 120);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QImage shot = ui::test::GrabToPng(&window, QStringLiteral("main_window_menu_toolbar"));
  QMenuBar* menuBar = window.menuBar();
  ASSERT_EQ(menuBar->actions().size(), 2);
  for (QAction* menu : menuBar->actions()) {
    // This rectangle is in the menu bar's own coordinates while the picture is of the window,
    // hence RectIn before the pixels are counted.
    const QRect title = menuBar->actionGeometry(menu);
    EXPECT_TRUE(menuBar->rect().contains(title)) << menu->text().toStdString();
    EXPECT_GT(ui::test::InkPixels(shot, ui::test::RectIn(menuBar, &window, title)), 20)
        << menu->text().toStdString();
  }
  int buttons = 0;
  for (QAction* action : bar->actions()) {
    // A separator has no text to look for, so two of the three actions remain. The final count
    // also catches a toolbar without buttons, for which the loop would pass without testing
    // anything.
    if (action->isSeparator()) continue;
    ++buttons;
    QWidget* button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(ui::test::IsShownWhole(button)) << action->text().toStdString();
    EXPECT_GT(ui::test::InkPixels(shot, ui::test::RectIn(button, &window)), 20)
        << action->text().toStdString();
  }
  EXPECT_EQ(buttons, 2);
}

}  // namespace
