/*
 * Keeps raster rows as coded or plain bytes in memory, or as a position in a file, and expands
 * them again. The storing methods build a code in scratch space and pass it to Keep, which copies
 * it into a block with four zero bytes behind it. Blocks come from the thread's current arena when
 * it can serve them, else from new[], and the deleter of TRowBytes tells the two apart. Shared
 * blocks and row sets are reference counted, so they outlive the arena or vector that made them.
 * TCQueue bounds how many file rows are loaded at once.
 */
#include "rasterctl/raster/row_store.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/codecs/packbits.h"
#include "rasterctl/core/huge_pages.h"

namespace {

// One pread may deliver less than asked, so the loop goes on until n bytes are there. End of file
// before that is a failure, and buf may then be partly written.
bool ReadAt(int fd, int64_t offset, uint8_t* buf, size_t n) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, buf, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    buf += r;
    n -= static_cast<size_t>(r);
    offset += r;
  }
  return true;
}

}  // namespace

// --- Shared blocks of rows ------------------------------------------------------

struct TRowBlock {
  uint8_t* Base = nullptr;
  size_t Size = 0;
  // Starts at 1 for the arena that fills the block; each row taken from it adds one.
  std::atomic<int32_t> Refs{1};
};

namespace {

// Blocks are whole huge pages, up to this many bytes each.
constexpr size_t kLargestRowBlock = size_t{8} << 20;
// Compared with the aligned total: 1000 rows of 1000 bytes make 1,008,000 and stay below it, 1100
// such rows make 1,108,800 and get shared blocks.
constexpr size_t kRowArenaFrom = size_t{1} << 20;
constexpr size_t kRowAlignment = 16;

size_t AlignedRowBytes(size_t count) {
  return (count + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

// The innermost living arena of this thread. Rows stored on other threads do not draw from it, so
// taking bytes needs no lock.
thread_local TRowArena* t_arena = nullptr;

// Rows may be freed on different threads; the acquire-release count makes their last accesses
// happen before the unmapping.
void ReleaseRowBlock(TRowBlock* block) noexcept {
  if (block->Refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  UnmapHugePages(block->Base, block->Size);
  delete block;
}

}  // namespace

void TRowBytesFree::operator()(uint8_t* Bytes) const noexcept {
  // In a shared block Bytes points into the middle of a mapping, so it is never freed by itself.
  if (Block)
    ReleaseRowBlock(Block);
  else
    delete[] Bytes;
}

TRowArena::TRowArena(size_t RowCount, size_t BytesPerRow) : outer_(t_arena) {
  const size_t row = AlignedRowBytes(BytesPerRow);
  // The division comes first so that the product cannot wrap. When the test fails expected_ stays
  // 0, and every Take under this arena falls back to bytes of its own.
  if (row && RowCount <= SIZE_MAX / row && RowCount * row >= kRowArenaFrom)
    expected_ = RowCount * row;
  t_arena = this;
}

// Arenas of a thread must end in the reverse order of their making, since each puts back the one
// it found.
TRowArena::~TRowArena() {
  t_arena = outer_;
  if (block_) ReleaseRowBlock(block_);
}

TRowBytes TRowArena::Take(size_t Count) {
  return t_arena ? t_arena->TakeHere(Count) : NewRowBytes(Count);
}

TRowBytes TRowArena::TakeHere(size_t Count) {
  const size_t need = AlignedRowBytes(Count);
  // A row never spans two blocks: the unused tail is given up. Only the arena's reference goes
  // here, so rows already in the block keep it mapped.
  if (block_ && block_->Size - used_ < need) {
    ReleaseRowBlock(block_);
    block_ = nullptr;
  }
  if (!block_ && expected_ >= need && need <= kLargestRowBlock) {
    // With 2 MB pages, 20 MB still to come are mapped as blocks of 8, 8 and 4 MB, and 3 MB as one
    // of 4 MB.
    const size_t want = std::min(std::max(expected_, need), kLargestRowBlock);
    const size_t size = (want + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    if (uint8_t* base = MapOnHugePages(size)) {
      block_ = new (std::nothrow) TRowBlock;
      if (block_) {
        block_->Base = base;
        block_->Size = size;
        used_ = 0;
      } else {
        UnmapHugePages(base, size);
      }
    }
    // Whatever came of it, the bytes still to come go down by this block's
    // share, so a failed mapping is not tried again for every row.
    expected_ -= std::min(expected_, size);
  }
  if (!block_ || block_->Size - used_ < need) return NewRowBytes(Count);
  uint8_t* bytes = block_->Base + used_;
  used_ += need;
  // Relaxed is enough because the arena's own reference keeps the count above zero meanwhile.
  block_->Refs.fetch_add(1, std::memory_order_relaxed);
  return TRowBytes(bytes, TRowBytesFree{block_});
}

// --- Row objects --------------------------------------------------------------------

// A set of rows made at once: this head, then the row objects.
struct TRowSet {
  // Rows of the set still alive; the head and all row objects are freed together at zero.
  std::atomic<size_t> Refs{0};
};

namespace {

// Rounded up so that the first row object behind the head is properly aligned.
constexpr size_t kRowSetHead =
    (sizeof(TRowSet) + alignof(TCRow) - 1) / alignof(TCRow) * alignof(TCRow);

}  // namespace

void TCRowFree::operator()(TCRow* Row) const noexcept {
  if (!Row) return;
  // Read before the destructor runs, as the row's fields are gone after it.
  TRowSet* set = Row->set_;
  if (!set) {
    delete Row;
    return;
  }
  Row->~TCRow();
  if (set->Refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  set->~TRowSet();
  ::operator delete(static_cast<void*>(set));
}

void AppendNewRows(std::vector<TRowPtr>& Rows, size_t Count) {
  if (Count == 0) return;
  // Reserving before the block is made keeps emplace_back from allocating, so it cannot throw
  // while rows of the set are still without an owner.
  Rows.reserve(Rows.size() + Count);
  void* block = ::operator new(kRowSetHead + Count * sizeof(TCRow));
  auto* set = new (block) TRowSet;
  set->Refs.store(Count, std::memory_order_relaxed);
  auto* first = reinterpret_cast<TCRow*>(static_cast<uint8_t*>(block) + kRowSetHead);
  const size_t base = Rows.size();
  for (size_t i = 0; i < Count; ++i) {
    TCRow* row = new (first + i) TCRow;
    row->set_ = set;
    // Positions go on from the rows already there: 3 rows appended to 5 get 5, 6 and 7.
    row->RowIndex = static_cast<int32_t>(base + i);
    Rows.emplace_back(row);
  }
}

// --- Rows ----------------------------------------------------------------------------

void TCRow::Keep(const uint8_t* Code, int32_t CodeLength) {
  // A negative length is kept as an empty row. Code must not lie in the row's present Data, which
  // is freed before the copy.
  const size_t n = CodeLength > 0 ? static_cast<size_t>(CodeLength) : 0;
  // The code and four zero bytes of slack behind it; the code itself is
  // copied over at once, so only the slack is cleared.
  Data = TRowArena::Take(n + 4);
  if (n) std::memcpy(Data.get(), Code, n);
  std::memset(Data.get() + n, 0, 4);
  Length = static_cast<int32_t>(n);
}

uint8_t* TCRow::RawBlock(int32_t ByteCount, int32_t Index) {
  const size_t n = ByteCount > 0 ? static_cast<size_t>(ByteCount) : 0;
  TRowBytes bytes = TRowArena::Take(n + 4);
  std::memset(bytes.get() + n, 0, 4);
  AdoptRaw(std::move(bytes), static_cast<int32_t>(n), Index);
  return Data.get();
}

void TCRow::AdoptRaw(TRowBytes Bytes, int32_t ByteCount, int32_t Index) {
  Data = std::move(Bytes);
  Length = std::max(ByteCount, 0);
  RowIndex = Index;
  Compression = kCompNone;
  Storage = kRowInMemory;
  FileOffset = 0;
  // Otherwise Release would take the row for a loaded copy of file bytes and drop it.
  from_file_ = false;
}

// Sets only the bytes and Length; Compression and Storage are the caller's to set, as Store does
// beforehand.
void TCRow::SetRaw(const uint8_t* Source, int32_t ByteCount) {
  from_file_ = false;
  Keep(Source, ByteCount);
}

void TCRow::StoreBitRuns(uint8_t* Work, size_t WorkBytes, const uint8_t* Source, int32_t ByteCount,
                         bool Inverted) {
  // The bound covers the longest possible code, so the encoder cannot run past Work; smaller or
  // null scratch space is replaced by a local buffer.
  const size_t need = BitRunsBound(static_cast<size_t>(std::max(ByteCount, 0)));
  std::vector<uint8_t> own;
  if (need > WorkBytes || !Work) {
    own.resize(need);
    Work = own.data();
  }
  Keep(Work, Inverted ? EncodeBitRunsInverted(Work, Source, ByteCount)
                      : EncodeBitRuns(Work, Source, ByteCount));
}

void TCRow::InMemoryBitRuns(int32_t Index) {
  RowIndex = Index;
  Compression = kCompBitRuns;
  Storage = kRowInMemory;
  FileOffset = 0;
  from_file_ = false;
}

void TCRow::StoreBitRunsOf(uint8_t* Work, size_t WorkBytes, const uint8_t* Source,
                           int32_t ByteCount, bool Inverted, int32_t Index) {
  InMemoryBitRuns(Index);
  StoreBitRuns(Work, WorkBytes, Source, ByteCount, Inverted);
}

void TCRow::CodeAsBitRuns(uint8_t* Work, size_t WorkBytes, int32_t ByteCount) {
  if (Storage != kRowInMemory || Compression != kCompNone || !Data) return;
  // The bytes stay until their code is kept.
  const TRowBytes bytes = std::move(Data);
  // A ByteCount of 16 on a row of 13 bytes codes 13, so nothing behind the row is read as pixels.
  StoreBitRuns(Work, WorkBytes, bytes.get(), std::clamp(ByteCount, 0, Length));
  Compression = kCompBitRuns;
}

void TCRow::StoreBitRunChanges(uint8_t* Work, size_t WorkBytes, const int32_t* Changes,
                               int32_t Width, bool Inverted, int32_t Index) {
  InMemoryBitRuns(Index);
  // Widened to 64 bits so that adding 7 cannot overflow; a Width of 100 gives 13 bytes.
  const size_t need = BitRunsBound(static_cast<size_t>((std::max<int64_t>(Width, 0) + 7) / 8));
  std::vector<uint8_t> own;
  if (need > WorkBytes || !Work) {
    own.resize(need);
    Work = own.data();
  }
  Keep(Work, EncodeBitRunsFromChanges(Work, Changes, Width, Inverted));
}

void TCRow::StorePackBits(uint8_t* Work, size_t WorkBytes, const uint8_t* Source,
                          int32_t ByteCount) {
  const size_t need = PackBitsBound(static_cast<size_t>(std::max(ByteCount, 0)));
  std::vector<uint8_t> own;
  if (need > WorkBytes || !Work) {
    own.resize(need);
    Work = own.data();
  }
  Keep(Work, PackBitsEncode(Work, Source, ByteCount));
}

void TCRow::Store(uint8_t* Work, size_t WorkBytes, const uint8_t* Source, int32_t ByteCount,
                  int64_t Offset, int32_t Index, int32_t Code, int32_t Mode) {
  RowIndex = Index;
  Compression = Code;
  Storage = Mode;
  from_file_ = false;
  if (Mode == kRowInMemory) {
    if (Code == kCompBitRuns)
      StoreBitRuns(Work, WorkBytes, Source, ByteCount);
    else if (Code == kCompPackBits)
      StorePackBits(Work, WorkBytes, Source, ByteCount);
    else
      SetRaw(Source, ByteCount);
    FileOffset = 0;
  } else if (Mode == kRowInFile) {
    // Nothing is written here: the bytes must be in the file at Offset. For a PackBits row
    // ByteCount is the coded length, which Load reads before decoding.
    Data.reset();
    FileOffset = Offset;
    Length = ByteCount;
  }
}

bool TCRow::LoadBitRuns(uint8_t* Target, int32_t ByteCount) const {
  if (!Data) return false;
  return DecodeBitRuns(Target, ByteCount, Data.get(), Length) >= 0;
}

bool TCRow::LoadPackBits(uint8_t* Target, int32_t ByteCount) const {
  if (!Data) return false;
  return PackBitsDecode(Target, Data.get(), Length, ByteCount) >= 0;
}

bool TCRow::Load(uint8_t* Target, uint8_t* Work, size_t WorkBytes, int32_t ByteCount,
                 int File) const {
  if (Storage == kRowInMemory) {
    if (Compression == kCompBitRuns) return LoadBitRuns(Target, ByteCount);
    if (Compression == kCompPackBits) return LoadPackBits(Target, ByteCount);
    if (!Data) return false;
    // A stored row shorter than ByteCount leaves the rest of Target unchanged: 13 bytes into 16
    // leave the last 3.
    std::memcpy(Target, Data.get(), static_cast<size_t>(std::min(Length, ByteCount)));
    return true;
  }
  if (Storage == kRowInFile) {
    if (ByteCount < 0 || Length < 0) return false;
    if (Compression == kCompNone)
      return ReadAt(File, FileOffset, Target, static_cast<size_t>(ByteCount));
    if (Compression == kCompPackBits) {
      std::vector<uint8_t> own;
      if (!Work || WorkBytes < static_cast<size_t>(Length)) {
        own.resize(static_cast<size_t>(Length));
        Work = own.data();
      }
      if (!ReadAt(File, FileOffset, Work, static_cast<size_t>(Length))) return false;
      return PackBitsDecode(Target, Work, Length, ByteCount) >= 0;
    }
    // Bit-run code is read from memory only, so a file row marked with it fails.
    return false;
  }
  // A row that was never stored counts as loaded, with Target untouched.
  return true;
}

bool TCRow::LoadToMemory(int File) {
  if (Storage != kRowInFile || Length < 0) return false;
  // Takes bytes of its own even while an arena lives, so Release gives the memory back at once.
  // The row's fields change only after a complete read.
  TRowBytes block = NewRowBytes(static_cast<size_t>(Length) + 4);
  std::memset(block.get(), 0, static_cast<size_t>(Length) + 4);
  if (!ReadAt(File, FileOffset, block.get(), static_cast<size_t>(Length))) return false;
  Data = std::move(block);
  Storage = kRowInMemory;
  from_file_ = true;
  return true;
}

void TCRow::Release() {
  // A row that exists only in memory has nowhere to go back to.
  if (Storage != kRowInMemory || !from_file_) return;
  // FileOffset and Length stay, so the row can be loaded again; changes made to Data are not
  // written back.
  Data.reset();
  from_file_ = false;
  Storage = kRowInFile;
}

bool TCQueue::Touch(TCRow* Row, int File) {
  auto it = std::find(Items.begin(), Items.end(), Row);
  if (it != Items.end()) {
    // Moves the row to the front and keeps the order of the others: touching C in A, B, C gives C,
    // A, B.
    std::rotate(Items.begin(), it, it + 1);
    return true;
  }
  // Loading comes before the insertion, so a failed read leaves the queue as it was.
  if (Row->Storage == kRowInFile && !Row->LoadToMemory(File)) return false;
  Items.insert(Items.begin(), Row);
  // At least one row stays, so the row just touched is not released even with a Limit of 0. Rows
  // that exist only in memory count too, though Release leaves their bytes alone.
  while (static_cast<int32_t>(Items.size()) > std::max(Limit, 1)) {
    Items.back()->Release();
    Items.pop_back();
  }
  return true;
}

void TCQueue::ReleaseAll() {
  for (TCRow* r : Items) r->Release();
  Items.clear();
}

void TCQueue::Resize(int32_t Count) {
  if (!Items.empty()) ReleaseAll();
  Limit = std::max(3, Count);
}
