/*
 * Builds five list panes in one window, fills them through the calls the program uses, and checks
 * the rendered picture. The order matters: the clock is fixed first, then the panes are created,
 * the day rows are laid down, the entries answer the calendar request, and last the window is
 * shown and grabbed. The assertions read pixels and cells of the calendar, while the other panes
 * add to the saved picture.
 */
#include "mero/panes/list_pane_bar.h"

#include "mero/panes/appointments_pane.h"
#include "mero/panes/folder_list_pane.h"
#include "mero/panes/index_pane.h"
#include "mero/panes/list_pane_test_support.h"
#include "mero/panes/messages_pane.h"
#include "mero/panes/pane_fill.h"
#include "mero/panes/templates_pane.h"
#include "mero/services/widget_test_support.h"
#include "platform/ui/application.h"

#include <QGridLayout>
#include <QImage>

#include <gtest/gtest.h>

using namespace pane_test;

namespace {

// The five list panes side by side as the main frame docks them, filled
// as a working day leaves them; the picture is written for a look.
TEST(ListPaneBarTest, ThePanesFilledAsAWorkingDayLeavesThem) {
  ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
  // Monday 22 December 2025, the fourth Advent Sunday just before.
  const COleDateTime now(2025, 12, 22, 10, 0, 0);
  // Must stand before the calendar is filled, because the range of days and today's row both come
  // from this clock.
  const FixedClock clock(now);
  QWidget window;
  window.resize(1400, 520);
  auto* grid = new QGridLayout(&window);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* calendar = new CKalenderBar;
  auto* messages = new CMeldungenBar;
  auto* folders = new COrdnerlisteBar;
  auto* index = new CIndexBar;
  auto* templates = new CVorlagenBar;
  grid->addWidget(calendar, 0, 0, 2, 1);
  grid->addWidget(messages, 0, 1);
  grid->addWidget(folders, 1, 1);
  grid->addWidget(index, 0, 2);
  grid->addWidget(templates, 1, 2);
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);
  grid->setColumnStretch(2, 1);
  for (CListPaneBar* pane :
       std::initializer_list<CListPaneBar*>{calendar, messages, folders, index, templates})
    ASSERT_TRUE(pane->Create());

  // Declared after the window, so the entries are destroyed first, while the lists that show them
  // still exist.
  Project project;
  Entry* followUp = project.Add(QStringLiteral("Angebot Müller"));
  followUp->calendar = {
      {now, QStringLiteral("09:30"), QStringLiteral("Wiedervorlage"), 0},
      {now - 3.0, QString(), QStringLiteral("...bis (3 Tage überfällig)"), 0},
      {now + 1.0, QStringLiteral("14:00"), QStringLiteral("Erledigt"), 1},
  };
  Entry* scan = project.Add(QStringLiteral("Scan 0042"));
  scan->calendar = {{now, QString(), QStringLiteral("Dokument"), 1}};
  // The day rows have to exist before the refresh, since an entry whose day has no row is dropped.
  FillCalendarDays();
  {
    // The calendar takes its project from the selected entry. The scope puts the previous
    // selection back as soon as the refresh is done.
    const Selected selected(project.root.get());
    RefreshCalendar();
  }
  // The view starts at the week before today.
  calendar->GetTerminList()->scrollToItem(
      calendar->GetTerminList()->topLevelItem(calendar->GetTerminList()->FindDayRow(now - 8.0)),
      QAbstractItemView::PositionAtTop);
  AddScriptMessage(QStringLiteral("WRITE"), QStringLiteral("Skript gelaufen"));
  AddMessageLine(QStringLiteral("-"), QStringLiteral("----"), nullptr);
  AddMessageLine(QStringLiteral("Info"), QStringLiteral("Dokument geprüft"), scan);
  folders->GetSearchField()->setText(QStringLiteral("an"));
  folders->AddRow(QStringLiteral("A"), QStringLiteral("Angebote"), nullptr);
  folders->AddRow(QStringLiteral("R"), QStringLiteral("Rechnungen"), nullptr);
  for (const char* term : {"Angebot", "Rechnung", "Vertrag"})
    index->AddIndexRow(QString::fromUtf8(term), QStringLiteral("1"));
  AddTemplateRow(QStringLiteral("Brief.tif"));
  AddTemplateRow(QStringLiteral("Fax.pdf"));

  window.show();
  widget_test::ProcessPosted();
  const QImage picture = window.grab().toImage();
  ASSERT_FALSE(picture.isNull());
  EXPECT_TRUE(picture.save(widget_test::OutputFile(QStringLiteral("list_panes.png"))));

  // Today's rows are pink, the week row yellow; the panes' lists fill
  // them, so no black shows.
  CTerminListctrl& list = *calendar->GetTerminList();
  // The clock's day is a Monday, so its week row lies directly above, at today - 1, and the first
  // of its entries directly below, at today + 1.
  const int today = list.FindDayRow(now);
  const QRect todayRect = list.visualItemRect(list.topLevelItem(today + 1));
  // The picture is of the whole window, so the row's centre is mapped from the list's viewport.
  // Its height alone is used; x is fixed at 20, inside the leftmost pane.
  const QPoint inside = list.viewport()->mapTo(&window, todayRect.center() + QPoint(0, 0));
  EXPECT_EQ(picture.pixelColor(QPoint(20, inside.y())), QColor(255, 225, 255));
  const QRect weekRect = list.visualItemRect(list.topLevelItem(today - 1));
  const QPoint week = list.viewport()->mapTo(&window, weekRect.center());
  EXPECT_EQ(picture.pixelColor(QPoint(20, week.y())), QColor(255, 255, 196));
  // One day back is Sunday 21 December, whose holiday name stands in column 3.
  EXPECT_EQ(list.GetItemText(list.FindDayRow(now - 1.0), 3), QStringLiteral("vierter Advent"));
}

}  // namespace
