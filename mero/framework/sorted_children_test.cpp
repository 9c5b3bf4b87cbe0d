/*
 * Tests the insertion of entries into a sorted child list and both archive forms of that list. The
 * fixture keeps a separate list next to a test document, with the document's root as parent and a
 * recording view that collects the announcements. Most tests fill the list through Insert and then
 * compare the joined names, which show content and order at once. The archive tests read back into
 * a second list, so the originals can be checked afterwards.
 */
#include "mero/framework/hint.h"
#include "mero/framework/pattern_test_entries.h"
#include "mero/framework/property_sort.h"
#include "mero/framework/tree_entry.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A sorted list held beside the group's own lists; it owns its entries.
struct CSortedList {
  CPropertySort* list = nullptr;
  ~CSortedList() { Reset(); }
  void Reset() {
    // The list can be null after an earlier Reset or a read that found no array, and the
    // destructor calls this again.
    if (!list) return;
    list->DeleteAll();
    delete list;
    list = nullptr;
  }
};

class SortedChildrenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestEntryClasses();
    doc.AddView(&view);
    sorted.list = new CPropertySort;
    // The sort field is set here because InsertChildSorted gives none to a list it creates itself.
    sorted.list->SetFieldName(QStringLiteral("Bezeichnung"));
  }
  BOOL Insert(const char* name, BOOL announce = TRUE) {
    return NewText(QString::fromUtf8(name))->InsertChildSorted(sorted.list, doc.Root(), announce);
  }
  static QString Names(const CPropertySort* list) {
    QStringList names;
    for (CObject* o : *list) names << static_cast<CFormular_Text*>(o)->GetBezeichnung();
    return names.join(QLatin1Char(','));
  }

  CTestDocument doc;
  CRecordingView view;
  CSortedList sorted;  // destroyed before the document
};

TEST_F(SortedChildrenTest, InsertKeepsTheListSortedAndLinksTheChild) {
  EXPECT_TRUE(Insert("Mitte"));
  EXPECT_TRUE(Insert("Anfang"));
  EXPECT_TRUE(Insert("Zuletzt"));
  EXPECT_TRUE(Insert("mitte"));  // equal to "Mitte" in the text order
  EXPECT_EQ(sorted.list->GetSize(), 4);
  // Either order of the two equal entries is accepted, so the test doesn't depend on how the sort
  // treats ties.
  const QString names = Names(sorted.list);
  EXPECT_TRUE(names == QStringLiteral("Anfang,mitte,Mitte,Zuletzt") ||
              names == QStringLiteral("Anfang,Mitte,mitte,Zuletzt"))
      << names.toStdString();
  for (CObject* o : *sorted.list) {
    auto* e = static_cast<CTreeEntry*>(o);
    EXPECT_EQ(e->GetParent(), doc.Root());
    EXPECT_EQ(e->GetOwnerArray(), sorted.list);
    EXPECT_EQ(e->GetDocument(), &doc);
    ASSERT_NE(e->GetDataNote(), nullptr);
  }
}

TEST_F(SortedChildrenTest, ReversedFlagSortsDescending) {
  // Comparing as numbers matters here: as text, the descending order would be 9, 2, 10.
  sorted.list->SetFlags(CPropertySort::kCompareNumber | CPropertySort::kReversed);
  for (const char* n : {"9", "10", "2"}) Insert(n);
  EXPECT_EQ(Names(sorted.list), QStringLiteral("10,9,2"));
}

TEST_F(SortedChildrenTest, AnnouncesOnlyWithTheFlagAndAfterSorting) {
  Insert("B", FALSE);
  EXPECT_TRUE(view.hints.empty());
  Insert("A", TRUE);
  // The silent insert left no hint, so this single one belongs to A, which sorts ahead of B and is
  // found at index 0.
  ASSERT_EQ(view.hints.size(), 1u);
  EXPECT_EQ(view.hints[0].entry, sorted.list->GetAt(0));
  EXPECT_FALSE(view.hints[0].select);
}

