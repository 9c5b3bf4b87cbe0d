/*
 * Exercises the entry form page through a live project window: each fixture test starts with one
 * entry selected and its page open, then drives the real controls and reads back the entry, the
 * controls and the broadcast hints. Values travel from entry to page copy to control on loading
 * and the other way on saving, and the tests check each leg, including the cases where an exchange
 * must be held back. The decimal parsing rule is static, so it is tested without a window.
 */
#include "mero/framework/form_page.h"

#include "mero/framework/hint.h"
#include "mero/framework/project_window_test_support.h"
#include "mero/services/edit_fields.h"
#include "mero/services/num_date_edit.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class FormPageTest : public ProjectWindowTest {
 protected:
  // The base set-up comes first because the selection needs its window and entries. A failed
  // assertion here makes gtest skip the test body, so tests can use the page pointer without
  // checking it.
  void SetUp() override {
    ProjectWindowTest::SetUp();
    Select(t1);
    page = dynamic_cast<CFormular_Text_Dialog*>(Page());
    ASSERT_NE(page, nullptr);
  }
  QLineEdit* Edit(int id) const { return page->GetDlgItemAs<QLineEdit>(id); }
  QAbstractButton* Box(int id) const { return page->GetDlgItemAs<QAbstractButton>(id); }
  // Borrowed: the page is owned by its scrolling pane, so this pointer is meant for the time t1
  // stays selected.
  CFormular_Text_Dialog* page = nullptr;
};

}  // namespace

TEST(EntryFormPageDecimals, TextsOfTheDecimalFieldRule) {
  // The empty value passed below is -1, which keeps blank text (-1) apart from text without a
  // leading number (0). Where both separators occur, the later one is the decimal sign.
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"3,75", 3.75},      {"1.000,5", 1000.5}, {"1,000.5", 1000.5}, {"1.234,5", 1234.5},
      {"1,234.5", 1234.5}, {"2,5", 2.5},        {"", -1.0},          {"   ", -1.0},
      {"abc", 0.0},        {"7 cm", 7.0},       {",5", 0.5},         {"-1,5", -1.5},
      {"12", 12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(CEntryFormPage::ParseDecimalText(QString::fromUtf8(c.text), -1.0), c.value);
  }
}

TEST_F(FormPageTest, PageShowsTheFieldsWithTheirKeys) {
  EXPECT_EQ(Edit(kIdBezeichnung)->text(), QStringLiteral("T1"));
  EXPECT_EQ(Edit(kIdX)->text(), QStringLiteral("0,00"));  // two decimals, the options' ","
  EXPECT_EQ(Edit(kIdGroesse)->text(), QStringLiteral("10"));
  // The cast succeeds only if the template's edit was replaced by the program's own edit class,
  // which carries the control key.
  auto* name = dynamic_cast<CNotifyChangeEdit*>(Edit(kIdBezeichnung));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->GetFieldKey(), QStringLiteral("CFormular_Text_BEZEICHNUNG"));
  EXPECT_EQ(dynamic_cast<CNotifyChangeEdit*>(Edit(kIdGroesse))->GetFieldKey(),
            QStringLiteral("CFormular_Text_SCHRIFTGROSE"));
  EXPECT_NE(dynamic_cast<CNumEdit*>(Edit(kIdX)), nullptr);
  EXPECT_NE(dynamic_cast<CNumEdit*>(Edit(kIdGroesse)), nullptr);
  EXPECT_EQ(dynamic_cast<CNumEdit*>(Edit(kIdText)), nullptr);
  EXPECT_EQ(page->GetTitle(), QStringLiteral("Formular Text"));
  EXPECT_TRUE(page->IsInitialised());
}

TEST_F(FormPageTest, DecimalsCompareRoundedButTheEntryTakesThePageValue) {
  // At two decimals 2.004 and the shown 2,00 compare equal, so the save reports no modification,
  // yet it still stores 2.0 and drops the 0.004.
  t1->SetX(2.004);
  page->LoadFromEntity();
  EXPECT_EQ(Edit(kIdX)->text(), QStringLiteral("2,00"));
  page->SetModified(0);
  page->SaveToEntity();
  EXPECT_EQ(page->GetModified(), 0);
  EXPECT_DOUBLE_EQ(t1->GetX(), 2.0);

  Edit(kIdX)->setText(QStringLiteral("2,5"));
  page->SaveToEntity();
  EXPECT_EQ(page->GetModified(), 1);
  EXPECT_DOUBLE_EQ(t1->GetX(), 2.5);
  // The count covers the whole life of the page, so 1 also proves that the earlier save, which
  // changed nothing, did not run the hook.
  EXPECT_EQ(page->afterSaveCount, 1);
}

