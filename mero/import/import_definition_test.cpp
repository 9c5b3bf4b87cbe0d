#include "mero/import/import_definition.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "mero/framework/data_note.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/stored_version.h"
#include "mero/import/import_field.h"
#include "mero/import/import_run_test_support.h"
#include "mero/import/text_file_request.h"
#include "mero/services/res_strings.h"

namespace {

TEST(ImportDefinition, NewDefinitionHasItsDefaults) {
  CImport_aus_Textdatei definition;
  EXPECT_EQ(definition.GetDateiname(), QString());
  EXPECT_EQ(definition.GetTrennzeichen(), QStringLiteral("Semikolon"));
  EXPECT_FALSE(definition.GetKopfzeile());
  EXPECT_FALSE(definition.GetBeimOeffnenImportieren());
  EXPECT_FALSE(definition.GetProgrammStarten());
  EXPECT_EQ(definition.GetProgramm(), QString());
  EXPECT_TRUE(definition.GetWarten());
  EXPECT_FALSE(definition.GetDateiLoeschen());
  EXPECT_FALSE(definition.GetObenEinfuegen());
  EXPECT_EQ(definition.GetFieldList(), nullptr);
  EXPECT_EQ(definition.GetWriteVersion(), 8);
  EXPECT_EQ(definition.GetDisplayName(), QStringLiteral("Import aus Textdatei: "));
  EXPECT_FALSE(definition.CameFromFile());
  EXPECT_EQ(definition.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
}

TEST(ImportDefinition, SeparatorIsALanguageNeutralCode) {
  const struct {
    const char* text;
    char16_t separator;
  } cases[] = {
      {"Semikolon", u';'},
      {"Tabulator", u'\t'},
      {"Komma", u','},
      {"semikolon", u';'},
      {" Komma ", u','},
      {"Semicolon", u';'},
      {"Tab", u'\t'},
      {"Comma", u','},
      {";", u';'},
      {"|", u'|'},
      {" ", u' '},
      {"\t", u'\t'},
      {"ä", u'ä'},
      {"xy", 0},
      {"", 0},
      {"\"", 0},
      {"\n", 0},
      {"Semikolon;", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ImportSeparatorOf(QString::fromUtf8(c.text)), QChar(c.separator));
  }
  EXPECT_EQ(ImportSeparatorCode(QLatin1Char(';')), QStringLiteral("Semikolon"));
  EXPECT_EQ(ImportSeparatorCode(QLatin1Char('\t')), QStringLiteral("Tabulator"));
  EXPECT_EQ(ImportSeparatorCode(QLatin1Char('|')), QStringLiteral("|"));
  EXPECT_EQ(ImportSeparatorCodes(),
            QStringList({QStringLiteral("Semikolon"), QStringLiteral("Tabulator"),
                         QStringLiteral("Komma")}));
}

TEST(ImportDefinition, SwitchingTheInterfaceLanguageKeepsTheStoredForm) {
  CImport_aus_Textdatei german;
  const QByteArray before = StoreRecord(german);
  SetResString(kStringSemikolon, QStringLiteral("Semicolon"));
  SetResString(kStringTabulator, QStringLiteral("Tabulator key"));
  CImport_aus_Textdatei english;
  EXPECT_EQ(StoreRecord(english).size(), before.size());
  EXPECT_EQ(english.GetTrennzeichen(), QStringLiteral("Semikolon"));
  english.SetTrennzeichen(QStringLiteral("Tabulator key"));
  EXPECT_EQ(english.GetSeparator(), QLatin1Char('\t')) << "the active language's name is read";
  SetResString(kStringSemikolon, QStringLiteral("Semikolon"));
  SetResString(kStringTabulator, QStringLiteral("Tabulator"));
  EXPECT_EQ(german.GetSeparator(), QLatin1Char(';'));
}

TEST(ImportDefinition, AnswersTheTextFileRequest) {
  CImportRunTestDocument doc;
  CImport_aus_Textdatei* definition = doc.Root()->AddDefinition();
  definition->SetDateiname(QStringLiteral("/tmp/liste.csv"));
  CImport_Feld* field = AddImportField(definition, QStringLiteral("Bezeichnung"), 1);
  const struct {
    const char* trennzeichen;
    char16_t expected;
  } cases[] = {{"Semikolon", u';'}, {"Tabulator", u'\t'}, {"|", u'|'}, {"xy", u'#'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trennzeichen);
    definition->SetTrennzeichen(QString::fromUtf8(c.trennzeichen));
    CTextFileRequest request;
    request.SetSeparator(QLatin1Char('#'));
    field->HandleRequestUp(&request);
    EXPECT_EQ(request.GetFileName(), QStringLiteral("/tmp/liste.csv"));
    EXPECT_EQ(request.GetSeparator(), QChar(c.expected));
  }
}

// A record of the version as written: the fields that version has, in
// their order, with recognisable values.
QByteArray DefinitionRecord(int version) {
  return HandMadeRecord([version](CArchive& ar) {
    // The archive knows what it wrote by address: every object written
    // lives until the record is done, so that none takes another's place.
    CDataNote note;
    note.SetId(41);
    ar << LONG{version};
    if (version >= 4) ar.WriteObject(&note);
    ar << QStringLiteral("/daten/liste.txt") << QStringLiteral("Tabulator") << LONG{1};
    if (version >= 2) ar << LONG{1};
    if (version >= 3) ar << LONG{1} << QStringLiteral("/usr/bin/holen") << LONG{0};
    if (version >= 7) ar << LONG{1};
    if (version >= 8) ar << LONG{1};
    if (version != 5) {
      CObArray fields;
      CImport_Feld field;
      field.SetImportname(QStringLiteral("Bezeichnung"));
      fields.Add(&field);
      ar.WriteObject(&fields);
      fields.RemoveAll();
    }
  });
}

TEST(ImportDefinition, EveryStoredVersionLoadsWithItsDefaults) {
  for (int version = 1; version <= 8; ++version) {
    SCOPED_TRACE(version);
    auto definition = LoadRecord<CImport_aus_Textdatei>(DefinitionRecord(version));
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition->GetDateiname(), QStringLiteral("/daten/liste.txt"));
    EXPECT_EQ(definition->GetTrennzeichen(), QStringLiteral("Tabulator"));
    EXPECT_TRUE(definition->GetKopfzeile());
    EXPECT_EQ(definition->GetBeimOeffnenImportieren() != FALSE, version >= 2);
    EXPECT_EQ(definition->GetProgrammStarten() != FALSE, version >= 3);
    EXPECT_EQ(definition->GetProgramm(),
              version >= 3 ? QStringLiteral("/usr/bin/holen") : QString());
    // Before version 3 the wait flag keeps its default (on).
    EXPECT_EQ(definition->GetWarten() != FALSE, version < 3);
    EXPECT_EQ(definition->GetDateiLoeschen() != FALSE, version >= 7);
    EXPECT_EQ(definition->GetObenEinfuegen() != FALSE, version >= 8);
    EXPECT_EQ(definition->GetDataNote() != nullptr, version >= 4);
    const CObArray* fields = definition->GetFieldList();
    EXPECT_EQ(fields ? fields->GetSize() : 0, version == 5 ? 0 : 1);
    if (fields && !fields->IsEmpty()) {
      EXPECT_EQ(static_cast<CTreeEntry*>(fields->GetAt(0))->GetParent(), definition.get());
    }
    EXPECT_EQ(definition->GetWriteVersion(), 8);
    EXPECT_TRUE(definition->CameFromFile());
  }
}

TEST(ImportDefinition, UnknownVersionsAreRefused) {
  for (int version : {0, 9, -8, 65536 + 8}) {
    const QByteArray record = HandMadeRecord([version](CArchive& ar) {
      ar << LONG{version} << QStringLiteral("/daten/liste.txt") << QStringLiteral("Semikolon");
    });
    EXPECT_EQ(LoadRecord<CImport_aus_Textdatei>(record), nullptr) << version;
  }
}

TEST(ImportDefinition, KeptVersionFiveIsWrittenWithItsImportFields) {
  CKeepVersions keep;
  auto definition = LoadRecord<CImport_aus_Textdatei>(DefinitionRecord(5));
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->GetWriteVersion(), 5);
  EXPECT_EQ(StoreRecord(*definition), DefinitionRecord(5)) << "nothing to lose: as it came";
  AddImportField(definition.get(), QStringLiteral("Keywort"), 2);
  auto back = LoadRecord<CImport_aus_Textdatei>(StoreRecord(*definition));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetWriteVersion(), 6);
  ASSERT_NE(back->GetFieldList(), nullptr);
  ASSERT_EQ(back->GetFieldList()->GetSize(), 1);
  EXPECT_EQ(static_cast<CImport_Feld*>(back->GetFieldList()->GetAt(0))->GetImportname(),
            QStringLiteral("Keywort"));
  EXPECT_EQ(back->GetProgramm(), QStringLiteral("/usr/bin/holen"));
  // Other old versions hold their list and stay.
  auto seven = LoadRecord<CImport_aus_Textdatei>(DefinitionRecord(7));
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(StoreRecord(*seven), DefinitionRecord(7));
}

