// The list of the most recently used project files: read from the profile
// at start, shown as the numbered entries at the end of the "&Datei" menu,
// and written back at exit (section "Recent File List", values "File1"
// to "File4", the newest first).
#pragma once

#include <QString>
#include <QStringList>

class CRecentFileList {
 public:
  static constexpr int kDefaultSize = 4;
  static constexpr const char* kSection = "Recent File List";
  // Longest path shown in the menu before it is shortened.
  static constexpr int kDefaultDisplayLength = 40;

  explicit CRecentFileList(int size = kDefaultSize, int displayLength = kDefaultDisplayLength);

  // The profile's entries "File1" .. "File<size>"; empty and repeated ones
  // are skipped.
  void ReadList();
  // Writes the entries and removes the stored ones beyond the list's end.
  void WriteList() const;

  // Puts the file first (absolute path); an entry of the same file moves
  // up instead of being doubled, and the oldest drops out of a full list.
  void Add(const QString& path);
  void Remove(int index);
  // False when the file is not in the list.
  bool Remove(const QString& path);
  void Clear() { m_files.clear(); }

  int GetSize() const { return m_nSize; }
  int GetCount() const { return static_cast<int>(m_files.size()); }
  QString GetAt(int index) const { return m_files.value(index); }
  const QStringList& Files() const { return m_files; }

  // The menu text of an entry: its number as the mnemonic, a blank and the
  // path, shortened when long ("&1 /home/.../Projekte/archiv.qrf"); an "&"
  // of the path is doubled so that it shows as itself.
  QString GetMenuText(int index) const;

  // The path shortened to at most maxLength characters where it can be:
  // the first folder and the file name stay, the folders between them give
  // way to "..." from the front; when even that is too long, the file name
  // alone.
  static QString AbbreviatePath(const QString& path, int maxLength);

 private:
  int m_nSize;
  int m_nDisplayLength;
  QStringList m_files;
};
