// The follow-up's form page on the offscreen platform: its two tabs and the
// tab last shown, the time input rules of the due and done times, the done
// box that dates the follow-up done now and guards the done fields, the
// save before another tab is shown, a field being typed in kept on reload,
// dates compared by their day, and the page's pictures.
#include "mero/indexing/follow_up_form.h"

#include "mero/indexing/follow_up.h"
#include "mero/indexing/follow_up_test_support.h"
#include "mero/indexing/indexing_classes.h"
#include "mero/services/date_utils.h"
#include "mero/services/num_date_edit.h"
#include "mero/services/widget_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace {

using FollowUpForm = CWiedervorlage_Dialog;

class FollowUpFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGuiApplication();
    RegisterIndexingClasses();
    CWiedervorlage::RememberedTab() = FollowUpForm::kTabBemerkung;
    document = tree.AddDocument(QStringLiteral("Rechnung"));
    followUp = tree.AddFollowUp(document, QStringLiteral("Zahnarzt"));
    followUp->SetDatum(COleDateTime(2024, 6, 3, 0, 0, 0));
    followUp->SetZeit(QStringLiteral("08:15"));
    followUp->SetBemerkung(QStringLiteral("Brücke prüfen lassen"));
    followUp->SetDatumErledigt(COleDateTime(2024, 6, 1, 0, 0, 0));
    followUp->SetZeitErledigt(QStringLiteral("07:45"));
    followUp->SetKommentarErledigt(QStringLiteral("angerufen"));
  }
  void TearDown() override {
    pane.reset();
    Pump();
  }
  static void Pump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  void Show(CWiedervorlage* entry) {
    auto* made = new FollowUpForm;
    made->SetEntry(entry);
    made->OnInitialUpdate();
    page = made;
    pane.reset(made->CreatePane());
    pane->resize(760, 560);
    pane->show();
    Pump();
  }
  ui::CTabControl* Tabs() const {
    return page->GetDlgItemAs<ui::CTabControl>(FollowUpForm::kIdTabs);
  }
  void ChooseTab(int index) {
    Tabs()->TabBar()->setCurrentIndex(index);
    Pump();
  }
  QLineEdit* Edit(int id) const { return page->GetDlgItemAs<QLineEdit>(id); }
  QPlainTextEdit* Memo(int id) const { return page->GetDlgItemAs<QPlainTextEdit>(id); }
  QAbstractButton* Done() const {
    return page->GetDlgItemAs<QAbstractButton>(FollowUpForm::kIdErledigt);
  }
  // Types into an edit as the user does (without saving).
  void Type(int id, const QString& text) {
    QLineEdit* edit = Edit(id);
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, text);
  }

  CFollowUpTestDocument tree;
  CDokumentendatei* document = nullptr;
  CWiedervorlage* followUp = nullptr;
  FollowUpForm* page = nullptr;
  std::unique_ptr<QWidget> pane;
};

TEST_F(FollowUpFormTest, TwoTabsAndTheTabLastShownForEveryFollowUp) {
  Show(followUp);
  EXPECT_EQ(page->GetTitle(), QStringLiteral("Wiedervorlage"));
  ASSERT_EQ(Tabs()->GetItemCount(), 2);
  EXPECT_EQ(Tabs()->TabBar()->tabText(0), QStringLiteral("Bemerkung"));
  EXPECT_EQ(Tabs()->TabBar()->tabText(1), QStringLiteral("erledigt"));
  EXPECT_EQ(Edit(FollowUpForm::kIdBezeichnung)->text(), QStringLiteral("Zahnarzt"));
  EXPECT_EQ(Edit(FollowUpForm::kIdDatum)->text(), QStringLiteral("03.06.2024"));
  EXPECT_EQ(Edit(FollowUpForm::kIdZeit)->text(), QStringLiteral("08:15"));
  EXPECT_EQ(Memo(FollowUpForm::kIdBemerkung)->toPlainText(),
            QStringLiteral("Brücke prüfen lassen"));
  EXPECT_TRUE(Memo(FollowUpForm::kIdBemerkung)->isVisible());
  EXPECT_FALSE(Done()->isVisible());
  EXPECT_TRUE(ui::test::IsShownWhole(Edit(FollowUpForm::kIdZeit)));
  ui::test::GrabToPng(pane.get(), QStringLiteral("wiedervorlage_bemerkung"));

  ChooseTab(FollowUpForm::kTabErledigt);
  EXPECT_FALSE(Memo(FollowUpForm::kIdBemerkung)->isVisible());
  for (int id : {FollowUpForm::kIdErledigt, FollowUpForm::kIdDatumErledigtLabel,
                 FollowUpForm::kIdZeitErledigtLabel, FollowUpForm::kIdDatumErledigt,
                 FollowUpForm::kIdZeitErledigt, FollowUpForm::kIdKommentarErledigt})
    EXPECT_TRUE(page->GetDlgItem(id)->isVisible()) << id;
  EXPECT_EQ(Edit(FollowUpForm::kIdDatumErledigt)->text(), QStringLiteral("01.06.2024"));
  EXPECT_EQ(Edit(FollowUpForm::kIdZeitErledigt)->text(), QStringLiteral("07:45"));
  EXPECT_EQ(Memo(FollowUpForm::kIdKommentarErledigt)->toPlainText(), QStringLiteral("angerufen"));
  ui::test::GrabToPng(pane.get(), QStringLiteral("wiedervorlage_erledigt"));

  // Another follow-up's page opens on the same tab; a new follow-up on the
  // first one.
  CWiedervorlage* other = tree.AddFollowUp(document, QStringLiteral("Kontrolle"));
  Show(other);
  EXPECT_EQ(Tabs()->GetCurSel(), FollowUpForm::kTabErledigt);
  EXPECT_TRUE(Done()->isVisible());
  CWiedervorlage fresh;
  fresh.OnNewEntry();
  EXPECT_EQ(CWiedervorlage::RememberedTab(), FollowUpForm::kTabBemerkung);
  Show(other);
  EXPECT_EQ(Tabs()->GetCurSel(), FollowUpForm::kTabBemerkung);
}

