#include "rasterctl/writers/sound_strips.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/win/safe_file.h"
#include "platform/win/shell_folders.h"

namespace {

static_assert(sizeof(TStripStamp) == 64, "a kept stamp is one record of 64 bytes");

constexpr int64_t kNanoseconds = 1000000000;
// How far a change time must lie before the check: more than a tick of the
// coarse clock file times come from, or two seconds where they are whole
// seconds.
constexpr int64_t kSettled = 20000000;
constexpr int64_t kSettledWholeSeconds = 2 * kNanoseconds;

struct TStampHash {
  size_t operator()(const TStripStamp& s) const {
    uint64_t h = s.Inode * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(s.ChangeNanoseconds) + (h << 6) + (h >> 2);
    h ^= s.Offset + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};
struct TStampEqual {
  bool operator()(const TStripStamp& a, const TStripStamp& b) const {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
};

struct TKept {
  std::mutex Mutex;
  bool Loaded = false;
  std::string File;
  std::vector<TStripStamp> Stamps;  // as in the file, oldest first
  std::unordered_set<TStripStamp, TStampHash, TStampEqual> Known;
  // The key of the stamps by bytes, once asked for.
  bool KeyLoaded = false;
  bool HasKey = false;
  uint8_t Key[16] = {};
};

TKept& Kept() {
  static TKept kept;
  return kept;
}

// Reads the kept stamps (whole records only) into Kept; caller holds the
// lock.
void Load(TKept& kept) {
  if (kept.Loaded) return;
  kept.Loaded = true;
  kept.File = SoundStripsFile();
  kept.Stamps.clear();
  kept.Known.clear();
  if (kept.File.empty()) return;
  const int fd = ::open(kept.File.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A list grown past its bound by writers at the same time: its newest
    // stamps.
    const off_t most = static_cast<off_t>(kSoundStripsKept) * 64;
    const off_t from = st.st_size > most ? (st.st_size - most) / 64 * 64 : 0;
    kept.Stamps.resize(static_cast<size_t>((st.st_size - from) / 64));
    const size_t bytes = kept.Stamps.size() * 64;
    size_t got = 0;
    while (got < bytes) {
      const ssize_t n = ::pread(fd, reinterpret_cast<char*>(kept.Stamps.data()) + got, bytes - got,
                                from + static_cast<off_t>(got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    kept.Stamps.resize(got / 64);
  }
  ::close(fd);
  kept.Known.insert(kept.Stamps.begin(), kept.Stamps.end());
}

// Makes the folder of the list (and the cache folder above it) where they
// are missing, for this user alone.
void MakeListFolder(const std::string& File) {
  const std::string folder = File.substr(0, File.rfind('/'));
  ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
}

// Reads the key into Kept, or makes it where there is none; caller holds
// the lock. The key lies in a folder of its own that only this user may
// enter, and is a regular file of this user's of 16 bytes.
void LoadKey(TKept& kept) {
  if (kept.KeyLoaded) return;
  kept.KeyLoaded = true;
  kept.HasKey = false;
  const std::string file = SoundStripsKeyFile();
  if (file.empty()) return;
  const std::string folder = file.substr(0, file.rfind('/'));
  MakeListFolder(folder);
  ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      kept.HasKey = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    st.st_size == 16 && ::pread(fd, kept.Key, 16, 0) == 16;
      ::close(fd);
      return;
    }
    uint8_t key[16];
    if (attempt > 0 || ::getrandom(key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) return;
    // Not made when another writer made it just now: read again.
    WriteNewFileAtomically(file, std::string_view(reinterpret_cast<const char*>(key), sizeof key));
  }
}

uint64_t Load64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

uint64_t Rotate(uint64_t x, int b) {
  return x << b | x >> (64 - b);
}

// SipHash-1-3 of the bytes under the key (one round for every eight bytes,
// three at the end: half the work of SipHash-2-4 for a hash only this
// user's key can aim at).
uint64_t SipHash13(const uint8_t* Key, const uint8_t* Data, size_t Size) {
  const uint64_t k0 = Load64(Key), k1 = Load64(Key + 8);
  uint64_t v0 = 0x736f6d6570736575ull ^ k0, v1 = 0x646f72616e646f6dull ^ k1;
  uint64_t v2 = 0x6c7967656e657261ull ^ k0, v3 = 0x7465646279746573ull ^ k1;
  const auto round = [&] {
    v0 += v1;
    v1 = Rotate(v1, 13) ^ v0;
    v0 = Rotate(v0, 32);
    v2 += v3;
    v3 = Rotate(v3, 16) ^ v2;
    v0 += v3;
    v3 = Rotate(v3, 21) ^ v0;
    v2 += v1;
    v1 = Rotate(v1, 17) ^ v2;
    v2 = Rotate(v2, 32);
  };
  const size_t whole = Size / 8 * 8;
  for (size_t i = 0; i < whole; i += 8) {
    uint64_t m;
    std::memcpy(&m, Data + i, 8);
    if constexpr (std::endian::native == std::endian::big) m = __builtin_bswap64(m);
    v3 ^= m;
    round();
    v0 ^= m;
  }
  uint64_t last = static_cast<uint64_t>(Size) << 56;
  for (size_t i = whole; i < Size; ++i) last |= static_cast<uint64_t>(Data[i]) << (8 * (i - whole));
  v3 ^= last;
  round();
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * kNanoseconds + t.tv_nsec;
}

}  // namespace

std::string SoundStripsFile() {
  const std::string cache = GetShellFolder("Cache");
  return cache.empty() ? std::string() : cache + "/mero/sound-g4-strips";
}

std::string SoundStripsKeyFile() {
  const std::string cache = GetShellFolder("Cache");
  return cache.empty() ? std::string() : cache + "/mero/sound-g4-key/key";
}

bool StripSumOf(const uint8_t* Data, size_t Size, int Width, int Rows, TStripStamp& Sum) {
  if ((!Data && Size > 0) || Width < 0 || Rows < 0) return false;
  uint8_t key[16];
  {
    TKept& kept = Kept();
    std::lock_guard lock(kept.Mutex);
    LoadKey(kept);
    if (!kept.HasKey) return false;
    std::memcpy(key, kept.Key, sizeof key);
  }
  Sum = {};
  Sum.Device = kSumDevice;
  Sum.Inode = SipHash13(key, Data, Size);
  Sum.Bytes = Size;
  Sum.Shape = static_cast<uint64_t>(Width) << 32 | static_cast<uint32_t>(Rows);
  return true;
}

bool StripStampOf(int Fd, uint64_t Offset, uint64_t Bytes, int Width, int Rows,
                  TStripStamp& Stamp) {
  struct stat st {};
  if (Fd < 0 || ::fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode) || Width < 0 || Rows < 0)
    return false;
  Stamp = {};
  Stamp.Device = st.st_dev;
  Stamp.Inode = st.st_ino;
  Stamp.FileSize = static_cast<uint64_t>(st.st_size);
  Stamp.ChangeSeconds = st.st_ctim.tv_sec;
  Stamp.ChangeNanoseconds = st.st_ctim.tv_nsec;
  Stamp.Offset = Offset;
  Stamp.Bytes = Bytes;
  Stamp.Shape = static_cast<uint64_t>(Width) << 32 | static_cast<uint32_t>(Rows);
  return true;
}

int64_t SoundStripCheckBegins() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return Nanoseconds(now);
}

bool IsKnownSoundStrip(const TStripStamp& Stamp) {
  TKept& kept = Kept();
  std::lock_guard lock(kept.Mutex);
  Load(kept);
  return kept.Known.count(Stamp) != 0;
}

bool IsSettledStamp(const TStripStamp& Stamp, int64_t CheckBegan) {
  if (Stamp.Device == kSumDevice) return true;
  const int64_t changed = Stamp.ChangeSeconds * kNanoseconds + Stamp.ChangeNanoseconds;
  const int64_t settled = Stamp.ChangeNanoseconds == 0 ? kSettledWholeSeconds : kSettled;
  return changed <= CheckBegan - settled;
}

bool RememberSoundStrip(const TStripStamp& Stamp, int64_t CheckBegan) {
  if (!IsSettledStamp(Stamp, CheckBegan)) return false;
  TKept& kept = Kept();
  std::lock_guard lock(kept.Mutex);
  Load(kept);
  if (kept.File.empty()) return false;
  MakeListFolder(kept.File);
  const std::string_view record(reinterpret_cast<const char*>(&Stamp), sizeof Stamp);
  bool written = false;
  if (kept.Stamps.size() + 1 >= static_cast<size_t>(kSoundStripsKept)) {
    // Full: the newer half and this one, in place of the list.
    kept.Stamps.erase(kept.Stamps.begin(), kept.Stamps.begin() + kSoundStripsKept / 2);
    kept.Stamps.push_back(Stamp);
    kept.Known.clear();
    kept.Known.insert(kept.Stamps.begin(), kept.Stamps.end());
    written = WriteFileAtomically(
        kept.File, std::string_view(reinterpret_cast<const char*>(kept.Stamps.data()),
                                    kept.Stamps.size() * sizeof(TStripStamp)));
    return written;
  }
  kept.Stamps.push_back(Stamp);
  kept.Known.insert(Stamp);
  const int fd = OpenFileForAppend(kept.File);
  if (fd >= 0) {
    // One write of a whole record: writers at the same time never mix
    // their records.
    written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    ::close(fd);
  } else {
    written = WriteNewFileAtomically(kept.File, record);
    if (!written) {
      // Made by another writer just now.
      const int again = OpenFileForAppend(kept.File);
      if (again >= 0) {
        written =
            ::write(again, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        ::close(again);
      }
    }
  }
  return written;
}

void ForgetLoadedSoundStrips() {
  TKept& kept = Kept();
  std::lock_guard lock(kept.Mutex);
  kept.Loaded = false;
  kept.Stamps.clear();
  kept.Known.clear();
  kept.KeyLoaded = false;
  kept.HasKey = false;
}
