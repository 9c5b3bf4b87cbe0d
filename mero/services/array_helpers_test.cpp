/*
 * Checks the array helpers with null arrays, a null slot and a slot filled on first use.
 */
#include "mero/services/array_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ArrayHelpersTest, SafeCountAndGetOrCreateArray) {
  EXPECT_EQ(SafeCount(static_cast<const CObArray*>(nullptr)), 0);
  EXPECT_EQ(SafeCount(static_cast<const CStringArray*>(nullptr)), 0);
  CObArray* array = nullptr;
  CObArray* created = GetOrCreateArray(&array);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created, array);
  created->Add(nullptr);
  EXPECT_EQ(GetOrCreateArray(&array), created);  // created once only
  EXPECT_EQ(SafeCount(array), 1);
  // The helper only creates the array; deleting it is left to the caller.
  delete array;
  EXPECT_EQ(GetOrCreateArray(nullptr), nullptr);
}

}  // namespace