TEST_F(FormPageTest, CheckBoxWritesAtOnceAndEnablesItsDependant) {
  EXPECT_FALSE(Box(kIdKursiv)->isEnabled());
  CRecordingView recorder;
  doc->AddView(&recorder);
  Box(kIdFett)->click();
  EXPECT_TRUE(t1->GetFett());  // without a commit
  EXPECT_EQ(page->GetModified(), 1);
  EXPECT_TRUE(Box(kIdKursiv)->isEnabled());
  ASSERT_FALSE(recorder.hints.empty());
  EXPECT_EQ(recorder.hints.back().code, LPARAM(kHintEntryChanged));
  EXPECT_EQ(recorder.hints.back().entry, t1);
  Box(kIdFett)->click();
  EXPECT_FALSE(t1->GetFett());
  EXPECT_FALSE(Box(kIdKursiv)->isEnabled());
  doc->RemoveView(&recorder);
}

TEST_F(FormPageTest, ShowingAPageRunsEveryCheckBoxHandlerOnce) {
  CRecordingView recorder;
  doc->AddView(&recorder);
  // The recorder is registered before the selection so that it also catches hints sent while the
  // new page is being set up.
  Select(t2);
  int changedT2 = 0;
  for (const auto& hint : recorder.hints)
    if (hint.code == kHintEntryChanged && hint.entry == t2) ++changedT2;
  // One per check box from the page's handlers, one from the tree's
  // commit of the page that was left.
  EXPECT_GE(changedT2, 2);
  doc->RemoveView(&recorder);
}

TEST_F(FormPageTest, EditingOffMakesTextsReadOnlyAndDisablesTheRest) {
  page->EnableEditing(FALSE);
  EXPECT_TRUE(Edit(kIdBezeichnung)->isReadOnly());
  EXPECT_TRUE(Edit(kIdBezeichnung)->isEnabled());  // still selectable
  EXPECT_FALSE(Edit(kIdX)->isEnabled());
  EXPECT_FALSE(Edit(kIdGroesse)->isEnabled());
  EXPECT_FALSE(Box(kIdFett)->isEnabled());
  EXPECT_FALSE(Box(kIdKursiv)->isEnabled());
  // Switching editing back on must respect the dependency: Kursiv stays disabled because Fett is
  // unchecked.
  page->EnableEditing(TRUE);
  EXPECT_FALSE(Edit(kIdBezeichnung)->isReadOnly());
  EXPECT_TRUE(Box(kIdFett)->isEnabled());
  EXPECT_FALSE(Box(kIdKursiv)->isEnabled());  // its box is not checked
}

TEST_F(FormPageTest, UpdatesAboutOtherEntriesLeaveThePageAlone) {
  Edit(kIdText)->setText(QStringLiteral("ungespeichert"));
  CHintEntryChanged other(t2);
  // The null sender matters: hint 1 sent by the page itself would be ignored whatever entry it
  // named.
  doc->UpdateAllViews(nullptr, kHintEntryChanged, &other);
  EXPECT_EQ(Edit(kIdText)->text(), QStringLiteral("ungespeichert"));
  // About its own entry it reloads.
  t1->SetText(QStringLiteral("von außen"));
  CHintEntryChanged own(t1);
  doc->UpdateAllViews(nullptr, kHintEntryChanged, &own);
  EXPECT_EQ(Edit(kIdText)->text(), QStringLiteral("von außen"));
}

TEST_F(FormPageTest, TheDecimalEditBeingTypedInKeepsItsText) {
  auto* x = dynamic_cast<CNotifyChangeEdit*>(Edit(kIdX));
  ASSERT_NE(x, nullptr);
  x->setText(QStringLiteral("3,7"));
  x->SetFocused(1);  // as the field is while the user types in it
  t1->SetX(9.0);
  // A second field changes as well, to show that the reload did run and passed over only the
  // focused edit.
  t1->SetText(QStringLiteral("neu"));
  CHintEntryChanged hint(t1);
  doc->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
  EXPECT_EQ(x->text(), QStringLiteral("3,7"));
  EXPECT_EQ(Edit(kIdText)->text(), QStringLiteral("neu"));
  x->SetFocused(0);
}

