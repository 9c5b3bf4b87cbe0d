/*
 * Checks TAtList and TRectObject with items that add to a shared counter in their destructor. The
 * counter shows who was freed and how often, while Ids turns the remaining entries into a vector
 * that can be compared for order. The swap file tests work on real temporary files, and the
 * geometry test uses two boxes with inclusive edges.
 */
#include "rasterctl/core/owning_list.h"
#include "rasterctl/core/file_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

namespace {

// An item that counts its destructions.
struct Counted : TRectObject {
  // Both minimums come before both maximums: 20, 20, 22, 29 spans 20 to 22 in X and 20 to 29 in Y.
  Counted(int id, int* freed, int x_min = 0, int y_min = 0, int x_max = 0, int y_max = 0)
      : Id(id), Freed(freed) {
    XMin = x_min;
    YMin = y_min;
    XMax = x_max;
    YMax = y_max;
  }
  // The counter must outlive the item, so the tests declare it before the list: locals are
  // destroyed in reverse order.
  ~Counted() override { ++*Freed; }
  int Id;
  int* Freed;
};

// A plain item that is no rectangle.
struct Plain : TOwnedObject {};

std::vector<int> Ids(const TAtList& list) {
  std::vector<int> ids;
  // The cast is unchecked, so the list may hold Counted items and null entries but no Plain. Null
  // shows as -1.
  for (TOwnedObject* o : list.Items) ids.push_back(o ? static_cast<Counted*>(o)->Id : -1);
  return ids;
}

}  // namespace

TEST(AtListTest, NewListHasAnEmptyBoundingBoxAndNoSwapFile) {
  TAtList list;
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.XMin, 2147483647);
  EXPECT_EQ(list.XMax, -2147483647);
  EXPECT_EQ(list.YMin, 2147483647);
  EXPECT_EQ(list.YMax, -2147483647);
  EXPECT_EQ(list.SwapStream, nullptr);
  EXPECT_EQ(list.OwnsSwapFile, 1);
  EXPECT_EQ(list.SwapError, 0);
  TAtList sized(50);
  // At least 50, because reserve may allocate more than it was asked for.
  EXPECT_GE(sized.Capacity(), 50);
  EXPECT_EQ(sized.Count(), 0);
}

TEST(AtListTest, FreeLastBeyondTheCountEmptiesTheList) {
  int freed = 0;
  TAtList list;
  for (int i = 0; i < 4; ++i) list.Add(new Counted(i, &freed));
  list.FreeLast(10);
  EXPECT_EQ(freed, 4);
  EXPECT_EQ(list.Count(), 0);
  // PackList swaps in a vector built from an empty range, which takes the old storage away.
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(AtListTest, FreeLastFreesOnlyTheTail) {
  int freed = 0;
  TAtList list;
  for (int i = 0; i < 5; ++i) list.Add(new Counted(i, &freed));
  list.FreeLast(2);
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(Ids(list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(list.Capacity(), 3);
}

TEST(AtListTest, PurgeDeletedKeepsTheOrderOfTheKeptItems) {
  int freed = 0;
  TAtList list;
  for (int i = 0; i < 6; ++i) {
    auto* item = new Counted(i, &freed);
    // Marks the items 1 and 4.
    item->Deleted = (i % 3 == 1) ? 1 : 0;
    list.Add(item);
  }
  list.Add(new Plain);  // not a rectangle: never purged
  list.PurgeDeleted();
  EXPECT_EQ(freed, 2);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(static_cast<Counted*>(list.Items[0])->Id, 0);
  EXPECT_EQ(static_cast<Counted*>(list.Items[1])->Id, 2);
  EXPECT_EQ(static_cast<Counted*>(list.Items[2])->Id, 3);
  EXPECT_EQ(static_cast<Counted*>(list.Items[3])->Id, 5);
  // Still last and still alive: purging needs a TRectObject, and packing keeps the order.
  EXPECT_NE(dynamic_cast<Plain*>(list.Items[4]), nullptr);
}

TEST(AtListTest, ClampIndexAndCheckedAccess) {
  int freed = 0;
  TAtList list;
  EXPECT_EQ(list.ClampIndex(7), 0);
  EXPECT_THROW(list.GetItem(0), EListError);
  for (int i = 0; i < 4; ++i) list.Add(new Counted(i, &freed));
  EXPECT_EQ(list.ClampIndex(-5), 0);
  EXPECT_EQ(list.ClampIndex(list.Count() + 3), list.Count() - 1);
  EXPECT_EQ(list.ClampIndex(2), 2);
  EXPECT_THROW(list.GetItem(4), EListError);
  EXPECT_THROW(list.GetItem(-1), EListError);
  // The index check comes before the erase, so the list keeps its four items for the access below.
  EXPECT_THROW(list.DeleteItem(9), EListError);
  EXPECT_EQ(static_cast<Counted*>(list.GetItem(3))->Id, 3);
}

TEST(AtListTest, DestroyFreesEveryItemOnceAlsoAfterFreeItem) {
  int freed = 0;
  {
    TAtList list;
    for (int i = 0; i < 5; ++i) list.Add(new Counted(i, &freed));
    list.FreeItem(1);
    // Index 3 still means item 3, because FreeItem(1) shifted nothing.
    list.FreeItem(3);
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(list.Count(), 5);  // the entries stay, empty
    EXPECT_EQ(list.Items[1], nullptr);
    // This removes the entry as well, so the count drops to 4, two of them null.
    list.DeleteItem(0);
    EXPECT_EQ(freed, 3);
    EXPECT_EQ(list.Count(), 4);
  }
  // Three were freed above. The destructor adds items 2 and 4, and deleting the null entries
  // counts nothing.
  EXPECT_EQ(freed, 5);
}

TEST(AtListTest, ExchangeAndReverse) {
  int freed = 0;
  TAtList list;
  for (int i = 0; i < 5; ++i) list.Add(new Counted(i, &freed));
  list.Exchange(0, 4);
  EXPECT_EQ(Ids(list), (std::vector<int>{4, 1, 2, 3, 0}));
  list.Exchange(0, 5);  // invalid: nothing
  list.Exchange(-1, 2);
  EXPECT_EQ(Ids(list), (std::vector<int>{4, 1, 2, 3, 0}));
  list.Reverse();
  EXPECT_EQ(Ids(list), (std::vector<int>{0, 3, 2, 1, 4}));
}

TEST(AtListTest, Sorts) {
  int freed = 0;
  TAtList list;
  //                       id  xmin ymin xmax ymax
  list.Add(new Counted(0, &freed, 30, 5, 31, 50));   // height 46, extent 45
  list.Add(new Counted(1, &freed, 10, 40, 70, 41));  // height 2, extent 60
  list.Add(new Counted(2, &freed, 20, 20, 22, 29));  // height 10, extent 9
  list.SortByLeft();
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 0}));
  // YMin 40, 20, 5 gives the same order as XMin 10, 20, 30 did, and so do the heights 2, 10, 46 in
  // the next sort.
  list.SortByTopDesc();
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 0}));
  list.SortByHeight();
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 0}));
  list.SortByExtentDesc();
  // Extents 60, 45 and 9 put item 0 ahead of item 2, which tells this sort from the ones before.
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 0, 2}));
  SortByLeftDesc(list);
  EXPECT_EQ(Ids(list), (std::vector<int>{0, 2, 1}));
}

