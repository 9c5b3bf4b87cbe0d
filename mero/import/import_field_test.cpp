#include "mero/import/import_field.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "mero/framework/data_note.h"
#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/stored_version.h"
#include "mero/import/extra_column.h"
#include "mero/import/import_run_test_support.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/search_text_rule.h"
#include "mero/import/sign_rule.h"

namespace {

// A rule that gives a fixed answer and counts how often it was asked.
class CFixedRule : public CImportfelderganzung {
 public:
  explicit CFixedRule(const char* answer) : m_answer(QString::fromUtf8(answer)) {}
  QString Evaluate(const QStringList& /*row*/) const override {
    ++asked;
    return m_answer;
  }
  mutable int asked = 0;

 private:
  QString m_answer;
};

CZusatzspalte* AddExtra(CImport_Feld& field, int spalte, const char* prefix) {
  auto* extra = new CZusatzspalte;
  extra->SetSpalte(spalte);
  extra->SetPrefix(QString::fromUtf8(prefix));
  extra->AddChild(field.ListRef(CImport_Feld::kZusatzspalten), &field, FALSE);
  return extra;
}

template <class R>
R* AddRule(CImport_Feld& field, R* rule) {
  rule->AddChild(field.ListRef(CImport_Feld::kRegeln), &field, FALSE);
  return rule;
}

const QStringList kRow{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};

TEST(ImportField, ValueOfARowFromColumnRulesAndExtraColumns) {
  {
    SCOPED_TRACE("a column, extra columns giving x and nothing");
    CImport_Feld field;
    field.SetSpalte(3);
    AddExtra(field, 1, "x=");
    AddExtra(field, 7, "leer");
    EXPECT_EQ(field.Evaluate(kRow), QStringLiteral("c\r\nx=a"));
  }
  {
    SCOPED_TRACE("no column: the first rule that answers; the rest are not asked");
    CImport_Feld field;
    auto* silent = AddRule(field, new CFixedRule(""));
    AddRule(field, new CFixedRule("v"));
    auto* third = AddRule(field, new CFixedRule("w"));
    AddExtra(field, 2, "");
    EXPECT_EQ(field.Evaluate(kRow), QStringLiteral("v\r\nb"));
    EXPECT_EQ(silent->asked, 1);
    EXPECT_EQ(third->asked, 0);
  }
  {
    SCOPED_TRACE("a column: the rules are not asked");
    CImport_Feld field;
    field.SetSpalte(1);
    auto* rule = AddRule(field, new CFixedRule("r"));
    EXPECT_EQ(field.Evaluate(kRow), QStringLiteral("a"));
    EXPECT_EQ(rule->asked, 0);
  }
  {
    SCOPED_TRACE("no value: the extra values alone, without a leading line break");
    CImport_Feld field;
    AddRule(field, new CFixedRule(""));
    AddExtra(field, 1, "");
    AddExtra(field, 2, "");
    EXPECT_EQ(field.Evaluate(kRow), QStringLiteral("a\r\nb"));
    CImport_Feld bare;
    EXPECT_EQ(bare.Evaluate(kRow), QString());
  }
}

TEST(ImportField, AColumnBeyondTheRowIsAnEmptyText) {
  for (int column : {4, 1000000}) {
    CImport_Feld field;
    field.SetSpalte(column);
    EXPECT_EQ(field.Evaluate(kRow), QString()) << column;
    EXPECT_EQ(field.Evaluate({}), QString()) << column;
  }
  // The rules read a short row the same way.
  CImport_Feld field;
  auto* search = AddRule(field, new CSuchtext);
  search->SetSpalte(9);
  search->SetSuchtext(QStringLiteral("a"));
  search->SetAlternativtext(QStringLiteral("fehlt"));
  EXPECT_EQ(field.Evaluate(kRow), QStringLiteral("fehlt"));
}

TEST(ImportField, DefaultsSourceAndImage) {
  CImport_Feld::SetImageIndexes(4, 3);
  CImport_Feld field;
  EXPECT_EQ(field.GetImportname(), QString());
  EXPECT_EQ(field.GetSpaltenname(), QString());
  EXPECT_EQ(field.GetSpalte(), 0);
  EXPECT_EQ(field.GetRuleList(), nullptr);
  EXPECT_EQ(field.GetExtraColumnList(), nullptr);
  EXPECT_EQ(field.GetWriteVersion(), 6);
  EXPECT_FALSE(field.HasSource());
  EXPECT_EQ(field.GetImageIndex(), 3);
  field.SetSpalte(1);
  EXPECT_TRUE(field.HasSource());
  EXPECT_EQ(field.GetImageIndex(), 4);
  field.SetSpalte(0);
  AddExtra(field, 1, "");
  EXPECT_FALSE(field.HasSource()) << "an extra column is no source";
  AddRule(field, new CNummernkreis);
  EXPECT_TRUE(field.HasSource());
  CImport_Feld::SetImageIndexes(-1, -1);
}

TEST(ImportField, FieldsByNameAndPlaceholders) {
  CImport_Feld field;
  EXPECT_TRUE(field.SetFieldValue(QStringLiteral("Importname"), QStringLiteral("Bezeichnung")));
  EXPECT_TRUE(
      field.SetFieldValue(QStringLiteral("Spaltenname in Textdatei"), QStringLiteral("Nr")));
  EXPECT_TRUE(field.SetFieldValue(QStringLiteral("Spalte in Textdatei"), QStringLiteral("12abc")));
  EXPECT_FALSE(field.SetFieldValue(QStringLiteral("Prefix"), QStringLiteral("x")));
  EXPECT_EQ(field.GetSpalte(), 12);
  EXPECT_EQ(field.GetFieldValue(QStringLiteral("Key Importname")), QStringLiteral("Bezeichnung"));
  EXPECT_EQ(field.GetFieldValue(QStringLiteral("Key Spaltenname in Textdatei")),
            QStringLiteral("Nr"));
  EXPECT_EQ(field.GetFieldValue(QStringLiteral("Spalte in Textdatei")), QStringLiteral("12"));
  EXPECT_EQ(field.GetFieldValue(QStringLiteral("Key Spalte in Textdatei")), QString());
  EXPECT_EQ(field.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  EXPECT_EQ(field.GetDisplayName(), QStringLiteral("Bezeichnung"));
  QString text = QStringLiteral("[Importname]/[Spaltenname in Textdatei]/[Spalte in Textdatei]");
  field.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Bezeichnung/Nr/12"));
  EXPECT_EQ(field.GetPlainText(),
            QStringLiteral("Importname:\tBezeichnung\r\nSpaltenname in Textdatei:\tNr\r\n"));
}

// A child list of one entry as the records hold it (each list an object
// of its own: the archive writes an object it has seen as a reference).
void WriteListOf(CArchive& ar, CObArray& list, CTreeEntry& entry) {
  list.Add(&entry);
  ar.WriteObject(&list);
  list.RemoveAll();
}

// Version 1 has no data note; 2 to 4 add it; 5 the rules; 6 the extra
// columns.
QByteArray FieldRecord(int version) {
  return HandMadeRecord([version](CArchive& ar) {
    // The archive knows what it wrote by address: every object written
    // lives until the record is done, so that none takes another's place.
    CDataNote note;
    note.SetId(77);
    ar << LONG{version};
    if (version >= 2) ar.WriteObject(&note);
    ar << QStringLiteral("Betrag") << QStringLiteral("Summe") << LONG{4};
    CObArray rules;
    CSuchtext rule;
    if (version >= 5) WriteListOf(ar, rules, rule);
    CObArray extras;
    CZusatzspalte extra;
    extra.SetPrefix(QStringLiteral("Tel. "));
    if (version >= 6) WriteListOf(ar, extras, extra);
  });
}

TEST(ImportField, EveryStoredVersionLoadsWithItsDefaults) {
  for (int version = 1; version <= 6; ++version) {
    SCOPED_TRACE(version);
    auto field = LoadRecord<CImport_Feld>(FieldRecord(version));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetImportname(), QStringLiteral("Betrag"));
    EXPECT_EQ(field->GetSpaltenname(), QStringLiteral("Summe"));
    EXPECT_EQ(field->GetSpalte(), 4);
    EXPECT_EQ(field->GetDataNote() != nullptr, version >= 2);
    if (version >= 2) {
      EXPECT_EQ(field->GetDataNote()->GetId(), 77);
    }
    const CObArray* rules = field->GetRuleList();
    EXPECT_EQ(rules ? rules->GetSize() : 0, version >= 5 ? 1 : 0);
    const CObArray* extras = field->GetExtraColumnList();
    EXPECT_EQ(extras ? extras->GetSize() : 0, version >= 6 ? 1 : 0);
    EXPECT_EQ(field->GetWriteVersion(), 6) << "written in the newest version";
  }
}

TEST(ImportField, UnknownVersionsAreRefused) {
  for (int version : {0, 7, -1, 1000}) {
    const QByteArray record = HandMadeRecord([version](CArchive& ar) {
      ar << LONG{version} << QStringLiteral("Betrag") << QStringLiteral("Summe") << LONG{4};
    });
    EXPECT_EQ(LoadRecord<CImport_Feld>(record), nullptr) << version;
  }
}

TEST(ImportField, KeptOldVersionIsWrittenInOneThatHoldsItsChildren) {
  CKeepVersions keep;
  auto field = LoadRecord<CImport_Feld>(FieldRecord(5));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetWriteVersion(), 5);
  // Without extra columns it goes back as it came.
  EXPECT_EQ(StoreRecord(*field), FieldRecord(5));
  AddExtra(*field, 2, "Tel. ");
  const QByteArray stored = StoreRecord(*field);
  EXPECT_EQ(field->GetWriteVersion(), 5) << "the entry keeps its version";
  auto back = LoadRecord<CImport_Feld>(stored);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetWriteVersion(), 6);
  ASSERT_NE(back->GetExtraColumnList(), nullptr);
  ASSERT_EQ(back->GetExtraColumnList()->GetSize(), 1);
  EXPECT_EQ(static_cast<CZusatzspalte*>(back->GetExtraColumnList()->GetAt(0))->GetPrefix(),
            QStringLiteral("Tel. "));
  // A version-1 record with a rule added needs version 5.
  auto old = LoadRecord<CImport_Feld>(FieldRecord(1));
  ASSERT_NE(old, nullptr);
  AddRule(*old, new CVorzeichen);
  EXPECT_EQ(StoredVersionHoldingLists(*old), 5);
}

