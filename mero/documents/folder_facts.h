// What one look at a folder on disk tells about its files, kept while the
// tree shows the documents of that folder: the names it holds (one read of
// the directory, CFolderListing) and, asked for by name, each file's size
// and times (one statx per file, and only for the files asked about). The
// picture and the scan date of a document otherwise stat the same file
// several times, and a folder of thousands of documents pays that on every
// expansion.
//
// A CFolderFactsScope makes the facts of a folder the current ones of this
// thread until it ends; scopes nest (the innermost answers), and one that
// ends before a scope opened inside it leaves that one answering. Outside a scope, or for a path of
// another folder, the callers go to the disk as before. A scope opened for
// the children of a folder entry also hands them the folder's path, which
// they would otherwise ask of the entries above them one by one; and the
// disk mirror that runs inside the scope takes the scope's listing instead
// of reading the directory again.
#pragma once

#include <QMultiHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CTreeEntry;

struct CFileFacts {
  bool exists = false;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;  // the last change, nanoseconds since 1970
  std::int64_t modifiedSecs = 0;
  bool hasBirth = false;  // where the file system keeps the creation time
  std::int64_t birthSecs = 0;
};

// The names of one directory as one pass of readdir gives them (without
// "." and ".."), in the order the system hands them out, each with its
// kind as the directory entry tells it (DT_REG, DT_DIR, DT_LNK, DT_UNKNOWN,
// ...). The names are kept as bytes: the caller makes texts of the few it
// needs. The directory stays open for lookups relative to it.
//
// The names of a directory read once are kept (process-wide, within a
// budget of memory, the least recently read going first) with the
// directory's stamp: its device and inode, its size, and the times of its
// last change and of its last status change to the nanosecond. A later
// read of the same path whose directory shows the same stamp takes the
// kept names instead of reading the directory again: the tree's question
// for a folder's children and the expansion that follows read it once.
// Names are kept only when the stamp's change time lay 20 ms before the
// read began, by the coarse clock file times are taken from: a directory
// changed about the time of its read (whose next change could leave the
// same time) is read again each time. A stamp in whole seconds (a file
// system without finer times, whose times may count two seconds a step)
// must lie two seconds back. The stamp does not cover the files' own
// sizes and dates: those are asked of the disk as before.
class CFolderListing {
 public:
  CFolderListing() = default;
  ~CFolderListing();
  CFolderListing(const CFolderListing&) = delete;
  CFolderListing& operator=(const CFolderListing&) = delete;

  // Reads the directory (or takes its kept names); false (and nothing
  // listed) when it cannot be read.
  bool Read(const QString& folder);
  size_t GetCount() const { return m_names ? m_names->entries.size() : 0; }
  // The name (NUL-terminated, as the file system stores it) and its kind.
  const char* NameAt(size_t index) const {
    return m_names->bytes.data() + m_names->entries[index].offset;
  }
  // The bytes of the name, without its NUL.
  size_t LengthAt(size_t index) const { return m_names->entries[index].length; }
  unsigned char TypeAt(size_t index) const { return m_names->entries[index].type; }
  // The open directory (-1 before a successful read).
  int GetDirFd() const { return m_dirFd; }
  // Whether the last read took the names kept from an earlier one.
  bool TookKeptNames() const { return m_bTookKept; }
  // The index of the name (its bytes as they stand), or kNotListed. The
  // lookup table is made at the first question.
  static constexpr size_t kNotListed = static_cast<size_t>(-1);
  size_t Find(std::string_view name) const;

  // Forgets every kept listing (the next read of each directory reads it).
  static void ForgetKeptNames();

  // What identifies the state of a directory's entries.
  struct Stamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  // The names of one read, shared by the listings that take them.
  struct Names {
    struct Entry {
      std::uint32_t offset;
      std::uint32_t length;
      unsigned char type;
    };
    std::string bytes;
    std::vector<Entry> entries;
    Stamp stamp;
    // The entries by name: open addressing over the hashes of the names,
    // each slot the entry's index + 1 (0 free), at most half full; made
    // once, at the first question of any listing sharing the names.
    mutable std::vector<std::uint32_t> table;
    mutable std::once_flag tableMade;
    size_t MemoryBytes() const;
  };