TEST(AtListTest, PackListDropsEmptyEntries) {
  int freed = 0;
  TAtList list;
  for (int i = 0; i < 4; ++i) list.Add(new Counted(i, &freed));
  list.FreeItem(0);
  list.FreeItem(2);
  PackList(list);
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 3}));
  // Two entries were kept of four, and the capacity follows.
  EXPECT_EQ(list.Capacity(), 2);
}

TEST(AtListTest, SwapFileIsDeletedOnCloseUnlessTheListGaveItAway) {
  std::string name;
  {
    TAtList list;
    list.OpenSwapFile();
    ASSERT_NE(list.SwapStream, nullptr);
    name = list.SwapFileName;
    EXPECT_TRUE(FileExists(name));
    const char data[] = "bulk";
    EXPECT_EQ(std::fwrite(data, 1, 4, list.SwapStream), 4u);
    // A stream opened for update needs a repositioning call between writing and reading.
    std::rewind(list.SwapStream);
    char back[4] = {};
    EXPECT_EQ(std::fread(back, 1, 4, list.SwapStream), 4u);
    EXPECT_EQ(std::string(back, 4), "bulk");
  }
  // The list's destructor has closed the stream and removed the file.
  EXPECT_FALSE(FileExists(name));
  {
    TAtList list;
    list.OpenSwapFile();
    name = list.SwapFileName;
    // The destructor still closes the stream but leaves the file, so the test has to remove it
    // itself.
    list.OwnsSwapFile = 0;
  }
  EXPECT_TRUE(FileExists(name));
  ::unlink(name.c_str());
}

TEST(RectObjectTest, Geometry) {
  int freed = 0;
  Counted a(0, &freed, -3, 2, 4, 9);
  // Both edges belong to the box: 4 - (-3) + 1 = 8.
  EXPECT_EQ(a.Width(), 8);
  EXPECT_EQ(a.Height(), 8);
  EXPECT_EQ(a.CenterX(), 0);  // (-3 + 4) / 2 truncates toward zero
  // (2 + 9) / 2 = 5.5 is cut to 5.
  EXPECT_EQ(a.CenterY(), 5);
  EXPECT_EQ(a.Area(), 64);
  Counted b(1, &freed, 7, 12, 9, 20);
  EXPECT_FALSE(a.SeparatedInX(b, 3.0));  // 7 > 4 + 3 is false
  EXPECT_TRUE(a.SeparatedInX(b, 2.0));
  EXPECT_TRUE(b.SeparatedInX(a, 2.0));
  EXPECT_TRUE(a.StartsBelow(b, 2.0));  // 12 > 9 + 2
  EXPECT_FALSE(a.StartsBelow(b, 3.0));
  EXPECT_FALSE(b.StartsBelow(a, 0));
}
