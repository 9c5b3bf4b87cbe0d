#include "mero/documents/folder_facts.h"

#include "mero/services/path_utils.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

thread_local CFolderFacts* t_current = nullptr;

}  // namespace

CFolderFacts::CFolderFacts(const QString& folder) : m_folder(WithoutTrailingSlash(folder)) {
  if (!m_folder.endsWith(u'/')) m_folder += u'/';
}

CFolderFacts::~CFolderFacts() {
  if (m_dirFd >= 0) ::close(m_dirFd);
}

CFolderFacts* CFolderFacts::For(const QString& path) {
  CFolderFacts* facts = t_current;
  if (!facts) return nullptr;
  const qsizetype slash = path.lastIndexOf(u'/');
  if (slash + 1 != facts->m_folder.size() || !path.startsWith(facts->m_folder)) return nullptr;
  return facts;
}

const CFileFacts& CFolderFacts::FactsOf(const QString& name) {
  auto it = m_facts.find(name);
  if (it != m_facts.end()) return *it;
  CFileFacts facts;
  struct statx st {};
  if (m_names.contains(name) &&
      ::statx(m_dirFd, name.toUtf8().constData(), 0,
              STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &st) == 0) {
    facts.exists = true;
    facts.size = static_cast<std::int64_t>(st.stx_size);
    facts.modifiedSecs = st.stx_mtime.tv_sec;
    facts.modifiedNs = st.stx_mtime.tv_sec * 1000000000 + st.stx_mtime.tv_nsec;
    facts.hasBirth = (st.stx_mask & STATX_BTIME) != 0;
    facts.birthSecs = st.stx_btime.tv_sec;
  }
  return *m_facts.insert(name, facts);
}

CFolderFactsScope::CFolderFactsScope(const QString& folder) {
  if (!folder.startsWith(u'/')) return;
  auto* facts = new CFolderFacts(folder);
  const int fd =
      ::open(NativePath(facts->m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd >= 0 ? ::fdopendir(::dup(fd)) : nullptr;
  if (!dir) {
    if (fd >= 0) ::close(fd);
    delete facts;
    return;
  }
  facts->m_dirFd = fd;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    const QString text = QString::fromUtf8(name);
    facts->m_folded.insert(text.toCaseFolded());
    facts->m_names.insert(text);
  }
  ::closedir(dir);
  facts->m_outer = t_current;
  t_current = facts;
  m_facts = facts;
}

CFolderFactsScope::~CFolderFactsScope() {
  if (!m_facts) return;
  t_current = m_facts->m_outer;
  delete m_facts;
}
