/*
 * Drives the form pages of a layout and its elements through their controls and checks both
 * directions: what a page shows of an entry, and what the entry holds after a commit. The fixture
 * builds one project with a layout, its children and a condition. A test then selects an entry,
 * types into the page now shown, commits and reads the entry's getters. The preview and the print
 * are reached through the layout page, with a printer chooser standing in for the dialog.
 * Separator, remembered tab and chooser are state outside the pages, so scopes, SetUp and TearDown
 * put them back.
 */
#include "mero/layouts/layout_dialogs.h"

#include "mero/layouts/element_condition.h"
#include "mero/layouts/element_group.h"
#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_preview.h"
#include "mero/layouts/layout_print.h"
#include "mero/layouts/layout_test_support.h"
#include "mero/layouts/line_element.h"
#include "mero/layouts/page_settings.h"
#include "mero/layouts/picture_element.h"
#include "mero/layouts/text_element.h"
#include "mero/projects/form_pages_test_support.h"
#include "platform/ui/dialog_builder.h"
#include "platform/win/numeric_locale_test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTabBar>

namespace layout_dialogs_test {

// A project window over a project with a form layout that holds one
// element of each kind (made by the commands, so each is first in its
// list), a group with a condition.
class LayoutPagesTest : public FormPagesTest {
 protected:
  void SetUp() override {
    FormPagesTest::SetUp();
    ASSERT_TRUE(project->OnCommand(CProjekt::kCmdNewFormularlayout, 0, doc.get()));
    layout = static_cast<CFormularlayout*>(project->GetFormularlayout()->GetAt(0));
    using L = CFormularlayout;
    // A new child goes to the front of the list, so this order is the reverse of the indices read
    // below: the settings entry is made first and ends at 4, the text is made last and stands at
    // 0.
    for (int k : {L::kChildLayouteinstellungen, L::kChildGruppe, L::kChildBitmap, L::kChildLinie,
                  L::kChildText})
      ASSERT_TRUE(layout->OnCommand(ID_ENTRY_NEW_CHILD + UINT(k), 0, doc.get()));
    CObArray* list = layout->GetElementList();
    // The casts are unchecked. A changed order of the commands above must change these indices
    // too, or a pointer has the wrong type.
    text = static_cast<CFormular_Text*>(list->GetAt(0));
    line = static_cast<CFormular_Linie*>(list->GetAt(1));
    picture = static_cast<CFormular_Bitmap*>(list->GetAt(2));
    group = static_cast<CFormular_Zeichenelementgruppe*>(list->GetAt(3));
    settings = static_cast<CLayouteinstellungen*>(list->GetAt(4));
    ASSERT_TRUE(group->OnCommand(
        ID_ENTRY_NEW_CHILD + CFormular_Zeichenelementgruppe::kChildBedingung, 0, doc.get()));
    condition = static_cast<CFormularbedingung*>(group->GetConditionList()->GetAt(0));
    // The fields are filled while another entry's page is shown (a page
    // that is left is saved into its entry).
    Pump();
    Select(project);
    // The tests rely on these values: they look for the title at 2 cm, 1.5 cm and for a level rule
    // at 2.5 cm that runs from 2 to 19 cm.
    layout->SetBezeichnung(QStringLiteral("Rechnung"));
    text->SetBezeichnung(QStringLiteral("Titel"));
    text->SetText(QStringLiteral("[Bezeichnung] Nr. 4711"));
    text->SetX(2.0);
    text->SetY(1.5);
    text->SetSchriftname(QStringLiteral("DejaVu Sans"));
    text->SetSchriftgroesse(16);
    text->SetFett(TRUE);
    line->SetBezeichnung(QStringLiteral("Linie"));
    line->SetX(2.0);
    line->SetY(2.5);
    line->SetX2(19.0);
    line->SetY2(2.5);
    line->SetStrichstaerke(2);
    // The setters were called directly and not through a page, so the change notice is sent by
    // hand for the three entries that were filled.
    for (CTreeEntry* entry : {static_cast<CTreeEntry*>(layout), static_cast<CTreeEntry*>(text),
                              static_cast<CTreeEntry*>(line)})
      entry->NotifyChanged(nullptr);
    window->GetSplitter()->setSizes({240, 660});
    // The remembered tab belongs to the class and outlives a page. Without the reset, a test that
    // chose the preview tab would decide on which tab the next test's page opens.
    CFormularlayout_Dialog::ResetRememberedTab();
    Pump();
  }
  void TearDown() override {
    // The chooser is global and a test's lambda refers to that test's local variables, so it must
    // not stay set after the test. Null brings the default choice back.
    SetLayoutPrinterChooser(nullptr);
    FormPagesTest::TearDown();
  }
  template <class T>
  T* Control(int id) const {
    // Looks in the page shown at the time of the call. After another Select the same call searches
    // the new entry's page, so tests fetch their controls after selecting.
    return Page()->GetDlgItemAs<T>(id);
  }
  QString Shown(int id) const { return Page()->GetDlgItemText(id); }
  // Replaces the whole text in one step. Where single keystrokes matter, a test has to send key
  // events itself.
  void Type(int id, const QString& text) { Page()->SetDlgItemText(id, text); }
  // Chooses a tab of the layout page as a click does.
  void ChooseTab(int index) {
    Control<ui::CTabControl>(CFormularlayout_Dialog::kIdTabs)->TabBar()->setCurrentIndex(index);
    Pump();
  }
  // Commits the page as the tree does after an edit.
  void Commit() {
    // The update is only posted here; the entry's getters are read after Pump has let it run.
    Page()->PostUpdateDocument();
    Pump();
  }

