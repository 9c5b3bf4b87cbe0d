/*
 * Exercises the pointer and string arrays through their editing calls and through archives whose
 * bytes are spelled out by hand. Stored turns a writing lambda into bytes and CArchive::ForLoading
 * reads such bytes back, so layout and loading can be checked separately. Leaks and wrong
 * deletions show in CTestItem::s_live, which a test notes first and compares with afterwards. The
 * order inside an archive matters: classes and objects share one numbering in order of appearance,
 * and later references use those numbers.
 */
#include "platform/mfc/arrays.h"

#include "platform/mfc/object_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

// An element that holds a plain (non-owning) list of references.
class CBundle : public CObject {
  DECLARE_SERIAL(CBundle)

 public:
  // The list is written in place as the bundle's data, without a class tag or object number of its
  // own; only its elements go through the object numbering.
  void Serialize(CArchive& ar) override { m_refs.Serialize(ar); }
  CObArray m_refs;
};
IMPLEMENT_SERIAL(CBundle, CObject, 1)

namespace {

// A class seen for the first time is the word 0xFFFF, its schema, the length of its name and the
// name, with low bytes first: here schema 1 and 9 letters.
const QByteArray kItemClass = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}) + QByteArray("CTestItem");
const QByteArray kArrayClass = Bytes({0xFF, 0xFF, 0x00, 0x00, 0x08, 0x00}) + QByteArray("CObArray");

// Copies the pointers so that a whole array can be compared in one expectation, order and nulls
// included.
std::vector<CObject*> Elements(const CObArray& a) {
  return {a.begin(), a.end()};
}

TEST(CObArrayTest, EditingOperations) {
  CTestItem a, b, c;
  CObArray array;
  EXPECT_TRUE(array.IsEmpty());
  EXPECT_EQ(array.Add(&a), 0);
  EXPECT_EQ(array.Add(&c), 1);
  array.InsertAt(1, &b);
  EXPECT_EQ(Elements(array), (std::vector<CObject*>{&a, &b, &c}));
  EXPECT_EQ(array.GetSize(), 3);
  EXPECT_EQ(array.GetUpperBound(), 2);
  EXPECT_EQ(array[1], &b);

  array.SetAt(0, &c);
  array[2] = &a;
  EXPECT_EQ(Elements(array), (std::vector<CObject*>{&c, &b, &a}));
  array.RemoveAt(0, 2);
  EXPECT_EQ(Elements(array), (std::vector<CObject*>{&a}));

  // Past the end the array grows with nulls up to the place.
  array.InsertAt(3, &b, 2);
  EXPECT_EQ(Elements(array), (std::vector<CObject*>{&a, nullptr, nullptr, &b, &b}));
  // Five elements become seven: index 6 takes c and the skipped index 5 is filled with null.
  array.SetAtGrow(6, &c);
  EXPECT_EQ(array.GetSize(), 7);
  EXPECT_EQ(array.GetAt(5), nullptr);

  CObArray other;
  other.Add(&c);
  // Append answers the index of its first new element, which is the old size, 7.
  EXPECT_EQ(array.Append(other), 7);
  // Source and target are the same array, so the insertion has to work from the eight elements
  // present at the start; they double to 16.
  array.InsertAt(0, array);  // itself
  EXPECT_EQ(array.GetSize(), 16);
  array.SetSize(1);
  EXPECT_EQ(Elements(array), (std::vector<CObject*>{&a}));
  array.RemoveAll();
  EXPECT_TRUE(array.IsEmpty());
}

TEST(CObArrayTest, BadIndexesThrow) {
  CTestItem a;
  CObArray array;
  array.Add(&a);
  EXPECT_THROW(array.GetAt(1), std::out_of_range);
  EXPECT_THROW(array.GetAt(-1), std::out_of_range);
  EXPECT_THROW(array.SetAt(1, &a), std::out_of_range);
  // The start index is good but the range reaches past the single element. The size check at the
  // end shows that the refused calls changed nothing.
  EXPECT_THROW(array.RemoveAt(0, 2), std::out_of_range);
  // Only a negative index is refused here, since an index past the end is a valid way to grow the
  // array.
  EXPECT_THROW(array.InsertAt(-1, &a), std::out_of_range);
  EXPECT_EQ(array.GetSize(), 1);
}

TEST(CObArrayTest, OwnsNothingUntilDeleteAll) {
  // The counter is static and shared by the tests, so only the difference from this starting value
  // means something.
  const int live = CTestItem::s_live;
  auto* item = new CTestItem(1);
  {
    CObArray array;
    array.Add(item);
    array.RemoveAll();
    array.Add(item);
  }
  EXPECT_EQ(CTestItem::s_live, live + 1);  // neither removing nor destroying deleted it

  CObArray array;
  array.Add(item);
  array.Add(new CTestItem(2));
  array.Add(item);  // held twice, deleted once
  // Null is a legal element, so DeleteAll has to cope with it among real objects.
  array.Add(nullptr);
  array.DeleteAll();
  EXPECT_TRUE(array.IsEmpty());
  EXPECT_EQ(CTestItem::s_live, live);
}

