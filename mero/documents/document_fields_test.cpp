/*
 * Checks how a document entry hands its values out and takes them back in: as field texts looked
 * up by name, as placeholders in a text, as RTF and plain summaries, as a data object and as XML.
 * The tests set values through the entry's setters or field names and compare the resulting text,
 * or read it into a second entry and compare the getters. Date order and decimal separator come
 * from process-wide settings, the string 10157 and g_Options, so a test whose result depends on
 * them sets them before it reads or writes.
 */
#include "mero/documents/document_summary.h"
#include "mero/documents/document_tree_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/services/date_utils.h"
#include "mero/services/options.h"
#include "mero/services/res_strings.h"

#include <gtest/gtest.h>

#include <tinyxml.h>

namespace {

// GoogleTest builds a new fixture for each test, so doc starts fresh each time; the settings
// outside it do not and have to be put back by hand.
class DocumentFields : public ::testing::Test {
 protected:
  // Left changed, the separator or the month-first date order would alter the area and date texts
  // that later tests expect.
  void TearDown() override {
    g_Options.ResetDefaults();
    SetResString(10157, QStringLiteral("Datumsformat"));
  }
  CDokumentendatei doc;
};

// A text field is written under its plain name and can be read under that name or with "Key " in
// front. The setter refuses the "Key " form, so "Key Bezeichnung" can be read but not written.
TEST_F(DocumentFields, TextFieldsAnswerUnderTheirNameAndTheKeyName) {
  const char* names[] = {"Bezeichnung", "Keywort",       "Kommentar",          "Dateiname",
                         "Zeit",        "Überprüft von", "Texterkennungsdatei"};
  for (const char* name : names) {
    const QString field = QString::fromUtf8(name);
    ASSERT_TRUE(doc.SetFieldValue(field, QStringLiteral("Wert ") + field));
    EXPECT_EQ(doc.GetFieldValue(field), QStringLiteral("Wert ") + field);
    EXPECT_EQ(doc.GetFieldValue(QStringLiteral("Key ") + field), QStringLiteral("Wert ") + field);
  }
  // The date and the flag have no "Key " form; such a name reads as an empty text, just like an
  // unknown one.
  EXPECT_EQ(doc.GetFieldValue(QStringLiteral("Key Datum")), QString());
  EXPECT_EQ(doc.GetFieldValue(QStringLiteral("Key Löschen")), QString());
  // Names are matched with their case: "Bezeichnung" holds "Wert Bezeichnung" by now, yet
  // "bezeichnung" finds nothing.
  EXPECT_EQ(doc.GetFieldValue(QStringLiteral("bezeichnung")), QString());
  EXPECT_FALSE(doc.SetFieldValue(QStringLiteral("DataNoteId"), QStringLiteral("4")));
  EXPECT_FALSE(doc.SetFieldValue(QStringLiteral("Key Bezeichnung"), QStringLiteral("x")));
  // The number of the data note can be read but not set. No note was given to this entry, and "-"
  // stands for that.
  EXPECT_EQ(doc.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
}

// The setter accepts any of these texts and returns true, also for those that are no flag word;
// such a text just means FALSE. Reading gives "Ja" or "Nein" whatever word was written.
TEST_F(DocumentFields, FlagsTakeTheFlagWordsAndGiveJaOrNein) {
  const struct {
    const char* text;
    // The text is not trimmed, so " ja" is FALSE although "ja" is TRUE. A number counts by its
    // leading digits: "2" and "7 Tage" are TRUE, "-1" is FALSE.
    BOOL set;
  } cases[] = {{"ja", TRUE},      {" ja", FALSE},   {"2", TRUE}, {"-1", FALSE},
               {"NEIN", FALSE},   {"X", TRUE},      {"", FALSE}, {"wahr", TRUE},
               {"falsch", FALSE}, {"7 Tage", TRUE}, {"Y", TRUE}, {"no", FALSE}};
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    // The same entry runs through all rows, so a FALSE row after a TRUE one, such as " ja" after
    // "ja", also shows that the flag is cleared again.
    ASSERT_TRUE(doc.SetFieldValue(QStringLiteral("Löschen"), text));
    EXPECT_EQ(doc.GetLoeschen(), c.set) << c.text;
    EXPECT_EQ(doc.GetFieldValue(QStringLiteral("Löschen")),
              c.set ? QStringLiteral("Ja") : QStringLiteral("Nein"));
  }
  ASSERT_TRUE(doc.SetFieldValue(QStringLiteral("markiert"), QStringLiteral("J")));
  EXPECT_TRUE(doc.GetMarkiert());
}

// The area's texts: read with "," or ".", written with four decimals and
// the separator the options give.
TEST_F(DocumentFields, AreaTextTable) {
  // Reading stops where the number ends: "1,5 m²" gives 1.5, and "qm", with no number at the
  // front, gives 0.0. A separator other than "," shows a point, as ";" does with "12.0000".
  const struct {
    const char* input;
    const char* separator;
    double stored;
    const char* shown;
  } cases[] = {
      {"0,0624", ",", 0.0624, "0,0624"}, {"0,0624", ".", 0.0624, "0.0624"},
      {"0.075", ",", 0.075, "0,0750"},   {"1,5 m²", ",", 1.5, "1,5000"},
      {"qm", ",", 0.0, "0,0000"},        {"12", ";", 12.0, "12.0000"},
      {"-0,25", ",", -0.25, "-0,2500"},
  };
  for (const auto& c : cases) {
    // The option matters for the shown text, not for reading: "0,0624" is stored as 0.0624 under
    // "." too and then shown as "0.0624".
    g_Options.SetDezimaltrennzeichen(QString::fromUtf8(c.separator));
    ASSERT_TRUE(doc.SetFieldValue(QStringLiteral("Fläche"), QString::fromUtf8(c.input)));
    EXPECT_DOUBLE_EQ(doc.GetFlaeche(), c.stored) << c.input;
    EXPECT_EQ(doc.GetFieldValue(QStringLiteral("Fläche")), QString::fromUtf8(c.shown)) << c.input;
  }
}

// The dates' texts in both date orders; a text that is no date is kept as
// the invalid date it reads as.
TEST_F(DocumentFields, DateTextTable) {
  // An input without a year, "2412", takes the current one, so the expected date is built from
  // today.
  const COleDateTime today = TruncatedDate(GetCurrentDateTime());
  const struct {
    bool german;
    const char* input;
    COleDateTime expected;  // ignored where shown is "??.??.????"
    // Null where the text changes with the current year; such a row compares the date alone.
    const char* shown;
  } cases[] = {
      {true, "24.12.2025", COleDateTime(2025, 12, 24, 0, 0, 0), "24.12.2025"},
      {true, "2412", COleDateTime(today.GetYear(), 12, 24, 0, 0, 0), nullptr},
      {true, "010225", COleDateTime(2025, 2, 1, 0, 0, 0), "01.02.2025"},
      {false, "12/24/2025", COleDateTime(2025, 12, 24, 0, 0, 0), "12/24/2025"},
      {true, "31.02.2025", COleDateTime(), "??.??.????"},
      {true, "Ostern", COleDateTime(), "??.??.????"},
  };
  for (const auto& c : cases) {
    // The wording of string 10157 selects the order: "Datumsformat" reads and shows day first,
    // "Dateformat" month first, as in "12/24/2025".
    SetResString(10157, c.german ? QStringLiteral("Datumsformat") : QStringLiteral("Dateformat"));
    for (const QString& field : {QStringLiteral("Datum"), QStringLiteral("Scandatum")}) {
      // The setter returns true even for "Ostern" or "31.02.2025"; that the date is unusable shows
      // in its status, not in the return value.
      ASSERT_TRUE(doc.SetFieldValue(field, QString::fromUtf8(c.input)));
      const COleDateTime got =
          field == QLatin1String("Datum") ? doc.GetDatum() : doc.GetScandatum();
      // A null shown becomes "" here, which differs from the question marks, so the row with
      // "2412" still has its date compared.
      if (QLatin1String(c.shown ? c.shown : "") != QLatin1String("??.??.????")) {
        EXPECT_TRUE(SameDay(got, c.expected)) << c.input;
      } else {
        EXPECT_NE(got.GetStatus(), COleDateTime::valid) << c.input;
      }
      if (c.shown) {
        EXPECT_EQ(doc.GetFieldValue(field), QString::fromUtf8(c.shown)) << c.input;
      }
    }
  }
}

// The text is changed in place. A field name in brackets gives way to the field's value, at both
// places where [Fläche] stands. [Texterkennungsdatei] is known but empty and vanishes, while
// [Löschen], a flag, and the unknown name stay as written.
TEST_F(DocumentFields, PlaceholdersAreReplacedWhereverTheyStand) {
  doc.SetBezeichnung(QStringLiteral("Rechnung"));
  doc.SetKeywort(QStringLiteral("Miete"));
  // The time of day in the date does not reach the text: [Datum] gives "07.03.2025" alone.
  doc.SetDatum(COleDateTime(2025, 3, 7, 9, 30, 0));
  doc.SetScandatum(COleDateTime(2025, 3, 8, 0, 0, 0));
  doc.SetZeit(QStringLiteral("09:30:00"));
  doc.SetFlaeche(0.0624);
  doc.SetUeberprueftVon(QStringLiteral("Jörg"));
  g_Options.SetDezimaltrennzeichen(QStringLiteral(","));
  QString text = QStringLiteral(
      "[Bezeichnung] ([Keywort]) vom [Datum] [Zeit], gescannt [Scandatum], [Fläche] m², "
      "[Fläche] geprüft von [Überprüft von][Texterkennungsdatei] [Löschen] [unbekannt]");
  doc.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Rechnung (Miete) vom 07.03.2025 09:30:00, gescannt 08.03.2025, "
                                 "0,0624 m², 0,0624 geprüft von Jörg [Löschen] [unbekannt]"));
  QString plain = QStringLiteral("ohne Platzhalter");
  doc.ExpandPlaceholders(plain);
  EXPECT_EQ(plain, QStringLiteral("ohne Platzhalter"));
}

