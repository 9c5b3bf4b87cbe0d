/*
 * Runs short scripts from text to effect: a test sets up files, links and keys, calls Run, and
 * then looks at the number of failures, their texts, the prompt's log and what is left on disk or
 * in the key store. Run parses the text, installs a prompt with prepared answers and executes the
 * script with the program folder as both the script's and the installed folder, unless the test
 * has set others. Such settings hold for the later Run calls of the same test, while log and
 * failures are replaced by the next call. The deletion tests check both sides: what must go and
 * what must stay.
 */
#include "uninstall/script_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QThread>

#include "uninstall/prompt.h"
#include "uninstall/registry_key.h"
#include "uninstall/script_folders.h"
#include "uninstall/uninstall_test_support.h"

namespace uninst {
namespace {

using test::GetString;
using test::KeyExists;
using test::KeyStoreSnapshot;
using test::SetString;

// The program folder lies beside the home folder, not in it. No script folder covers it, so
// deletions there are allowed through the installed folder alone.
class ScriptRunTest : public test::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    m_program = Base() + QStringLiteral("/programm");
    QDir().mkpath(m_program);
  }

  // Parses and runs the lines; answers the failures. The questions and
  // messages are in Log().
  int Run(const QString& lines, const QString& answers = QString()) {
    // The parser needs the folder for %PATH%. It is given with a trailing "/", yet the variable
    // yields the folder without one, as the value 'Pfad' in the first test shows.
    CInstallParser parser;
    parser.SetProgramFolder(m_program + u'/');
    parser.SetScriptText(test::ScriptText(lines));
    const auto script = ParseInstallScript(parser);
    EXPECT_NE(script, nullptr) << parser.GetFailureMessage().toStdString();
    // EXPECT_NE does not leave the function, so a script that fails to parse ends here. No test
    // expects -1, so its own check fails as well.
    if (!script) return -1;
    // A new prompt for the run, so the log starts empty. It is a member because Log() is read
    // after the scope that installs it has ended.
    m_prompt = std::make_unique<CAnswerListPrompt>(answers, nullptr);
    const ui::CPromptScope installed(*m_prompt);
    // The run gets the parser's text, not the lines passed in: the nodes' positions count in that
    // text, and the line numbers of the failures depend on it.
    CScriptRun run(parser.GetText());
    run.SetProgramFolder(m_run_folder.isEmpty() ? m_program + u'/' : m_run_folder);
    // Unset means the program folder, while a set but empty string means that no installed folder
    // is known. A plain QString could not tell the two apart.
    run.SetInstalledFolder(m_installed.value_or(m_program));
    const int failures = run.Execute(*script);
    // The run ends with this function, so its failures are copied for the checks.
    m_failures = run.Failures();
    return failures;
  }

  // Empty before the first Run of a test, when there is no prompt yet.
  QStringList Log() const { return m_prompt ? m_prompt->Log() : QStringList(); }
  QString Failures() const { return m_failures.join(u'\n'); }

  QString m_program;
  QString m_run_folder;
  std::optional<QString> m_installed;
  std::unique_ptr<CAnswerListPrompt> m_prompt;
  QStringList m_failures;
};

// --- key store --------------------------------------------------------------------

TEST_F(ScriptRunTest, AddsStringsAndRemovesKeysAndValues) {
  // The nested key shows that FOLDER removes a whole tree, and the value directly at the root is
  // what ENTRY can reach.
  ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Alt\\Tief", "x", "1"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(HKEY_CURRENT_USER, "", "Wurzelwert", "w"), ERROR_SUCCESS);
  // The last two removals name a key and a value that do not exist, and the expected 0 says that
  // this is no failure.
  EXPECT_EQ(Run("REMOVE FROM REGISTRY {\n"
                "  FOLDER('HKEY_CURRENT_USER', 'Software\\Alt');\n"
                "  ENTRY('HKEY_CURRENT_USER', 'Wurzelwert');\n"
                "  FOLDER('HKEY_CURRENT_USER', 'Software\\GibtEsNicht');\n"
                "  ENTRY('HKEY_CURRENT_USER', 'GibtEsAuchNicht');\n"
                "}\n"
                "ADD TO REGISTRY {\n"
                "  STRINGENTRY('HKEY_LOCAL_MACHINE', 'Software\\Vanto\\Mero', 'Pfad', '%PATH%');\n"
                "  STRINGENTRY('HKEY_CLASSES_ROOT', '', 'AmStamm', 'ja');\n"
                "}\n"
                "END"),
            0)
      << Failures().toStdString();
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Alt"));
  // The parent key must survive the removal of its subkey.
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software"));
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, "", "Wurzelwert"), std::nullopt);
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, "Software\\Vanto\\Mero", "Pfad"),
            m_program.toStdString());
  // The empty key path wrote the value to the root itself.
  EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, "", "AmStamm"), "ja");
}

