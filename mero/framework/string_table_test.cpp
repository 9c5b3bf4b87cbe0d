/*
 * Checks the text table and the key/value pair through their public calls and through hand-written
 * archive bytes. The byte strings pin the stored layout, so a change in Serialize that reorders or
 * resizes a field shows here. Failed loads are followed by a look at the old content, which the
 * table keeps and the pair loses.
 */
#include "mero/framework/string_table.h"

#include "mero/framework/archive_copy.h"
#include "mero/framework/stored_version.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTabelle, GetCellOutsideTheTableIsEmpty) {
  CStringTabelle table;
  EXPECT_TRUE(table.GetCell(0, 0).isEmpty());
  // Row 0 now has cells 0 to 2, so the checks below miss it in three ways: past the row's end,
  // past the last row and with a negative column.
  table.SetCell(2, 0, QStringLiteral("c"));
  EXPECT_TRUE(table.GetCell(5, 0).isEmpty());
  EXPECT_TRUE(table.GetCell(0, 3).isEmpty());
  EXPECT_TRUE(table.GetCell(-1, 0).isEmpty());
}

TEST(StringTabelle, SetCellGrowsRowsAndCellsAsNeeded) {
  CStringTabelle table;
  table.SetCell(2, 4, QStringLiteral("x"));
  ASSERT_EQ(table.GetRowCount(), 5);
  // Rows 0 to 3 exist only because row 4 was asked for; they are real row objects without cells,
  // not null pointers.
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(static_cast<CStringArray*>(table.GetAt(row))->GetSize(), 0) << row;
  auto* last = static_cast<CStringArray*>(table.GetAt(4));
  ASSERT_EQ(last->GetSize(), 3);
  EXPECT_TRUE(last->GetAt(0).isEmpty());
  EXPECT_EQ(table.GetCell(2, 4), QStringLiteral("x"));
  EXPECT_EQ(table.GetColumnCount(), 3);
}

TEST(StringTabelle, ColumnCountIsTheLongestRow) {
  CStringTabelle table;
  table.SetCell(0, 0, QStringLiteral("a"));
  table.SetCell(6, 1, QStringLiteral("b"));
  table.SetCell(1, 2, QStringLiteral("c"));
  // The rows hold 1, 7 and 2 cells; setting column 6 is what makes the 7.
  EXPECT_EQ(table.GetColumnCount(), 7);
  table.RemoveAll();
  EXPECT_EQ(table.GetRowCount(), 0);
  EXPECT_EQ(table.GetColumnCount(), 0);
}

TEST(StringTabelle, StoredFormIsTheVersionThenAnObjectArrayOfRows) {
  CStringTabelle table;
  table.SetCell(0, 0, QStringLiteral("ab"));
  // In the bytes below, 0c00 is the length of the class name, 12, low byte first, and 02 is the
  // length of the text.
  const QByteArray bytes = StoredForm(table);
  // int 1; WORD count 1; new class CStringArray, schema 0; count 1; "ab".
  const QByteArray expected = QByteArray::fromHex(
                                  "01000000"
                                  "0100"
                                  "ffff"
                                  "0000"
                                  "0c00") +
                              QByteArray("CStringArray") +
                              QByteArray::fromHex(
                                  "0100"
                                  "02") +
                              QByteArray("ab");
  EXPECT_EQ(bytes.toHex(), expected.toHex());

  CStringTabelle copy;
  // Gives the target four rows, so that a row count of 1 afterwards proves the old rows went away.
  copy.SetCell(3, 3, QStringLiteral("old"));
  copy.AssignFrom(table);
  EXPECT_EQ(copy.GetRowCount(), 1);
  EXPECT_EQ(copy.GetCell(0, 0), QStringLiteral("ab"));
  EXPECT_TRUE(copy.IsEqualTo(table));
  copy.SetCell(1, 0, QStringLiteral("z"));
  EXPECT_FALSE(copy.IsEqualTo(table));
}

TEST(StringTabelle, RefusesAnUnknownVersionAndForeignRows) {
  CStringTabelle table;
  table.SetCell(0, 0, QStringLiteral("keep"));
  {
    CArchive ar =
        CArchive::ForLoading(QByteArray::fromHex("02000000"
                                                 "0000"));
    EXPECT_THROW(table.Serialize(ar), CArchiveException);
  }
  {
    // A row of another class (CObArray) instead of a text row.
    CArchive ar = CArchive::ForLoading(QByteArray::fromHex("01000000"
                                                           "0100"
                                                           "ffff"
                                                           "0000"
                                                           "0800") +
                                       QByteArray("CObArray") + QByteArray::fromHex("0000"));
    EXPECT_THROW(table.Serialize(ar), CArchiveException);
  }
  // Both loads failed before RemoveAll was reached: the first at version 2, the second while
  // reading the row, when the new rows were still in a local list.
  EXPECT_EQ(table.GetCell(0, 0), QStringLiteral("keep"));
}

TEST(StringToString, CopyAssignAndCompareByStoredForm) {
  CStringToString pair(QStringLiteral("Schlüssel"), QStringLiteral("Wert"));
  std::unique_ptr<CStringToString> copy(CStringToString::CopyOf(pair));
  EXPECT_EQ(copy->GetKey(), QStringLiteral("Schlüssel"));
  EXPECT_EQ(copy->GetValue(), QStringLiteral("Wert"));
  EXPECT_TRUE(copy->IsEqualTo(pair));
  CStringToString other;
  other.SetKey(QStringLiteral("x"));
  EXPECT_FALSE(other.IsEqualTo(pair));
  other.AssignFrom(pair);
  EXPECT_TRUE(other.IsEqualTo(pair));
  // int version 1, then key and value as length-prefixed texts.
  EXPECT_EQ(StoredForm(CStringToString(QStringLiteral("k"), QStringLiteral("v"))).toHex(),
            QByteArray("01000000016b0176"));
}

TEST(StringToString, LoadingAFileArchiveClearsFirstAndNoUpdateKeepsTheVersion) {
  CStringToString pair(QStringLiteral("a"), QStringLiteral("b"));
  // Version 3 is above the newest, 1, so the load throws right after the four version bytes and
  // never reaches the fifth.
  CArchive ar = CArchive::ForLoading(QByteArray::fromHex("0300000000"));
  EXPECT_THROW(pair.Serialize(ar), CArchiveException);
  EXPECT_TRUE(pair.GetKey().isEmpty());  // reset before the version check
  // The flag is shared beyond this test, so its earlier value is put back after the load.
  const BOOL saved = NOUPDATE;
  NOUPDATE = TRUE;
  CArchive good = CArchive::ForLoading(QByteArray::fromHex("01000000016b0176"));
  pair.Serialize(good);
  NOUPDATE = saved;
  EXPECT_EQ(pair.GetVersion(), 1);
  EXPECT_EQ(pair.GetValue(), QStringLiteral("v"));
}

}  // namespace