TEST_F(SortedChildrenTest, ListIsCreatedOnDemand) {
  // Leaves a null pointer, which InsertChildSorted has to replace with a new list.
  sorted.Reset();
  EXPECT_TRUE(Insert("A", FALSE));
  ASSERT_NE(sorted.list, nullptr);
  EXPECT_EQ(sorted.list->GetSize(), 1);
}

TEST_F(SortedChildrenTest, BothArchiveFormsReadBackAndKeepTheSortField) {
  for (const char* n : {"C", "A", "B"}) Insert(n, FALSE);
  for (BOOL plain : {FALSE, TRUE}) {
    CArchive out = CArchive::ForStoring();
    ASSERT_TRUE(doc.Root()->WriteSortedChildren(out, sorted.list, TRUE, plain));
    const QByteArray bytes = out.TakeData();
    // The archive carries the class name of the stored object, which tells the two forms apart.
    EXPECT_EQ(bytes.contains("CPropertySort"), !plain);
    EXPECT_EQ(bytes.contains("CObArray"), bool(plain));

    CSortedList target;
    target.list = new CPropertySort;
    target.list->SetFieldName(QStringLiteral("Bezeichnung"));
    // The stored list was never given this flag, so finding it after the read proves that the
    // settings come from the replaced list and not from the archive.
    target.list->SetFlags(CPropertySort::kReversed);
    CArchive in = CArchive::ForLoading(bytes);
    ASSERT_TRUE(doc.Root()->ReadSortedChildren(in, target.list, TRUE));
    ASSERT_NE(target.list, nullptr);
    // The order stays ascending despite the reversed flag: reading keeps the stored order and does
    // not sort again.
    EXPECT_EQ(Names(target.list), QStringLiteral("A,B,C"));
    EXPECT_EQ(target.list->GetFieldName(), QStringLiteral("Bezeichnung"));
    EXPECT_EQ(target.list->GetFlags(), CPropertySort::kReversed);
    for (CObject* o : *target.list) {
      // The read replaces the list object, so the entries must point to the new one.
      EXPECT_EQ(static_cast<CTreeEntry*>(o)->GetOwnerArray(), target.list);
      EXPECT_EQ(static_cast<CTreeEntry*>(o)->GetParent(), doc.Root());
    }
    // The new entries carry the ids of the stored ones; they are not
    // registered, so deleting them must leave the originals in the map.
    target.Reset();
  }
  // The three originals are still in their own list after both copies were deleted.
  EXPECT_EQ(sorted.list->GetSize(), 3);
}

TEST_F(SortedChildrenTest, ClearFlagWritesAndReadsNothing) {
  Insert("A", FALSE);
  CArchive out = CArchive::ForStoring(QStringLiteral("."));
  EXPECT_TRUE(doc.Root()->WriteSortedChildren(out, sorted.list, FALSE, FALSE));
  EXPECT_TRUE(out.GetData().isEmpty());
  // An empty archive is enough, because a clear include flag returns before anything is read.
  CArchive in = CArchive::ForLoading(QByteArray());
  EXPECT_TRUE(doc.Root()->ReadSortedChildren(in, sorted.list, FALSE));
  // The existing list survives as well; with the flag set it would have been deleted before
  // reading.
  EXPECT_EQ(sorted.list->GetSize(), 1);
}

TEST(TreeEntrySpareSlots, AnswerFalseAndDoNothing) {
  // A bare entry with no parent, list or document is enough for these calls.
  CTreeEntry entry;
  EXPECT_FALSE(entry.ExtraQuery0());
  EXPECT_FALSE(entry.ExtraQuery1(7));
  EXPECT_FALSE(entry.ExtraQuery2(1, 2));
  entry.ExtraHook0();
  entry.ExtraHook1(1);
  entry.ExtraHook4(1, 2, 3, 4);
  EXPECT_EQ(entry.GetFlags(), 0);
}

}  // namespace
