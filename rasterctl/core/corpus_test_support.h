// The runs of the fuzz corpora in the test programs: every file of a corpus
// folder goes through its fuzz entry. A corpus lies in the corpus/ folder
// beside the folder's sources (the build names it in MERO_CORPUS_DIR for the
// folder's test program; a program run by hand finds it beside its test
// file). A corpus that is missing or empty fails the test, and so does an
// input that hangs the code (platform/win/corpus_test_support.h). The
// seeds of the corpora are written by tools/make_raster_corpus.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"

namespace raster_test {

// The folder of corpus `name` of the folder whose test file is source_file
// (pass __FILE__).
inline std::filesystem::path CorpusFolder(const char* name, const char* source_file) {
  return test_support::CorpusFolder(
      "MERO_CORPUS_DIR", name, std::filesystem::path(source_file).parent_path() / "corpus" / name);
}

// Runs every file of the folder through the entry, which must answer 0 (the
// entries end the program themselves on a failed check) and finish within
// the limit of a corpus input; the folder must exist and hold files.
inline void RunCorpus(const std::filesystem::path& folder,
                      int (*entry)(const uint8_t* data, size_t size)) {
  test_support::RunFuzzCorpus(folder, entry);
}

}  // namespace raster_test
