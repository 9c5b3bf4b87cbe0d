#include "rasterctl/writers/sound_strips.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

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

int64_t Nanoseconds(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * kNanoseconds + t.tv_nsec;
}

}  // namespace

std::string SoundStripsFile() {
  const std::string cache = GetShellFolder("Cache");
  return cache.empty() ? std::string() : cache + "/mero/sound-g4-strips";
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

bool RememberSoundStrip(const TStripStamp& Stamp, int64_t CheckBegan) {
  const int64_t changed = Stamp.ChangeSeconds * kNanoseconds + Stamp.ChangeNanoseconds;
  const int64_t settled = Stamp.ChangeNanoseconds == 0 ? kSettledWholeSeconds : kSettled;
  if (changed > CheckBegan - settled) return false;
  TKept& kept = Kept();
  std::lock_guard lock(kept.Mutex);
  Load(kept);
  if (kept.File.empty()) return false;
  const std::string folder = kept.File.substr(0, kept.File.rfind('/'));
  ::mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
  ::mkdir(folder.c_str(), 0700);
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
}