// Every rule of the time input, for the due time and the done time alike;
// the stored time before each input is "08:15". What is no time of day is
// refused with a German message, and the field shows the kept time again.
TEST_F(FollowUpFormTest, TimeInputRules) {
  const struct {
    const char* typed;
    const char* stored;
    bool refused;
  } kCases[] = {
      {"", "", false},  // empty: no time
      {"14:30", "14:30", false},
      {"9:5", "09:05", false},  // a colon after the first character
      {"7:30:15", "07:30", false},
      {"25:00", "08:15", true},  // ... read as a time of day, or refused
      {"9", "09:00", false},
      {"09", "09:00", false},  // one or two characters: hours
      {"930", "09:30", false},
      {"915", "09:15", false},  // three: H:MM
      {"1430", "14:30", false},
      {"0005", "00:05", false},  // four: HH:MM
      {"2599", "08:15", true},
      {"12345", "08:15", true},
      {"1430x", "08:15", true},  // five or more: refused
      {":30", "08:15", true},
      {"ab", "08:15", true},  // no time of day: refused
      {" 7 ", "07:00", false},
  };
  Show(followUp);
  ChooseTab(FollowUpForm::kTabErledigt);
  Done()->click();  // the done time becomes editable
  for (int id : {FollowUpForm::kIdZeit, FollowUpForm::kIdZeitErledigt}) {
    const int field =
        id == FollowUpForm::kIdZeit ? CWiedervorlage::kZeit : CWiedervorlage::kZeitErledigt;
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::to_string(id) + " typed \"" + c.typed + "\"");
      followUp->SetTextField(field, QStringLiteral("08:15"));
      page->LoadFromEntity();
      Type(id, QString::fromUtf8(c.typed));
      widget_test::ErrorRecorder errors;
      page->SaveToEntity();
      EXPECT_EQ(followUp->GetTextField(field), QString::fromUtf8(c.stored));
      if (!c.refused) {
        EXPECT_TRUE(errors.reports.empty());
        continue;
      }
      ASSERT_EQ(errors.reports.size(), 1u);
      EXPECT_EQ(errors.reports[0].message, QStringLiteral("Ungültige Uhrzeit"));
      EXPECT_EQ(errors.reports[0].description,
                QStringLiteral("„%1“ ist keine gültige Uhrzeit (zum Beispiel „17:45“ oder "
                               "„1745“). Das Feld behält „08:15“.")
                    .arg(QString::fromUtf8(c.typed).trimmed()));
      EXPECT_EQ(Edit(id)->text(), QStringLiteral("08:15"));
    }
  }
  // A stored text that is no time (an older record's), left as the field
  // shows it, is kept without a word.
  followUp->SetTextField(CWiedervorlage::kZeit, QStringLiteral("nachmittags"));
  page->LoadFromEntity();
  EXPECT_EQ(Edit(FollowUpForm::kIdZeit)->text(), QStringLiteral("nachmittags"));
  widget_test::ErrorRecorder errors;
  page->SaveToEntity();
  EXPECT_EQ(followUp->GetTextField(CWiedervorlage::kZeit), QStringLiteral("nachmittags"));
  EXPECT_TRUE(errors.reports.empty());
}

