/*
 * Checks the messages pane through the same fill functions the program calls: row colours by kind
 * and entry, sorting on a header click, and the name reported on focus. The index list is coloured
 * alongside, to show where its rules differ for rows without an entry.
 */
#include "mero/panes/messages_pane.h"

#include "mero/panes/index_pane.h"
#include "mero/panes/list_pane_test_support.h"
#include "mero/panes/pane_fill.h"
#include "platform/ui/application.h"

#include <QCoreApplication>
#include <QFocusEvent>

#include <gtest/gtest.h>

using namespace pane_test;

namespace {

class MessagesPaneTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(ui::EnsureGuiApplication(), nullptr); }
};

// The row colours of the messages and the index lists.
TEST_F(MessagesPaneTest, RowColours) {
  CMeldungenBar messages;
  ASSERT_TRUE(messages.Create());
  // Declared after the pane, so the entries are gone before the list is.
  Project project;
  Entry* plain = project.Add(QStringLiteral("weiß"));
  Entry* red = project.Add(QStringLiteral("rot"));
  red->color = RGB(200, 0, 0);
  Entry* none = project.Add(QStringLiteral("ohne Farbe"));
  none->color = 0;
  // Each line arrives at the top: the last one is row 0.
  AddMessageLine(QStringLiteral("Info"), QStringLiteral("0"), none);
  // Two lines with the same colourless entry, so that they land on neighbouring rows: after four
  // more insertions at the top this one is row 4 and the one before it row 5, which shows both
  // stripe colours.
  AddMessageLine(QStringLiteral("Info"), QStringLiteral("1"), none);
  AddMessageLine(QStringLiteral("-"), QStringLiteral("---"), plain);
  AddMessageLine(QStringLiteral("Info"), QStringLiteral("r"), red);
  AddScriptMessage(QStringLiteral("WRITE"), QStringLiteral("Skript"));
  AddMessageLine(QStringLiteral("Info"), QStringLiteral("w"), plain);
  CPaneListctrl& list = *messages.GetList();
  const struct {
    int row;
    COLORREF colour;
  } cases[] = {
      {0, RGB(255, 255, 255)},  // the base entry's white
      {1, RGB(255, 64, 64)},    // no entry
      {2, RGB(200, 0, 0)},      // the entry's colour
      {3, RGB(64, 255, 64)},    // a separator line, whatever its entry
      {4, RGB(212, 212, 255)},  // an entry without colour: even row
      {5, RGB(236, 236, 255)},  // ... and odd row
  };
  for (const auto& c : cases) {
    EXPECT_EQ(list.GetRowColor(c.row, list.GetItemData(c.row)), c.colour) << c.row;
  }

  CIndexBar index;
  ASSERT_TRUE(index.Create());
  index.AddIndexRow(QStringLiteral("Akte"), QStringLiteral("1"));
  index.AddIndexRow(QStringLiteral("-"), QStringLiteral("1"));
  index.AddIndexRow(QStringLiteral("Brief"), QStringLiteral("1"));
  CPaneListctrl& terms = *index.GetList();
  // No data is passed here, yet the row gets the even stripe and not the red of a message without
  // an entry. The separator's green is the same in both lists.
  EXPECT_EQ(terms.GetRowColor(0, 0), RGB(212, 212, 255));
  EXPECT_EQ(terms.GetRowColor(1, 0), RGB(64, 255, 64));
  EXPECT_EQ(terms.GetRowColor(2, 0), RGB(212, 212, 255));
}

TEST_F(MessagesPaneTest, AHeaderClickSortsTheLinesWithoutCaseAndTheFocusTellsTheListsName) {
  CMeldungenBar messages;
  ASSERT_TRUE(messages.Create());
  for (const char* kind : {"beta", "Alpha", "gamma"})
    AddScriptMessage(QString::fromUtf8(kind), QStringLiteral("x"));
  // Insertion at the top leaves the lines as gamma, Alpha, beta, so the click has to reorder them.
  CPaneListctrl& list = *messages.GetList();
  list.OnHeaderClick(0);
  EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("Alpha"));
  EXPECT_EQ(list.GetItemText(2, 0), QStringLiteral("gamma"));

  // Attached after the sort and declared after the pane, so it detaches itself while the list
  // still exists.
  Host host(&list);
  QFocusEvent focus(QEvent::FocusIn);
  // Delivered directly, so the window need not be shown or hold the real focus.
  QCoreApplication::sendEvent(&list, &focus);
  EXPECT_EQ(host.keys, QStringList{"MeldungListctrl"});
}

}  // namespace