  // These point into the lists of the project's entries. The fixture does not delete them.
  CFormularlayout* layout = nullptr;
  CFormular_Text* text = nullptr;
  CFormular_Linie* line = nullptr;
  CFormular_Bitmap* picture = nullptr;
  CFormular_Zeichenelementgruppe* group = nullptr;
  CLayouteinstellungen* settings = nullptr;
  CFormularbedingung* condition = nullptr;
};

}  // namespace layout_dialogs_test

using layout_dialogs_test::LayoutPagesTest;

TEST_F(LayoutPagesTest, TheLayoutPageHasItsSizesAndAPreview) {
  // Fixes the decimal separator until the end of the test, so that "12,00" is expected and "10,5"
  // is read as 10.5 whatever the machine is set to.
  const CScopedDecimalSeparator comma(QStringLiteral(","));
  Select(layout);
  auto* page = dynamic_cast<CFormularlayout_Dialog*>(Page());
  ASSERT_NE(page, nullptr);
  using D = CFormularlayout_Dialog;
  EXPECT_EQ(Shown(D::kIdBezeichnung), QStringLiteral("Rechnung"));
  EXPECT_EQ(Shown(D::kIdSchriftgroesse), QStringLiteral("12,00"));
  EXPECT_EQ(Shown(D::kIdSchriftgroesseUeberschrift), QStringLiteral("14,00"));
  auto* tabs = Control<ui::CTabControl>(D::kIdTabs);
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->GetItemCount(), 2);
  // A control on the hidden tab exists but is not visible, so this pair of checks shows that the
  // page opens on the sizes.
  EXPECT_TRUE(Control<QWidget>(D::kIdSchriftgroesse)->isVisible());
  EXPECT_FALSE(Control<QWidget>(D::kIdVorschau)->isVisible());
  Grab(QStringLiteral("layout_page_sizes"));
  // An emptied size is its default; a typed one is taken.
  Type(D::kIdSchriftgroesse, QStringLiteral("10,5"));
  Type(D::kIdSchriftgroesseTabelle, QString());
  // The entry gets 9.0 behind the page's back while its field is empty. Reading 12.0 after the
  // commit proves that the empty field wrote the default and did not just leave the old value
  // alone.
  layout->SetSchriftgroesseTabelle(9.0);
  Commit();
  EXPECT_EQ(layout->GetSchriftgroesse(), 10.5);
  EXPECT_EQ(layout->GetSchriftgroesseTabelle(), 12.0);
  // The preview tab shows the page at screen resolution.
  ChooseTab(D::kTabVorschau);
  EXPECT_EQ(D::GetRememberedTab(), D::kTabVorschau);
  CLayoutPreview* preview = page->GetPreview();
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->isVisible());
  EXPECT_FALSE(Control<QWidget>(D::kIdSchriftgroesse)->isVisible());
  const QImage shown = preview->GetImage();
  ASSERT_EQ(shown.size(), A4Pixels(96));
  // The bold title at 2 cm, 1.5 cm (76, 57 at 96 dpi), the rule at 2.5 cm.
  int ink = 0;
  // Counts dark pixels in a box of 124 by 23 that begins at the title's corner. A line of 16
  // points is about 21 pixels high at 96 dpi, so the box covers one line of text.
  for (int y = 57; y < 80; ++y)
    for (int x = 76; x < 200; ++x) ink += qGray(shown.pixel(x, y)) < 100;
  EXPECT_GT(ink, 100);
  // 2.5 cm are 94.5 pixels, hence row 94. Column 400 lies between the rule's ends at 76 and 718.
  EXPECT_LT(qGray(shown.pixel(400, 94)), 128) << "the rule";
  // This point is left of the title and above it, where the sheet has to stay white.
  EXPECT_EQ(qGray(shown.pixel(40, 40)), 255);
  Grab(QStringLiteral("layout_page_preview"));
}