// --- Summaries ---------------------------------------------------------

// A document with every section, braces, a backslash and umlauts in its
// values.
void FillForSummary(CDokumentendatei& doc) {
  doc.SetBezeichnung(QStringLiteral("Plan {A} \\ Süd"));
  doc.SetKeywort(QStringLiteral("Bau;Süd"));
  // The line break becomes "\par " in the RTF summary and stays as it is in the plain one, and the
  // closing brace has to be escaped in RTF only.
  doc.SetKommentar(QStringLiteral("erste Zeile\r\nzweite}"));
  doc.SetDateiname(QStringLiteral("Bild0007.TIF"));
  // Without this flag both summaries leave out the date and time lines, even though the values are
  // set below.
  doc.SetDatumsangabe(TRUE);
  doc.SetDatum(COleDateTime(2025, 3, 7, 9, 30, 0));
  doc.SetZeit(QStringLiteral("09:30:00"));
  doc.SetScandatum(COleDateTime(2025, 3, 8, 0, 0, 0));
  doc.SetFlaeche(0.0624);
  // The plain summary names the person who checked only while this flag is set.
  doc.SetUeberprueft(TRUE);
  doc.SetUeberprueftVon(QStringLiteral("Jörg"));
  doc.SetTexterkennungBearbeitet(TRUE);
  doc.SetTexterkennungsdatei(QStringLiteral("/ocr/0001"));
}

