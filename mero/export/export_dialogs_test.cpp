#include "mero/export/export_dialogs.h"

#include "mero/export/export_column.h"
#include "mero/export/export_condition.h"
#include "mero/export/export_definition.h"
#include "mero/export/export_trust.h"
#include "mero/framework/entry_menu.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/form_pages_test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

// The three export pages in a project window of a project that holds an
// export definition with a column and a condition.
class ExportPagesTest : public FormPagesTest {
 protected:
  void SetUp() override {
    RegisterProjectClasses();
    FormPagesTest::SetUp();
    // The entries are made by their commands (each shows its page), then
    // filled while the project's page is shown.
    ASSERT_TRUE(project->OnCommand(CProjekt::kCmdNewExport, 0, doc.get()));
    definition = static_cast<CExport*>(project->GetExport()->GetAt(0));
    ASSERT_TRUE(definition->OnCommand(CExport::kCmdNewColumn, 0, doc.get()));
    column = static_cast<CExport_Feld*>(definition->GetColumnList()->GetAt(0));
    ASSERT_TRUE(
        column->OnCommand(ID_ENTRY_NEW_CHILD + CExport_Feld::kChildBedingung, 0, doc.get()));
    condition = static_cast<CBedingung*>(column->GetConditionList()->GetAt(0));
    Pump();
    Select(project);
    definition->SetDateiname(folder.Q("export.csv"));
    definition->SetProgramm(QStringLiteral("sort -o ausgabe.txt"));
    column->SetFeldname(QStringLiteral("Bezeichnung"));
    condition->SetWert(QStringLiteral("Rechnung"));
    for (CTreeEntry* entry :
         {static_cast<CTreeEntry*>(definition), static_cast<CTreeEntry*>(column),
          static_cast<CTreeEntry*>(condition)})
      entry->NotifyChanged(nullptr);
    window->GetSplitter()->setSizes({240, 660});
    Pump();
  }
  template <class T>
  T* Control(int id) const {
    return Page()->GetDlgItemAs<T>(id);
  }
  // Commits the page as the tree does after an edit.
  void Commit() {
    Page()->PostUpdateDocument();
    Pump();
  }

  CExport* definition = nullptr;
  CExport_Feld* column = nullptr;
  CBedingung* condition = nullptr;
};

TEST_F(ExportPagesTest, DefinitionPage) {
  ASSERT_EQ(definition->GetProgramm(), QStringLiteral("sort -o ausgabe.txt"));
  Select(definition);
  auto* page = dynamic_cast<CExport_Dialog*>(Page());
  ASSERT_NE(page, nullptr);
  auto* separator = Control<QComboBox>(CExport_Dialog::kIdTrennzeichen);
  ASSERT_NE(separator, nullptr);
  EXPECT_TRUE(separator->isEditable());
  ASSERT_EQ(separator->count(), 3);
  EXPECT_EQ(separator->itemText(2), QStringLiteral("Komma"));
  EXPECT_EQ(separator->currentText(), QStringLiteral("Semikolon"));
  EXPECT_EQ(page->GetDlgItemText(CExport_Dialog::kIdDateiname), definition->GetDateiname());
  // Without "Programm nach Export starten" the program is read-only and
  // its browse button and the wait box are off; the text stays readable.
  auto* program = Control<QLineEdit>(CExport_Dialog::kIdProgramm);
  EXPECT_EQ(program->text(), QStringLiteral("sort -o ausgabe.txt"));
  EXPECT_TRUE(program->isReadOnly());
  EXPECT_FALSE(Control<QWidget>(CExport_Dialog::kIdBrowseProgramm)->isEnabled());
  EXPECT_FALSE(Control<QWidget>(CExport_Dialog::kIdWarten)->isEnabled());
  EXPECT_TRUE(Control<QAbstractButton>(CExport_Dialog::kIdWarten)->isChecked());
  // No entry names the extra options: their boxes are hidden.
  for (int id : {CExport_Dialog::kIdExtra1, CExport_Dialog::kIdExtra2, CExport_Dialog::kIdExtra3})
    EXPECT_FALSE(Control<QWidget>(id)->isVisible()) << id;
  Grab(QStringLiteral("export_definition_page"));

  Control<QAbstractButton>(CExport_Dialog::kIdProgrammStarten)->click();
  Pump();
  EXPECT_TRUE(definition->GetProgrammStarten());
  EXPECT_FALSE(program->isReadOnly());
  EXPECT_TRUE(Control<QWidget>(CExport_Dialog::kIdBrowseProgramm)->isEnabled());
  EXPECT_TRUE(Control<QWidget>(CExport_Dialog::kIdWarten)->isEnabled());
  EXPECT_EQ(definition->GetProgramm(), QStringLiteral("sort -o ausgabe.txt"));

  // Choosing "Komma" stores it at once and the project asks to be saved.
  doc->SetModifiedFlag(FALSE);
  separator->setCurrentIndex(2);
  emit separator->activated(2);
  EXPECT_EQ(definition->GetTrennzeichen(), QStringLiteral("Komma"));
  Pump();
  EXPECT_TRUE(doc->IsModified());
  // A typed separator is saved with the page.
  separator->setEditText(QStringLiteral("|"));
  Commit();
  EXPECT_EQ(definition->GetTrennzeichen(), QStringLiteral("|"));
  Grab(QStringLiteral("export_definition_page_program"));
}

