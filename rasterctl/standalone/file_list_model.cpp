/*
 * Turns a directory on disk into entries with ready-made display texts and serves them to Qt views
 * as a four-column table. ReadFolderEntries formats size, type and date once per file, so data()
 * only hands out stored strings. CompareEntries is the single ordering rule behind both
 * SortEntries and the model's Sort. The model takes over the list in SetEntries and announces row
 * changes through Qt's reset, remove and layout signals, which lets the views keep their indexes
 * in step. The drop row is a plain row number kept beside the list, so a reset or a sort clears
 * it.
 */
#include "rasterctl/standalone/file_list_model.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QBrush>
#include <QPalette>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// The type words of the raster extensions.
struct TTypeWord {
  const char* Extension;
  const char* Word;
};
// Keys must be lower case and without a dot, because TypeOfName lowers the extension before it
// compares.
constexpr TTypeWord kTypeWords[] = {{"tif", "TIFF"}, {"bmp", "BMP"}, {"rle", "RLE"},
                                    {"dib", "DIB"},  {"pcx", "PCX"}, {"gif", "GIF"},
                                    {"jpg", "JPEG"}, {"png", "PING"}};

// Compares instead of subtracting: a difference of two 64-bit values could overflow or lose its
// sign when narrowed to int.
int ThreeWay(int64_t a, int64_t b) {
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

QString NormaliseNameCase(const QString& name) {
  // One small letter anywhere keeps the name: "plan.PNG" in capitals is "PLAN.PNG", which differs.
  // A name without letters passes the test, but lowering does not change it.
  if (name.isEmpty() || name.toUpper() != name) return name;
  return name.left(1) + name.mid(1).toLower();
}

QString SizeInKilobytes(int64_t bytes) {
  // A negative size counts as 0. The 1 is added even to exact multiples, so 0 bytes give 1 and
  // 2048 bytes give 3.
  const int64_t kb = std::max<int64_t>(bytes, 0) / 1024 + 1;
  QString digits = QString::number(kb);
  // Works from the right, so an inserted dot never shifts the places still to come: "5242881" gets
  // dots at 4 and then 1, giving "5.242.881". Stopping at 0 keeps "123" free of a leading dot.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(i, QLatin1Char('.'));
  return digits + QStringLiteral(" KB");
}

QString TypeOfName(const QString& name) {
  // The last dot decides, so "a.tar.gz" gives "GZ"; a name that ends in a dot gives an empty word.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QString();
  const QString ext = name.mid(dot + 1).toLower();
  for (const TTypeWord& t : kTypeWords)
    if (ext == QLatin1String(t.Extension)) return QString::fromLatin1(t.Word);
  return ext.toUpper();
}

QString DateText(int64_t ns) {
  const time_t seconds = static_cast<time_t>(ns / 1000000000);
  struct tm local;
  if (!localtime_r(&seconds, &local)) return QString();
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d", local.tm_mday, local.tm_mon + 1,
                (local.tm_year + 1900) % 100, local.tm_hour, local.tm_min);
  return QString::fromLatin1(text);
}

int CompareEntries(const TFileEntry& a, const TFileEntry& b, int column, int direction) {
  // Decided before the direction is applied; otherwise a descending sort would lift the folders
  // above the files.
  if (a.Folder != b.Folder) return a.Folder ? 1 : -1;
  int r = 0;
  switch (column) {
    case kColumnSize:
      r = ThreeWay(a.Size, b.Size);
      break;
    case kColumnType:
      r = a.TypeText.compare(b.TypeText, Qt::CaseInsensitive);
      break;
    case kColumnDate:
      // Unknown times sort as the oldest.
      r = ThreeWay(a.HasTime ? a.MTime : INT64_MIN, b.HasTime ? b.MTime : INT64_MIN);
      break;
    default:
      r = a.Caption.compare(b.Caption, Qt::CaseInsensitive);
      break;
  }
  // QString::compare promises only a sign, so the result is cut to -1, 0 or 1 before it is turned
  // round. A tie stays 0 in both directions.
  r = r < 0 ? -1 : r > 0 ? 1 : 0;
  return r * (direction < 0 ? -1 : 1);
}

void SortEntries(std::vector<TFileEntry>& entries, int column, int direction) {
  std::stable_sort(entries.begin(), entries.end(),
                   [column, direction](const TFileEntry& a, const TFileEntry& b) {
                     // The test must be strictly below 0: equal entries that each claimed to come
                     // first would break the ordering std::stable_sort requires.
                     return CompareEntries(a, b, column, direction) < 0;
                   });
}

