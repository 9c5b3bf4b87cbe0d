/*
 * Checks the name path, the tick stamp and the integer sort. Archive data is put together by hand
 * from Int and NoteBytes, field by field, so that each form of the path can be loaded without
 * relying on the path's own storing code. Ticks come from a manual clock, which lets expiry be
 * checked to the millisecond.
 */
#include "mero/framework/structure_path.h"

#include "mero/framework/archive_copy.h"
#include "mero/framework/stored_version.h"
#include "mero/framework/tree_entry.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray Int(LONG v) {
  QByteArray b(4, '\0');
  // Low byte first, as the archive stores a LONG: Int(11) gives 0b 00 00 00. The cast to DWORD
  // makes the shift work on an unsigned value.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((static_cast<DWORD>(v) >> (8 * i)) & 0xFF);
  return b;
}

QByteArray NoteBytes() {
  return StoredForm(CDataNote());
}

TEST(Structurpath, Version4CarriesNumber5ButNotNumber4) {
  QByteArray data = Int(4) + QByteArray::fromHex("010001") + QByteArray("a");  // one name "a"
  // Four numbers only: 15 follows 13 and must land in number 5, while number 4 stays zero.
  data += Int(11) + Int(12) + Int(13) + Int(15);
  data += NoteBytes() + NoteBytes() + QByteArray::fromHex("0174") + QByteArray::fromHex("0000");
  CStructurpath path;
  CArchive ar = CArchive::ForLoading(data);
  path.Serialize(ar);
  // An emptied buffer shows that the load took exactly the bytes of this form; reading a field too
  // few would leave some over.
  EXPECT_TRUE(ar.IsBufferEmpty());
  ASSERT_EQ(path.GetSize(), 1);
  EXPECT_EQ(path.GetAt(0), QStringLiteral("a"));
  EXPECT_EQ(path.GetNumber1(), 11);
  EXPECT_EQ(path.GetNumber3(), 13);
  EXPECT_EQ(path.GetNumber4(), 0);
  EXPECT_EQ(path.GetNumber5(), 15);
  EXPECT_EQ(path.GetText(), QStringLiteral("t"));
  EXPECT_EQ(path.GetEntry(), nullptr);
  EXPECT_EQ(path.GetWriteVersion(), 5);  // saved in the newest form
}

TEST(Structurpath, EveryVersionReadsWhatItsFormHolds) {
  struct Case {
    int version;
    int fieldsAfterNames;  // ints before note A
    bool noteB;
    bool entry;
  };
  const std::vector<Case> cases = {{1, 3, false, false},
                                   {2, 3, true, false},
                                   {3, 3, true, true},
                                   {4, 4, true, true},
                                   {5, 5, true, true}};
  for (const Case& c : cases) {
    // Two zero bytes are a count of no names; further down, 00 is an empty text and 0000 a null
    // entry.
    QByteArray data = Int(c.version) + QByteArray::fromHex("0000");
    for (int i = 0; i < c.fieldsAfterNames; ++i) data += Int(i + 1);
    data += NoteBytes();
    if (c.noteB) data += NoteBytes() + QByteArray::fromHex("00");
    if (c.entry) data += QByteArray::fromHex("0000");
    CStructurpath path;
    CArchive ar = CArchive::ForLoading(data);
    path.Serialize(ar);
    EXPECT_TRUE(ar.IsBufferEmpty()) << c.version;
    EXPECT_EQ(path.GetNumber3(), 3) << c.version;
  }
}

TEST(Structurpath, RoundTripWithEntryAndNoUpdate) {
  CStructurpath path;
  path.Add(QStringLiteral("Formulare"));
  path.SetNumber4(4);
  path.SetNumber5(5);
  path.SetText(QStringLiteral("ü"));
  path.SetEntry(new CTreeEntry);
  path.GetNoteA()->SetId(9);
  CStructurpath copy;
  copy.AssignFrom(path);
  EXPECT_EQ(copy.GetNumber4(), 4);
  EXPECT_EQ(copy.GetText(), QStringLiteral("ü"));
  ASSERT_NE(copy.GetEntry(), nullptr);
  // Each path deletes its own entry, so the copy must hold a different object.
  EXPECT_NE(copy.GetEntry(), path.GetEntry());
  EXPECT_EQ(copy.GetNoteA()->GetId(), 9);
  EXPECT_TRUE(copy.IsEqualTo(path));

  // Form 2 leaves out numbers 4 and 5 and the entry. With NOUPDATE set the loaded path keeps write
  // version 2, so storing it again yields the same bytes.
  path.SetWriteVersion(2);
  const QByteArray old = StoredForm(path);
  const BOOL saved = NOUPDATE;
  NOUPDATE = TRUE;
  CStructurpath kept;
  CArchive ar = CArchive::ForLoading(old);
  kept.Serialize(ar);
  NOUPDATE = saved;
  EXPECT_EQ(kept.GetWriteVersion(), 2);
  EXPECT_EQ(StoredForm(kept), old);
}

