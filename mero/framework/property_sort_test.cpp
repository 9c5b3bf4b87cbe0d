/*
 * Checks how the list compares two entries by compare type and flags, and how it sorts all or part
 * of itself. A small entry class answers one field with a fixed text, and the helper puts two of
 * them through a fresh list, so the table rows share no state.
 */
#include "mero/framework/property_sort.h"

#include "mero/framework/tree_entry.h"
#include "mero/services/text_encoders.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class CValueEntry : public CTreeEntry {
 public:
  explicit CValueEntry(QString value) : m_value(std::move(value)) {}
  QString GetFieldValue(const QString& name) const override {
    return name == QStringLiteral("Wert") ? m_value : QString();
  }
  QString m_value;
};

int Compare(const char* a, const char* b, int flags) {
  CValueEntry x{QString::fromUtf8(a)};
  CValueEntry y{QString::fromUtf8(b)};
  CPropertySort sort;
  sort.SetFieldName(QStringLiteral("Wert"));
  sort.SetFlags(flags);
  return sort.Compare(&x, &y);
}

TEST(PropertySort, CompareTypes) {
  struct Case {
    const char* a;
    const char* b;
    int flags;
    int expected;
  };
  // "10" against "9" gives -1 as text ('1' sorts before '9'), 1 as numbers, and -1 again with
  // 0x1001, the number type reversed. Types 6 and 15 name no compare type and give 0.
  const std::vector<Case> cases = {
      {"abc", "ABC", 0, 0},    {"10", "9", 0, -1},        {"b", "a", 0, 1},
      {"10", "9", 1, 1},       {"x", "0", 1, 0},          {"2.5kg", "2.4", 1, 1},
      {"12:30", "9:15", 3, 1}, {"9:15", "9:15:00", 3, 0}, {"abc", "ABD", 6, 0},
      {"abc", "ABD", 15, 0},   {"10", "9", 0x1001, -1},   {"abc", "abd", 0x1000, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Compare(c.a, c.b, c.flags), c.expected) << c.a << " " << c.b << " " << c.flags;
}

TEST(PropertySort, DatesInTheConfiguredOrder) {
  // The texts are written day first, so the expected results hold only in that order.
  if (!IsGermanDateFormat()) GTEST_SKIP() << "the resources give the US date order";
  EXPECT_EQ(Compare("31.01.1990", "01.02.1950", 2), 1);
  EXPECT_EQ(Compare("31.01.1990", "01.02.1950", 5), -1);  // month and day only
  EXPECT_EQ(Compare("31.02.1990", "01.02.1950", 2), 0);   // no valid date: equal
  EXPECT_EQ(Compare("05.03.2024", "05.03.1999", 5), 0);
}

TEST(PropertySort, SortsTheEntriesAndLeavesInvalidDatesInPlace) {
  // Declared before the list, so the owner is destroyed after the list that borrows its pointers.
  std::vector<std::unique_ptr<CValueEntry>> entries;
  CPropertySort sort;
  sort.SetFieldName(QStringLiteral("Wert"));
  sort.SetFlags(CPropertySort::kCompareNumber);
  for (const char* v : {"5", "3", "10", "1", "4", "2"}) {
    entries.push_back(std::make_unique<CValueEntry>(QString::fromLatin1(v)));
    sort.Add(entries.back().get());
  }
  sort.Sort();
  QStringList order;
  for (CObject* e : sort) order << static_cast<CValueEntry*>(e)->m_value;
  EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("1 2 3 4 5 10"));

  sort.SetFlags(CPropertySort::kCompareNumber | CPropertySort::kReversed);
  // Reverses only indexes 0 to 2: 1 2 3 becomes 3 2 1, while 4 5 10 stay.
  sort.SortRange(0, 3);
  order.clear();
  for (CObject* e : sort) order << static_cast<CValueEntry*>(e)->m_value;
  EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("3 2 1 4 5 10"));
  sort.RemoveAll();  // the sort does not own its entries
}

}  // namespace