TEST(CObArrayTest, AnObjectArrayOfTwoObjects) {
  CTestItem a(7);
  CTestItem b(8);
  CObArray array;
  array.Add(&a);
  array.Add(&b);
  array.Add(&a);
  const QByteArray bytes = Stored([&](CArchive& ar) { ar << &array; });
  // Class CObArray 1, the array 2, class CTestItem 3, a 4, b 5.
  const QByteArray expected = kArrayClass + Bytes({0x03, 0x00}) + kItemClass +
                              Bytes({0x07, 0x00, 0x00, 0x00}) +
                              Bytes({0x03, 0x80, 0x08, 0x00, 0x00, 0x00}) + Bytes({0x04, 0x00});
  // After the count 3, item a brings its class along. For b the word 0x8003 is class number 3 with
  // the top bit set, so the name is not repeated. The last element is the bare number 4, a
  // reference to a without data.
  EXPECT_EQ(Hex(bytes), Hex(expected));

  CArchive ar = CArchive::ForLoading(bytes);
  CObArray* loaded = nullptr;
  ar >> loaded;
  ASSERT_NE(loaded, nullptr);
  // The pointer frees the array only; its elements need the DeleteAll at the end of the test.
  std::unique_ptr<CObArray> keep(loaded);
  ASSERT_EQ(loaded->GetSize(), 3);
  // The reference must come back as the same object, not as an equal copy.
  EXPECT_EQ(loaded->GetAt(0), loaded->GetAt(2));
  EXPECT_EQ(static_cast<CTestItem*>(loaded->GetAt(1))->m_value, 8);
  loaded->RemoveAt(2);
  loaded->DeleteAll();
}

TEST(CObArrayTest, AFailedLoadDeletesWhatItCreatedAndNothingElse) {
  // Item a is read first; the array then holds a new item and a reference
  // to a, and is cut off before its third element.
  const QByteArray data = kItemClass + Bytes({1, 0, 0, 0}) + Bytes({0x03, 0x00}) +
                          Bytes({0x01, 0x80, 2, 0, 0, 0}) + Bytes({0x02, 0x00});
  // Taken before a is read, so live + 1 after the failure means that a alone is left and the
  // array's own new item is gone.
  const int live = CTestItem::s_live;
  CArchive ar = CArchive::ForLoading(data);
  std::unique_ptr<CObject> a(ar.ReadObject(nullptr));
  CObArray array;
  EXPECT_THROW(array.Serialize(ar), CArchiveException);
  EXPECT_TRUE(array.IsEmpty());
  EXPECT_EQ(CTestItem::s_live, live + 1);  // a is still there
  EXPECT_EQ(static_cast<CTestItem*>(a.get())->m_value, 1);
}

// Reads one object first when readBefore is set, then loads with ReadOwned
// and expects the cause; nothing may stay alive.
void ExpectOwnedRefused(const QByteArray& data, int cause, const CRuntimeClass* elementClass,
                        bool readBefore) {
  const int live = CTestItem::s_live;
  CArchive ar = CArchive::ForLoading(data);
  std::unique_ptr<CObject> before;
  // Uses up the first object, so that the archive already knows it when ReadOwned meets a
  // reference to it.
  if (readBefore) before.reset(ar.ReadObject(nullptr));
  try {
    // Reached without an exception only if the data was wrongly accepted; FAIL then reports it and
    // leaves the function.
    delete CObArray::ReadOwned(ar, elementClass);
    FAIL() << Hex(data);
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, cause) << Hex(data);
  }
  // The object read first belongs to this function and must go before the count is compared, or it
  // would look like a leak.
  before.reset();
  EXPECT_EQ(CTestItem::s_live, live);
}

TEST(CObArrayTest, OwnedListsRefuseForeignAndSharedElements) {
  const QByteArray itemFirst = kItemClass + Bytes({1, 0, 0, 0});
  // Class CTestItem 1, the item 2, class CObArray 3, the array 4.
  ExpectOwnedRefused(
      itemFirst + kArrayClass + Bytes({0x02, 0x00, 0x01, 0x80, 5, 0, 0, 0}) + Bytes({0x02, 0x00}),
      CArchiveException::badIndex, RUNTIME_CLASS(CTestItem), true);
  const QByteArray otherClass =
      Bytes({0xFF, 0xFF, 0x03, 0x00, 0x0A, 0x00}) + QByteArray("CTestOther");
  ExpectOwnedRefused(kArrayClass + Bytes({0x02, 0x00}) + kItemClass + Bytes({1, 0, 0, 0}) +
                         otherClass + Bytes({0, 0}),
                     CArchiveException::badClass, RUNTIME_CLASS(CTestItem), false);
  // The list itself must be new too.
  CObArray array;
  // The second store of the same array is just a reference. The first read takes the real array,
  // and ReadOwned then finds an object that already has an owner.
  ExpectOwnedRefused(Stored([&](CArchive& ar) { ar << &array << &array; }),
                     CArchiveException::badIndex, nullptr, true);
}

