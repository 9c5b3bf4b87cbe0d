/*
 * Checks the stored size of a date range, the round trip of its values and the refusal of an
 * unknown version.
 */
#include "mero/framework/date_range.h"

#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

namespace {

TEST(DateRange, StoresVersionDatesAndFourInts) {
  CDateRange range;
  range.SetFirstDate(COleDateTime(2024, 3, 5, 0, 0, 0));
  range.SetSecondDate(COleDateTime(2024, 3, 6, 12, 0, 0));
  range.SetValue3(7);
  CArchive store = CArchive::ForStoring();
  range.Serialize(store);
  store.Close();
  // 44 bytes: 4 for the version, 12 for each of the two dates and 4 for each of the four numbers.
  EXPECT_EQ(store.GetData().size(), 4 + 2 * 12 + 4 * 4);

  CDateRange loaded;
  CArchive load = CArchive::ForLoading(store.GetData());
  loaded.Serialize(load);
  EXPECT_EQ(loaded.GetFirstDate(), range.GetFirstDate());
  EXPECT_EQ(loaded.GetSecondDate(), range.GetSecondDate());
  EXPECT_EQ(loaded.GetValue3(), 7);
  EXPECT_EQ(loaded.GetValue1(), 0);

  CArchive unknown = CArchive::ForLoading(QByteArray::fromHex("02000000"));
  EXPECT_THROW(loaded.Serialize(unknown), CArchiveException);
}

}  // namespace
