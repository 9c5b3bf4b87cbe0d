/*
 * Drives the form pages of the import rules and extra columns the way a user does: a test inserts
 * an entry into the import field, selects it so that its page appears, works the controls and
 * commits. It then reads the entry back through its getters or runs Evaluate on a sample row,
 * which shows that what the page stored also steers the rule. The fixture gives the import
 * definition a small text file whose header line supplies the column names, so a test that needs
 * other names must change the file before it selects the entry.
 */
#include "mero/import/import_rule_forms.h"

#include "mero/import/extra_column.h"
#include "mero/import/import_forms_test_support.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/search_text_rule.h"
#include "mero/import/sign_rule.h"
#include "mero/services/edit_fields.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace {

// The header line of the import file: the second name holds the
// separator inside its quotes.
constexpr char kHeader[] = "Datum;\"Betrag; brutto\";Text;Konto\r\n1.2.2026;12,50;Miete;4711\r\n";

// Control ids are only unique within one page: 5501 is the alternative text on the number range
// page but the search text on the search text page. Edit and Button therefore look for the control
// on the page selected last, and an id from another dialog class can find the wrong one.
class ImportRuleFormsTest : public ImportFormsTest {
 protected:
  // The inherited SetUp has to come first, because the definition is used right after it.
  void SetUp() override {
    ImportFormsTest::SetUp();
    definition->SetDateiname(WriteFile(QStringLiteral("import.txt"), kHeader));
  }
  // A new entry in a list of the import field.
  template <class T>
  T* Add(CImport_Feld::List list) {
    // The tests go on using the returned pointer after Insert, as it is the very entry that the
    // page edits; nothing here deletes it.
    auto* entry = new T;
    Insert(entry, list);
    return entry;
  }
  QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
  QAbstractButton* Button(int id) const { return Control<QAbstractButton>(id); }
};

// One run of the column test: the word that creates the entry, the list it belongs in, and the ids
// of its column name and column number controls.
struct ColumnCase {
  const char* typeWord;
  CImport_Feld::List list;
  int combo;
  int number;
};

// A new page with a column needs a row here to be covered by the test below. Extra columns go into
// a list of their own, the rules share one.
const ColumnCase kColumnCases[] = {
    {"Nummernkreis", CImport_Feld::kRegeln, CNummernkreis_Dialog::kIdSpaltenname,
     CNummernkreis_Dialog::kIdSpalte},
    {"Suchtext", CImport_Feld::kRegeln, CSuchtext_Dialog::kIdSpaltenname,
     CSuchtext_Dialog::kIdSpalte},
    {"Vorzeichen", CImport_Feld::kRegeln, CVorzeichen_Dialog::kIdSpaltenname,
     CVorzeichen_Dialog::kIdSpalte},
    {"Zusatzspalte", CImport_Feld::kZusatzspalten, CZusatzspalte_Dialog::kIdSpaltenname,
     CZusatzspalte_Dialog::kIdSpalte},
};

}  // namespace

