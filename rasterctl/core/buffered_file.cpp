#include "rasterctl/raster/RA_Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>

#include "platform/win/file_lookup.h"
#include "platform/win/process.h"
#include "platform/win/shell_folders.h"
#include "rasterctl/raster/RA_Context.h"
#include "rasterctl/raster/RA_Utils.h"

namespace {

bool ReadFully(int fd, int64_t offset, uint8_t* out, int64_t count, int64_t& got) {
  got = 0;
  while (got < count) {
    ssize_t n = pread(fd, out + got, static_cast<size_t>(count - got), offset + got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    got += n;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The folder whose file system holds the file (the file itself need not
// exist yet).
std::string FolderOf(const std::string& file_name) {
  std::string folder = ExtractFolder(file_name);
  return folder.empty() ? (file_name.size() && file_name[0] == '/' ? "/" : ".") : folder;
}

}  // namespace

// ---- TReadFileBuf -----------------------------------------------------------

TReadFileBuf::TReadFileBuf(int fd) {
  struct stat st;
  file_size_ = (fd >= 0 && fstat(fd, &st) == 0) ? st.st_size : 0;
  buffer_size_ = std::min(file_size_, kStep) + kReserve;
}

void TReadFileBuf::Load(int fd) {
  std::fill(buffer_.begin(), buffer_.end(), 0);
  int64_t got = 0;
  if (!ReadFully(fd, window_start_, buffer_.data(), buffer_size_, got)) failed_ = true;
}

bool TReadFileBuf::Position(int fd, const uint8_t*& pointer, int64_t offset) {
  if (offset < 0) offset = 0;  // nothing lies before the file's start
  bool moved = false;
  if (window_start_ < 0) {
    buffer_.assign(static_cast<size_t>(buffer_size_), 0);
    window_start_ = 0;
    Load(fd);
  }
  const int64_t old = window_start_;
  if (offset + kReserve < old) {
    window_start_ = offset;
  } else if (offset < old) {
    window_start_ = std::max<int64_t>(0, old - kReserve);
  } else if (offset - old >= kStep || offset - old + kReserve > buffer_size_) {
    // The second test keeps the reserve behind every pointer also for an
    // offset beyond the end of a small file.
    window_start_ = offset;
  }
  if (window_start_ != old) {
    Load(fd);
    moved = true;
  }
  pointer = buffer_.data() + (offset - window_start_);
  return moved;
}

bool TReadFileBuf::Advance(int fd, const uint8_t*& pointer, int64_t count) {
  if (window_start_ < 0) return Position(fd, pointer, count);  // nothing was read yet
  int64_t offset = window_start_ + (pointer - buffer_.data()) + count;
  return Position(fd, pointer, offset);
}

// ---- TWriteFileBuf ----------------------------------------------------------

TWriteFileBuf::TWriteFileBuf(const std::string& file_name)
    : buffer_(static_cast<size_t>(kCapacity)), drive_root_(FolderOf(file_name)) {}

bool TWriteFileBuf::EnoughSpace(int64_t bytes) const {
  int64_t free_bytes = DiskFreeBytes(drive_root_);
  return free_bytes < 0 || free_bytes >= bytes;
}

int TWriteFileBuf::Flush(CSafeFileWriter& file) {
  if (!EnoughSpace(static_cast<int64_t>(used_))) return -1;
  if (used_ && !file.Write(buffer_.data(), used_)) return -1;
  used_ = 0;
  return 1;
}

int TWriteFileBuf::Write(CSafeFileWriter& file, const void* data, size_t count) {
  if (count + used_ < static_cast<size_t>(kCapacity)) {
    std::memcpy(buffer_.data() + used_, data, count);
    used_ += count;
    return 0;
  }
  if (count >= static_cast<size_t>(kCapacity)) {
    // Wider than the buffer (a 24-bit row of 128000 pixels): flush, then
    // write the block straight to the file.
    if (!EnoughSpace(static_cast<int64_t>(used_ + count))) return -1;
    if (Flush(file) < 0) return -1;
    return file.Write(data, count) ? 1 : -1;
  }
  if (Flush(file) < 0) return -1;
  std::memcpy(buffer_.data(), data, count);
  used_ = count;
  return 1;
}

// ---- files and paths --------------------------------------------------------

int64_t DiskFreeBytes(const std::string& root) {
  struct statvfs vfs;
  if (root.empty() || statvfs(root.c_str(), &vfs) != 0) return -1;
  return static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
}

int64_t FileSizeOf(const std::string& file_name) {
  int fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int64_t size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
  close(fd);
  return size;
}

namespace {
struct TMappings {
  std::map<const uint8_t*, size_t> sizes;
};
}  // namespace

const uint8_t* MapFileReadOnly(TRasterEngine& engine, const std::string& file_name, int64_t* size) {
  if (size) *size = 0;
  int fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (p == MAP_FAILED) return nullptr;
  auto* bytes = static_cast<const uint8_t*>(p);
  engine.State<TMappings>().sizes[bytes] = static_cast<size_t>(st.st_size);
  if (size) *size = st.st_size;
  return bytes;
}

void UnmapFile(TRasterEngine& engine, const uint8_t* pointer) {
  auto& sizes = engine.State<TMappings>().sizes;
  auto it = sizes.find(pointer);
  if (it == sizes.end()) return;
  munmap(const_cast<uint8_t*>(it->first), it->second);
  sizes.erase(it);
}

namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside `wanted` that is not taken: "name (2).ext", "name (3).ext", ...
std::string FreeNameBeside(const std::string& wanted) {
  std::string ext = ExtractFileExt(BaseName(wanted));
  std::string stem = wanted.substr(0, wanted.size() - ext.size());
  for (int i = 2;; ++i) {
    std::string candidate = stem + " (" + std::to_string(i) + ")" + ext;
    if (!Exists(candidate)) return candidate;
  }
}

bool MoveToTrash(const std::string& file_name) {
  // The desktop's trash (freedesktop.org layout) below the data folder.
  std::string trash = GetShellFolder("Local AppData") + "/Trash";
  std::string files = trash + "/files", info = trash + "/info";
  for (const std::string& d : {trash, files, info}) mkdir(d.c_str(), 0700);
  std::string target = files + "/" + BaseName(file_name);
  if (Exists(target)) target = FreeNameBeside(target);
  std::string absolute = file_name;
  if (absolute.empty() || absolute[0] != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return false;
    absolute = std::string(cwd) + "/" + file_name;
  }
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string record = "[Trash Info]\nPath=" + absolute + "\nDeletionDate=" + when + "\n";
  std::string record_name = info + "/" + BaseName(target) + ".trashinfo";
  if (!WriteFileAtomically(record_name, record)) return false;
  if (rename(file_name.c_str(), target.c_str()) != 0) {
    unlink(record_name.c_str());
    return false;
  }
  return true;
}

bool SameFileSystem(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(FolderOf(a).c_str(), &sa) != 0 || stat(FolderOf(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev;
}

constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;

}  // namespace

bool ShellDeleteFile(TRasterEngine&, const std::string& file_name, bool to_recycle_bin, bool) {
  if (!Exists(file_name)) return false;
  if (to_recycle_bin) return MoveToTrash(file_name);
  return unlink(file_name.c_str()) == 0;
}

bool ShellRenameFile(TRasterEngine&, const std::string& old_name, const std::string& new_name) {
  if (old_name.empty() || new_name.empty() || !Exists(old_name)) return false;
  std::string target = Exists(new_name) ? FreeNameBeside(new_name) : new_name;
  return rename(old_name.c_str(), target.c_str()) == 0;
}

bool ShellMoveOrCopy(TRasterEngine& engine, const std::string& source, const std::string& target,
                     bool& copied) {
  copied = false;
  if (source.empty() || target.empty()) return false;
  copied = KeyIsDown(engine, kVkControl) ||
           (!SameFileSystem(source, target) && !KeyIsDown(engine, kVkShift));
  if (copied) return CopyFileStream(source, target);
  if (rename(source.c_str(), target.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Across file systems a move is a copy that is known complete, then the
  // removal of the source.
  return CopyFileStream(source, target) && unlink(source.c_str()) == 0;
}

bool GetTempFolder(std::string& path) {
  path = GetPrivateTempFolder();
  if (path.empty()) return false;
  path += "/";
  return true;
}

bool TempFileName(std::string& name) {
  name.clear();
  std::string folder;
  if (!GetTempFolder(folder)) return false;
  std::string pattern = folder + "zevXXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) return false;
  close(fd);
  name = buf.data();
  return true;
}

std::string LongPathName(const std::string& name) {
  return name;
}

std::string ExtractFileExt(const std::string& name) {
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return name.substr(dot);
}

bool PdfCompanionTifExists(const std::string& file_name) {
  return Lower(ExtractFileExt(file_name)) == ".pdf" && Exists(file_name + ".tif");
}

bool IsPdfCompanionTif(const std::string& file_name) {
  if (Lower(ExtractFileExt(file_name)) != ".tif") return false;
  std::string pdf = StripLast4(file_name);
  return Lower(ExtractFileExt(pdf)) == ".pdf" && Exists(pdf);
}

std::string StripLast4(const std::string& name) {
  return name.size() <= 4 ? std::string() : name.substr(0, name.size() - 4);
}

bool IsRasterExtension(const std::string& ext) {
  static const char* const kExts[] = {".tif", ".bmp", ".rle", ".dib", ".pcx",
                                      ".gif", ".jpg", ".png", ".pdf"};
  std::string e = Lower(ext);
  return std::any_of(std::begin(kExts), std::end(kExts), [&](const char* x) { return e == x; });
}

bool ProposeTifForExtension(const std::string& ext) {
  std::string e = Lower(ext);
  return e == ".gif" || e == ".jpg" || e == ".png" || e == ".pdf";
}

bool StartProgram(const std::string& command_line) {
  std::vector<std::string> argv = SplitCommandLine(command_line);
  if (argv.empty()) return false;
  ProcessOptions options;
  options.search_path = true;
  return StartProgram(argv, options);
}

bool CopyFileStream(const std::string& source, const std::string& target) {
  int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  CSafeFileWriter out;
  bool ok = out.Open(target);
  std::vector<uint8_t> buf(1 << 20);
  while (ok) {
    ssize_t n = read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = out.Write(buf.data(), static_cast<size_t>(n));
  }
  close(fd);
  return ok && out.Commit();
}

int LoadLinesToList(const std::string& file_name, std::vector<std::string>* list) {
  if (!list) return -40;
  std::ifstream in(file_name, std::ios::binary);
  if (!in) return -2;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    list->push_back(line);
  }
  return 1;
}

int SaveListToFile(const std::string& file_name, const std::vector<std::string>* list) {
  if (!list) return -40;
  std::string text;
  for (const auto& line : *list) text += line + "\r\n";
  return WriteFileAtomically(file_name, text) ? 1 : -2;
}

int CheckFolderWritable(const std::string& folder) {
  if (folder.empty()) return 1;
  std::string probe = folder;
  if (probe.back() != '/') probe += '/';
  probe += "zev.$$$";
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    close(fd);
    unlink(probe.c_str());
    return 0;
  }
  // A file of that name that is not ours stays; the folder's own right
  // decides then.
  if (errno == EEXIST) return access(FolderOf(probe).c_str(), W_OK) == 0 ? 0 : 1;
  return 1;
}

std::string ExtractFolder(const std::string& file_name) {
  size_t slash = file_name.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return file_name.substr(0, slash);
}

std::string BrowseForFolder(TRasterEngine&, const std::string&, const std::string&) {
  return {};
}

int CheckTargetFile(const std::string& file_name, int64_t needed_bytes) {
  int64_t existing = 0;
  struct stat st;
  if (stat(file_name.c_str(), &st) == 0) existing = st.st_size;
  const std::string folder = FolderOf(file_name);
  int64_t free_bytes = DiskFreeBytes(folder);
  if (free_bytes >= 0 && free_bytes < needed_bytes - existing) return -22;
  // The new file is written beside the target and renamed over it; probe
  // that a file can be made there and that an existing target may be
  // replaced. The target itself stays untouched until the save succeeded.
  if (existing > 0 || Exists(file_name)) {
    if (access(file_name.c_str(), W_OK) != 0) return -23;
  }
  std::string pattern = folder + "/.zevXXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) return -23;
  close(fd);
  unlink(buf.data());
  return 1;
}

std::string TrimFileNameTail(const std::string& file_name, char ch, int count) {
  const std::string ext = ExtractFileExt(file_name);
  if (ch != '\0') {
    for (size_t i = file_name.size(); i-- > 1;)
      if (file_name[i] == ch) return file_name.substr(0, i) + ext;
    return file_name;
  }
  if (count > 0) {
    for (size_t i = file_name.size(); i-- > 1;)
      if (file_name[i] == '.') {
        // 1-based dot position p = i + 1; keep max(1, p - count - 1) chars.
        int64_t keep = std::max<int64_t>(1, static_cast<int64_t>(i) + 1 - count - 1);
        return file_name.substr(0, static_cast<size_t>(keep)) + ext;
      }
  }
  return file_name;
}
