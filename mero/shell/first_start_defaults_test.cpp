#include "mero/shell/first_start_defaults.h"

#include "mero/services/path_utils.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/mero_app.h"
#include "mero/shell/shell_test_support.h"
#include "platform/registry/profile.h"
#include "platform/win/shell_folders.h"

#include <QString>

namespace {

class FirstStartDefaultsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetRegistryKey(CMeroApp::kRegistryKey);
    SetProfileApplication(CMeroApp::kProfileName);
  }
  void TearDown() override {
    SetRegistryKey(nullptr);
    SetProfileApplication(nullptr);
    ShellTest::TearDown();
  }
  QString Text(const char* section, const char* entry) const {
    return QString::fromStdString(GetProfileString(section, entry, "<absent>"));
  }
};

TEST_F(FirstStartDefaultsTest, AnEmptyStoreGetsTheStartingConfiguration) {
  EXPECT_GT(WriteProfileDefaults(ProgramFolder()), 100);
  struct IntCase {
    const char* section;
    const char* entry;
    int value;
  };
  const IntCase ints[] = {
      {"MainFrame", "ProjektTreeSizeX", 260},
      {"MainFrame", "showCmd", 3},
      {"MainFrame", "rcNormalPositionRight", 1684},
      {"Settings", "ApplicationLook", static_cast<int>(ID_LAYOUT_SCHWARZES_DESIGN)},
      {"Settings", "X", 80},
      {"COptions", "Port", 55},
      {"COptions", "Spalte_2", 2},
      {"COptions", "Graustufen_TIF_Kompression", 2},
      {"Settings\\BCGControlBarVersion", "Minor", 30},
      {"Settings\\BCGPControlBar-1500", "ID", 150},
      {"Settings\\BCGPControlBar-59392", "RecentRowIndex", 1},
      {"Settings\\BCGPBaseControlBar-1152", "IsVisible", 0},
      {"BarState-Bar3", "BarID", 1138},
      {"BarState-Summary", "Bars", 16},
  };
  for (const IntCase& c : ints) {
    EXPECT_EQ(GetProfileInt(c.section, c.entry, -99), c.value) << c.section << "/" << c.entry;
  }
  EXPECT_EQ(Text("COptions", "Wahrung"), QStringLiteral("Euro"));
  EXPECT_EQ(Text("COptions", "Verzeichnis_Grafiken"), ProgramFolder() + QStringLiteral("Grafiken"));
  // What ships with the program lies in its folder; what the user keeps
  // (scripts among it) in the user's data folder.
  const QString program = GetProgramFolderPath();
  EXPECT_EQ(Text("COptions", "Scriptverzeichnis"),
            QString::fromStdString(GetShellFolder("AppData")) + QStringLiteral("/mero/Script"));
  EXPECT_EQ(Text("COptions", "Hilfedatei"), program + QStringLiteral("mero.chm"));
  EXPECT_EQ(Text("Settings\\BCGToolBar-1500", "Name"), QStringLiteral("Menüleiste"));
  EXPECT_EQ(Text("Settings\\BCGToolBar-59392", "Name"), QStringLiteral("Standard"));
  // Temporary files go to the user's own temporary folder, never to the
  // program folder, which is not writable for the user.
  EXPECT_FALSE(Text("COptions", "Pfad_fur_temporare_Dateien").startsWith(program));

  std::vector<BYTE> rect;
  ASSERT_TRUE(GetProfileBinary("Settings\\WindowPlacement", "MainWindowRect", &rect));
  const std::vector<BYTE> expected = {21, 0, 0, 0, 40, 0, 0, 0, 0x51, 4, 0, 0, 0x22, 3, 0, 0};
  EXPECT_EQ(rect, expected);
}

TEST_F(FirstStartDefaultsTest, OwnValuesSurviveAndMarkersAreReplaced) {
  WriteProfileString("COptions", "Scriptverzeichnis", "/home/someone/scripts");
  WriteProfileInt("MainFrame", "ProjektTreeSizeX", 222);
  WriteProfileInt("Settings", "ApplicationLook", -99);
  WriteProfileString("COptions", "Wahrung", "-99");
  WriteProfileDefaults(ProgramFolder());
  EXPECT_EQ(Text("COptions", "Scriptverzeichnis"), QStringLiteral("/home/someone/scripts"));
  EXPECT_EQ(GetProfileInt("MainFrame", "ProjektTreeSizeX", -1), 222);
  EXPECT_EQ(GetProfileInt("Settings", "ApplicationLook", -1), CMainFrame::kLookDark);
  EXPECT_EQ(Text("COptions", "Wahrung"), QStringLiteral("Euro"));
  // A second run writes only the "Visible" of the nine pane-size sections
  // and of the summary, which have no "BarID".
  EXPECT_EQ(WriteProfileDefaults(ProgramFolder()), 10);
}

TEST_F(FirstStartDefaultsTest, StoredBarVisibilityFollowsItsBarId) {
  WriteProfileDefaults(ProgramFolder());
  // Sections with a "BarID" keep their "Visible"; the pane size sections
  // and the summary have none, so theirs is written afresh every start.
  WriteProfileInt("BarState-Bar3", "Visible", 1);
  WriteProfileInt("BarState-SCBar-739", "Visible", 1);
  WriteProfileDefaults(ProgramFolder());
  EXPECT_EQ(GetProfileInt("BarState-Bar3", "Visible", -1), 1);
  EXPECT_EQ(GetProfileInt("BarState-SCBar-739", "Visible", -1), 0);
}

}  // namespace