TEST_F(LayoutPagesTest, TheLayoutPagePrintsItsPage) {
  Select(layout);
  const QString pdf = folder.Q("layout.pdf");
  QString document;
  // Stands in for the print dialog. It sends the output to a PDF file and notes the document name,
  // which therefore has to be set on the printer before the chooser is asked.
  SetLayoutPrinterChooser([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    document = printer.docName();
    return true;
  });
  // The print button is used from the preview tab, so that tab is chosen before the button's
  // visibility is checked.
  ChooseTab(CFormularlayout_Dialog::kTabVorschau);
  auto* print = Control<QAbstractButton>(CFormularlayout_Dialog::kIdDrucken);
  ASSERT_NE(print, nullptr);
  EXPECT_TRUE(print->isVisible());
  print->click();
  Pump();
  EXPECT_EQ(document, QStringLiteral("Rechnung"));
  EXPECT_GT(QFileInfo(pdf).size(), 0);
  // A cancelled choice prints nothing.
  QFile::remove(pdf);
  SetLayoutPrinterChooser([](QPrinter&, QWidget*) { return false; });
  print->click();
  Pump();
  // The first PDF was removed before this click, so a file found here could only come from the
  // cancelled print.
  EXPECT_FALSE(QFileInfo::exists(pdf));
  // Without printers the default choice asks for a PDF file.
  SetLayoutPrinterChooser(nullptr);
  // With a printer installed, the default choice would open Qt's modal print dialog and the test
  // would wait for an answer, so this part runs only without one.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    // The answer has to be in place before the click, because the file picker is asked while the
    // click is handled.
    prompt->AnswerFile(pdf);
    print->click();
    Pump();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
  }
}

TEST_F(LayoutPagesTest, TheTextPage) {
  const CScopedDecimalSeparator comma(QStringLiteral(","));
  Select(text);
  ASSERT_NE(dynamic_cast<CFormular_Text_Dialog*>(Page()), nullptr);
  using D = CFormular_Text_Dialog;
  EXPECT_EQ(Shown(D::kIdText), QStringLiteral("[Bezeichnung] Nr. 4711"));
  // Places are shown with two decimals, while the font size below is a whole number and has none.
  EXPECT_EQ(Shown(D::kIdX), QStringLiteral("2,00"));
  EXPECT_EQ(Shown(D::kIdSchriftgroesse), QStringLiteral("16"));
  auto* align = Control<QComboBox>(D::kIdAusrichtung);
  ASSERT_EQ(align->count(), 3);
  EXPECT_EQ(align->itemText(1), QStringLiteral("Rechtsbündig"));
  EXPECT_TRUE(Control<QAbstractButton>(D::kIdFett)->isChecked());
  Grab(QStringLiteral("layout_text_page"));
  Type(D::kIdX, QStringLiteral("3,75"));
  // With both separators in the text the last one is the decimal separator and the dot before it
  // only groups: 1.000,5 is 1000.5.
  Type(D::kIdY, QStringLiteral("1.000,5"));
  // The position in the list is the stored value: choosing index 2 gives alignment 2, and index 1
  // is the right-aligned one.
  align->setCurrentIndex(2);
  Commit();
  EXPECT_EQ(text->GetX(), 3.75);
  EXPECT_EQ(text->GetY(), 1000.5);
  EXPECT_EQ(text->GetAusrichtung(), 2);
  // "kursiv" takes effect at once.
  Control<QAbstractButton>(D::kIdKursiv)->click();
  Pump();
  EXPECT_TRUE(text->GetKursiv());
}