// The removal block runs before the addition block, whatever the order of
// their effects.
TEST_F(ScriptRunTest, BlocksRunInTheirFixedOrder) {
  EXPECT_EQ(
      Run("REMOVE FROM REGISTRY { FOLDER('HKEY_CURRENT_USER', 'Software\\Vanto'); }\n"
          "ADD TO REGISTRY { STRINGENTRY('HKEY_CURRENT_USER', 'Software\\Vanto', 'v', '1'); }\n"
          "END"),
      0);
  // In the opposite order the removal would take the new key away again and the value would be
  // missing.
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, "Software\\Vanto", "v"), "1");
}

// ENTRY has no key path. The whole text is looked up as the name of one value at the root, where
// it does not exist, so the value "Name" in the key stays and nothing fails.
TEST_F(ScriptRunTest, ValueNamesAreNotSplitAtBackslashes) {
  ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Vanto", "Name", "bleibt"), ERROR_SUCCESS);
  EXPECT_EQ(
      Run("REMOVE FROM REGISTRY { ENTRY('HKEY_CURRENT_USER', 'Software\\Vanto\\Name'); } END"), 0);
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, "Software\\Vanto", "Name"), "bleibt");
}

TEST_F(ScriptRunTest, StringsOf255CharactersAreNotWritten) {
  // The two lengths stand on both sides of the limit: 254 is the longest string written, 255 the
  // shortest one refused.
  const QString ok(254, u'a');
  const QString too_long(255, u'b');
  EXPECT_EQ(Run("ADD TO REGISTRY {\n"
                "  STRINGENTRY('HKEY_CURRENT_USER', 'Software\\V', 'kurz', '" +
                ok +
                "');\n"
                "  STRINGENTRY('HKEY_CURRENT_USER', 'Software\\V', 'lang', '" +
                too_long +
                "');\n"
                "}\nEND"),
            1);
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, "Software\\V", "kurz"), ok.toStdString());
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, "Software\\V", "lang"), std::nullopt);
  EXPECT_TRUE(Failures().startsWith(QStringLiteral("Zeile 3: "))) << Failures().toStdString();
}

