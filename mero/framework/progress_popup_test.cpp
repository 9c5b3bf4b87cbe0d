/*
 * Exercises the windowed progress popup through its public methods, with real Qt windows but a
 * manual clock in place of waiting. The fixture empties the "Settings" section before each test,
 * since a popup reads its place there when its window is created and writes it back when the
 * window goes. The refresh tests move the clock by hand around the 333 ms limit, the cancel tests
 * post or simulate input, and the later ones cover modal state, missing windows, layout and the
 * factory.
 */
#include "mero/framework/progress_popup.h"

#include "mero/services/process_utils.h"
#include "platform/registry/profile.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ProgressPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    SetMessagePumpThread();
    // Without this, a position stored by an earlier test would decide where the next popups
    // appear.
    DeleteProfileSection("Settings");
  }
  // Far from 0, so that the first refresh is due at once.
  CManualTickClock clock{100000};
};

TEST_F(ProgressPopupTest, CaptionShowsRoundedPercentOfTheRange) {
  struct Case {
    int lower, upper, pos;
    const char* caption;
  } cases[] = {
      {0, 3, 1, "Berechne... [33%]"},
      {0, 3, 2, "Berechne... [67%]"},
      {0, 200, 1, "Berechne... [1%]"},  // 0.5 rounds up
      {10, 20, 20, "Berechne... [100%]"},
      // An empty range gives 0 %, which is the last percent shown already:
      // the caption keeps the plain title.
      {5, 5, 5, "Berechne..."},
      {7, 3, 6, "Berechne..."},
  };
  for (const Case& c : cases) {
    // A new popup for each row: the last percent shown is remembered, and a value left from the
    // row before would change the caption in the rows that expect the plain title.
    CProgressPopup popup(nullptr, "Berechne...", FALSE, &clock);
    ASSERT_TRUE(popup.HasWindow());
    popup.SetRange(c.lower, c.upper, 1);
    clock.Advance(1000);
    popup.SetPos(c.pos);
    EXPECT_EQ(popup.GetCaption(), c.caption) << c.lower << ".." << c.upper << " @" << c.pos;
  }
}

TEST_F(ProgressPopupTest, RefreshesBarAndCaptionAtMostEvery333Ms) {
  CProgressPopup popup(nullptr, "Lese Indexdatei", TRUE, &clock);
  popup.SetRange(0, 100, 1);
  clock.Advance(1000);
  popup.SetPos(0);  // refresh now
  // All hundred steps fall on the tick of the refresh just made, so each one only moves m_nPos.
  // Bar and caption therefore still show 0 when the position is 100. At 332 ms the refresh is
  // still refused, one more millisecond makes it due.
  for (int i = 0; i < 100; ++i) popup.StepIt();
  EXPECT_EQ(popup.GetPos(), 100);
  EXPECT_EQ(popup.GetBarValue(), 0);
  EXPECT_EQ(popup.GetCaption(), "Lese Indexdatei");
  clock.Advance(332);
  popup.SetPos(100);
  EXPECT_EQ(popup.GetBarValue(), 0) << "less than 333 ms since the last refresh";
  clock.Advance(1);
  EXPECT_EQ(popup.SetPos(100), 100);
  EXPECT_EQ(popup.GetBarValue(), 100);
  EXPECT_EQ(popup.GetCaption(), "Lese Indexdatei [100%]");
}

TEST_F(ProgressPopupTest, TextSetSoonerThanTheIntervalIsDropped) {
  CProgressPopup popup(nullptr, "T", FALSE, &clock);
  popup.SetText("erste");
  EXPECT_EQ(popup.GetShownText(), "erste");
  // At 100 ms the second text is refused and lost; at 400 ms the third is accepted. Nothing brings
  // "zweite" back later.
  clock.Advance(100);
  popup.SetText("zweite");
  EXPECT_EQ(popup.GetShownText(), "erste");
  clock.Advance(300);
  popup.SetText("dritte");
  EXPECT_EQ(popup.GetShownText(), "dritte");
}

