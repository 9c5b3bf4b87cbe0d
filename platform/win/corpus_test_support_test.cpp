#include "platform/win/corpus_test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/win/common_test_support.h"

namespace {

int Quick(const uint8_t*, size_t) {
  return 0;
}
// An entry that takes its time over the input "slow".
int SlowOnOne(const uint8_t* data, size_t size) {
  if (size == 4 && data[0] == 's') std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return 0;
}

// An input that takes longer than the limit fails the run and is named; the
// others pass.
TEST(CorpusRunTest, InputThatTakesTooLongFails) {
  test_support::CTempFolder tmp("corpus");
  ASSERT_TRUE(tmp.IsValid());
  ASSERT_TRUE(test_support::WriteBinaryFile(tmp.File("fast"), "fast", 4));
  ASSERT_TRUE(test_support::WriteBinaryFile(tmp.File("slow"), "slow", 4));
  test_support::RunFuzzCorpus(tmp.Path(), Quick, std::chrono::milliseconds(20));
  EXPECT_NONFATAL_FAILURE(
      test_support::RunFuzzCorpus(tmp.Path(), SlowOnOne, std::chrono::milliseconds(20)),
      "slow\" took");
}

}  // namespace
