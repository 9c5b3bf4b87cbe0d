// Fuzz entry of the grid text reader: the bytes are a grid text file; the
// first byte picks a row limit. What was read is saved and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "rasterctl/vector/grid_text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int32_t limit = size > 0 ? data[0] % 4 : 0;
  TStringGrid grid(1, 1);
  LoadGridFromString(text, grid, limit);
  if (grid.RowCount() < 1 || grid.ColCount() < 1) __builtin_trap();
  if (limit > 0 && grid.RowCount() > limit) __builtin_trap();
  // Every cell reads back as one cell.
  const std::string saved = GridText(grid, '\t', 0);
  if (grid.ColCount() > 1) {
    TStringGrid back(1, 1);
    LoadGridFromString(saved, back, 0);
    if (back.RowCount() != grid.RowCount() || back.ColCount() != grid.ColCount()) __builtin_trap();
  }
  return 0;
}