TEST(CObArrayTest, OwnedListReadsNullsAndNewElements) {
  CObArray array;
  CTestItem a(1);
  array.Add(&a);
  array.Add(nullptr);
  const QByteArray bytes = Stored([&](CArchive& ar) {
    ar << &array;
    ar << static_cast<CObject*>(nullptr);
  });
  CArchive ar = CArchive::ForLoading(bytes);
  std::unique_ptr<CObArray> loaded(CObArray::ReadOwned(ar, RUNTIME_CLASS(CTestItem)));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetSize(), 2);
  // A stored null list is a proper answer, not an error.
  EXPECT_EQ(CObArray::ReadOwned(ar, RUNTIME_CLASS(CTestItem)), nullptr);
  loaded->DeleteAll();
}

TEST(CObArrayTest, TheOwnedRuleIsNotInheritedByListsInsideTheElements) {
  // The bundle's own list refers back to the bundle: fine for a plain list.
  auto* bundle = new CBundle;
  // The bundle refers to itself. This makes no ownership cycle, because m_refs deletes nothing
  // when the bundle is destroyed.
  bundle->m_refs.Add(bundle);
  CObArray owned;
  owned.Add(bundle);
  const QByteArray bytes = Stored([&](CArchive& ar) { ar << &owned; });
  owned.DeleteAll();

  CArchive ar = CArchive::ForLoading(bytes);
  std::unique_ptr<CObArray> loaded(CObArray::ReadOwned(ar, RUNTIME_CLASS(CBundle)));
  ASSERT_EQ(loaded->GetSize(), 1);
  auto* back = static_cast<CBundle*>(loaded->GetAt(0));
  // The reference leads to the loaded bundle itself, though it was read while that bundle was
  // still being loaded.
  EXPECT_EQ(back->m_refs.GetAt(0), back);
  loaded->DeleteAll();
}

// ---------------------------------------------------------------------------

TEST(CStringArrayTest, EditingOperations) {
  CStringArray array;
  array.Add(QStringLiteral("b"));
  array.InsertAt(0, QStringLiteral("a"));
  // The text is passed by reference into the array's own storage, which may move while growing;
  // the inserted copies must still read "a".
  array.InsertAt(2, array[0], 2);  // an element of itself
  EXPECT_EQ(std::vector<QString>(array.begin(), array.end()),
            (std::vector<QString>{"a", "b", "a", "a"}));
  array.RemoveAt(1);
  array.SetAt(0, QStringLiteral("x"));
  // The array has three elements here, so index 3 is filled with an empty text before "y" lands at
  // 4.
  array.SetAtGrow(4, QStringLiteral("y"));
  EXPECT_EQ(std::vector<QString>(array.begin(), array.end()),
            (std::vector<QString>{"x", "a", "a", "", "y"}));
  EXPECT_THROW(array.GetAt(5), std::out_of_range);
}

TEST(CStringArrayTest, CountThenEachString) {
  CStringArray array;
  array.Add(QStringLiteral("a"));
  array.Add(QStringLiteral("€"));
  array.Add(QStringLiteral("и"));
  const QByteArray bytes = Stored([&](CArchive& ar) { array.Serialize(ar); });
  // Count 3, then "a" as length 1 and one byte. The euro sign also fits one byte, 0x80 in Windows
  // code page 1252. The Cyrillic letter does not, so it follows the mark FF FE FF as one UTF-16
  // unit, 0x0438, low byte first.
  EXPECT_EQ(Hex(bytes),
            Hex(Bytes({0x03, 0x00, 0x01, 0x61, 0x01, 0x80, 0xFF, 0xFE, 0xFF, 0x01, 0x38, 0x04})));

  CArchive ar = CArchive::ForLoading(bytes);
  CStringArray back;
  // Loading must replace this text, not append to it.
  back.Add(QStringLiteral("alt"));
  back.Serialize(ar);
  EXPECT_EQ(std::vector<QString>(back.begin(), back.end()),
            std::vector<QString>(array.begin(), array.end()));
}

TEST(CStringArrayTest, AFailedLoadKeepsTheOldContents) {
  // Count 2, one complete text, then a length of 5 with nothing behind it: the load breaks off
  // inside the second string.
  CArchive ar = CArchive::ForLoading(Bytes({0x02, 0x00, 0x01, 0x61, 0x05}));
  CStringArray array;
  array.Add(QStringLiteral("alt"));
  EXPECT_THROW(array.Serialize(ar), CArchiveException);
  // Unlike a CObArray, which a failed load leaves empty, the string array still has its one
  // element.
  EXPECT_EQ(array.GetSize(), 1);
}

}  // namespace
