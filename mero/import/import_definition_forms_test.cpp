#include "mero/import/import_definition_forms.h"

#include "mero/import/import_forms_test_support.h"
#include "mero/import/import_rule_forms.h"
#include "mero/import/number_range_rule.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

namespace {

class ImportDefinitionFormsTest : public ImportFormsTest {
 protected:
  QLineEdit* Edit(int id) const { return Control<QLineEdit>(id); }
  QAbstractButton* Button(int id) const { return Control<QAbstractButton>(id); }
  QWidget* Widget(int id) const { return Control<QWidget>(id); }
};

using DefinitionForm = CImport_aus_Textdatei_Dialog;

}  // namespace

TEST_F(ImportDefinitionFormsTest, DefinitionPage) {
  definition->SetDateiname(folder.filePath(QStringLiteral("konten.txt")));
  definition->SetProgramm(QStringLiteral("/usr/bin/sort -o konten.txt"));
  Select(definition);
  ASSERT_NE(dynamic_cast<DefinitionForm*>(Page()), nullptr);
  EXPECT_EQ(Page()->GetTitle(), QStringLiteral("Import aus Textdatei"));
  EXPECT_EQ(Edit(DefinitionForm::kIdDateiname)->text(), definition->GetDateiname());
  auto* separator = Control<QComboBox>(DefinitionForm::kIdTrennzeichen);
  ASSERT_EQ(separator->count(), 3);
  EXPECT_EQ(separator->itemText(1), QStringLiteral("Tabulator"));
  EXPECT_EQ(separator->currentText(), QStringLiteral("Semikolon"));
  EXPECT_TRUE(Button(DefinitionForm::kIdWarten)->isChecked());
  // Without "Programm vor Import starten" the program stays readable but
  // cannot be changed, and its browse button and the wait are off.
  EXPECT_TRUE(Edit(DefinitionForm::kIdProgramm)->isReadOnly());
  EXPECT_EQ(Edit(DefinitionForm::kIdProgramm)->text(),
            QStringLiteral("/usr/bin/sort -o konten.txt"));
  EXPECT_FALSE(Widget(DefinitionForm::kIdBrowseProgramm)->isEnabled());
  EXPECT_FALSE(Widget(DefinitionForm::kIdWarten)->isEnabled());
  EXPECT_TRUE(Widget(DefinitionForm::kIdBrowseDatei)->isEnabled());
  const QImage image = Grab(QStringLiteral("import_definition_page"));
  ExpectHeaderBand(image, 300);
  EXPECT_TRUE(HasTitle(image));

  // A check box is written at once and the project asks to be saved.
  doc->SetModifiedFlag(FALSE);
  Button(DefinitionForm::kIdProgrammStarten)->click();
  EXPECT_TRUE(definition->GetProgrammStarten());
  EXPECT_FALSE(Edit(DefinitionForm::kIdProgramm)->isReadOnly());
  EXPECT_TRUE(Widget(DefinitionForm::kIdBrowseProgramm)->isEnabled());
  EXPECT_TRUE(Widget(DefinitionForm::kIdWarten)->isEnabled());
  Pump();
  EXPECT_TRUE(doc->IsModified());
  for (int id : {DefinitionForm::kIdKopfzeile, DefinitionForm::kIdBeimOeffnenImportieren,
                 DefinitionForm::kIdDateiLoeschen, DefinitionForm::kIdObenEinfuegen,
                 DefinitionForm::kIdWarten})
    Button(id)->click();
  Pump();
  EXPECT_TRUE(definition->GetKopfzeile());
  EXPECT_TRUE(definition->GetBeimOeffnenImportieren());
  EXPECT_TRUE(definition->GetDateiLoeschen());
  EXPECT_TRUE(definition->GetObenEinfuegen());
  EXPECT_FALSE(definition->GetWarten());
  Grab(QStringLiteral("import_definition_page_program"));
}

TEST_F(ImportDefinitionFormsTest, TheSeparatorIsStoredAsItsCode) {
  Select(definition);
  auto* separator = Control<QComboBox>(DefinitionForm::kIdTrennzeichen);
  // The list shows the names of the interface language; the definition
  // keeps the codes that stored files hold.
  const QStringList codes = ImportSeparatorCodes();
  for (int i = 2; i >= 0; --i) {
    Choose(separator, i);
    EXPECT_EQ(definition->GetTrennzeichen(), codes[i]);
  }
  EXPECT_EQ(definition->GetSeparator(), QLatin1Char(';'));
  Choose(separator, 1);
  EXPECT_EQ(definition->GetSeparator(), QLatin1Char('\t'));
  // A name typed as shown is stored as its code, a typed character as
  // itself.
  separator->setEditText(separator->itemText(2));
  Commit();
  EXPECT_EQ(definition->GetTrennzeichen(), codes[2]);
  separator->setEditText(QStringLiteral("|"));
  Commit();
  EXPECT_EQ(definition->GetTrennzeichen(), QStringLiteral("|"));
  EXPECT_EQ(definition->GetSeparator(), QLatin1Char('|'));
  // A stored code shows as its name.
  definition->SetTrennzeichen(codes[1]);
  PatternPage()->LoadFromEntity();
  EXPECT_EQ(separator->currentText(), separator->itemText(1));
}

