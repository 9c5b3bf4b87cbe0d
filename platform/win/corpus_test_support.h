// The runs of the fuzz corpora in the test programs: every file of a corpus
// folder goes through the folder's fuzz entry (or through a test's own
// function that calls it). A corpus that is missing or empty fails the
// test, so that a run never passes without having looked at anything; so
// does an input that takes more processor time than kCorpusInputLimit, a
// guard against inputs that make a parser hang (not a benchmark: a parser
// answers a fuzz input in milliseconds, even under the sanitizers). The
// limit counts the processor time of the thread, so it holds at any load.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/win/common_test_support.h"
#include "platform/win/processor_time_test_support.h"

namespace test_support {

inline constexpr std::chrono::milliseconds kCorpusInputLimit{10000};

// Calls fn(path, data, size) for every file of the folder, in name order.
template <class Fn>
void RunCorpusFiles(const std::filesystem::path& folder, Fn&& fn,
                    std::chrono::milliseconds limit = kCorpusInputLimit) {
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << "no corpus at " << folder;
  const size_t files = ForEachCorpusFile(
      folder, [&](const std::filesystem::path& path, const uint8_t* data, size_t size) {
        const TProcessorStopwatch watch;
        fn(path, data, size);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(watch.Elapsed());
        EXPECT_LE(took, limit) << path << " took " << took.count() << " ms of processor time";
      });
  ASSERT_GT(files, 0u) << "the corpus at " << folder << " is empty";
}

// Every file of the folder through a fuzz entry, which must answer 0 (the
// entries end the program themselves on a failed check).
inline void RunFuzzCorpus(const std::filesystem::path& folder,
                          int (*entry)(const uint8_t* data, size_t size),
                          std::chrono::milliseconds limit = kCorpusInputLimit) {
  RunCorpusFiles(
      folder,
      [entry](const std::filesystem::path& path, const uint8_t* data, size_t size) {
        EXPECT_EQ(entry(data, size), 0) << path;
      },
      limit);
}

}  // namespace test_support