// A date that does not exist is refused with a German message: the field
// shows the kept date again, the follow-up keeps its due date (and so its
// place in the calendar), and the rest of the page is saved. An emptied
// date field clears the date.
TEST_F(FollowUpFormTest, AnImpossibleDateIsRefusedAndTheDueDateKept) {
  Show(followUp);
  for (const char* typed : {"31.02.2026", "30.2.", "32.01.2026", "Montag"}) {
    SCOPED_TRACE(typed);
    Type(FollowUpForm::kIdBezeichnung, QStringLiteral("Zahnarzt %1").arg(typed));
    Type(FollowUpForm::kIdDatum, QString::fromUtf8(typed));
    widget_test::ErrorRecorder errors;
    page->SaveToEntity();
    EXPECT_EQ(followUp->GetDatum(), COleDateTime(2024, 6, 3, 0, 0, 0));
    EXPECT_EQ(followUp->GetBezeichnung(), QStringLiteral("Zahnarzt %1").arg(typed));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].message, QStringLiteral("Ungültiges Datum"));
    EXPECT_EQ(errors.reports[0].description,
              QStringLiteral("„%1“ ist kein gültiges Datum (zum Beispiel „31.12.2026“). Das "
                             "Feld behält „03.06.2024“.")
                  .arg(QString::fromUtf8(typed)));
    EXPECT_EQ(Edit(FollowUpForm::kIdDatum)->text(), QStringLiteral("03.06.2024"));
    auto* field = dynamic_cast<CDateEdit*>(Edit(FollowUpForm::kIdDatum));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetValid(), 1) << "the kept date is no error";
    page->LoadFromEntity();
    EXPECT_EQ(Edit(FollowUpForm::kIdDatum)->text(), QStringLiteral("03.06.2024"));
  }
  ui::test::GrabToPng(pane.get(), QStringLiteral("wiedervorlage_datum_behalten"));
  Type(FollowUpForm::kIdDatum, QStringLiteral("28.02.2026"));
  page->SaveToEntity();
  EXPECT_EQ(followUp->GetDatum(), COleDateTime(2026, 2, 28, 0, 0, 0));
  Type(FollowUpForm::kIdDatum, QString());
  widget_test::ErrorRecorder errors;
  page->SaveToEntity();
  EXPECT_NE(followUp->GetDatum().GetStatus(), COleDateTime::valid);
  EXPECT_TRUE(errors.reports.empty());
}

TEST_F(FollowUpFormTest, TheDoneBoxDatesTheFollowUpDoneNowAndGuardsTheDoneFields) {
  Show(followUp);
  ChooseTab(FollowUpForm::kTabErledigt);
  EXPECT_FALSE(Done()->isChecked());
  EXPECT_TRUE(Edit(FollowUpForm::kIdDatumErledigt)->isReadOnly());
  EXPECT_TRUE(Edit(FollowUpForm::kIdZeitErledigt)->isReadOnly());
  EXPECT_TRUE(Memo(FollowUpForm::kIdKommentarErledigt)->isReadOnly());
  EXPECT_FALSE(Edit(FollowUpForm::kIdBezeichnung)->isReadOnly());

  const COleDateTime before = COleDateTime::GetCurrentTime();
  Done()->click();
  EXPECT_TRUE(followUp->GetErledigt());  // at once
  EXPECT_TRUE(page->GetModified());
  EXPECT_FALSE(Edit(FollowUpForm::kIdDatumErledigt)->isReadOnly());
  EXPECT_FALSE(Edit(FollowUpForm::kIdZeitErledigt)->isReadOnly());
  EXPECT_FALSE(Memo(FollowUpForm::kIdKommentarErledigt)->isReadOnly());
  EXPECT_EQ(Edit(FollowUpForm::kIdDatumErledigt)->text(), FormatDate(before));
  const QString time = Edit(FollowUpForm::kIdZeitErledigt)->text();
  EXPECT_EQ(time.size(), 5);
  EXPECT_EQ(ReformatDate(time, QStringLiteral("%H:%M")), time);
  EXPECT_LE(std::abs(TimeTextToMinutes(time) - TimeTextToMinutes(FormatTimeOfDay(before))), 1);
  // The date and time reach the follow-up with the next save.
  page->SaveToEntity();
  EXPECT_EQ(FormatDate(followUp->GetDatumErledigt()), FormatDate(before));
  EXPECT_EQ(followUp->GetZeitErledigt(), time);
  EXPECT_EQ(followUp->GetKommentarErledigt(), QStringLiteral("angerufen"));

  // Clearing the box keeps the done values and makes them read-only again.
  Done()->click();
  EXPECT_FALSE(followUp->GetErledigt());
  EXPECT_TRUE(Edit(FollowUpForm::kIdDatumErledigt)->isReadOnly());
  EXPECT_TRUE(Memo(FollowUpForm::kIdKommentarErledigt)->isReadOnly());
  EXPECT_EQ(Edit(FollowUpForm::kIdZeitErledigt)->text(), time);
  page->SaveToEntity();
  EXPECT_EQ(followUp->GetZeitErledigt(), time);

  // A page opened on a done follow-up leaves its done date alone.
  followUp->SetErledigt(TRUE);
  followUp->SetDatumErledigt(COleDateTime(2024, 6, 1, 0, 0, 0));
  Show(followUp);
  EXPECT_TRUE(Done()->isChecked());
  EXPECT_EQ(Edit(FollowUpForm::kIdDatumErledigt)->text(), QStringLiteral("01.06.2024"));
  EXPECT_FALSE(Edit(FollowUpForm::kIdDatumErledigt)->isReadOnly());
  ui::test::GrabToPng(pane.get(), QStringLiteral("wiedervorlage_erledigt_angekreuzt"));
}

