/*
 * Exercises the pattern entry classes through a text entry and a group entry registered for tests.
 * The tests share one fixture, which installs its own memory clipboard before a test body and
 * resets the global clipboard and NOUPDATE afterwards. Byte-level tests build records with Le32,
 * Le16 and Str, feed them to Serialize through a loading CArchive, and compare the result of
 * StoredBytes. Other tests follow the same entries through name-based field access, placeholders,
 * clipboard renderings, menu commands and two different XML writers.
 */
#include "mero/framework/entry_class.h"

#include "mero/framework/pattern_test_entries.h"
#include "mero/framework/requests.h"
#include "mero/framework/stored_version.h"
#include "platform/mfc/archive.h"
#include "platform/ui/commands.h"

#include "mero/framework/xml_element_writer.h"
#include "platform/win/common_test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <tinyxml.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The entry clipboard and NOUPDATE are global, so a value left behind by one test would reach the
// next. Resetting them in TearDown also covers tests that stop early at a failed ASSERT.
class EntryClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestEntryClasses();
    SetEntryClipboard(&clipboard);
    NOUPDATE = FALSE;
  }
  void TearDown() override {
    // TearDown runs before the fixture is destroyed, so the global pointer is cleared while the
    // clipboard member still exists. Without this it would dangle until the next SetUp.
    SetEntryClipboard(nullptr);
    NOUPDATE = FALSE;
  }
  CMemoryClipboard clipboard;
};

// Lowest byte first: Le32(10) gives 0A 00 00 00. The cast to unsigned keeps the shifts well
// defined for negative values.
QByteArray Le32(int v) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
  return b;
}

// Keeps the low 16 bits, lowest byte first, so the tag 0x8001 becomes 01 80.
QByteArray Le16(int v) {
  QByteArray b(2, '\0');
  b[0] = static_cast<char>(v & 0xFF);
  b[1] = static_cast<char>((v >> 8) & 0xFF);
  return b;
}

// One length byte followed by the characters, without a terminator: "Alt" gives 03 41 6C 74 and ""
// a single 00. It suits short texts, since the length has to fit that one byte.
QByteArray Str(const char* ascii) {
  QByteArray b;
  b.append(static_cast<char>(qstrlen(ascii)));
  b.append(ascii);
  return b;
}

// Words match regardless of case ("ja", "Ja", "WAHR"), and positive numbers count as true, while
// "-1" is false although it is not zero.
TEST_F(EntryClassTest, BooleanTextRule) {
  struct Case {
    const char* text;
    BOOL expected;
  } cases[] = {{"ja", TRUE},   {"Ja", TRUE},  {"x", TRUE},     {"yes", TRUE},    {"5", TRUE},
               {"WAHR", TRUE}, {"2", TRUE},   {"nein", FALSE}, {"", FALSE},      {"0", FALSE},
               {"no", FALSE},  {"-1", FALSE}, {"abc", FALSE},  {"falsch", FALSE}};
  CFormular_Text text;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BoolFromText(QString::fromUtf8(c.text)), c.expected);
    // The setter accepts text that is no boolean word: "abc" succeeds, stores FALSE and reads back
    // as "Nein".
    ASSERT_TRUE(text.SetFieldValue(QStringLiteral("fett"), QString::fromUtf8(c.text)));
    EXPECT_EQ(text.GetFieldValue(QStringLiteral("fett")),
              c.expected ? QStringLiteral("Ja") : QStringLiteral("Nein"));
  }
}

