/*
 * Checks the export column from its header line to its stored forms. HeaderOf builds a definition
 * with columns in a test document, sends it a header request and returns the bytes of the written
 * file; the other tests work on a column directly. They cover the title, the double click, the
 * binary versions, copying through an archive, XML and the text renderings. The tree image
 * positions are static, so the test that sets them also puts them back.
 */
#include "mero/export/export_column.h"

#include "mero/export/export_output.h"
#include "mero/export/export_requests.h"
#include "mero/export/export_test_support.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <QTemporaryDir>

namespace {

// The header line of the columns (title, exported) with the separator.
QByteArray HeaderOf(const std::vector<std::pair<const char*, bool>>& columns, bool quoted) {
  CExportTestDocument doc;
  CExport* definition = doc.Root()->AddExport();
  // The field name stays empty, so the title can come only from Exportname; that lets the case
  // "empty, quoted" test a column with no title at all.
  for (const auto& [title, exported] : columns)
    AddColumn(definition, QString(), QString::fromUtf8(title))->SetExportieren(exported);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("h.csv"));
  CExportOutput out(path);
  CExportHeaderRequest header;
  header.SetSeparator(QStringLiteral(";"));
  header.SetQuoted(quoted);
  header.SetArchive(&out);
  definition->HandleRequest(&header);
  // The output is committed before the file is read back, and the read happens inside this
  // function because the temporary directory is removed when dir goes out of scope.
  out.Commit();
  return ReadBytes(path);
}

}  // namespace

// A title that contains the separator is quoted even when quoting is off: "A;1" would otherwise
// read as two columns. Quotes inside a quoted title are doubled, so sag "ja" becomes "sag ""ja""".
// A switched-off column leaves neither a title nor a separator, wherever it stands.
TEST(ExportColumn, HeaderHasOneTitlePerExportingColumn) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, bool>> columns;
    bool quoted;
    const char* line;
  } cases[] = {
      {"three", {{"A", true}, {"B", true}, {"C", true}}, false, "A;B;C"},
      {"quoted", {{"A", true}, {"B", true}, {"C", true}}, true, "\"A\";\"B\";\"C\""},
      {"middle off", {{"A", true}, {"B", false}, {"C", true}}, false, "A;C"},
      {"first off", {{"A", false}, {"B", true}, {"C", true}}, false, "B;C"},
      {"separator in a title", {{"A;1", true}, {"B", true}}, false, "\"A;1\";B"},
      {"quote in a title", {{"sag \"ja\"", true}}, true, "\"sag \"\"ja\"\"\""},
      {"empty, quoted", {{"", true}}, true, "\"\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeaderOf(c.columns, c.quoted), QByteArray(c.line)) << c.what;
}

TEST(ExportColumn, TitleIsTheFieldNameWithoutExportname) {
  CTest_Ablage::Info();
  CExport_Feld column;
  column.SetFeldname(QStringLiteral("Bezeichnung"));
  EXPECT_EQ(column.GetTitle(), QStringLiteral("Bezeichnung"));
  column.SetExportname(QStringLiteral("Titel"));
  EXPECT_EQ(column.GetTitle(), QStringLiteral("Titel"));
  // The limit applies to values, not to the title.
  column.SetZeichenanzahlBegrenzen(TRUE);
  // Applied to the title, a limit of 3 would give "Tit".
  column.SetAnzahlZeichen(3);
  EXPECT_EQ(column.GetTitle(), QStringLiteral("Titel"));
}

TEST(ExportColumn, DoubleClickTogglesAndMarksTheProjectChanged) {
  CExportTestDocument doc;
  CExport* definition = doc.Root()->AddExport();
  CExport_Feld* column = AddColumn(definition, QStringLiteral("Keywort"));
  CExport_Feld::SetImageIndexes(6, 5);
  // Building the definition and the column may already have marked the document as changed;
  // clearing the flag here makes the later check depend on the double click alone.
  doc.SetModifiedFlag(FALSE);
  EXPECT_EQ(column->GetImageIndex(), 6);
  column->OnDoubleClick();
  EXPECT_FALSE(column->GetExportieren());
  EXPECT_EQ(column->GetImageIndex(), 5);
  EXPECT_TRUE(doc.IsModified()) << "closing the project asks to save";
  column->OnDoubleClick();
  EXPECT_TRUE(column->GetExportieren());
  EXPECT_EQ(column->GetImageIndex(), 6);
  // Back to "not set", because the positions are static and would carry over into tests that run
  // later in the same process.
  CExport_Feld::SetImageIndexes(-1, -1);
}

TEST(ExportColumn, EveryStoredVersionReadsBack) {
  CTest_Ablage::Info();
  // Each field gets a value other than its default before storing, so a field that a version does
  // not carry shows up as its default after loading: exportieren as true below version 3, the
  // limit as off and the count as 30 below version 7.
  for (int version = 1; version <= 7; ++version) {
    SCOPED_TRACE(version);
    CExport_Feld column;
    column.SetFeldname(QStringLiteral("Bezeichnung"));
    column.SetExportname(QStringLiteral("Titel äöü"));
    column.SetExportieren(FALSE);
    column.SetZeichenanzahlBegrenzen(TRUE);
    column.SetAnzahlZeichen(12);
    AddCondition(&column, QStringLiteral("<>"), QStringLiteral("x"));
    column.SetWriteVersion(version);
    std::unique_ptr<CExport_Feld> read = LoadEntry<CExport_Feld>(StoreEntry(column));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetFeldname(), QStringLiteral("Bezeichnung"));
    EXPECT_EQ(read->GetExportname(), QStringLiteral("Titel äöü"));
    EXPECT_EQ(read->GetExportieren() != FALSE, version < 3) << "older columns are exported";
    EXPECT_EQ(read->GetZeichenanzahlBegrenzen() != FALSE, version == 7);
    EXPECT_EQ(read->GetAnzahlZeichen(), version == 7 ? 12 : 30);
    // Versions 1 and 5 are the two layouts without the list of conditions.
    const bool hasConditions = version != 1 && version != 5;
    ASSERT_EQ(read->GetConditionList() && read->GetConditionList()->GetSize() == 1, hasConditions);
    if (hasConditions) {
      auto* condition = static_cast<CBedingung*>(read->GetConditionList()->GetAt(0));
      // The parent is not part of the stored layout, so loading has to link the condition to the
      // column that was read.
      EXPECT_EQ(condition->GetParent(), read.get());
      EXPECT_EQ(condition->GetDisplayName(), QStringLiteral("<> x"));
    }
  }
  CExport_Feld column;
  QByteArray bytes = StoreEntry(column);
  // The first byte holds the version, and 8 is one above the highest layout that the class
  // declares.
  bytes[0] = 8;
  EXPECT_FALSE(LoadEntry<CExport_Feld>(bytes)) << "an unknown version is refused";
}

