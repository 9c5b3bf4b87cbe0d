// The follow-up entry: its record (golden bytes written by hand, unknown
// versions refused also inside a document file), fields by name and
// placeholders, the RTF and plain-text renderings, the XML form with the due
// time kept, the calendar rows, the due date from the calendar, and copy,
// paste and delete within a document file.
#include "mero/indexing/follow_up.h"

#include "mero/documents/record_bytes_test_support.h"
#include "mero/framework/data_note.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/hint.h"
#include "mero/framework/pane_requests.h"
#include "mero/framework/stored_version.h"
#include "mero/indexing/follow_up_test_support.h"
#include "mero/indexing/indexing_classes.h"
#include "mero/services/date_utils.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <memory>

namespace {

constexpr double kFollowUpStamp = 45292.5;  // 1 January 2024, 12:00
const QString kFile = QStringLiteral("/daten/Ordner.inf");

COleDateTime Day(int year, int month, int day, int hour = 0, int minute = 0) {
  return COleDateTime(year, month, day, hour, minute, 0);
}

// Runs the loading half of Serialize on the given bytes. Nothing is caught here, so a
// CArchiveException reaches the caller, which the version tests rely on.
void Load(CTreeEntry& entry, const QByteArray& bytes, const QString& fileName = kFile) {
  CArchive ar = CArchive::ForLoading(bytes, fileName);
  entry.Serialize(ar);
}

QByteArray Store(CTreeEntry& entry, const QString& fileName = kFile) {
  CArchive ar = CArchive::ForStoring(fileName);
  entry.Serialize(ar);
  // The archive is closed before its bytes are taken, so that nothing written by Serialize is
  // still pending in it.
  ar.Close();
  return ar.TakeData();
}

// The record of version 1, field by field: version, data note, designation,
// due date, due time, remark, done flag, done date, done time, comment.
QByteArray RecordOfVersion1(int version = 1) {
  // Only the leading integer follows the parameter; the rest stays a valid version 1 record. When
  // a test passes 2 or 0 and the load throws, the version number alone is the cause.
  CRecordBytes b;
  b.Int(version).Note(7, kFollowUpStamp, QStringLiteral("Wiedervorlage"));
  b.Text(QStringLiteral("Zahnarzt"));
  // The date's time of day (09:00) differs from the due time text below it (09:30), so a reader
  // that derived one from the other would fail the comparison.
  b.Date(45446.375);  // 3 June 2024, 09:00
  b.Text(QStringLiteral("09:30"));
  b.Text(QStringLiteral("Brücke prüfen"));
  b.Int(1);
  b.Date(45447.5);  // 4 June 2024, 12:00
  b.Text(QStringLiteral("12:00"));
  b.Text(QStringLiteral("erledigt"));
  return b.Bytes();
}

// A data note for an entry outside any document (which would number it).
void GiveNote(CTreeEntry& entry, int id) {
  // The note is made with new and not deleted here; after SetDataNote the entry holds the only
  // pointer to it.
  auto* note = new CDataNote;
  note->SetId(id);
  entry.SetDataNote(note);
}

// A follow-up with every field set, outside any tree.
void Fill(CWiedervorlage& f, bool done) {
  // The done date, time and comment are set even when done is false. That lets the rendering tests
  // show that an open follow-up leaves them out because of the flag, not because they are empty.
  f.SetBezeichnung(QStringLiteral("Zahnarzt"));
  f.SetDatum(Day(2024, 6, 3, 14, 30));
  f.SetZeit(QStringLiteral("14:30"));
  // The umlaut and the braces are chosen for the RTF test: there ü must become \'fc and the braces
  // \{ and \}, while plain text, XML and fields by name keep them as they are.
  f.SetBemerkung(QStringLiteral("Brücke {prüfen}"));
  f.SetErledigt(done ? TRUE : FALSE);
  // The done date says 12:00 and the done time 12:05, so a test can tell which of the two a
  // rendering used.
  f.SetDatumErledigt(Day(2024, 6, 4, 12, 0));
  f.SetZeitErledigt(QStringLiteral("12:05"));
  f.SetKommentarErledigt(QStringLiteral("neuer Termin"));
}

class FollowUpEnv : public ::testing::Environment {
 public:
  // GoogleTest runs this once before the first test. Loading a document file finds the follow-up's
  // class by the name in the archive, so the classes must be registered by then.
  void SetUp() override { RegisterIndexingClasses(); }
};
// The variable exists so that the call runs during static initialisation, before the tests start.
// GoogleTest takes ownership of the environment and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new FollowUpEnv);

TEST(FollowUp, NewAndClearedFollowUpsAreDueNow) {
  // The constructor reads the clock, so the exact date is unknown. Two readings around it bound
  // the result instead.
  const COleDateTime before = COleDateTime::GetCurrentTime();
  CWiedervorlage f;
  const COleDateTime after = COleDateTime::GetCurrentTime();
  for (const COleDateTime& date : {f.GetDatum(), f.GetDatumErledigt()}) {
    // Dates count in days, so the tolerance of 1e-9 is about 0.09 milliseconds: enough for
    // rounding, too little to hide a wrong time.
    EXPECT_GE(date.m_dt, before.m_dt - 1e-9);
    EXPECT_LE(date.m_dt, after.m_dt + 1e-9);
  }
  // The time of day as the locale writes it (hours, minutes and seconds).
  EXPECT_FALSE(ReformatDate(f.GetZeit(), QStringLiteral("%H:%M")).isEmpty());
  // Eight characters are hours, minutes and seconds with separators, as in 14:30:00.
  EXPECT_EQ(f.GetZeit().size(), 8);
  EXPECT_FALSE(f.GetErledigt());
  EXPECT_EQ(f.GetWriteVersion(), 1);
  EXPECT_EQ(f.GetTypeName(), QStringLiteral("Wiedervorlage"));
  EXPECT_EQ(f.GetImageFileName(), QStringLiteral("Wiedervorlage.jpg"));
  EXPECT_EQ(f.GetHtmlFormName(), QStringLiteral("FormCWiedervorlage.htm"));
  ASSERT_NE(f.GetFormViewClass(), nullptr);
  EXPECT_STREQ(f.GetFormViewClass()->m_lpszClassName, "CWiedervorlage_Dialog");
  EXPECT_FALSE(f.HasChildren());
  EXPECT_EQ(f.GetChildList(QStringLiteral("Wiedervorlage")), nullptr);

  // Fill and Load leave no field at its default and add a data note, so the checks after
  // ClearFields show a real reset and not the state of a new object.
  Fill(f, true);
  Load(f, RecordOfVersion1());
  ASSERT_NE(f.GetDataNote(), nullptr);
  f.ClearFields();
  EXPECT_EQ(f.GetDataNote(), nullptr);
  EXPECT_TRUE(f.GetBezeichnung().isEmpty());
  EXPECT_FALSE(f.GetErledigt());
  // The lower bound is enough here: the loaded record's dates lie in June 2024, so a date left
  // over from it falls before the start of the test.
  EXPECT_GE(f.GetDatum().m_dt, before.m_dt - 1e-9);
  EXPECT_GE(f.GetDatumErledigt().m_dt, before.m_dt - 1e-9);
  EXPECT_EQ(f.GetZeitErledigt().size(), 8);
}

TEST(FollowUp, TheRecordOfVersion1ReadsAndWritesItsFieldsInOrder) {
  CWiedervorlage f;
  Load(f, RecordOfVersion1());
  ASSERT_NE(f.GetDataNote(), nullptr);
  EXPECT_EQ(f.GetDataNote()->GetId(), 7);
  EXPECT_EQ(f.GetBezeichnung(), QStringLiteral("Zahnarzt"));
  EXPECT_DOUBLE_EQ(f.GetDatum().m_dt, 45446.375);
  EXPECT_EQ(f.GetZeit(), QStringLiteral("09:30"));
  EXPECT_EQ(f.GetBemerkung(), QStringLiteral("Brücke prüfen"));
  EXPECT_TRUE(f.GetErledigt());
  EXPECT_DOUBLE_EQ(f.GetDatumErledigt().m_dt, 45447.5);
  EXPECT_EQ(f.GetZeitErledigt(), QStringLiteral("12:00"));
  EXPECT_EQ(f.GetKommentarErledigt(), QStringLiteral("erledigt"));
  // Storing must give back the handwritten bytes exactly. Both sides are compared as spaced hex so
  // that a failure shows which byte differs.
  EXPECT_EQ(Store(f).toHex(' '), RecordOfVersion1().toHex(' '));
  // The same record whether or not the version was kept.
  NOUPDATE = TRUE;
  CWiedervorlage kept;
  Load(kept, RecordOfVersion1());
  EXPECT_EQ(kept.GetWriteVersion(), 1);
  EXPECT_EQ(Store(kept).toHex(' '), RecordOfVersion1().toHex(' '));
  // NOUPDATE is global and outlives the test, so it is put back for the tests that follow. The
  // checks since it was set are EXPECTs, which do not leave the function; an ASSERT there could
  // skip this line.
  NOUPDATE = FALSE;
}

// A record of another version cannot be read on (nothing says how long it
// is): the archive's exception, before anything is taken for a field.
TEST(FollowUp, RefusesAnUnknownVersion) {
  // 0 and 2 are the direct neighbours of the known version, -1 checks the sign, and 70000 does not
  // fit into 16 bits.
  for (int version : {0, 2, -1, 70000}) {
    SCOPED_TRACE(version);
    CWiedervorlage f;
    f.SetBezeichnung(QStringLiteral("bleibt"));
    EXPECT_THROW(Load(f, RecordOfVersion1(version)), CArchiveException);
    // Neither is the clipboard's follow-up made from it.
    CEntryMimeData data;
    data.SetData(CWiedervorlage::Info().GetMimeType(), RecordOfVersion1(version));
    // The clipboard path reports the same bad record as a null pointer; the exception does not
    // reach the caller.
    EXPECT_EQ(CWiedervorlage::FromDataObject(data), nullptr);
  }
  // An entry never writes a version it does not know.
  CWiedervorlage f;
  f.SetWriteVersion(2);
  EXPECT_THROW(Store(f), CArchiveException);
}

// Inside a document file's follow-ups, such a record fails the whole load
// instead of being misread.
TEST(FollowUp, AnUnknownVersionFailsTheDocumentFilesLoad) {
  CDokumentendatei document;
  document.SetBezeichnung(QStringLiteral("Rechnung"));
  auto* followUp = new CWiedervorlage;
  followUp->SetBezeichnung(QStringLiteral("Mahnung"));
  followUp->AddChild(document.ListRef(CDokumentendatei::kWiedervorlage), &document, FALSE);
  QByteArray bytes = Store(document);
  {
    // The untouched bytes are loaded first. Only because this succeeds can the exception at the
    // end be put down to the changed version.
    CDokumentendatei read;
    Load(read, bytes);
    ASSERT_NE(read.GetWiedervorlage(), nullptr);
    ASSERT_EQ(read.GetWiedervorlage()->GetSize(), 1);
    EXPECT_EQ(static_cast<CWiedervorlage*>(read.GetWiedervorlage()->GetAt(0))->GetBezeichnung(),
              QStringLiteral("Mahnung"));
  }
  // The follow-up's version follows its class tag (0xFFFF, schema 1, the
  // name's length and the name).
  const QByteArray tag = CRecordBytes().Object("CWiedervorlage", 1).Bytes();
  // The tag is searched for, not computed, because the document's own fields come before it and
  // their length may change. With MFC's two-byte numbers it is 20 bytes long: 2 for the marker, 2
  // for the schema, 2 for the length and 14 for the name.
  const qsizetype at = bytes.indexOf(tag);
  // indexOf gives -1 when the tag is absent, and 0 would put it at the very start, where the
  // document's own record begins.
  ASSERT_GT(at, 0);
  // Confirms that the four bytes after the tag are the version 1 before they are overwritten;
  // otherwise the test might damage some other field and still see an exception.
  ASSERT_EQ(bytes.mid(at + tag.size(), 4), CRecordBytes().Int(1).Bytes());
  // Four bytes replace four, so everything behind them keeps its position and the version is the
  // only difference.
  bytes.replace(at + tag.size(), 4, CRecordBytes().Int(2).Bytes());
  CDokumentendatei read;
  EXPECT_THROW(Load(read, bytes), CArchiveException);
}

TEST(FollowUp, FieldsByName) {
  CWiedervorlage f;
  Fill(f, false);
  // The expected values fix the naming rules: the prefix "Key " works for the text fields but
  // gives nothing for Datum and erledigt, case matters ("bezeichnung" finds nothing), an unknown
  // name gives an empty string, and DataNoteId without a note is "-".
  const struct {
    const char* name;
    const char* value;
  } kReads[] = {
      {"Termin", "03.06.2024 14:30"},
      {"Bezeichnung", "Zahnarzt"},
      {"Key Bezeichnung", "Zahnarzt"},
      {"Datum", "03.06.2024"},
      {"Key Datum", ""},
      {"Zeit", "14:30"},
      {"Key Zeit", "14:30"},
      {"Bemerkung", "Brücke {prüfen}"},
      {"Key Bemerkung", "Brücke {prüfen}"},
      {"erledigt", "Nein"},
      {"Key erledigt", ""},
      {"Datum erledigt", "04.06.2024"},
      {"Zeit erledigt", "12:05"},
      {"Key Zeit erledigt", "12:05"},
      {"Kommentar erledigt", "neuer Termin"},
      {"Key Kommentar erledigt", "neuer Termin"},
      {"DataNoteId", "-"},
      {"bezeichnung", ""},
      {"Unbekannt", ""},
  };
  for (const auto& r : kReads)
    EXPECT_EQ(f.GetFieldValue(QString::fromUtf8(r.name)), QString::fromUtf8(r.value)) << r.name;

  // Writing: the plain names only; "Termin" is read-only.
  for (const char* name : {"Termin", "Key Bezeichnung", "Key Zeit", "DataNoteId", "Unbekannt"})
    EXPECT_FALSE(f.SetFieldValue(QString::fromUtf8(name), QStringLiteral("x"))) << name;
  // The refused writes, "Key Bezeichnung" among them, must have left the value alone.
  EXPECT_EQ(f.GetBezeichnung(), QStringLiteral("Zahnarzt"));
  EXPECT_TRUE(f.SetFieldValue(QStringLiteral("Bezeichnung"), QStringLiteral("Kontrolle")));
  // The due time is free text: a word that is no time is accepted and kept as written.
  EXPECT_TRUE(f.SetFieldValue(QStringLiteral("Zeit"), QStringLiteral("abends")));
  EXPECT_EQ(f.GetZeit(), QStringLiteral("abends"));
  EXPECT_TRUE(f.SetFieldValue(QStringLiteral("Datum"), QStringLiteral("07.08.2024")));
  // A date written without a time means midnight; the 14:30 that Fill put into the date is gone.
  EXPECT_EQ(f.GetDatum(), Day(2024, 8, 7));
  EXPECT_TRUE(f.SetFieldValue(QStringLiteral("Datum erledigt"), QStringLiteral("09.08.2024")));
  EXPECT_EQ(f.GetDatumErledigt(), Day(2024, 8, 9));

  // The done flag by the boolean text rule.
  const struct {
    const char* text;
    bool done;
  } kFlags[] = {{"ja", true},      {"2", true},    {"abc", false}, {"JA", true},
                {"nein", false},   {"", false},    {"x", true},    {"0", false},
                {"falsch", false}, {"wahr", true}, {"-3", false}};
  // The same object is used throughout, so the order matters: "abc" follows two true values and
  // must switch the flag off, and "JA" must switch it on again. Text that is not understood counts
  // as no and is still accepted, since SetFieldValue returns true for each case. Numbers go by
  // sign: "2" is yes, "0" and "-3" are no.
  for (const auto& c : kFlags) {
    EXPECT_TRUE(f.SetFieldValue(QStringLiteral("erledigt"), QString::fromUtf8(c.text)));
    EXPECT_EQ(f.GetErledigt() != FALSE, c.done) << c.text;
    EXPECT_EQ(f.GetFieldValue(QStringLiteral("erledigt")),
              c.done ? QStringLiteral("Ja") : QStringLiteral("Nein"));
  }
  // With a note attached, the field that read "-" above now gives the note's id.
  GiveNote(f, 41);
  EXPECT_EQ(f.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("41"));
}

TEST(FollowUp, Placeholders) {
  CWiedervorlage f;
  Fill(f, true);
  // [Termin] stands at both ends to show that each occurrence is replaced. [erledigt] must stay in
  // the text unchanged, although GetFieldValue knows a field of that name.
  QString text = QStringLiteral(
      "[Termin]|[Bezeichnung]|[Datum]|[Zeit]|[Bemerkung]|[Datum erledigt]|[Zeit erledigt]|"
      "[Kommentar erledigt]|[erledigt]|[Termin]");
  f.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("03.06.2024 14:30|Zahnarzt|03.06.2024|14:30|Brücke {prüfen}|"
                                 "04.06.2024|12:05|neuer Termin|[erledigt]|03.06.2024 14:30"));
}