// The whole text is compared, so blanks count too: a set flag is written "ja " with a blank before
// \par, an unset one "nein" without. Letters beyond ASCII appear as their Windows-1252 code, "ü"
// as \'fc, and braces and backslashes get a backslash in front. The heading "alte Versionen" is
// written even though its list is empty.
const char kGoldenRtf[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Times New "
    "Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408\\b\\f0\\fs28 Dokumentendatei\\b0\\fs20\\par "
    "{\\b Bezeichnung}:\\tab Plan \\{A\\} \\\\ S\\'fcd\\par "
    "Kommentar\\par \\pard\\li568\\tx3408 "
    "{\\b Keywort}:\\tab Bau;S\\'fcd\\par "
    "{\\b Kommentar}:\\tab erste Zeile\\par zweite\\}\\par "
    "\\pard\\li0 "
    "Eigenschaften\\par \\pard\\li568\\tx3408 "
    "{\\b Dateiname}:\\tab Bild0007.TIF\\par "
    "{\\b Datumsangabe}:\\tab ja \\par "
    "{\\b Datum}:\\tab 07.03.2025\\par "
    "{\\b Zeit}:\\tab 09:30:00\\par "
    "{\\b markiert}:\\tab nein\\par "
    "{\\b Scandatum}:\\tab 08.03.2025\\par "
    "{\\b nicht automatisch indizieren}:\\tab nein\\par "
    "{\\b Fl\\'e4che}:\\tab 0,0624\\par "
    "\\pard\\li0 "
    "alte Versionen\\par \\pard\\li568\\tx3408 \\pard\\li0 "
    "Pr\\'fcfung\\par \\pard\\li568\\tx3408 "
    "{\\b noch mal \\'fcberpr\\'fcfen}:\\tab nein\\par "
    "{\\b \\'fcberpr\\'fcft}:\\tab ja \\par "
    "{\\b \\'dcberpr\\'fcft von}:\\tab J\\'f6rg\\par "
    "{\\b L\\'f6schen}:\\tab nein\\par "
    "{\\b ist automatisch indiziert worden}:\\tab nein\\par "
    "{\\b wurde mit Texterkennung bearbeitet}:\\tab ja \\par "
    "{\\b Texterkennungsdatei}:\\tab /ocr/0001\\par "
    "\\pard\\li0 "
    "Dokumentendatei\\par \\pard\\li568\\tx3408 "
    "Seite 2\\par "
    "\\pard\\li0 "
    "\\par}";

TEST_F(DocumentFields, GoldenRtfSummaryEscapesTheValues) {
  g_Options.SetDezimaltrennzeichen(QStringLiteral("."));  // the summaries use "," anyway
  FillForSummary(doc);
  auto* page = new CDokumentendatei;
  page->SetBezeichnung(QStringLiteral("Seite 2"));
  // The sequel page produces the last section, the heading "Dokumentendatei" with the line "Seite
  // 2"; without such a page the section is missing.
  page->AddChild(doc.ListRef(CDokumentendatei::kFolgeseiten), &doc, FALSE);
  EXPECT_EQ(DocumentRtfSummary(doc), QString::fromLatin1(kGoldenRtf));
}

TEST_F(DocumentFields, RtfSummaryWithoutDateOrListsEndsWithTheCheckSection) {
  doc.SetBezeichnung(QStringLiteral("X"));
  // The date is set on purpose: its line is missing because Datumsangabe is off, not because there
  // is no date.
  doc.SetDatum(COleDateTime(2025, 3, 7, 0, 0, 0));
  const QString rtf = DocumentRtfSummary(doc);
  EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b Datumsangabe}:\\tab nein\\par ")));
  EXPECT_FALSE(rtf.contains(QStringLiteral("{\\b Datum}")));
  EXPECT_FALSE(rtf.contains(QStringLiteral("{\\b Zeit}")));
  EXPECT_TRUE(rtf.contains(
      QStringLiteral("alte Versionen\\par \\pard\\li568\\tx3408 \\pard\\li0 Pr\\'fcfung")));
  // With no recognition file and no sequel pages, neither that line nor the last section follows,
  // so the closing codes come directly after the recognition flag.
  EXPECT_TRUE(rtf.endsWith(QStringLiteral(
      "{\\b wurde mit Texterkennung bearbeitet}:\\tab nein\\par \\pard\\li0 \\par}")));
  EXPECT_FALSE(rtf.contains(QStringLiteral("Wiedervorlage")));
  // Nothing but ASCII: the text is its own Windows-1252 form.
  for (QChar c : rtf) EXPECT_LT(c.unicode(), 0x80);
}