TEST_F(FollowUpFormTest, ShowingTheOtherTabSavesThePageFirst) {
  Show(followUp);
  Type(FollowUpForm::kIdBezeichnung, QStringLiteral("Zahnarzt Dr. Weiß"));
  EXPECT_EQ(followUp->GetBezeichnung(), QStringLiteral("Zahnarzt"));
  ChooseTab(FollowUpForm::kTabErledigt);
  EXPECT_EQ(followUp->GetBezeichnung(), QStringLiteral("Zahnarzt Dr. Weiß"));
  // The tab already shown: nothing is saved.
  Type(FollowUpForm::kIdBezeichnung, QStringLiteral("nicht gespeichert"));
  page->OnTabChanged(FollowUpForm::kTabErledigt);
  EXPECT_EQ(followUp->GetBezeichnung(), QStringLiteral("Zahnarzt Dr. Weiß"));
}

TEST_F(FollowUpFormTest, DatesCountByTheirDay) {
  followUp->SetDatum(COleDateTime(2024, 6, 3, 10, 0, 0));
  Show(followUp);
  page->SetModified(0);
  page->SaveToEntity();
  EXPECT_FALSE(page->GetModified());  // the time of day alone is no change
  Edit(FollowUpForm::kIdZeit)->setText(QStringLiteral("8:15"));
  page->SaveToEntity();
  EXPECT_FALSE(page->GetModified());  // 8:15 is 08:15
  Type(FollowUpForm::kIdDatum, QStringLiteral("4.6.2024"));
  page->SaveToEntity();
  EXPECT_TRUE(page->GetModified());
  EXPECT_EQ(FormatDate(followUp->GetDatum()), QStringLiteral("04.06.2024"));
}

TEST_F(FollowUpFormTest, TheFieldBeingTypedInStaysWhenThePageReloads) {
  Show(followUp);
  QApplication::setActiveWindow(pane.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
  Type(FollowUpForm::kIdZeit, QStringLiteral("93"));
  Pump();
  followUp->SetZeit(QStringLiteral("11:00"));
  followUp->SetBezeichnung(QStringLiteral("von anderswo"));
  page->LoadFromEntity();
  EXPECT_EQ(Edit(FollowUpForm::kIdZeit)->text(), QStringLiteral("93"));
  EXPECT_EQ(Edit(FollowUpForm::kIdBezeichnung)->text(), QStringLiteral("von anderswo"));
  Edit(FollowUpForm::kIdBezeichnung)->setFocus();
  Pump();
  page->LoadFromEntity();
  EXPECT_EQ(Edit(FollowUpForm::kIdZeit)->text(), QStringLiteral("11:00"));
}

TEST_F(FollowUpFormTest, EditingOffMakesEveryFieldReadOnly) {
  followUp->SetErledigt(TRUE);
  Show(followUp);
  page->EnableEditing(FALSE);
  for (int id : {FollowUpForm::kIdBezeichnung, FollowUpForm::kIdDatum, FollowUpForm::kIdZeit,
                 FollowUpForm::kIdDatumErledigt, FollowUpForm::kIdZeitErledigt})
    EXPECT_TRUE(Edit(id)->isReadOnly()) << id;
  EXPECT_TRUE(Memo(FollowUpForm::kIdBemerkung)->isReadOnly());
  EXPECT_TRUE(Memo(FollowUpForm::kIdKommentarErledigt)->isReadOnly());
  EXPECT_FALSE(Done()->isEnabled());
  page->EnableEditing(TRUE);
  EXPECT_FALSE(Edit(FollowUpForm::kIdBezeichnung)->isReadOnly());
  EXPECT_FALSE(Edit(FollowUpForm::kIdDatumErledigt)->isReadOnly());  // the box is ticked
  EXPECT_TRUE(Done()->isEnabled());
}

}  // namespace
