/*
 * Runs the uninstaller in two ways and compares exit code, messages, files and key store with what
 * the scripts should bring about. In-process runs go through CUninstallApp with a prompt that
 * answers from a list and logs what it is told; child-process runs start the built program and
 * read its output streams. Both work in the private home that HomeTest sets up through environment
 * variables, which a child inherits, so a key written by the child can be read back here. The
 * cases go from single statements and command lines to a full install and uninstall and to the
 * launcher's copy.
 */
#include "uninstall/uninstall_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QThread>

#include "uninstall/prompt.h"
#include "uninstall/uninstall_test_support.h"

namespace uninst {
namespace {

using test::GetString;
using test::KeyStoreSnapshot;
using test::SetString;

class UninstallAppTest : public test::HomeTest {
 protected:
  // Runs the interpreter in this process as the program file given.
  int RunApp(const QStringList& arguments, const QString& answers = QStringLiteral("j"),
             const QString& program = QString()) {
    // A new prompt for each run, so the log holds the messages of the latest run alone. It is a
    // member because Log() is read after RunApp has returned; calling Log() before the first
    // RunApp would dereference null.
    m_prompt = std::make_unique<CAnswerListPrompt>(answers, nullptr);
    const ui::CPromptScope installed(*m_prompt);
    CUninstallApp app;
    // The program file need not exist for these runs; its path supplies the program folder.
    app.SetProgramPath(program.isEmpty() ? Base() + QStringLiteral("/bin/uninstall") : program);
    return app.Run(arguments);
  }
  QStringList Log() const { return m_prompt->Log(); }

  struct Result {
    // Stays -1 when the child does not start or finish in time. The program's own codes are 0 to
    // 2, so -1 cannot pass for one of them.
    int exit_code = -1;
    QString out;
    QString err;
  };
  // Runs the program file itself as a child process.
  static Result RunProgram(
      const QString& program, const QStringList& arguments,
      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
      const QByteArray& input = QByteArray()) {
    QProcess process;
    // The default is evaluated at each call, after SetUp has changed HOME and the XDG variables,
    // so the child works in the test's home and not in the user's.
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (process.waitForStarted(60000)) {
      process.write(input);
      // Closing the channel lets the child read an end of input after the given bytes, or at once
      // when there are none. A child that asks on the terminal would otherwise wait until the
      // timeout.
      process.closeWriteChannel();
    }
    Result result;
    if (!process.waitForFinished(120000)) return result;
    // After a crash exitCode() has no meaning, so a crash is reported as -1 too.
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
  }
  static QString Program() { return QStringLiteral(UNINSTALL_PROGRAM_FILE); }

  std::unique_ptr<CAnswerListPrompt> m_prompt;
};

TEST_F(UninstallAppTest, ProgramExitsNonZeroWhenAStatementFailed) {
  const QString script = Base() + QStringLiteral("/s.scr");
  WriteFile(script,
            "ADD TO REGISTRY { STRINGENTRY('HKEY_CURRENT_USER', 'Software\\Vanto', 'Ordner', "
            "'%PATH%'); }\n"
            "REMOVE FILES { FOLDER('%DESKTOP%'); }\n"
            "END 'Fertig.'\n");
  // The folder must exist beforehand, or the check below that it survived would prove nothing.
  QDir().mkpath(Desktop());
  const Result result = RunProgram(Program(), {QStringLiteral("--answers=j"), script});
  EXPECT_EQ(result.exit_code, CUninstallApp::kExitStatementsFailed) << result.err.toStdString();
  EXPECT_TRUE(
      result.out.startsWith(QStringLiteral("message: Fertig.\nmessage: 1 Anweisung des Skripts ist "
                                           "fehlgeschlagen:\nZeile 2: ")))
      << result.out.toStdString();
  EXPECT_TRUE(result.err.startsWith(QStringLiteral("Zeile 2: "))) << result.err.toStdString();
  EXPECT_TRUE(Exists(Desktop()));
  // What could be done was done; %PATH% is the script's folder.
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, "Software\\Vanto", "Ordner"), Base().toStdString());
}

