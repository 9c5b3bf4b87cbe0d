// The row store of the in-memory raster: one stored row (TCRow), the queue
// of rows loaded from a raster's row file (TCQueue) and the list of the
// direct row editing cache (TQueueMono).
//
// A row is held in memory, coded (bit runs for 1-bit rows, PackBits for
// 8-bit rows) or as it is, or only as the position of its bytes in a file.
// Files are given as POSIX descriptors and read with positioned reads, so a
// row never disturbs the file position of its raster's readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "rasterctl/core/raster_types.h"

enum : int32_t {
  kRowNew = 1,       // new and empty
  kRowInMemory = 2,  // Data holds the stored bytes
  kRowInFile = 3,    // the bytes are at FileOffset in the row file
};

// The bytes of a row in memory: a block of their own (new[]), or a part of
// a block that the rows of one load share (TRowArena), which goes when the
// last of its rows goes.
struct TRowBlock;
struct TRowBytesFree {
  TRowBlock* Block = nullptr;
  void operator()(uint8_t* Bytes) const noexcept;
};
using TRowBytes = std::unique_ptr<uint8_t[], TRowBytesFree>;
// Count bytes of their own, uninitialised.
inline TRowBytes NewRowBytes(size_t Count) {
  return TRowBytes(new uint8_t[Count]);
}

// Where the rows stored in memory on this thread take their bytes while an
// arena lives (a load of a page): shared blocks on huge pages, so that
// filling a page's rows costs a page fault per 2 MB instead of one per 4 KB
// (on a virtual machine the faults cost more than most decoders' work).
// Only for loads of at least a megabyte, so that a small page does not hold
// a huge one; a block lives until the last of its rows goes, so rows
// replaced later (which take bytes of their own) leave at most the loaded
// page's bytes behind.
class TRowArena {
 public:
  // For RowCount rows of up to BytesPerRow bytes each (a bound is enough:
  // only the pages written are taken).
  TRowArena(size_t RowCount, size_t BytesPerRow);
  ~TRowArena();
  TRowArena(const TRowArena&) = delete;
  TRowArena& operator=(const TRowArena&) = delete;
  // Count bytes: of the arena of this thread when there is one and it has
  // them, else bytes of their own.
  static TRowBytes Take(size_t Count);

 private:
  TRowBytes TakeHere(size_t Count);
  TRowArena* outer_ = nullptr;
  TRowBlock* block_ = nullptr;  // the block being filled (the arena holds a reference)
  size_t used_ = 0;
  size_t expected_ = 0;  // what is still to come
};

class TCRow;
struct TRowSet;
// Row objects are given back through this: a row of a set made with
// AppendNewRows lives in that set's one block, which goes with its last
// row; any other row is deleted as it was made.
struct TCRowFree {
  void operator()(TCRow* Row) const noexcept;
};
using TRowPtr = std::unique_ptr<TCRow, TCRowFree>;
// Count new rows (RowIndex the position in Rows) appended to Rows, their
// objects made in one block: a page's rows cost one allocation, not one each.
void AppendNewRows(std::vector<TRowPtr>& Rows, size_t Count);

class TCRow {
 public:
  TCRow() = default;
  TCRow(const TCRow&) = delete;
  TCRow& operator=(const TCRow&) = delete;

  // Stored bytes when in memory (Length bytes; the block has 4 spare bytes).
  TRowBytes Data;
  // Offset of the bytes in the row file (64 bits: row files pass 4 GB).
  int64_t FileOffset = 0;
  int32_t Length = 0;
  int32_t RowIndex = 0;
  int32_t Compression = kCompNone;
  int32_t Storage = kRowNew;
  // Expanded copy kept by the raster's row cache while it works on the row;
  // WorkChanged once the cache wrote into it (only a changed copy is stored
  // back when it leaves the cache).
  std::unique_ptr<uint8_t[]> WorkCopy;
  bool WorkChanged = false;