TEST(FollowUp, RtfAndPlainTextOfAnOpenAndADoneFollowUp) {
  // The part that open and done follow-ups share, up to the line with the flag. RTF font sizes are
  // half points, so \fs28 is the 14 point heading and \fs20 the 10 point text; \li568 indents by
  // about one centimetre. Special characters appear escaped: ü is byte FC in code page 1252, hence
  // \'fc.
  const QString head = QStringLiteral(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0"
      " Times New Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408"
      "\\b\\f0\\fs28 Wiedervorlage\\b0\\fs20\\par "
      "{\\b Bezeichnung}:\\tab Zahnarzt\\par "
      "{\\b Datum}:\\tab 03.06.2024\\par "
      "{\\b Zeit}:\\tab 14:30\\par "
      "Bemerkung\\par \\pard\\li568\\tx3408 "
      "{\\b Bemerkung}:\\tab Br\\'fccke \\{pr\\'fcfen\\}\\par "
      "\\pard\\li0 "
      "erledigt\\par \\pard\\li568\\tx3408 ");
  CWiedervorlage f;
  Fill(f, false);
  EXPECT_EQ(f.GetRtfText(), head + QStringLiteral("{\\b erledigt}:\\tab nein\\par "
                                                  "\\pard\\li0 \\par}"));
  // Plain text ends its lines with CR LF and escapes nothing. The flag is set off by a space where
  // the other fields use a tab.
  EXPECT_EQ(f.GetPlainText(), QStringLiteral("Bezeichnung:\tZahnarzt\r\n"
                                             "Datum:\t03.06.2024\r\n"
                                             "Zeit:\t14:30\r\n"
                                             "Bemerkung:\tBrücke {prüfen}\r\n"
                                             "erledigt: nein\r\n"));
  f.SetErledigt(TRUE);
  // Only the flag has changed since the first rendering. The three done fields, filled all along,
  // now appear between the flag and the closing of the indented block.
  EXPECT_EQ(f.GetRtfText(),
            head + QStringLiteral("{\\b erledigt}:\\tab ja \\par "
                                  "{\\b Datum erledigt}:\\tab 04.06.2024\\par "
                                  "{\\b Zeit erledigt}:\\tab 12:05\\par "
                                  "{\\b Kommentar erledigt}:\\tab neuer Termin\\par "
                                  "\\pard\\li0 \\par}"));
  EXPECT_EQ(f.GetPlainText(), QStringLiteral("Bezeichnung:\tZahnarzt\r\n"
                                             "Datum:\t03.06.2024\r\n"
                                             "Zeit:\t14:30\r\n"
                                             "Bemerkung:\tBrücke {prüfen}\r\n"
                                             "erledigt: ja\r\n"
                                             "Datum erledigt:\t04.06.2024\r\n"
                                             "Zeit erledigt:\t12:05\r\n"
                                             "Kommentar erledigt:\tneuer Termin\r\n"));
  // The clipboard carries the record and both texts.
  GiveNote(f, 42);
  // The note was attached before this call because the id has to come back from the clipboard
  // record further down.
  std::unique_ptr<CEntryMimeData> data = f.CreateDataSource();
  ASSERT_NE(data, nullptr);
  // The RTF holds nothing beyond ASCII, since other characters are escaped, so toLatin1 loses
  // nothing. The plain text has a real ü and travels as UTF-8.
  EXPECT_EQ(data->GetData(kRtfMimeType), f.GetRtfText().toLatin1());
  EXPECT_EQ(QString::fromUtf8(data->GetData(kPlainTextMimeType)), f.GetPlainText());
  // FromDataObject hands over a new entry that the caller must delete, hence the unique_ptr.
  std::unique_ptr<CWiedervorlage> read(CWiedervorlage::FromDataObject(*data));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetBemerkung(), f.GetBemerkung());
  EXPECT_EQ(read->GetDatum(), f.GetDatum());
  ASSERT_NE(read->GetDataNote(), nullptr);
  EXPECT_EQ(read->GetDataNote()->GetId(), f.GetDataNote()->GetId());
}

