/*
 * Checks the search text rule from its result for a row to its ways in and out: fields by name,
 * placeholders, plain and RTF text, XML, the binary record, and drop and paste. Most tests start
 * from a new rule, whose defaults are column 0, an empty search text, the first switch on and the
 * second off, and set only what they need. The XML and record tests write a rule, read it into
 * another object and compare. The last test works on a document with an import field that holds
 * the rules.
 */
#include "mero/import/search_text_rule.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

#include "mero/framework/data_note.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/import/import_test_support.h"
#include "mero/import/number_range_rule.h"

namespace {

// Column 1 always holds "Rech" and the rule reads column 2, so reading the wrong column shows up:
// "Gutschrift" with the search text "Rech" must give "alt", while column 1 would match and give
// "fest".
TEST(SearchTextRule, FindsItsTextAnywhereInTheColumnWithItsCase) {
  // Stands for the two switches: kBoth sets both, kNeither clears both.
  enum Take { kSearchText, kOther, kNeither, kBoth };
  const struct {
    const char* column_text;
    const char* search;
    Take take;
    const char* expected;
  } cases[] = {
      {"Rechnung 4711", "Rech", kSearchText, "Rech"},  // at the start
      {"Rechnung 4711", "nung 4", kSearchText, "nung 4"},
      {"Rechnung 4711", "4711", kSearchText, "4711"},  // at the end
      {"Rechnung", "Rechnung", kSearchText, "Rechnung"},
      {"Rechnung", "rechnung", kSearchText, "alt"},  // other case: no match
      {"Rechnung", "Rechnungen", kSearchText, "alt"},
      {"Größe 12", "öß", kSearchText, "öß"},
      {"Rechnung", "Rech", kOther, "fest"},
      {"Rechnung", "Rech", kBoth, "Rech"},  // the search text wins
      {"Rechnung", "Rech", kNeither, "alt"},
      {"Gutschrift", "Rech", kOther, "alt"},
      // The defaults: the empty search text is found and taken, which is
      // no value, so the next rule is asked.
      {"Rechnung", "", kSearchText, ""},
      {"", "", kSearchText, ""},
      {"", "", kOther, "fest"},
      {"", "x", kSearchText, "alt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.column_text) + " / " + c.search);
    CSuchtext rule;
    rule.SetSpalte(2);
    rule.SetSuchtext(QString::fromUtf8(c.search));
    // Both switches are set in every case because the first one is on in a new rule; kOther would
    // otherwise behave like kBoth.
    rule.SetGesuchtenTextUebernehmen(c.take == kSearchText || c.take == kBoth);
    rule.SetAnderenTextUebernehmen(c.take == kOther || c.take == kBoth);
    rule.SetWert(QStringLiteral("fest"));
    rule.SetAlternativtext(QStringLiteral("alt"));
    const QStringList row{QStringLiteral("Rech"), QString::fromUtf8(c.column_text)};
    EXPECT_EQ(rule.Evaluate(row), QString::fromUtf8(c.expected));
    EXPECT_EQ(row.at(1), QString::fromUtf8(c.column_text)) << "the row stays as it was";
  }
}

TEST(SearchTextRule, WithoutAColumnItGivesTheAlternativeAndAShortRowIsEmpty) {
  CSuchtext rule;
  rule.SetSuchtext(QStringLiteral("a"));
  rule.SetAlternativtext(QStringLiteral("alt"));
  const QStringList row{QStringLiteral("a"), QStringLiteral("b")};
  // The search text "a" is in the first field, so "alt" shows that 0 and -1 do not fall back to
  // that field.
  for (int column : {0, -1}) {
    rule.SetSpalte(column);
    EXPECT_EQ(rule.Evaluate(row), QStringLiteral("alt")) << column;
  }
  // The column is still -1 from the loop, so the column check answers before the row is looked at.
  EXPECT_EQ(rule.Evaluate({}), QStringLiteral("alt"));
  // Beyond the row's last field the column is an empty text.
  rule.SetSpalte(3);
  // The row has two fields; column 3 reads as empty text, which does not contain "a".
  EXPECT_EQ(rule.Evaluate(row), QStringLiteral("alt"));
  rule.SetSuchtext(QString());
  // This is a match, not a miss: the first switch is still on and returns the search text, which
  // is empty. A miss would give "alt".
  EXPECT_EQ(rule.Evaluate(row), QString()) << "the empty search text is found in it";
  rule.SetGesuchtenTextUebernehmen(FALSE);
  rule.SetAnderenTextUebernehmen(TRUE);
  rule.SetWert(QStringLiteral("fest"));
  EXPECT_EQ(rule.Evaluate(row), QStringLiteral("fest"));
  // A column far beyond the row takes the same path as column 3: empty text, empty search text
  // found, Wert returned.
  rule.SetSpalte(1000000);
  EXPECT_EQ(rule.Evaluate(row), QStringLiteral("fest"));
}

TEST(SearchTextRule, FieldsByNameAndPlaceholders) {
  CSuchtext rule;
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("Spalte in Textdatei")), QStringLiteral("0"));
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  // Values read by name are written "Ja" and "Nein", while the plain text form uses "ja" and
  // "nein".
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("gesuchten Text übernehmen")), QStringLiteral("Ja"));
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("anderen Text übernehmen")), QStringLiteral("Nein"));
  // Texts and the switch state they must lead to. Of the numbers, 3 is on while 0 and -2 are off;
  // an unknown word such as "vielleicht" is off too.
  const struct {
    const char* text;
    bool on;
  } flags[] = {{"nein", false}, {"0", false}, {"N", false},  {"", false},          {"ja", true},
               {"X", true},     {"3", true},  {"-2", false}, {"vielleicht", false}};
  for (const auto& f : flags) {
    // Starts from the opposite state, so a call that left the switch alone would fail. The call
    // must return true even for a text that means off.
    rule.SetGesuchtenTextUebernehmen(!f.on);
    ASSERT_TRUE(
        rule.SetFieldValue(QStringLiteral("gesuchten Text übernehmen"), QString::fromUtf8(f.text)));
    EXPECT_EQ(bool(rule.GetGesuchtenTextUebernehmen()), f.on) << f.text;
  }
  // The leading blank is skipped and reading stops at the first character that is no digit, so "
  // 12abc" gives 12.
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("Spalte in Textdatei"), QStringLiteral(" 12abc")));
  EXPECT_EQ(rule.GetSpalte(), 12);
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("Suchtext_"), QStringLiteral("Rech")));
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("Bezeichnung"), QStringLiteral("Art")));
  // A name with "Key " in front can be read but not set.
  EXPECT_FALSE(rule.SetFieldValue(QStringLiteral("Key Suchtext_"), QStringLiteral("x")));
  // Without the underscore it is the name of the rule type, not of a field.
  EXPECT_FALSE(rule.SetFieldValue(QStringLiteral("Suchtext"), QStringLiteral("x")));
  // The "Key " form gives the value of this text field, but an empty text for the column number
  // and the switch below.
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("Key Suchtext_")), QStringLiteral("Rech"));
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("Key Spalte in Textdatei")), QString());
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("Key anderen Text übernehmen")), QString());
  EXPECT_EQ(rule.GetDisplayName(), QStringLiteral("Art"));
  QString text = QStringLiteral(
      "[Bezeichnung]:[Suchtext_]@[Spalte in Textdatei]"
      "[gesuchten Text übernehmen]");
  rule.ExpandPlaceholders(text);
  // Text and number placeholders are replaced; the one naming a switch stays as written, brackets
  // included.
  EXPECT_EQ(text, QStringLiteral("Art:Rech@12[gesuchten Text übernehmen]"));
}