// Here flags, scan date and area follow the colon after a blank, the other values after a tab.
// Lines end in "\r\n", and nothing is escaped, so braces, backslash and umlauts stand as entered.
TEST_F(DocumentFields, GoldenPlainTextSummary) {
  FillForSummary(doc);
  EXPECT_EQ(DocumentPlainSummary(doc), QStringLiteral("Bezeichnung:\tPlan {A} \\ Süd\r\n"
                                                      "Keywort:\tBau;Süd\r\n"
                                                      "Kommentar:\terste Zeile\r\nzweite}\r\n"
                                                      "Dateiname:\tBild0007.TIF\r\n"
                                                      "Datumsangabe: ja\r\n"
                                                      "Datum:\t07.03.2025\r\n"
                                                      "Zeit:\t09:30:00\r\n"
                                                      "markiert: nein\r\n"
                                                      "Scandatum: 08.03.2025\r\n"
                                                      "nicht automatisch indizieren: nein\r\n"
                                                      "Fläche: 0,0624\r\n"
                                                      "noch mal überprüfen: nein\r\n"
                                                      "überprüft: ja\r\n"
                                                      "Überprüft von:\tJörg\r\n"
                                                      "Löschen: nein\r\n"
                                                      "ist automatisch indiziert worden: nein\r\n"
                                                      "wurde mit Texterkennung bearbeitet: ja\r\n"
                                                      "Texterkennungsdatei:\t/ocr/0001\r\n"));
  // The values themselves stay in the entry; turning the two flags off is enough to hide them.
  doc.SetDatumsangabe(FALSE);
  doc.SetUeberprueft(FALSE);
  const QString plain = DocumentPlainSummary(doc);
  // The expected texts join the lines on either side of the gap, which shows that date and time,
  // and below it the checker's name, are gone.
  EXPECT_TRUE(plain.contains(QStringLiteral("Datumsangabe: nein\r\nmarkiert: nein\r\n")));
  EXPECT_TRUE(plain.contains(QStringLiteral("überprüft: nein\r\nLöschen")));
}