TEST(ExportColumn, MemoryCopyKeepsTheConditionsOfTheTarget) {
  CTest_Ablage::Info();
  CExport_Feld column;
  AddCondition(&column, QStringLiteral("="), QStringLiteral("a"));
  CExport_Feld other;
  other.SetFeldname(QStringLiteral("Keywort"));
  // The archive is loaded into a column that already has a condition, from one that has none. The
  // field name must be taken over, while the one condition of the target must survive.
  CArchive ar = CArchive::ForLoading(other.StoredBytes(QStringLiteral(".")), QStringLiteral("."));
  column.Serialize(ar);
  EXPECT_EQ(column.GetFeldname(), QStringLiteral("Keywort"));
  ASSERT_TRUE(column.GetConditionList());
  EXPECT_EQ(column.GetConditionList()->GetSize(), 1);
}

TEST(ExportColumn, XmlOfDefaultsAndBack) {
  CTest_Ablage::Info();
  CExport_Feld column;
  TiXmlDocument xml;
  column.WriteXml(&xml, QStringLiteral("Export_Feld"));
  const TiXmlElement* element = xml.FirstChildElement("Export_Feld");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Export_Feld");
  // Neither child elements nor "exportieren" appear, because values equal to their defaults are
  // left out; the attribute is written as "N" once the column is switched off, as the second half
  // shows.
  EXPECT_EQ(element->FirstChildElement(), nullptr);
  EXPECT_EQ(element->Attribute("exportieren"), nullptr);

  CExport_Feld changed;
  changed.SetFeldname(QStringLiteral("Kommentar"));
  changed.SetExportieren(FALSE);
  changed.SetZeichenanzahlBegrenzen(TRUE);
  changed.SetAnzahlZeichen(7);
  AddCondition(&changed, QStringLiteral(">"), QStringLiteral("m"));
  TiXmlDocument xml2;
  changed.WriteXml(&xml2, QStringLiteral("Export_Feld"));
  const TiXmlElement* e2 = xml2.FirstChildElement("Export_Feld");
  EXPECT_STREQ(e2->Attribute("exportieren"), "N");
  EXPECT_STREQ(e2->Attribute("Zeichenanzahl_begrenzen"), "Y");
  EXPECT_STREQ(e2->Attribute("Anzahl_Zeichen"), "7");
  CExport_Feld read;
  // Reading into a new column shows that the values come from the XML: 7 differs from the default
  // of 30, and the condition must arrive as a child with its relation and value.
  ASSERT_TRUE(read.ReadXml(e2));
  EXPECT_EQ(read.GetFeldname(), QStringLiteral("Kommentar"));
  EXPECT_FALSE(read.GetExportieren());
  EXPECT_TRUE(read.GetZeichenanzahlBegrenzen());
  EXPECT_EQ(read.GetAnzahlZeichen(), 7);
  ASSERT_TRUE(read.GetConditionList());
  ASSERT_EQ(read.GetConditionList()->GetSize(), 1);
  EXPECT_EQ(static_cast<CTreeEntry*>(read.GetConditionList()->GetAt(0))->GetDisplayName(),
            QStringLiteral("> m"));
}

TEST(ExportColumn, RenderingsListTheConditions) {
  CTest_Ablage::Info();
  CExport_Feld column;
  column.SetFeldname(QStringLiteral("Keywort"));
  AddCondition(&column, QStringLiteral("="), QStringLiteral("a"));
  const QString rtf = column.GetRtfText();
  EXPECT_TRUE(rtf.contains(QStringLiteral("\\b\\f0\\fs28 Export-Feld\\b0\\fs20\\par ")));
  EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b exportieren}:\\tab ja \\par ")));
  EXPECT_TRUE(rtf.contains(
      QStringLiteral("Bedingung\\par \\pard\\li568\\tx3408 = a\\par \\pard\\li0 \\par}")));
  // The RTF lists the condition, while the plain text is compared as a whole and holds only the
  // fields. "Anzahl Zeichen" is missing from it because that field lacks the kFieldRendered flag.
  EXPECT_EQ(column.GetPlainText(),
            QStringLiteral("Feldname:\tKeywort\r\nExportname:\t\r\nexportieren: ja\r\n"
                           "Zeichenanzahl begrenzen: nein\r\n"));
}