// A typed separator that Windows-1252 has no byte for is refused with a
// message; the definition keeps its separator and the rest of the page.
TEST_F(ExportPagesTest, SeparatorTheFileCannotHoldIsRefused) {
  Select(definition);
  auto* separator = Control<QComboBox>(CExport_Dialog::kIdTrennzeichen);
  ASSERT_NE(separator, nullptr);
  const QString file = definition->GetDateiname();
  separator->setEditText(QStringLiteral("λ"));
  Page()->SetDlgItemText(CExport_Dialog::kIdDateiname, folder.Q("anders.csv"));
  prompt->AnswerMessage(ui::IDOK);
  Commit();
  EXPECT_EQ(definition->GetTrennzeichen(), QStringLiteral("Semikolon"));
  EXPECT_EQ(definition->GetDateiname(), file);
  ASSERT_EQ(prompt->MessageTexts().size(), 1);
  EXPECT_TRUE(prompt->MessageTexts()[0].contains(QStringLiteral("\"λ\"")));
  EXPECT_TRUE(prompt->MessageTexts()[0].contains(QStringLiteral("Windows-1252")));
  // A character the code page holds is taken.
  separator->setEditText(QStringLiteral("€"));
  Commit();
  EXPECT_EQ(definition->GetTrennzeichen(), QStringLiteral("€"));
  EXPECT_EQ(prompt->MessageTexts().size(), 1);
}

TEST_F(ExportPagesTest, BrowseFillsTheFileAndMakesItTheUsersChoice) {
  Select(definition);
  const QString chosen = folder.Q("gewählt.csv");
  EXPECT_FALSE(IsExportTargetConfirmed(chosen));
  prompt->AnswerFile(chosen);
  Control<QAbstractButton>(CExport_Dialog::kIdBrowseDatei)->click();
  Pump();
  EXPECT_EQ(definition->GetDateiname(), chosen);
  EXPECT_TRUE(IsExportTargetConfirmed(chosen));
  ASSERT_FALSE(prompt->Questions().empty());
  EXPECT_EQ(prompt->Questions().back().filter, QStringLiteral("Textdatei (*.txt)|*.txt||"));
  // A cancelled picker keeps the text.
  prompt->AnswerFile(std::nullopt);
  Control<QAbstractButton>(CExport_Dialog::kIdBrowseDatei)->click();
  Pump();
  EXPECT_EQ(definition->GetDateiname(), chosen);
}

