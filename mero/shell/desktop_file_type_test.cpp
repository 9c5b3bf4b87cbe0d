// The project file type on the desktop, checked in a fresh home with the
// desktop's own tools: desktop-file-validate reads the entry, xdg-mime
// names the type of a ".qrf" file and Mero's entry as its program.
#include "mero/shell/desktop_file_type.h"

#include "mero/shell/shell_test_support.h"
#include "platform/win/process.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <utility>

namespace {

class DesktopFileTypeTest : public ShellTest {
 protected:
  QString DataFolder() const { return Home() + QStringLiteral("/.local/share"); }
  QString EntryPath() const { return DataFolder() + u'/' + QLatin1String(kMeroDesktopEntry); }
  QString PackagePath() const { return DataFolder() + u'/' + QLatin1String(kProjectMimePackage); }

  // A desktop tool with the test's home; its standard output, trimmed.
  QString Run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A desktop whose file type lookup reads the shared-mime-info
    // database (gio's); without one xdg-mime asks file(1), which knows
    // file types by their contents alone.
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    if (exitCode) *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }

  static QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
};

TEST_F(DesktopFileTypeTest, TheEntryOpensTheProgramWithTheFileAndQuotesItsPath) {
  struct Case {
    const char* program;
    const char* exec;
  };
  const Case cases[] = {
      {"/opt/mero/bin/mero", "Exec=/opt/mero/bin/mero %f"},
      {"/opt/Mero Programme/mero", "Exec=\"/opt/Mero Programme/mero\" %f"},
      // The quoted argument's '\' once more as the value's escape.
      {"/opt/a\\b/mero", "Exec=\"/opt/a\\\\\\\\b/mero\" %f"},
      // A '%' of the path is doubled, a "%1" in it stays as it is.
      {"/opt/100%1/mero", "Exec=/opt/100%%1/mero %f"},
  };
  for (const Case& c : cases) {
    const QString text = MeroDesktopEntryText(QString::fromUtf8(c.program));
    EXPECT_TRUE(text.split(u'\n').contains(QString::fromUtf8(c.exec))) << c.program << "\n"
                                                                       << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=application/x-mero-qrf;\n")));
  }
}

TEST_F(DesktopFileTypeTest, AFreshHomeLearnsTheTypeAndItsProgram) {
  for (const char* tool : {"xdg-mime", "update-mime-database", "update-desktop-database",
                           "desktop-file-validate", "gio"}) {
    ASSERT_FALSE(FindProgramInPath(tool).empty())
        << tool << " is missing (packages xdg-utils, shared-mime-info, desktop-file-utils and "
        << "libglib2.0-bin of tools/packages.txt)";
  }
  const QString program = ProgramFolder() + QStringLiteral("Mero Programm/mero");
  QString error;
  ASSERT_TRUE(RegisterProjectFileTypeOnDesktop(program, &error)) << error.toStdString();
  ASSERT_TRUE(QFileInfo::exists(EntryPath()));
  ASSERT_TRUE(QFileInfo::exists(PackagePath()));
  EXPECT_TRUE(Read(PackagePath())
                  .contains(QStringLiteral("<comment>") + QString::fromUtf8(kProjectTypeComment)));

  int status = -1;
  Run(QStringLiteral("desktop-file-validate"), {EntryPath()}, &status);
  EXPECT_EQ(status, 0) << Read(EntryPath()).toStdString();

  // A project, named in any case, is of the type; the type's program is
  // Mero's entry.
  for (const char* name : {"archiv.qrf", "ALT.QRF"}) {
    const QString project = Home() + u'/' + QLatin1String(name);
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x01\x00\x00\x00", 4));
    file.close();
    EXPECT_EQ(Run(QStringLiteral("xdg-mime"),
                  {QStringLiteral("query"), QStringLiteral("filetype"), project}),
              QLatin1String(kProjectMimeType))
        << name;
  }
  EXPECT_EQ(Run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QLatin1String(kProjectMimeType)}),
            QStringLiteral("mero.desktop"));
}