TEST_F(ImportRuleFormsTest, ChoosingAColumnNameSetsItsNumberAndATypedNameKeepsIt) {
  const QString name = QStringLiteral("Spaltenname in Textdatei");
  const QString number = QStringLiteral("Spalte in Textdatei");
  for (const ColumnCase& c : kColumnCases) {
    SCOPED_TRACE(c.typeWord);
    // Creating the entry by its type word instead of its class lets one loop serve every row of
    // the table.
    CTreeEntry* entry = CreateEntryByType(QString::fromUtf8(c.typeWord));
    ASSERT_NE(entry, nullptr);
    Insert(entry, c.list);
    Select(entry);
    ASSERT_NE(PatternPage(), nullptr);
    EXPECT_EQ(Page()->GetEntry(), entry);
    auto* combo = Control<QComboBox>(c.combo);
    ASSERT_NE(combo, nullptr);
    // The header has four names. Splitting at the quoted separator as well would give five and
    // move "Text" from the third column to the fourth.
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Betrag; brutto"));
    // The list does not put its first name into the empty field.
    EXPECT_EQ(combo->currentText(), QString());
    // A new entry has column number 0, which stands for no column, as the numbers given by a
    // choice start at 1.
    EXPECT_EQ(Edit(c.number)->text(), QStringLiteral("0"));

    // Inserting the entry may already have marked the document, so the flag is cleared to make the
    // later check speak for the choice alone.
    doc->SetModifiedFlag(FALSE);
    // List positions count from 0 and columns from 1, so position 2 gives "Text" and column 3.
    // Both values are in the entry at once, without a commit.
    Choose(combo, 2);
    EXPECT_EQ(entry->GetFieldValue(name), QStringLiteral("Text"));
    EXPECT_EQ(entry->GetFieldValue(number), QStringLiteral("3"));
    EXPECT_EQ(Edit(c.number)->text(), QStringLiteral("3"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Text"));
    // The document's flag is looked at only after pending events have run, unlike the entry's
    // values above.
    Pump();
    EXPECT_TRUE(doc->IsModified());

    // A name typed by hand is saved with the page; the number stays.
    combo->setEditText(QStringLiteral("Buchungstext"));
    // "Buchungstext" is not in the header, so there is no number to derive and the 3 from the
    // earlier choice must survive.
    Commit();
    EXPECT_EQ(entry->GetFieldValue(name), QStringLiteral("Buchungstext"));
    EXPECT_EQ(entry->GetFieldValue(number), QStringLiteral("3"));

    // Choosing a name gives its number also when the same text was typed
    // and saved before.
    combo->setEditText(QStringLiteral("Konto"));
    Commit();
    EXPECT_EQ(entry->GetFieldValue(number), QStringLiteral("3"));
    // The combo box already reads "Konto", so its text does not change here. The choice itself has
    // to move the number from 3 to 4; reacting to changed text alone would miss it.
    Choose(combo, 3);
    EXPECT_EQ(entry->GetFieldValue(name), QStringLiteral("Konto"));
    EXPECT_EQ(entry->GetFieldValue(number), QStringLiteral("4"));
  }
}

// A missing import file must not block the page: the list stays empty, and both the name and the
// number can still be entered by hand.
TEST_F(ImportRuleFormsTest, WithoutAReadableFileTheListIsEmptyAndNamesCanBeTyped) {
  // The path is replaced before the entry is selected, so the page never shows names from the file
  // that SetUp wrote.
  definition->SetDateiname(folder.filePath(QStringLiteral("fehlt.txt")));
  auto* rule = Add<CSuchtext>(CImport_Feld::kRegeln);
  Select(rule);
  auto* combo = Control<QComboBox>(CSuchtext_Dialog::kIdSpaltenname);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 0);
  combo->setEditText(QStringLiteral("Verwendungszweck"));
  Edit(CSuchtext_Dialog::kIdSpalte)->setText(QStringLiteral("7"));
  Commit();
  EXPECT_EQ(rule->GetSpaltenname(), QStringLiteral("Verwendungszweck"));
  EXPECT_EQ(rule->GetSpalte(), 7);
}

// A commit takes all fields or none. "zehn" cannot be read as an integer, so the valid new name
// "Neu" is held back too and the entry keeps its old name and its minimum of 0.
TEST_F(ImportRuleFormsTest, ANumberThatIsNoIntegerSavesNothing) {
  auto* rule = Add<CNummernkreis>(CImport_Feld::kRegeln);
  rule->SetBezeichnung(QStringLiteral("Rechnungsnummer"));
  Select(rule);
  Edit(CNummernkreis_Dialog::kIdBezeichnung)->setText(QStringLiteral("Neu"));
  Edit(CNummernkreis_Dialog::kIdMinNummer)->setText(QStringLiteral("zehn"));
  Commit();
  EXPECT_EQ(rule->GetBezeichnung(), QStringLiteral("Rechnungsnummer"));
  EXPECT_EQ(rule->GetMinNummer(), 0);
}

TEST_F(ImportRuleFormsTest, NumberRangePage) {
  auto* rule = Add<CNummernkreis>(CImport_Feld::kRegeln);
  rule->SetBezeichnung(QStringLiteral("Rechnungsnummer"));
  rule->SetMinNummer(1000);
  rule->SetMaxNummer(9999);
  rule->SetWert(QStringLiteral("Rechnung"));
  Select(rule);
  ASSERT_NE(dynamic_cast<CNummernkreis_Dialog*>(Page()), nullptr);
  EXPECT_EQ(Page()->GetTitle(), QStringLiteral("Nummernkreis"));
  EXPECT_EQ(Edit(CNummernkreis_Dialog::kIdMaxNummer)->text(), QStringLiteral("9999"));
  // The key can only be read through the concrete edit class. It is put together from "C", the
  // type word, an underscore and the field's key name.
  auto* key = dynamic_cast<CNotifyChangeEdit*>(Edit(CNummernkreis_Dialog::kIdMinNummer));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->GetFieldKey(), QStringLiteral("CNummernkreis_MIN_NUMMER"));
  // "Nummer übernehmen" is the default: "Wert" cannot be typed into.
  EXPECT_TRUE(Button(CNummernkreis_Dialog::kIdNummerUebernehmen)->isChecked());
  EXPECT_FALSE(Button(CNummernkreis_Dialog::kIdTextUebernehmen)->isChecked());
  // Read-only does not mean empty: the stored text stays visible while the number is taken over.
  EXPECT_TRUE(Edit(CNummernkreis_Dialog::kIdWert)->isReadOnly());
  EXPECT_EQ(Edit(CNummernkreis_Dialog::kIdWert)->text(), QStringLiteral("Rechnung"));
  const QImage before = Grab(QStringLiteral("import_number_range_page"));
  ExpectHeaderBand(before, 200);
  EXPECT_TRUE(HasTitle(before));

  // The clicked button's flag is written at once, the other one with the
  // page's commit.
  Button(CNummernkreis_Dialog::kIdTextUebernehmen)->click();
  EXPECT_TRUE(rule->GetTextUebernehmen());
  EXPECT_FALSE(Button(CNummernkreis_Dialog::kIdNummerUebernehmen)->isChecked());
  EXPECT_FALSE(Edit(CNummernkreis_Dialog::kIdWert)->isReadOnly());
  // Until the events have run, the entry may still have both flags set, so the number's flag is
  // checked only after this call.
  Pump();
  EXPECT_FALSE(rule->GetNummerUebernehmen());
  rule->SetSpalte(1);
  // Column 1 is the row's first element. Its 4711 lies between 1000 and 9999, so the rule applies
  // and now gives the fixed text instead of the number.
  EXPECT_EQ(rule->Evaluate({QStringLiteral("Nr. 4711")}), QStringLiteral("Rechnung"));
  Grab(QStringLiteral("import_number_range_page_text"));
}