  // Storage 2: codes ByteCount bytes of Source (bit runs for -1, PackBits
  // for 32773, else as they are) and keeps the code; Work is scratch space of
  // WorkBytes bytes (a larger code is built in a buffer of its own).
  // Storage 3: keeps only FileOffset and Length = ByteCount. Any other
  // Storage only sets the fields.
  void Store(uint8_t* Work, size_t WorkBytes, const uint8_t* Source, int32_t ByteCount,
             int64_t FileOffset, int32_t RowIndex, int32_t Compression, int32_t Storage);
  // Expands the row into ByteCount bytes of Target. A row in the file is read
  // through File (a descriptor) into Work (WorkBytes) when it is coded.
  // Returns false when the row could not be read or its code is damaged;
  // Target is then left as it was where nothing could be decoded.
  bool Load(uint8_t* Target, uint8_t* Work, size_t WorkBytes, int32_t ByteCount, int File) const;
  // A row in the file into memory (Storage 2); the compression stays.
  bool LoadToMemory(int File);
  // A row in memory back to the file only (Storage 3).
  void Release();

  // Storage 2 with the bit-run code of the 1-bit row of Width pixels given
  // by its changing elements (EncodeBitRunsFromChanges): the code Store
  // keeps for the painted row, without painting it. Work as for Store.
  void StoreBitRunChanges(uint8_t* Work, size_t WorkBytes, const int32_t* Changes, int32_t Width,
                          bool Inverted, int32_t RowIndex);
  // Storage 2 with the bit-run code of ByteCount bytes of Source, with
  // Inverted of those bytes inverted: the code Store keeps for the inverted
  // row, without inverting a copy first. Work as for Store.
  void StoreBitRunsOf(uint8_t* Work, size_t WorkBytes, const uint8_t* Source, int32_t ByteCount,
                      bool Inverted, int32_t RowIndex);
  // A 1-bit row kept in memory as it is (kCompNone) takes the bit-run code
  // of its first ByteCount bytes (at most Length) in place of its bytes, as
  // Store gives it; any other row stays as it is. Work as for Store.
  void CodeAsBitRuns(uint8_t* Work, size_t WorkBytes, int32_t ByteCount);

  void SetRaw(const uint8_t* Source, int32_t ByteCount);
  // Storage 2 with the uncoded row of ByteCount bytes that Bytes holds (the
  // caller wrote them and the four bytes of slack behind them).
  void AdoptRaw(TRowBytes Bytes, int32_t ByteCount, int32_t RowIndex);
  // Storage 2 with an uncoded row of ByteCount bytes that the caller writes
  // into the block returned (ByteCount bytes, then the four bytes of slack,
  // cleared; the caller clears them again if it writes there).
  uint8_t* RawBlock(int32_t ByteCount, int32_t RowIndex);
  void StoreBitRuns(uint8_t* Work, size_t WorkBytes, const uint8_t* Source, int32_t ByteCount,
                    bool Inverted = false);
  void StorePackBits(uint8_t* Work, size_t WorkBytes, const uint8_t* Source, int32_t ByteCount);
  // Expand Data without looking at Compression; ByteCount bytes of Target.
  bool LoadBitRuns(uint8_t* Target, int32_t ByteCount) const;
  bool LoadPackBits(uint8_t* Target, int32_t ByteCount) const;

 private:
  void Keep(const uint8_t* Code, int32_t Length);
  // The fields of a row of bit-run code in memory (the code comes next).
  void InMemoryBitRuns(int32_t RowIndex);
  bool from_file_ = false;  // Data was loaded from the file and may go back
  // The block of the set this row was made in (AppendNewRows); null for a
  // row made on its own.
  TRowSet* set_ = nullptr;
  friend struct TCRowFree;
  friend void AppendNewRows(std::vector<TRowPtr>& Rows, size_t Count);
};

// The rows of a file-backed raster that are loaded, most recently used first;
// at most Limit of them stay loaded.
class TCQueue {
 public:
  std::vector<TCRow*> Items;
  int32_t Limit = 3;

  // Puts Row first (loading it when it lives in the file) and releases the
  // last row to the file when more than Limit are loaded.
  bool Touch(TCRow* Row, int File);
  // Releases every queued row to the file.
  void ReleaseAll();
  // Releases the queued rows, then lets at most max(3, Count) rows stay
  // loaded.
  void Resize(int32_t Count);
};

// The rows of a raster's direct row editing cache that hold an expanded copy
// (TCRow::WorkCopy), the most recently added first. Capacity is the number
// of rows that may keep a copy (0: the cache is closed); with ClearRows a row
// entering the cache starts blank instead of with its content. The cache's
// operations are members of TCRaster (row_cache.h).
class TQueueMono {
 public:
  std::deque<TCRow*> Items;
  int32_t Capacity = 3;
  bool ClearRows = false;
};
