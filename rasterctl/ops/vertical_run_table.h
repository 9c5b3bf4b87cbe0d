// TVertTable, the vertical run table: a buffer that lets a bilevel raster be
// written column by column although its rows are stored compressed. For
// every target row it collects up to 20 short runs of black pixels and paints
// them into the row in one batch, so that a quarter turn loads and stores
// each target row once per 20 runs instead of once per pixel.
//
// A position is a pixel index along the target row before mirroring: the run
// (high, low) covers target columns length - 1 - high .. length - 1 - low.
// Runs grow only downwards, so the positions of one target row are added in
// decreasing order; the batches are then painted from left to right.
#pragma once

#include <cstdint>
#include <memory>

class TCRaster;

class TVertTable {
 public:
  static constexpr int32_t kRunsPerSlot = 20;
  // Entries are 16-bit below this length, 32-bit from it on.
  static constexpr int32_t kWideLength = 65520;

  // A zero-filled table of RowCount slots for target rows of Length pixels.
  // Status() tells whether it could be had.
  TVertTable(int32_t RowCount, int32_t Length);
  ~TVertTable();
  TVertTable(const TVertTable&) = delete;
  TVertTable& operator=(const TVertTable&) = delete;

  // 1, or kRasterOutOfMemory when the table could not be allocated (its 64-bit
  // size is checked first); a failed table adds and paints nothing.
  int32_t Status() const { return status_; }
  bool Wide() const { return wide_; }
  int32_t RowCount() const { return row_count_; }
  int32_t Length() const { return length_; }

  // One black pixel at Position of target row Row (Direction has no
  // effect). A slot that reaches 20 runs is painted into Raster at once.
  void AddPixel(TCRaster& Raster, int32_t Row, int32_t Position, int32_t Direction);
  // AddPixel for the rows FirstRow..LastRow (in increasing order) at one
  // position: a run of a source row in a quarter turn.
  void AddColumnRun(TCRaster& Raster, int32_t FirstRow, int32_t LastRow, int32_t Position);
  // Paints the pending runs of every target row (rows without runs are not
  // loaded) and empties the table.
  void FlushAll(TCRaster& Raster, int32_t Direction);

 private:
  template <class T>
  T* Table();
  template <class T>
  void AddPixelT(TCRaster& Raster, int32_t Row, int32_t Position);
  template <class T>
  void AddColumnRunT(TCRaster& Raster, int32_t FirstRow, int32_t LastRow, int32_t Position);
  template <class T>
  void FlushAllT(TCRaster& Raster);
  template <class T>
  void PaintSlot(TCRaster& Raster, int32_t Row, T* Slot);

  int32_t row_count_ = 0;
  int32_t length_ = 0;
  bool wide_ = false;
  int32_t status_ = 1;
  std::unique_ptr<uint16_t[]> narrow_;
  std::unique_ptr<int32_t[]> wide_table_;
};