TEST_F(FormPageTest, SecondInitialUpdateChangesNothing) {
  Edit(kIdBezeichnung)->setText(QStringLiteral("getippt"));
  // Edit and entry now differ, so a repeated load would show up as "anders" in the edit.
  t1->SetBezeichnung(QStringLiteral("anders"));
  page->OnInitialUpdate();
  EXPECT_EQ(Edit(kIdBezeichnung)->text(), QStringLiteral("getippt"));
}

TEST_F(FormPageTest, PageWithoutEntryDoesNothing) {
  page->DetachEntry();
  page->SaveToEntity();
  EXPECT_TRUE(page->LoadFromEntity());
  // Detaching stops editing, and Qt ignores click() on a disabled button, so the box is enabled by
  // hand to let the click reach the page.
  Box(kIdFett)->setEnabled(true);
  Box(kIdFett)->click();
  EXPECT_FALSE(t1->GetFett());
}

TEST_F(FormPageTest, NarrowPaneScrollsAndTheStretchingEditEndsBeforeTheEdge) {
  auto* pane = page->GetPane();
  ASSERT_NE(pane, nullptr);
  window->GetSplitter()->setSizes({560, 200});
  Pump();
  const int cx = pane->viewport()->width();
  ASSERT_LT(cx, 400);
  EXPECT_GT(pane->horizontalScrollBar()->maximum(), 0);
  QLineEdit* name = Edit(kIdBezeichnung);
  // Its right edge 8 pixels before the pane's, or one pixel wide where the
  // pane ends before the edit begins.
  EXPECT_EQ(name->width(), std::max(1, cx - 8 - name->x()));

  window->GetSplitter()->setSizes({150, 610});
  Pump();
  const int wide = pane->viewport()->width();
  // QRect::right() is x + width - 1, hence the + 1: in a viewport 600 wide the edit ends at 592
  // and right() gives 591.
  EXPECT_EQ(name->geometry().right() + 1, wide - 8);
  EXPECT_EQ(pane->horizontalScrollBar()->maximum(), 0);
}

TEST_F(FormPageTest, HeaderBandColoursAndScrolling) {
  Pump();
  const QImage shot = ui::test::GrabToPng(page, QStringLiteral("form_page"));
  const int x = shot.width() - 5;  // right of the title
  // The band is 30 rows high, so row 29 sampled below is its last.
  EXPECT_EQ(QColor(shot.pixel(x, 0)), QColor(81, 81, 209));
  EXPECT_EQ(QColor(shot.pixel(x, 1)), QColor(81, 81, 209));
  EXPECT_EQ(QColor(shot.pixel(x, 12)), QColor(224, 224, 224));
  EXPECT_EQ(QColor(shot.pixel(x, 26)), QColor(Qt::white));
  EXPECT_EQ(QColor(shot.pixel(x, 29)), QColor(81, 81, 209));
  // The title is drawn at the band's left.
  EXPECT_GT(ui::test::InkPixels(shot, QRect(12, 5, 68, 19)), 30);

  // Scrolled down, the band moves up with the page.
  window->resize(760, 140);
  Pump();
  QScrollArea* pane = page->GetPane();
  pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
  Pump();
  EXPECT_LT(page->mapTo(pane, QPoint(0, 0)).y(), 0);
}

TEST_F(FormPageTest, LoadingWritesThePageCopiesBackIntoTheEntry) {
  // Changed behind the page's back (no hint): the page's copy is older.
  t1->SetText(QStringLiteral("hinter dem Rücken"));
  page->SetModified(0);
  // Passing FALSE writes the copies into the controls and then saves once, so the empty text
  // copied at selection overwrites the newer text in the entry.
  EXPECT_TRUE(page->UpdateDataSafe(FALSE));
  EXPECT_TRUE(t1->GetText().isEmpty());
  EXPECT_EQ(page->GetModified(), 1);
  EXPECT_TRUE(Edit(kIdText)->text().isEmpty());
  // Nested exchanges return at once.
  page->SetUpdating(1);
  Edit(kIdText)->setText(QStringLiteral("bleibt stehen"));
  EXPECT_TRUE(page->UpdateDataSafe(FALSE));
  EXPECT_EQ(Edit(kIdText)->text(), QStringLiteral("bleibt stehen"));
  page->SetUpdating(0);
}