TEST(SearchTextRule, TextFormsShowTheValueOnlyWithTheOtherTextTaken) {
  CSuchtext rule;
  rule.SetBezeichnung(QStringLiteral("Art"));
  rule.SetSpaltenname(QStringLiteral("Betreff"));
  rule.SetSpalte(4);
  rule.SetSuchtext(QStringLiteral("Rech"));
  rule.SetWert(QStringLiteral("fest"));
  rule.SetAlternativtext(QStringLiteral("alt"));
  // Wert is set to "fest" but missing here because its switch is off. The column number 4 is not
  // shown either.
  EXPECT_EQ(rule.GetPlainText(),
            QStringLiteral("Bezeichnung:\tArt\r\nSpaltenname in Textdatei:\tBetreff\r\n"
                           "Suchtext_:\tRech\r\ngesuchten Text übernehmen: ja\r\n"
                           "anderen Text übernehmen: nein\r\nAlternativtext:\talt\r\n"));
  rule.SetGesuchtenTextUebernehmen(FALSE);
  rule.SetAnderenTextUebernehmen(TRUE);
  EXPECT_TRUE(rule.GetPlainText().contains(
      QStringLiteral("gesuchten Text übernehmen: nein\r\nanderen Text übernehmen: ja\r\n"
                     "Wert:\tfest\r\nAlternativtext:\talt\r\n")));
  const QString rtf = rule.GetRtfText();
  EXPECT_TRUE(rtf.contains(QStringLiteral("\\b\\f0\\fs28 Suchtext\\b0\\fs20\\par ")));
  EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b Suchtext_}:\\tab Rech\\par ")));
  // RTF writes the letter ü as the escape \'fc, its byte in Windows-1252.
  EXPECT_TRUE(rtf.contains(QStringLiteral(
      "{\\b anderen Text \\'fcbernehmen}:\\tab ja \\par {\\b Wert}:\\tab fest\\par ")))
      << rtf.toStdString();
  EXPECT_FALSE(rtf.contains(QStringLiteral("Spalte in Textdatei}")));
}