TEST_F(EntryClassTest, FieldsByName) {
  CFormular_Text text;
  EXPECT_TRUE(text.SetFieldValue(QStringLiteral("x"), QStringLiteral("1.234,5")));
  EXPECT_DOUBLE_EQ(text.GetX(), 1.234);  // "," became "." and the number ends at the second point
  text.SetX(1.5);
  EXPECT_EQ(text.GetFieldValue(QStringLiteral("x")),
            QStringLiteral("1,50"));  // options default ","
  EXPECT_TRUE(text.SetFieldValue(QStringLiteral("Bezeichnung"), QStringLiteral("Titel")));
  // The prefix "Key " gives the value only when the named field is the key field; for another
  // field, as in the next check, the result is empty.
  EXPECT_EQ(text.GetFieldValue(QStringLiteral("Key Bezeichnung")), QStringLiteral("Titel"));
  EXPECT_EQ(text.GetFieldValue(QStringLiteral("Key Text")), QString());  // not the key field
  // With no note attached the id reads as "-". The field can be read by name but not set, so the
  // next call must fail.
  EXPECT_EQ(text.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  EXPECT_FALSE(text.SetFieldValue(QStringLiteral("DataNoteId"), QStringLiteral("4")));
  EXPECT_FALSE(text.SetFieldValue(QStringLiteral("Unbekannt"), QStringLiteral("4")));
  EXPECT_EQ(text.GetFieldValue(QStringLiteral("Unbekannt")), QString());
  // Names compare exactly.
  EXPECT_FALSE(text.SetFieldValue(QStringLiteral("bezeichnung"), QStringLiteral("x")));
  // The order matters to the comparison. The integer fields such as Schriftgröße are missing from
  // this list, although they do have a form key.
  EXPECT_EQ(CFormular_Text::Info().GetKeyedFieldList(),
            (QStringList{"Bezeichnung", "Text", "x", "y", "Schriftname", "fett", "kursiv",
                         "DataNoteId"}));
  // The key is the class name, an underscore and the field name in ASCII capitals: ö turns into O
  // and ß into a single S.
  EXPECT_EQ(CFormular_Text::Info().GetFormKey(CFormular_Text::kSchriftgroesse),
            QStringLiteral("CFormular_Text_SCHRIFTGROSE"));
}

// The leading number of a text is what the full conversion of its digits
// gives, to the last bit: written cases and random decimals of up to 17
// digits (beyond 15 digits or with an exponent the full conversion runs).
TEST_F(EntryClassTest, LeadingDoubleRoundsAsTheFullConversionDoes) {
  // Compares the bytes, because == would accept -0 for 0 and EXPECT_DOUBLE_EQ tolerates a
  // difference in the last bits.
  const auto same = [](const QString& text, double expected) {
    const double value = LeadingDouble(text);
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
        << qPrintable(text) << " gave " << value << ", not " << expected;
  };
  const char* written[] = {"0.1",
                           "2.675",
                           "-0",
                           "+7,25",
                           ".5",
                           "-.125",
                           "000123.4500",
                           "0.000000000000000000001",
                           "1e5",
                           "1.5e-3 Meter",
                           "123456789012345",
                           "1234567890123456789",
                           "9007199254740993",
                           "4.35 m²",
                           "  -17,5x"};
  for (const char* text : written) {
    const QString t = QString::fromUtf8(text);
    QString number = t.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    qsizetype end = 0;
    while (end < number.size() && QStringLiteral("+-.0123456789eE").contains(number[end])) ++end;
    same(t, number.left(end).toDouble());
  }
  // The fixed seed repeats the same decimals on each run, so a failure can be reproduced.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    QString text = random() % 2 ? QStringLiteral("-") : QString();
    for (int d = 0; d < digits; ++d) text += QLatin1Char(static_cast<char>('0' + random() % 10));
    // The point lands 0 to digits places from the end, so it may lead or trail the digits but
    // cannot come before the sign: "-123" can become "-.123" or "-123.".
    text.insert(text.size() - static_cast<qsizetype>(random() % (digits + 1)), QLatin1Char('.'));
    same(text, text.toDouble());
  }
}