TEST_F(ImportRuleFormsTest, APairWithBothFlagsSetShowsTheOneThatWins) {
  // Both set (by name or from XML): the number wins, and so it stays.
  auto* range = Add<CNummernkreis>(CImport_Feld::kRegeln);
  range->SetSpalte(1);
  range->SetMaxNummer(10);
  // The number's flag is set by default and is not cleared here, so this leaves both flags set.
  range->SetTextUebernehmen(TRUE);
  range->SetWert(QStringLiteral("fest"));
  Select(range);
  EXPECT_TRUE(Button(CNummernkreis_Dialog::kIdNummerUebernehmen)->isChecked());
  EXPECT_FALSE(Button(CNummernkreis_Dialog::kIdTextUebernehmen)->isChecked());
  Commit();
  // 7 lies within 0 to 10, and the number is taken over; "fest" would mean that the text flag had
  // won.
  EXPECT_EQ(range->Evaluate({QStringLiteral("7")}), QStringLiteral("7"));

  // The sign rule decides the other way round. The amount's flag is set by default, yet with both
  // set the fixed value wins, so -3 gives "Soll".
  auto* sign = Add<CVorzeichen>(CImport_Feld::kRegeln);
  sign->SetFesterWertKleiner(TRUE);
  sign->SetKleinerwert(QStringLiteral("Soll"));
  sign->SetSpalte(1);
  Select(sign);
  EXPECT_TRUE(Button(CVorzeichen_Dialog::kIdFesterWertKleiner)->isChecked());
  EXPECT_FALSE(Button(CVorzeichen_Dialog::kIdBetragKleiner)->isChecked());
  Commit();
  EXPECT_EQ(sign->Evaluate({QStringLiteral("-3")}), QStringLiteral("Soll"));
}

