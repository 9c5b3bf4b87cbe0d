/*
 * Checks the text of an outline number as levels are added, counted up and removed, and that a
 * very long chain can be deleted.
 */
#include "mero/framework/outline_number.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(OutlineNumber, LevelsAndText) {
  COutlineNumber number;
  EXPECT_EQ(number.GetText(), QStringLiteral("1"));
  number.IncrementLast();  // 2
  number.AppendLevel();    // 2.1
  number.AppendLevel();
  number.IncrementLast();
  number.IncrementLast();  // 2.1.3
  EXPECT_EQ(number.GetText(), QStringLiteral("2.1.3"));
  number.RemoveLastLevel();
  EXPECT_EQ(number.GetText(), QStringLiteral("2.1"));
  number.RemoveLastLevel();
  number.RemoveLastLevel();  // a single node stays
  EXPECT_EQ(number.GetText(), QStringLiteral("2"));
}

TEST(OutlineNumber, ADeepChainIsDeletedWithoutRecursion) {
  auto number = std::make_unique<COutlineNumber>();
  COutlineNumber* last = number.get();
  // Appending to the node just returned keeps the walk to the end short; starting from the first
  // node would make the loop quadratic.
  for (int i = 0; i < 200000; ++i) last = last->AppendLevel();
  number.reset();  // ASan would report a stack overflow
}

}  // namespace