// The returned element belongs to the given document, so the caller has to keep that document
// alive while using it.
const TiXmlElement* WriteElement(CWiedervorlage& f, TiXmlDocument& xml) {
  EXPECT_TRUE(f.WriteXml(&xml, QStringLiteral("Wiedervorlage")));
  return xml.FirstChildElement("Wiedervorlage");
}

QString Attr(const TiXmlElement* e, const char* name) {
  const char* a = e->Attribute(name);
  return a ? QString::fromUtf8(a) : QStringLiteral("<none>");
}

QString Child(const TiXmlElement* e, const char* name) {
  const TiXmlElement* c = e->FirstChildElement(name);
  if (!c) return QStringLiteral("<none>");
  return QString::fromUtf8(c->GetText() ? c->GetText() : "");
}

// The due date goes out with its time of day and the due time always,
// also when it reads as the current time.
TEST(FollowUp, XmlKeepsTheDueDateTimeAndTheDueTime) {
  CWiedervorlage f;
  Fill(f, true);
  // The current time is the value under test here, so the checks below compare with what the entry
  // holds and not with a literal. A clock that moves on before the writing does no harm.
  f.SetZeit(GetCurrentTimeText());
  f.SetZeitErledigt(GetCurrentTimeText());
  GiveNote(f, 43);
  TiXmlDocument xml;
  const TiXmlElement* e = WriteElement(f, xml);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Attr(e, "TypeOf"), QStringLiteral("Wiedervorlage"));
  EXPECT_EQ(Attr(e, "iID"), QString::number(f.GetDataNote()->GetId()));
  // The date attribute carries seconds too, and the 14:30 comes from the date itself: the due time
  // now holds the current time.
  EXPECT_EQ(Attr(e, "Datum"), QStringLiteral("03.06.2024 14:30:00"));
  EXPECT_EQ(Attr(e, "erledigt"), QStringLiteral("Y"));
  EXPECT_EQ(Attr(e, "Datum_erledigt"), QStringLiteral("04.06.2024 12:00:00"));
  EXPECT_EQ(Child(e, "Bezeichnung"), QStringLiteral("Zahnarzt"));
  EXPECT_EQ(Child(e, "Zeit"), f.GetZeit());
  EXPECT_EQ(Child(e, "Zeit_erledigt"), f.GetZeitErledigt());
  EXPECT_EQ(Child(e, "Kommentar_erledigt"), QStringLiteral("neuer Termin"));

  CWiedervorlage read;
  ASSERT_TRUE(read.ReadXml(e));
  EXPECT_EQ(read.GetDataNote()->GetId(), f.GetDataNote()->GetId());
  EXPECT_EQ(read.GetBezeichnung(), f.GetBezeichnung());
  EXPECT_EQ(read.GetDatum(), Day(2024, 6, 3, 14, 30));
  EXPECT_EQ(read.GetZeit(), f.GetZeit());
  EXPECT_EQ(read.GetBemerkung(), f.GetBemerkung());
  EXPECT_TRUE(read.GetErledigt());
  EXPECT_EQ(read.GetDatumErledigt(), Day(2024, 6, 4, 12, 0));
  EXPECT_EQ(read.GetZeitErledigt(), f.GetZeitErledigt());
  EXPECT_EQ(read.GetKommentarErledigt(), f.GetKommentarErledigt());

  // An empty due time is written too, and read back empty.
  f.SetZeit(QString());
  f.SetBezeichnung(QString());
  f.SetErledigt(FALSE);
  TiXmlDocument second;
  // A second document is needed because WriteElement returns the first matching child, which in
  // the old one would still be the earlier element. From here on e points into the new document.
  e = WriteElement(f, second);
  EXPECT_EQ(Child(e, "Zeit"), QString());
  // Empty values are treated differently: an empty designation writes no element and an open
  // follow-up no erledigt attribute, while the empty due time above still gets its element.
  EXPECT_EQ(Child(e, "Bezeichnung"), QStringLiteral("<none>"));
  EXPECT_EQ(Attr(e, "erledigt"), QStringLiteral("<none>"));
  CWiedervorlage empty;
  empty.ReadXml(e);
  // The empty element must be read as empty. If it were left out when writing, reading would put
  // in the current time, as the next test shows for a missing due time.
  EXPECT_EQ(empty.GetZeit(), QString());
  EXPECT_FALSE(empty.GetErledigt());
}

