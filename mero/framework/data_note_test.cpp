/*
 * Pins down how a CDataNote keeps, stores and loads its fields. The byte-level case builds the
 * stored form by hand in ExpectedBytes, compares it with what Serialize writes through
 * StoredBytes, and then loads the same bytes into a fresh note. The other cases check that an
 * unknown version throws, that Reset empties a note, and that notes with equal type texts do not
 * change one another.
 */
#include "mero/framework/data_note.h"

#include "mero/framework/stored_version.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(DataNoteTest, StoresAndLoadsAllFields) {
  CDataNote note;
  EXPECT_EQ(note.GetId(), 0);
  note.SetId(42);
  note.SetValue(7);
  note.SetText(QStringLiteral("Notiz"));
  note.SetTypeText(QStringLiteral("Formular Text"));
  note.SetStamp3(COleDateTime(2024, 3, 5, 12, 0, 0));
  // CopyOf returns a raw pointer that the test has to free, hence the unique_ptr.
  std::unique_ptr<CDataNote> copy(CDataNote::CopyOf(note));
  EXPECT_EQ(copy->GetId(), 42);
  EXPECT_EQ(copy->GetValue(), 7);
  EXPECT_EQ(copy->GetText(), QStringLiteral("Notiz"));
  EXPECT_EQ(copy->GetTypeText(), QStringLiteral("Formular Text"));
  EXPECT_EQ(copy->GetStamp3(), note.GetStamp3());
  EXPECT_TRUE(copy->IsEqualNote(note));
  copy->SetValue(8);
  EXPECT_FALSE(copy->IsEqualNote(note));
}

TEST(DataNoteTest, UnknownVersionIsRefused) {
  // The four bytes are the little-endian LONG 2, while the stored form written in ExpectedBytes
  // begins with version 1.
  CArchive in = CArchive::ForLoading(QByteArray::fromHex("02000000"));
  CDataNote note;
  EXPECT_THROW(note.Serialize(in), CArchiveException);
}

TEST(DataNoteTest, ResetClearsNumbersAndTexts) {
  CDataNote note;
  note.SetId(3);
  note.SetText(QStringLiteral("t"));
  note.Reset();
  EXPECT_EQ(note.GetId(), 0);
  EXPECT_TRUE(note.GetText().isEmpty());
}

// Takes the note by non-const reference because the one Serialize both stores and loads.
QByteArray StoredBytes(CDataNote& note) {
  CArchive out = CArchive::ForStoring();
  note.Serialize(out);
  out.Close();
  return out.TakeData();
}

// The stored form written field by field: version, id, value, text, the
// four stamps, the type text.
QByteArray ExpectedBytes(int id, int value, const QString& text, const COleDateTime (&stamps)[4],
                         const QString& typeText) {
  CArchive out = CArchive::ForStoring();
  // The order of these writes is the file format; LONG fixes the width of the numbers, so the
  // bytes do not depend on the size of int.
  out << LONG{1} << LONG{id} << LONG{value} << text;
  for (const COleDateTime& stamp : stamps) out << stamp;
  out << typeText;
  out.Close();
  return out.TakeData();
}

TEST(DataNoteTest, StoresTheSameBytesWhateverItKeepsApart) {
  const COleDateTime day(2024, 3, 5, 12, 0, 0);
  const COleDateTime other(2025, 1, 2, 8, 30, 0);
  struct Case {
    const char* what;
    QString text;
    bool differingStamps;
    QString typeText;
  };
  const Case cases[] = {
      {"type text only", QString(), false, QStringLiteral("Dokumentendatei")},
      {"nothing", QString(), false, QString()},
      {"a text", QStringLiteral("Notiz"), false, QStringLiteral("Dokumentendatei")},
      {"differing stamps", QString(), true, QString::fromUtf8("Größe")},
      {"all of it", QStringLiteral("Notiz"), true, QStringLiteral("Ordner")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDataNote note;
    note.SetId(9);
    note.SetValue(-4);
    note.SetTypeText(c.typeText);
    note.SetText(c.text);
    COleDateTime stamps[4] = {day, day, day, day};
    // Only the third stamp leaves the common day, so the check of the fourth below shows that no
    // stamp slips into its neighbour's place.
    if (c.differingStamps) stamps[2] = other;
    note.SetStamp1(stamps[0]);
    note.SetStamp2(stamps[1]);
    note.SetStamp3(stamps[2]);
    note.SetStamp4(stamps[3]);
    const QByteArray expected = ExpectedBytes(9, -4, c.text, stamps, c.typeText);
    EXPECT_EQ(StoredBytes(note), expected);
    // Loads the hand-made bytes and not the note's own output, so that a mistake made alike in
    // storing and loading still shows.
    CArchive in = CArchive::ForLoading(expected);
    CDataNote loaded;
    loaded.Serialize(in);
    EXPECT_EQ(StoredBytes(loaded), expected);
    EXPECT_EQ(loaded.GetTypeText(), c.typeText);
    EXPECT_EQ(loaded.GetText(), c.text);
    EXPECT_EQ(loaded.GetStamp3(), stamps[2]);
    EXPECT_EQ(loaded.GetStamp4(), day);
  }
}

TEST(DataNoteTest, NotesOfOneTypeTextChangeApart) {
  CDataNote a;
  CDataNote b;
  a.SetTypeText(QStringLiteral("Dokumentendatei"));
  b.SetTypeText(QStringLiteral("Dokumentendatei"));
  a.SetText(QStringLiteral("nur a"));
  a.SetStamp2(COleDateTime(2020, 1, 1, 0, 0, 0));
  EXPECT_TRUE(b.GetText().isEmpty());
  // The change of a's second stamp must not reach b, whose stamps still equal each other.
  EXPECT_EQ(b.GetStamp2(), b.GetStamp1());
  b.SetTypeText(QStringLiteral("Ordner"));
  EXPECT_EQ(a.GetTypeText(), QStringLiteral("Dokumentendatei"));
  // Back to the plain form: a's own text and stamps go, its type text stays.
  a.SetText(QString());
  // With the second stamp equal to the first again, nothing but the type text sets a apart from a
  // fresh note.
  a.SetStamp2(a.GetStamp1());
  EXPECT_EQ(a.GetTypeText(), QStringLiteral("Dokumentendatei"));
  EXPECT_EQ(b.GetTypeText(), QStringLiteral("Ordner"));
  // The write version is the note's own too.
  a.SetWriteVersion(2);
  EXPECT_EQ(b.GetWriteVersion(), CDataNote::kCurrentVersion);
  a.Reset();
  // Reset empties the contents but leaves the write version as it was set.
  EXPECT_EQ(a.GetWriteVersion(), 2);
  EXPECT_TRUE(a.GetTypeText().isEmpty());
}

TEST(DataNoteTest, ManyTypeTextsStayApart) {
  // More type texts than the notes share keep theirs one by one.
  std::vector<std::unique_ptr<CDataNote>> notes;
  for (int i = 0; i < 200; ++i) {
    notes.push_back(std::make_unique<CDataNote>());
    notes.back()->SetTypeText(QStringLiteral("Klasse %1").arg(i));
  }
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(notes[size_t(i)]->GetTypeText(), QStringLiteral("Klasse %1").arg(i));
  // Emptying one of the late notes must not disturb the note after it.
  notes[150]->SetTypeText(QString());
  EXPECT_TRUE(notes[150]->GetTypeText().isEmpty());
  EXPECT_EQ(notes[151]->GetTypeText(), QStringLiteral("Klasse 151"));
}

}  // namespace