TEST_F(UninstallAppTest, ProgramExitsWithZeroAfterAGoodScript) {
  const QString script = Base() + QStringLiteral("/gut.scr");
  WriteFile(
      script,
      "IF 'Weiter?' { LINK('/bin/true', '', '', 'T', '') : '%DESKTOP%/t.desktop'; } END 'Gut.'");
  const Result result = RunProgram(Program(), {QStringLiteral("--answers=j"), script});
  EXPECT_EQ(result.exit_code, CUninstallApp::kExitDone) << result.err.toStdString();
  EXPECT_EQ(result.out, QStringLiteral("question: Weiter? -> ja\nmessage: Gut.\n"));
  EXPECT_TRUE(Exists(Desktop() + QStringLiteral("/t.desktop")));
}

TEST_F(UninstallAppTest, ProgramReportsParseErrorsAndRunsNothing) {
  const QString script = Base() + QStringLiteral("/kaputt.scr");
  WriteFile(script,
            "ADD TO REGISTRY { STRINGENTRY('HKEY_CURRENT_USER', 'Software\\Vanto', 'a', 'b'); }\r\n"
            "LINK('a', 'b') : 'c';\r\nEND\r\n");
  const Result result = RunProgram(Program(), {QStringLiteral("--answers=j"), script});
  EXPECT_EQ(result.exit_code, CUninstallApp::kExitNotRun);
  // Line and column count from 1. In "LINK('a', 'b')" the closing bracket is character 14, where
  // the comma before a third argument was expected, hence (2,14).
  EXPECT_EQ(result.out,
            QStringLiteral("message: Error in %1:(2,14) CreateLink: \",\" erwartet\n").arg(script));
  EXPECT_FALSE(test::KeyExists(HKEY_CURRENT_USER, "Software\\Vanto"));
}

// Without a display and without answers the user is asked on the
// terminal; the end of the input answers No.
TEST_F(UninstallAppTest, WithoutDisplayTheTerminalAsks) {
  const QString script = Base() + QStringLiteral("/frage.scr");
  WriteFile(
      script,
      "IF 'Weiter?' { LINK('/bin/true', '', '', 'T', '') : '%DESKTOP%/t.desktop'; } END 'Gut.'");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // DISPLAY is set here, so the offscreen platform alone has to make the program ask on the
  // terminal.
  environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
  // "vielleicht" is no valid answer, so the question is put again and "ja" answers it. That is why
  // the expected output holds the question twice.
  Result result = RunProgram(Program(), {script}, environment, "vielleicht\nja\n");
  EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
  EXPECT_EQ(result.out,
            QStringLiteral("uninstall: Weiter? [j/n] uninstall: Weiter? [j/n] uninstall: Gut.\n"));
  EXPECT_TRUE(Exists(Desktop() + QStringLiteral("/t.desktop")));
  // The link of the first run must go, or the last check would find it although the second run
  // created none.
  QFile::remove(Desktop() + QStringLiteral("/t.desktop"));
  result = RunProgram(Program(), {script}, environment);
  // Declining the question skips the block but is not a failed statement, so the exit code stays
  // 0.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_FALSE(Exists(Desktop() + QStringLiteral("/t.desktop")));
}

// One command line with the messages and the exit code it must lead to.
struct CommandLineCase {
  QStringList arguments;  // "@" stands for the script's path
  QStringList log;        // "@" as above
  int exit_code;
};

