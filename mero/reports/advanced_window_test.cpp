/*
 * Tests CadvWnd with a subclass that counts its draws and attachments. Most tests call grab, which
 * paints the window at once, and then compare the draw count, the dirty flag or a pixel. The last
 * two cover the ways into a parent: Create with a rectangle, and CreateFromItem in place of a
 * dialog template's control.
 */
#include "mero/reports/advanced_window.h"

#include "mero/framework/layout_canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

namespace {

// A window that fills its content with one colour and counts the times it
// was drawn.
class CCountingWindow : public CadvWnd {
 public:
  using CadvWnd::CadvWnd;
  void DrawContent(ILayoutCanvas* dc, const QRect& rect) override {
    // Counted before the check, so a draw that leaves the content out counts too.
    ++draws;
    // Leaves a margin of 10 pixels on each side, where the erased background stays visible.
    if (paintContent) dc->FillRectangle(rect.adjusted(10, 10, -10, -10), RGB(0, 0, 255));
  }
  BOOL OnAttached() override {
    ++attached;
    return attachResult;
  }
  int draws = 0;
  int attached = 0;
  BOOL attachResult = TRUE;
  bool paintContent = true;
};

// The pixel (2, 2) lies in that margin, so it shows what EraseBackground filled in. The grab
// paints first, so a dirty bitmap is already redrawn.
QRgb Corner(CadvWnd& window) {
  return window.grab().toImage().pixel(2, 2);
}

TEST(AdvancedWindowTest, MemoryModeDrawsOnlyWhenDirty) {
  ui::EnsureGuiApplication();
  CCountingWindow window;
  window.resize(120, 80);
  window.SetMemoryMode(TRUE);
  window.show();
  window.grab();
  EXPECT_EQ(window.draws, 1);
  EXPECT_FALSE(window.IsDirty());
  window.repaint();
  const QImage copied = window.grab().toImage();
  EXPECT_EQ(window.draws, 1) << "a repaint copies the bitmap";
  // The middle of the 120 x 80 window, well inside the blue content.
  EXPECT_EQ(QColor(copied.pixel(60, 40)), QColor(0, 0, 255));
  window.SetDirty(TRUE);
  window.grab();
  EXPECT_EQ(window.draws, 2);
  // On a visible window the resize event arrives at once, so the bitmap already has the new size
  // and is dirty before the next paint.
  window.resize(200, 90);
  ASSERT_NE(window.GetMemoryBitmap(), nullptr);
  EXPECT_EQ(window.GetMemoryBitmap()->size(), QSize(200, 90) * window.devicePixelRatioF());
  EXPECT_TRUE(window.IsDirty());
  window.grab();
  EXPECT_EQ(window.draws, 3);
}

TEST(AdvancedWindowTest, DirectModeDrawsEveryPaint) {
  ui::EnsureGuiApplication();
  CCountingWindow window;
  window.resize(60, 40);
  window.show();
  window.grab();
  window.grab();
  // One draw per grab; show adds none, as no event loop runs here to deliver its paint.
  EXPECT_EQ(window.draws, 2);
  EXPECT_EQ(window.GetMemoryBitmap(), nullptr);
}

TEST(AdvancedWindowTest, MemoryModeOnTwiceMakesOneBitmapAndOffDeletesIt) {
  ui::EnsureGuiApplication();
  CCountingWindow window;
  window.resize(50, 50);
  window.SetMemoryMode(TRUE);
  const QPixmap* bitmap = window.GetMemoryBitmap();
  ASSERT_NE(bitmap, nullptr);
  // A new bitmap starts dirty. Clearing the flag makes a second rebuild visible, since that would
  // set it again.
  window.SetDirty(FALSE);
  window.SetMemoryMode(TRUE);
  EXPECT_EQ(window.GetMemoryBitmap(), bitmap);
  EXPECT_FALSE(window.IsDirty()) << "the same mode changes nothing";
  window.SetMemoryMode(FALSE);
  EXPECT_EQ(window.GetMemoryBitmap(), nullptr);
  EXPECT_FALSE(window.IsMemoryMode());
}

TEST(AdvancedWindowTest, OwnBackgroundOnlyWithItsFlag) {
  ui::EnsureGuiApplication();
  CCountingWindow window;
  window.paintContent = false;
  window.resize(40, 40);
  window.SetMemoryMode(TRUE);
  window.show();
  // The flag 1 is not kOwnBackground: the red is stored, but the window colour still fills the
  // corner.
  window.SetBackground(RGB(255, 0, 0), 1);
  window.SetDirty(TRUE);
  EXPECT_EQ(QColor(Corner(window)), window.palette().color(QPalette::Base));
  window.SetBackground(RGB(255, 0, 0), CadvWnd::kOwnBackground);
  // Needed because SetBackground does not mark the bitmap dirty; without it the grab would copy
  // the old colour.
  window.SetDirty(TRUE);
  EXPECT_EQ(QColor(Corner(window)), QColor(255, 0, 0));
  EXPECT_EQ(window.GetBackgroundColor(), RGB(255, 0, 0));
  EXPECT_EQ(window.GetFlags(), CadvWnd::kOwnBackground);
}

TEST(AdvancedWindowTest, ANewPaletteDrawsAnew) {
  ui::EnsureGuiApplication();
  CCountingWindow window;
  window.resize(40, 40);
  window.SetMemoryMode(TRUE);
  window.show();
  // Draws once and clears the flag, so the dirty flag seen below comes from the palette change
  // alone.
  window.grab();
  QPalette palette = window.palette();
  palette.setColor(QPalette::Base, QColor(1, 2, 3));
  window.setPalette(palette);
  EXPECT_TRUE(window.IsDirty());
  window.grab();
  EXPECT_EQ(window.draws, 2);
}

TEST(AdvancedWindowTest, CreateTakesRightAndBottomAsTheSize) {
  ui::EnsureGuiApplication();
  QWidget parent;
  parent.resize(400, 300);
  CCountingWindow window;
  // Read as edges, this rectangle would be 190 x 80; read as position and size it is 200 x 100 at
  // (10, 20).
  EXPECT_TRUE(window.Create(RECT{10, 20, 200, 100}, &parent, 77));
  EXPECT_EQ(window.geometry(), QRect(10, 20, 200, 100));
  EXPECT_EQ(window.parentWidget(), &parent);
  EXPECT_EQ(window.GetDlgCtrlID(), 77);
  EXPECT_EQ(window.attached, 1);
  CCountingWindow orphan;
  EXPECT_FALSE(orphan.Create(RECT{0, 0, 10, 10}, nullptr, 1));
  CCountingWindow refusing;
  // Create returns the answer of OnAttached, but by then the window is already a child of the
  // parent, so it has to be released below as well.
  refusing.attachResult = FALSE;
  EXPECT_FALSE(refusing.Create(RECT{0, 0, 10, 10}, &parent, 2));
  // The window is the parent's child until it goes.
  window.setParent(nullptr);
  refusing.setParent(nullptr);
}

ui::DialogTemplate ChartPageTemplate() {
  ui::DialogTemplate t;
  t.id = 0;
  t.caption = QStringLiteral("Diagramm");
  t.cx = 200;
  t.cy = 120;
  ui::ControlTemplate area;
  area.id = 1200;
  area.kind = ui::ControlKind::Custom;
  // The name links the template to the class: the control is built by whatever was registered
  // under it.
  area.className = QString::fromLatin1(CadvWnd::kWindowClassName);
  area.x = 5;
  area.y = 5;
  area.cx = 150;
  area.cy = 100;
  t.controls.push_back(area);
  return t;
}

TEST(AdvancedWindowTest, TemplatesNameTheWindowClassAndItemsAreAdopted) {
  ui::EnsureGuiApplication();
  // Must come before the dialog is built, because the template's class name is resolved while its
  // controls are made.
  CadvWnd::RegisterWindowClass();
  EXPECT_TRUE(CadvWnd::IsWindowClassRegistered());
  ui::CDialog dialog(ChartPageTemplate());
  EXPECT_NE(dialog.GetDlgItemAs<CadvWnd>(1200), nullptr);
  // Read before the swap; afterwards the id leads to the adopted window.
  const QRect place = dialog.GetDlgItem(1200)->geometry();

  auto* adopted = new CCountingWindow;
  EXPECT_TRUE(adopted->CreateFromItem(1200, &dialog));
  EXPECT_EQ(dialog.GetDlgItem(1200), adopted);
  EXPECT_EQ(adopted->geometry(), place);
  EXPECT_EQ(adopted->GetDlgCtrlID(), 1200);
  // An id the dialog does not have leaves the window alone.
  CCountingWindow stray;
  // CreateFromItem looks the id up first and returns before handing the window over. That matters
  // here, as the host would delete an object that lives on the stack.
  EXPECT_FALSE(stray.CreateFromItem(4711, &dialog));
  EXPECT_EQ(stray.attached, 0);
}

}  // namespace
