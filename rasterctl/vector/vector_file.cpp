// The vector file (".kmd", ".kmb"): "KMD", the version byte, the element
// records, and after a separator record the text records.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/win/safe_file.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/vector/file_backup.h"
#include "rasterctl/vector/record_bytes.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/write_failure.h"

namespace {

constexpr uint8_t kVersionByte = 32;
constexpr double kSeparatorWidth = 2097152.0;  // 2^21
constexpr double kSeparatorLimit = 1048576.0;  // 2^20

void SeparatorRecord(uint8_t* p) {
  std::memset(p, 0, kVecRecordSize);
  PutInt32(p + 0, 0);
  PutInt32(p + 4, 1);
  PutDouble(p + 32, 1.0);  // X2
  PutDouble(p + 56, 1.0);  // NY
  PutDouble(p + kVecRecordWidthOffset, kSeparatorWidth);
  p[81] = 1;  // layer
}

// The chain numbers as they go into the file. A record holds 16 bits of a
// chain for the reader; when every chain fits, the numbers are written as
// they are, otherwise they are renumbered 1, 2, ... in order of their first
// appearance, so that different chains stay different after loading.
std::vector<int32_t> ChainsForFile(const TVecList& list) {
  std::vector<int32_t> chains;
  chains.reserve(static_cast<size_t>(list.Count()));
  bool fits = true;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const int32_t c = list.GetVec(i)->Chain;
    chains.push_back(c);
    if (c < 0 || c > 65535) fits = false;
  }
  if (fits) return chains;
  std::unordered_map<int32_t, int32_t> dense;
  int32_t next = 0;
  for (int32_t& c : chains) {
    if (c == 0) continue;
    auto [it, added] = dense.emplace(c, 0);
    if (added) it->second = next++ % 65535 + 1;
    c = it->second;
  }
  return chains;
}

// Records go to the file and come from it in blocks of this size.
constexpr size_t kBlockBytes = 256 * 1024;
static_assert(kBlockBytes >= 4 + kTextRecordSize);

// Two blocks: while one is filled, a thread of its own writes the other,
// so that making the records and copying them into the file overlap. A
// single block is written by the caller itself.
class TBlockWriter {
 public:
  explicit TBlockWriter(CSafeFileWriter& file) : file_(file) {
    for (auto& block : blocks_) block = std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes);
  }
  ~TBlockWriter() { Stop(); }
  TBlockWriter(const TBlockWriter&) = delete;
  TBlockWriter& operator=(const TBlockWriter&) = delete;

  uint8_t* Block() { return blocks_[filling_].get(); }
  // Gives the filled block (used bytes) to the writing thread and takes
  // the other one once it is written; false when a write failed.
  bool Hand(size_t used) {
    if (!thread_.joinable() && !synchronous_) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        synchronous_ = true;
      }
    }
    if (synchronous_) return file_.Write(Block(), used);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return pending_ == 0; });
    if (failed_) {
      errno = error_number_;
      return false;
    }
    pending_ = used;
    filling_ ^= 1;
    lock.unlock();
    changed_.notify_all();
    return true;
  }
  // Writes the last block (used bytes) and waits for all; false when a
  // write failed.
  bool Finish(size_t used) {
    if (!thread_.joinable()) return used == 0 || file_.Write(Block(), used);
    const bool ok = used == 0 || Hand(used);
    Stop();
    // The writing thread's error is the caller's.
    if (failed_) errno = error_number_;
    return ok && !failed_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_ > 0 || stop_; });
      if (pending_ == 0) return;
      const uint8_t* block = blocks_[filling_ ^ 1].get();
      const size_t size = pending_;
      lock.unlock();
      const bool ok = file_.Write(block, size);
      const int why = errno;
      lock.lock();
      if (!ok && !failed_) error_number_ = why;
      failed_ = failed_ || !ok;
      pending_ = 0;
      changed_.notify_all();
    }
  }
  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  CSafeFileWriter& file_;
  std::unique_ptr<uint8_t[]> blocks_[2];
  int filling_ = 0;
  std::thread thread_;
  bool synchronous_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t pending_ = 0;  // bytes of the block being written
  bool stop_ = false;   // no more blocks (the last one is written first)
  bool failed_ = false;
  int error_number_ = 0;  // of the first write that failed
};

