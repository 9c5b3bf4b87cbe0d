#include "mero/documents/folder_facts.h"

#include "mero/services/path_utils.h"
#include "platform/win/file_lookup.h"

#include <cstring>
#include <ctime>
#include <list>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

thread_local CFolderFacts* t_current = nullptr;

}  // namespace

// --- CFolderListing ------------------------------------------------------------

namespace {

// The kept names take at most this much memory together.
constexpr size_t kKeptNamesBudget = size_t(32) << 20;

std::int64_t Nanoseconds(const timespec& time) {
  return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The listings kept by the path they were read from, the most recently
// read last.
class CKeptNames {
 public:
  static CKeptNames& Instance() {
    static CKeptNames kept;
    return kept;
  }

  std::shared_ptr<const CFolderListing::Names> Take(const std::string& path,
                                                    const CFolderListing::Stamp& stamp) {
    const std::lock_guard lock(m_mutex);
    const auto at = m_byPath.find(path);
    if (at == m_byPath.end()) return nullptr;
    if (at->second->names->stamp != stamp) {
      Drop(at);
      return nullptr;
    }
    m_order.splice(m_order.end(), m_order, at->second);
    return at->second->names;
  }

  void Keep(const std::string& path, std::shared_ptr<const CFolderListing::Names> names) {
    const size_t bytes = names->MemoryBytes() + path.size();
    const std::lock_guard lock(m_mutex);
    if (const auto at = m_byPath.find(path); at != m_byPath.end()) Drop(at);
    if (bytes > kKeptNamesBudget) return;
    while (m_bytes + bytes > kKeptNamesBudget && !m_order.empty())
      Drop(m_byPath.find(m_order.front().path));
    m_order.push_back({path, std::move(names), bytes});
    m_byPath.emplace(path, std::prev(m_order.end()));
    m_bytes += bytes;
  }

  void Forget(const std::string& path) {
    const std::lock_guard lock(m_mutex);
    if (const auto at = m_byPath.find(path); at != m_byPath.end()) Drop(at);
  }

  void Clear() {
    const std::lock_guard lock(m_mutex);
    m_byPath.clear();
    m_order.clear();
    m_bytes = 0;
  }

 private:
  struct Kept {
    std::string path;
    std::shared_ptr<const CFolderListing::Names> names;
    size_t bytes;
  };
  using Order = std::list<Kept>;

  void Drop(std::unordered_map<std::string, Order::iterator>::iterator at) {
    m_bytes -= at->second->bytes;
    m_order.erase(at->second);
    m_byPath.erase(at);
  }

  std::mutex m_mutex;
  Order m_order;
  std::unordered_map<std::string, Order::iterator> m_byPath;
  size_t m_bytes = 0;
};

// How far back the change time of kept names must lie before the read
// began: the coarsest steps of the file systems with times finer than a
// second (ten milliseconds) twice, so that a change from then on cannot
// be given the same time.
constexpr std::int64_t kSettledNs = 20000000;

// Whether names read with that stamp may be kept: its change time lies
// before the moment the read began (by the coarse clock the file times
// are taken from), so that any change after that moment leaves another
// time. A time in whole seconds must lie two seconds back.
bool MayKeep(const CFolderListing::Stamp& stamp, const timespec& began) {
  if (stamp.modifiedNs % 1000000000 == 0)
    return stamp.modifiedNs / 1000000000 + 2 <= std::int64_t(began.tv_sec);
  return stamp.modifiedNs + kSettledNs <= Nanoseconds(began);
}

// The slots of the lookup table of that many names: a power of two, at
// most half of them taken.
size_t TableSizeFor(size_t count) {
  size_t size = 16;
  while (size < 2 * count) size *= 2;
  return size;
}

}  // namespace

size_t CFolderListing::Names::MemoryBytes() const {
  // The lookup table, made or not, is counted: it is made at the first
  // question of nearly every listing the tree shows.
  const size_t tableSize = TableSizeFor(entries.size());
  return sizeof(Names) + bytes.capacity() + entries.capacity() * sizeof(Entry) +
         tableSize * sizeof(std::uint32_t);
}

CFolderListing::~CFolderListing() {
  if (m_dirFd >= 0) ::close(m_dirFd);
}

void CFolderListing::ForgetKeptNames() {
  CKeptNames::Instance().Clear();
}

bool CFolderListing::Read(const QString& folder) {
  m_names.reset();
  m_bTookKept = false;
  if (m_dirFd >= 0) ::close(m_dirFd);
  m_dirFd = -1;
  // The moment before anything of the directory is looked at: a change
  // from then on gives it a change time of this moment or later.
  timespec began{};
  const bool clock = ::clock_gettime(CLOCK_REALTIME_COARSE, &began) == 0;
  const QByteArray native = NativePath(folder);
  const char* path = native.isEmpty() ? "." : native.constData();
  const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool stamped = ::fstat(fd, &st) == 0;
  Stamp stamp;
  if (stamped) {
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = Nanoseconds(st.st_mtim);
    stamp.changedNs = Nanoseconds(st.st_ctim);
  }
  // A relative path means another directory once the working one changes;
  // an absolute one is kept without its "/" at the end.
  const bool keepable = stamped && clock && path[0] == '/';
  std::string key;
  if (keepable) {
    key = path;
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    if (auto kept = CKeptNames::Instance().Take(key, stamp)) {
      m_names = std::move(kept);
      m_dirFd = fd;
      m_bTookKept = true;
      return true;
    }
  }
  // The stream reads through a copy of the descriptor, so that the
  // listing keeps its own open for the lookups after the stream is closed.
  const int readFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = readFd >= 0 ? ::fdopendir(readFd) : nullptr;
  if (!dir) {
    if (readFd >= 0) ::close(readFd);
    ::close(fd);
    return false;
  }
  auto names = std::make_shared<Names>();
  names->stamp = stamp;
  bool fits = true;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    const size_t length = std::strlen(name);
    if (names->bytes.size() + length + 1 > UINT32_MAX) {
      fits = false;
      break;
    }
    names->entries.push_back({static_cast<std::uint32_t>(names->bytes.size()),
                              static_cast<std::uint32_t>(length), entry->d_type});
    names->bytes.append(name, length + 1);  // with its NUL
  }
  ::closedir(dir);
  if (!fits) {
    ::close(fd);
    return false;
  }
  m_dirFd = fd;
  if (keepable && MayKeep(stamp, began))
    CKeptNames::Instance().Keep(key, names);
  else if (keepable)
    CKeptNames::Instance().Forget(key);
  m_names = std::move(names);
  return true;
}