// The compact field store behind the accessors: texts in every form come
// back as they were set, through the record too; a value set back to its
// default is the default again; the contents move to another entry.
TEST_F(EntryClassTest, FieldValuesOfEveryFormKeepTheirBitsThroughTheRecord) {
  // These characters fit Latin-1, while the next text does not and ends in a character that takes
  // two QChar units. The pair therefore covers both narrow and wide texts.
  const QString latin1 = QString::fromUtf8("Größe ½");
  const QString wide = QString::fromUtf8("12 € – Łódź \xF0\x9F\x93\x84");
  CFormular_Text text;
  // Taken before a field is set, as the reference for the comparison at the end of the test.
  const QByteArray fresh = text.StoredBytes(QString());
  text.SetBezeichnung(latin1);
  text.SetText(wide);
  text.SetX(-0.0);
  text.SetIntField(CFormular_Text::kSchriftgroesse, 12);
  EXPECT_EQ(text.GetBezeichnung(), latin1);
  EXPECT_EQ(text.GetText(), wide);
  EXPECT_TRUE(text.IsFieldDefault(CFormular_Text::kX));  // -0 equals the default 0
  EXPECT_FALSE(text.IsFieldDefault(CFormular_Text::kSchriftgroesse));

  CFormular_Text loaded;
  CArchive in = CArchive::ForLoading(text.StoredBytes(QString()));
  loaded.Serialize(in);
  EXPECT_EQ(loaded.GetBezeichnung(), latin1);
  EXPECT_EQ(loaded.GetText(), wide);
  // The default check goes by value, but the record has to keep the sign bit, which == could not
  // show.
  EXPECT_TRUE(std::signbit(loaded.GetX()));
  EXPECT_EQ(loaded.StoredBytes(QString()), text.StoredBytes(QString()));

  CFormular_Text taken;
  // Taking the contents moves them: afterwards the source has an empty text and the default size
  // 10 again.
  taken.TakeContentsOf(loaded);
  EXPECT_EQ(taken.GetText(), wide);
  EXPECT_EQ(loaded.GetText(), QString());
  EXPECT_EQ(loaded.GetIntField(CFormular_Text::kSchriftgroesse), 10);

  text.SetBezeichnung(QString());
  text.SetText(QString());
  // Plain 0 must replace the earlier -0.0 although the two compare equal. A setter that skipped
  // equal values would leave the sign bit set, and the final byte comparison would fail.
  text.SetX(0);
  text.SetIntField(CFormular_Text::kSchriftgroesse, 10);
  for (int field = 0; field < static_cast<int>(CFormular_Text::Info().GetFields().size()); ++field)
    EXPECT_TRUE(text.IsFieldDefault(field)) << field;
  EXPECT_EQ(text.StoredBytes(QString()), fresh);
}

TEST_F(EntryClassTest, PlaceholdersOfTheEntryAndOfItsAncestors) {
  CTestDocument doc;
  CFormular_Text* text = NewText(QStringLiteral("Titel"));
  text->AddChild(doc.Root()->ListRef(CTest_Gruppe::kElemente), doc.Root(), FALSE);
  text->SetX(2);
  QString s = QStringLiteral("[fett] [x] [Bezeichnung] [Schriftgröße] [Nichts]");
  text->ExpandPlaceholders(s);
  // The boolean placeholder and the unknown one stay as written. The double comes out with two
  // decimals and a comma, the integer as plain digits.
  EXPECT_EQ(s, QStringLiteral("[fett] 2,00 Titel 10 [Nichts]"));
  CExpandPlaceholdersRequest up;
  // Here the text travels in a request that starts at the element and goes up to its ancestors, so
  // both levels hold a Bezeichnung that could fill the placeholder.
  up.SetText(QStringLiteral("[Text]/[Bezeichnung]"));
  text->SetText(QStringLiteral("t"));
  text->SetBezeichnung(QString());
  text->HandleRequestUp(&up);
  // The element's empty name is filled first; the group's placeholder
  // would have filled it otherwise.
  EXPECT_EQ(up.GetText(), QStringLiteral("t/"));
}

