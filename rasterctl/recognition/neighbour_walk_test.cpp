#include "rasterctl/recognition/neighbour_walk.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace neighbour_walk_test {

// The elements a pass would compare with element i: the plain walk
// towards the start of the list until one starts too far below, without
// those too far to either side.
std::vector<int32_t> PlainNeighbours(const TAtList& list, int32_t i, double reach) {
  const auto& e = *static_cast<const TRectObject*>(list.Items[static_cast<size_t>(i)]);
  std::vector<int32_t> found;
  for (int32_t j = i - 1; j >= 0; --j) {
    const auto& f = *static_cast<const TRectObject*>(list.Items[static_cast<size_t>(j)]);
    if (e.StartsBelow(f, reach)) break;
    if (!e.SeparatedInX(f, reach)) found.push_back(j);
  }
  return found;
}

std::vector<int32_t> WalkedNeighbours(const TAtList& list, const TNeighbourIndex& index, int32_t i,
                                      double reach) {
  const auto& e = *static_cast<const TRectObject*>(list.Items[static_cast<size_t>(i)]);
  std::vector<int32_t> found;
  TNeighbourWalk walk(index, i);
  int32_t last = i;
  for (int32_t j; (j = walk.Next(e, reach)) >= 0;) {
    EXPECT_LT(j, last);  // in the list's order, each once
    last = j;
    const auto& f = *static_cast<const TRectObject*>(list.Items[static_cast<size_t>(j)]);
    if (e.StartsBelow(f, reach)) break;
    if (!e.SeparatedInX(f, reach)) found.push_back(j);
  }
  return found;
}

void AddRect(TAtList& list, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  auto r = std::make_unique<TRectObject>();
  r->XMin = x0, r->YMin = y0, r->XMax = x1, r->YMax = y1;
  list.Add(r.release());
}

TEST(NeighbourWalkTest, VisitsWhatThePlainWalkWouldTake) {
  // Short pieces and long lines over a wide page, so that walks take one
  // strip, several, and the wider levels.
  std::mt19937 random(53);
  TAtList list;
  for (int32_t k = 0; k < 1500; ++k) {
    const int32_t x = static_cast<int32_t>(random() % 20000),
                  y = static_cast<int32_t>(random() % 3000);
    const int32_t kind = static_cast<int32_t>(random() % 10);
    const int32_t w =
        kind == 0 ? static_cast<int32_t>(random() % 15000) : static_cast<int32_t>(random() % 60);
    const int32_t h =
        kind == 1 ? static_cast<int32_t>(random() % 2000) : static_cast<int32_t>(random() % 60);
    AddRect(list, x, y, x + w, y + h);
  }
  list.SortByTopDesc();
  const TNeighbourIndex index(list);
  for (const double reach : {0.0, 5.0, 64.0, 700.0})
    for (int32_t i = list.Count() - 1; i >= 0; i -= 7)
      ASSERT_EQ(WalkedNeighbours(list, index, i, reach), PlainNeighbours(list, i, reach))
          << "element " << i << " reach " << reach;
}

TEST(NeighbourWalkTest, AnElementThatGrowsReachesFurtherAndRestartTakesAllAgain) {
  TAtList list;
  AddRect(list, 5000, 40, 5010, 50);  // far right, below
  AddRect(list, 0, 30, 10, 40);       // near, below
  AddRect(list, 100, 0, 110, 10);     // the element
  list.SortByTopDesc();
  const TNeighbourIndex index(list);
  auto& e = *static_cast<TRectObject*>(list.Items[2]);
  TNeighbourWalk walk(index, 2);
  EXPECT_EQ(walk.Next(e, 100), 1);
  // The element now reaches the far one too.
  e.XMax = 4990;
  EXPECT_EQ(walk.Next(e, 100), 0);
  EXPECT_EQ(walk.Next(e, 100), -1);
  walk.Restart();
  EXPECT_EQ(walk.Next(e, 100), 1);
  EXPECT_EQ(walk.Next(e, 100), 0);
  EXPECT_EQ(walk.Next(e, 100), -1);
}

TEST(NeighbourWalkTest, AnEmptyListAndTheFirstElementHaveNoNeighbours) {
  TAtList empty;
  const TNeighbourIndex none(empty);
  TRectObject e;
  EXPECT_EQ(TNeighbourWalk(none, 0).Next(e, 10), -1);
  TAtList one;
  AddRect(one, 0, 0, 10, 10);
  const TNeighbourIndex index(one);
  EXPECT_EQ(TNeighbourWalk(index, 0).Next(e, 10), -1);
}

}  // namespace neighbour_walk_test