TEST_F(UninstallAppTest, CommandLineChoosesTheScript) {
  const QString folder = Base() + QStringLiteral("/Program Files/Vanto");
  const QString script = folder + QStringLiteral("/install.scr");
  // The script does nothing but show %PATH%, so the log tells both that it ran and which folder it
  // was given.
  WriteFile(script, "END '%PATH%'");
  // The first argument that is not a switch names the script, even when it is empty: in "-x", "",
  // "@" the empty one is taken and "@" is ignored. Bare names such as "U" are looked up in the
  // current folder, so the tests must not be run from a folder that holds files of these names.
  const CommandLineCase cases[] = {
      {{"@"}, {"message: " + folder}, 0},
      // Quotes around the path are dropped, also from the messages.
      {{"\"@\""}, {"message: " + folder}, 0},
      {{"-x", "@"}, {"message: " + folder}, 0},
      {{"--answers=n", "-x", "@"}, {"message: " + folder}, 0},
      // Only "u" and "i" alone choose the launcher, case-sensitively.
      {{"U"}, {"message: missing File U"}, 2},
      {{"u", "@"}, {"message: missing File u"}, 2},
      {{"-x", "", "@"}, {"message: missing File "}, 2},
      {{}, {"message: missing File "}, 2},
      {{"-nur", "-schalter"}, {"message: missing File "}, 2},
      {{"\"@.fehlt\""}, {"message: missing File @.fehlt"}, 2},
      // A folder is no script.
      {{folder}, {"message: missing File " + folder}, 2},
      {{"--answers=x", "@"},
       {"message: Ungültige Antworten \"x\": erlaubt sind j, y, n, a und c."},
       2},
  };
  for (const CommandLineCase& c : cases) {
    QStringList arguments;
    // The loop variable is a copy because replace() changes the string in place and the table is
    // const.
    for (QString a : c.arguments) arguments << a.replace(u'@', script);
    QStringList log;
    for (QString l : c.log) log << l.replace(u'@', script);
    EXPECT_EQ(RunApp(arguments), c.exit_code) << arguments.join(u' ').toStdString();
    EXPECT_EQ(Log(), log) << arguments.join(u' ').toStdString();
  }
}

// A bare script name is read from the current folder, and %PATH% stays the
// program's own folder.
TEST_F(UninstallAppTest, BareScriptNameKeepsTheProgramFolder) {
  const QString work = Base() + QStringLiteral("/arbeit");
  WriteFile(work + QStringLiteral("/install.scr"), "END '%PATH%'");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work));
  const int exit_code = RunApp({QStringLiteral("install.scr")}, QStringLiteral("j"),
                               QStringLiteral("/opt/vanto/uninstall"));
  // The current folder belongs to the whole process and lies below Base(), which TearDown deletes.
  // It is therefore restored before the checks, with the exit code kept in a variable.
  QDir::setCurrent(before);
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(Log(), QStringList{QStringLiteral("message: /opt/vanto")});
}