namespace {

// A hash of a name's bytes, eight at a time.
std::uint64_t NameHash(std::string_view name) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
  size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + at, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, name.data() + at, name.size() - at);
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return hash ^ (hash >> 29);
}

}  // namespace

size_t CFolderListing::Find(std::string_view name) const {
  if (!m_names || m_names->entries.empty()) return kNotListed;
  const Names& names = *m_names;
  const auto nameOf = [&names](size_t i) {
    return std::string_view(names.bytes.data() + names.entries[i].offset, names.entries[i].length);
  };
  std::call_once(names.tableMade, [&] {
    const size_t tableSize = TableSizeFor(names.entries.size());
    names.table.assign(tableSize, 0);
    for (size_t i = 0; i < names.entries.size(); ++i) {
      size_t slot = NameHash(nameOf(i)) & (tableSize - 1);
      while (names.table[slot] != 0) slot = (slot + 1) & (tableSize - 1);
      names.table[slot] = static_cast<std::uint32_t>(i + 1);
    }
  });
  const std::vector<std::uint32_t>& table = names.table;
  const size_t mask = table.size() - 1;
  for (size_t slot = NameHash(name) & mask; table[slot] != 0; slot = (slot + 1) & mask) {
    const size_t i = table[slot] - 1;
    if (nameOf(i) == name) return i;
  }
  return kNotListed;
}

