#include "platform/win/corpus_test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/win/common_test_support.h"
#include "platform/win/processor_time_test_support.h"

namespace {

int Quick(const uint8_t*, size_t) {
  return 0;
}
// An entry that works on the input "slow" for longer than the limit.
int SlowOnOne(const uint8_t* data, size_t size) {
  if (size == 4 && data[0] == 's') test_support::SpendProcessorTime(std::chrono::milliseconds(50));
  return 0;
}

// An input that takes more processor time than the limit fails the run and
// is named; the others pass.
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
