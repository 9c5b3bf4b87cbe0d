// Fuzz entry of the reference tables of the indexing form (tables of keys
// and values kept by hand or in other programs): the input is the table's
// file. It is loaded; every key of its first rows is looked up and finds a
// row of its key; the group list of each is built; a row of the table is
// not learnt again, and a new row is appended to the file and found after
// the table is read again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "rasterctl/standalone/index_definition.h"
#include "rasterctl/standalone/reference_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using test_support::FuzzCheck;
  static test_support::CTempFolder folder("reference-tables-fuzz");
  if (!folder.IsValid()) return 0;
  TIndexRef ref;
  ref.FileName = folder.File("ref1.txt");
  if (!test_support::WriteBinaryFile(ref.FileName, data, size)) return 0;
  if (!ref.Load()) return 0;  // too large to be read
  FuzzCheck(ref.Loaded() && ref.RowCount() >= 1 && ref.ColCount() >= 1);
  const int32_t rows = std::min(ref.RowCount(), 64);
  for (int32_t r = 0; r < rows; ++r) {
    std::string key = ref.Cell(0, r);
    const std::string asked = key;
    ref.Lookup(key, ref.ColCount() - 1, 0);
    // A key of the table always finds a row: the first of its folded key.
    FuzzCheck(FoldKey(key) == FoldKey(asked));
    ref.GroupList(asked, ";");
    // A row of the table is nothing new.
    std::vector<std::string> row;
    for (int32_t c = 0; c < ref.ColCount(); ++c) row.push_back(ref.Cell(c, r));
    FuzzCheck(ref.LearnRow(row) == TIndexRef::kNothingNew);
  }
  if (ref.ColCount() < 2) return 0;  // the file's first line names no separator
  const std::vector<std::string> fresh = {"neu-fuzz", "gelernt"};
  const TIndexRef::TLearnResult learnt = ref.LearnRow(fresh);
  if (learnt == TIndexRef::kNothingNew) return 0;  // the table has the row already
  FuzzCheck(learnt == TIndexRef::kAdded);
  std::string key = "NEU-FUZZ";
  FuzzCheck(!ref.Lookup(key, 0, 0).empty() && FoldKey(key) == "neu-fuzz");
  TIndexRef again;
  again.FileName = ref.FileName;
  if (!again.Load()) return 0;
  bool found = false;
  for (int32_t r = 0; r < again.RowCount() && !found; ++r)
    found = again.Cell(0, r) == fresh[0] && again.Cell(1, r) == fresh[1];
  FuzzCheck(found);
  return 0;
}