TEST_F(DesktopFileTypeTest, FilesAreWrittenOnlyWhenTheyChange) {
  ASSERT_TRUE(RegisterProjectFileTypeOnDesktop(QStringLiteral("/opt/mero/mero")));
  const QDateTime written = QFileInfo(EntryPath()).lastModified();
  const QDateTime packaged = QFileInfo(PackagePath()).lastModified();
  // Both files a minute older, so that a rewrite would show.
  for (const auto& [path, time] : {std::pair{EntryPath(), written}, {PackagePath(), packaged}}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time.addSecs(-60), QFileDevice::FileModificationTime));
  }
  ASSERT_TRUE(RegisterProjectFileTypeOnDesktop(QStringLiteral("/opt/mero/mero")));
  EXPECT_EQ(QFileInfo(EntryPath()).lastModified(), written.addSecs(-60)) << "unchanged: kept";
  EXPECT_EQ(QFileInfo(PackagePath()).lastModified(), packaged.addSecs(-60));
  // The program moved: its entry follows.
  ASSERT_TRUE(RegisterProjectFileTypeOnDesktop(QStringLiteral("/usr/local/bin/mero")));
  EXPECT_TRUE(Read(EntryPath()).contains(QStringLiteral("Exec=/usr/local/bin/mero %f")));
  EXPECT_EQ(QFileInfo(PackagePath()).lastModified(), packaged.addSecs(-60));
}

TEST_F(DesktopFileTypeTest, AFolderThatCannotTakeTheFilesIsToldAndNothingElseIsTouched) {
  // A file where the "applications" folder should be.
  const QString data = Home() + QStringLiteral("/gesperrt");
  ASSERT_TRUE(QDir().mkpath(data));
  QFile blocker(data + QStringLiteral("/applications"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString error;
  EXPECT_FALSE(RegisterProjectFileTypeOnDesktop(QStringLiteral("/opt/mero/mero"), data, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(QFileInfo(data + QStringLiteral("/applications")).isFile());
}

}  // namespace

// The raster program is offered for the raster types and knows JBIG2
// files; a default program the user chose for TIFF files stays the
// default, and nothing names the raster program as one.
TEST_F(DesktopFileTypeTest, TheRasterProgramIsOfferedWithoutTakingOverADefault) {
  for (const char* tool :
       {"xdg-mime", "update-mime-database", "update-desktop-database", "desktop-file-validate"}) {
    ASSERT_FALSE(FindProgramInPath(tool).empty()) << tool << " is missing (tools/packages.txt)";
  }
  const QString applications = DataFolder() + QStringLiteral("/applications");
  ASSERT_TRUE(QDir().mkpath(applications));
  {
    QFile viewer(applications + QStringLiteral("/bildbetrachter.desktop"));
    ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
    viewer.write(
        "[Desktop Entry]\nType=Application\nName=Bildbetrachter\nExec=/bin/true %f\n"
        "MimeType=image/tiff;\n");
  }
  const QString config = Home() + QStringLiteral("/.config");
  ASSERT_TRUE(QDir().mkpath(config));
  {
    QFile defaults(config + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write("[Default Applications]\nimage/tiff=bildbetrachter.desktop\n");
  }
  const QString program = ProgramFolder() + QStringLiteral("Mero Programm/zevraster");
  QString error;
  ASSERT_TRUE(RegisterRasterProgramOnDesktop(program, &error)) << error.toStdString();
  const QString entry = DataFolder() + u'/' + QLatin1String(kRasterProgramDesktopEntry);
  const QString text = Read(entry);
  int status = -1;
  Run(QStringLiteral("desktop-file-validate"), {entry}, &status);
  EXPECT_EQ(status, 0) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Exec=\"") + program + QStringLiteral("\" %F\n")))
      << text.toStdString();
  for (const char* type : {"image/tiff", "image/bmp", "image/gif", "image/jpeg", "image/png",
                           "image/x-jbig2", "application/pdf"})
    EXPECT_TRUE(text.contains(QLatin1String(type) + u';')) << type;

  const QString page = Home() + QStringLiteral("/plan.jb2");
  {
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x97JB2\r\n\x1a\n\x01\x00\x00\x00\x01", 13));
  }
  EXPECT_EQ(
      Run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), page}),
      QLatin1String(kJbig2MimeType));
  // The desktop offers it for TIFF files; the user's default stays.
  EXPECT_TRUE(Read(applications + QStringLiteral("/mimeinfo.cache"))
                  .contains(QStringLiteral("zevraster.desktop")));
  EXPECT_EQ(Run(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("image/tiff")}),
            QStringLiteral("bildbetrachter.desktop"));
  EXPECT_FALSE(
      Read(config + QStringLiteral("/mimeapps.list")).contains(QStringLiteral("zevraster")));
  EXPECT_FALSE(QFileInfo::exists(applications + QStringLiteral("/mimeapps.list")));
}