// One data object offers the entry in three forms: the record under the class's own format, from
// which an equal entry can be built, and the two summaries for other programs.
TEST_F(DocumentFields, DataSourceCarriesRecordRtfAndText) {
  FillForSummary(doc);
  std::unique_ptr<CEntryMimeData> data = doc.CreateDataSource();
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->HasFormat(CDokumentendatei::Info().GetMimeType()));
  // The RTF text holds nothing but ASCII because other letters are escaped, so toLatin1 loses
  // nothing; the plain text has real umlauts and travels as UTF-8.
  EXPECT_EQ(data->GetData(kRtfMimeType), DocumentRtfSummary(doc).toLatin1());
  EXPECT_EQ(QString::fromUtf8(data->GetData(kPlainTextMimeType)), DocumentPlainSummary(doc));
  std::unique_ptr<CDokumentendatei> back(CDokumentendatei::FromDataObject(*data));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetBezeichnung(), doc.GetBezeichnung());
}

// --- XML form ------------------------------------------------------------

QString XmlOf(CDokumentendatei& doc) {
  TiXmlDocument xml;
  doc.WriteXml(&xml, QStringLiteral("Dokumentendatei"));
  TiXmlPrinter printer;
  // Stream printing leaves out indentation and line breaks, so the tests can look for exact pieces
  // of the text.
  printer.SetStreamPrinting();
  xml.Accept(&printer);
  return QString::fromUtf8(printer.CStr());
}

TEST_F(DocumentFields, XmlOfANewEntry) {
  // The element's iID is the id of the data note, as the round trip below shows with 42.
  doc.SetDataNote(new CDataNote);
  const QString xml = XmlOf(doc);
  EXPECT_TRUE(xml.startsWith(QStringLiteral("<Dokumentendatei TypeOf=\"Dokumentendatei\" iID=\"")))
      << qPrintable(xml);
  // A new entry has no scan date, and the date standing for that is written out rather than left
  // away.
  EXPECT_TRUE(xml.contains(QStringLiteral(" Scandatum=\"01.01.1900\"")));
  EXPECT_TRUE(xml.contains(QStringLiteral(" Datum=\"") + FormatDate(doc.GetDatum()) + "\""));
  // Flags that are off, an empty time and an area that was not set produce neither attribute nor
  // element.
  EXPECT_FALSE(xml.contains(QStringLiteral("Datumsangabe")));
  EXPECT_FALSE(xml.contains(QStringLiteral("<Zeit>")));
  EXPECT_FALSE(xml.contains(QStringLiteral("Flache")));
  EXPECT_FALSE(xml.contains(QStringLiteral("markiert")));
}

