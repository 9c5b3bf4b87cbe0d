/*
 * Drives the folder list pane with simulated keys and a hand-moved clock, so that the search delay
 * is tested to the millisecond without real waiting. The fixture installs the clock in the shared
 * job queue and builds a project of two folders whose answers go back into the pane through
 * AddRow. A test types, calls Wait to let the queue run, then compares the texts the folders were
 * asked for with the rows in the list.
 */
#include "mero/panes/folder_list_pane.h"

#include "mero/panes/list_pane_test_support.h"
#include "platform/ui/application.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace pane_test;

namespace {

class FolderListPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    CJobQueue::Instance().Clear();
    CJobQueue::Instance().SetClock(&clock);
    ASSERT_TRUE(pane.Create());
    pane.resize(300, 200);
    pane.show();
    QCoreApplication::processEvents();
    folder = project.Add(QStringLiteral("Rechnungen 2024"));
    other = project.Add(QStringLiteral("Briefe"));
    // Both folders answer by way of the pane under test, so a row in the list proves the whole
    // path from key to AddRow.
    for (Entry* entry : {folder, other}) {
      entry->folderKey = QStringLiteral("R");
      entry->folderRow = [this](const QString& key, const QString& name, CTreeEntry* e) {
        pane.AddRow(key, name, e);
      };
    }
  }
  void TearDown() override {
    CJobQueue::Instance().Clear();
    // The queue outlives the fixture while the clock is a member of it, so the queue must drop its
    // pointer before the clock is destroyed.
    CJobQueue::Instance().SetClock(nullptr);
  }
  // Moves the clock on and steps the queue.
  void Wait(DWORD ms) {
    clock.Advance(ms);
    CJobQueue::Instance().Step();
  }

  CManualTickClock clock{1000};
  COrdnerlisteBar pane;
  Project project;
  Entry* folder = nullptr;
  Entry* other = nullptr;
};

TEST_F(FolderListPaneTest, TheSearchRunsOnceASecondAfterTheLastKeystroke) {
  const Selected selected(other);
  CSuchOrdner* field = pane.GetSearchField();
  ASSERT_NE(field, nullptr);
  for (const char* key : {"r", "e", "c", "h", "n"}) {
    QTest::keyClicks(field, QString::fromUtf8(key));
    // 300 ms is shorter than the delay of 1000 ms, so the next key replaces the waiting job before
    // it is due.
    Wait(300);
  }
  EXPECT_TRUE(folder->searchedFor.isEmpty());
  // The loop already waited 300 ms after the last key: 300 + 699 = 999, one short of the delay.
  Wait(699);
  EXPECT_TRUE(folder->searchedFor.isEmpty());
  Wait(1);
  EXPECT_EQ(folder->searchedFor, QStringList{"rechn"});
  EXPECT_EQ(other->searchedFor, QStringList{"rechn"});
  CPaneListctrl& list = *pane.GetList();
  // Both folders were asked, but "Briefe" does not hold "rechn" and adds no row.
  ASSERT_EQ(list.GetItemCount(), 1);
  EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("R"));
  EXPECT_EQ(list.GetItemText(0, 1), QStringLiteral("Rechnungen 2024"));
  EXPECT_EQ(list.GetItemEntry(0), folder);
  EXPECT_TRUE(CJobQueue::Instance().IsEmpty());

  // Backspace is a character and searches again; Delete and the arrow keys
  // are none.
  QTest::keyClick(field, Qt::Key_Left);
  // The cursor stands before the "n", so this turns "rechn" into "rech" without a search; the
  // Backspace below then leaves "rec".
  QTest::keyClick(field, Qt::Key_Delete);
  EXPECT_TRUE(CJobQueue::Instance().IsEmpty());
  QTest::keyClick(field, Qt::Key_End);
  QTest::keyClick(field, Qt::Key_Backspace);
  ASSERT_NE(CJobQueue::Instance().FindJob(QStringLiteral("jbOrdnerSuchen")), nullptr);
  Wait(1000);
  EXPECT_EQ(folder->searchedFor.last(), QStringLiteral("rec"));
  EXPECT_EQ(pane.GetList()->GetItemCount(), 1);
}

TEST_F(FolderListPaneTest, WithoutASelectedEntryTheSearchOnlyEmptiesTheList) {
  // A leftover row shows that the job empties the list even when there is no document to ask.
  pane.AddRow(QStringLiteral("X"), QStringLiteral("alt"), nullptr);
  QTest::keyClicks(pane.GetSearchField(), QStringLiteral("b"));
  Wait(1000);
  EXPECT_EQ(pane.GetList()->GetItemCount(), 0);
  EXPECT_TRUE(folder->searchedFor.isEmpty());
}

TEST_F(FolderListPaneTest, AnEmptyTextListsEveryFolderAndTheSearchFieldStandsAboveTheList) {
  const Selected selected(project.root.get());
  // Typing and deleting one character leaves an empty text with a search still queued.
  QTest::keyClicks(pane.GetSearchField(), QStringLiteral("x"));
  QTest::keyClick(pane.GetSearchField(), Qt::Key_Backspace);
  Wait(1000);
  EXPECT_EQ(pane.GetList()->GetItemCount(), 2);
  // From the pane's 300 x 200: the field is 300 - 1 = 299 wide, the list 200 - 25 = 175 high.
  EXPECT_EQ(pane.GetSearchField()->geometry(), QRect(1, 0, 299, 24));
  EXPECT_EQ(pane.GetList()->geometry(), QRect(0, 25, 300, 175));
}

}  // namespace
