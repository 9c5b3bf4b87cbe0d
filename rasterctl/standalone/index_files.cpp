#include "rasterctl/standalone/index_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/win/codepage.h"
#include "platform/win/file_lookup.h"
#include "platform/win/file_move.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/standalone/index_definition.h"
#include "rasterctl/vector/file_backup.h"

namespace fs = std::filesystem;

namespace {

// A name taken by anything, a dangling link included.
bool NameTaken(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A plain file under the name itself (not a link to one).
bool IsPlainFileName(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string IndexText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += Utf8ToCp1252(line) + "\r\n";
  return text;
}

// The lines as a file of another name than the run's own: made only where
// nothing stands, or, when replace is set, over the plain file that stands
// there (its name replaced, never followed).
bool WriteOtherIndexFile(const std::string& name, const std::vector<std::string>& lines,
                         bool replace) {
  if (!replace) return WriteNewFileAtomically(name, IndexText(lines));
  CSafeFileWriter file;
  return file.Open(name, CSafeFileWriter::LinkAtName::kReplace) && file.Write(IndexText(lines)) &&
         file.Commit();
}

// Gives the file the new name, which must be free or hold the plain file
// the user let replace; never through a link.
bool RenameIndexFile(const std::string& from, const std::string& to, bool replace) {
  if (replace && !IsPlainFileName(to) && NameTaken(to)) {
    errno = EEXIST;
    return false;
  }
  CFileMoveOptions options;
  options.replace = replace;
  errno = MoveFileSafely(from, to, options);
  return errno == 0;
}

std::vector<std::string> LinesOfText(const std::string& bytes) {
  std::vector<std::string> lines;
  const std::string text = Cp1252ToUtf8(bytes);
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// Temporaries of index files that a killed write left in the folder.
void SweepIndexTemporaries(const std::string& name) {
  const std::string folder = fs::path(name).parent_path().string();
  RemoveStaleTemporariesIn(folder.empty() ? "." : folder, ".txt");
}

std::string WithExtension(const std::string& path, const char* extension) {
  return fs::path(path).replace_extension(extension).string();
}

// A file of the folder whose name matches the cell (any case).
bool NamesFileIn(const std::string& folder, const std::string& cell) {
  if (cell.empty() || cell.find('/') != std::string::npos) return false;
  const std::string found = FindFileNoCase(folder, cell);
  return !found.empty() && FileExists((fs::path(folder) / found).string());
}

}  // namespace

const std::vector<std::string>& IndexImageExtensions() {
  static const std::vector<std::string> extensions = {".tif", ".bmp", ".rle", ".dib",
                                                      ".pcx", ".gif", ".jpg", ".png"};
  return extensions;
}

std::string IndexRecordLine(const std::vector<std::string>& values) {
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += '\t';
    for (char c : values[i]) line += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
  }
  return line;
}

std::vector<std::string> SplitIndexLine(const std::string& line, int32_t count) {
  std::vector<std::string> values;
  size_t start = 0;
  while (static_cast<int32_t>(values.size()) + 1 < count) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string::npos) break;
    values.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  values.push_back(line.substr(start));
  return values;
}

bool ReadIndexLines(const std::string& file_name, std::vector<std::string>& lines) {
  lines.clear();
  std::string bytes;
  if (!ReadWholeFile(file_name, bytes)) return false;
  lines = LinesOfText(bytes);
  // An extension cut off after the file took its new name: its lines, the
  // file's and one more, wait beside it and take its place now.
  const std::string pending = WaitingFileName(file_name);
  if (!IsOwnPlainFile(pending)) return true;
  std::string pending_bytes;
  std::vector<std::string> pending_lines;
  if (ReadWholeFile(pending, pending_bytes)) pending_lines = LinesOfText(pending_bytes);
  if (pending_lines.size() != lines.size() + 1 ||
      !std::equal(lines.begin(), lines.end(), pending_lines.begin())) {
    // Left by an extension cut off before the file took its name.
    ::unlink(pending.c_str());
    return true;
  }
  // Where the folder takes no rename the lines are read from beside it.
  PutFileInPlace(pending, file_name);
  lines = std::move(pending_lines);
  return true;
}

bool WriteIndexLines(const std::string& file_name, const std::vector<std::string>& lines) {
  return WriteFileAtomically(file_name, IndexText(lines));
}

bool MoveFileNoReplace(const std::string& source, const std::string& target) {
  if (!FileExists(source)) return false;
  // Never over a file that stands or appears at the target; across file
  // systems a complete, synced copy before the source goes.
  return MoveFileSafely(source, target) == 0;
}