TEST_F(EntryClassTest, ClipboardRenderings) {
  CFormular_Text text;
  // The braces are RTF syntax, so the RTF rendering must escape them while the plain text shows
  // them unchanged.
  text.SetBezeichnung(QStringLiteral("Kopf{1}"));
  text.SetX(1.5);
  text.SetFett(TRUE);
  std::unique_ptr<CEntryMimeData> data = text.CreateDataSource();
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->HasFormat(QStringLiteral("application/x-vanto-formular_text")));
  const QString rtf = QString::fromLatin1(data->GetData(kRtfMimeType));
  // The comparison is exact, down to the spaces. Further down, "ja " has a blank before \par and
  // "nein" has none.
  EXPECT_TRUE(rtf.startsWith(QStringLiteral(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 Times New "
      "Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408\\b\\f0\\fs28 Formular Text\\b0\\fs20\\par "
      "{\\b Bezeichnung}:\\tab Kopf\\{1\\}\\par ")))
      << rtf.toStdString();
  EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b x}:\\tab 1,50\\par ")));
  EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b fett}:\\tab ja \\par ")));
  EXPECT_TRUE(rtf.contains(QStringLiteral("{\\b kursiv}:\\tab nein\\par ")));
  EXPECT_FALSE(rtf.contains(QStringLiteral("Ausrichtung")));  // ints are not rendered
  EXPECT_TRUE(rtf.endsWith(QStringLiteral("\\par}")));
  const QString plain = QString::fromUtf8(data->GetData(kPlainTextMimeType));
  // Text fields have a tab after the colon, numbers and booleans a blank. An empty text still gets
  // its line.
  EXPECT_TRUE(plain.startsWith(QStringLiteral("Bezeichnung:\tKopf{1}\r\nText:\t\r\nx: 1,50\r\n")));
  EXPECT_TRUE(plain.contains(QStringLiteral("fett: ja\r\nkursiv: nein\r\n")));
}

TEST_F(EntryClassTest, NewestVersionOnSaveOldVersionWithNoUpdate) {
  // A version-1 record: version, null note, name, text, x, y.
  QByteArray v1 = Le32(1) + Le16(0) + Str("Alt") + Str("t");
  // The doubles are appended as they lie in memory, which gives the archive's byte order on a
  // little-endian machine. The whole record has 4 + 2 + 4 + 2 + 8 + 8 = 28 bytes.
  const double x = 2.0, y = 0.0;
  v1.append(reinterpret_cast<const char*>(&x), 8);
  v1.append(reinterpret_cast<const char*>(&y), 8);

  CFormular_Text upgraded;
  CArchive in = CArchive::ForLoading(v1);
  upgraded.Serialize(in);
  EXPECT_EQ(upgraded.GetBezeichnung(), QStringLiteral("Alt"));
  EXPECT_EQ(upgraded.GetIntField(CFormular_Text::kSchriftgroesse), 10);  // default kept
  EXPECT_TRUE(upgraded.StoredBytes(QString()).startsWith(Le32(2)));

  // Set before loading, so the entry keeps the version it was read with and writes the same 28
  // bytes back instead of a version 2 record.
  NOUPDATE = TRUE;
  CFormular_Text kept;
  CArchive in2 = CArchive::ForLoading(v1);
  kept.Serialize(in2);
  EXPECT_EQ(kept.GetWriteVersion(), 1);
  EXPECT_EQ(kept.StoredBytes(QString()), v1);
}

