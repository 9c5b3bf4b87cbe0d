// The document form page on the offscreen platform: the four tabs and the
// remembered tab, the time and area input rules, "Datumsangabe" and the
// designation's effect on the indexing flag, the version list (0000 to
// 0098, sorted as text), opening an old version through its temporary
// copy, and the page's picture.
#include "mero/documents/dokumentendatei_dialog.h"

#include "mero/documents/document_commands_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/entry_list_view.h"
#include "mero/services/date_utils.h"
#include "mero/services/options.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>

#include <memory>

namespace {

using DocumentForm = CDokumentendatei_Dialog;

// The second argument of ParseTimeText is the value to keep when the input is no time: "12345" has
// too many digits and "25:00" no valid hour, so both give "08:15". Empty input is different and
// clears the time. Without a colon the last two of three or four digits are the minutes, so "930"
// is 09:30.
TEST(DokumentendateiDialogRules, TimeInput) {
  const struct {
    const char* typed;
    const char* stored;
  } kCases[] = {
      {"9", "09:00"},     {"09", "09:00"},    {"930", "09:30"}, {"1745", "17:45"},
      {"17:45", "17:45"}, {"9:5", "09:05"},   {"", ""},         {"12345", "08:15"},
      {"1745x", "08:15"}, {"25:00", "08:15"}, {":30", "08:15"}, {"  7 ", "07:00"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(CEntryFormPage::ParseTimeText(QString::fromUtf8(c.typed), QStringLiteral("08:15")),
              QString::fromUtf8(c.stored))
        << c.typed;
  // What the edit shows of a stored time.
  EXPECT_EQ(CEntryFormPage::FormatTimeText(QStringLiteral("10:15:00")), QStringLiteral("10:15"));
  EXPECT_EQ(CEntryFormPage::FormatTimeText(QString()), QString());
  // Stored text that is no time is shown unchanged, so the user still sees what the entity holds.
  EXPECT_EQ(CEntryFormPage::FormatTimeText(QStringLiteral("abends")), QStringLiteral("abends"));
}

// When both separators occur, the last one marks the decimals and the other one groups digits, so
// "1.234,5" and "1,234.5" give the same number. Text after the number is ignored, as in "12 m".
// The fallback passed is 0.0, so "abc" and empty input both end at zero.
TEST(DokumentendateiDialogRules, AreaInput) {
  const struct {
    const char* typed;
    double stored;
  } kCases[] = {
      {"1.234,5", 1234.5}, {"1,234.5", 1234.5}, {"0,06", 0.06}, {"0.0625", 0.0625},
      {"", 0.0},           {"abc", 0.0},        {"12 m", 12.0}, {"2.500.000,25", 2500000.25},
  };
  for (const auto& c : kCases)
    EXPECT_DOUBLE_EQ(CEntryFormPage::ParseDecimalText(QString::fromUtf8(c.typed), 0.0), c.stored)
        << c.typed;
}

class DokumentendateiDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGuiApplication();
    // The options are global, so the separator is set for each test; the expected area text
    // "0,0625" depends on it.
    g_Options.SetDezimaltrennzeichen(QStringLiteral(","));
    // A failed assertion here keeps the test body from running. The content "aktuell" later shows
    // whether the current file was left alone.
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Bild0007.TIF"), "aktuell"));
    doc = f.AddDocument(QStringLiteral("Bild0007.TIF"));
    doc->SetBezeichnung(QStringLiteral("Rechnung Mai"));
    doc->SetKeywort(QStringLiteral("Miete;2024"));
    doc->SetKommentar(QStringLiteral("bezahlt am 3. Juni"));
    // Stored with seconds on purpose: the page is expected to show "10:15".
    doc->SetZeit(QStringLiteral("10:15:00"));
    doc->SetFlaeche(0.0625);
    doc->SetDatum(COleDateTime(2024, 5, 31, 0, 0, 0));
    doc->SetScandatum(COleDateTime(2024, 6, 3, 0, 0, 0));
  }
  // Destroying the pane here instead of in the destructor lets Pump deliver the remaining events
  // while the document still exists.
  void TearDown() override {
    pane.reset();
    Pump();
  }
  static void Pump() {
    // Several rounds, because handling one event can post further ones.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The entry has to be set before OnInitialUpdate, as the version list is set up only for a page
  // with a document. The pane must really be shown, since isVisible is false for the children of a
  // hidden window. A second call builds the new pane first and then destroys the previous one.
  void Show(CDokumentendatei* entry) {
    auto* made = new DocumentForm;
    made->SetEntry(entry);
    made->OnInitialUpdate();
    page = made;
    pane.reset(made->CreatePane());
    pane->resize(760, 560);
    pane->show();
    Pump();
  }
  void ChooseTab(int index) {
    // Changing the index sends the same signal as a click on the tab. Choosing the tab that is
    // already current sends none, so a refill needs a detour over another tab.
    page->GetDlgItemAs<ui::CTabControl>(DocumentForm::kIdTabs)->TabBar()->setCurrentIndex(index);
    Pump();
  }
  QLineEdit* Edit(int id) const { return page->GetDlgItemAs<QLineEdit>(id); }
  QAbstractButton* Box(int id) const { return page->GetDlgItemAs<QAbstractButton>(id); }
  // Types into an edit as the user does, then the page is saved.
  void Type(int id, const QString& text) {
    QLineEdit* edit = Edit(id);
    edit->setFocus();
    // With everything selected, the first key replaces the old text.
    edit->selectAll();
    QTest::keyClicks(edit, text.isEmpty() ? QString() : text);
    // Typing an empty string sends no key at all, so Delete removes the selected text instead.
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    page->SaveToEntity();
  }
  QStringList Column(int column) const {
    QStringList texts;
    CTreeEntryListctrl* list = page->GetVersionList();
    for (int row = 0; row < list->GetItemCount(); ++row) texts << list->GetItemText(row, column);
    return texts;
  }

  CDocumentFixture f;
  CDokumentendatei* doc = nullptr;
  DocumentForm* page = nullptr;
  // Declared last and therefore destroyed first, before the members it may still refer to.
  std::unique_ptr<QWidget> pane;
};

TEST_F(DokumentendateiDialogTest, FourTabsAndTheTabLastShownForEveryDocumentPage) {
  // The remembered tab is static and outlives a test, so it is reset before the page is built;
  // otherwise the first tab shown would depend on which test ran before.
  DocumentForm::ResetRememberedTab();
  Show(doc);
  EXPECT_EQ(page->GetTitle(), QStringLiteral("Dokumentendatei"));
  auto* tabs = page->GetDlgItemAs<ui::CTabControl>(DocumentForm::kIdTabs);
  ASSERT_EQ(tabs->GetItemCount(), 4);
  const QStringList titles = {QStringLiteral("Kommentar"), QStringLiteral("Eigenschaften"),
                              QStringLiteral("alte Versionen"), QStringLiteral("Prüfung")};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->TabBar()->tabText(i), titles[i]);
  EXPECT_EQ(Edit(DocumentForm::kIdBezeichnung)->text(), QStringLiteral("Rechnung Mai"));
  EXPECT_EQ(Edit(DocumentForm::kIdKeywort)->text(), QStringLiteral("Miete;2024"));
  EXPECT_TRUE(Edit(DocumentForm::kIdKeywort)->isVisible());
  EXPECT_FALSE(Edit(DocumentForm::kIdDateiname)->isVisible());
  ui::test::GrabToPng(pane.get(), QStringLiteral("dokumentendatei_kommentar"));

  ChooseTab(DocumentForm::kTabEigenschaften);
  EXPECT_TRUE(Edit(DocumentForm::kIdDateiname)->isVisible());
  EXPECT_FALSE(Edit(DocumentForm::kIdKeywort)->isVisible());
  EXPECT_EQ(Edit(DocumentForm::kIdZeit)->text(), QStringLiteral("10:15"));
  EXPECT_EQ(Edit(DocumentForm::kIdDatum)->text(), QStringLiteral("31.05.2024"));
  EXPECT_EQ(Edit(DocumentForm::kIdScandatum)->text(), QStringLiteral("03.06.2024"));
  EXPECT_EQ(Edit(DocumentForm::kIdFlaeche)->text(), QStringLiteral("0,0625"));
  ui::test::GrabToPng(pane.get(), QStringLiteral("dokumentendatei_eigenschaften"));

  ChooseTab(DocumentForm::kTabPruefung);
  EXPECT_TRUE(Box(DocumentForm::kIdUeberprueft)->isVisible());
  // Another document's page opens on the same tab; a new document on the first.
  CDokumentendatei* other = f.AddDocument(QStringLiteral("Bild0008.TIF"));
  // Builds a second page while the static value still says "Prüfung"; nothing else carries the tab
  // from one page to the next.
  Show(other);
  EXPECT_EQ(page->GetDlgItemAs<ui::CTabControl>(DocumentForm::kIdTabs)->GetCurSel(),
            DocumentForm::kTabPruefung);
  EXPECT_TRUE(Box(DocumentForm::kIdUeberprueft)->isVisible());
  auto fresh = std::make_unique<CDokumentendatei>();
  // No page takes part here: creating the entry alone sets the remembered tab back.
  fresh->OnNewEntry();
  EXPECT_EQ(DocumentForm::GetRememberedTab(), DocumentForm::kTabKommentar);
}

TEST_F(DokumentendateiDialogTest, TimeAndAreaAsTheUserTypesThem) {
  DocumentForm::ResetRememberedTab();
  Show(doc);
  ChooseTab(DocumentForm::kTabEigenschaften);
  Box(DocumentForm::kIdDatumsangabe)->click();  // date and time become editable
  const struct {
    const char* typed;
    const char* stored;
  } kTimes[] = {{"9", "09:00"},     {"930", "09:30"},   {"1745", "17:45"},
                {"17:45", "17:45"}, {"12345", "17:45"}, {"", ""}};
  // The order of the cases matters, because each one starts from the value stored by the one
  // before: "12345" is rejected and leaves the "17:45" of the previous case.
  for (const auto& t : kTimes) {
    Type(DocumentForm::kIdZeit, QString::fromUtf8(t.typed));
    EXPECT_EQ(doc->GetZeit(), QString::fromUtf8(t.stored)) << t.typed;
  }
  const struct {
    const char* typed;
    double stored;
  } kAreas[] = {{"1.234,5", 1234.5}, {"1,234.5", 1234.5}, {"0,06", 0.06}, {"", 0.0}};
  // The template disables the area field, so this also proves that OnInitialUpdate switched
  // editing on.
  ASSERT_TRUE(Edit(DocumentForm::kIdFlaeche)->isEnabled());
  for (const auto& a : kAreas) {
    // Set as a paste sets it (the number edit filters single keys).
    Edit(DocumentForm::kIdFlaeche)->setText(QString::fromUtf8(a.typed));
    page->SaveToEntity();
    EXPECT_DOUBLE_EQ(doc->GetFlaeche(), a.stored) << a.typed;
  }
  // A typed date, and one that is no date.
  Type(DocumentForm::kIdDatum, QStringLiteral("3.6.2024"));
  EXPECT_EQ(FormatDate(doc->GetDatum()), QStringLiteral("03.06.2024"));
}

TEST_F(DokumentendateiDialogTest, DatumsangabeFillsNowAndGuardsDateAndTime) {
  Show(doc);
  ChooseTab(DocumentForm::kTabEigenschaften);
  EXPECT_TRUE(Edit(DocumentForm::kIdDatum)->isReadOnly());
  EXPECT_TRUE(Edit(DocumentForm::kIdZeit)->isReadOnly());
  Box(DocumentForm::kIdDatumsangabe)->click();
  EXPECT_TRUE(doc->GetDatumsangabe());  // a click writes at once
  EXPECT_FALSE(Edit(DocumentForm::kIdDatum)->isReadOnly());
  EXPECT_EQ(Edit(DocumentForm::kIdDatum)->text(), FormatDate(GetCurrentDateTime()));
  // Just the length of "HH:MM" is compared, because the minute may change between the click and
  // this line.
  EXPECT_EQ(Edit(DocumentForm::kIdZeit)->text().size(), 5);
  page->SaveToEntity();
  EXPECT_EQ(FormatDate(doc->GetDatum()), FormatDate(GetCurrentDateTime()));
  const QString date = Edit(DocumentForm::kIdDatum)->text();
  Box(DocumentForm::kIdDatumsangabe)->click();
  EXPECT_FALSE(doc->GetDatumsangabe());
  EXPECT_TRUE(Edit(DocumentForm::kIdDatum)->isReadOnly());
  EXPECT_EQ(Edit(DocumentForm::kIdDatum)->text(), date);  // the values stay
}

// Relies on QLineEdit sending textEdited for keys typed by the user but not for setText, which is
// why loading the page leaves the box unchecked.
TEST_F(DokumentendateiDialogTest, TypingADesignationKeepsTheIndexingAway) {
  Show(doc);
  EXPECT_FALSE(Box(DocumentForm::kIdNichtIndizieren)->isChecked());
  // Text the page sets itself does not count.
  page->LoadFromEntity();
  EXPECT_FALSE(Box(DocumentForm::kIdNichtIndizieren)->isChecked());
  Type(DocumentForm::kIdBezeichnung, QStringLiteral("Miete Juni"));
  EXPECT_TRUE(Box(DocumentForm::kIdNichtIndizieren)->isChecked());
  EXPECT_EQ(doc->GetBezeichnung(), QStringLiteral("Miete Juni"));
  // The handler checks the box and does not touch the document; the save at the end of Type
  // carries the flag over.
  EXPECT_TRUE(doc->GetNichtAutomatischIndizieren());
}

TEST_F(DokumentendateiDialogTest, TheCommentBeingTypedStaysWhenTheEntryIsRefreshed) {
  DocumentForm::ResetRememberedTab();
  Show(doc);
  auto* memo = page->GetDlgItemAs<QPlainTextEdit>(DocumentForm::kIdKommentar);
  QApplication::setActiveWindow(pane.get());
  // A widget gets the keyboard focus only in an active window, and the rest of the test depends on
  // that focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(pane.get()));
  memo->setFocus();
  Pump();
  ASSERT_TRUE(memo->hasFocus());
  QTest::keyClicks(memo, QStringLiteral(" und"));
  const QString typed = memo->toPlainText();
  // Changes the entity behind the page's back. While the memo has the focus, loading must not
  // replace the text being typed.
  doc->SetKommentar(QStringLiteral("von anderswo"));
  page->LoadFromEntity();
  EXPECT_EQ(memo->toPlainText(), typed);
  memo->clearFocus();
  // The typed text was never saved, so without the focus this load replaces it with the entity's
  // comment.
  page->LoadFromEntity();
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("von anderswo"));
}

