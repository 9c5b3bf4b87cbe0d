/*
 * Collects black runs per target row in fixed slots and turns each full or flushed slot into one
 * row load, a series of span writes and one store. The public calls check the status, bound rows
 * and positions, and pick the 16- or 32-bit instantiation; the templates rely on those checks. A
 * slot's first entry counts its pending runs. FlushAll must follow the last add, because the
 * destructor paints nothing.
 */
#include "rasterctl/ops/vertical_run_table.h"

#include <new>
#include <type_traits>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

// A slot: the run count, then 20 runs of (high, low).
constexpr int64_t kSlotEntries = 1 + 2 * TVertTable::kRunsPerSlot;
// Larger tables are refused before any allocation: a raster's target rows
// never need this much.
constexpr int64_t kMaxTableBytes = int64_t{1} << 31;

template <class T>
std::unique_ptr<T[]> AllocateTable(int64_t entries) {
  // The trailing parentheses zero the entries, so every slot starts with a run count of 0. At 82
  // bytes per 16-bit slot the limit admits 26189239 rows.
  if (entries <= 0 || entries * static_cast<int64_t>(sizeof(T)) > kMaxTableBytes) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(entries)]());
}

}  // namespace

TVertTable::TVertTable(int32_t RowCount, int32_t Length)
    : row_count_(RowCount), length_(Length), wide_(Length >= kWideLength) {
  // Zero or negative dimensions become 0 entries, which AllocateTable refuses, so they also end in
  // kRasterOutOfMemory.
  const int64_t entries = RowCount > 0 && Length > 0 ? int64_t{RowCount} * kSlotEntries : 0;
  bool ok = false;
  if (wide_) {
    wide_table_ = AllocateTable<int32_t>(entries);
    ok = wide_table_ != nullptr;
  } else {
    narrow_ = AllocateTable<uint16_t>(entries);
    ok = narrow_ != nullptr;
  }
  status_ = ok ? 1 : kRasterOutOfMemory;
}

TVertTable::~TVertTable() = default;

template <class T>
T* TVertTable::Table() {
  if constexpr (std::is_same_v<T, uint16_t>)
    return narrow_.get();
  else
    return wide_table_.get();
}

template <class T>
void TVertTable::PaintSlot(TCRaster& Raster, int32_t Row, T* Slot) {
  Raster.LoadRow(Row);
  uint8_t* row = Raster.FRowBuffer.data();
  const int32_t n = static_cast<int32_t>(Slot[0]);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t high = static_cast<int32_t>(Slot[1 + 2 * k]);
    const int32_t low = static_cast<int32_t>(Slot[2 + 2 * k]);
    // Mirroring swaps the ends: with length 50, run (20, 10) covers columns 29 to 39.
    SetBitSpan(row, length_ - 1 - high, length_ - 1 - low, 0);
  }
  Raster.StoreRow(Row);
  Slot[0] = 0;
}

template <class T>
void TVertTable::AddPixelT(TCRaster& Raster, int32_t Row, int32_t Position) {
  T* slot = Table<T>() + int64_t{Row} * kSlotEntries;
  const int32_t n = static_cast<int32_t>(slot[0]);
  const T p = static_cast<T>(Position);
  // Entry 2 * n is the low end of the last run. After 20 is added, slot[2] is 20, so adding 19
  // lowers it to 19; adding 19 again opens a new run.
  if (n > 0 && static_cast<int32_t>(slot[2 * n]) == Position + 1) {
    slot[2 * n] = p;  // the last run grows by one pixel
    return;
  }
  slot[1 + 2 * n] = p;
  slot[2 + 2 * n] = p;
  slot[0] = static_cast<T>(n + 1);
  // Painting at 20 runs keeps n at 19 or less on entry, so the highest index written is 40, the
  // slot's last entry.
  if (n + 1 == kRunsPerSlot) PaintSlot(Raster, Row, slot);
}

template <class T>
void TVertTable::AddColumnRunT(TCRaster& Raster, int32_t FirstRow, int32_t LastRow,
                               int32_t Position) {
  for (int32_t row = FirstRow; row <= LastRow; ++row) AddPixelT<T>(Raster, row, Position);
}

template <class T>
void TVertTable::FlushAllT(TCRaster& Raster) {
  T* table = Table<T>();
  for (int32_t row = 0; row < row_count_; ++row) {
    T* slot = table + int64_t{row} * kSlotEntries;
    if (slot[0] > 0) PaintSlot(Raster, row, slot);
  }
}

void TVertTable::AddPixel(TCRaster& Raster, int32_t Row, int32_t Position, int32_t /*Direction*/) {
  if (status_ != 1 || Row < 0 || Row >= row_count_ || Position < 0 || Position >= length_) return;
  if (wide_)
    AddPixelT<int32_t>(Raster, Row, Position);
  else
    AddPixelT<uint16_t>(Raster, Row, Position);
}

void TVertTable::AddColumnRun(TCRaster& Raster, int32_t FirstRow, int32_t LastRow,
                              int32_t Position) {
  if (status_ != 1 || Position < 0 || Position >= length_) return;
  if (FirstRow < 0) FirstRow = 0;
  if (LastRow >= row_count_) LastRow = row_count_ - 1;
  if (wide_)
    AddColumnRunT<int32_t>(Raster, FirstRow, LastRow, Position);
  else
    AddColumnRunT<uint16_t>(Raster, FirstRow, LastRow, Position);
}

void TVertTable::FlushAll(TCRaster& Raster, int32_t /*Direction*/) {
  if (status_ != 1) return;
  if (wide_)
    FlushAllT<int32_t>(Raster);
  else
    FlushAllT<uint16_t>(Raster);
}