// --- CFolderFacts --------------------------------------------------------------

CFolderFacts::CFolderFacts(const QString& folder)
    : m_folder(WithoutTrailingSlash(folder)), m_pathPrefix(ResolvePath(folder, QString())) {
  if (!m_folder.endsWith(u'/')) m_folder += u'/';
}

CFolderFacts* CFolderFacts::For(const QString& path) {
  CFolderFacts* facts = t_current;
  if (!facts) return nullptr;
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash + 1 != facts->m_folder.size() || !path.startsWith(facts->m_folder)) return nullptr;
  return facts;
}

CFolderFacts* CFolderFacts::ForFolder(const QString& folder) {
  CFolderFacts* facts = t_current;
  if (!facts) return nullptr;
  const qsizetype size = facts->m_folder.size();
  if (folder.size() == size) return folder == facts->m_folder ? facts : nullptr;
  if (folder.size() == size - 1 && facts->m_folder.startsWith(folder)) return facts;
  return nullptr;
}

CFolderFacts* CFolderFacts::ForChildrenOf(const CTreeEntry* parent) {
  CFolderFacts* facts = t_current;
  return facts && parent && facts->m_pOwner == parent ? facts : nullptr;
}

QString CFolderFacts::PathOf(const QString& fileName) const {
  if (fileName.contains(u'/') || fileName.contains(u':')) return QString();
  return m_pathPrefix + fileName;
}

namespace {

// The name's UTF-8 bytes; an ASCII name of fewer than 256 characters goes
// into the buffer without an allocation. *plain (when given) tells whether
// the name holds neither "/" nor ":".
std::string_view NameBytes(QStringView name, char (&buffer)[256], QByteArray& spill,
                           bool* plain = nullptr) {
  const qsizetype size = name.size();
  if (size < static_cast<qsizetype>(sizeof buffer)) {
    const QChar* text = name.constData();
    bool separated = false;
    qsizetype i = 0;
    for (; i < size && text[i].unicode() < 0x80; ++i) {
      buffer[i] = static_cast<char>(text[i].unicode());
      separated |= buffer[i] == '/' || buffer[i] == ':';
    }
    if (i == size) {
      if (plain) *plain = !separated;
      return std::string_view(buffer, static_cast<size_t>(size));
    }
  }
  if (plain) *plain = !name.contains(u'/') && !name.contains(u':');
  spill = name.toUtf8();
  return std::string_view(spill.constData(), static_cast<size_t>(spill.size()));
}

}  // namespace

size_t CFolderFacts::IndexOf(QStringView name) const {
  char buffer[256];
  QByteArray spill;
  return m_listing.Find(NameBytes(name, buffer, spill));
}

size_t CFolderFacts::FindStoredName(QStringView name, bool* lowered) const {
  if (lowered) *lowered = false;
  char buffer[256];
  QByteArray spill;
  bool plain = false;
  const std::string_view bytes = NameBytes(name, buffer, spill, &plain);
  if (!plain) return CFolderListing::kNotListed;
  const size_t index = m_listing.Find(bytes);
  if (index != CFolderListing::kNotListed) return index;
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot <= 0) return CFolderListing::kNotListed;
  // The extension in small letters, as QString::toLower makes it (for an
  // ASCII name, in the buffer).
  size_t found = CFolderListing::kNotListed;
  if (bytes.data() == buffer) {
    bool changed = false;
    for (size_t i = static_cast<size_t>(dot); i < bytes.size(); ++i) {
      if (buffer[i] >= 'A' && buffer[i] <= 'Z') {
        buffer[i] = static_cast<char>(buffer[i] - 'A' + 'a');
        changed = true;
      }
    }
    if (!changed) return CFolderListing::kNotListed;
    found = m_listing.Find(bytes);
  } else {
    const QString lower = name.left(dot).toString() + name.mid(dot).toString().toLower();
    if (lower == name) return CFolderListing::kNotListed;
    found = IndexOf(lower);
  }
  if (found != CFolderListing::kNotListed && lowered) *lowered = true;
  return found;
}