TEST_F(LayoutPagesTest, DecimalsShownWithTheOptionsSeparatorReadBack) {
  // The semicolon is neither of the usual separators. The test can pass only if showing and
  // reading both use the separator that is set, and not a fixed comma or dot.
  const CScopedDecimalSeparator semicolon(QStringLiteral(";"));
  Select(line);
  using D = CFormular_Linie_Dialog;
  EXPECT_EQ(Shown(D::kIdX2), QStringLiteral("19;00"));
  Type(D::kIdX2, QStringLiteral("18;25"));
  Commit();
  EXPECT_EQ(line->GetX2(), 18.25) << "the separator the page shows is read";
  // X stood on the page as "2;00" and was not touched. Were that text misread in the commit, 2.0
  // would be lost here.
  EXPECT_EQ(line->GetX(), 2.0) << "an untouched shown value keeps its value";
  Grab(QStringLiteral("layout_line_page"));
}

// The element pages' decimals typed key by key under a German C locale (as
// Qt sets it from LANG=de_DE.UTF-8): each shown number is emptied with
// Backspace and the new one typed at the caret, with "," or "."; the page
// commits what was typed and the preview draws the logo 2.5 cm high.
TEST_F(LayoutPagesTest, DecimalsTypedKeyByKeyReachTheElementsAndThePreview) {
  const locale_test::CGermanNumbers german;
  // If the German locale could not be set, the rest would pass without testing anything about it,
  // so the test fails here.
  ASSERT_TRUE(german.Active());
  const CScopedDecimalSeparator comma(QStringLiteral(","));
  const QString logo = folder.Q("logo.bmp");
  // The picture is twice as wide as high. That ratio gives the expected width below: 2.5 cm of
  // height make 5 cm of width.
  ASSERT_TRUE(WriteTestBitmap(logo, 200, 100));
  // Keyboard focus takes hold only in the active window, and the lambda below sets the focus on
  // the edits.
  window->activateWindow();
  auto retype = [&](int id, const char* keys) {
    auto* edit = Control<QLineEdit>(id);
    // A failed assertion in a lambda leaves just the lambda. The test itself goes on with the next
    // field.
    ASSERT_NE(edit, nullptr);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
    edit->setFocus();
    // The click puts the caret somewhere inside the text. It has to stand behind the last
    // character, or Backspace would leave the characters after it.
    edit->end(false);
    // The length is taken once, before the loop, because the text gets shorter with each key:
    // "2,00" takes four strokes.
    for (qsizetype n = edit->text().size(); n > 0; --n) QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QString()) << id;
    QTest::keyClicks(edit, QString::fromLatin1(keys));
    // Compares the text before any commit, so a key that the edit swallowed is found here and not
    // as a wrong number later.
    EXPECT_EQ(edit->text(), QString::fromLatin1(keys)) << id;
  };
  Select(picture);
  {
    using D = CFormular_Bitmap_Dialog;
    // The file name is set in one step; keystrokes are under test for the decimals only.
    Type(D::kIdDateiname, logo);
    retype(D::kIdX, "1,5");
    retype(D::kIdY, "3");
    retype(D::kIdHoehe, "2,5");
    Commit();
    EXPECT_EQ(picture->GetX(), 1.5);
    EXPECT_EQ(picture->GetY(), 3.0);
    EXPECT_EQ(picture->GetHoehe(), 2.5);
  }
  Select(text);
  // A dot on its own counts as the decimal separator even though the comma is set: 2.5 stays two
  // and a half.
  retype(CFormular_Text_Dialog::kIdX, "2.5");
  retype(CFormular_Text_Dialog::kIdY, "12,75");
  Commit();
  EXPECT_EQ(text->GetX(), 2.5);
  EXPECT_EQ(text->GetY(), 12.75);
  Select(line);
  {
    using D = CFormular_Linie_Dialog;
    retype(D::kIdX, "1,5");
    // Both ends get the same Y, so the rule is level and can be found in one row of the preview.
    retype(D::kIdY, "7,25");
    retype(D::kIdX2, "19.5");
    retype(D::kIdY2, "7,25");
    Commit();
    EXPECT_EQ(line->GetX(), 1.5);
    EXPECT_EQ(line->GetY2(), 7.25);
    EXPECT_EQ(line->GetX2(), 19.5);
  }
  Select(layout);
  ChooseTab(CFormularlayout_Dialog::kTabVorschau);
  auto* page = dynamic_cast<CFormularlayout_Dialog*>(Page());
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetPreview(), nullptr);
  const QImage shown = page->GetPreview()->GetImage();
  ASSERT_EQ(shown.size(), A4Pixels(96));
  // At 96 dpi the logo stands at 57, 113 and is 94 pixels high (2.5 cm)
  // and 189 wide; the rule runs at 274 (7.25 cm), the title at 482.
  int top = -1, bottom = -1;
  // Column 100 cuts through the logo, which spans 57 to 246. The scan stops at row 260, before the
  // rule at 274 and the title at 482, so that only the logo sets top and bottom.
  for (int y = 0; y < 260; ++y)
    if (shown.pixel(100, y) != qRgb(255, 255, 255)) {
      if (top < 0) top = y;
      bottom = y;
    }
  // 3 cm are 113.4 pixels and 2.5 cm are 94.5. The tolerance takes in rounding and smoothed edges,
  // since any pixel that is not pure white counts as part of the logo.
  EXPECT_NEAR(top, 113, 2);
  EXPECT_NEAR(bottom - top + 1, 94, 3);
  int left = -1, right = -1;
  // Row 150 lies inside the logo's rows 113 to 207. Its left edge is expected at 1.5 cm, which is
  // 56.7 pixels, and its width of 5 cm is 189.
  for (int x = 0; x < 400; ++x)
    if (shown.pixel(x, 150) != qRgb(255, 255, 255)) {
      if (left < 0) left = x;
      right = x;
    }
  EXPECT_NEAR(left, 57, 2);
  EXPECT_NEAR(right - left + 1, 189, 3);
  // Column 500 lies between the rule's ends, at 57 and 737 pixels.
  EXPECT_LT(qGray(shown.pixel(500, 274)), 128) << "the rule";
  Grab(QStringLiteral("layout_typed_decimals_preview"));
}