TEST_F(ImportRuleFormsTest, SearchTextPage) {
  auto* rule = Add<CSuchtext>(CImport_Feld::kRegeln);
  rule->SetBezeichnung(QStringLiteral("Miete"));
  rule->SetSuchtext(QStringLiteral("Miete"));
  rule->SetAlternativtext(QStringLiteral("Sonstiges"));
  Select(rule);
  ASSERT_NE(dynamic_cast<CSuchtext_Dialog*>(Page()), nullptr);
  EXPECT_EQ(Page()->GetTitle(), QStringLiteral("Suchtext"));
  EXPECT_EQ(Edit(CSuchtext_Dialog::kIdSuchtext)->text(), QStringLiteral("Miete"));
  EXPECT_TRUE(Button(CSuchtext_Dialog::kIdGesuchtenTextUebernehmen)->isChecked());
  EXPECT_TRUE(Edit(CSuchtext_Dialog::kIdWert)->isReadOnly());
  ExpectHeaderBand(Grab(QStringLiteral("import_search_text_page")), 300);

  Button(CSuchtext_Dialog::kIdAnderenTextUebernehmen)->click();
  // setText also works on a read-only QLineEdit, so entering "Wohnung" below would prove nothing
  // about the edit being open; that needs this check.
  EXPECT_FALSE(Edit(CSuchtext_Dialog::kIdWert)->isReadOnly());
  Edit(CSuchtext_Dialog::kIdWert)->setText(QStringLiteral("Wohnung"));
  Commit();
  EXPECT_TRUE(rule->GetAnderenTextUebernehmen());
  EXPECT_FALSE(rule->GetGesuchtenTextUebernehmen());
  rule->SetSpalte(3);
  // Column 3 holds "Miete Mai", which contains the search text "Miete", so the other text is the
  // result. The alternative "Sonstiges" stays unused.
  EXPECT_EQ(rule->Evaluate({{}, {}, QStringLiteral("Miete Mai")}), QStringLiteral("Wohnung"));
}

// Four radio buttons share this page but form two independent pairs. If they acted as one group, a
// click in the upper pair would clear the button in the lower one.
TEST_F(ImportRuleFormsTest, SignPageKeepsItsTwoGroupsApart) {
  auto* rule = Add<CVorzeichen>(CImport_Feld::kRegeln);
  rule->SetBezeichnung(QStringLiteral("Soll/Haben"));
  Select(rule);
  ASSERT_NE(dynamic_cast<CVorzeichen_Dialog*>(Page()), nullptr);
  EXPECT_EQ(Page()->GetTitle(), QStringLiteral("Vorzeichen"));
  EXPECT_TRUE(Button(CVorzeichen_Dialog::kIdBetragGroesser)->isChecked());
  EXPECT_TRUE(Button(CVorzeichen_Dialog::kIdBetragKleiner)->isChecked());
  EXPECT_TRUE(Edit(CVorzeichen_Dialog::kIdGroesserwert)->isReadOnly());
  EXPECT_TRUE(Edit(CVorzeichen_Dialog::kIdKleinerwert)->isReadOnly());

  // "fester Wert " of the group at or above zero leaves the other group.
  Button(CVorzeichen_Dialog::kIdFesterWertGroesser)->click();
  EXPECT_TRUE(Button(CVorzeichen_Dialog::kIdBetragKleiner)->isChecked());
  EXPECT_FALSE(Button(CVorzeichen_Dialog::kIdBetragGroesser)->isChecked());
  EXPECT_FALSE(Edit(CVorzeichen_Dialog::kIdGroesserwert)->isReadOnly());
  EXPECT_TRUE(Edit(CVorzeichen_Dialog::kIdKleinerwert)->isReadOnly());
  Edit(CVorzeichen_Dialog::kIdGroesserwert)->setText(QStringLiteral("Haben"));
  Commit();
  EXPECT_TRUE(rule->GetFesterWertGroesser());
  EXPECT_FALSE(rule->GetBetragGroesser());
  EXPECT_TRUE(rule->GetBetragKleiner());
  rule->SetSpalte(1);
  // 12,5 is above zero and gives the fixed value of its group. -12,5 falls to the other group,
  // which still takes the amount: the sign is dropped and four decimals are written.
  EXPECT_EQ(rule->Evaluate({QStringLiteral("12,5")}), QStringLiteral("Haben"));
  EXPECT_EQ(rule->Evaluate({QStringLiteral("-12,5")}), QStringLiteral("12,5000"));
  ExpectHeaderBand(Grab(QStringLiteral("import_sign_page")), 300);
}

