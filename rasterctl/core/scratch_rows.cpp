/*
 * Allocates the three zeroed rows with calloc, which is why the deleter calls free; a failed
 * allocation throws std::bad_alloc.
 */
#include "rasterctl/core/scratch_rows.h"

#include <cstdlib>
#include <new>

void TScratchRows::TFreeDeleter::operator()(uint8_t* p) const {
  std::free(p);
}

TScratchRows::TScratchRows() {
  for (auto& row : rows_) {
    row.reset(static_cast<uint8_t*>(std::calloc(kScratchRowBytes, 1)));
    if (!row) throw std::bad_alloc();
  }
}