TEST_F(LayoutPagesTest, ThePictureGroupConditionAndSettingsPages) {
  const CScopedDecimalSeparator comma(QStringLiteral(","));
  Select(picture);
  {
    using D = CFormular_Bitmap_Dialog;
    auto* width = Control<QWidget>(D::kIdBreite);
    EXPECT_FALSE(width->isEnabled()) << "Breite only with \"nicht isometrisch\"";
    // The click alone stores the flag and unlocks the width, without a commit. The width has to be
    // unlocked before a value is typed into it.
    Control<QAbstractButton>(D::kIdNichtIsometrisch)->click();
    Pump();
    EXPECT_TRUE(picture->GetNichtIsometrisch());
    EXPECT_TRUE(width->isEnabled());
    Type(D::kIdDateiname, QStringLiteral("logo.bmp"));
    Type(D::kIdBreite, QStringLiteral("4,5"));
    Commit();
    EXPECT_EQ(picture->GetDateiname(), QStringLiteral("logo.bmp"));
    EXPECT_EQ(picture->GetBreite(), 4.5);
    Grab(QStringLiteral("layout_picture_page"));
  }
  Select(group);
  Type(CFormular_Zeichenelementgruppe_Dialog::kIdBezeichnung, QStringLiteral("Kunde"));
  Commit();
  EXPECT_EQ(group->GetBezeichnung(), QStringLiteral("Kunde"));
  Grab(QStringLiteral("layout_group_page"));
  Select(condition);
  {
    using D = CFormularbedingung_Dialog;
    auto* relation = Control<QComboBox>(D::kIdRelation);
    ASSERT_EQ(relation->count(), 2);
    EXPECT_EQ(relation->itemText(1), QStringLiteral("<>"));
    Type(D::kIdText1, QStringLiteral("[Art]"));
    Type(D::kIdText2, QStringLiteral("Rechnung"));
    relation->setCurrentIndex(1);
    Commit();
    // The name shown for a condition is put together from its two texts and the relation, so this
    // one string checks all three fields.
    EXPECT_EQ(condition->GetDisplayName(), QStringLiteral("[Art] <> Rechnung"));
    Grab(QStringLiteral("layout_condition_page"));
  }
  Select(settings);
  {
    using D = CLayouteinstellungen_Dialog;
    const QStringList shown = {Shown(D::kIdStartY),
                               Shown(D::kIdAbstandUnten),
                               Shown(D::kIdAbstandLinks),
                               Shown(D::kIdAbstandRechts),
                               Shown(D::kIdSpalteneinzugLinks),
                               Shown(D::kIdSpalteneinzugRechts),
                               Shown(D::kIdZeilenabstand)};
    // The extra parentheses keep the commas inside the braces from being taken as further
    // arguments of the macro.
    EXPECT_EQ(shown, (QStringList{"5,00", "3,00", "2,00", "2,00", "0,00", "0,00", "0,00"}));
    Type(D::kIdAbstandLinks, QString());
    // The comma is the set decimal separator, yet here it stands before a dot. The last separator
    // counts, so the value is 1234.5.
    Type(D::kIdStartY, QStringLiteral("1,234.5"));
    // As with the layout's font sizes, the entry is given another value while its field is empty,
    // so that 2.0 can come only from the commit.
    settings->SetAbstandLinks(7.0);
    Commit();
    EXPECT_EQ(settings->GetAbstandLinks(), 2.0) << "an emptied edit is the default";
    EXPECT_EQ(settings->GetStartY(), 1234.5);
    Grab(QStringLiteral("layout_settings_page"));
  }
}