TEST(Structurpath, UnknownVersionOrBrokenDataKeepsNothing) {
  CStructurpath path;
  path.Add(QStringLiteral("x"));
  // Version 6 is one past the newest; the 40 bytes behind it mean the refusal comes from the
  // version and not from a lack of data.
  CArchive unknown = CArchive::ForLoading(Int(6) + QByteArray(40, '\0'));
  EXPECT_THROW(path.Serialize(unknown), CArchiveException);

  CStructurpath memoryCopy;
  memoryCopy.Add(QStringLiteral("keep"));
  memoryCopy.SetNumber1(7);
  // The "." argument marks a memory copy, so no reset runs first. The data ends after number 1,
  // and the values read so far are dropped with the locals.
  CArchive truncated =
      CArchive::ForLoading(Int(5) + QByteArray::fromHex("0000") + Int(1), QStringLiteral("."));
  EXPECT_THROW(memoryCopy.Serialize(truncated), CArchiveException);
  EXPECT_EQ(memoryCopy.GetAt(0), QStringLiteral("keep"));
  EXPECT_EQ(memoryCopy.GetNumber1(), 7);
}

TEST(Structurpath, ResetKeepsNamesAndNotes) {
  CStructurpath path;
  path.Add(QStringLiteral("n"));
  path.SetNumber2(2);
  path.SetText(QStringLiteral("t"));
  path.SetEntry(new CTreeEntry);
  path.GetNoteB()->SetId(3);
  path.Reset();
  EXPECT_EQ(path.GetSize(), 1);
  EXPECT_EQ(path.GetNumber2(), 0);
  EXPECT_TRUE(path.GetText().isEmpty());
  EXPECT_EQ(path.GetEntry(), nullptr);
  EXPECT_EQ(path.GetNoteB()->GetId(), 3);
}

TEST(UserTimeStamp, ExpiresAfterTwoAndAHalfMinutesAcrossTheWrap) {
  // The second start lies 256 ticks before the wrap: after 150000 ms the clock reads 149744, yet
  // the unsigned difference is still 150000, which is not above the lifetime.
  for (DWORD start : {DWORD{1000}, DWORD{0xFFFFFF00u}}) {
    CManualTickClock clock(start);
    CUserTimeStamp stamp(&clock);
    EXPECT_EQ(stamp.GetStamp(), start);
    clock.Advance(150000);
    EXPECT_FALSE(stamp.IsExpired()) << start;
    clock.Advance(1);
    EXPECT_TRUE(stamp.IsExpired()) << start;
    EXPECT_EQ(stamp.Restamp(), clock.GetTick());
    EXPECT_FALSE(stamp.IsExpired());
  }
}

TEST(UserTimeStamp, StoredFormAndRestampOnFileLoad) {
  CManualTickClock clock(77);
  CUserTimeStamp stamp(&clock);
  stamp.SetStamp(0x01020304);
  EXPECT_EQ(StoredForm(stamp).toHex(), QByteArray("0100000004030201"));
  CUserTimeStamp loaded(&clock);
  CArchive bad = CArchive::ForLoading(QByteArray::fromHex("02000000"));
  loaded.SetStamp(5);
  EXPECT_THROW(loaded.Serialize(bad), CArchiveException);
  EXPECT_EQ(loaded.GetStamp(), 77u);  // restamped before the version was refused
  loaded.AssignFrom(stamp);
  EXPECT_EQ(loaded.GetStamp(), 0x01020304u);
  EXPECT_TRUE(loaded.IsEqualTo(stamp));
}

// The difference cannot overflow for the values used here, 0 to 13.
int Ascending(int a, int b) {
  return a - b;
}

TEST(SortableIntArray, SortsAllOrARangeOnly) {
  CSortableIntArray empty;
  empty.Sort(Ascending);
  EXPECT_EQ(empty.GetSize(), 0);
  CSortableIntArray one;
  one.Add(4);
  one.Sort(Ascending);
  EXPECT_EQ(one.GetAt(0), 4);

  CSortableIntArray values;
  // Fourteen values make the sort run with gaps 13, 4 and 1.
  for (int v : {9, 3, 7, 1, 8, 2, 6, 5, 4, 0, 11, 10, 13, 12}) values.Add(v);
  CSortableIntArray range;
  range.Values() = values.Values();
  values.Sort(Ascending);
  for (int i = 0; i < values.GetSize(); ++i) EXPECT_EQ(values.GetAt(i), i);

  range.SortRange(2, 4, Ascending);  // 7 1 8 2 -> 1 2 7 8
  EXPECT_EQ(range.Values(), (std::vector<int>{9, 3, 1, 2, 7, 8, 6, 5, 4, 0, 11, 10, 13, 12}));
}

}  // namespace