// The copies 99 and 150 exist on disk but lie above kLastListedVersion, so they must not appear.
// The numbers leave gaps, which shows that the search goes on after a missing copy.
TEST_F(DokumentendateiDialogTest, TheVersionListShowsTheCopies0To98SortedAsText) {
  for (const char* suffix : {"_0000", "_0001", "_0002", "_0010", "_0098", "_0099", "_0150"})
    ASSERT_TRUE(
        f.MakeFile(QStringLiteral("Bild0007.TIF") + QString::fromUtf8(suffix), QByteArray(7, 'v')));
  DocumentForm::ResetRememberedTab();
  Show(doc);
  ChooseTab(DocumentForm::kTabVersionen);
  EXPECT_TRUE(page->GetVersionList()->isVisible());
  // Before any sorting the rows stand in the order of the search, by number; sorted as text, 10
  // moves ahead of 2.
  EXPECT_EQ(Column(0), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                    QStringLiteral("10"), QStringLiteral("98")}));
  EXPECT_EQ(Column(2).value(0), QStringLiteral("7"));
  // The creation time differs from run to run, so the length of the text stands for its format.
  EXPECT_EQ(Column(1).value(0).size(), QStringLiteral("31.12.2026 12:00").size());
  page->GetVersionList()->SortByColumn(0, TRUE);
  EXPECT_EQ(Column(0), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("10"),
                                    QStringLiteral("2"), QStringLiteral("98")}));
  ui::test::GrabToPng(pane.get(), QStringLiteral("dokumentendatei_versionen"));

  // A new version appears when the tab is shown again.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Bild0007.TIF_0003")));
  ChooseTab(DocumentForm::kTabKommentar);
  ChooseTab(DocumentForm::kTabVersionen);
  // Looks for the number anywhere in the column, since the list was sorted above and the row's
  // position is not the point.
  EXPECT_TRUE(Column(0).contains(QStringLiteral("3")));
}