TEST_F(ImportDefinitionFormsTest, BrowsingFillsTheFileAndTheProgram) {
  definition->SetProgrammStarten(TRUE);
  Select(definition);
  const QString chosen = WriteFile(QStringLiteral("buchungen.txt"), "Konto;Betrag\r\n");
  prompt->AnswerFile(chosen);
  Button(DefinitionForm::kIdBrowseDatei)->click();
  Pump();
  EXPECT_EQ(definition->GetDateiname(), chosen);
  ASSERT_FALSE(prompt->Questions().empty());
  EXPECT_EQ(prompt->Questions().back().filter, QStringLiteral("Textdatei (*.txt)|*.txt||"));
  // A cancelled picker keeps the text.
  prompt->AnswerFile(std::nullopt);
  Button(DefinitionForm::kIdBrowseDatei)->click();
  Pump();
  EXPECT_EQ(definition->GetDateiname(), chosen);

  prompt->AnswerFile(QStringLiteral("/usr/bin/true"));
  Button(DefinitionForm::kIdBrowseProgramm)->click();
  Pump();
  EXPECT_EQ(definition->GetProgramm(), QStringLiteral("/usr/bin/true"));
  EXPECT_TRUE(prompt->Questions().back().filter.startsWith(QStringLiteral("Programm (*.exe)")));
}

TEST_F(ImportDefinitionFormsTest, WithoutEditingNothingOnTheDefinitionPageCanBeChanged) {
  definition->SetProgrammStarten(TRUE);
  Select(definition);
  EXPECT_FALSE(Edit(DefinitionForm::kIdProgramm)->isReadOnly());
  Page()->EnableEditing(FALSE);
  EXPECT_TRUE(Edit(DefinitionForm::kIdDateiname)->isReadOnly());
  EXPECT_TRUE(Edit(DefinitionForm::kIdProgramm)->isReadOnly());
  for (int id : {DefinitionForm::kIdBrowseDatei, DefinitionForm::kIdBrowseProgramm,
                 DefinitionForm::kIdTrennzeichen, DefinitionForm::kIdKopfzeile,
                 DefinitionForm::kIdBeimOeffnenImportieren, DefinitionForm::kIdProgrammStarten,
                 DefinitionForm::kIdWarten, DefinitionForm::kIdDateiLoeschen,
                 DefinitionForm::kIdObenEinfuegen})
    EXPECT_FALSE(Widget(id)->isEnabled()) << id;
}

TEST_F(ImportDefinitionFormsTest, WideningTheDefinitionPageStretchesTheTwoPathsAndTheProgramBox) {
  Select(definition);
  Page()->OnSize(1400, 700);
  const int width = Page()->width();
  EXPECT_EQ(Edit(DefinitionForm::kIdDateiname)->geometry().right() + 1, width - 24);
  EXPECT_EQ(Edit(DefinitionForm::kIdProgramm)->geometry().right() + 1, width - 24);
  EXPECT_EQ(Widget(DefinitionForm::kIdProgrammStarten)->geometry().right() + 1, width - 16);
}

TEST_F(ImportDefinitionFormsTest, FieldPageChoosesTheColumnFromTheDefinitionsFile) {
  definition->SetDateiname(
      WriteFile(QStringLiteral("import.txt"), "Datum\tBetrag\t\"Text; frei\"\tKonto\r\n"));
  definition->SetTrennzeichen(ImportSeparatorCodes()[1]);
  field->SetImportname(QStringLiteral("Bezeichnung"));
  Select(field);
  ASSERT_NE(dynamic_cast<CImport_Feld_Dialog*>(Page()), nullptr);
  EXPECT_EQ(Page()->GetTitle(), QStringLiteral("Import-Feld"));
  EXPECT_EQ(Edit(CImport_Feld_Dialog::kIdImportname)->text(), QStringLiteral("Bezeichnung"));
  auto* combo = Control<QComboBox>(CImport_Feld_Dialog::kIdSpaltenname);
  ASSERT_EQ(combo->count(), 4);
  EXPECT_EQ(combo->itemText(2), QStringLiteral("Text; frei"));
  EXPECT_FALSE(field->HasSource());

  Choose(combo, 2);
  EXPECT_EQ(field->GetSpaltenname(), QStringLiteral("Text; frei"));
  EXPECT_EQ(field->GetSpalte(), 3);
  EXPECT_TRUE(field->HasSource());
  EXPECT_EQ(field->Evaluate({{}, {}, QStringLiteral("Miete")}), QStringLiteral("Miete"));
  combo->setEditText(QStringLiteral("Verwendung"));
  Commit();
  EXPECT_EQ(field->GetSpaltenname(), QStringLiteral("Verwendung"));
  EXPECT_EQ(field->GetSpalte(), 3);
  ExpectHeaderBand(Grab(QStringLiteral("import_field_page")), 200);

  Page()->EnableEditing(FALSE);
  EXPECT_TRUE(Edit(CImport_Feld_Dialog::kIdImportname)->isReadOnly());
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_FALSE(Edit(CImport_Feld_Dialog::kIdSpalte)->isEnabled());
}

TEST_F(ImportDefinitionFormsTest, EveryPageReadsTheHeaderOfItsOwnDefinition) {
  // A rule below the import field asks the same definition; after the
  // definition names another file, a new page lists that file's names.
  definition->SetDateiname(WriteFile(QStringLiteral("a.txt"), "a;b;c\r\n"));
  auto* rule = new CNummernkreis;
  Insert(rule, CImport_Feld::kRegeln);
  Select(rule);
  auto* combo = Control<QComboBox>(CNummernkreis_Dialog::kIdSpaltenname);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 3);
  definition->SetDateiname(WriteFile(QStringLiteral("b.txt"), "x;y\r\n"));
  Select(field);
  Select(rule);
  combo = Control<QComboBox>(CNummernkreis_Dialog::kIdSpaltenname);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1), QStringLiteral("y"));
  // A separator that names none: the whole line is one name.
  definition->SetTrennzeichen(QStringLiteral("Doppelpunkt"));
  Select(field);
  combo = Control<QComboBox>(CImport_Feld_Dialog::kIdSpaltenname);
  ASSERT_EQ(combo->count(), 1);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("x;y"));
}