bool TIndexRun::ListFolder(const std::string& image) {
  ImageList.clear();
  ImageKeys.clear();
  VisitedList.clear();
  const std::string folder = fs::path(image).parent_path().string();
  std::vector<std::pair<std::string, std::string>> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code e;
    if (!it->is_regular_file(e)) continue;
    const std::string path = it->path().string();
    const std::string ext = LowerText(it->path().extension().string());
    const auto& list = IndexImageExtensions();
    if (std::find(list.begin(), list.end(), ext) == list.end()) continue;
    if (IsPdfCompanionTif(path)) continue;
    found.emplace_back(LowerText(path), path);
  }
  std::sort(found.begin(), found.end());
  for (auto& [key, path] : found) {
    ImageKeys.push_back(std::move(key));
    ImageList.push_back(std::move(path));
    VisitedList.emplace_back();
  }
  const int32_t at = PositionOf(image);
  if (at < 0) {
    LastImage = -1;
    return false;
  }
  FirstImage = LastImage = CurrentImage = at;
  LastName = ExtractFileName(ImageKeys[static_cast<size_t>(at)]);
  FirstPart = LastName + "-";
  return true;
}

int32_t TIndexRun::PositionOf(const std::string& image) const {
  const std::string key = LowerText(image);
  const auto it = std::lower_bound(ImageKeys.begin(), ImageKeys.end(), key);
  if (it == ImageKeys.end() || *it != key) return -1;
  return static_cast<int32_t>(it - ImageKeys.begin());
}

const std::string& TIndexRun::ImageAt(int32_t position) const {
  static const std::string empty;
  if (position < 0 || position >= static_cast<int32_t>(ImageList.size())) return empty;
  return ImageList[static_cast<size_t>(position)];
}

bool TIndexRun::WriteNewIndexFile(const std::string& target_folder, const std::string& record) {
  if (FirstPart.empty()) return false;
  const std::string name = FolderWithSlash(target_folder) + FirstPart + LastName + ".txt";
  bool written = false;
  if (name == IndexFileName) {
    written = WriteIndexLines(name, {record});
  } else if (!NameTaken(name)) {
    written = WriteOtherIndexFile(name, {record}, false);
  } else {
    // A link or anything but a plain file is never replaced or written
    // through; a plain file only when the user lets it go.
    written = IsPlainFileName(name) && (!ConfirmReplace || ConfirmReplace(name)) &&
              WriteOtherIndexFile(name, {record}, true);
  }
  if (!written) return false;
  SweepIndexTemporaries(name);
  PreviousIndexFileName = IndexFileName;
  IndexFileName = name;
  return true;
}

bool TIndexRun::ExtendIndexFile(const std::string& target_folder, const std::string& record) {
  std::vector<std::string> lines;
  if (!ReadIndexLines(IndexFileName, lines)) return false;
  lines.push_back(record);
  const std::string last_name = ExtractFileName(ImageKeys[static_cast<size_t>(LastImage)]);
  const std::string name = FolderWithSlash(target_folder) + FirstPart + last_name + ".txt";
  const bool taken = name != IndexFileName && NameTaken(name);
  // The other file stays (a link or anything but a plain file always):
  // the record goes into the run's own file.
  const bool keep_other =
      taken && (!IsPlainFileName(name) || (ConfirmReplace && !ConfirmReplace(name)));
  auto keep_under_old_name = [&] {
    if (!WriteIndexLines(IndexFileName, lines)) return false;
    LastName = last_name;
    SweepIndexTemporaries(IndexFileName);
    return true;
  };
  if (name == IndexFileName || keep_other) return keep_under_old_name();
  // The new lines wait beside the new name; the run's file takes that
  // name, and the new lines its place. Only the last two steps show, each
  // as one rename, and a kill between them leaves the new lines beside
  // the file, where the next read of it finds them (ReadIndexLines).
  const std::string pending = WaitingFileName(name);
  if (NameTaken(pending) && !IsOwnPlainFile(pending)) return keep_under_old_name();
  ::unlink(pending.c_str());
  if (!WriteNewFileAtomically(pending, IndexText(lines))) return keep_under_old_name();
  if (!RenameIndexFile(IndexFileName, name, taken)) {
    const int why = errno;
    ::unlink(pending.c_str());
    // A target folder on another file system gets a copy, and the old
    // file goes once the copy is complete; otherwise the record is kept
    // under the old name.
    if (why != EXDEV) return keep_under_old_name();
    if (!WriteOtherIndexFile(name, lines, taken)) return keep_under_old_name();
    std::error_code ec;
    fs::remove(IndexFileName, ec);
  } else if (PutFileInPlace(pending, name) != 0) {
    // The file goes back to its old name with the record.
    ::unlink(pending.c_str());
    if (RenameIndexFile(name, IndexFileName, false)) return keep_under_old_name();
    PreviousIndexFileName = IndexFileName;
    IndexFileName = name;
    return keep_under_old_name();
  }
  LastName = last_name;
  SweepIndexTemporaries(name);
  PreviousIndexFileName = IndexFileName;
  IndexFileName = name;
  return true;
}