TEST_F(ProgressPopupTest, SavedPositionIsUsedOnlyWhenOnScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  struct Case {
    int x, y;
    bool centred;
  } cases[] = {
      {-1, -1, true},  {screen.width(), 10, true}, {10, screen.height(), true}, {-5, 20, true},
      {30, 40, false},
  };
  for (const Case& c : cases) {
    // Both values are written before the popup is built, because the place is read once, during
    // creation. The screen's width and height are the first coordinates that lie outside it, which
    // makes them the boundary cases.
    WriteProfileInt("Settings", "X", c.x);
    WriteProfileInt("Settings", "Y", c.y);
    CProgressPopup popup(nullptr, "T", FALSE, &clock);
    const QPoint pos = popup.GetWindow()->pos();
    if (c.centred) {
      const QSize frame = popup.GetWindow()->frameGeometry().size();
      // Centred (the frame may add a few pixels once shown).
      const QPoint centre((screen.width() - frame.width()) / 2,
                          (screen.height() - frame.height()) / 2);
      EXPECT_LE((pos - centre).manhattanLength(), 6) << c.x << "," << c.y;
    } else {
      EXPECT_EQ(pos, QPoint(c.x, c.y));
    }
  }
}

// The end of the inner block destroys the first popup, and that writes 50 and 60. The values are
// checked in the profile and then as the place of a second popup.
TEST_F(ProgressPopupTest, ClosingStoresThePositionForTheNextPopup) {
  {
    CProgressPopup popup(nullptr, "T", FALSE, &clock);
    popup.GetWindow()->move(50, 60);
  }
  EXPECT_EQ(GetProfileInt("Settings", "X", -1), 50);
  EXPECT_EQ(GetProfileInt("Settings", "Y", -1), 60);
  CProgressPopup next(nullptr, "T", FALSE, &clock);
  EXPECT_EQ(next.GetWindow()->pos(), QPoint(50, 60));
}

TEST_F(ProgressPopupTest, EscapeCancelsOnlyWhenThePumpIsAskedTo) {
  CProgressPopup popup(nullptr, "T", FALSE, &clock);
  QWidget* window = popup.GetWindow();
  QCoreApplication::postEvent(window,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  // The filter runs with its Escape check off, so the key goes to the window like any other event
  // and changes nothing.
  popup.PumpMessages(FALSE);
  EXPECT_FALSE(popup.IsCancelled());
  QCoreApplication::postEvent(window,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  popup.PumpMessages(TRUE);
  EXPECT_TRUE(popup.IsCancelled());
  EXPECT_FALSE(window->isVisible()) << "a cancel hides the popup";
  EXPECT_TRUE(popup.HasWindow()) << "but keeps it until the operation ends";
  // Clear makes the same popup usable for another run by taking the cancel back.
  popup.Clear();
  EXPECT_FALSE(popup.IsCancelled());
}

TEST_F(ProgressPopupTest, CancelButtonAlwaysCancels) {
  CProgressPopup popup(nullptr, "T", FALSE, &clock);
  auto* button = popup.GetWindow()->findChild<QPushButton*>("10");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), " Abbrechen ");
  // The popup is not modal, so the click reaches OnCancel through the button's clicked signal,
  // without PumpMessages.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(popup.IsCancelled());
}

TEST_F(ProgressPopupTest, GoModalDisablesTheTopParentUntilTheEnd) {
  QWidget main;
  main.show();
  {
    CProgressPopup popup;
    // May come after the popup is built: the default constructor makes no window, and GoModal asks
    // for the main window only when it creates one.
    CProgressPopup::SetMainWindow(&main);
    ASSERT_TRUE(popup.GoModal("Modal", FALSE));
    EXPECT_FALSE(main.isEnabled());
    EXPECT_TRUE(popup.GetWindow()->isEnabled());
    EXPECT_TRUE(popup.IsModal());
  }
  EXPECT_TRUE(main.isEnabled());
  // The main window is static state shared by the popups of all tests, so it is taken back here.
  CProgressPopup::SetMainWindow(nullptr);
}