TEST(ImportField, XmlRoundTripWithRulesAndExtraColumns) {
  CImport_Feld field;
  field.SetImportname(QStringLiteral("Größe & <Maß>"));
  field.SetSpaltenname(QStringLiteral("Spalte \"B\""));
  field.SetSpalte(2);
  auto* range = AddRule(field, new CNummernkreis);
  range->SetBezeichnung(QStringLiteral("Nummern"));
  AddRule(field, new CSuchtext)->SetBezeichnung(QStringLiteral("Suche"));
  AddExtra(field, 3, "Tel. ");
  auto* note = new CDataNote;
  note->SetId(5);
  field.SetDataNote(note);
  TiXmlDocument xml;
  ASSERT_TRUE(field.WriteXml(&xml, QStringLiteral("Import_Feld")));
  const TiXmlElement* element = xml.FirstChildElement("Import_Feld");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Import_Feld");
  EXPECT_STREQ(element->Attribute("Spalte_in_Textdatei"), "2");
  CImport_Feld back;
  ASSERT_TRUE(back.ReadXml(element));
  EXPECT_EQ(back.GetImportname(), field.GetImportname());
  EXPECT_EQ(back.GetSpaltenname(), field.GetSpaltenname());
  EXPECT_EQ(back.GetSpalte(), 2);
  ASSERT_NE(back.GetRuleList(), nullptr);
  ASSERT_EQ(back.GetRuleList()->GetSize(), 2);
  EXPECT_EQ(static_cast<CTreeEntry*>(back.GetRuleList()->GetAt(0))->GetDisplayName(),
            QStringLiteral("Nummern"));
  ASSERT_NE(back.GetExtraColumnList(), nullptr);
  EXPECT_EQ(back.GetExtraColumnList()->GetSize(), 1);
  EXPECT_EQ(back.GetDataNote()->GetId(), field.GetDataNote()->GetId());

  // Column 0 and an empty name write nothing and read back as such.
  CImport_Feld empty;
  TiXmlDocument plain;
  ASSERT_TRUE(empty.WriteXml(&plain, QStringLiteral("Import_Feld")));
  const TiXmlElement* e = plain.FirstChildElement("Import_Feld");
  EXPECT_EQ(e->Attribute("Spalte_in_Textdatei"), nullptr);
  EXPECT_EQ(e->FirstChildElement("Importname"), nullptr);
}

