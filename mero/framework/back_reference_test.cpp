#include "mero/framework/back_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A list control stand-in: rows hold item data; Unlink deletes the rows
// of the item, as the entry lists do.
class FakeList : public CEntryBackRefList {
 public:
  void Show(CEntryBackRefList& entryRefs, const void* item) {
    rows.push_back(item);
    entryRefs.Register(item, this, 0);
  }
  void Unlink(const void* first, LPARAM /*second*/) override {
    ++unlinks;
    std::erase(rows, first);
  }
  std::vector<const void*> rows;
  int unlinks = 0;
};

struct FakeEntry {
  CEntryBackRefList refs;
};

TEST(BackRefList, RegisteringTheSameHolderTwiceKeepsOneRecord) {
  FakeEntry entry;
  FakeList list;
  EXPECT_EQ(entry.refs.GetRecordArray(), nullptr);
  entry.refs.Register(&entry, &list, 0);
  entry.refs.Register(&entry, &list, 0);
  EXPECT_EQ(entry.refs.GetRecordCount(), 1);
  entry.refs.Register(&entry, &list, 1);  // another second value is another record
  EXPECT_EQ(entry.refs.GetRecordCount(), 2);
}

TEST(BackRefList, DestroyedEntryLeavesBothListsAndNotAListThatUnregistered) {
  FakeList a, b, cleared;
  int other = 0;
  {
    auto entry = std::make_unique<FakeEntry>();
    a.Show(entry->refs, entry.get());
    a.rows.push_back(&other);
    b.Show(entry->refs, entry.get());
    cleared.Show(entry->refs, entry.get());
    entry->refs.Unregister(&cleared);
    EXPECT_EQ(entry->refs.GetRecordCount(), 2);
  }
  EXPECT_EQ(a.rows, std::vector<const void*>{&other});
  EXPECT_TRUE(b.rows.empty());
  EXPECT_EQ(a.unlinks, 1);
  EXPECT_EQ(b.unlinks, 1);
  EXPECT_EQ(cleared.unlinks, 0);
}

TEST(BackRefList, AListClosedBeforeItsEntriesIsNeverCalled) {
  FakeEntry entry;
  {
    FakeList list;
    list.Show(entry.refs, &entry);
  }
  // The entry dies after the list: no call into freed memory (ASan).
  EXPECT_EQ(entry.refs.GetRecordCount(), 0);
}

TEST(BackRefList, UnlinkMayUnregisterDuringTheEntrysDestruction) {
  struct SelfClearingList : FakeList {
    void Unlink(const void* first, LPARAM second) override {
      FakeList::Unlink(first, second);
      for (CEntryBackRefList* refs : shown) refs->Unregister(this);
    }
    std::vector<CEntryBackRefList*> shown;
  } list;
  auto one = std::make_unique<FakeEntry>();
  FakeEntry two;
  list.Show(one->refs, one.get());
  list.Show(two.refs, &two);
  list.shown = {&one->refs, &two.refs};
  one.reset();
  EXPECT_EQ(list.unlinks, 1);
  EXPECT_EQ(two.refs.GetRecordCount(), 0);
}

}  // namespace
