// The undo list of raster operations: TRFunc, one step that keeps the rows
// of a raster's rectangle in their stored form together with its header,
// palette, status, format word and resolution; TFuncList, the list of at
// most 16 steps whose in-memory steps share a budget of 1,000,000 bytes; and
// FinishRasterOp, the epilogue of every undoable operation.
//
// A step that does not fit the budget goes to a temporary file of its own:
// a "zev" file of the private temporary folder (0700), made 0600 and removed
// from the folder at once, so that only the step's open descriptor holds it;
// its bytes go when the step is freed, and a crash leaves nothing behind.
//
// Rows of a raster whose rows live in its row file (status 3) are saved by
// their descriptors only: the queue of loaded rows is released first, so no
// row bytes are copied.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/core/geometry.h"
#include "rasterctl/pixels/bitmap_header.h"

class TCRaster;

// One undo step (owned by its list).
class TRFunc {
 public:
  TRFunc() = default;
  ~TRFunc();
  TRFunc(const TRFunc&) = delete;
  TRFunc& operator=(const TRFunc&) = delete;

  TCRaster* Raster = nullptr;  // not owned
  int32_t SavedStatus = 0;
  int32_t SavedFormat = 0;
  int32_t SavedDpi = 0;
  std::unique_ptr<THeaderBlock> SavedHeader;
  // kRasterOutOfMemory until complete or when saving failed; 1 no rows
  // saved; 2 rows in Block; 3 rows in File.
  int32_t State = -13;
  int32_t OperationCode = 0;
  std::string Caption;
  int32_t FirstRow = 0;
  int32_t LastRow = -1;
  // Bytes of the saved rows: a record head per row of the range plus the
  // stored bytes of each row held in memory.
  int64_t Size = 0;
  bool InFile = false;
  std::unique_ptr<uint8_t[]> Block;
  int File = -1;  // the step's temporary file (already removed from its folder)
};

class TFuncList {
 public:
  static constexpr int32_t kMaxSteps = 16;
  static constexpr int64_t kMemoryBudget = 1000000;
  // The head of a saved row record: FileOffset (8 bytes, row files pass
  // 4 GB), Length, RowIndex, Compression, Storage (4 bytes each), little-
  // endian; the row's stored bytes follow when Storage is 2.
  static constexpr int64_t kRecordHead = 24;

  // With ClearOwnUndoOnRestore a restore clears the raster's own undo list.
  explicit TFuncList(bool ClearOwnUndoOnRestore);
  ~TFuncList();
  TFuncList(const TFuncList&) = delete;
  TFuncList& operator=(const TFuncList&) = delete;

  // A new step of Rect (null: the whole raster), with the rows when SaveRows:
  // its State (positive: kept, the 17th step drops the oldest;
  // kRasterOutOfMemory: not saved, nothing kept).
  int32_t Push(TCRaster& Raster, const TRect* Rect, int32_t OperationCode,
               const std::string& Caption, bool SaveRows);
  // 1 when the last step was restored; 0 when the list is empty or the
  // restore failed. The step is dropped either way.
  int32_t Undo();
  // The last step restored in combining form (1-bit rasters: a pixel becomes
  // black where the saved and the current row differ) and dropped.
  void UndoCombine();
  void DropLast();
  void Clear();

  std::string GetLastCaption() const;
  void SetLastCaption(const std::string& Text);
  TCRaster* GetLastRaster() const;
  // Size of the steps held in memory.
  int64_t MemoryUsed() const;
  int32_t Count() const { return static_cast<int32_t>(FSteps.size()); }
  // The last step; null when empty.
  const TRFunc* Last() const { return FSteps.empty() ? nullptr : FSteps.back().get(); }

 private:
  int32_t Restore(TRFunc& Step, bool Combine);

  std::vector<std::unique_ptr<TRFunc>> FSteps;  // oldest first
  bool FClearOwnUndoOnRestore;
};

// Ends an undoable operation: on success (Result > 0) the raster is marked
// changed; otherwise, with an undo list, the last step is restored
// (RestoreOnFailure) or dropped.
void FinishRasterOp(TCRaster& Raster, int32_t Result, bool RestoreOnFailure, TFuncList* UndoList);