TEST(ImportField, XmlChildrenOfForeignClassesAreSkippedAndReported) {
  CFrameworkPromptRecorder prompt;
  TiXmlDocument xml;
  xml.Parse(
      "<Import_Feld TypeOf=\"Import_Feld\" Spalte_in_Textdatei=\"0\">"
      "<Importfelderganzung TypeOf=\"Suchtext\"/>"
      "<Importfelderganzung TypeOf=\"Zusatzspalte\"/>"
      "<Importfelderganzung TypeOf=\"Import_aus_Textdatei\"/>"
      "<Importfelderganzung TypeOf=\"Importfelderganzung\" iID=\"31\"/>"
      "<Zusatzspalte TypeOf=\"Nummernkreis\"/>"
      "<Zusatzspalte TypeOf=\"Zusatzspalte\"/>"
      "<Zusatzspalte TypeOf=\"Gibtesnicht\"/>"
      "</Import_Feld>");
  CImport_Feld field;
  ASSERT_TRUE(field.ReadXml(xml.FirstChildElement()));
  ASSERT_NE(field.GetRuleList(), nullptr);
  ASSERT_EQ(field.GetRuleList()->GetSize(), 2);
  EXPECT_TRUE(field.GetRuleList()->GetAt(0)->IsKindOf(RUNTIME_CLASS(CSuchtext)));
  // A bare supplement base keeps its note and gives no value.
  auto* bare = static_cast<CImportfelderganzung*>(field.GetRuleList()->GetAt(1));
  EXPECT_EQ(bare->GetRuntimeClass(), RUNTIME_CLASS(CImportfelderganzung));
  EXPECT_EQ(bare->GetDataNote()->GetId(), 31);
  ASSERT_EQ(field.GetExtraColumnList()->GetSize(), 1);
  for (CObject* object : *field.GetExtraColumnList())
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CZusatzspalte)));
  ASSERT_EQ(prompt.errors.size(), 1) << "one report for the entry";
  for (const char* skipped :
       {"\"Zusatzspalte\"", "\"Import_aus_Textdatei\"", "\"Nummernkreis\"", "\"Gibtesnicht\""})
    EXPECT_TRUE(prompt.errors[0].contains(QString::fromUtf8(skipped)))
        << skipped << " in " << prompt.errors[0].toStdString();
}