QString CFolderFacts::ListedNameAt(size_t index) const {
  return QString::fromUtf8(m_listing.NameAt(index));
}

const QMultiHash<QString, size_t>& CFolderFacts::FoldedNames() const {
  if (!m_bFoldedMade) {
    m_bFoldedMade = true;
    m_folded.reserve(static_cast<qsizetype>(m_listing.GetCount()));
    for (size_t i = 0; i < m_listing.GetCount(); ++i)
      m_folded.insert(QString::fromUtf8(m_listing.NameAt(i)).toCaseFolded(), i);
  }
  return m_folded;
}

bool CFolderFacts::HasName(const QString& name) const {
  return IndexOf(name) != CFolderListing::kNotListed;
}

QString CFolderFacts::ListedNameNoCase(const QString& name) const {
  const QByteArray wanted = name.toUtf8();
  const std::string_view wantedView(wanted.constData(), static_cast<size_t>(wanted.size()));
  std::string_view best;
  bool found = false;
  for (const size_t index : FoldedNames().values(name.toCaseFolded())) {
    const std::string_view candidate = m_listing.NameAt(index);
    if (!EqualNoCase(candidate, wantedView)) continue;
    if (!found || candidate < best) {
      best = candidate;
      found = true;
    }
  }
  return found ? QString::fromUtf8(best.data(), static_cast<qsizetype>(best.size())) : QString();
}

const CFileFacts& CFolderFacts::FactsOf(const QString& name) {
  static const CFileFacts missing;
  const size_t index = IndexOf(name);
  return index == CFolderListing::kNotListed ? missing : FactsAt(index);
}

const CFileFacts& CFolderFacts::FactsAt(size_t index) {
  if (m_slots.empty()) {
    m_slots.resize(m_listing.GetCount());
    m_facts.reserve(m_listing.GetCount());
  }
  std::uint32_t& slot = m_slots[index];
  if (slot) return m_facts[slot - 1];
  CFileFacts& facts = m_facts.emplace_back();
  slot = static_cast<std::uint32_t>(m_facts.size());
  struct statx st {};
  if (::statx(m_listing.GetDirFd(), m_listing.NameAt(index), 0,
              STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) == 0) {
    facts.exists = true;
    facts.size = static_cast<std::int64_t>(st.stx_size);
    facts.modifiedSecs = st.stx_mtime.tv_sec;
    facts.modifiedNs = st.stx_mtime.tv_sec * 1000000000 + st.stx_mtime.tv_nsec;
    facts.hasBirth = (st.stx_mask & STATX_BTIME) != 0;
    facts.birthSecs = st.stx_btime.tv_sec;
  }
  return facts;
}

// --- CFolderFactsScope ---------------------------------------------------------

CFolderFactsScope::CFolderFactsScope(const QString& folder, const CTreeEntry* owner) {
  if (!folder.startsWith(u'/')) return;
  auto* facts = new CFolderFacts(folder);
  if (!facts->m_listing.Read(facts->m_folder)) {
    delete facts;
    return;
  }
  facts->m_pOwner = owner;
  facts->m_outer = t_current;
  t_current = facts;
  m_facts = facts;
}

CFolderFactsScope::~CFolderFactsScope() {
  if (!m_facts) return;
  // As a rule the innermost scope ends; one kept to the end of a tree's
  // expansion may end before a scope opened inside it.
  if (t_current == m_facts) {
    t_current = m_facts->m_outer;
  } else {
    for (CFolderFacts* at = t_current; at; at = at->m_outer) {
      if (at->m_outer != m_facts) continue;
      at->m_outer = m_facts->m_outer;
      break;
    }
  }
  delete m_facts;
}