TEST(ImportDefinition, XmlWritesWhatDiffersAndReadsTheDefaults) {
  CImport_aus_Textdatei plain;
  TiXmlDocument empty;
  ASSERT_TRUE(plain.WriteXml(&empty, QStringLiteral("Import_aus_Textdatei")));
  const TiXmlElement* e = empty.FirstChildElement("Import_aus_Textdatei");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->Attribute("TypeOf"), "Import_aus_Textdatei");
  EXPECT_EQ(e->FirstChildElement(), nullptr) << "defaults write no child";
  EXPECT_EQ(e->FirstAttribute()->Next(), nullptr) << "nor any attribute but TypeOf";

  CImport_aus_Textdatei definition;
  definition.SetDateiname(QStringLiteral("C:\\Daten\\Müller & Söhne.txt"));
  definition.SetTrennzeichen(QStringLiteral("|"));
  definition.SetKopfzeile(TRUE);
  definition.SetProgrammStarten(TRUE);
  definition.SetProgramm(QStringLiteral("holen \"a b\""));
  definition.SetWarten(FALSE);
  definition.SetDateiLoeschen(TRUE);
  definition.SetObenEinfuegen(TRUE);
  AddImportField(&definition, QStringLiteral("Bezeichnung"), 2);
  AddImportField(&definition, QStringLiteral("Keywort"), 3);
  TiXmlDocument xml;
  ASSERT_TRUE(definition.WriteXml(&xml, QStringLiteral("Import_aus_Textdatei")));
  e = xml.FirstChildElement("Import_aus_Textdatei");
  EXPECT_STREQ(e->Attribute("Warten_nach_Programmausfuhrung"), "N");
  EXPECT_STREQ(e->Attribute("Textdatei_enthalt_eine_Kopfzeile"), "Y");
  EXPECT_STREQ(e->Attribute("Datei_nach_Import_loschen"), "Y");
  EXPECT_STREQ(e->Attribute("Oben_einfugen"), "Y");
  CImport_aus_Textdatei back;
  ASSERT_TRUE(back.ReadXml(e));
  EXPECT_EQ(back.GetDateiname(), definition.GetDateiname());
  EXPECT_EQ(back.GetTrennzeichen(), QStringLiteral("|"));
  EXPECT_EQ(back.GetProgramm(), definition.GetProgramm());
  EXPECT_TRUE(back.GetKopfzeile());
  EXPECT_TRUE(back.GetProgrammStarten());
  EXPECT_FALSE(back.GetWarten());
  EXPECT_TRUE(back.GetDateiLoeschen());
  EXPECT_TRUE(back.GetObenEinfuegen());
  ASSERT_NE(back.GetFieldList(), nullptr);
  ASSERT_EQ(back.GetFieldList()->GetSize(), 2);
  EXPECT_EQ(static_cast<CImport_Feld*>(back.GetFieldList()->GetAt(0))->GetImportname(),
            QStringLiteral("Bezeichnung"));
  EXPECT_TRUE(back.CameFromFile());

  // The wait flag: on without the attribute, off for anything but "Y".
  for (const auto& [attribute, on] : {std::pair{"", true},
                                      {" Warten_nach_Programmausfuhrung=\"Y\"", true},
                                      {" Warten_nach_Programmausfuhrung=\"N\"", false},
                                      {" Warten_nach_Programmausfuhrung=\"ja\"", false}}) {
    TiXmlDocument one;
    one.Parse(
        (std::string("<Import_aus_Textdatei TypeOf=\"Import_aus_Textdatei\"") + attribute + "/>")
            .c_str());
    CImport_aus_Textdatei read;
    ASSERT_TRUE(read.ReadXml(one.FirstChildElement()));
    EXPECT_EQ(read.GetWarten() != FALSE, on) << attribute;
    EXPECT_EQ(read.GetTrennzeichen(), QStringLiteral("Semikolon"));
  }
}