bool TIndexRun::LineMatches(const std::string& line) const {
  if (CurrentImage < FirstImage || CurrentImage > LastImage) return false;
  if (CurrentImage < 0 || CurrentImage >= static_cast<int32_t>(ImageKeys.size())) return false;
  const std::string lower = LowerText(line);
  auto at_field = [&](const std::string& key) {
    if (key.empty()) return false;
    for (size_t at = lower.find(key); at != std::string::npos; at = lower.find(key, at + 1))
      if (at == 0 || lower[at - 1] == '\t') return true;
    return false;
  };
  const std::string& path = ImageKeys[static_cast<size_t>(CurrentImage)];
  return at_field(path) || at_field(ExtractFileName(path));
}

TIndexRun::TSaveResult TIndexRun::SaveRecord(const std::string& record,
                                             const std::function<void()>& on_replaced) {
  std::vector<std::string> lines;
  if (!ReadIndexLines(IndexFileName, lines)) return kFailed;
  bool replaced = false;
  for (std::string& line : lines) {
    if (!LineMatches(line)) continue;
    line = record;
    replaced = true;
    if (on_replaced) on_replaced();
  }
  if (!replaced) return kNoLine;
  // One rename over the old file: it stays when anything fails.
  return WriteIndexLines(IndexFileName, lines) ? kSaved : kFailed;
}

TIndexRun::TLoadResult TIndexRun::LoadRecord(int32_t count,
                                             std::vector<std::string>& values) const {
  values.clear();
  std::vector<std::string> lines;
  if (!ReadIndexLines(IndexFileName, lines)) return kUnreadable;
  for (const std::string& line : lines) {
    if (!LineMatches(line)) continue;
    values = SplitIndexLine(line, std::max(1, count));
    return kLoaded;
  }
  return kNotFound;
}

int32_t TIndexRun::MoveFiles(const std::string& folder, int32_t state_column) {
  const std::string target = FolderWithSlash(folder);
  int32_t errors = 0;
  for (int32_t i = FirstImage; i <= LastImage && i < static_cast<int32_t>(ImageList.size()); ++i) {
    const std::string& image = ImageList[static_cast<size_t>(i)];
    if (!MoveFileNoReplace(image, target + ExtractFileName(image))) {
      ++errors;
      continue;
    }
    const std::string pdf = WithExtension(image, ".pdf");
    if (pdf != image && FileExists(pdf) && !MoveFileNoReplace(pdf, target + ExtractFileName(pdf)))
      ++errors;
  }
  const std::string moved = target + ExtractFileName(IndexFileName);
  if (moved != IndexFileName) {
    if (MoveFileNoReplace(IndexFileName, moved)) {
      IndexFileName = moved;
    } else {
      ++errors;
    }
  }
  if (state_column >= 0) {
    std::vector<std::string> lines;
    if (ReadIndexLines(IndexFileName, lines)) {
      bool has_column = false;
      for (std::string& line : lines) {
        std::vector<std::string> cells = SplitIndexLine(line, 0x7FFFFFFF);
        if (static_cast<int32_t>(cells.size()) > state_column) has_column = true;
      }
      if (has_column) {
        // Every row gets the column (a grid's rows are equally long).
        size_t columns = 0;
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : lines) {
          rows.push_back(SplitIndexLine(line, 0x7FFFFFFF));
          columns = std::max(columns, rows.back().size());
        }
        lines.clear();
        for (auto& row : rows) {
          row.resize(columns);
          row[static_cast<size_t>(state_column)] = "2";
          lines.push_back(IndexRecordLine(row));
        }
        if (!KeepBackupOf(IndexFileName, ".~tx") || !WriteIndexLines(IndexFileName, lines))
          ++errors;
      }
    }
  }
  return errors;
}

bool ParseIndexFileName(const std::string& name, std::string& first, std::string& last) {
  for (size_t dash = name.find('-'); dash != std::string::npos; dash = name.find('-', dash + 1)) {
    if (name.size() - dash - 1 < 5) break;
    const std::string f = name.substr(0, dash);
    const std::string l = name.substr(dash + 1, name.size() - dash - 1 - 4);
    if (f.empty() || !FileExists(f)) continue;
    const std::string full = (fs::path(f).parent_path() / l).string();
    if (!FileExists(full)) continue;
    first = f;
    last = full;
    return true;
  }
  return false;
}

bool IndexFileFitsDefinition(const std::string& name, const TIndexDefinition& def) {
  std::vector<std::string> lines;
  if (!ReadIndexLines(name, lines) || lines.empty()) return false;
  const std::vector<std::string> cells = SplitIndexLine(lines[0], 0x7FFFFFFF);
  const std::string folder = fs::path(name).parent_path().string();
  bool any = false;
  for (const std::string& cell : cells) any = any || NamesFileIn(folder, cell);
  if (!any) return false;
  for (int32_t n = 1; n <= def.FieldCount; ++n) {
    if (!def.Slots[static_cast<size_t>(n)].FileName) continue;
    const size_t c = static_cast<size_t>(n - 1);
    if (c >= cells.size() || !NamesFileIn(folder, cells[c])) return false;
  }
  return true;
}
