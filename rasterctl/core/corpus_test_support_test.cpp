#include "rasterctl/core/corpus_test_support.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/common_test_support.h"

namespace {

int Accept(const uint8_t*, size_t) {
  return 0;
}
int Refuse(const uint8_t*, size_t) {
  return 1;
}

std::string g_folder;  // the folder of the fatal-failure checks below

void RunOverFolder() {
  raster_test::RunCorpus(g_folder, Accept);
}

// A corpus run that finds nothing fails: a missing folder, and an empty one.
TEST(CorpusRunTest, MissingOrEmptyCorpusFails) {
  test_support::CTempFolder tmp("corpus");
  ASSERT_TRUE(tmp.IsValid());
  g_folder = tmp.File("missing");
  EXPECT_FATAL_FAILURE(RunOverFolder(), "no corpus at");
  g_folder = tmp.Path();
  EXPECT_FATAL_FAILURE(RunOverFolder(), "is empty");
}

// Every file goes through the entry, and an answer other than 0 fails.
TEST(CorpusRunTest, EveryFileIsRunAndAFailingEntryFails) {
  test_support::CTempFolder tmp("corpus");
  ASSERT_TRUE(tmp.IsValid());
  ASSERT_TRUE(test_support::WriteBinaryFile(tmp.File("a"), "x", 1));
  raster_test::RunCorpus(tmp.Path(), Accept);
  EXPECT_NONFATAL_FAILURE(raster_test::RunCorpus(tmp.Path(), Refuse), "/a");
}

}  // namespace