// An empty key path would name the root itself.
TEST_F(ScriptRunTest, RefusesToDeleteARoot) {
  ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Vanto", "v", "1"), ERROR_SUCCESS);
  ASSERT_EQ(SetString(HKEY_LOCAL_MACHINE, "Software", "w", "2"), ERROR_SUCCESS);
  // Comparing the whole key store also catches damage outside the keys set above.
  const std::string before = KeyStoreSnapshot();
  // An empty path, one backslash, two backslashes and a blank: after trimming they all name the
  // root, so the four paths under two roots give eight refused runs.
  for (const char* path : {"", "\\", "\\\\", " "}) {
    for (const char* root : {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"}) {
      EXPECT_EQ(
          Run(QStringLiteral("REMOVE FROM REGISTRY { FOLDER('%1', '%2'); } END").arg(root, path)),
          1)
          << root << " '" << path << "'";
      EXPECT_TRUE(Failures().contains(QStringLiteral("leerer Schlüsselpfad")))
          << Failures().toStdString();
    }
  }
  EXPECT_EQ(KeyStoreSnapshot(), before);
}

// A root name that is not one of the four is refused, never taken as the
// current user's root.
TEST_F(ScriptRunTest, RefusesUnknownRootNames) {
  ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Vanto", "v", "1"), ERROR_SUCCESS);
  const std::string before = KeyStoreSnapshot();
  // One statement for each kind that takes a root name: removing a key, removing a value and
  // adding a string.
  const char* statements[] = {
      "REMOVE FROM REGISTRY { FOLDER('%1', 'Software\\Vanto'); }",
      "REMOVE FROM REGISTRY { ENTRY('%1', 'v'); }",
      "ADD TO REGISTRY { STRINGENTRY('%1', 'Software\\Vanto', 'neu', 'x'); }",
  };
  // The list has a valid name in lower case, two Windows roots outside the four, a short form and
  // an empty name. Names must match exactly.
  for (const char* root :
       {"hkey_current_user", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA", "HKCU", ""}) {
    for (const char* statement : statements) {
      EXPECT_EQ(Run(QString::fromUtf8(statement).arg(root) + QStringLiteral(" END")), 1)
          << statement << root;
      EXPECT_TRUE(Failures().contains(QStringLiteral("unbekannter Stamm")))
          << Failures().toStdString();
    }
  }
  EXPECT_EQ(KeyStoreSnapshot(), before);
}

// The prompt holds a Yes, but the log begins with the closing message, so the question was not
// asked. The block is skipped although the key it would remove has a valid root.
TEST_F(ScriptRunTest, AskClauseWithUnknownRootSkipsItsBlock) {
  ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Vanto", "v", "1"), ERROR_SUCCESS);
  EXPECT_EQ(Run("REMOVE FROM REGISTRY ASK 'Weg?' IF EXISTS 'HKEY_CURRENT' 'Software\\Vanto' {\n"
                "  FOLDER('HKEY_CURRENT_USER', 'Software\\Vanto'); }\n"
                "END 'fertig'",
                "j"),
            1);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Vanto"));
  EXPECT_EQ(Log().first(), QStringLiteral("message: fertig"));
}

// The question depends on one key and the block removes another, so a case can tell "not asked"
// from "not run".
struct AskCase {
  bool key_exists;
  const char* answers;
  bool asked;
  bool removed;
};

TEST_F(ScriptRunTest, AskClauseAsksOnlyWhenTheKeyExists) {
  const AskCase cases[] = {
      {true, "j", true, true},
      {true, "n", true, false},
      // No key: the block runs without a question.
      {false, "n", false, true},
  };
  for (const AskCase& c : cases) {
    // Set again for each case, because the end of the loop clears the whole Software key.
    ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Andere", "x", "1"), ERROR_SUCCESS);
    if (c.key_exists) {
      ASSERT_EQ(SetString(HKEY_CURRENT_USER, "Software\\Vanto", "v", "1"), ERROR_SUCCESS);
    }
    // A No is an answer and not a failure, so the count is 0 in the three cases.
    EXPECT_EQ(
        Run("REMOVE FROM REGISTRY ASK 'Einstellungen entfernen?' IF EXISTS 'HKEY_CURRENT_USER' "
            "'Software\\Vanto' { FOLDER('HKEY_CURRENT_USER', 'Software\\Andere'); }\n"
            "ADD TO REGISTRY { STRINGENTRY('HKEY_CURRENT_USER', 'Software\\Danach', 'd', '1'); }\n"
            "END",
            QString::fromUtf8(c.answers)),
        0);
    // The script has no closing text and no failure, so the question is the one thing that could
    // be in the log.
    EXPECT_EQ(Log().size() == 1, c.asked) << Log().join(u'|').toStdString();
    if (c.asked) {
      EXPECT_TRUE(Log().first().startsWith(QStringLiteral("question: Einstellungen entfernen?")));
    }
    EXPECT_EQ(!KeyExists(HKEY_CURRENT_USER, "Software\\Andere"), c.removed);
    // The rest of the script runs after a No too.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, "Software\\Danach"));
    // The second case leaves Software\Vanto behind. Without this the third case would find the key
    // and ask.
    RegDeleteTree(HKEY_CURRENT_USER, "Software");
  }
}

// --- files ------------------------------------------------------------------------

// FILE and FOLDER each delete a file or a whole folder tree.
TEST_F(ScriptRunTest, FileAndFolderDeleteEitherKind) {
  const QString tree = m_program + QStringLiteral("/baum");
  WriteFile(tree + QStringLiteral("/a/b/c.txt"), "c");
  WriteFile(tree + QStringLiteral("/d.txt"), "d");
  const QString file = m_program + QStringLiteral("/datei.txt");
  WriteFile(file, "x");
  // The keywords are crossed on purpose: FILE gets a folder tree and FOLDER a single file. The
  // third path does not exist, which is no failure.
  EXPECT_EQ(Run(QStringLiteral("REMOVE FILES { FILE('%1'); FOLDER(\"%2\"); FILE('%3'); } END")
                    .arg(tree, file, m_program + QStringLiteral("/gibt-es-nicht"))),
            0)
      << Failures().toStdString();
  EXPECT_FALSE(Exists(tree));
  EXPECT_FALSE(Exists(file));
}

// After %PATH% is filled in, the path mixes "/" and "\". The mapping turns the last "\" into "/",
// so the existing folder is found.
TEST_F(ScriptRunTest, PathsInWindowsFormAreMapped) {
  WriteFile(m_program + QStringLiteral("/daten/x.txt"), "x");
  EXPECT_EQ(Run("REMOVE FILES { FOLDER('%PATH%\\daten'); } END"), 0) << Failures().toStdString();
  EXPECT_FALSE(Exists(m_program + QStringLiteral("/daten")));
}

// The path given to FOLDERBYKEY names a real file outside the program folder, so a deletion would
// show, and so would a refusal.
TEST_F(ScriptRunTest, ByKeyRemovalsOnlyShowTheirMessage) {
  WriteFile(Base() + QStringLiteral("/k"), "k");
  EXPECT_EQ(Run(QStringLiteral("REMOVE FILES { FOLDERBYKEY('HKEY_CURRENT_USER', '%1'); "
                               "FILEBYKEY('Erster', 'Zweiter'); } END")
                    .arg(Base() + QStringLiteral("/k"))),
            0);
  // The log holds two messages and no report. The first text follows the announcement without a
  // blank.
  EXPECT_EQ(Log(),
            QStringList({QStringLiteral("message: Lösche Verzeichnis bei KeyHKEY_CURRENT_USER ") +
                             Base() + QStringLiteral("/k"),
                         QStringLiteral("message: Lösche Datei bei KeyErster Zweiter")}));
  EXPECT_TRUE(Exists(Base() + QStringLiteral("/k")));
}

struct ReadOnlyCase {
  const char* answers;
  bool deleted;
};

// The three answers are Yes, No and one more that also leaves the file. In none of the cases does
// the run count a failure.
TEST_F(ScriptRunTest, ReadOnlyFilesAreDeletedOnlyAfterYes) {
  for (const ReadOnlyCase c :
       {ReadOnlyCase{"j", true}, ReadOnlyCase{"n", false}, ReadOnlyCase{"a", false}}) {
    const QString folder = m_program + QStringLiteral("/ro");
    WriteFile(folder + QStringLiteral("/fest.txt"), "x");
    ASSERT_EQ(::chmod((folder + QStringLiteral("/fest.txt")).toUtf8().constData(), 0444), 0);
    // The user's choice is no failure.
    EXPECT_EQ(Run(QStringLiteral("REMOVE FILES { FOLDER('%1'); } END").arg(folder),
                  QString::fromUtf8(c.answers)),
              0)
        << c.answers << Failures().toStdString();
    // One entry means that the question came once and that no failure report followed it.
    ASSERT_EQ(Log().size(), 1);
    EXPECT_TRUE(
        Log().first().contains(QStringLiteral("fest.txt is read olny. Do you want delete it?")));
    EXPECT_EQ(!Exists(folder), c.deleted) << c.answers;
    ::chmod((folder + QStringLiteral("/fest.txt")).toUtf8().constData(), 0644);
    // When the folder was kept, it is removed here so that the next case starts with a newly
    // written file.
    QDir(folder).removeRecursively();
  }
}

TEST_F(ScriptRunTest, RefusesToDeleteTheUsersFolders) {
  // The documents folder gets another place than the default, so the refusal below shows that the
  // user's settings are read.
  WriteFile(Home() + QStringLiteral("/.config/user-dirs.dirs"),
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"/elsewhere/Musik\"\n");
  const QStringList keep = {
      Home() + QStringLiteral("/Dokumente/brief.txt"), Desktop() + QStringLiteral("/notiz.txt"),
      Applications() + QStringLiteral("/other.desktop"),
      Autostart() + QStringLiteral("/other.desktop"), Home() + QStringLiteral("/.config/other/rc")};
  for (const QString& file : keep) WriteFile(file, "bleibt");
  // A second name for the home folder, used below to check that a link does not get round the
  // protection.
  ASSERT_EQ(::symlink(Home().toUtf8().constData(),
                      (Base() + QStringLiteral("/zum-home")).toUtf8().constData()),
            0);
  // The folders of the system are only asked about: a fault here must not
  // cost the machine its files.
  for (const char* path : {"/", "//", "/usr/bin", "/etc/", "/usr/../usr", "/tmp"})
    EXPECT_FALSE(DeletionRefusal(ResolvePathFolders(QString::fromUtf8(path), true).path).isEmpty())
        << path;
  // The counterpart to the loop above: a folder of the program must be accepted, or a check that
  // refuses everything would pass too.
  EXPECT_TRUE(DeletionRefusal(ResolvePathFolders(m_program + QStringLiteral("/daten"), true).path)
                  .isEmpty());
  // The entries reach a protected folder in different ways: directly, with a trailing "/", through
  // "..", as a folder that holds one (~/.local holds lib), through a variable or through a link.
  // The empty path is refused before it is resolved.
  const QStringList refused = {
      Home(),
      Home() + QStringLiteral("/"),
      Desktop() + QStringLiteral("/.."),
      Base(),  // holds the home folder
      Home() + QStringLiteral("/Dokumente"),
      QStringLiteral("%DESKTOP%"),
      QStringLiteral("%STARTMENUPRG%"),
      QStringLiteral("%STARTUP%"),
      QStringLiteral("%WIN%"),
      QStringLiteral("%SYS%"),
      Home() + QStringLiteral("/.local"),
      Base() + QStringLiteral("/zum-home/"),
      QStringLiteral(""),
  };
  // FILE and FOLDER follow the same rules, so each path is tried with both.
  for (const QString& path : refused) {
    for (const char* keyword : {"FOLDER", "FILE"}) {
      EXPECT_EQ(
          Run(QStringLiteral("REMOVE FILES { %1(\"%2\"); } END").arg(QLatin1String(keyword), path)),
          1)
          << keyword << " " << path.toStdString();
      EXPECT_TRUE(Failures().contains(QStringLiteral("nicht gelöscht")))
          << Failures().toStdString();
    }
  }
  for (const QString& file : keep) EXPECT_TRUE(Exists(file)) << file.toStdString();
  // The link itself is kept as well, because it names the home folder.
  EXPECT_TRUE(Exists(Base() + QStringLiteral("/zum-home")));
  // Below those folders a script may delete what it made.
  EXPECT_EQ(Run("REMOVE FILES { FILE('%DESKTOP%/notiz.txt'); FOLDER('%WIN%/other'); } END"), 0)
      << Failures().toStdString();
  // The same folders that were refused above do not protect what lies strictly below them.
  EXPECT_FALSE(Exists(Desktop() + QStringLiteral("/notiz.txt")));
  EXPECT_FALSE(Exists(Home() + QStringLiteral("/.config/other")));
}

// A link inside a deleted folder goes as a link; what it names stays.
TEST_F(ScriptRunTest, LinksInsideDeletedFoldersAreNotFollowed) {
  // The link in the deleted folder points to the desktop, so following it would remove a file that
  // the last check looks for.
  const QString folder = m_program + QStringLiteral("/mitlink");
  WriteFile(folder + QStringLiteral("/a.txt"), "a");
  WriteFile(Desktop() + QStringLiteral("/bleibt.txt"), "b");
  ASSERT_EQ(::symlink(Desktop().toUtf8().constData(),
                      (folder + QStringLiteral("/desk")).toUtf8().constData()),
            0);
  EXPECT_EQ(Run(QStringLiteral("REMOVE FILES { FOLDER('%1'); } END").arg(folder)), 0)
      << Failures().toStdString();
  EXPECT_FALSE(Exists(folder));
  EXPECT_TRUE(Exists(Desktop() + QStringLiteral("/bleibt.txt")));
}

// The statement stands without its ";", which the test adds. The target is where its path ends up
// once resolved, the form that the message shows.
struct OutsideCase {
  const char* statement;
  // Below the test's base folder.
  const char* target;
};

// What a script names through a link planted in the program folder, or
// with ".." beside it, lies outside the program folder: it stays, and the
// statement fails naming its line and the path.
TEST_F(ScriptRunTest, RefusesTargetsOutsideTheProgramFolderAndTheScriptFolders) {
  // These files are in no protected folder of their own. The refusals below therefore come from
  // the rule about where a script may delete.
  WriteFile(Home() + QStringLiteral("/precious/wert.txt"), "w");
  WriteFile(Base() + QStringLiteral("/victim/v.txt"), "v");
  WriteFile(Base() + QStringLiteral("/outside.txt"), "o");
  WriteFile(m_program + QStringLiteral("/sub/eigen.txt"), "e");
  // One link leads to the home folder and one to the base folder, both planted where a script may
  // delete.
  ASSERT_EQ(::symlink(Home().toUtf8().constData(), (m_program + QStringLiteral("/h")).toUtf8()), 0);
  ASSERT_EQ(::symlink(Base().toUtf8().constData(), (m_program + QStringLiteral("/b")).toUtf8()), 0);
  // The order of resolving matters in "%PATH%/sub/../h/../victim/": h leads to the home folder,
  // and ".." from there is the base folder, which gives "/victim". Read as plain text it would be
  // "victim" inside the program folder and would pass.
  const OutsideCase cases[] = {
      {"FOLDER(\"%PATH%/h/precious\")", "/home/precious"},
      {"FOLDER(\"%PATH%/b/home/precious\")", "/home/precious"},
      {"FILE(\"%PATH%/h/precious/wert.txt\")", "/home/precious/wert.txt"},
      {"FOLDER(\"%PATH%/../victim\")", "/victim"},
      {"FILE(\"%PATH%/sub/../../outside.txt\")", "/outside.txt"},
      {"FOLDER('%PATH%/sub/../h/../victim/')", "/victim"},
      // Refused whether or not it is there.
      {"FILE('%PATH%/../gibt-es-nicht')", "/gibt-es-nicht"},
  };
  // The messages show resolved paths, so the expected text needs the resolved form of the base
  // folder, which may itself be reached through a link.
  const QString base = QFileInfo(Base()).canonicalFilePath();
  const QString program = QFileInfo(m_program).canonicalFilePath();
  for (const OutsideCase& c : cases) {
    const QString statement = QString::fromUtf8(c.statement);
    EXPECT_EQ(Run(QStringLiteral("REMOVE FILES {\n  ") + statement + QStringLiteral(";\n} END")), 1)
        << c.statement;
    // Takes the path out of the statement: from FOLDER("%PATH%/h/precious") the part after "(" is
    // kept, the ")" is cut off, then the two quotes, and %PATH% is filled in. A trailing "/"
    // stays, since the message shows the path as written.
    const QString written = statement.section(u'(', 1).chopped(1).mid(1).chopped(1).replace(
        QLatin1String("%PATH%"), m_program);
    EXPECT_EQ(Failures().toStdString(),
              QStringLiteral("Zeile 2: \"%1\" (aufgelöst \"%2\") nicht gelöscht: er liegt weder "
                             "im Ordner des installierten Programms \"%3\" noch in einem Ordner "
                             "des Skripts (%DESKTOP%, %STARTMENU%, %STARTMENUPRG%, %STARTUP%, "
                             "%WIN%, %SYS%)")
                  .arg(written, base + QLatin1String(c.target), program)
                  .toStdString())
        << c.statement;
  }
  EXPECT_EQ(ReadFile(Home() + QStringLiteral("/precious/wert.txt")), "w");
  EXPECT_EQ(ReadFile(Base() + QStringLiteral("/victim/v.txt")), "v");
  EXPECT_EQ(ReadFile(Base() + QStringLiteral("/outside.txt")), "o");
  EXPECT_TRUE(Exists(m_program + QStringLiteral("/sub/eigen.txt")));
  // The program folder itself is PROGRAMDIR's alone.
  EXPECT_EQ(Run("REMOVE FILES { FOLDER('%PATH%/sub/..'); FOLDER('%PATH%'); } END"), 2);
  // "sub/.." resolves to the program folder, so both statements name that folder and are refused
  // with the same reason.
  EXPECT_TRUE(Failures().contains(QStringLiteral("Ordner des installierten Programms selbst")))
      << Failures().toStdString();
  EXPECT_TRUE(Exists(m_program + QStringLiteral("/sub/eigen.txt")));
}

// A link that FILE or FOLDER names is removed as the link: the folder it
// names stays, wherever it is.
TEST_F(ScriptRunTest, NamedLinksGoAsLinks) {
  WriteFile(Base() + QStringLiteral("/fremd/inhalt.txt"), "i");
  // Two links to one folder, since the first is gone once FILE has removed it. FOLDER gets the
  // second with a trailing "/", which must not turn the link into its target.
  for (const char* name : {"/zum-ordner", "/zum-ordner-2"})
    ASSERT_EQ(::symlink((Base() + QStringLiteral("/fremd")).toUtf8().constData(),
                        (m_program + QLatin1String(name)).toUtf8()),
              0);
  // This link points nowhere. It still counts as an existing entry and has to be removed.
  ASSERT_EQ(::symlink("/gibt/es/nicht", (m_program + QStringLiteral("/haengt")).toUtf8()), 0);
  EXPECT_EQ(Run("REMOVE FILES { FILE('%PATH%/zum-ordner'); FOLDER('%PATH%/zum-ordner-2/'); "
                "FILE('%PATH%/haengt'); } END"),
            0)
      << Failures().toStdString();
  for (const char* name : {"/zum-ordner", "/zum-ordner-2", "/haengt"})
    EXPECT_FALSE(Exists(m_program + QLatin1String(name))) << name;
  // The content of the folder behind the two links proves that the deletion stopped at the links.
  EXPECT_EQ(ReadFile(Base() + QStringLiteral("/fremd/inhalt.txt")), "i");
}

// An uninstall script removes its desktop entry, its start-menu folder and
// its program folder; a link in the program folder goes as a link.
TEST_F(ScriptRunTest, RemovesItsOwnEntriesAndItsProgramFolder) {
  // Next to the script's own entries lie files of other programs in the same folders. They must
  // stay.
  WriteFile(Desktop() + QStringLiteral("/Mero.desktop"), "m");
  WriteFile(Desktop() + QStringLiteral("/andere.desktop"), "a");
  WriteFile(Applications() + QStringLiteral("/Vanto/Mero.desktop"), "m");
  WriteFile(Applications() + QStringLiteral("/andere.desktop"), "a");
  WriteFile(Autostart() + QStringLiteral("/mero.desktop"), "m");
  WriteFile(m_program + QStringLiteral("/mero"), "p");
  WriteFile(m_program + QStringLiteral("/daten/vorlage.txt"), "v");
  WriteFile(Home() + QStringLiteral("/precious/wert.txt"), "w");
  // Two links out of the program folder, one at its top and one deeper down. PROGRAMDIR deletes
  // the tree around them and must not enter the home folder or the desktop.
  ASSERT_EQ(::symlink(Home().toUtf8().constData(), (m_program + QStringLiteral("/h")).toUtf8()), 0);
  ASSERT_EQ(::symlink(Desktop().toUtf8().constData(),
                      (m_program + QStringLiteral("/daten/desk")).toUtf8()),
            0);
  EXPECT_EQ(Run("REMOVE FILES {\n"
                "  FILE('%DESKTOP%/Mero.desktop');\n"
                "  FOLDER(\"%STARTMENUPRG%/Vanto\");\n"
                "  FILE('%STARTUP%/mero.desktop');\n"
                "  PROGRAMDIR;\n"
                "} END"),
            0)
      << Failures().toStdString();
  EXPECT_FALSE(Exists(Desktop() + QStringLiteral("/Mero.desktop")));
  EXPECT_FALSE(Exists(Applications() + QStringLiteral("/Vanto")));
  EXPECT_FALSE(Exists(Autostart() + QStringLiteral("/mero.desktop")));
  EXPECT_FALSE(Exists(m_program));
  // The files of the others and the file behind the link to the home folder are untouched, by
  // content and not just by name.
  EXPECT_EQ(ReadFile(Desktop() + QStringLiteral("/andere.desktop")), "a");
  EXPECT_EQ(ReadFile(Applications() + QStringLiteral("/andere.desktop")), "a");
  EXPECT_EQ(ReadFile(Home() + QStringLiteral("/precious/wert.txt")), "w");
}

// The first field is the text of the user's folder settings, with %BASE% standing for the test's
// base folder; the second is the path that the script tries to delete.
struct DesktopCase {
  const char* user_dirs;
  const char* path;
};

// A script folder that is not below the home folder, or is the home
// folder itself, gives the script nothing to delete in it.
TEST_F(ScriptRunTest, ScriptFoldersOutsideTheHomeAreNoTargets) {
  WriteFile(Home() + QStringLiteral("/precious/wert.txt"), "w");
  WriteFile(Base() + QStringLiteral("/Schreibtisch/notiz.txt"), "n");
  // In the first case the desktop is the home folder itself, so accepting it would open the whole
  // home. In the second it lies beside the home folder.
  const DesktopCase cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", "%DESKTOP%/precious"},
      {"XDG_DESKTOP_DIR=\"%BASE%/Schreibtisch\"\n", "%DESKTOP%/notiz.txt"},
  };
  for (const DesktopCase& c : cases) {
    // Written before the run, because Execute reads the script folders when it starts.
    WriteFile(Home() + QStringLiteral("/.config/user-dirs.dirs"),
              QString::fromUtf8(c.user_dirs).replace(QLatin1String("%BASE%"), Base()).toUtf8());
    EXPECT_EQ(Run(QStringLiteral("REMOVE FILES { FOLDER('%1'); } END").arg(QLatin1String(c.path))),
              1)
        << c.path;
    EXPECT_TRUE(Failures().contains(QStringLiteral("nicht gelöscht"))) << Failures().toStdString();
  }
  EXPECT_TRUE(Exists(Home() + QStringLiteral("/precious/wert.txt")));
  EXPECT_TRUE(Exists(Base() + QStringLiteral("/Schreibtisch/notiz.txt")));
}

TEST_F(ScriptRunTest, ProgramFolderIsDeletedInsideTheInstalledFolderOnly) {
  WriteFile(m_program + QStringLiteral("/mero"), "p");
  WriteFile(m_program + QStringLiteral("/uninst.scr"), "END");
  // The run folder and the installed folder are the same here, so PROGRAMDIR removes the folder
  // together with the script file in it.
  EXPECT_EQ(Run("REMOVE FILES { PROGRAMDIR; } END 'weg'"), 0) << Failures().toStdString();
  EXPECT_FALSE(Exists(m_program));

  // A script run from elsewhere makes its own folder the program folder.
  const QString elsewhere = Base() + QStringLiteral("/woanders");
  WriteFile(elsewhere + QStringLiteral("/wichtig.txt"), "w");
  // The first run deleted the program folder; it is made again so that the installed folder exists
  // for the next one.
  QDir().mkpath(m_program);
  // From here on the script's folder and the installed folder differ, and the second decides what
  // may be deleted.
  m_run_folder = elsewhere + u'/';
  EXPECT_EQ(Run("REMOVE FILES { PROGRAMDIR; } END"), 1);
  EXPECT_TRUE(Failures().contains(QStringLiteral("nicht im Ordner des installierten Programms")))
      << Failures().toStdString();
  EXPECT_TRUE(Exists(elsewhere + QStringLiteral("/wichtig.txt")));

  // The home folder as the installed folder is still refused.
  m_installed = Home();
  // Both folders are now the home folder, so the place fits and the refusal has to come from the
  // protection.
  m_run_folder = Home() + u'/';
  WriteFile(Home() + QStringLiteral("/datei.txt"), "d");
  EXPECT_EQ(Run("REMOVE FILES { PROGRAMDIR; } END"), 1);
  EXPECT_TRUE(Exists(Home() + QStringLiteral("/datei.txt")));

  // Without a known installed folder nothing is deleted.
  m_installed = QString();
  // The installed folder is set but empty, which is not the same as unset: the default would be
  // the program folder.
  m_run_folder = elsewhere + u'/';
  EXPECT_EQ(Run("REMOVE FILES { PROGRAMDIR; } END"), 1);
  EXPECT_TRUE(Exists(elsewhere + QStringLiteral("/wichtig.txt")));
}

// --- links, programs, questions ------------------------------------------------------

TEST_F(ScriptRunTest, LinksCreateTheirFolders) {
  // The folder Vanto does not exist yet; creating the link has to make it.
  EXPECT_EQ(Run("LINK('%PATH%/mero', '', '%PATH%', 'Mero', '') : "
                "\"%STARTMENUPRG%/Vanto/Mero.desktop\";\nEND"),
            0)
      << Failures().toStdString();
  const QByteArray text = ReadFile(Applications() + QStringLiteral("/Vanto/Mero.desktop"));
  EXPECT_TRUE(text.contains("Exec=" + m_program.toUtf8() + "/mero\n")) << text.toStdString();
  // A link path without "." is taken as a folder: the link cannot be written.
  EXPECT_EQ(Run("LINK('/bin/true', '', '', 'x', '') : '%DESKTOP%/Ordner/Ohne';\nEND"), 1);
  // The whole path counts, so this check relies on a base folder without "." in its path. With
  // one, just the parent folder would be made and the link could be written.
  EXPECT_TRUE(QFileInfo(Desktop() + QStringLiteral("/Ordner/Ohne")).isDir());
}

TEST_F(ScriptRunTest, StartAndWaitRunsTheProgramWithItsArgumentsAndFolder) {
  const QString work = Base() + QStringLiteral("/arbeit");
  QDir().mkpath(work);
  // The arguments are never seen by a shell, except where the script
  // itself starts one.
  EXPECT_EQ(
      Run(QStringLiteral(
              "STARTANDWAIT '/bin/sh -c \"printf %s \\\"$0\\\" > aus.txt\" \"a b;c\"', '%1';\nEND")
              .arg(work)),
      0)
      << Failures().toStdString();
  // sh puts the first argument after its command text into $0, so "a b;c" arrives as one word with
  // its blank and ";" intact. The relative file name shows that the working folder was set, and
  // the file can be read at once because the run waited.
  EXPECT_EQ(ReadFile(work + QStringLiteral("/aus.txt")), QByteArray("a b;c"));
}

TEST_F(ScriptRunTest, StartFailuresAreCounted) {
  const QString work = Base() + QStringLiteral("/arbeit");
  QDir().mkpath(work);
  EXPECT_EQ(Run(QStringLiteral("START '%1/gibt-es-nicht', '';\n"
                               "STARTANDWAIT '/bin/true', '%1/fehlt';\n"
                               "START 'sh -c \"touch start.txt\"', '%1';\n"
                               "START '', '';\n"
                               "END 'Ende'")
                    .arg(work)),
            3);
  EXPECT_EQ(m_failures.size(), 3);
  EXPECT_TRUE(m_failures[0].startsWith(QStringLiteral("Zeile 1: Programm")))
      << Failures().toStdString();
  EXPECT_TRUE(m_failures[1].startsWith(QStringLiteral("Zeile 2: "))) << Failures().toStdString();
  EXPECT_TRUE(m_failures[2].startsWith(QStringLiteral("Zeile 4: "))) << Failures().toStdString();
  // The closing message comes first, then the report of the failures.
  ASSERT_EQ(Log().size(), 2);
  EXPECT_EQ(Log()[0], QStringLiteral("message: Ende"));
  EXPECT_TRUE(Log()[1].startsWith(
      QStringLiteral("message: 3 Anweisungen des Skripts sind fehlgeschlagen:\nZeile 1")));
  // START does not wait; the program found in PATH runs meanwhile.
  for (int i = 0; i < 100 && !Exists(work + QStringLiteral("/start.txt")); ++i) QThread::msleep(50);
  // The loop above waits for at most 100 times 50 ms, that is 5 seconds, and ends as soon as the
  // file is there.
  EXPECT_TRUE(Exists(work + QStringLiteral("/start.txt")));
}

// One answer letter for a question, the questions expected in their order, and the names of the
// link files that must exist afterwards.
struct QuestionCase {
  const char* answers;
  QStringList questions;
  QStringList made;
};

TEST_F(ScriptRunTest, QuestionsNest) {
  // The link files show which statements ran: one in the inner question, one in the outer question
  // after it, and one after both.
  const QString script =
      "IF 'Außen?' {\n"
      "  IF 'Innen?' { LINK('/bin/true', '', '', 'i', '') : '" +
      Base() +
      "/innen.desktop'; }\n"
      "  LINK('/bin/true', '', '', 'a', '') : '" +
      Base() +
      "/aussen.desktop';\n"
      "}\n"
      "LINK('/bin/true', '', '', 'd', '') : '" +
      Base() +
      "/danach.desktop';\n"
      "END";
  const QuestionCase cases[] = {
      {"jj", {"Außen?", "Innen?"}, {"innen", "aussen", "danach"}},
      {"jn", {"Außen?", "Innen?"}, {"aussen", "danach"}},
      // The inner question is asked only after Yes to the outer one.
      {"nj", {"Außen?"}, {"danach"}},
  };
  for (const QuestionCase& c : cases) {
    EXPECT_EQ(Run(script, QString::fromUtf8(c.answers)), 0);
    QStringList asked;
    // Log lines have the form "question: Außen?", so the second word is the question. This works
    // because the questions here are single words.
    for (const QString& line : Log()) asked << line.section(u' ', 1, 1);
    EXPECT_EQ(asked, c.questions) << c.answers;
    for (const char* name : {"innen", "aussen", "danach"}) {
      const QString file = Base() + u'/' + QLatin1String(name) + QStringLiteral(".desktop");
      // Compares in both directions: a file that should not have been made fails the test just
      // like a missing one.
      EXPECT_EQ(Exists(file), c.made.contains(QLatin1String(name))) << c.answers << name;
      // Removed so that a file from this case does not count for the next one.
      QFile::remove(file);
    }
  }
}

}  // namespace
}  // namespace uninst