TEST_F(EntryClassTest, UnknownVersionThrowsInsteadOfReadingOnMisaligned) {
  CFormular_Text text;
  text.SetBezeichnung(QStringLiteral("bleibt"));
  // The other tests load versions 1 and 2; 7 is neither. The string behind it is there to be
  // misread if loading went on.
  CArchive in = CArchive::ForLoading(Le32(7) + Str("Name"));
  // A try block instead of EXPECT_THROW, because the cause inside the exception is checked too.
  try {
    text.Serialize(in);
    FAIL() << "no exception";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
  }
  // Inside a tree the half-read entry does not survive.
  CEntryMimeData data;
  // The data consists of the version number alone. FromDataObject has to turn the refusal into a
  // null result and not let the exception out.
  data.SetData(CFormular_Text::Info().GetMimeType(), Le32(9));
  EXPECT_EQ(CPatternEntry::FromDataObject(data, QStringLiteral("Formular_Text")), nullptr);
}

TEST_F(EntryClassTest, XmlFormWritesOnlyNonDefaultsAndSkipsUnknownTypes) {
  CTestDocument doc;
  CFormular_Text* text = NewText(QStringLiteral("Café à Niño"));
  text->AddChild(doc.Root()->ListRef(CTest_Gruppe::kElemente), doc.Root(), FALSE);
  text->SetFett(TRUE);
  text->SetX(1.5);
  TiXmlDocument xml;
  ASSERT_TRUE(doc.Root()->WriteXml(&xml, QStringLiteral("Test_Gruppe")));
  const TiXmlElement* root = xml.FirstChildElement("Test_Gruppe");
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Attribute("TypeOf"), "Test_Gruppe");
  const TiXmlElement* element = root->FirstChildElement("Elemente");
  ASSERT_NE(element, nullptr);
  // TRUE is written as "Y" here, not as the "Ja" that GetFieldValue gives.
  EXPECT_STREQ(element->Attribute("fett"), "Y");
  EXPECT_EQ(element->Attribute("kursiv"), nullptr);        // default: not written
  EXPECT_EQ(element->Attribute("Schriftgrose"), nullptr);  // default 10
  EXPECT_EQ(element->FirstChildElement("Text"), nullptr);

  // Add a child of a type that no class has; it is skipped on reading.
  TiXmlElement unknown("Elemente");
  unknown.SetAttribute("TypeOf", "Gibt_es_nicht");
  // InsertEndChild stores a copy, so the local element may go out of scope. The cast is valid
  // because the document itself is not const.
  const_cast<TiXmlElement*>(root)->InsertEndChild(unknown);

  CTestDocument other;
  ASSERT_TRUE(other.Root()->ReadXml(root));
  CObArray* list = other.Root()->GetList(CTest_Gruppe::kElemente);
  ASSERT_NE(list, nullptr);
  // Two child elements went in and one entry comes out. The size must be certain before GetAt(0)
  // and the cast to the text class below.
  ASSERT_EQ(list->GetSize(), 1);
  auto* read = static_cast<CFormular_Text*>(list->GetAt(0));
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Café à Niño"));  // no character lost
  EXPECT_TRUE(read->GetFett());
  EXPECT_DOUBLE_EQ(read->GetX(), 1.5);
  EXPECT_EQ(read->GetIntField(CFormular_Text::kSchriftgroesse), 10);
  EXPECT_EQ(read->GetDataNote()->GetId(), text->GetDataNote()->GetId());
  EXPECT_FALSE(other.Root()->ReadXml(nullptr));
}