// The older form: dates alone, no due time; what cannot be read is now.
TEST(FollowUp, XmlReadsDatesAloneAndTakesNowForWhatIsMissing) {
  TiXmlDocument xml;
  xml.Parse(
      "<Wiedervorlage TypeOf=\"Wiedervorlage\" Datum=\"03.06.2024\" erledigt=\"N\""
      " Datum_erledigt=\"kein Datum\"><Bemerkung>a &amp; b</Bemerkung></Wiedervorlage>");
  const COleDateTime before = COleDateTime::GetCurrentTime();
  CWiedervorlage f;
  // Set before reading to show that ReadXml also clears fields the XML does not mention.
  f.SetBezeichnung(QStringLiteral("alt"));
  ASSERT_TRUE(f.ReadXml(xml.FirstChildElement()));
  EXPECT_EQ(f.GetDatum(), Day(2024, 6, 3));
  // The element has no iID attribute, so no data note is made.
  EXPECT_EQ(f.GetDataNote(), nullptr);
  EXPECT_TRUE(f.GetBezeichnung().isEmpty());
  EXPECT_EQ(f.GetBemerkung(), QStringLiteral("a & b"));
  EXPECT_FALSE(f.GetErledigt());
  // "kein Datum" cannot be read as a date, so the done date becomes the moment of reading, which
  // is bounded from below by the clock reading above.
  EXPECT_GE(f.GetDatumErledigt().m_dt, before.m_dt - 1e-9);
  EXPECT_EQ(f.GetZeit().size(), 8);  // the time of day when it was read
  EXPECT_EQ(f.GetZeitErledigt().size(), 8);
  EXPECT_FALSE(f.ReadXml(nullptr));
}

