/*
 * Checks the number range rule from several sides: the value it finds in a row, access to its
 * fields by name, its text and RTF renderings, its XML and its binary record. The bare supplement
 * base and the creation of entries by type word are covered at the end. Records and XML are tested
 * as round trips, where a filled entry is written, read into a fresh one and compared. Damaged
 * records must come back from Load as null.
 */
#include "mero/import/number_range_rule.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <climits>
#include <memory>

#include "mero/framework/data_note.h"
#include "mero/import/import_classes.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

namespace {

// Turns an archive exception into null, so a test can expect a refused record without catching
// anything itself. The half-read entry is freed by its unique_ptr.
template <class T>
std::unique_ptr<T> Load(const QByteArray& bytes) {
  auto entry = std::make_unique<T>();
  try {
    CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("test.qrf"));
    entry->Serialize(ar);
  } catch (const CException&) {
    return nullptr;
  }
  return entry;
}

// The note is handed over to the entry, so the tests do not delete it.
void GiveNote(CTreeEntry& entry, int id) {
  auto* note = new CDataNote;
  note->SetId(id);
  entry.SetDataNote(note);
}

QByteArray Store(CTreeEntry& entry) {
  return entry.StoredBytes(QStringLiteral("test.qrf"));
}

// Each case puts its text into column 2 and names the range, the flags and the expected value.
// Both ends of the range count, as 4711 to 4711 shows. In "12.5" with the range 5 to 5, the tokens
// 12 and 0 are passed over before 5 matches. The twenty nines show that a number too large for an
// int is held at INT_MAX.
TEST(NumberRangeRule, EvaluatesTheTokensOfItsColumn) {
  enum Take { kNumber, kText, kNeither, kBoth };
  const struct {
    const char* column_text;
    int low, high;
    Take take;
    const char* expected;
  } cases[] = {
      {"Rechnung Nr. 4711/2", 1000, 9999, kNumber, "4711"},
      {"007", 0, 10, kNumber, "7"},
      {"-7", -10, -1, kNumber, "alt"},  // the sign counts as 0, the digits as 7
      {"A-B", 0, 5, kNumber, "0"},      // the minus alone is 0
      {"A-B", 0, 5, kText, "fest"},
      {"Beleg12x", 0, 100, kNumber, "alt"},  // "12x" is not a number
      {"Nr4711", 4711, 4711, kNumber, "4711"},
      {"A1B2", 0, 100, kNumber, "alt"},
      {"12.5", 5, 5, kNumber, "5"},  // 12, the point as 0, then 5
      {"8", 9, 1, kNumber, "alt"},   // min above max: nothing matches
      {"8", 0, 10, kNeither, "alt"},
      {"8", 0, 10, kBoth, "8"},  // the number wins
      {"99999999999999999999", INT_MAX, INT_MAX, kNumber, "2147483647"},
      {"", 0, 10, kNumber, "alt"},
      {"  \t ", 0, 10, kNumber, "alt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column_text);
    CNummernkreis rule;
    rule.SetSpalte(2);
    rule.SetMinNummer(c.low);
    rule.SetMaxNummer(c.high);
    // Each flag is set from the case, so the default of "Nummer übernehmen" has no influence here.
    rule.SetNummerUebernehmen(c.take == kNumber || c.take == kBoth);
    rule.SetTextUebernehmen(c.take == kText || c.take == kBoth);
    rule.SetWert(QStringLiteral("fest"));
    rule.SetAlternativtext(QStringLiteral("alt"));
    EXPECT_EQ(rule.Evaluate({QStringLiteral("erste"), QString::fromUtf8(c.column_text)}),
              QString::fromUtf8(c.expected));
  }
}

// Columns 0 and -1 lie before the row, 3 and 1000 behind its two fields; none may read the list.
// Column 1 then finds the 5, which shows that counting starts at 1.
TEST(NumberRangeRule, ColumnsOutsideTheRowGiveTheAlternativeText) {
  CNummernkreis rule;
  rule.SetMinNummer(0);
  rule.SetMaxNummer(100);
  rule.SetAlternativtext(QStringLiteral("alt"));
  const QStringList row{QStringLiteral("5"), QStringLiteral("6")};
  for (int column : {0, -1, 3, 1000}) {
    rule.SetSpalte(column);
    EXPECT_EQ(rule.Evaluate(row), QStringLiteral("alt")) << column;
  }
  rule.SetSpalte(1);
  EXPECT_EQ(rule.Evaluate(row), QStringLiteral("5"));
  // Nothing found and no alternative: the next rule is asked.
  rule.SetMinNummer(50);
  // With the minimum at 50 the 5 is out of range, so the empty alternative is what Evaluate
  // returns.
  rule.SetAlternativtext(QString());
  EXPECT_EQ(rule.Evaluate(row), QString());
}

// Numbers are read leniently: leading blanks are skipped and reading stops at the first character
// that does not fit, so "  -12abc" gives -12 and "x" gives 0. Flags accept German words and read
// back as "Ja" or "Nein". The "Key " form of a name can be read but not set.
TEST(NumberRangeRule, FieldsByNameAndPlaceholders) {
  CNummernkreis rule;
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("min-Nummer"), QStringLiteral("  -12abc")));
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("max-Nummer"), QStringLiteral("x")));
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("Nummer übernehmen"), QStringLiteral("nein")));
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("Text übernehmen"), QStringLiteral("J")));
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("Bezeichnung"), QStringLiteral("Belegnummer")));
  EXPECT_FALSE(rule.SetFieldValue(QStringLiteral("Key Bezeichnung"), QStringLiteral("x")));
  EXPECT_FALSE(rule.SetFieldValue(QStringLiteral("Unbekannt"), QStringLiteral("x")));
  EXPECT_EQ(rule.GetMinNummer(), -12);
  EXPECT_EQ(rule.GetMaxNummer(), 0);
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("min-Nummer")), QStringLiteral("-12"));
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("Nummer übernehmen")), QStringLiteral("Nein"));
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("Text übernehmen")), QStringLiteral("Ja"));
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("Key Bezeichnung")), QStringLiteral("Belegnummer"));
  EXPECT_EQ(rule.GetDisplayName(), QStringLiteral("Belegnummer"));
  QString text = QStringLiteral("[Bezeichnung] [min-Nummer]..[max-Nummer]");
  rule.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Belegnummer -12..0"));
}

