/*
 * Checks the entry text as a pure string and the writer against real files. The parameterized test
 * looks at the Exec line alone, where target and arguments meet the quoting rules. The next test
 * compares a whole entry, so it also fixes the order of the keys, and the last one saves below the
 * fixture's Base() folder.
 */
#include "uninstall/shell_link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "uninstall/uninstall_test_support.h"

namespace uninst {
namespace {

// Arguments are Windows command lines inside C++ literals, so two levels of escapes apply before
// the splitter's result is quoted anew for the entry.
struct ExecCase {
  const char* target;
  const char* arguments;
  const char* exec;  // the line as it stands in the file
};

class DesktopEntryExecTest : public ::testing::TestWithParam<ExecCase> {};

// Exec follows the entry's quoting rules: reserved characters are quoted,
// '"', '`', '$' and '\' escaped inside quotes, '%' doubled, and then the
// string escapes of the file double every backslash.
TEST_P(DesktopEntryExecTest, QuotesTargetAndArguments) {
  const ExecCase& c = GetParam();
  CShellLinkInfo info;
  info.m_strTarget = QString::fromUtf8(c.target);
  info.m_strArguments = QString::fromUtf8(c.arguments);
  info.m_strDescription = QStringLiteral("Mero");
  const QString text = DesktopEntryText(info, QStringLiteral("/x/Mero.desktop"));
  // The line break on each side ties the match to the complete line; surplus text after the
  // expected arguments would fail.
  EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + QString::fromUtf8(c.exec) + u'\n'))
      << text.toStdString();
}

// In the third case "50%" needs no quotes and only doubles its percent sign, while "$HOME" is
// quoted, gets one backslash, and that backslash is doubled for the file.
INSTANTIATE_TEST_SUITE_P(
    Links, DesktopEntryExecTest,
    ::testing::Values(
        ExecCase{"/opt/mero/mero", "", "/opt/mero/mero"},
        ExecCase{"/opt/vanto mero/mero", "-p \"a b\" c", "\"/opt/vanto mero/mero\" -p \"a b\" c"},
        ExecCase{"/opt/mero/mero", "50% $HOME", "/opt/mero/mero 50%% \"\\\\$HOME\""},
        ExecCase{"/opt/mero/mero", "\"say \\\"hi\\\"\"", "/opt/mero/mero \"say \\\\\"hi\\\\\"\""},
        // Windows form of the target is mapped.
        ExecCase{"C:\\Programme\\Mero\\mero", "", "/Programme/Mero/mero"}),
    [](const ::testing::TestParamInfo<ExecCase>& info) {
      // Test names may hold only letters, digits and underscores, so the index serves instead of
      // the paths. It counts from 0.
      return "Case" + std::to_string(info.index);
    });

TEST(DesktopEntryTest, HoldsNameFolderAndIcon) {
  CShellLinkInfo info;
  info.m_strTarget = QStringLiteral("/opt/mero/mero");
  info.m_strWorkingFolder = QStringLiteral("/opt/mero");
  info.m_strDescription = QStringLiteral("Mero Dokumente\nZeile");
  info.m_strIconFile = QStringLiteral("/opt/mero/mero.png");
  // The line break in the description must come out as a backslash and an "n"; a real one would
  // end the Name line and leave "Zeile" as a line of its own.
  EXPECT_EQ(DesktopEntryText(info, QStringLiteral("/x/a.desktop")),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Mero Dokumente\\nZeile\n"
                           "Comment=Mero Dokumente\\nZeile\nExec=/opt/mero/mero\nPath=/opt/mero\n"
                           "Icon=/opt/mero/mero.png\nTerminal=false\n"));
  // Without a description the link's file name is the entry's name.
  info.m_strDescription.clear();
  EXPECT_TRUE(DesktopEntryText(info, QStringLiteral("/x/Vanto Mero.desktop"))
                  .contains(u"\nName=Vanto Mero\n"));
}

class ShellLinkWriterTest : public test::HomeTest {};

TEST_F(ShellLinkWriterTest, SavesAnExecutableEntryAndReportsFailures) {
  CShellLinkInfo info;
  info.m_strTarget = QStringLiteral("/bin/true");
  CShellLinkWriter writer;
  ASSERT_TRUE(writer.SetInfo(info));
  const QString path = Base() + QStringLiteral("/t.desktop");
  ASSERT_TRUE(writer.Save(path));
  struct stat st;
  ASSERT_EQ(::stat(path.toUtf8().constData(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  EXPECT_TRUE(ReadFile(path).startsWith("[Desktop Entry]\n"));
  // The writer still holds the info from SetInfo, so only the path differs. This test creates no
  // "fehlt" folder, and the write has nowhere to go.
  EXPECT_FALSE(writer.Save(Base() + QStringLiteral("/fehlt/t.desktop")));
  EXPECT_FALSE(writer.GetError().isEmpty());
}

}  // namespace
}  // namespace uninst