TEST_F(DokumentendateiDialogTest, OpeningAVersionOpensItsTemporaryCopy) {
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Bild0007.TIF_0002"), "zweite"));
  const QString temporary = f.Path(QStringLiteral("tmp"));
  // Set before the button is clicked, because the path of the copy is worked out from the option
  // at that moment.
  g_Options.SetPfadFurTemporareDateien(temporary);
  DocumentForm::ResetRememberedTab();
  Show(doc);
  ChooseTab(DocumentForm::kTabVersionen);
  // Without a selection nothing is opened.
  page->OnOpenVersion();
  EXPECT_TRUE(f.services.opened.isEmpty());

  // Version 2 is the one copy on disk, so it is row 0: the row index is not the version number.
  page->GetVersionList()->topLevelItem(0)->setSelected(true);
  Box(DocumentForm::kIdOpenVersion)->click();
  const QString copy = temporary + QStringLiteral("/Bild0007.TIF_temp.TIF");
  EXPECT_EQ(f.services.opened, QStringList{copy});
  EXPECT_EQ(f.Read(copy), QByteArray("zweite"));
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("Bild0007.TIF_0002"))), QByteArray("zweite"));
  // Neither the version nor the current document may change; their different contents would reveal
  // a copy in the wrong direction.
  EXPECT_EQ(f.Read(f.Path(QStringLiteral("Bild0007.TIF"))), QByteArray("aktuell"));

  // An absolute file name too: the copy goes to the temporary folder.
  EXPECT_EQ(DocumentForm::TemporaryVersionCopy(f.Path(QStringLiteral("Bild0007.TIF")),
                                               f.Path(QStringLiteral("Bild0007.TIF"))),
            copy);

  // A copy that cannot be written is told, and nothing is opened.
  f.services.opened.clear();
  // Written before the limit is set, since this file of 65536 bytes is itself larger than the 4096
  // allowed below.
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Bild0007.TIF_0002"), QByteArray(64 * 1024, 'z')));
  {
    // The limit is bound to this block, so that the checks after it run without it.
    test_support::TFileSizeLimit full(4096);
    ASSERT_TRUE(full.IsSet());
    page->OnOpenVersion();
  }
  EXPECT_TRUE(f.services.opened.isEmpty());
  EXPECT_EQ(f.prompt.errors.size(), 1);
  // The copy from the first opening is still complete: a failed copy must not leave a shortened
  // file in its place.
  EXPECT_EQ(f.Read(copy), QByteArray("zweite"));
}