TEST(ImportDefinition, XmlImportFieldsOfForeignClassesAreSkippedAndReported) {
  CFrameworkPromptRecorder prompt;
  TiXmlDocument xml;
  xml.Parse(
      "<Import_aus_Textdatei TypeOf=\"Import_aus_Textdatei\">"
      "<Import_Feld TypeOf=\"Import_Feld\"><Importname>a</Importname></Import_Feld>"
      "<Import_Feld TypeOf=\"Import_aus_Textdatei\"/>"
      "<Import_Feld TypeOf=\"Dokumentendatei\"/>"
      "<Import_Feld TypeOf=\"Import_Feld\"><Importname>b</Importname></Import_Feld>"
      "</Import_aus_Textdatei>");
  CImport_aus_Textdatei definition;
  ASSERT_TRUE(definition.ReadXml(xml.FirstChildElement()));
  ASSERT_NE(definition.GetFieldList(), nullptr);
  ASSERT_EQ(definition.GetFieldList()->GetSize(), 2);
  EXPECT_EQ(static_cast<CImport_Feld*>(definition.GetFieldList()->GetAt(1))->GetImportname(),
            QStringLiteral("b"));
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(prompt.errors[0].contains(QStringLiteral("\"Dokumentendatei\"")));
  EXPECT_FALSE(definition.ReadXml(nullptr));
}