// An install script and its uninstall script leave the user's folders and
// the key store as they were before the install.
TEST_F(UninstallAppTest, UninstallUndoesTheInstall) {
  // These files and keys belong to others and must survive. They also make the desktop,
  // applications and autostart folders exist before the snapshot, which lists folders too; a
  // folder first made by the install would count as a difference.
  WriteFile(Desktop() + QStringLiteral("/notiz.txt"), "n");
  WriteFile(Home() + QStringLiteral("/Documents/brief.txt"), "b");
  WriteFile(Applications() + QStringLiteral("/andere.desktop"), "[Desktop Entry]\n");
  WriteFile(Autostart() + QStringLiteral("/andere.desktop"), "[Desktop Entry]\n");
  ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Andere", "x", "1"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(HKEY_CLASSES_ROOT, ".txt", "", "txtfile"), ERROR_SUCCESS);
  const std::string keys_before = KeyStoreSnapshot();
  // Snapshot paths are relative to the home and start with "/", which the prefix below relies on.
  auto files = [this] {
    auto snapshot = FolderSnapshot(Home());
    // The key store's own files are compared by their content above.
    std::erase_if(snapshot,
                  [](const auto& entry) { return entry.first.startsWith(u"/.config/mero"); });
    return snapshot;
  };
  // Taken before the program folder is created, so the final comparison also requires PROGRAMDIR
  // to have removed that folder.
  const auto files_before = files();

  // The installation: the program's files, then its install script.
  const QString program = Home() + QStringLiteral("/Vanto Mero");
  WriteFile(program + QStringLiteral("/mero"), "#!/bin/sh\n");
  WriteFile(program + QStringLiteral("/daten/vorlage.txt"), "v");
  // The first statement removes a key that does not exist yet, and exit code 0 is still expected,
  // so a missing key is no failure. "%1" is not a variable of the script and must reach the key
  // store unchanged.
  WriteFile(
      program + QStringLiteral("/install.scr"),
      "REMOVE FROM REGISTRY { FOLDER('HKEY_CURRENT_USER', 'Software\\Vanto\\Mero'); }\r\n"
      "ADD TO REGISTRY {\r\n"
      "  STRINGENTRY('HKEY_CURRENT_USER', 'Software\\Vanto\\Mero', 'Pfad', '%PATH%');\r\n"
      "  STRINGENTRY('HKEY_CLASSES_ROOT', '.mero', '', 'Mero.Projekt');\r\n"
      "  STRINGENTRY('HKEY_CLASSES_ROOT', 'Mero.Projekt\\shell\\open\\command', '', "
      "'\"%PATH%/mero\" \"%1\"');\r\n"
      "  STRINGENTRY('HKEY_LOCAL_MACHINE', 'Software\\Vanto', 'Version', '1.9');\r\n"
      "  STRINGENTRY('HKEY_CURRENT_USER', '', 'MeroInstalliert', '1');\r\n"
      "}\r\n"
      "LINK('%PATH%/mero', '', '%PATH%', 'Mero', '%PATH%/mero.png') : '%DESKTOP%/Mero.desktop';\r\n"
      "LINK(\"%PATH%/mero\", '-neu', '%PATH%', 'Mero', '') : "
      "\"%STARTMENUPRG%/Vanto/Mero.desktop\";\r\n"
      "LINK('%PATH%/mero', '-start', '', 'Mero', '') : '%STARTUP%/mero.desktop';\r\n"
      "END 'Mero ist installiert.'\r\n");
  // The condition holds because the install created the key, so the question is asked. PROGRAMDIR
  // deletes the folder with this script in it, and END still runs because the script was parsed
  // beforehand. 'Software' can go whole from HKEY_LOCAL_MACHINE, since the fresh store had nothing
  // there before the install.
  WriteFile(program + QStringLiteral("/uninst.scr"),
            "REMOVE FROM REGISTRY ASK 'Einstellungen entfernen?' IF EXISTS 'HKEY_CURRENT_USER' "
            "'Software\\Vanto\\Mero' {\r\n"
            "  FOLDER('HKEY_CURRENT_USER', 'Software\\Vanto');\r\n"
            "  FOLDER('HKEY_CLASSES_ROOT', '.mero');\r\n"
            "  FOLDER('HKEY_CLASSES_ROOT', 'Mero.Projekt');\r\n"
            "  FOLDER('HKEY_LOCAL_MACHINE', 'Software');\r\n"
            "  ENTRY('HKEY_CURRENT_USER', 'MeroInstalliert');\r\n"
            "}\r\n"
            "REMOVE FILES {\r\n"
            "  FILE('%DESKTOP%/Mero.desktop');\r\n"
            "  FOLDER(\"%STARTMENUPRG%/Vanto\");\r\n"
            "  FILE('%STARTUP%/mero.desktop');\r\n"
            "  PROGRAMDIR;\r\n"
            "}\r\n"
            "END 'Mero ist entfernt.'\r\n");
  // No file is written under this name; its folder is what makes the program folder the one
  // PROGRAMDIR deletes.
  const QString uninstaller = program + QStringLiteral("/uninstall");

  ASSERT_EQ(RunApp({program + QStringLiteral("/install.scr")}, QStringLiteral("j"), uninstaller), 0)
      << Log().join(u'\n').toStdString();
  EXPECT_EQ(Log(), QStringList{QStringLiteral("message: Mero ist installiert.")});
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, "Software\\Vanto\\Mero", "Pfad"), program.toStdString());
  EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, "Mero.Projekt\\shell\\open\\command", ""),
            "\"" + program.toStdString() + "/mero\" \"%1\"");
  EXPECT_TRUE(ReadFile(Desktop() + QStringLiteral("/Mero.desktop"))
                  .contains("Exec=\"" + program.toUtf8() + "/mero\""));
  EXPECT_TRUE(Exists(Applications() + QStringLiteral("/Vanto/Mero.desktop")));
  EXPECT_TRUE(ReadFile(Autostart() + QStringLiteral("/mero.desktop")).contains("/mero\" -start\n"));

  ASSERT_EQ(RunApp({program + QStringLiteral("/uninst.scr")}, QStringLiteral("j"), uninstaller), 0)
      << Log().join(u'\n').toStdString();
  EXPECT_EQ(Log(), QStringList({QStringLiteral("question: Einstellungen entfernen? -> ja"),
                                QStringLiteral("message: Mero ist entfernt.")}));
  // The snapshots are plain text in enumeration order, so a changed order of keys or values would
  // fail here as well as a changed value.
  EXPECT_EQ(KeyStoreSnapshot(), keys_before);
  EXPECT_EQ(files(), files_before);
}

