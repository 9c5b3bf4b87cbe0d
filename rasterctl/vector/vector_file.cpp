// The vector file (".kmd", ".kmb"): "KMD", the version byte, the element
// records, and after a separator record the text records.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/win/safe_file.h"
#include "rasterctl/vector/file_backup.h"
#include "rasterctl/vector/record_bytes.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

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

}  // namespace

bool TVecList::SaveVectorFile(const std::string& file_name) {
  PackList(*this);
  const std::vector<int32_t> chains = ChainsForFile(*this);
  CSafeFileWriter file;
  if (!file.Open(file_name)) return false;
  // Records go out in blocks of a few thousand.
  constexpr size_t kBlockRecords = 4096;
  std::vector<uint8_t> block;
  block.reserve(kBlockRecords * kTextRecordSize);
  auto flush = [&]() {
    const bool ok = block.empty() || file.Write(block.data(), block.size());
    block.clear();
    return ok;
  };
  const uint8_t header[4] = {'K', 'M', 'D', kVersionByte};
  block.insert(block.end(), header, header + 4);
  uint8_t record[kTextRecordSize];
  for (int32_t i = 0; i < Count(); ++i) {
    GetVec(i)->WriteRecord(record);
    PutInt32(record + 86, chains[static_cast<size_t>(i)]);
    block.insert(block.end(), record, record + kVecRecordSize);
    if (block.size() >= kBlockRecords * kVecRecordSize && !flush()) return false;
  }
  if (Texts.Count() > 0) {
    SeparatorRecord(record);
    block.insert(block.end(), record, record + kVecRecordSize);
    for (int32_t i = 0; i < Texts.Count(); ++i) {
      Texts.GetText(i)->WriteRecord(record);
      block.insert(block.end(), record, record + kTextRecordSize);
      if (block.size() >= kBlockRecords * kVecRecordSize && !flush()) return false;
    }
  }
  if (!flush()) return false;
  // The former content becomes the backup only now that the new one is
  // complete; the file itself is replaced in one step.
  if (!KeepBackupOf(file_name, ".~km")) return false;
  return file.Commit();
}

bool TVecList::LoadVectorData(const uint8_t* data, size_t size, bool append, bool keep_chains,
                              double scale) {
  if (size < 4 || data[0] != 'K' || data[1] != 'M' || data[2] != 'D') return false;
  State.ChainNumberBase = State.MaxChainNumber;
  TVecList elements(Engine);
  TTextList texts;
  size_t pos = 4;
  bool separator = false;
  elements.Items.reserve((size - 4) / kVecRecordSize);
  while (size - pos >= kVecRecordSize) {
    const uint8_t* r = data + pos;
    pos += kVecRecordSize;
    if (GetDouble(r + kVecRecordWidthOffset) > kSeparatorLimit) {
      separator = true;
      break;
    }
    elements.Add(TVec::CreateFromRecord(r, kVecRecordSize, State).release());
  }
  State.ChainNumberBase = 0;
  if (!keep_chains) elements.SetChainAll(0);
  if (separator)
    while (size - pos >= kTextRecordSize) {
      texts.AddText(
          TText::CreateFromRecord(data + pos, kTextRecordSize, Engine.RasterSettings, State));
      pos += kTextRecordSize;
    }
  if (std::fabs(scale - 1) > 1e-9) {
    elements.ScaleAll(scale);
    if (separator) texts.Scale(scale);
  }
  if (!append) {
    FreeAll();
    Texts.FreeAllTexts();
  }
  if (elements.Count() > 0) {
    Items.reserve(Items.size() + elements.Items.size());
    MoveAllFrom(elements, false);
    Modified = 1;
  }
  if (texts.Count() > 0) {
    Texts.TakeAll(texts);
    Texts.Modified = 1;
  }
  return true;
}

namespace {

// The bytes of a file, mapped when the system can, else read.
class TFileBytes {
 public:
  explicit TFileBytes(const std::string& name) {
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) {
        map_ = p;
        size_ = static_cast<size_t>(st.st_size);
        madvise(p, size_, MADV_SEQUENTIAL);
        ok_ = true;
      }
    }
    close(fd);
    if (!ok_) ok_ = ReadWholeFile(name, copy_);
  }
  ~TFileBytes() {
    if (map_) munmap(map_, size_);
  }
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;
  bool Ok() const { return ok_; }
  const uint8_t* Data() const {
    return map_ ? static_cast<const uint8_t*>(map_)
                : reinterpret_cast<const uint8_t*>(copy_.data());
  }
  size_t Size() const { return map_ ? size_ : copy_.size(); }

 private:
  void* map_ = nullptr;
  size_t size_ = 0;
  std::string copy_;
  bool ok_ = false;
};

}  // namespace

bool TVecList::LoadVectorFile(const std::string& file_name, bool append, bool keep_chains,
                              double scale) {
  TFileBytes bytes(file_name);
  if (!bytes.Ok()) return false;
  return LoadVectorData(bytes.Data(), bytes.Size(), append, keep_chains, scale);
}