TEST_F(EntryClassTest, ContextMenuOffersPasteAsChildForOwnTypeOnTheClipboard) {
  CTestDocument doc;
  CTest_Gruppe* g = NewGroup(QStringLiteral("G"));
  g->AddChild(doc.Root()->ListRef(CTest_Gruppe::kUntergruppen), doc.Root(), FALSE);
  CEntryMenu* menu = g->GetContextMenu();
  ASSERT_NE(menu, nullptr);
  // Nothing has been copied yet, so the item must be absent; this shows that the clipboard's
  // content brings it in.
  EXPECT_FALSE(menu->HasItem(ID_ENTRY_PASTE_CHILD + 2));
  g->Copy();
  menu = g->GetContextMenu();
  const int paste = menu->FindItem(ID_BEARBEITEN_EINFUEGEN);
  // An index above 0 guarantees that an item stands before the ordinary paste item, so paste - 1
  // is a valid position.
  ASSERT_GT(paste, 0);
  EXPECT_EQ(menu->GetItems()[size_t(paste - 1)].id, ID_ENTRY_PASTE_CHILD + 2);
  EXPECT_EQ(menu->GetItems()[size_t(paste - 1)].text, QStringLiteral("untergeordnet Einfügen"));
  // Shown again: still one such item.
  menu = g->GetContextMenu();
  int count = 0;
  // Adds the result of the comparison, 1 for a match and 0 otherwise.
  for (const CEntryMenuItem& item : menu->GetItems()) count += item.id == ID_ENTRY_PASTE_CHILD + 2;
  EXPECT_EQ(count, 1);
  // The leaf's menu stays its three items.
  CFormular_Text leaf;
  EXPECT_EQ(leaf.GetContextMenu()->GetItems().size(), 3u);
  ui::CCmdUI state(ID_ENTRY_RESERVED_3 + 3);
  EXPECT_TRUE(leaf.OnUpdateCommandUI(ID_ENTRY_RESERVED_3 + 3, &state));
  EXPECT_TRUE(state.m_bEnabled);
  EXPECT_FALSE(leaf.OnUpdateCommandUI(ID_ENTRY_RESERVED_3 + 8, &state));
  // ID_ENTRY_PASTE_CHILD + k pastes the clipboard's group as the first
  // sub-group.
  EXPECT_TRUE(g->OnCommand(ID_ENTRY_PASTE_CHILD + 2, 0, &doc));
  ASSERT_NE(g->GetList(CTest_Gruppe::kUntergruppen), nullptr);
  EXPECT_EQ(g->GetList(CTest_Gruppe::kUntergruppen)->GetSize(), 1);
  // ID_ENTRY_NEW_CHILD + k makes a new child.
  EXPECT_TRUE(g->OnCommand(ID_ENTRY_NEW_CHILD + 1, 0, &doc));
  EXPECT_EQ(g->GetList(CTest_Gruppe::kElemente)->GetSize(), 1);
}