TEST(SearchTextRule, XmlWritesOnlyWhatDiffersFromTheDefaults) {
  CSuchtext rule;
  TiXmlDocument xml;
  ASSERT_TRUE(rule.WriteXml(&xml, QStringLiteral("Importfelderganzung")));
  const TiXmlElement* element = xml.FirstChildElement("Importfelderganzung");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->FirstAttribute()->Name(), "TypeOf");
  EXPECT_STREQ(element->Attribute("TypeOf"), "Suchtext");
  // Every field still has its default and is left out.
  EXPECT_EQ(element->FirstAttribute()->Next(), nullptr) << "a new rule holds only TypeOf";
  EXPECT_EQ(element->FirstChildElement(), nullptr);

  // The note is handed to the rule and not deleted here.
  auto* note = new CDataNote;
  note->SetId(31);
  rule.SetDataNote(note);
  rule.SetSuchtext(QStringLiteral("<a & b>"));
  rule.SetSpalte(-3);
  rule.SetGesuchtenTextUebernehmen(FALSE);
  rule.SetAnderenTextUebernehmen(TRUE);
  rule.SetWert(QStringLiteral("fest"));
  TiXmlDocument changed;
  rule.WriteXml(&changed, QStringLiteral("Importfelderganzung"));
  const TiXmlElement* e = changed.FirstChildElement("Importfelderganzung");
  // The number of the attached note is written on the rule's own element.
  EXPECT_STREQ(e->Attribute("iID"), "31");
  EXPECT_STREQ(e->Attribute("Spalte_in_Textdatei"), "-3");
  // This switch is written because off differs from its default; switches and numbers become
  // attributes, the search text a child element.
  EXPECT_STREQ(e->Attribute("gesuchten_Text_ubernehmen"), "N");
  EXPECT_STREQ(e->Attribute("anderen_Text_ubernehmen"), "Y");
  ASSERT_NE(e->FirstChildElement("Suchtext_"), nullptr);
  EXPECT_EQ(e->FirstChildElement("Bezeichnung"), nullptr);

  CSuchtext read;
  ASSERT_TRUE(read.ReadXml(e));
  EXPECT_EQ(read.GetSuchtext(), QStringLiteral("<a & b>"));
  // A negative column survives the round trip unchanged, although Evaluate() treats it as no
  // column.
  EXPECT_EQ(read.GetSpalte(), -3);
  EXPECT_FALSE(read.GetGesuchtenTextUebernehmen());
  EXPECT_TRUE(read.GetAnderenTextUebernehmen());
  EXPECT_EQ(read.GetWert(), QStringLiteral("fest"));
  ASSERT_NE(read.GetDataNote(), nullptr);
  EXPECT_EQ(read.GetDataNote()->GetId(), 31);

  // Read into the object that already holds values: what the element lacks must go back to its
  // default, not keep the old value. The search text becomes empty and the column 0.
  TiXmlElement bare("Importfelderganzung");
  bare.SetAttribute("gesuchten_Text_ubernehmen", "");
  ASSERT_TRUE(read.ReadXml(&bare));
  EXPECT_TRUE(read.GetGesuchtenTextUebernehmen()) << "an empty attribute is on";
  EXPECT_FALSE(read.GetAnderenTextUebernehmen());
  EXPECT_EQ(read.GetSuchtext(), QString());
  EXPECT_EQ(read.GetSpalte(), 0);
  // XML is stricter than setting by name, where "ja" switches on.
  bare.SetAttribute("gesuchten_Text_ubernehmen", "J");
  ASSERT_TRUE(read.ReadXml(&bare));
  EXPECT_FALSE(read.GetGesuchtenTextUebernehmen()) << "only \"Y\" is on";
  EXPECT_FALSE(read.ReadXml(nullptr));
}