// The calendar row at a fixed moment: 10 June 2024, 15:00.
TEST(FollowUp, CalendarRows) {
  // Overdue days are whole days of 24 hours, not calendar days. 9 June 16:00 is 23 hours before
  // this moment and counts 0, 9 June 00:00 is 39 hours before and counts 1, and 31 May is 10 days
  // and 15 hours before and counts 10. An overdue row moves to the current moment, a future one
  // stays on its due date, and a done one goes to its done date whatever the due date was.
  const COleDateTime now = Day(2024, 6, 10, 15, 0);
  const struct {
    COleDateTime due;
    bool done;
    COleDateTime rowDate;
    const char* text;
    int kind;
  } kCases[] = {
      {now, false, now, "Wiedervorlage", 0},
      {Day(2024, 6, 20), false, Day(2024, 6, 20), "Wiedervorlage", 0},
      {Day(2024, 6, 10), false, now, "...bis (0 Tage überfällig)", 0},
      {Day(2024, 6, 9, 16, 0), false, now, "...bis (0 Tage überfällig)", 0},
      {Day(2024, 6, 9), false, now, "...bis( 1 Tag überfällig )", 0},
      {Day(2024, 6, 8), false, now, "...bis (2 Tage überfällig)", 0},
      {Day(2024, 5, 31), false, now, "...bis (10 Tage überfällig)", 0},
      {Day(2024, 5, 31), true, Day(2024, 6, 4, 12, 0), "Erledigt", 1},
      {Day(2024, 7, 1), true, Day(2024, 6, 4, 12, 0), "Erledigt", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    CFollowUpTestDocument tree;
    CCalendarRecorder calendar;
    tree.SetDocumentServices(&calendar);
    // Declared after the tree, so it is destroyed before the document it is attached to.
    CWiedervorlage f;
    f.AttachToDocument(&tree);
    Fill(f, c.done);
    // Must come after Fill, which sets a due date of its own.
    f.SetDatum(c.due);
    f.AddToCalendar(now);
    ASSERT_EQ(calendar.rows.size(), 1u);
    const CCalendarRecorder::Row& row = calendar.rows[0];
    EXPECT_EQ(row.date, c.rowDate);
    EXPECT_EQ(row.time, QStringLiteral("14:30"));  // the due time, also when done
    EXPECT_EQ(row.text, QString::fromUtf8(c.text));
    EXPECT_EQ(row.entry, &f);
    EXPECT_EQ(row.kind, c.kind);
  }
}

// The calendar's request reaches the follow-ups through their document
// files; each adds one row.
TEST(FollowUp, TheCalendarRequestReachesEveryFollowUp) {
  CFollowUpTestDocument tree;
  CDokumentendatei* document = tree.AddDocument(QStringLiteral("Rechnung"));
  CWiedervorlage* open = tree.AddFollowUp(document, QStringLiteral("Mahnung"));
  // The request works with the real clock, unlike the fixed moment in the test above. A date in
  // 2099 keeps the row from turning into an overdue one.
  open->SetDatum(Day(2099, 1, 2));
  CWiedervorlage* done = tree.AddFollowUp(document, QStringLiteral("bezahlt"));
  done->SetErledigt(TRUE);
  done->SetDatumErledigt(Day(2024, 6, 4));
  CCalendarRecorder calendar;
  tree.SetDocumentServices(&calendar);
  CKalenderRequest request;
  tree.Root()->HandleRequest(&request);
  std::vector<CCalendarRecorder::Row> rows;
  // Rows from other entries in the tree are left out, so the count below is about these two
  // follow-ups alone.
  for (const auto& row : calendar.rows)
    if (row.entry == open || row.entry == done) rows.push_back(row);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].entry, open);
  EXPECT_EQ(rows[0].text, QStringLiteral("Wiedervorlage"));
  EXPECT_EQ(rows[0].date, Day(2099, 1, 2));
  EXPECT_EQ(rows[1].entry, done);
  EXPECT_EQ(rows[1].text, QStringLiteral("Erledigt"));
  EXPECT_EQ(rows[1].date, Day(2024, 6, 4));
}