// The column number is set to 4 yet is missing from the expected text, since the rules' number
// fields are left out of renderings. The same holds for the minimum and maximum.
TEST(NumberRangeRule, PlainTextShowsTheValueOnlyWithTextTaken) {
  CNummernkreis rule;
  rule.SetBezeichnung(QStringLiteral("Nr"));
  rule.SetSpaltenname(QStringLiteral("Betreff"));
  rule.SetWert(QStringLiteral("fest"));
  rule.SetAlternativtext(QStringLiteral("alt"));
  rule.SetSpalte(4);
  EXPECT_EQ(rule.GetPlainText(),
            QStringLiteral("Bezeichnung:\tNr\r\nSpaltenname in Textdatei:\tBetreff\r\n"
                           "Nummer übernehmen: ja\r\nText übernehmen: nein\r\n"
                           "Alternativtext:\talt\r\n"));
  // Setting the flag brings in "Wert" between the flag and the alternative text, in field order.
  rule.SetTextUebernehmen(TRUE);
  EXPECT_TRUE(rule.GetPlainText().contains(
      QStringLiteral("Text übernehmen: ja\r\nWert:\tfest\r\nAlternativtext:")));
  // RTF gives font sizes in half points, so fs28 is a 14 point heading, and \'fc is the escaped ü
  // of the field name.
  const QString rtf = rule.GetRtfText();
  EXPECT_TRUE(rtf.contains(QStringLiteral("\\b\\f0\\fs28 Nummernkreis\\b0\\fs20\\par ")));
  EXPECT_TRUE(rtf.contains(
      QStringLiteral("{\\b Text \\'fcbernehmen}:\\tab ja \\par {\\b Wert}:\\tab fest")))
      << rtf.toStdString();
}

