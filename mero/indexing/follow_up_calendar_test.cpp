// Follow-ups in the appointments pane: filling the calendar puts each
// follow-up's row under its day (due, overdue on today's row, done), and a
// double click on a day row makes that day the selected follow-up's due
// date.
#include "mero/indexing/follow_up.h"
#include "mero/indexing/follow_up_test_support.h"
#include "mero/panes/appointments_pane.h"
#include "mero/panes/pane_fill.h"
#include "mero/projects/folder_document_services.h"
#include "mero/services/date_utils.h"
#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class FollowUpCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    calendar = std::make_unique<CKalenderBar>();
    ASSERT_TRUE(calendar->Create());
    calendar->resize(700, 300);
    FillCalendarDays();
    // The program's services, whose calendar rows are the pane's.
    tree.SetDocumentServices(&services);
    document = tree.AddDocument(QStringLiteral("Rechnung"));
  }
  void TearDown() override {
    tree.SetDocumentServices(nullptr);
    g_pShownEntry = nullptr;
    calendar.reset();
  }
  CTerminListctrl& List() { return *calendar->GetTerminList(); }
  // The row texts of a column below the day row of the date.
  QStringList RowsOf(const COleDateTime& day, int column) {
    QStringList texts;
    const int row = List().FindDayRow(day);
    for (int r = row + 1; row >= 0 && r < List().GetItemCount() && List().GetRowKey(r).isEmpty();
         ++r) {
      if (!List().GetItemText(r, 1).startsWith(QLatin1String("KW")))
        texts << List().GetItemText(r, column);
    }
    return texts;
  }

  CFolderDocumentServices services;
  CFollowUpTestDocument tree;
  CDokumentendatei* document = nullptr;
  std::unique_ptr<CKalenderBar> calendar;
};

TEST_F(FollowUpCalendarTest, DueOverdueAndDoneRowsUnderTheirDays) {
  const COleDateTime today = TruncatedDate(COleDateTime::GetCurrentTime());
  CWiedervorlage* due = tree.AddFollowUp(document, QStringLiteral("Termin"));
  due->SetDatum(today + 3.0);
  due->SetZeit(QStringLiteral("09:30"));
  CWiedervorlage* late = tree.AddFollowUp(document, QStringLiteral("Mahnung"));
  late->SetDatum(today - 10.0);
  late->SetZeit(QStringLiteral("11:00"));
  CWiedervorlage* done = tree.AddFollowUp(document, QStringLiteral("bezahlt"));
  done->SetErledigt(TRUE);
  done->SetDatumErledigt(today - 2.0);
  done->SetZeit(QStringLiteral("08:00"));
  g_pShownEntry = due;
  RefreshCalendar();

  EXPECT_EQ(RowsOf(today + 3.0, 3), QStringList{QStringLiteral("Wiedervorlage")});
  EXPECT_EQ(RowsOf(today + 3.0, 2), QStringList{QStringLiteral("09:30")});
  EXPECT_TRUE(RowsOf(today - 10.0, 3).isEmpty());
  EXPECT_EQ(RowsOf(today, 3), QStringList{QStringLiteral("...bis (10 Tage überfällig)")});
  EXPECT_EQ(RowsOf(today, 2), QStringList{QStringLiteral("11:00")});
  EXPECT_EQ(RowsOf(today - 2.0, 3), QStringList{QStringLiteral("Erledigt")});
  EXPECT_EQ(RowsOf(today - 2.0, 5), QStringList{QStringLiteral("Datum")});
  const int row = List().FindDayRow(today) + 1;
  EXPECT_EQ(List().GetItemEntry(row), late);
}

TEST_F(FollowUpCalendarTest, ADoubleClickedDayBecomesTheDueDate) {
  const COleDateTime today = TruncatedDate(COleDateTime::GetCurrentTime());
  CWiedervorlage* f = tree.AddFollowUp(document, QStringLiteral("Termin"));
  f->SetDatum(today - 1.0 + 0.5);
  g_pShownEntry = f;
  const int row = List().FindDayRow(today + 5.0);
  ASSERT_GE(row, 0);
  List().topLevelItem(row)->setSelected(true);
  List().OnDoubleClick();
  EXPECT_EQ(f->GetDatum(), today + 5.0);
  EXPECT_TRUE(tree.IsModified());
}

// A follow-up made with "Neue Wiedervorlage" is in the calendar at once,
// and its row moves with its due date.
TEST_F(FollowUpCalendarTest, ANewFollowUpShowsAtOnceAndMovesWithItsDate) {
  const COleDateTime today = TruncatedDate(COleDateTime::GetCurrentTime());
  ASSERT_TRUE(document->OnCommand(CDokumentendatei::kCmdNewFollowUp, 0, &tree));
  ASSERT_NE(document->GetWiedervorlage(), nullptr);
  auto* made = static_cast<CWiedervorlage*>(document->GetWiedervorlage()->GetAt(0));
  // Due now: from the next moment on it is overdue on today's row.
  EXPECT_EQ(RowsOf(today, 4), QStringList{made->GetCaption()});
  made->SetDate(today + 6.0);
  EXPECT_TRUE(RowsOf(today, 4).isEmpty());
  EXPECT_EQ(RowsOf(today + 6.0, 3), QStringList{QStringLiteral("Wiedervorlage")});
  EXPECT_EQ(RowsOf(today + 6.0, 5), QStringList{QStringLiteral("Termin")});
}

}  // namespace