enum class TWriteResult { kWritten, kFailed, kChainTooLarge };

// The header and the records of the list. With chains the numbers are
// taken from there; without, every element's own number must fit the
// record (kChainTooLarge when one does not).
TWriteResult WriteRecords(const TVecList& list, const int32_t* chains, CSafeFileWriter& file) {
  TBlockWriter writer(file);
  uint8_t* block = writer.Block();
  size_t used = 0;
  // Room for a record of n bytes, the block handed on first when full.
  auto room = [&](size_t n) {
    if (kBlockBytes - used >= n) return true;
    const bool ok = writer.Hand(used);
    block = writer.Block();
    used = 0;
    return ok;
  };
  const uint8_t header[4] = {'K', 'M', 'D', kVersionByte};
  std::memcpy(block, header, 4);
  used = 4;
  const std::vector<TOwnedObject*>& items = list.Items;
  // The elements lie scattered in memory: the next ones are fetched while
  // one is written.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i + kAhead < items.size()) {
      const char* next = reinterpret_cast<const char*>(items[i + kAhead]);
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
    }
    const TVec* v = static_cast<const TVec*>(items[i]);
    int32_t chain = v->Chain;
    if (chains)
      chain = chains[i];
    else if (chain < 0 || chain > 65535)
      return TWriteResult::kChainTooLarge;
    if (!room(kVecRecordSize)) return TWriteResult::kFailed;
    uint8_t* p = block + used;
    v->WriteRecord(p);
    PutInt32(p + 86, chain);
    used += kVecRecordSize;
  }
  if (list.Texts.Count() > 0) {
    if (!room(kVecRecordSize)) return TWriteResult::kFailed;
    SeparatorRecord(block + used);
    used += kVecRecordSize;
    for (const TOwnedObject* item : list.Texts.Items) {
      if (!room(kTextRecordSize)) return TWriteResult::kFailed;
      static_cast<const TText*>(item)->WriteRecord(block + used);
      used += kTextRecordSize;
    }
  }
  return writer.Finish(used) ? TWriteResult::kWritten : TWriteResult::kFailed;
}

}  // namespace

bool TVecList::SaveVectorFile(const std::string& file_name, std::string* error) {
  if (std::find(Items.begin(), Items.end(), nullptr) != Items.end()) PackList(*this);
  // The cause of a failed step: what stands under the name instead of a
  // file, a full disk, a folder without rights, or the writer's reason.
  auto fail = [&](const std::string& reason) {
    const int why = errno;
    if (error) *error = WriteFailureText(file_name, why, reason);
    return false;
  };
  CSafeFileWriter file;
  if (!file.Open(file_name)) return fail(file.Error());
  TWriteResult result = WriteRecords(*this, nullptr, file);
  if (result == TWriteResult::kChainTooLarge) {
    file.Abort();
    const std::vector<int32_t> chains = ChainsForFile(*this);
    if (!file.Open(file_name)) return fail(file.Error());
    result = WriteRecords(*this, chains.data(), file);
  }
  if (result != TWriteResult::kWritten) return fail(file.Error());
  // The former content becomes the backup only now that the new one is
  // complete; the file itself is replaced in one step.
  TFileBackup backup;
  std::string in_the_way;
  if (!backup.Keep(file_name, ".~km", &in_the_way)) return fail(in_the_way);
  if (!file.Commit()) return fail(file.Error());
  return true;
}

