// The file list of the raster program's file browser: TFileEntry, one file
// or subfolder of the shown folder with the texts the list shows (name in
// normalised case, size in kilobytes, type word, modification date), the
// enumeration of a folder (ReadFolderEntries), the order of the list
// (CompareEntries: files before folders, then by the column's key, stable)
// and TFileListModel, the model that the list and the details views share.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TFileEntry {
  std::string Name;  // the name on disk
  QString Caption;   // the name as listed (NormaliseNameCase)
  bool Folder = false;
  int64_t Size = 0;   // bytes
  int64_t MTime = 0;  // nanoseconds since 1970
  bool HasTime = false;
  QString SizeText;  // "12 KB"; empty for a folder
  QString TypeText;  // "TIFF", "Dateiordner", ...
  QString DateText;  // "13.12.26 21:48"; empty when unknown
  QIcon Icon;
};

// A name entirely in capitals is turned to lower case except its first
// character (WINDOWS shows as Windows); other names stay.
QString NormaliseNameCase(const QString& Name);
// The size in kilobytes as listed: bytes / 1024 + 1, with thousands
// separators ("1.234 KB").
QString SizeInKilobytes(int64_t Bytes);
// The type word of a file name's extension: ".tif" "TIFF", ".png" "PING",
// ... any other extension in capitals without its dot; none gives "".
QString TypeOfName(const QString& Name);
// "dd.mm.yy hh:mm" of a modification time (local time).
QString DateText(int64_t NanosecondsSince1970);

// The sort columns: 0 "Name", 1 "Größe", 2 "Typ", 3 "Geändert am".
enum : int { kColumnName = 0, kColumnSize = 1, kColumnType = 2, kColumnDate = 3 };
// Below 0, 0 or above 0: files before folders whatever the direction; then
// the column's key (names and types without regard to case, sizes and
// times by their values) times the direction (+1 or -1).
int CompareEntries(const TFileEntry& A, const TFileEntry& B, int Column, int Direction);
// Sorts stably by CompareEntries.
void SortEntries(std::vector<TFileEntry>& Entries, int Column, int Direction);

// The entries of the folder: its subfolders, and its files that pass the
// filter (a lower-case extension with its dot; every file passes without a
// filter). Names that begin with "." (hidden) and "." and ".." are left
// out. The icons come from the lookup (file entries only).
using TIconLookup = std::function<QIcon(const TFileEntry& Entry, const std::string& Path)>;
std::vector<TFileEntry> ReadFolderEntries(const std::string& Folder,
                                          const std::function<bool(const std::string&)>& Passes,
                                          const TIconLookup& Icons);

class TFileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TFileListModel(QObject* Parent = nullptr);

  void SetEntries(std::vector<TFileEntry> Entries);
  const std::vector<TFileEntry>& Entries() const { return entries_; }
  TFileEntry& Entry(int Row) { return entries_.at(static_cast<size_t>(Row)); }
  void RemoveRow(int Row);
  // Sorts and tells the views (the persistent indexes move along).
  void Sort(int Column, int Direction);
  // The row shown as drop target (-1: none).
  void SetDropRow(int Row);
  int DropRow() const { return drop_row_; }
  // Called when the user gave an item a new caption; answers whether it
  // is taken (else the old caption stays).
  std::function<bool(int Row, const QString& Caption)> Renamed;
  // Whether captions may be edited now (set while "Umbenennen" runs).
  bool Editing = false;
  QIcon FolderIcon;

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;

 private:
  std::vector<TFileEntry> entries_;
  int drop_row_ = -1;
};