TEST(ImportField, NewRulesGoFirstAndDropsLandInTheirLists) {
  CImportRunTestDocument doc;
  CImport_aus_Textdatei* definition = doc.Root()->AddDefinition();
  CImport_Feld* field = AddImportField(definition, QStringLiteral("Bezeichnung"), 0);
  field->OnCommand(CImport_Feld::kCmdNewSuchtext, 0, &doc);
  field->OnCommand(CImport_Feld::kCmdNewNummernkreis, 0, &doc);
  field->OnCommand(CImport_Feld::kCmdNewZusatzspalte, 0, &doc);
  ASSERT_NE(field->GetRuleList(), nullptr);
  ASSERT_EQ(field->GetRuleList()->GetSize(), 2);
  EXPECT_TRUE(field->GetRuleList()->GetAt(0)->IsKindOf(RUNTIME_CLASS(CNummernkreis)));
  EXPECT_TRUE(field->GetRuleList()->GetAt(1)->IsKindOf(RUNTIME_CLASS(CSuchtext)));
  ASSERT_EQ(field->GetExtraColumnList()->GetSize(), 1);
  EXPECT_TRUE(doc.IsModified());

  // A sign rule copied and dropped on the field lands first in its rules;
  // an extra column among the extra columns.
  CVorzeichen sign;
  sign.SetBezeichnung(QStringLiteral("Vorzeichen"));
  ASSERT_TRUE(field->Drop(*sign.CreateDataSource(), 0));
  EXPECT_EQ(static_cast<CTreeEntry*>(field->GetRuleList()->GetAt(0))->GetDisplayName(),
            QStringLiteral("Vorzeichen"));
  CZusatzspalte extra;
  extra.SetPrefix(QStringLiteral("Fax "));
  ASSERT_TRUE(field->Drop(*extra.CreateDataSource(), 0));
  EXPECT_EQ(field->GetExtraColumnList()->GetSize(), 2);
  EXPECT_EQ(field->GetRuleList()->GetSize(), 3);
}

}  // namespace
