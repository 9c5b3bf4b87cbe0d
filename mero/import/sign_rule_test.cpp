/*
 * Checks the sign rule: which texts count as numbers, how amounts are written, how the flags of
 * the two groups choose the answer, and how a rule passes through field names, XML and the stored
 * record. Amounts depend on the decimal separator in the global options, so tests that compare
 * them hold a CSeparator, which sets it and puts the old one back at the end of its scope.
 */
#include "mero/import/sign_rule.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>

#include "mero/framework/data_note.h"
#include "mero/services/options.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

namespace {

// The options' decimal separator for one test.
class CSeparator {
 public:
  // The old separator is saved in the initializer, before the body overwrites it.
  explicit CSeparator(const QString& separator) : old_(g_Options.GetDezimaltrennzeichen()) {
    g_Options.SetDezimaltrennzeichen(separator);
  }
  // Runs on an early return from a failed assertion too, so later tests see the old separator.
  ~CSeparator() { g_Options.SetDezimaltrennzeichen(old_); }

 private:
  QString old_;
};

// Puts the text in column 2, so the rule needs SetSpalte(2) to see it.
QString Evaluate(const CVorzeichen& rule, const char* column_text) {
  return rule.Evaluate({QStringLiteral("erste"), QString::fromUtf8(column_text)});
}

TEST(SignRule, TheAmountOfANumberWithFourDecimals) {
  CSeparator comma(QStringLiteral(","));
  CVorzeichen rule;
  rule.SetSpalte(2);
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"-12.5", "12,5000"},  {"3", "3,0000"},   {"0", "0,0000"},     {"-0", "0,0000"},
      {"+7", "7,0000"},      {"1,5", "1,5000"}, {"-0,25", "0,2500"}, {"1 000", ""},
      {"12a", ""},           {"12 €", ""},      {"   ", "0,0000"},   {"1.2.3", ""},
      {"1,234,5", "1,2340"}, {"", ""},
  };
  // Blanks alone count as zero, but an empty text is no number. "1,234,5" is accepted and read up
  // to the second comma, while "1.2.3" is refused.
  for (const auto& c : cases) EXPECT_EQ(Evaluate(rule, c.text), c.expected) << c.text;
  // Lives inside the scope of the first guard and is destroyed before it: it puts the comma back,
  // then the first one restores the original.
  CSeparator point(QStringLiteral("."));
  EXPECT_EQ(Evaluate(rule, "1,5"), QStringLiteral("1.5000"));
}

TEST(SignRule, FixedTextsAndSwitchedOffGroups) {
  CSeparator comma(QStringLiteral(","));
  CVorzeichen rule;
  rule.SetSpalte(2);
  rule.SetFesterWertGroesser(TRUE);
  rule.SetGroesserwert(QStringLiteral("Haben"));
  EXPECT_EQ(Evaluate(rule, "5"), QStringLiteral("Haben"));
  // The group below zero is untouched and still gives the amount by default.
  EXPECT_EQ(Evaluate(rule, "-5"), QStringLiteral("5,0000"));
  rule.SetFesterWertKleiner(TRUE);  // with an empty text: no value
  // The fixed-text flag decides even when its text is empty; the amount flag, still on, is not
  // asked.
  EXPECT_EQ(Evaluate(rule, "-5"), QString());
  rule.SetKleinerwert(QStringLiteral("Soll"));
  EXPECT_EQ(Evaluate(rule, "-5"), QStringLiteral("Soll"));
  rule.SetFesterWertKleiner(FALSE);
  rule.SetBetragKleiner(FALSE);
  EXPECT_EQ(Evaluate(rule, "-5"), QString()) << "both flags of the group off";
  // The row has two fields, so 3 lies beyond it; 0 and -2 are no column. All three read as empty,
  // hence no number.
  for (int column : {0, -2, 3}) {
    rule.SetSpalte(column);
    EXPECT_EQ(Evaluate(rule, "5"), QString()) << column;
  }
}