namespace {

// The records of a vector file one after another: from its bytes in
// memory, or read from the file in blocks.
class TRecordSource {
 public:
  TRecordSource(const uint8_t* data, size_t size) : next_(data), end_(data + size) {}
  explicit TRecordSource(int fd)
      : fd_(fd), block_(std::make_unique_for_overwrite<uint8_t[]>(kBlockBytes)) {
    next_ = end_ = block_.get();
  }
  // The next n bytes (at most kBlockBytes); null when fewer are left or
  // reading fails.
  const uint8_t* Take(size_t n) {
    if (static_cast<size_t>(end_ - next_) < n && !Refill(n)) return nullptr;
    const uint8_t* p = next_;
    next_ += n;
    return p;
  }
  bool Failed() const { return failed_; }

 private:
  bool Refill(size_t n) {
    if (fd_ < 0 || failed_) return false;
    const size_t left = static_cast<size_t>(end_ - next_);
    std::memmove(block_.get(), next_, left);
    next_ = block_.get();
    end_ = next_ + left;
    while (static_cast<size_t>(end_ - next_) < n) {
      const size_t filled = static_cast<size_t>(end_ - next_);
      const ssize_t got = read(fd_, block_.get() + filled, kBlockBytes - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed_ = true;
      if (got <= 0) return false;
      end_ += got;
    }
    return true;
  }

  int fd_ = -1;
  std::unique_ptr<uint8_t[]> block_;
  const uint8_t* next_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool failed_ = false;
};

// The reading of LoadVectorFile and LoadVectorData; size is the number
// of bytes the source holds. The list is left as it was when the header
// is not that of a vector file or reading fails.
bool LoadRecords(TVecList& list, TRecordSource& source, size_t size, bool append, bool keep_chains,
                 double scale) {
  const uint8_t* header = source.Take(4);
  if (!header || header[0] != 'K' || header[1] != 'M' || header[2] != 'D') return false;
  TVectorState& state = list.State;
  const int32_t max_chain = state.MaxChainNumber;
  state.ChainNumberBase = state.MaxChainNumber;
  TVecList elements(list.Engine);
  TTextList texts;
  bool separator = false;
  elements.Items.reserve((size - 4) / kVecRecordSize);
  while (const uint8_t* r = source.Take(kVecRecordSize)) {
    if (GetDouble(r + kVecRecordWidthOffset) > kSeparatorLimit) {
      separator = true;
      break;
    }
    elements.Items.push_back(TVec::CreateFromRecord(r, kVecRecordSize, state).release());
  }
  if (separator)
    while (const uint8_t* r = source.Take(kTextRecordSize))
      texts.AddText(TText::CreateFromRecord(r, kTextRecordSize, list.Engine.RasterSettings, state));
  state.ChainNumberBase = 0;
  if (source.Failed()) {
    state.MaxChainNumber = max_chain;
    return false;
  }
  if (!keep_chains) elements.SetChainAll(0);
  if (std::fabs(scale - 1) > 1e-9) {
    elements.ScaleAll(scale);
    if (separator) texts.Scale(scale);
  }
  if (!append) {
    list.FreeAll();
    list.Texts.FreeAllTexts();
  }
  if (elements.Count() > 0) {
    if (list.Items.empty()) {
      list.Items.swap(elements.Items);
    } else {
      list.Items.reserve(list.Items.size() + elements.Items.size());
      list.MoveAllFrom(elements, false);
    }
    list.Modified = 1;
  }
  if (texts.Count() > 0) {
    list.Texts.TakeAll(texts);
    list.Texts.Modified = 1;
  }
  return true;
}

}  // namespace

bool TVecList::LoadVectorData(const uint8_t* data, size_t size, bool append, bool keep_chains,
                              double scale) {
  TRecordSource source(data, size);
  return LoadRecords(*this, source, size, append, keep_chains, scale);
}

bool TVecList::LoadVectorFile(const std::string& file_name, bool append, bool keep_chains,
                              double scale) {
  const int fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  if (ok) {
    // The size only sizes the list; the records are read to the end.
    const size_t size = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
    TRecordSource source(fd);
    ok = LoadRecords(*this, source, std::max<size_t>(size, 4), append, keep_chains, scale);
  }
  close(fd);
  return ok;
}