// The stored bytes of a small tree, computed by hand from the archive rules:
// a group "G" (note id 1) holding one text element "A" (note id 2).
TEST_F(EntryClassTest, GoldenArchiveBytesOfASmallTree) {
  CTest_Gruppe group;
  group.SetBezeichnung(QStringLiteral("G"));
  // The ids and stamps are fixed by hand so that the stored bytes are the same on each run.
  auto* note1 = new CDataNote;
  note1->SetId(1);
  note1->SetStamp1(COleDateTime());
  note1->SetStamp2(COleDateTime());
  note1->SetStamp3(COleDateTime());
  note1->SetStamp4(COleDateTime());
  group.SetDataNote(note1);
  CFormular_Text* text = NewText(QStringLiteral("A"));
  text->SetText(QStringLiteral("x"));
  text->SetX(1.5);
  text->SetFett(TRUE);
  // Copying takes over the zero stamps, leaving just the id to change.
  auto* note2 = CDataNote::CopyOf(*note1);
  note2->SetId(2);
  text->SetDataNote(note2);
  text->AddChild(group.ListRef(CTest_Gruppe::kElemente), &group, FALSE);

  // Each date-time takes 12 bytes, a 4-byte status and an 8-byte day value, so four of them make
  // 48.
  const QByteArray stamps(48, '\0');  // four date-times: status 0, day 0.0
  QByteArray expected;
  // The group is the root and its record begins with the version, without a class tag. Classes and
  // objects below it share one running index, and a class met again is written as 0x8000 plus its
  // index: CDataNote has index 1 and gives 0x8001, CObArray has 3 and gives 0x8003.
  expected += Le32(1);                                         // group version 1
  expected += Le16(0xFFFF) + Le16(1) + Le16(9) + "CDataNote";  // new class, index 1; note index 2
  expected += Le32(1) + Le32(1) + Le32(0) + Str("") + stamps + Str("");
  expected += Str("G");                                              // Bezeichnung
  expected += Le16(0xFFFF) + Le16(0) + Le16(8) + "CObArray";         // class 3, array 4
  expected += Le16(1);                                               // one element
  expected += Le16(0xFFFF) + Le16(1) + Le16(14) + "CFormular_Text";  // class 5, object 6
  expected += Le32(2);                                               // text version 2
  expected += Le16(0x8001);  // known class CDataNote; note 7
  expected += Le32(1) + Le32(2) + Le32(0) + Str("") + stamps + Str("");
  expected += Str("A") + Str("x");
  // 1.5 is 0x3FF8000000000000 as a double; stored lowest byte first, it ends in F8 3F.
  expected += QByteArray::fromHex("000000000000F83F");  // x = 1.5
  expected += QByteArray(8, '\0');                      // y = 0.0
  expected += Str("");                                  // Schriftname
  expected += Le32(10) + Le32(1) + Le32(0) + Le32(0);   // Schriftgröße, fett, kursiv, Ausrichtung
  expected += Le16(0);                                  // an empty sub-group list: null object
  // The empty second list is written as an array of its own.
  expected.chop(2);
  expected += Le16(0x8003) + Le16(0);  // known class CObArray, count 0

  // Compared as spaced hex text, so a failure shows readable bytes.
  EXPECT_EQ(group.StoredBytes(QString()).toHex(' ').toStdString(),
            expected.toHex(' ').toStdString());

  // And the bytes load back into an equal tree.
  CTest_Gruppe loaded;
  CArchive in = CArchive::ForLoading(group.StoredBytes(QString()));
  loaded.Serialize(in);
  EXPECT_EQ(loaded.StoredBytes(QString()), group.StoredBytes(QString()));
}

}  // namespace

namespace {

TEST_F(EntryClassTest, XmlWriteRequestWritesEachEntryWithItsChildrenInside) {
  const test_support::CTempFolder folder("mero_framework_xml");
  ASSERT_TRUE(folder.IsValid());
  const QString path = QString::fromLocal8Bit(folder.File("tree.xml").c_str());
  CTest_Gruppe* group = NewGroup(QStringLiteral("G"));
  CFormular_Text* text = NewText(QStringLiteral("A"));
  text->AddChild(group->ListRef(CTest_Gruppe::kElemente), group, FALSE);
  {
    // The block ends the writer's life before the file is opened for reading, and Close comes
    // first so that the whole tree has been written.
    CXmlElementWriter writer(path);
    CXmlWriteRequest request;
    request.SetWriter(&writer);
    group->HandleRequest(&request);
    writer.Close();
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString written = QString::fromLatin1(file.readAll());
  const qsizetype open = written.indexOf(QStringLiteral("<Test_Gruppe>"));
  const qsizetype inner = written.indexOf(QStringLiteral("<Formular_Text>"));
  const qsizetype close = written.indexOf(QStringLiteral("</Test_Gruppe>"));
  // indexOf gives -1 for a missing tag, so this check is needed before the order of the three
  // positions means anything.
  EXPECT_GE(open, 0);
  EXPECT_GT(inner, open);
  EXPECT_GT(close, inner);
  EXPECT_TRUE(written.contains(QStringLiteral("<Bezeichnung>A</Bezeichnung>")));
  // This writer also puts out fields at their default, in the "Nein" form, whereas WriteXml leaves
  // them out.
  EXPECT_TRUE(written.contains(QStringLiteral("<fett>Nein</fett>")));
  // The group belongs to no document, so the test deletes it. The text entry was handed to the
  // group's list and is not deleted separately.
  delete group;
}

}  // namespace
