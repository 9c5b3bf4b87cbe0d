#include "platform/ui/looks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include "platform/ui/application.h"

namespace {

struct LookCase {
  ui::Look look;
  const char* name;
};
const LookCase kLooks[] = {
    {ui::Look::Light, "hell"}, {ui::Look::Blue, "blau"}, {ui::Look::Dark, "dunkel"}};

TEST(Contrast, FollowsTheRelativeLuminanceOfBothColours) {
  EXPECT_DOUBLE_EQ(ui::ContrastRatio(Qt::black, Qt::white), 21.0);
  EXPECT_DOUBLE_EQ(ui::ContrastRatio(Qt::white, Qt::black), 21.0);
  EXPECT_DOUBLE_EQ(ui::ContrastRatio(QColor(0x80, 0x40, 0x20), QColor(0x80, 0x40, 0x20)), 1.0);
  // #777777 on white just misses 4.5, #767676 just makes it.
  EXPECT_LT(ui::ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.5);
  EXPECT_GT(ui::ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.5);
  EXPECT_NEAR(ui::RelativeLuminance(QColor(0x80, 0x80, 0x80)), 0.2159, 0.0001);
  // Green weighs most, blue least.
  EXPECT_GT(ui::RelativeLuminance(Qt::green), ui::RelativeLuminance(Qt::red));
  EXPECT_GT(ui::RelativeLuminance(Qt::red), ui::RelativeLuminance(Qt::blue));
}

TEST(Contrast, TextOnABackgroundOfItsOwnStaysReadable) {
  const QColor paleYellow(0xFF, 0xFF, 0xE1);
  const QColor lightGrey(0xE8, 0xE8, 0xE8);
  struct Case {
    QColor background;
    QColor preferred;
    QColor expected;
  };
  const Case cases[] = {
      {paleYellow, lightGrey, Qt::black},                // the dark look's text on a pale field
      {QColor(0x25, 0x25, 0x28), Qt::black, Qt::white},  // black text on a dark field
      {paleYellow, QColor(0x20, 0x20, 0x60), QColor(0x20, 0x20, 0x60)},  // kept: readable
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::ReadableTextOn(c.background, c.preferred), c.expected)
        << c.background.name().toStdString();
  // Greyed text keeps its own grey, readable and apart from black.
  const QColor greyed = ui::ReadableGreyedTextOn(paleYellow, QColor(0xA8, 0xA8, 0xAC));
  EXPECT_GE(ui::ContrastRatio(greyed, paleYellow), ui::kTextContrast);
  EXPECT_GE(ui::ContrastRatio(greyed, Qt::black), ui::kGreyedApart);
}

// Every text role of every look against the background it is drawn on:
// edits and lists (text on base, alternate rows, the selection), menus
// (drawn on the base, enabled and greyed), panes and bars (window text on
// window, button text on buttons, tool tips); greyed text stays apart
// from enabled text.
TEST(Looks, EveryTextOfEveryLookKeepsItsContrast) {
  struct Pair {
    QPalette::ColorGroup group;
    QPalette::ColorRole text;
    QPalette::ColorRole background;
    const char* what;
  };
  const Pair pairs[] = {
      {QPalette::Active, QPalette::Text, QPalette::Base, "edit and list text"},
      {QPalette::Inactive, QPalette::Text, QPalette::Base, "text of an inactive window"},
      {QPalette::Disabled, QPalette::Text, QPalette::Base, "greyed edit text, greyed menu entry"},
      {QPalette::Active, QPalette::PlaceholderText, QPalette::Base, "hint in an edit"},
      {QPalette::Active, QPalette::Text, QPalette::AlternateBase, "alternate list rows"},
      {QPalette::Active, QPalette::HighlightedText, QPalette::Highlight, "selected row or entry"},
      {QPalette::Active, QPalette::WindowText, QPalette::Window, "pane and label text"},
      {QPalette::Disabled, QPalette::WindowText, QPalette::Window, "greyed label"},
      {QPalette::Active, QPalette::ButtonText, QPalette::Button, "button and tab text"},
      {QPalette::Disabled, QPalette::ButtonText, QPalette::Button, "greyed button"},
      {QPalette::Active, QPalette::ToolTipText, QPalette::ToolTipBase, "tool tip"},
      {QPalette::Active, QPalette::Text, QPalette::Window, "menu bar"},
  };
  for (const LookCase& look : kLooks) {
    const QPalette p = ui::LookPalette(look.look);
    for (const Pair& pair : pairs) {
      const QColor text = p.color(pair.group, pair.text);
      const QColor background = p.color(pair.group, pair.background);
      EXPECT_GE(ui::ContrastRatio(text, background), ui::kTextContrast)
          << look.name << ": " << pair.what << " " << text.name().toStdString() << " on "
          << background.name().toStdString();
      // Menus draw their entries on a slightly lighter base.
      if (pair.background == QPalette::Base) {
        EXPECT_GE(ui::ContrastRatio(text, background.lighter(108)), ui::kTextContrast)
            << look.name << ": " << pair.what << " in a menu";
      }
    }
    for (const QPalette::ColorRole role :
         {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
      EXPECT_GE(
          ui::ContrastRatio(p.color(QPalette::Active, role), p.color(QPalette::Disabled, role)),
          ui::kGreyedApart)
          << look.name << ": greyed text looks like enabled text (role " << int(role) << ")";
    }
  }
}

TEST(Looks, ApplyingALookSetsItsPaletteForEveryWindow) {
  ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
  for (const LookCase& look : kLooks) {
    ui::ApplyLook(look.look);
    EXPECT_EQ(ui::CurrentLook(), look.look);
    QLineEdit edit;
    EXPECT_EQ(edit.palette().color(QPalette::Base),
              ui::LookPalette(look.look).color(QPalette::Base))
        << look.name;
    EXPECT_EQ(edit.palette().color(QPalette::Text),
              ui::LookPalette(look.look).color(QPalette::Text))
        << look.name;
  }
  ui::ApplyLook(ui::Look::Light);
}

}  // namespace