// First a rule with nothing but a note is written, then one with changed fields, and both are read
// back. What is left out on writing must return as the default on reading.
TEST(NumberRangeRule, XmlWritesOnlyWhatDiffersFromTheDefaults) {
  CNummernkreis rule;
  GiveNote(rule, 42);
  TiXmlDocument xml;
  ASSERT_TRUE(rule.WriteXml(&xml, QStringLiteral("Importfelderganzung")));
  const TiXmlElement* element = xml.FirstChildElement("Importfelderganzung");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Nummernkreis");
  EXPECT_NE(element->Attribute("iID"), nullptr);
  // The second attribute has no successor, so no field value was written, not even the "Nummer
  // übernehmen" flag that is TRUE by default.
  EXPECT_EQ(element->FirstAttribute()->Next()->Next(), nullptr) << "only TypeOf and iID";
  EXPECT_EQ(element->FirstChildElement(), nullptr);

  rule.SetBezeichnung(QStringLiteral("A & B"));
  rule.SetSpalte(3);
  rule.SetMinNummer(-5);
  rule.SetNummerUebernehmen(FALSE);
  rule.SetTextUebernehmen(TRUE);
  TiXmlDocument changed;
  rule.WriteXml(&changed, QStringLiteral("Importfelderganzung"));
  // The element belongs to the document it was found in, which must therefore outlive the reading
  // below.
  const TiXmlElement* e = changed.FirstChildElement("Importfelderganzung");
  EXPECT_STREQ(e->Attribute("Spalte_in_Textdatei"), "3");
  EXPECT_STREQ(e->Attribute("min_Nummer"), "-5");
  // The maximum is still 0, its default, and so stays out, while the flag turned off differs from
  // its default and is written as "N".
  EXPECT_EQ(e->Attribute("max_Nummer"), nullptr);
  EXPECT_STREQ(e->Attribute("Nummer_ubernehmen"), "N");
  EXPECT_STREQ(e->Attribute("Text_ubernehmen"), "Y");
  // Texts are child elements, unlike numbers and flags, which are attributes.
  ASSERT_NE(e->FirstChildElement("Bezeichnung"), nullptr);

  CNummernkreis read;
  ASSERT_TRUE(read.ReadXml(e));
  EXPECT_EQ(read.GetBezeichnung(), QStringLiteral("A & B"));
  EXPECT_EQ(read.GetSpalte(), 3);
  EXPECT_EQ(read.GetMinNummer(), -5);
  EXPECT_FALSE(read.GetNummerUebernehmen());
  EXPECT_TRUE(read.GetTextUebernehmen());
  EXPECT_EQ(read.GetDataNote()->GetId(), rule.GetDataNote()->GetId());

  CNummernkreis defaults;
  // The element from the first part has no flag attribute, so this exercises the default on
  // reading. A null element is refused with FALSE.
  ASSERT_TRUE(defaults.ReadXml(element));
  EXPECT_TRUE(defaults.GetNummerUebernehmen()) << "a missing flag is TRUE";
  EXPECT_FALSE(defaults.ReadXml(nullptr));
}

