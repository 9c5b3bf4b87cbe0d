// Fuzz entry of the batch dialog's readers of outside files: the input is
// a batch file (its lines name batch functions) and a digitiser table
// (".fmf") to merge. The functions read are functions of the table and
// read back the same once written; the table merges into the cells of its
// lines (twice over as two tables), or is refused as too large.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "rasterctl/standalone/batch_dialog.h"
#include "rasterctl/vector/grid_text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using test_support::FuzzCheck;
  static test_support::CTempFolder folder("batch-files-fuzz");
  if (!folder.IsValid()) return 0;
  const std::string file = folder.File("job.txt");
  if (!test_support::WriteBinaryFile(file, data, size)) return 0;

  bool readable = false;
  const std::vector<std::string> functions = ReadBatchFile(file, &readable);
  FuzzCheck(readable);
  const auto& names = BatchFunctionNames();
  for (const std::string& f : functions)
    FuzzCheck(std::find(names.begin(), names.end(), f) != names.end());
  const std::string copy = folder.File("copy.txt");
  FuzzCheck(WriteBatchFile(copy, functions));
  FuzzCheck(ReadBatchFile(copy) == functions);

  TStringGrid once, twice;
  std::string unreadable;
  bool too_large = false;
  const bool merged = MergeDigitizerTables({file}, once, &unreadable, &too_large);
  FuzzCheck(merged != too_large);
  if (!merged) {
    FuzzCheck(once.RowCount() == 0 && unreadable == file);
    return 0;
  }
  FuzzCheck(int64_t{once.ColCount()} * once.RowCount() <= kGridCellLimit);
  FuzzCheck(once.StoredCells() <= static_cast<int64_t>(size));
  for (int32_t r = 0; r < once.RowCount(); ++r)
    for (int32_t c = 0; c < once.ColCount(); ++c)
      FuzzCheck(once.Cell(c, r).find_first_of("\t\r\n") == std::string::npos);
  if (MergeDigitizerTables({file, file}, twice, &unreadable, &too_large)) {
    FuzzCheck(twice.RowCount() == 2 * once.RowCount() && twice.ColCount() == once.ColCount());
    for (int32_t r = 0; r < once.RowCount(); ++r)
      for (int32_t c = 0; c < once.ColCount(); ++c)
        FuzzCheck(twice.Cell(c, r + once.RowCount()) == once.Cell(c, r));
  } else {
    FuzzCheck(too_large);
  }
  return 0;
}
