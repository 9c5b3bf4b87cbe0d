#include "mero/shell/desktop_file_type.h"

#include "platform/ui/desktop_entry.h"
#include "platform/win/process.h"
#include "platform/win/safe_file.h"
#include "platform/win/shell_folders.h"

#include <QDir>
#include <QFileInfo>

#include <string>
#include <vector>

namespace {

// Writes the file when it is missing or holds something else; *written
// tells whether it did.
bool WriteIfChanged(const QString& path, const QString& text, bool* written, QString* error) {
  const std::string target = path.toStdString();
  const std::string data = text.toStdString();
  std::string present;
  if (ReadWholeFile(target, present) && present == data) return true;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    if (error) *error = QStringLiteral("Der Ordner von %1 kann nicht angelegt werden.").arg(path);
    return false;
  }
  std::string reason;
  if (!WriteFileAtomically(target, data, &reason)) {
    if (error) *error = QString::fromStdString(reason);
    return false;
  }
  *written = true;
  return true;
}

// Runs an updater of the desktop's caches on the folder, when it is
// installed; its outcome does not matter to the program.
void RunUpdater(const char* name, std::vector<std::string> arguments) {
  const std::string program = FindProgramInPath(name);
  if (program.empty()) return;
  arguments.insert(arguments.begin(), program);
  RunProgramAndWait(arguments);
}

// Writes a type package and a desktop entry below the XDG data folder
// where they are missing or differ, and brings the desktop's caches up to
// date.
bool InstallOnDesktop(const QString& dataFolder, const QString& packageName,
                      const QString& packageText, const QString& entryName,
                      const QString& entryText, QString* error) {
  const QDir data(dataFolder);
  bool mimeWritten = false;
  bool entryWritten = false;
  const QString package = data.filePath(packageName);
  const QString entry = data.filePath(entryName);
  if (!WriteIfChanged(package, packageText, &mimeWritten, error)) return false;
  if (!WriteIfChanged(entry, entryText, &entryWritten, error)) return false;
  // A cache that was never built is built, also when the files were
  // there already.
  const QString mimeFolder = data.filePath(QStringLiteral("mime"));
  const QString applications = data.filePath(QStringLiteral("applications"));
  if (mimeWritten || !QFileInfo::exists(mimeFolder + QStringLiteral("/mime.cache")))
    RunUpdater("update-mime-database", {mimeFolder.toStdString()});
  if (entryWritten || !QFileInfo::exists(applications + QStringLiteral("/mimeinfo.cache")))
    RunUpdater("update-desktop-database", {"-q", applications.toStdString()});
  return true;
}

}  // namespace

QString ProjectMimePackageText() {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"%1\">\n"
             "    <comment>%2</comment>\n"
             "    <glob pattern=\"*.qrf\"/>\n"
             "  </mime-type>\n"
             "</mime-info>\n")
      .arg(QLatin1String(kProjectMimeType), QString::fromUtf8(kProjectTypeComment));
}

QString MeroDesktopEntryText(const QString& programPath) {
  // One multi-argument arg(), so that nothing of the path is read as a
  // marker; "%f" is the entry's field code for the file.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Mero\n"
             "GenericName=Dokumentenmanagement\n"
             "Comment=Mero-Dokumentenmanagement\n"
             "Exec=%1 %f\n"
             "MimeType=%2;\n"
             "Terminal=false\n"
             "Categories=Office;\n")
      .arg(DesktopEntryValue(DesktopExecArgument(programPath)), QLatin1String(kProjectMimeType));
}

bool RegisterProjectFileTypeOnDesktop(const QString& programPath, const QString& dataFolder,
                                      QString* error) {
  return InstallOnDesktop(dataFolder, QLatin1String(kProjectMimePackage), ProjectMimePackageText(),
                          QLatin1String(kMeroDesktopEntry), MeroDesktopEntryText(programPath),
                          error);
}

bool RegisterProjectFileTypeOnDesktop(const QString& programPath, QString* error) {
  return RegisterProjectFileTypeOnDesktop(
      programPath, QString::fromStdString(GetShellFolder("Local AppData")), error);
}

QString Jbig2MimePackageText() {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"%1\">\n"
             "    <comment>JBIG2-Bild</comment>\n"
             "    <magic priority=\"50\">\n"
             "      <match type=\"string\" value=\"\\x97JB2\\r\\n\\x1a\\n\" offset=\"0\"/>\n"
             "    </magic>\n"
             "    <glob pattern=\"*.jb2\"/>\n"
             "    <glob pattern=\"*.jbig2\"/>\n"
             "  </mime-type>\n"
             "</mime-info>\n")
      .arg(QLatin1String(kJbig2MimeType));
}

QString RasterProgramDesktopEntryText(const QString& programPath) {
  // "%F": the program opens every file it is given.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=QK Palmet\n"
             "GenericName=Rasterprogramm\n"
             "Comment=Rasterbilder und Pläne ansehen und bearbeiten\n"
             "Exec=%1 %F\n"
             "MimeType=%2\n"
             "Terminal=false\n"
             "Categories=Graphics;RasterGraphics;\n")
      .arg(DesktopEntryValue(DesktopExecArgument(programPath)),
           QLatin1String(kRasterProgramMimeTypes));
}

bool RegisterRasterProgramOnDesktop(const QString& programPath, const QString& dataFolder,
                                    QString* error) {
  return InstallOnDesktop(dataFolder, QLatin1String(kJbig2MimePackage), Jbig2MimePackageText(),
                          QLatin1String(kRasterProgramDesktopEntry),
                          RasterProgramDesktopEntryText(programPath), error);
}

bool RegisterRasterProgramOnDesktop(const QString& programPath, QString* error) {
  return RegisterRasterProgramOnDesktop(
      programPath, QString::fromStdString(GetShellFolder("Local AppData")), error);
}
