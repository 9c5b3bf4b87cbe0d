// What one look at a folder on disk tells about its files, kept while the
// tree shows the documents of that folder: the names it holds (one read of
// the directory) and, asked for by name, each file's size and times (one
// statx per file, and only for the files asked about). The picture and the
// scan date of a document otherwise stat the same file several times, and
// a folder of thousands of documents pays that on every expansion.
//
// A CFolderFactsScope makes the facts of a folder the current ones of this
// thread until it ends; scopes nest. Outside a scope, or for a path of
// another folder, the callers go to the disk as before.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

struct CFileFacts {
  bool exists = false;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;  // the last change, nanoseconds since 1970
  std::int64_t modifiedSecs = 0;
  bool hasBirth = false;  // where the file system keeps the creation time
  std::int64_t birthSecs = 0;
};

class CFolderFacts {
 public:
  // The facts of the scope covering the path's folder, or null.
  static CFolderFacts* For(const QString& path);

  // Whether a name of the folder (as it stands, any kind of entry, a
  // dangling link too) is there.
  bool HasName(const QString& name) const { return m_names.contains(name); }
  // Whether some name of the folder matches without regard to case.
  bool HasNameNoCase(const QString& name) const { return m_folded.contains(name.toCaseFolded()); }
  // The facts of the file (links followed), asked of the disk once.
  const CFileFacts& FactsOf(const QString& name);

 private:
  friend class CFolderFactsScope;
  explicit CFolderFacts(const QString& folder);
  ~CFolderFacts();
  CFolderFacts(const CFolderFacts&) = delete;
  CFolderFacts& operator=(const CFolderFacts&) = delete;

  QString m_folder;  // with its "/" at the end
  int m_dirFd = -1;
  QSet<QString> m_names;
  QSet<QString> m_folded;
  QHash<QString, CFileFacts> m_facts;
  CFolderFacts* m_outer = nullptr;
};

class CFolderFactsScope {
 public:
  // The folder's absolute path; a folder that cannot be read makes no facts
  // (the callers then ask the disk).
  explicit CFolderFactsScope(const QString& folder);
  ~CFolderFactsScope();
  CFolderFactsScope(const CFolderFactsScope&) = delete;
  CFolderFactsScope& operator=(const CFolderFactsScope&) = delete;

 private:
  CFolderFacts* m_facts = nullptr;
};