TEST_F(ProgressPopupTest, PopupWithoutWindowChangesNothing) {
  CProgressPopup popup;
  popup.SetRange(0, 10, 2);
  // The range was dropped for want of a window, which leaves the default upper bound of 100.
  EXPECT_EQ(popup.GetUpper(), 100);
  EXPECT_EQ(popup.StepIt(), 0);
  EXPECT_EQ(popup.OffsetPos(5), 0);
  EXPECT_EQ(popup.GetPos(), 0);
  popup.SetText("x");
  EXPECT_FALSE(popup.IsCancelled());
}

TEST_F(ProgressPopupTest, WindowClosedBySystemBehavesAsNoWindow) {
  CProgressPopup popup(nullptr, "T", FALSE, &clock);
  popup.GetWindow()->close();
  EXPECT_FALSE(popup.HasWindow());
  // SetPos stores its value even now, while StepIt only answers the position and leaves it at 3.
  popup.SetPos(3);
  EXPECT_EQ(popup.StepIt(), 3);
  EXPECT_EQ(popup.GetPos(), 3);
}

TEST_F(ProgressPopupTest, LayoutKeepsControlsApartAndInside) {
  CProgressPopup popup(nullptr, "Berechne...", FALSE, &clock);
  // The same line count and width that Create uses, so the figures hold for the shown window too.
  const CProgressPopup::Layout layout = popup.ComputeLayout(4, 390);
  const QRect client(QPoint(0, 0), layout.client);
  EXPECT_TRUE(client.contains(layout.text));
  EXPECT_TRUE(client.contains(layout.button));
  EXPECT_TRUE(client.contains(layout.bar));
  EXPECT_FALSE(layout.bar.intersects(layout.button));
  EXPECT_GT(layout.button.top(), layout.text.bottom());
  EXPECT_EQ(layout.button.right(), layout.text.right());
  popup.SetRange(0, 10, 1);
  clock.Advance(1000);
  popup.SetText("Dokument 3 von 10");
  popup.SetPos(3);
  // The picture: the text, the bar filled to a third and the button, each
  // whole in the window.
  QWidget* window = popup.GetWindow();
  window->show();
  const QImage shot = ui::test::GrabToPng(window, QStringLiteral("progress_popup"));
  auto* text = window->findChild<QLabel*>();
  auto* bar = window->findChild<QProgressBar*>();
  auto* button = window->findChild<QPushButton*>();
  ASSERT_TRUE(text && bar && button);
  for (QWidget* part :
       {static_cast<QWidget*>(text), static_cast<QWidget*>(bar), static_cast<QWidget*>(button)}) {
    EXPECT_TRUE(ui::test::IsShownWhole(part));
    EXPECT_GT(ui::test::InkPixels(shot, ui::test::RectIn(part, window)), 20);
  }
  // Left of a third of the bar its chunk is drawn, right of half none.
  const QRect groove = ui::test::RectIn(bar, window).adjusted(3, 3, -3, -3);
  // 3 of 10 fills 30 percent of the bar: the first quarter must be filled and the right half
  // empty. The 3 pixels cut off on each side keep the bar's frame out of the comparison.
  const QRect filled(groove.left(), groove.top(), groove.width() / 4, groove.height());
  const QRect empty(groove.left() + groove.width() / 2, groove.top(), groove.width() / 2,
                    groove.height());
  EXPECT_NE(ui::test::BackgroundOf(shot, filled), ui::test::BackgroundOf(shot, empty));
  EXPECT_EQ(ui::test::InkPixels(shot, empty), 0);
}

TEST_F(ProgressPopupTest, FactoryGivesWindowedPopups) {
  InstallProgressPopupFactory();
  std::unique_ptr<IProgressPopup> popup = CreateProgressPopup("Packen");
  auto* windowed = dynamic_cast<CProgressPopup*>(popup.get());
  ASSERT_NE(windowed, nullptr);
  EXPECT_EQ(windowed->GetCaption(), "Packen");
  // An empty factory brings the silent popup back for whatever runs next.
  SetProgressPopupFactory(nullptr);
}

}  // namespace