TEST_F(LayoutPagesTest, FieldsAKeptOldRecordCannotHoldAreNotEdited) {
  // Read from an older record with "NOUPDATE": the record written back
  // has no alignment, no rectangle flag, no font sizes.
  text->SetWriteVersion(1);
  // The versions are set before the entries are selected, because the pages decide which fields to
  // lock from the version the entry has when shown.
  line->SetWriteVersion(1);
  layout->SetWriteVersion(1);
  Select(text);
  using T = CFormular_Text_Dialog;
  EXPECT_FALSE(Control<QWidget>(T::kIdAusrichtung)->isEnabled());
  EXPECT_TRUE(Control<QWidget>(T::kIdAusrichtung)->toolTip().contains(QStringLiteral("NOUPDATE")));
  // Only what the old record has no place for is locked. Bold, the text and the coordinates can be
  // kept in it and stay open.
  EXPECT_TRUE(Control<QWidget>(T::kIdFett)->isEnabled());
  EXPECT_FALSE(Control<QLineEdit>(T::kIdText)->isReadOnly());
  Grab(QStringLiteral("layout_text_page_kept_version"));
  Select(line);
  EXPECT_FALSE(Control<QWidget>(CFormular_Linie_Dialog::kIdRechteck)->isEnabled());
  EXPECT_TRUE(Control<QWidget>(CFormular_Linie_Dialog::kIdX)->isEnabled());
  Select(layout);
  using D = CFormularlayout_Dialog;
  for (int id : {int(D::kIdSchriftgroesse), int(D::kIdSchriftgroesseUeberschrift),
                 int(D::kIdSchriftgroesseTabelle)})
    EXPECT_FALSE(Control<QWidget>(id)->isEnabled()) << id;
  EXPECT_FALSE(Control<QLineEdit>(D::kIdBezeichnung)->isReadOnly());
  // In the newest version everything is edited again.
  text->SetWriteVersion(2);
  // The layout's page was shown in between, so this Select brings the text's page up again and the
  // version set just now takes effect. The tooltip with the reason has to go along with the lock.
  Select(text);
  EXPECT_TRUE(Control<QWidget>(T::kIdAusrichtung)->isEnabled());
  EXPECT_TRUE(Control<QWidget>(T::kIdAusrichtung)->toolTip().isEmpty());
}