 private:
  std::shared_ptr<const Names> m_names;
  int m_dirFd = -1;
  bool m_bTookKept = false;
};

class CFolderFacts {
 public:
  // The facts of the scope covering the path's folder, or null.
  static CFolderFacts* For(const QString& path);
  // The facts of the scope covering that folder (a path with or without
  // its "/" at the end), or null.
  static CFolderFacts* ForFolder(const QString& folder);
  // The facts of the scope opened for the children of that entry, or null.
  static CFolderFacts* ForChildrenOf(const CTreeEntry* parent);

  // The file name resolved against the folder, as ResolvePath would make
  // it: null text for a name that ResolvePath would treat otherwise (an
  // absolute path, one with "/" or ":" in it).
  QString PathOf(const QString& fileName) const;
  // The one read of the directory.
  const CFolderListing& GetListing() const { return m_listing; }

  // Whether a name of the folder (as it stands, any kind of entry, a
  // dangling link too) is there.
  bool HasName(const QString& name) const;
  // The name of the folder that matches without regard to case, the first
  // in byte order as FindFileNoCase picks it; null when none does.
  QString ListedNameNoCase(const QString& name) const;
  // The facts of the file (links followed), asked of the disk once.
  const CFileFacts& FactsOf(const QString& name);

  // The file a document's stored name means, as the document's path is
  // found on disk, from the listing alone: the name as it stands, then the
  // name with its extension in small letters (the disk mirror stores it
  // upper-cased). The listing's index, or CFolderListing::kNotListed when
  // neither is listed (or the name is not a plain one); lowered tells
  // which of the two it is.
  size_t FindStoredName(QStringView name, bool* lowered) const;
  // The listing's name at that index.
  QString ListedNameAt(size_t index) const;
  // FactsOf the listing's entry at that index.
  const CFileFacts& FactsAt(size_t index);

 private:
  friend class CFolderFactsScope;
  explicit CFolderFacts(const QString& folder);
  ~CFolderFacts() = default;
  CFolderFacts(const CFolderFacts&) = delete;
  CFolderFacts& operator=(const CFolderFacts&) = delete;
  // The listing's index of the name, or CFolderListing::kNotListed.
  size_t IndexOf(QStringView name) const;
  // The listing's indexes by case-folded name, made when first asked for.
  const QMultiHash<QString, size_t>& FoldedNames() const;

  QString m_folder;      // with its "/" at the end
  QString m_pathPrefix;  // the folder as ResolvePath joins a name to it
  const CTreeEntry* m_pOwner = nullptr;
  CFolderListing m_listing;
  mutable QMultiHash<QString, size_t> m_folded;
  mutable bool m_bFoldedMade = false;
  // The facts of the entries looked at, in the order they were asked for
  // (a scan reads them one after another, whatever the listing's order);
  // room for every entry is taken at the first question, so they stay
  // where they are. m_slots: by listing index, the place of its facts + 1
  // (0 while not asked).
  std::vector<CFileFacts> m_facts;
  std::vector<std::uint32_t> m_slots;
  CFolderFacts* m_outer = nullptr;
};

class CFolderFactsScope {
 public:
  // The folder's absolute path; a folder that cannot be read makes no facts
  // (the callers then ask the disk). owner: the entry whose children are
  // shown from that folder, when the path is the one its children's
  // folder-path request answers.
  explicit CFolderFactsScope(const QString& folder, const CTreeEntry* owner = nullptr);
  ~CFolderFactsScope();
  CFolderFactsScope(const CFolderFactsScope&) = delete;
  CFolderFactsScope& operator=(const CFolderFactsScope&) = delete;

 private:
  CFolderFacts* m_facts = nullptr;
};