TEST_F(ImportRuleFormsTest, ExtraColumnPage) {
  auto* extra = Add<CZusatzspalte>(CImport_Feld::kZusatzspalten);
  Select(extra);
  ASSERT_NE(dynamic_cast<CZusatzspalte_Dialog*>(Page()), nullptr);
  EXPECT_EQ(Page()->GetTitle(), QStringLiteral("Zusatzspalte"));
  Edit(CZusatzspalte_Dialog::kIdPrefix)->setText(QStringLiteral("Tel. "));
  Choose(Control<QComboBox>(CZusatzspalte_Dialog::kIdSpaltenname), 3);
  Commit();
  EXPECT_EQ(extra->GetPrefix(), QStringLiteral("Tel. "));
  // The column number was never set directly: choosing position 3 made it 4, so the row's fourth
  // element is read. The space at the end of the prefix must survive the commit, or the result
  // would be "Tel.0815".
  EXPECT_EQ(extra->Evaluate({{}, {}, {}, QStringLiteral("0815")}), QStringLiteral("Tel. 0815"));
  ExpectHeaderBand(Grab(QStringLiteral("import_extra_column_page")), 200);
}

TEST_F(ImportRuleFormsTest, WithoutEditingNothingCanBeChanged) {
  auto* rule = Add<CNummernkreis>(CImport_Feld::kRegeln);
  // The number's flag is on by default and would win over the text's, leaving Wert read-only from
  // the start. Clearing it makes the check after EnableEditing meaningful.
  rule->SetNummerUebernehmen(FALSE);
  rule->SetTextUebernehmen(TRUE);
  Select(rule);
  EXPECT_FALSE(Edit(CNummernkreis_Dialog::kIdWert)->isReadOnly());
  Page()->EnableEditing(FALSE);
  // Switching editing off overrides the checked text button that had opened Wert. The text edits
  // turn read-only, while the combo box, the number edits and the buttons are disabled.
  for (int id : {CNummernkreis_Dialog::kIdBezeichnung, CNummernkreis_Dialog::kIdWert,
                 CNummernkreis_Dialog::kIdAlternativtext})
    EXPECT_TRUE(Edit(id)->isReadOnly()) << id;
  for (int id :
       {CNummernkreis_Dialog::kIdSpaltenname, CNummernkreis_Dialog::kIdSpalte,
        CNummernkreis_Dialog::kIdMinNummer, CNummernkreis_Dialog::kIdMaxNummer,
        CNummernkreis_Dialog::kIdNummerUebernehmen, CNummernkreis_Dialog::kIdTextUebernehmen})
    EXPECT_FALSE(Control<QWidget>(id)->isEnabled()) << id;
  // A choice that still reaches the list changes nothing.
  Choose(Control<QComboBox>(CNummernkreis_Dialog::kIdSpaltenname), 0);
  // With editing on, position 0 would have stored "Datum" and column 1.
  EXPECT_EQ(rule->GetSpalte(), 0);
  EXPECT_EQ(rule->GetSpaltenname(), QString());
}

TEST_F(ImportRuleFormsTest, WideningThePageStretchesTheNameAndTheTexts) {
  auto* rule = Add<CNummernkreis>(CImport_Feld::kRegeln);
  Select(rule);
  Page()->OnSize(1400, 700);
  const int width = Page()->width();
  // QRect::right() is left + width - 1, so adding 1 gives the true outer edge that the margins of
  // 8 and 56 are measured to.
  EXPECT_EQ(Edit(CNummernkreis_Dialog::kIdBezeichnung)->geometry().right() + 1, width - 8);
  EXPECT_EQ(Edit(CNummernkreis_Dialog::kIdWert)->geometry().right() + 1, width - 56);
  EXPECT_EQ(Edit(CNummernkreis_Dialog::kIdAlternativtext)->geometry().right() + 1, width - 56);
  // Narrowed below its controls, the page scrolls.
  Page()->OnSize(200, 100);
  // The page keeps a size that still holds its controls instead of shrinking to 200 by 100, which
  // would cut them off.
  EXPECT_GE(Page()->width(), Edit(CNummernkreis_Dialog::kIdSpalte)->geometry().right());
  EXPECT_GE(Page()->height(), Edit(CNummernkreis_Dialog::kIdAlternativtext)->geometry().bottom());
}
