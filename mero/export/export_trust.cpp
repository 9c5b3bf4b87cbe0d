/*
 * Keeps three kinds of record in the profile: confirmed programs, confirmed target files and the
 * state of files written. Programs and paths are stored under a hash, and a file's state is its
 * size and time of change. RecordExportPending belongs before the replacement and
 * RecordExportWritten after it, which narrows the record to one state again.
 */
#include "mero/export/export_trust.h"

#include "platform/registry/profile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {

constexpr const char* kPrograms = "Export\\Programme";
constexpr const char* kTargets = "Export\\Dateien";
constexpr const char* kWritten = "Export\\Geschrieben";

std::string KeyOf(const QString& text) {
  return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().toStdString();
}

QString ProgramText(const QStringList& argv) {
  // A null character cannot occur inside a program argument, so the lists "a b" and "a", "b" get
  // different keys.
  return argv.join(QChar(0));
}

QString PathKeyText(const QString& path) {
  return QFileInfo(path).absoluteFilePath();
}

std::string FileState(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return std::string();
  return QStringLiteral("%1:%2")
      .arg(info.size())
      .arg(info.lastModified().toMSecsSinceEpoch())
      .toStdString();
}

}  // namespace

bool IsExportProgramConfirmed(const QStringList& argv) {
  return GetProfileInt(kPrograms, KeyOf(ProgramText(argv)).c_str(), 0) == 1;
}

void ConfirmExportProgram(const QStringList& argv) {
  WriteProfileInt(kPrograms, KeyOf(ProgramText(argv)).c_str(), 1);
}

bool IsExportTargetConfirmed(const QString& path) {
  return GetProfileInt(kTargets, KeyOf(PathKeyText(path)).c_str(), 0) == 1;
}

void ConfirmExportTarget(const QString& path) {
  if (path.trimmed().isEmpty()) return;
  WriteProfileInt(kTargets, KeyOf(PathKeyText(path)).c_str(), 1);
}

void RecordExportWritten(const QString& path) {
  WriteProfileString(kWritten, KeyOf(PathKeyText(path)).c_str(), FileState(path).c_str());
}

// Must run while the old file is still in place, since its state is read here.
void RecordExportPending(const QString& path, long long size, long long modified_ms) {
  const std::string key = KeyOf(PathKeyText(path));
  std::string states = QStringLiteral("%1:%2").arg(size).arg(modified_ms).toStdString();
  // The file now there stays the export's own only if it was before.
  if (WasWrittenByExport(path)) states += "|" + FileState(path);
  WriteProfileString(kWritten, key.c_str(), states.c_str());
}

bool WasWrittenByExport(const QString& path) {
  const std::string state = FileState(path);
  if (state.empty()) return false;
  const std::string recorded = GetProfileString(kWritten, KeyOf(PathKeyText(path)).c_str(), "");
  // Compares whole parts between the bars: in "99:12345|5:1000" the state "5:1000" matches the
  // second part, starting at 9. An empty record gives one empty part, which matches nothing.
  for (size_t start = 0; start <= recorded.size();) {
    size_t end = recorded.find('|', start);
    if (end == std::string::npos) end = recorded.size();
    if (recorded.compare(start, end - start, state) == 0) return true;
    start = end + 1;
  }
  return false;
}