TEST_F(ExportPagesTest, ColumnPage) {
  Select(column);
  ASSERT_NE(dynamic_cast<CExport_Feld_Dialog*>(Page()), nullptr);
  auto* count = Control<QLineEdit>(CExport_Feld_Dialog::kIdAnzahlZeichen);
  EXPECT_FALSE(count->isEnabled());
  EXPECT_EQ(count->text(), QStringLiteral("30"));
  Control<QAbstractButton>(CExport_Feld_Dialog::kIdZeichenanzahlBegrenzen)->click();
  Pump();
  EXPECT_TRUE(column->GetZeichenanzahlBegrenzen());
  EXPECT_TRUE(count->isEnabled());
  count->setText(QStringLiteral("12"));
  Page()->SetDlgItemText(CExport_Feld_Dialog::kIdExportname, QStringLiteral("Titel"));
  Commit();
  EXPECT_EQ(column->GetAnzahlZeichen(), 12);
  EXPECT_EQ(column->GetExportname(), QStringLiteral("Titel"));
  Grab(QStringLiteral("export_column_page"));
  doc->SetModifiedFlag(FALSE);
  Control<QAbstractButton>(CExport_Feld_Dialog::kIdExportieren)->click();
  Pump();
  EXPECT_FALSE(column->GetExportieren());
  EXPECT_TRUE(doc->IsModified());
}

// The column's field is chosen among the document's fields by the labels
// of the document's page and stored by its name; a typed label is stored
// as its name too, and a name the documents do not answer is refused with
// a message while the column keeps its field.
TEST_F(ExportPagesTest, TheColumnsFieldIsChosenByItsLabel) {
  Select(column);
  auto* field = Control<QComboBox>(CExport_Feld_Dialog::kIdFeldname);
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->isEditable());
  const int keywords = field->findText(QStringLiteral("Schlüsselbegriffe"));
  ASSERT_GE(keywords, 0);
  EXPECT_EQ(field->currentText(), QStringLiteral("Bezeichnung"));
  field->setCurrentIndex(keywords);
  emit field->activated(keywords);
  EXPECT_EQ(column->GetFeldname(), QStringLiteral("Keywort"));
  Pump();
  Grab(QStringLiteral("export_column_field_choice"));

  field->setEditText(QStringLiteral("Fläche [m²]"));
  Commit();
  EXPECT_EQ(column->GetFeldname(), QStringLiteral("Fläche"));
  field->setEditText(QStringLiteral("Key Dateiname"));
  Commit();
  EXPECT_EQ(column->GetFeldname(), QStringLiteral("Key Dateiname"));
  EXPECT_TRUE(prompt->MessageTexts().isEmpty());

  field->setEditText(QStringLiteral("Stichwörter"));
  Commit();
  EXPECT_EQ(column->GetFeldname(), QStringLiteral("Key Dateiname"));
  EXPECT_EQ(prompt->MessageTexts(),
            QStringList{CExport_Feld_Dialog::UnknownFieldMessage(QStringLiteral("Stichwörter"))});
  EXPECT_EQ(field->currentText(), QStringLiteral("Key Dateiname"));
}

// The definition's command for a new column names what it makes.
TEST_F(ExportPagesTest, TheNewColumnCommandNamesTheExportField) {
  bool found = false;
  for (const CEntryMenuItem& item : CExport::Info().GetMenu().GetItems())
    if (item.id == CExport::kCmdNewColumn) {
      EXPECT_EQ(item.text, QStringLiteral("neues &Exportfeld"));
      found = true;
    }
  EXPECT_TRUE(found);
}

TEST_F(ExportPagesTest, ConditionPage) {
  Select(condition);
  ASSERT_NE(dynamic_cast<CBedingung_Dialog*>(Page()), nullptr);
  auto* relation = Control<QComboBox>(CBedingung_Dialog::kIdBeziehung);
  ASSERT_EQ(relation->count(), 6);
  EXPECT_EQ(relation->currentText(), QStringLiteral("="));
  relation->setCurrentIndex(5);
  emit relation->activated(5);
  EXPECT_EQ(condition->GetBeziehung(), QStringLiteral("<>"));
  // Choosing the relation already shown changes nothing.
  Pump();
  doc->SetModifiedFlag(FALSE);
  emit relation->activated(5);
  Pump();
  EXPECT_FALSE(doc->IsModified());
  relation->setEditText(QStringLiteral("~"));
  Commit();
  EXPECT_EQ(condition->GetBeziehung(), QStringLiteral("~")) << "a typed relation is kept as typed";
  Grab(QStringLiteral("export_condition_page"));
}
