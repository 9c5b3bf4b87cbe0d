#include "mero/framework/value_holders.h"

#include <gtest/gtest.h>

namespace {

// A holder locks its mutex once however often it is asked, and gives it
// back on Unlock; a holder that goes while locked does not keep it.
TEST(MutexHolder, LocksOnceAndReleases) {
  CMutexHolder mutex(QStringLiteral("Mero"));
  EXPECT_FALSE(mutex.IsLocked());
  mutex.Lock();
  mutex.Lock();  // no second lock of the same mutex (which would hang)
  EXPECT_TRUE(mutex.IsLocked());
  mutex.Unlock();
  EXPECT_FALSE(mutex.IsLocked());
  mutex.Unlock();  // nothing to give back
  mutex.Lock();
  EXPECT_TRUE(mutex.IsLocked());
  EXPECT_EQ(mutex.GetName(), QStringLiteral("Mero"));
}

}  // namespace