TEST(ImportDefinition, ClipboardCarriesTheFieldsAndComparisonIgnoresThem) {
  CImport_aus_Textdatei definition;
  definition.SetDateiname(QStringLiteral("liste.csv"));
  definition.SetProgrammStarten(TRUE);
  definition.SetProgramm(QStringLiteral("holen"));
  AddImportField(&definition, QStringLiteral("Bezeichnung"), 1);
  const std::unique_ptr<CEntryMimeData> data = definition.CreateDataSource();
  ASSERT_NE(data, nullptr);
  std::unique_ptr<CImport_aus_Textdatei> copy(CImport_aus_Textdatei::FromDataObject(*data));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetFieldList(), nullptr);
  EXPECT_EQ(copy->GetFieldList()->GetSize(), 1);
  EXPECT_TRUE(copy->CameFromFile()) << "its program is asked for before it runs";
  CImport_aus_Textdatei without;
  without.SetDateiname(QStringLiteral("liste.csv"));
  without.SetProgrammStarten(TRUE);
  without.SetProgramm(QStringLiteral("holen"));
  EXPECT_TRUE(without.IsEqualTo(definition));
  EXPECT_EQ(definition.GetPlainText(),
            QStringLiteral("Dateiname:\tliste.csv\r\nTrennzeichen:\tSemikolon\r\n"
                           "Textdatei enthält eine Kopfzeile: nein\r\n"
                           "immer beim Öffnen des Projektes importieren: nein\r\n"
                           "Programm vor Import starten: ja\r\nProgramm:\tholen\r\n"
                           "Warten nach Programmausführung: ja\r\n"
                           "Datei nach Import löschen: nein\r\nOben einfügen: nein\r\n"));
  const QString rtf = definition.GetRtfText();
  EXPECT_TRUE(
      rtf.contains(QStringLiteral("Import-Feld\\par \\pard\\li568\\tx3408 Bezeichnung\\par ")))
      << rtf.toStdString();
}

TEST(ImportDefinition, NewImportFieldsGoFirstAndPastedOnesToo) {
  CImportRunTestDocument doc;
  CImport_aus_Textdatei* definition = doc.Root()->AddDefinition();
  EXPECT_TRUE(definition->OnCommand(CImport_aus_Textdatei::kCmdNewField, 0, &doc));
  EXPECT_TRUE(definition->OnCommand(CImport_aus_Textdatei::kCmdNewField, 0, &doc));
  CObArray* fields = definition->GetFieldList();
  ASSERT_NE(fields, nullptr);
  ASSERT_EQ(fields->GetSize(), 2);
  auto* second = static_cast<CImport_Feld*>(fields->GetAt(0));
  second->SetImportname(QStringLiteral("zweites"));
  second->Copy();
  definition->OnCommand(ID_BEARBEITEN_EINFUEGEN, 0, &doc);
  ASSERT_EQ(fields->GetSize(), 3);
  EXPECT_EQ(static_cast<CImport_Feld*>(fields->GetAt(0))->GetImportname(),
            QStringLiteral("zweites"));
  EXPECT_NE(static_cast<CTreeEntry*>(fields->GetAt(0))->GetDataNote()->GetId(),
            second->GetDataNote()->GetId())
      << "a pasted copy gets a new id";
  GetEntryClipboard().SetData(nullptr);
}

}  // namespace
