/*
 * Checks the condition at three levels: Test on plain texts, the request that runs from a column
 * through its conditions, and the XML and binary forms. The request test needs a document tree,
 * because the column supplies the field name and the document the value; the others use a
 * condition on its own.
 */
#include "mero/export/export_condition.h"

#include "mero/export/export_requests.h"
#include "mero/export/export_test_support.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

// Each case reads as value, relation, wert. "10" is less than "9" because "1" (0x31) comes before
// "9" (0x39), and "1.5" is greater than "1,5" because "." (0x2E) follows "," (0x2C). A relation
// with a trailing blank is already an unknown one and passes.
TEST(ExportCondition, RelationsCompareTextsByteByByte) {
  CTest_Ablage::Info();
  struct Case {
    const char* relation;
    const char* wert;
    const char* value;
    bool passes;
  } cases[] = {
      {"=", "Abc", "Abc", true}, {"=", "Abc", "abc", false},  // case counts
      {"=", "", "", true},       {"=", "a", "a ", false},     // no trimming
      {"<>", "a", "b", true},    {"<>", "a", "a", false},     {"<", "9", "10", true},
      {">", "9", "10", false},  // text, not number
      {"<", "b", "a", true},     {"<", "a", "a", false},      {"<=", "a", "a", true},
      {">=", "a", "a", true},    {">", "a", "b", true},       {">=", "b", "a", false},
      {"<", "a", "", true},      {">", "", "a", true},   // empty is least
      {">", "z", "ä", true},     {">", "Z", "a", true},  // Windows-1252 bytes
      {">", "1,5", "1.5", true}, {"=", "2024", "2024", true}, {"~", "x", "y", true},
      {"", "x", "y", true},                                 // unknown relation
      {"= ", "x", "y", true},    {"*", "a*", "abc", true},  // no wildcards: unknown
  };
  for (const Case& c : cases) {
    CBedingung condition;
    condition.SetBeziehung(QString::fromUtf8(c.relation));
    condition.SetWert(QString::fromUtf8(c.wert));
    EXPECT_EQ(condition.Test(QString::fromUtf8(c.value)), c.passes)
        << "'" << c.value << "' " << c.relation << " '" << c.wert << "'";
  }
}

TEST(ExportCondition, AFailingConditionClearsThePassFlag) {
  CExportTestDocument doc;
  CDokumentendatei* document = doc.Root()->AddDocument("Rechnung", "", "");
  CExport* definition = doc.Root()->AddExport();
  CExport_Feld* column = AddColumn(definition, QStringLiteral("Bezeichnung"));
  // "Rechnung" meets this condition, being longer than "R" with the same start, so the failure
  // below can come only from the second one.
  AddCondition(column, QStringLiteral(">="), QStringLiteral("R"));
  CBedingung* second = AddCondition(column, QStringLiteral("<>"), QStringLiteral("Rechnung"));
  CExportConditionRequest check;
  check.SetEntry(document);
  column->HandleRequest(&check);
  EXPECT_FALSE(check.GetPass()) << "the conditions combine with AND";
  second->SetWert(QStringLiteral("Mahnung"));
  // A new request is needed, since a condition that passes does not set a cleared flag again.
  CExportConditionRequest again;
  again.SetEntry(document);
  column->HandleRequest(&again);
  EXPECT_TRUE(again.GetPass());
  EXPECT_EQ(again.GetFieldName(), QStringLiteral("Bezeichnung"));
}

TEST(ExportCondition, NewConditionLabelAndXmlDefaults) {
  CTest_Ablage::Info();
  CBedingung condition;
  EXPECT_EQ(condition.GetDisplayName(), QStringLiteral("= "));
  TiXmlDocument xml;
  condition.WriteXml(&xml, QStringLiteral("Bedingung"));
  const TiXmlElement* element = xml.FirstChildElement("Bedingung");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Bedingung");
  EXPECT_EQ(element->FirstChildElement(), nullptr) << "defaults write no field";
  CBedingung read;
  // Both fields start with values other than their defaults, so the test fails if reading skips
  // the fields that the XML leaves out instead of resetting them.
  read.SetBeziehung(QStringLiteral("<"));
  read.SetWert(QStringLiteral("x"));
  ASSERT_TRUE(read.ReadXml(element));
  EXPECT_EQ(read.GetBeziehung(), QStringLiteral("="));
  EXPECT_EQ(read.GetWert(), QString());
}

TEST(ExportCondition, EveryStoredVersionReadsBackAndAnUnknownOneIsRefused) {
  CTest_Ablage::Info();
  for (int version = 1; version <= 4; ++version) {
    CBedingung condition;
    condition.SetBeziehung(QStringLiteral("<>"));
    // The value mixes characters outside ASCII with a semicolon, a blank and quotes, which must
    // come back unchanged from each of the four layouts.
    condition.SetWert(QStringLiteral("Größe; \"x\""));
    condition.SetWriteVersion(version);
    std::unique_ptr<CBedingung> read = LoadEntry<CBedingung>(StoreEntry(condition));
    ASSERT_TRUE(read) << version;
    EXPECT_EQ(read->GetBeziehung(), QStringLiteral("<>"));
    EXPECT_EQ(read->GetWert(), QStringLiteral("Größe; \"x\""));
  }
  QByteArray bytes = StoreEntry(*std::make_unique<CBedingung>());
  // The first byte is the version; 5 is one above the highest that the condition declares.
  bytes[0] = 5;
  EXPECT_FALSE(LoadEntry<CBedingung>(bytes));
}
