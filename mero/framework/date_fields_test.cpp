/*
 * Checks reading and writing a date field by its name on a small entry class, whose table is built
 * once in Info and handed to CPatternEntry.
 */
#include "mero/framework/entry_class.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/datetime.h"

#include <gtest/gtest.h>

// An entry class with one date field, read and written by name.
class CTest_Termin : public CPatternEntry {
  DECLARE_SERIAL(CTest_Termin)

 public:
  CTest_Termin() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info() {
    // The static keeps the table alive and at one address, which every entry needs because
    // CPatternEntry holds a pointer to it.
    static const CEntryClassInfo info = [] {
      CEntryClassInfo c(QStringLiteral("Test_Termin"), QStringLiteral("Test Termin"),
                        RUNTIME_CLASS(CTest_Termin));
      CFieldDef date;
      date.name = QStringLiteral("Datum");
      date.kind = FieldKind::Date;
      // The default is kept as a day number in a double and turned back into a date when the field
      // layout is made.
      date.defaultNumber = COleDateTime(2000, 1, 1, 0, 0, 0).m_dt;
      c.AddField(date);
      c.AddVersion(1, {StoreNote(), StoreField(0)});
      return c;
    }();
    return info;
  }
};
IMPLEMENT_SERIAL(CTest_Termin, CPatternEntry, 1)

namespace {

TEST(DateFieldsByName, ReadAsDayMonthYearAndWrittenThroughTheDateInputRules) {
  CTest_Termin entry;
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("Datum")), QStringLiteral("01.01.2000"));
  ASSERT_TRUE(entry.SetFieldValue(QStringLiteral("Datum"), QStringLiteral("24.12.2023")));
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("Datum")), QStringLiteral("24.12.2023"));
  EXPECT_EQ(entry.GetDateField(0).GetMonth(), 12);
  // A text that is no date leaves the stored date as it was.
  EXPECT_TRUE(entry.SetFieldValue(QStringLiteral("Datum"), QStringLiteral("kein Datum")));
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("Datum")), QStringLiteral("24.12.2023"));
  // FALSE means that the class has no such field; an unusable value, as above, still gives TRUE.
  EXPECT_FALSE(entry.SetFieldValue(QStringLiteral("Uhrzeit"), QStringLiteral("12:00")));
}

}  // namespace
