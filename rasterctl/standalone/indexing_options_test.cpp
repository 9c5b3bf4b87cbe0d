// The indexing options: the values shown and stored, the lot size that
// keeps the dialog open, Cancel, and the catalogue of a folder's index
// files (without the catalogue itself).
#include "rasterctl/standalone/indexing_options.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <memory>

#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/standalone/standalone_test_support.h"

namespace indexing_options_test {

namespace fs = std::filesystem;

// The dialog runs without an indexing form, so the tests see the effect on the settings alone.
class IndexingOptionsTest : public standalone_test::StandaloneTest {
 protected:
  void SetUp() override {
    StandaloneTest::SetUp();
    // Fresh settings give each test the defaults 40, 2 and 300, and they are set before the dialog
    // is shown because showing it fills the fields.
    engine_.RasterSettings = TRasterSettings();
    engine_.RasterSettings.IndexTargetFolder = dir + "/Projekt1/";
    engine_.RasterSettings.IndexTemplateFile = dir + "/zevind_d.txt";
    fs::create_directories(dir + "/Projekt1");
    dialog = std::make_unique<TDlg_IndexOpt>(engine_, nullptr);
    dialog->ShowModeless();
  }
  void TearDown() override {
    // The dialog holds a reference to the engine and goes before the base fixture is torn down.
    dialog.reset();
    StandaloneTest::TearDown();
  }
  void Set(int id, const char* text) { dialog->SetDlgItemText(id, QString::fromUtf8(text)); }
  ui::CScriptedPrompt prompt;
  std::unique_ptr<TDlg_IndexOpt> dialog;
};

// The first two checks prove that showing the dialog filled the fields; the reference s then sees
// what each OnOK stores.
TEST_F(IndexingOptionsTest, OKStoresTheValues) {
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_IndexOpt::IDC_LOT), QStringLiteral("40"));
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_IndexOpt::IDC_VERSION), QStringLiteral("2"));
  Set(TDlg_IndexOpt::IDC_LOT, "25");
  Set(TDlg_IndexOpt::IDC_DPI, "200");
  Set(TDlg_IndexOpt::IDC_VERSION, "1");
  Set(TDlg_IndexOpt::IDC_TARGET, "/daten/index");
  dialog->OnOK();
  const TRasterSettings& s = engine_.RasterSettings;
  EXPECT_EQ(s.IndexBatchSize, 25);
  EXPECT_EQ(s.IndexDpi, 200);
  EXPECT_EQ(s.IndexVersion, 1);
  EXPECT_EQ(s.IndexTargetFolder, "/daten/index/");
  // An empty target keeps the stored one.
  dialog->ShowModeless();
  // The dialog ended with the first OK and was shown again, so the other fields hold the stored
  // values and the empty target is the one change.
  Set(TDlg_IndexOpt::IDC_TARGET, "");
  dialog->OnOK();
  EXPECT_EQ(s.IndexTargetFolder, "/daten/index/");
}

TEST_F(IndexingOptionsTest, ALotSizeOutsideItsRangeKeepsTheDialogOpen) {
  // One value below 1, one above 32767 and one that is no number.
  for (const char* lot : {"0", "40000", "viele"}) {
    Set(TDlg_IndexOpt::IDC_LOT, lot);
    dialog->OnOK();
    EXPECT_TRUE(dialog->isVisible()) << lot;
    // The label is looked for in the messages of the two numbers outside the range, not in that of
    // the text.
    if (std::string(lot) != "viele") {
      EXPECT_NE(engine_.LastMessageText.find("Losgrösse:"), std::string::npos) << lot;
    }
    EXPECT_EQ(engine_.RasterSettings.IndexBatchSize, 40);
  }
  Set(TDlg_IndexOpt::IDC_DPI, "150");
  // The edited 150 stays in the field and is dropped: the setting keeps 300.
  dialog->OnCancel();
  EXPECT_EQ(engine_.RasterSettings.IndexDpi, 300);
}

TEST_F(IndexingOptionsTest, TheCatalogueMergesTheFolderWithoutItself) {
  const std::string folder = dir + "/Projekt1";
  auto put = [&](const char* name, const std::string& text) {
    ASSERT_TRUE(test_support::WriteBinaryFile(folder + "/" + name, text.data(), text.size()));
  };
  // The files are put in reverse order and with mixed case, so the result shows both the sorting
  // and the match of ".txt" with ".TXT". The first one also has an empty line and no closing line
  // end.
  put("b.tif-c.tif.TXT", "b\tB\r\n\r\nc\tC");
  put("a.tif-a.tif.txt", "a\tA\r\n");
  put("notiz.doc", "nein");
  // The old catalogue fits the extension; its "alt" missing from the result proves that the output
  // was left out of its own sources.
  put("Index_Projekt1.TXT", "alt\r\n");
  prompt.AnswerFile(QString::fromStdString(folder + "/Index_Projekt1.TXT"));
  dialog->BCatTXTClick();
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(prompt.Questions()[0].initialPath.toStdString(), folder + "/Index_Projekt1.TXT");
  EXPECT_EQ(prompt.Questions()[0].filter, QStringLiteral("Textdateien|*.TXT"));
  EXPECT_EQ(test_support::ReadText(folder + "/Index_Projekt1.TXT"), "a\tA\r\nb\tB\r\nc\tC\r\n");
  // The missing folder gives an empty list, and the output cannot be written because it would lie
  // in that same folder.
  EXPECT_EQ(MergeIndexFiles(folder + "/fehlt", ".txt", folder + "/fehlt/x.txt"),
            kRasterWriteProtected);
  ui::test::GrabToPng(dialog.get(), QStringLiteral("indexing_options"));
}

}  // namespace indexing_options_test