TEST(SignRule, NamesWithAndWithoutTheTrailingBlankAreTwoGroups) {
  CVorzeichen rule;
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("fester Wert "), QStringLiteral("ja")));
  // Without the blank this is the flag for values below zero; the one above must stay on, as
  // checked below.
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("Betrag"), QStringLiteral("0")));
  EXPECT_TRUE(rule.SetFieldValue(QStringLiteral("Spalte in Textdatei"), QStringLiteral("4x")));
  EXPECT_TRUE(rule.GetFesterWertGroesser());
  EXPECT_FALSE(rule.GetFesterWertKleiner());
  EXPECT_TRUE(rule.GetBetragGroesser());
  EXPECT_FALSE(rule.GetBetragKleiner());
  EXPECT_EQ(rule.GetSpalte(), 4);
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("fester Wert ")), QStringLiteral("Ja"));
  EXPECT_EQ(rule.GetFieldValue(QStringLiteral("fester Wert")), QStringLiteral("Nein"));

  rule.SetBezeichnung(QStringLiteral("Vz"));
  rule.SetGroesserwert(QStringLiteral("H"));
  const QString plain = rule.GetPlainText();
  EXPECT_TRUE(plain.contains(QStringLiteral("fester Wert : ja\r\nGroesserwert:\tH\r\n")))
      << plain.toStdString();
  // Kleinerwert does not appear between the two lines because its fixed-text flag is off.
  EXPECT_TRUE(plain.contains(QStringLiteral("fester Wert: nein\r\nBetrag: nein\r\n")));
  const QString rtf = rule.GetRtfText();
  EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b fester Wert }:\\tab ja \\par {\\b Groesserwert}")));
}

TEST(SignRule, XmlAndStoredRecord) {
  CVorzeichen rule;
  TiXmlDocument xml;
  ASSERT_TRUE(rule.WriteXml(&xml, QStringLiteral("Importfelderganzung")));
  const TiXmlElement* element = xml.FirstChildElement("Importfelderganzung");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Vorzeichen");
  EXPECT_EQ(element->FirstAttribute()->Next(), nullptr) << "a new rule holds only TypeOf";

  rule.SetFesterWertGroesser(TRUE);
  rule.SetBetragKleiner(FALSE);
  rule.SetSpalte(2);
  rule.SetKleinerwert(QStringLiteral("<Soll>"));
  TiXmlDocument changed;
  rule.WriteXml(&changed, QStringLiteral("Importfelderganzung"));
  const TiXmlElement* e = changed.FirstChildElement("Importfelderganzung");
  EXPECT_STREQ(e->Attribute("fester_Wert_"), "Y");
  // Only the name with the trailing underscore is written; this flag still has its default, as has
  // "Betrag_" below.
  EXPECT_EQ(e->Attribute("fester_Wert"), nullptr);
  EXPECT_EQ(e->Attribute("Betrag_"), nullptr);
  EXPECT_STREQ(e->Attribute("Betrag"), "N");
  CVorzeichen read;
  ASSERT_TRUE(read.ReadXml(e));
  EXPECT_TRUE(read.GetFesterWertGroesser());
  EXPECT_TRUE(read.GetBetragGroesser());
  EXPECT_FALSE(read.GetBetragKleiner());
  EXPECT_EQ(read.GetKleinerwert(), QStringLiteral("<Soll>"));
  // The element holds only TypeOf, so both amount flags must come out on, as in a new rule.
  CVorzeichen defaults;
  ASSERT_TRUE(defaults.ReadXml(element));
  EXPECT_TRUE(defaults.GetBetragGroesser() && defaults.GetBetragKleiner());

  auto* note = new CDataNote;
  note->SetId(77);
  rule.SetDataNote(note);
  const QByteArray bytes = rule.StoredBytes(QStringLiteral("test.qrf"));
  auto loaded = std::make_unique<CVorzeichen>();
  {
    CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("test.qrf"));
    loaded->Serialize(ar);
  }
  // Storing the loaded rule again must give the same bytes, so nothing was lost or changed on the
  // way.
  EXPECT_EQ(loaded->StoredBytes(QStringLiteral("test.qrf")), bytes);
  EXPECT_EQ(loaded->GetDataNote()->GetId(), 77);
  EXPECT_EQ(loaded->GetKleinerwert(), QStringLiteral("<Soll>"));
  QByteArray unknown = bytes;
  // The record begins with the rule's version; 2 is not known, and loading must throw.
  unknown[0] = 2;
  CVorzeichen refused;
  CArchive ar = CArchive::ForLoading(unknown, QStringLiteral("test.qrf"));
  EXPECT_THROW(refused.Serialize(ar), CArchiveException);
}

}  // namespace