class HintCounter : public CView {
 public:
  // Keeps each hint in the order received, so a test can count how often one kind was sent.
  void OnUpdate(CView* /*sender*/, LPARAM hint, CObject* /*object*/) override {
    hints.push_back(int(hint));
  }
  std::vector<int> hints;
};

// A day double-clicked in the calendar becomes the due date at 00:00, as a
// tracked change; the same day again changes nothing.
TEST(FollowUp, TheCalendarDayBecomesTheDueDate) {
  CFollowUpTestDocument tree;
  HintCounter view;
  tree.AddView(&view);
  CWiedervorlage* f =
      tree.AddFollowUp(tree.AddDocument(QStringLiteral("Rechnung")), QStringLiteral("Mahnung"));
  f->SetDatum(Day(2024, 6, 3, 9, 30));
  // Building the tree may already have marked it as modified, so the flag is reset to show the
  // effect of SetDate alone.
  tree.SetModifiedFlag(FALSE);
  const int changesBefore = tree.Root()->contentChanged;
  f->SetDate(Day(2024, 7, 1, 15, 45));
  // The time of the clicked day (15:45) is dropped, and so is the old due time of day (09:30).
  EXPECT_EQ(f->GetDatum(), Day(2024, 7, 1));
  EXPECT_TRUE(tree.IsModified());
  EXPECT_EQ(std::count(view.hints.begin(), view.hints.end(), kHintEntryChanged), 1);
  EXPECT_GT(tree.Root()->contentChanged, changesBefore);

  tree.SetModifiedFlag(FALSE);
  view.hints.clear();
  // 08:00 on 1 July is the same day as the stored 00:00. The comparison has to ignore the time, or
  // a repeated double click would mark the file as changed.
  f->SetDate(Day(2024, 7, 1, 8, 0));
  EXPECT_FALSE(tree.IsModified());
  EXPECT_EQ(std::count(view.hints.begin(), view.hints.end(), kHintEntryChanged), 0);
  // An invalid day is 1 January 1999.
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  f->SetDate(invalid);
  EXPECT_EQ(f->GetDatum(), Day(1999, 1, 1));
  // The view is a local declared after the tree and is destroyed first, so it has to be taken off
  // the tree's list before the test ends.
  tree.RemoveView(&view);
}