// The values are chosen to show losses: a negative minimum, a maximum that does not fit into 16
// bits, umlauts in a text, and both flags opposite to their defaults.
TEST(NumberRangeRule, TheRecordHoldsTheBasePartAndRefusesUnknownVersions) {
  CNummernkreis rule;
  rule.SetBezeichnung(QStringLiteral("Größe"));
  rule.SetSpaltenname(QStringLiteral("Betrag"));
  rule.SetSpalte(2);
  rule.SetMinNummer(-3);
  rule.SetMaxNummer(70000);
  rule.SetNummerUebernehmen(FALSE);
  rule.SetTextUebernehmen(TRUE);
  rule.SetWert(QStringLiteral("fest"));
  rule.SetAlternativtext(QStringLiteral("alt"));
  GiveNote(rule, 1234);
  const QByteArray bytes = Store(rule);
  // The rule's version 1, then the base's version 1 before the note.
  ASSERT_GE(bytes.size(), 8);
  // Two 32-bit ones with the low byte first.
  EXPECT_EQ(bytes.left(8), QByteArray("\x01\x00\x00\x00\x01\x00\x00\x00", 8));

  std::unique_ptr<CNummernkreis> read = Load<CNummernkreis>(bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Größe"));
  EXPECT_EQ(read->GetSpaltenname(), QStringLiteral("Betrag"));
  EXPECT_EQ(read->GetSpalte(), 2);
  EXPECT_EQ(read->GetMinNummer(), -3);
  EXPECT_EQ(read->GetMaxNummer(), 70000);
  EXPECT_FALSE(read->GetNummerUebernehmen());
  EXPECT_TRUE(read->GetTextUebernehmen());
  EXPECT_EQ(read->GetWert(), QStringLiteral("fest"));
  EXPECT_EQ(read->GetAlternativtext(), QStringLiteral("alt"));
  ASSERT_NE(read->GetDataNote(), nullptr);
  // Compared with the note of the stored rule rather than with 1234, so only the round trip is
  // tested.
  EXPECT_EQ(read->GetDataNote()->GetId(), rule.GetDataNote()->GetId());
  // Storing the loaded rule must give the same bytes, which also covers anything the getters above
  // do not show.
  EXPECT_EQ(Store(*read), bytes);

  // Bytes 0 and 4 are the low bytes of the two version numbers, so each pass turns one of them
  // into version 2. The second is refused by the base's own check in SerializeCustom.
  for (int at : {0, 4}) {
    QByteArray unknown = bytes;
    unknown[at] = 2;
    EXPECT_FALSE(Load<CNummernkreis>(unknown)) << "version at byte " << at;
  }
  // The missing three bytes belong to the alternative text, the last item of the record, so
  // loading runs out of data there.
  EXPECT_FALSE(Load<CNummernkreis>(bytes.left(bytes.size() - 3))) << "a cut record";
}

// The base class has no fields, so setting "Bezeichnung" fails, and the note is all that the XML
// and the record have to carry. Its record stores the note directly, without the base part that
// the derived rules write.
TEST(ImportSupplement, ABareSupplementGivesNoValueAndKeepsItsNoteInXml) {
  CImportfelderganzung bare;
  EXPECT_EQ(bare.Evaluate({QStringLiteral("1"), QStringLiteral("2")}), QString());
  EXPECT_EQ(bare.GetDisplayName(), QString());
  EXPECT_FALSE(bare.SetFieldValue(QStringLiteral("Bezeichnung"), QStringLiteral("x")));
  GiveNote(bare, 7);
  TiXmlDocument xml;
  ASSERT_TRUE(bare.WriteXml(&xml, QStringLiteral("Importfelderganzung")));
  const TiXmlElement* element = xml.FirstChildElement("Importfelderganzung");
  EXPECT_STREQ(element->Attribute("TypeOf"), "Importfelderganzung");
  CImportfelderganzung read;
  ASSERT_TRUE(read.ReadXml(element));
  ASSERT_NE(read.GetDataNote(), nullptr);
  EXPECT_EQ(read.GetDataNote()->GetId(), bare.GetDataNote()->GetId());
  std::unique_ptr<CImportfelderganzung> loaded = Load<CImportfelderganzung>(Store(bare));
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetDataNote()->GetId(), bare.GetDataNote()->GetId());
}

TEST(ImportClasses, TheRulesAreMadeByTheirTypeWords) {
  // Registration has to come first, because the entries are created from nothing but their type
  // word.
  RegisterImportClasses();
  for (const char* word : {"Nummernkreis", "Vorzeichen", "Importfelderganzung"}) {
    // The caller owns the created entry, so it goes straight into a unique_ptr.
    std::unique_ptr<CTreeEntry> entry(CreateEntryByType(QString::fromLatin1(word)));
    ASSERT_TRUE(entry) << word;
    EXPECT_EQ(entry->GetTypeName(),
              static_cast<CPatternEntry*>(entry.get())->GetClassInfo().GetDisplayName())
        << word;
  }
  // The type name alone would not prove which C++ class was made, so the cast checks it. The
  // temporary unique_ptr keeps the entry alive until the comparison is done.
  EXPECT_NE(
      dynamic_cast<CNummernkreis*>(
          std::unique_ptr<CTreeEntry>(CreateEntryByType(QStringLiteral("Nummernkreis"))).get()),
      nullptr);
}

}  // namespace