// Copies the program with the libraries of its folder that it needs.
void CopyProgram(const QString& program, const QString& folder) {
  QDir().mkpath(folder);
  ASSERT_TRUE(QFile::copy(program, folder + QStringLiteral("/uninstall")));
  QFile file(program);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const QDir bin = QFileInfo(program).absoluteDir();
  for (const QString& name : bin.entryList({QStringLiteral("*.so")}, QDir::Files)) {
    // An ELF file stores the names of the libraries it needs as zero-terminated strings, so the
    // name with its terminator is searched in the raw bytes. The zero keeps "liba.so" from
    // matching "liba.so.1". Libraries that are needed only by another library are not found this
    // way.
    if (bytes.contains(name.toUtf8() + '\0')) {
      ASSERT_TRUE(QFile::copy(bin.filePath(name), folder + u'/' + name));
    }
  }
}

// "u" copies the program into a new private folder and starts the copy on
// the program folder's "uninst.scr", which may then delete that folder.
TEST_F(UninstallAppTest, LauncherRunsACopyOutsideTheProgramFolder) {
  const QString installed = Base() + QStringLiteral("/installiert");
  // The script deletes the program's folder, so the test installs a copy and leaves the build
  // folder alone.
  CopyProgram(Program(), installed);
  // With its own TMPDIR the launcher's new folder can be checked by its parent, and TearDown
  // removes it with the rest.
  const QString tmp = Base() + QStringLiteral("/tmp");
  QDir().mkpath(tmp);
  const QString marker = Base() + QStringLiteral("/arbeitsordner.txt");
  // The shell command writes the working folder to a side file and then renames it, so the loop
  // below cannot see a marker that is still empty. It comes after PROGRAMDIR, so once the marker
  // exists the deletion has been tried.
  WriteFile(installed + QStringLiteral("/uninst.scr"),
            ("ADD TO REGISTRY { STRINGENTRY('HKEY_CURRENT_USER', 'Software\\Vanto', 'Ordner', "
             "'%PATH%'); }\n"
             "REMOVE FILES { PROGRAMDIR; }\n"
             "STARTANDWAIT '/bin/sh -c \"pwd > " +
             marker + ".neu && mv " + marker + ".neu " + marker +
             "\"', '';\n"
             "END 'Entfernt.'\n")
                .toUtf8());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TMPDIR"), tmp);
  const Result result =
      RunProgram(installed + QStringLiteral("/uninstall"),
                 {QStringLiteral("--answers=j"), QStringLiteral("u")}, environment);
  // This is the exit code of the launcher, which ends once the copy is started; it says nothing
  // about the script.
  ASSERT_EQ(result.exit_code, 0) << result.out.toStdString() << result.err.toStdString();
  // The copy runs on its own; wait for its last statement.
  for (int i = 0; i < 600 && !Exists(marker); ++i) QThread::msleep(100);
  ASSERT_TRUE(Exists(marker));
  const QString work = QString::fromUtf8(ReadFile(marker)).trimmed();
  EXPECT_EQ(QFileInfo(work).absolutePath(), tmp);
  EXPECT_TRUE(QFileInfo(work).fileName().startsWith(QStringLiteral("uninstall-")));
  EXPECT_TRUE(QFileInfo(work + QStringLiteral("/inst")).isExecutable());
  struct stat st;
  ASSERT_EQ(::stat(work.toUtf8().constData(), &st), 0);
  // The mask drops the file type bits; 0700 leaves access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(Exists(installed));
  // %PATH% is the folder of the script and not the temporary one of the running copy. The value
  // outlives the deletion because the key store lies in the home.
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, "Software\\Vanto", "Ordner"), installed.toStdString());
}

}  // namespace
}  // namespace uninst