TEST(SearchTextRule, TheRecordHoldsTheBasePartAndRefusesUnknownVersions) {
  CSuchtext rule;
  rule.SetBezeichnung(QStringLiteral("Größe"));
  rule.SetSpaltenname(QStringLiteral("Betreff"));
  rule.SetSpalte(2);
  rule.SetSuchtext(QStringLiteral("Rech"));
  rule.SetGesuchtenTextUebernehmen(FALSE);
  rule.SetAnderenTextUebernehmen(TRUE);
  rule.SetWert(QStringLiteral("fest"));
  rule.SetAlternativtext(QStringLiteral("alt"));
  auto* note = new CDataNote;
  note->SetId(55);
  rule.SetDataNote(note);
  const QByteArray bytes = StoreImportEntry(rule);
  ASSERT_GE(bytes.size(), 8);
  // Two little-endian 32-bit numbers, both 1: the version of the rule at byte 0 and of its base
  // part at byte 4. The length 8 must be given, since without it the array would end at the first
  // zero byte.
  EXPECT_EQ(bytes.left(8), QByteArray("\x01\x00\x00\x00\x01\x00\x00\x00", 8));

  std::unique_ptr<CSuchtext> read = LoadImportEntry<CSuchtext>(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Größe"));
  EXPECT_EQ(read->GetSpaltenname(), QStringLiteral("Betreff"));
  EXPECT_EQ(read->GetSpalte(), 2);
  EXPECT_EQ(read->GetSuchtext(), QStringLiteral("Rech"));
  EXPECT_FALSE(read->GetGesuchtenTextUebernehmen());
  EXPECT_TRUE(read->GetAnderenTextUebernehmen());
  EXPECT_EQ(read->GetWert(), QStringLiteral("fest"));
  EXPECT_EQ(read->GetAlternativtext(), QStringLiteral("alt"));
  EXPECT_EQ(read->GetDataNote()->GetId(), 55);
  // Storing the loaded rule again must give the same bytes, which also covers parts of the record
  // not compared one by one above.
  EXPECT_EQ(StoreImportEntry(*read), bytes);

  // An unknown version of the rule or of its base part fails the load.
  for (int at : {0, 4}) {
    // Works on a fresh copy, so only one of the two versions is wrong at a time; changing the low
    // byte turns 1 into 2.
    QByteArray unknown = bytes;
    unknown[at] = 2;
    CSuchtext refused;
    CArchive ar = CArchive::ForLoading(unknown, QStringLiteral("test.qrf"));
    EXPECT_THROW(refused.Serialize(ar), CArchiveException) << "version at byte " << at;
  }
  // Three bytes are missing at the end; the load must give no object instead of a half-filled one.
  EXPECT_FALSE(LoadImportEntry<CSuchtext>(bytes.left(bytes.size() - 3))) << "a cut record";
}

TEST(SearchTextRule, RulesDroppedOrPastedOnItGoToTheImportFieldAfterIt) {
  CImportTestDocument doc;
  CTest_Importfeld* field = doc.Field();
  auto* first = new CSuchtext;
  first->SetBezeichnung(QStringLiteral("erste"));
  // The field takes the rule by pointer and the test does not delete it, while the pointer stays
  // in use below as the drop target.
  field->Append(first, CTest_Importfeld::kRegeln);
  auto* last = new CSuchtext;
  last->SetBezeichnung(QStringLiteral("letzte"));
  field->Append(last, CTest_Importfeld::kRegeln);

  CNummernkreis range;
  range.SetBezeichnung(QStringLiteral("Nummer"));
  std::unique_ptr<CEntryMimeData> data = range.CreateDataSource();
  ASSERT_TRUE(data);
  // The call with a copy effect already inserts the rule: nothing else happens before the list is
  // checked. "Nummer" lands right after the target "erste", not at the end.
  ASSERT_TRUE(first->CanDrop(*data, DROPEFFECT_COPY, &doc));
  EXPECT_EQ(
      field->Labels(CTest_Importfeld::kRegeln),
      QStringList({QStringLiteral("erste"), QStringLiteral("Nummer"), QStringLiteral("letzte")}));

  CSuchtext pasted;
  pasted.SetBezeichnung(QStringLiteral("kopiert"));
  GetEntryClipboard().SetData(pasted.CreateDataSource());
  // The paste goes through the menu command on the last rule, so the new rule becomes the last of
  // the list.
  ASSERT_TRUE(last->OnCommand(ID_BEARBEITEN_EINFUEGEN, 0, &doc));
  EXPECT_EQ(field->Labels(CTest_Importfeld::kRegeln).last(), QStringLiteral("kopiert"));
  // Two appended, one dropped and one pasted.
  EXPECT_EQ(field->Labels(CTest_Importfeld::kRegeln).size(), 4);
  // The clipboard is shared beyond this test, so it is emptied again.
  GetEntryClipboard().SetData(nullptr);

  // A rule without an import field takes nothing.
  CSuchtext alone;
  // The same data was accepted above; only the missing import field makes the difference.
  EXPECT_FALSE(alone.CanDrop(*data, DROPEFFECT_COPY, &doc));
  EXPECT_FALSE(alone.GetChildList(QString()));
  EXPECT_FALSE(alone.HasChildren());
}

}  // namespace