TEST(FollowUp, TreePicturesOfOpenAndDoneFollowUps) {
  // The picture numbers belong to the class, not to one entry, so they stay set after this test.
  // 30 is the open picture and 31 the done one.
  CWiedervorlage::SetImageIndexes(30, 31);
  CWiedervorlage f;
  EXPECT_EQ(f.GetImageIndex(), 30);
  f.SetErledigt(TRUE);
  EXPECT_EQ(f.GetImageIndex(), 31);
  EXPECT_EQ(f.GetDisplayName(), QString());
  f.SetBezeichnung(QStringLiteral("Mahnung"));
  EXPECT_EQ(f.GetDisplayName(), QStringLiteral("Mahnung"));
}

// The document's "Neue Wiedervorlage" adds a follow-up, whose form opens on
// its first tab again.
TEST(FollowUp, TheDocumentsCommandMakesANewFollowUp) {
  CFollowUpTestDocument tree;
  CDokumentendatei* document = tree.AddDocument(QStringLiteral("Rechnung"));
  // RememberedTab gives a reference to a value shared by the class. It is set to 1 first so that
  // the 0 below proves a reset by the command.
  CWiedervorlage::RememberedTab() = 1;
  const int changesBefore = tree.Root()->contentChanged;
  EXPECT_TRUE(document->OnCommand(CDokumentendatei::kCmdNewFollowUp, 0, &tree));
  ASSERT_NE(document->GetWiedervorlage(), nullptr);
  ASSERT_EQ(document->GetWiedervorlage()->GetSize(), 1);
  auto* made = dynamic_cast<CWiedervorlage*>(document->GetWiedervorlage()->GetAt(0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetParent(), document);
  EXPECT_EQ(CWiedervorlage::RememberedTab(), 0);
  EXPECT_GT(tree.Root()->contentChanged, changesBefore);
}

// Copy and paste on a follow-up puts the copy right after it, with an id of
// its own; delete asks first.
TEST(FollowUp, PasteGoesInAfterTheFollowUpAndDeleteAsks) {
  CMemoryClipboard clipboard;
  SetEntryClipboard(&clipboard);
  CFrameworkPromptRecorder prompt;
  CFollowUpTestDocument tree;
  CDokumentendatei* document = tree.AddDocument(QStringLiteral("Rechnung"));
  CWiedervorlage* first = tree.AddFollowUp(document, QStringLiteral("erste"));
  tree.AddFollowUp(document, QStringLiteral("zweite"));
  EXPECT_TRUE(first->OnCommand(ID_BEARBEITEN_KOPIEREN, 0, &tree));
  // The command runs on the first follow-up, which sets the place: the copy gets index 1 and
  // "zweite" moves to index 2.
  EXPECT_TRUE(first->OnCommand(ID_BEARBEITEN_EINFUEGEN, 0, &tree));
  CObArray* list = document->GetWiedervorlage();
  ASSERT_EQ(list->GetSize(), 3);
  // Reads the list anew at each call, so the same helper serves after later insertions.
  auto name = [&](int i) { return static_cast<CWiedervorlage*>(list->GetAt(i))->GetBezeichnung(); };
  EXPECT_EQ(name(0), QStringLiteral("erste"));
  EXPECT_EQ(name(1), QStringLiteral("erste"));
  EXPECT_EQ(name(2), QStringLiteral("zweite"));
  auto* copy = static_cast<CWiedervorlage*>(list->GetAt(1));
  // Both entries are called "erste", so the id is what tells the copy from its original.
  EXPECT_NE(copy->GetDataNote()->GetId(), first->GetDataNote()->GetId());
  EXPECT_EQ(copy->GetParent(), document);

  // Dropped on the last follow-up, the copy goes in after it; data of
  // another kind is refused at the drag-over test.
  CWiedervorlage* last = static_cast<CWiedervorlage*>(list->GetAt(2));
  // Holds the clipboard's data for the drops below, so that the reference passed on stays valid.
  const std::shared_ptr<const CEntryMimeData> data = clipboard.GetData();
  EXPECT_TRUE(last->CreateFromDataObject(*data, 0));
  CEntryMimeData foreign;
  // Plain text alone, without the follow-up's own format, is not enough to make an entry.
  foreign.SetData(kPlainTextMimeType, QByteArray("Zahnarzt"));
  EXPECT_FALSE(last->CreateFromDataObject(foreign, 0));
  EXPECT_TRUE(last->CanDrop(*data, 0, &tree));
  ASSERT_EQ(list->GetSize(), 4);
  EXPECT_EQ(name(2), QStringLiteral("zweite"));
  EXPECT_EQ(name(3), QStringLiteral("erste"));
  // Takes the dropped copy out again, so the delete checks start from three entries.
  static_cast<CWiedervorlage*>(list->GetAt(3))->RemoveFromParent();
  ASSERT_EQ(list->GetSize(), 3);

  // No keeps it, Yes deletes it and tells the folder.
  prompt.answer = PromptAnswer::No;
  // The command returns true although nothing is deleted: answering No still counts as handled.
  EXPECT_TRUE(copy->OnCommand(ID_BEARBEITEN_LOESCHEN, 0, &tree));
  EXPECT_EQ(list->GetSize(), 3);
  EXPECT_EQ(prompt.asked, QStringList{QStringLiteral("Eintrag wirklich löschen?")});
  prompt.answer = PromptAnswer::Yes;
  // Counted only now, after the pasting and the refused delete, so that an increase can come only
  // from the deletion that follows.
  const int changesBefore = tree.Root()->contentChanged;
  // The entry is deleted by this command, so the pointer must not be used after it.
  EXPECT_TRUE(copy->OnCommand(ID_BEARBEITEN_LOESCHEN, 0, &tree));
  EXPECT_EQ(list->GetSize(), 2);
  EXPECT_GT(tree.Root()->contentChanged, changesBefore);
  // The clipboard is a local object registered globally, so it is unregistered before it goes out
  // of scope.
  SetEntryClipboard(nullptr);
}

}  // namespace