// Writes a filled entry, adds elements that must be passed over, and reads the result into an
// empty entry. ReadXml still succeeds, and the unsuitable elements leave no trace.
TEST_F(DocumentFields, XmlRoundTripSkipsAnUnknownTypeOf) {
  g_Options.SetDezimaltrennzeichen(QStringLiteral(","));
  FillForSummary(doc);
  doc.SetLoeschen(TRUE);
  // Set so that the check below means something: the mark does not survive the round trip, while
  // Löschen does.
  doc.SetMarkiert(TRUE);
  // The characters "<", "&" and ">" have to be escaped in XML and must come back unchanged.
  doc.SetDateiname(QStringLiteral("<a & b>.tif"));
  doc.SetDataNote(new CDataNote);
  doc.GetDataNote()->SetId(42);
  auto* page = new CDokumentendatei;
  page->SetBezeichnung(QStringLiteral("Seite 2"));
  page->AddChild(doc.ListRef(CDokumentendatei::kFolgeseiten), &doc, FALSE);

  TiXmlDocument xml;
  doc.WriteXml(&xml, QStringLiteral("Dokumentendatei"));
  TiXmlElement* element = xml.FirstChildElement("Dokumentendatei");
  ASSERT_TRUE(element);
  // XML names drop the umlaut dots, "Loschen" and "Flache", and a set flag is written as "Y".
  EXPECT_STREQ(element->Attribute("Loschen"), "Y");
  EXPECT_STREQ(element->Attribute("iID"), "42");
  EXPECT_STREQ(element->FirstChildElement("Flache")->GetText(), "0,0624");
  // Beside the sequel page: an element of a class nobody knows, one that
  // names another class than its list takes, and a follow-up of a class
  // this program part does not have.
  TiXmlElement unknown("Dokumentendatei");
  unknown.SetAttribute("TypeOf", "Unbekannt");
  // TinyXML inserts a copy, so the local elements stay independent of the tree.
  element->InsertEndChild(unknown);
  TiXmlElement wrong("Dokumentendatei");
  wrong.SetAttribute("TypeOf", "Projekt");
  element->InsertEndChild(wrong);
  TiXmlElement followUp("Wiedervorlage");
  followUp.SetAttribute("TypeOf", "Unbekannt");
  element->InsertEndChild(followUp);

  CDokumentendatei back;
  ASSERT_TRUE(back.ReadXml(element));
  EXPECT_EQ(back.GetBezeichnung(), doc.GetBezeichnung());
  EXPECT_EQ(back.GetKommentar(), doc.GetKommentar());
  EXPECT_EQ(back.GetDateiname(), QStringLiteral("<a & b>.tif"));
  EXPECT_EQ(back.GetZeit(), QStringLiteral("09:30:00"));
  EXPECT_TRUE(SameDay(back.GetDatum(), doc.GetDatum()));
  EXPECT_TRUE(SameDay(back.GetScandatum(), doc.GetScandatum()));
  EXPECT_DOUBLE_EQ(back.GetFlaeche(), 0.0624);
  EXPECT_TRUE(back.GetDatumsangabe());
  EXPECT_TRUE(back.GetUeberprueft());
  EXPECT_TRUE(back.GetLoeschen());
  EXPECT_FALSE(back.GetMarkiert());
  EXPECT_FALSE(back.GetNochMalUeberpruefen());
  EXPECT_EQ(back.GetUeberprueftVon(), QStringLiteral("Jörg"));
  EXPECT_EQ(back.GetTexterkennungsdatei(), QStringLiteral("/ocr/0001"));
  ASSERT_TRUE(back.GetDataNote());
  // No note was given to this entry beforehand; reading creates one and gives it the id from iID.
  EXPECT_EQ(back.GetDataNote()->GetId(), 42);
  ASSERT_TRUE(back.GetFolgeseiten());
  // Three "Dokumentendatei" elements lie in the XML, but the unknown and the wrong class are
  // skipped, which leaves the one real page.
  ASSERT_EQ(back.GetFolgeseiten()->GetSize(), 1);
  EXPECT_EQ(static_cast<CDokumentendatei*>(back.GetFolgeseiten()->GetAt(0))->GetBezeichnung(),
            QStringLiteral("Seite 2"));
  // Whether the list was never made or made and left empty does not matter, as long as the unknown
  // follow-up is not in it.
  EXPECT_TRUE(back.GetWiedervorlage() == nullptr || back.GetWiedervorlage()->IsEmpty());

  // Read again: the pages are appended once more.
  ASSERT_TRUE(back.ReadXml(element));
  EXPECT_EQ(back.GetFolgeseiten()->GetSize(), 2);
}

TEST_F(DocumentFields, XmlReadingDefaults) {
  TiXmlElement element("Dokumentendatei");
  // The flag is read with its case: the lower-case "y" does not count, unlike the "Y" that writing
  // produces.
  element.SetAttribute("Datumsangabe", "y");
  // A text that is no date must not leave an invalid date behind; the status checked below is
  // valid.
  element.SetAttribute("Datum", "kein Datum");
  element.SetAttribute("Scandatum", "");
  // The element has no such value, and reading empties the old one instead of keeping it. An entry
  // read again therefore holds no leftovers in its plain fields, whereas its lists grow.
  doc.SetBezeichnung(QStringLiteral("alt"));
  ASSERT_TRUE(doc.ReadXml(&element));
  EXPECT_FALSE(doc.GetDatumsangabe());
  EXPECT_EQ(doc.GetBezeichnung(), QString());
  EXPECT_EQ(doc.GetScandatum(), CDokumentendatei::NoScanDate());
  EXPECT_EQ(doc.GetDatum().GetStatus(), COleDateTime::valid);
  EXPECT_EQ(doc.GetFlaeche(), 0.0);
  EXPECT_FALSE(doc.ReadXml(nullptr));
}

}  // namespace
