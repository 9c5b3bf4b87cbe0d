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

bool WasWrittenByExport(const QString& path) {
  const std::string state = FileState(path);
  return !state.empty() &&
         GetProfileString(kWritten, KeyOf(PathKeyText(path)).c_str(), "") == state;
}
