/*
 * Saves rows and header data of a raster before it is changed, and puts them back on undo. Push
 * records the header and, if asked, a range of whole rows as a sequence of records, held in a
 * memory block or, when the budget is used up, in an unnamed temporary file. Restore reads the
 * same sequence back in order, after first bringing the raster to its old size. Writer and reader
 * share one layout: a fixed head, then the row's bytes if the row was in memory. A step's State
 * tells which form it has: 1 header only, 2 memory, 3 file. Undo and UndoCombine take the newest
 * step off the list before restoring it.
 */
#include "rasterctl/raster/undo_list.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_files.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/row_cache.h"

namespace {

// The head of one saved row record (see TFuncList::kRecordHead).
struct TRecord {
  int64_t FileOffset = 0;
  int32_t Length = 0;
  int32_t RowIndex = 0;
  int32_t Compression = 0;
  int32_t Storage = 0;
};

// Stores the lowest byte first whatever the machine's byte order: 0x0102 in 4 bytes becomes 02 01
// 00 00.
void PutLe(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t GetLe(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

// Fills 24 bytes, the offset in 8 and four fields in 4 each. GetRecord must read the same
// positions.
void PutRecord(uint8_t* p, const TCRow& row) {
  PutLe(p, static_cast<uint64_t>(row.FileOffset), 8);
  PutLe(p + 8, static_cast<uint32_t>(row.Length), 4);
  PutLe(p + 12, static_cast<uint32_t>(row.RowIndex), 4);
  PutLe(p + 16, static_cast<uint32_t>(row.Compression), 4);
  PutLe(p + 20, static_cast<uint32_t>(row.Storage), 4);
}

TRecord GetRecord(const uint8_t* p) {
  TRecord r;
  r.FileOffset = static_cast<int64_t>(GetLe(p, 8));
  r.Length = static_cast<int32_t>(static_cast<uint32_t>(GetLe(p + 8, 4)));
  r.RowIndex = static_cast<int32_t>(static_cast<uint32_t>(GetLe(p + 12, 4)));
  r.Compression = static_cast<int32_t>(static_cast<uint32_t>(GetLe(p + 16, 4)));
  r.Storage = static_cast<int32_t>(static_cast<uint32_t>(GetLe(p + 20, 4)));
  return r;
}

// Bytes a row adds to its record beyond the head.
int64_t RowBytesSaved(const TCRow& row) {
  // A row that lies in the row file adds nothing; its head alone is saved, so restoring it relies
  // on the row file still holding its bytes at FileOffset.
  return row.Storage == kRowInMemory && row.Data ? std::max(row.Length, 0) : 0;
}

// Goes on after short and interrupted reads until size bytes are in. The end of the file counts as
// failure, so data is complete only when the answer is true.
bool ReadAll(int fd, int64_t offset, uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

// Writes through a buffer of its own; the first failure sticks.
class TStepWriter {
 public:
  explicit TStepWriter(int fd) : fd_(fd), buffer_(kBufferBytes) {}
  void Write(const uint8_t* data, size_t size) {
    if (failed_) return;
    // Earlier bytes are flushed first, which keeps the order when a large piece then bypasses the
    // buffer.
    if (used_ + size > buffer_.size()) Flush();
    if (size >= buffer_.size()) {
      failed_ = failed_ || !WriteAll(fd_, data, size);
      return;
    }
    std::memcpy(buffer_.data() + used_, data, size);
    used_ += size;
  }
  bool Flush() {
    // Must be called after the last Write; until then the tail is only in the buffer and a failed
    // write may not have shown yet.
    if (!failed_ && used_) failed_ = !WriteAll(fd_, buffer_.data(), used_);
    used_ = 0;
    return !failed_;
  }

 private:
  static constexpr size_t kBufferBytes = 262144;
  int fd_;
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  bool failed_ = false;
};

// Reads the records of a step in order, from its block or its file.
class TStepReader {
 public:
  explicit TStepReader(const TRFunc& step) : step_(step) {
    if (step.State == 3) buffer_.resize(kBufferBytes);
  }
  // The next count bytes; null when the step holds no more or a read failed.
  const uint8_t* Next(int64_t count) {
    // Comparing with what remains, rather than adding to pos_, avoids overflow for a large count.
    if (count < 0 || count > step_.Size - pos_) return nullptr;
    const uint8_t* p = nullptr;
    if (step_.State == 2) {
      p = step_.Block.get() + pos_;
    } else {
      // The buffer grows for a row longer than it. For a file step the returned pointer holds only
      // until the next call, which overwrites the buffer.
      if (count > static_cast<int64_t>(buffer_.size())) buffer_.resize(static_cast<size_t>(count));
      if (!ReadAll(step_.File, pos_, buffer_.data(), static_cast<size_t>(count))) return nullptr;
      p = buffer_.data();
    }
    pos_ += count;
    return p;
  }

 private:
  static constexpr size_t kBufferBytes = 262144;
  const TRFunc& step_;
  std::vector<uint8_t> buffer_;
  int64_t pos_ = 0;
};

// Needs Size to be set already from the same rows, as the copying below does no bounds check.
// Returns the step's new State, or an error when the block can't be allocated.
int32_t SaveToMemory(TRFunc& step) {
  const TCRaster& raster = *step.Raster;
  step.Block.reset(new (std::nothrow) uint8_t[static_cast<size_t>(step.Size) + 4]);
  if (!step.Block) return kRasterOutOfMemory;
  uint8_t* p = step.Block.get();
  for (int32_t y = step.FirstRow; y <= step.LastRow; ++y) {
    const TCRow& row = *raster.FRows[static_cast<size_t>(y)];
    PutRecord(p, row);
    p += TFuncList::kRecordHead;
    if (const int64_t n = RowBytesSaved(row)) {
      std::memcpy(p, row.Data.get(), static_cast<size_t>(n));
      p += n;
    }
  }
  return 2;
}

int32_t SaveToFile(TRFunc& step) {
  std::string name;
  if (!TempFileName(name)) return kRasterOutOfMemory;
  // Opened without O_CREAT, so the file has to exist under that name by now.
  step.File = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
  // Only the descriptor keeps the file from now on.
  ::unlink(name.c_str());
  if (step.File < 0) return kRasterOutOfMemory;
  const TCRaster& raster = *step.Raster;
  TStepWriter writer(step.File);
  uint8_t head[TFuncList::kRecordHead];
  for (int32_t y = step.FirstRow; y <= step.LastRow; ++y) {
    const TCRow& row = *raster.FRows[static_cast<size_t>(y)];
    PutRecord(head, row);
    writer.Write(head, sizeof head);
    if (const int64_t n = RowBytesSaved(row)) writer.Write(row.Data.get(), static_cast<size_t>(n));
  }
  // The final flush reports any earlier failure too, so a partly written file never gets State 3.
  return writer.Flush() ? 3 : kRasterOutOfMemory;
}

// Drops the cached copies of the rows FirstRow..LastRow without storing
// them: those rows take the step's content.
void ForgetCachedRows(TCRaster& raster, int32_t first, int32_t last) {
  auto& items = raster.FMonoQueue.Items;
  for (auto it = items.begin(); it != items.end();) {
    TCRow* row = *it;
    // Every row object keeps the number of its place.
    if (row->RowIndex >= first && row->RowIndex <= last) {
      // The unsaved pixels are given up here; left in place, they would stand beside the restored
      // row as a stale copy.
      row->WorkCopy.reset();
      row->WorkChanged = false;
      it = items.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

TRFunc::~TRFunc() {
  // The file has no name any more, so closing the descriptor also frees its space.
  if (File >= 0) ::close(File);
}

TFuncList::TFuncList(bool ClearOwnUndoOnRestore) : FClearOwnUndoOnRestore(ClearOwnUndoOnRestore) {}

TFuncList::~TFuncList() = default;

// Steps kept in files don't count against the memory budget.
int64_t TFuncList::MemoryUsed() const {
  int64_t sum = 0;
  for (const auto& s : FSteps)
    if (!s->InFile) sum += s->Size;
  return sum;
}

int32_t TFuncList::Push(TCRaster& Raster, const TRect* Rect, int32_t OperationCode,
                        const std::string& Caption, bool SaveRows) {
  TRasterEngine& engine = Raster.Engine();
  ShowWaitCursor(engine);
  // Measured before the new step joins the list, so it covers the earlier steps only.
  const int64_t budget = kMemoryBudget - MemoryUsed();
  auto step = std::make_unique<TRFunc>();
  // A plain pointer: the raster must stay alive as long as the step may be restored.
  step->Raster = &Raster;
  step->SavedStatus = Raster.FStatus;
  step->SavedFormat = Raster.FImageKind;
  step->SavedDpi = Raster.GetDpi();
  step->SavedHeader = std::make_unique<THeaderBlock>(Raster.FInfo->Header());
  step->OperationCode = OperationCode;
  step->Caption = Caption;
  if (!SaveRows) {
    step->State = 1;
  } else if (Raster.Count() < 1) {
    step->State = kRasterOutOfMemory;
  } else {
    if (Raster.FStatus == 3) ReleaseRowQueue(Raster);
    // Only top and bottom of the rectangle are used below, since rows are saved at full width.
    TRect r = Rect ? *Rect : Raster.FBounds;
    NormalizeClampRect(r, 0, 0, Raster.GetWidth() - 1, Raster.Count() - 1);
    step->FirstRow = r.top;
    step->LastRow = r.bottom;
    // The step keeps bilevel rows as bit runs, as small as they get.
    Raster.CodeBilevelRows(r.top, r.bottom);
    // Summed after the coding above, because coding can change row lengths and the total must
    // match what the savers write.
    int64_t size = 0;
    for (int32_t y = r.top; y <= r.bottom; ++y)
      size += kRecordHead + RowBytesSaved(*Raster.FRows[static_cast<size_t>(y)]);
    step->Size = size;
    // A step that just reaches the remaining budget goes to a file: with 1000 bytes left, 999 stay
    // in memory and 1000 don't.
    step->InFile = size >= budget;
    step->State = step->InFile ? SaveToFile(*step) : SaveToMemory(*step);
  }
  RestoreCursor(engine);
  const int32_t state = step->State;
  // A failed save leaves the list unchanged; the caller learns of it from the returned state.
  if (state > 0) {
    FSteps.push_back(std::move(step));
    // The oldest step gives way once the list is over its limit.
    if (static_cast<int32_t>(FSteps.size()) > kMaxSteps) FSteps.erase(FSteps.begin());
  }
  return state;
}

// With Combine, bilevel rows saved as bit runs are merged with the present pixels instead of
// replacing them. Returns 0 or the resize error on failure, otherwise a positive result.
int32_t TFuncList::Restore(TRFunc& Step, bool Combine) {
  TCRaster& raster = *Step.Raster;
  const BITMAPINFOHEADER& saved = Step.SavedHeader->Header;
  const int32_t width = saved.biWidth;
  // A bitmap header may carry a negative height for top-down rows; -100 means 100 rows here.
  const int32_t height = saved.biHeight < 0 ? -saved.biHeight : saved.biHeight;
  if (Step.State == 3) {
    // A file that lost bytes is not restored at all.
    struct stat st {};
    if (::fstat(Step.File, &st) != 0 || st.st_size < Step.Size) return 0;
  }
  int32_t result = 1;
  if (width != raster.GetWidth() || height != raster.GetHeight()) {
    // A turn, crop or canvas change: first the old size, then the rows.
    auto blank = TCRaster::CreateBlank(raster.Engine(), width, height, raster.GetBitCount(), 0, 0);
    result = ReplaceRasterContent(raster, *blank);
    if (result <= 0) return result;
  }
  if (Step.State == 2 || Step.State == 3) {
    // The queued rows are released before their fields are overwritten below.
    if (raster.FStatus == 3 || Step.SavedStatus == 3) ReleaseRowQueue(raster);
    ForgetCachedRows(raster, Step.FirstRow, Step.LastRow);
    TStepReader reader(Step);
    std::vector<uint8_t> current, saved_row;
    if (Combine) {
      current.assign(static_cast<size_t>(raster.GetRowBytes()) + 8, 255);
      saved_row.assign(current.size(), 255);
    }
    // Saved rows beyond the raster's present end are left unread.
    const int32_t last = std::min(Step.LastRow, raster.Count() - 1);
    for (int32_t y = Step.FirstRow; y <= last; ++y) {
      const uint8_t* head = reader.Next(kRecordHead);
      if (!head) return 0;
      // The head is decoded before the next read, which may reuse the memory it points to.
      const TRecord rec = GetRecord(head);
      const bool bytes = rec.Storage == kRowInMemory;
      if (rec.Length < 0) return 0;
      const uint8_t* code = bytes ? reader.Next(rec.Length) : nullptr;
      if (bytes && !code) return 0;
      TCRow& row = *raster.FRows[static_cast<size_t>(y)];
      // Other rows, such as grey ones or those in the row file, are simply restored even when
      // combining.
      if (Combine && raster.GetBitCount() == 1 && bytes && rec.Compression == kCompBitRuns) {
        raster.LoadRowInto(y, current.data(), raster.GetRowBytes());
        // White again for each row, so no pixel of the row before can remain.
        std::fill(saved_row.begin(), saved_row.end(), uint8_t{255});
        DecodeBitRuns(saved_row.data(), raster.GetRowBytes(), code, rec.Length);
        // Pixels that agree become white and those that differ become black: 1100 with 1010 gives
        // 1001. The result is in current, which is then stored.
        XnorBytes(current.data(), saved_row.data(), raster.GetRowBytes());
        row.Store(raster.FWorkBuffer.data(), raster.FWorkBuffer.size(), current.data(),
                  raster.GetRowBytes(), 0, rec.RowIndex, kCompBitRuns, kRowInMemory);
        continue;
      }
      // The row object stays in its place and takes over the saved description, so pointers to it
      // remain valid.
      row.FileOffset = rec.FileOffset;
      row.Length = rec.Length;
      row.RowIndex = rec.RowIndex;
      row.Compression = rec.Compression;
      row.Storage = rec.Storage;
      if (bytes) {
        // SetRaw makes the row's own copy, which is needed because the reader's buffer is reused
        // and the step is destroyed after the undo.
        row.SetRaw(code, rec.Length);
      } else {
        // Without its memory copy the row is read again from FileOffset when next loaded.
        row.Data.reset();
      }
    }
  }
  raster.FStatus = Step.SavedStatus;
  raster.FImageKind = Step.SavedFormat;
  // Depth and palette follow the rows, which were handled under the depth the raster had until
  // now.
  if (saved.biBitCount != raster.GetBitCount()) raster.FInfo->SetBitCount(saved.biBitCount);
  raster.FInfo->SetPalette(Step.SavedHeader.get(), 256);
  if (raster.FInfo->FDpi != Step.SavedDpi) raster.FInfo->SetDpi(Step.SavedDpi);
  // Comes last, when size and depth are the restored ones.
  raster.AllocBuffers(FClearOwnUndoOnRestore);
  return result;
}

// Answers 0 for an empty list and for a failed restore; in both cases no step is left to try
// again, as a failed one has gone from the list.
int32_t TFuncList::Undo() {
  if (FSteps.empty()) return 0;
  // The step leaves the list first: restoring may clear the list (a resize
  // clears the raster's own list).
  std::unique_ptr<TRFunc> step = std::move(FSteps.back());
  FSteps.pop_back();
  return Restore(*step, false) > 0 ? 1 : 0;
}

// Combines the newest step with the present pixels and uses it up; the outcome isn't reported.
void TFuncList::UndoCombine() {
  if (FSteps.empty()) return;
  std::unique_ptr<TRFunc> step = std::move(FSteps.back());
  FSteps.pop_back();
  Restore(*step, true);
}

// Forgets the newest step and leaves the raster as it is.
void TFuncList::DropLast() {
  if (!FSteps.empty()) FSteps.pop_back();
}

void TFuncList::Clear() {
  FSteps.clear();
}

std::string TFuncList::GetLastCaption() const {
  return FSteps.empty() ? std::string() : FSteps.back()->Caption;
}

void TFuncList::SetLastCaption(const std::string& Text) {
  if (!FSteps.empty()) FSteps.back()->Caption = Text;
}

TCRaster* TFuncList::GetLastRaster() const {
  return FSteps.empty() ? nullptr : FSteps.back()->Raster;
}

// Closes an operation whose step was pushed beforehand. That step must still be the newest,
// because a failure undoes or drops whatever is last. A Result of 0 counts as failure; on success
// the step stays for a later undo.
void FinishRasterOp(TCRaster& Raster, int32_t Result, bool RestoreOnFailure, TFuncList* UndoList) {
  if (Result > 0) {
    Raster.FModified = true;
    return;
  }
  if (!UndoList) return;
  if (RestoreOnFailure)
    UndoList->Undo();
  else
    UndoList->DropLast();
}

// ---------------------------------------------------------------------------
// The raster's own list

int32_t TCRaster::SaveUndoRect(const TRect* Rect, const std::string& Caption) {
  return FUndo->Push(*this, Rect, 0, Caption, true);
}

// A null rectangle makes Push take the full bounds.
int32_t TCRaster::SaveUndoAll() {
  return SaveUndoRect(nullptr, {});
}

// Answers 1 even when the list was empty, so the value doesn't tell whether anything was restored.
int32_t TCRaster::Undo() {
  FUndo->Undo();
  return 1;
}

int32_t TCRaster::UndoCombine() {
  FUndo->UndoCombine();
  return 1;
}

int32_t TCRaster::ClearUndo() {
  FUndo->Clear();
  return 1;
}