// Text fields become read-only while check boxes and the version list are disabled, so the two
// kinds are asked differently.
TEST_F(DokumentendateiDialogTest, EditingOffMakesTheFieldsReadOnly) {
  Show(doc);
  page->EnableEditing(FALSE);
  EXPECT_TRUE(Edit(DocumentForm::kIdBezeichnung)->isReadOnly());
  EXPECT_FALSE(Box(DocumentForm::kIdMarkiert)->isEnabled());
  EXPECT_FALSE(page->GetVersionList()->isEnabled());
  EXPECT_TRUE(Edit(DocumentForm::kIdUeberprueftVon)->isReadOnly());
  page->EnableEditing(TRUE);
  EXPECT_FALSE(Edit(DocumentForm::kIdBezeichnung)->isReadOnly());
  EXPECT_TRUE(Edit(DocumentForm::kIdFlaeche)->isEnabled());
  // Switching editing on does not override a guarding check box: this field stays read-only until
  // "überprüft" is checked as well.
  EXPECT_TRUE(Edit(DocumentForm::kIdUeberprueftVon)->isReadOnly());  // "überprüft" is off
  Box(DocumentForm::kIdUeberprueft)->click();
  EXPECT_FALSE(Edit(DocumentForm::kIdUeberprueftVon)->isReadOnly());
}

}  // namespace