std::vector<TFileEntry> ReadFolderEntries(const std::string& folder,
                                          const std::function<bool(const std::string&)>& passes,
                                          const TIconLookup& icons) {
  std::vector<TFileEntry> files, folders;
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty list as a folder without entries.
  if (!dir) return files;
  // The descriptor belongs to dir and ends with closedir, so it must not be closed separately.
  const int fd = dirfd(dir);
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  while (const dirent* e = readdir(dir)) {
    const char* name = e->d_name;
    if (name[0] == '.') continue;
    // The first call follows links; only when it fails does the second look at the link itself. A
    // name that fails both, such as one deleted since readdir, is skipped.
    struct stat st;
    // Links count as what they point to; a dangling one as a file.
    if (fstatat(fd, name, &st, 0) != 0 && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    TFileEntry entry;
    entry.Name = name;
    entry.Caption = NormaliseNameCase(QString::fromUtf8(name));
    if (S_ISDIR(st.st_mode)) {
      entry.Folder = true;
      // Folders leave the loop here, past the filter and the icon lookup, with size 0 and no time.
      // Sorting by size or date therefore finds them equal and keeps their previous order.
      entry.TypeText = QStringLiteral("Dateiordner");
      folders.push_back(std::move(entry));
      continue;
    }
    if (passes) {
      // The filter sees the extension of the name on disk with its dot, ".TIF" as ".tif", or ""
      // without a dot. The unsigned char parameter keeps bytes above 127 from reaching tolower as
      // negative values, which is undefined.
      const char* dot = std::strrchr(name, '.');
      std::string ext = dot ? dot : "";
      std::transform(ext.begin(), ext.end(), ext.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (!passes(ext)) continue;
    }
    entry.Size = st.st_size;
    entry.MTime = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
    entry.HasTime = true;
    entry.SizeText = SizeInKilobytes(st.st_size);
    entry.TypeText = TypeOfName(entry.Caption);
    entry.DateText = DateText(entry.MTime);
    // Called last, so that the lookup finds size, time and texts already filled in.
    if (icons) entry.Icon = icons(entry, base + name);
    files.push_back(std::move(entry));
  }
  closedir(dir);
  // Files first, then folders, each by name.
  auto by_name = [](const TFileEntry& a, const TFileEntry& b) {
    return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
  };
  // readdir promises no order. Names that differ only in case may end up either way round here,
  // since std::sort is not stable.
  std::sort(files.begin(), files.end(), by_name);
  std::sort(folders.begin(), folders.end(), by_name);
  files.reserve(files.size() + folders.size());
  std::move(folders.begin(), folders.end(), std::back_inserter(files));
  return files;
}

// --- TFileListModel -----------------------------------------------------------------

TFileListModel::TFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TFileListModel::SetEntries(std::vector<TFileEntry> entries) {
  // The drop row changes inside the reset as well, because its number referred to the old list.
  beginResetModel();
  entries_ = std::move(entries);
  drop_row_ = -1;
  endResetModel();
}

void TFileListModel::RemoveRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  entries_.erase(entries_.begin() + row);
  if (drop_row_ == row) drop_row_ = -1;
  endRemoveRows();
}

// Sorts row numbers first, because the persistent indexes need the permutation. Captions c, a, b
// ascending give order {1, 2, 0} (the old row at each new place) and its inverse new_row {2, 0, 1}
// (the new place of each old row).
void TFileListModel::Sort(int column, int direction) {
  emit layoutAboutToBeChanged();
  // Must follow layoutAboutToBeChanged: views may answer that signal by saving their selection as
  // persistent indexes, which have to be in this list.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> order(entries_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return CompareEntries(entries_[static_cast<size_t>(a)], entries_[static_cast<size_t>(b)],
                          column, direction) < 0;
  });
  std::vector<TFileEntry> sorted;
  sorted.reserve(entries_.size());
  std::vector<int> new_row(entries_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    new_row[static_cast<size_t>(order[i])] = static_cast<int>(i);
    // Entries may be moved out only now that all comparisons are done.
    sorted.push_back(std::move(entries_[static_cast<size_t>(order[i])]));
  }
  entries_ = std::move(sorted);
  QModelIndexList after;
  for (const QModelIndex& i : before)
    after.push_back(index(new_row[static_cast<size_t>(i.row())], i.column()));
  changePersistentIndexList(before, after);
  drop_row_ = -1;
  emit layoutChanged();
}

void TFileListModel::SetDropRow(int row) {
  if (row == drop_row_) return;
  const int old = drop_row_;
  // Stored before the signals, since a view may ask data() for the colours as soon as it hears
  // them. The old row is announced to lose its highlight, the new one to gain it.
  drop_row_ = row;
  if (old >= 0 && old < rowCount()) emit dataChanged(index(old, 0), index(old, 3));
  if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, 3));
}

int TFileListModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is an entry, and entries have no children.
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TFileListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 4;
}

QVariant TFileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TFileEntry& e = entries_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    // The editor starts from the same caption that is shown.
    case Qt::EditRole:
      switch (index.column()) {
        case 0:
          return e.Caption;
        case 1:
          return e.SizeText;
        case 2:
          return e.TypeText;
        default:
          return e.DateText;
      }
    case Qt::DecorationRole:
      if (index.column() == 0) return e.Folder ? FolderIcon : e.Icon;
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == 1) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    case Qt::BackgroundRole:
      if (index.row() == drop_row_) return QApplication::palette().brush(QPalette::Highlight);
      return {};
    case Qt::ForegroundRole:
      if (index.row() == drop_row_) return QApplication::palette().brush(QPalette::HighlightedText);
      return {};
    default:
      return {};
  }
}

QVariant TFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    static const char* const kTitles[] = {"Name", "Größe", "Typ", "Geändert am"};
    if (section >= 0 && section < 4) return QString::fromUtf8(kTitles[section]);
  }
  if (role == Qt::TextAlignmentRole && section == 1)
    return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags TFileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (Editing && index.column() == 0) f |= Qt::ItemIsEditable;
  return f;
}

bool TFileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || index.column() != 0) return false;
  const QString caption = value.toString();
  // Without a callback every edit is refused. The caption is not stored here; the signal follows
  // in either case, so that the view reads the entry's current caption again.
  const bool taken = Renamed && Renamed(index.row(), caption);
  emit dataChanged(index, index);
  return taken;
}
