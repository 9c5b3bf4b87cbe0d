#include "mero/framework/hint.h"

#include <gtest/gtest.h>

namespace {

// The flags the views act on: new items are selected unless the sender
// clears the flag; showing an entry neither opens its form nor expands it
// unless asked.
TEST(Hints, DefaultFlags) {
  CHintInsertAfter after(nullptr, nullptr, nullptr);
  CHintInsertFirst first(nullptr, nullptr);
  CHintShowEntry show(nullptr);
  EXPECT_EQ(after.GetSelect(), TRUE);
  EXPECT_EQ(first.GetSelect(), TRUE);
  EXPECT_EQ(show.GetActivateForm(), FALSE);
  EXPECT_EQ(show.GetExpand(), FALSE);
  EXPECT_EQ(show.GetSenderView(), nullptr);
}

}  // namespace
