/*
 * Drives the dialogs through their controls and commands and checks what reaches the engine's
 * settings. The memory rules are tested as plain functions first; the dialog tests then use a
 * fixed memory size, so their numbers do not depend on the machine. Message boxes are answered by
 * a scripted prompt that also records their text. The last tests cover the folder message and the
 * abort flag.
 */
#include "rasterctl/standalone/defaults_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>
#include <memory>

#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/standalone/standalone_test_support.h"

namespace defaults_dialogs_test {

TEST(DefaultsDialogMemoryTest, TheLimitFollowsTheInstalledMemory) {
  // Each row gives the memory, the stored limit, the expected maximum and the limit after the
  // rule. 63 is raised to 64 and 1023 is rounded up to 1024, and -1 then takes half. The last row
  // is capped at 0x7FFFFFFE, whose half is 0x3FFFFFFF.
  const struct {
    uint64_t physical;
    int32_t stored, maximum, result;
  } cases[] = {
      {2048, -1, 2048, 1024},
      {63, -1, 64, 32},
      {0, -1, 64, 32},
      {1023, -1, 1024, 512},
      {2048, 4096, 2048, 2048},
      {2048, 128, 2048, 128},
      {uint64_t{1} << 40, -1, 0x7FFFFFFE, 0x3FFFFFFF},
  };
  for (const auto& c : cases) {
    TRasterSettings s;
    s.MaxColorMB = c.stored;
    const int32_t maximum = MemoryLimitMaximum(c.physical);
    EXPECT_EQ(maximum, c.maximum) << c.physical;
    ApplyMemoryLimit(s, maximum);
    EXPECT_EQ(s.MaxColorMB, c.result) << c.physical << " " << c.stored;
  }
  // The real machine's value varies, so the test just asks that it could be read.
  EXPECT_GT(PhysicalMemoryMB(), 0u);
}

class DefaultsDialogTest : public standalone_test::StandaloneTest {
 protected:
  void SetUp() override {
    StandaloneTest::SetUp();
    // The settings are reset before the dialog is made, because its constructor already adjusts
    // the memory limit in them. The 2048 passed below stands in place of the installed memory.
    engine_.RasterSettings = TRasterSettings();
    TDefaultsDialogHooks hooks;
    hooks.ShowVectorizeOptions = [this] { calls.push_back("vectorize"); };
    hooks.ShowFilterParameters = [this] { calls.push_back("filter"); };
    dialog = std::make_unique<TDlg_Vorgaben>(engine_, hooks, nullptr, 2048);
    dialog->ShowModeless();
  }
  // The dialog refers to engine_ and its hooks write to calls. As calls is declared after dialog
  // it would be destroyed first, so the dialog is ended here while both still exist.
  void TearDown() override { dialog.reset(); }
  void Set(int id, const char* text) { dialog->SetDlgItemText(id, QString::fromUtf8(text)); }

  std::unique_ptr<TDlg_Vorgaben> dialog;
  std::vector<std::string> calls;
};

TEST_F(DefaultsDialogTest, ShowsTheOptionsAndStoresThemWithOK) {
  EXPECT_EQ(dialog->MemoryMaximum(), 2048);
  // Half of the maximum of 2048, set by the constructor and not by OK.
  EXPECT_EQ(engine_.RasterSettings.MaxColorMB, 1024);
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_Vorgaben::IDC_MEMORY), QStringLiteral("1024"));
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_Vorgaben::IDC_LZW), QStringLiteral("16"));
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_Vorgaben::IDC_DXF), QStringLiteral("4"));
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_Vorgaben::IDC_JPEG_VALUE), QStringLiteral("75%"));
  EXPECT_EQ(dialog->IsDlgButtonChecked(TDlg_Vorgaben::IDC_EXPORT_IS_IMPORT), 1);
  EXPECT_EQ(dialog->IsDlgButtonChecked(TDlg_Vorgaben::IDC_PDF_IMPORT), 1);
  EXPECT_EQ(dialog->IsDlgButtonChecked(TDlg_Vorgaben::IDC_PDF_JPEG), 1);
  EXPECT_EQ(dialog->IsDlgButtonChecked(TDlg_Vorgaben::IDC_PACKBITS), 0);
  // The box is not visible, yet FormShow and OnOK still carry its option.
  EXPECT_FALSE(dialog->GetDlgItem(TDlg_Vorgaben::IDC_DXF_POLYLINES)->isVisible());
  ui::test::GrabToPng(dialog.get(), QStringLiteral("raster_defaults_dialog"));

  // The three numbers lie within their ranges, 13 being the highest allowed number of decimals.
  Set(TDlg_Vorgaben::IDC_MEMORY, "300");
  Set(TDlg_Vorgaben::IDC_LZW, "8");
  Set(TDlg_Vorgaben::IDC_DXF, "13");
  dialog->CheckDlgButton(TDlg_Vorgaben::IDC_PDF_IMPORT, 0);
  dialog->CheckDlgButton(TDlg_Vorgaben::IDC_PACKBITS, 1);
  // The track bar at 0 shows and stores 1.
  dialog->TrackBarJPEG()->setValue(0);
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_Vorgaben::IDC_JPEG_VALUE), QStringLiteral("1%"));
  dialog->SendCommand(ui::IDOK);
  EXPECT_FALSE(dialog->isVisible());
  const TRasterSettings& s = engine_.RasterSettings;
  EXPECT_EQ(s.MaxColorMB, 300);
  EXPECT_EQ(s.LzwRowsPerStrip, 8);
  EXPECT_EQ(s.DxfDecimals, 13);
  // The stored quality matches the label: position 0 is raised to 1 in both places.
  EXPECT_EQ(s.JpegQuality, 1);
  EXPECT_FALSE(s.PdfFirstImageOnly);
  EXPECT_TRUE(s.Pack8BitRows);
}

TEST_F(DefaultsDialogTest, ValuesOutOfRangeKeepTheDialogOpen) {
  // Each row spoils one field, so the message must come from that field. The range rows lie just
  // or far outside the limits, and "x" is not a number at all.
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {TDlg_Vorgaben::IDC_LZW, "40",
       "\"Zeilen pro Streifen bei LZW-Komprimierung:\" muss eine Integer zwischen 1 und 32 sein."},
      {TDlg_Vorgaben::IDC_LZW, "0",
       "\"Zeilen pro Streifen bei LZW-Komprimierung:\" muss eine Integer zwischen 1 und 32 sein."},
      {TDlg_Vorgaben::IDC_DXF, "14",
       "\"Anzahl Dezimalstellen:\" muss eine Integer zwischen 0 und 13 sein."},
      {TDlg_Vorgaben::IDC_MEMORY, "4096", "zwischen 0 und 2048 sein."},
      {TDlg_Vorgaben::IDC_DXF, "x", "'x' ist kein gültiger Integerwert"},
  };
  for (const auto& c : cases) {
    // Puts valid values back into all fields, so that the bad entry of the row before does not
    // fail first.
    dialog->FormShow();
    // A new prompt for each row keeps the count of messages at one.
    ui::CScriptedPrompt prompt;
    prompt.AnswerMessage(ui::IDOK);
    Set(c.id, c.text);
    // Even with the engine's messages quiet, as in the control.
    engine_.SilentMessages = true;
    dialog->SendCommand(ui::IDOK);
    EXPECT_TRUE(dialog->isVisible()) << c.text;
    ASSERT_EQ(prompt.MessageTexts().size(), 1) << c.text;
    EXPECT_TRUE(prompt.MessageTexts()[0].contains(QString::fromUtf8(c.message)))
        << prompt.MessageTexts()[0].toStdString();
    // Nothing is stored when a check fails, not even the fields that were valid.
    EXPECT_EQ(engine_.RasterSettings.LzwRowsPerStrip, 16);
    EXPECT_EQ(engine_.RasterSettings.DxfDecimals, 4);
    EXPECT_EQ(engine_.RasterSettings.MaxColorMB, 1024);
  }
}

TEST_F(DefaultsDialogTest, CancelLeavesEveryOptionAsItWas) {
  // Comparing the serialised settings covers more than the options changed below. The bytes are
  // taken after the constructor has adjusted the memory limit, so that change does not count as a
  // difference.
  const std::vector<uint8_t> before = SettingsToBytes(engine_.RasterSettings);
  Set(TDlg_Vorgaben::IDC_LZW, "5");
  dialog->CheckDlgButton(TDlg_Vorgaben::IDC_EXPORT_IS_IMPORT, 0);
  dialog->CheckDlgButton(TDlg_Vorgaben::IDC_PDF_JPEG, 0);
  dialog->TrackBarJPEG()->setValue(30);
  dialog->SendCommand(ui::IDCANCEL);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(SettingsToBytes(engine_.RasterSettings), before);
}

TEST_F(DefaultsDialogTest, TheButtonsOpenTheVectorizingAndFilterOptions) {
  dialog->SendCommand(TDlg_Vorgaben::IDC_VECTORIZE);
  dialog->SendCommand(TDlg_Vorgaben::IDC_FILTER);
  // One entry for each command, in the order sent, shows that each button reaches its own hook.
  EXPECT_EQ(calls, (std::vector<std::string>{"vectorize", "filter"}));
  EXPECT_TRUE(dialog->isVisible());
}

class InfoAndAbortTest : public standalone_test::StandaloneTest {};

TEST_F(InfoAndAbortTest, TheFoldersMessageNamesTheThreeFolders) {
  StartRasterConfiguration(engine_);
  TDlg_Info info(engine_);
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDOK);
  info.SendCommand(TDlg_Info::IDC_DIR);
  ASSERT_EQ(prompt.MessageTexts().size(), 1);
  // The folder blocks are separated by an empty line, so splitting there must give exactly three
  // parts.
  const QStringList blocks = prompt.MessageTexts()[0].split(QStringLiteral("\r\n\r\n"));
  ASSERT_EQ(blocks.size(), 3);
  EXPECT_TRUE(blocks[0].startsWith(QStringLiteral("Programmordner:\r\n")));
  EXPECT_TRUE(blocks[1].startsWith(QStringLiteral("Anwendungsdaten:\r\n")));
  EXPECT_TRUE(blocks[2].startsWith(QStringLiteral("Temporäre Daten:\r\n")));
  // The temporary folder in its long form: an existing absolute folder.
  const QString temp = blocks[2].mid(QStringLiteral("Temporäre Daten:\r\n").size());
  EXPECT_TRUE(temp.startsWith(QLatin1Char('/')));
  char* resolved = realpath(temp.toStdString().c_str(), nullptr);
  // Stops the test here for a folder that does not exist, before the null pointer is turned into a
  // string.
  ASSERT_NE(resolved, nullptr);
  // realpath gives no trailing "/", while the message keeps the one of the temporary folder, so it
  // is added for the comparison.
  EXPECT_EQ(QString::fromUtf8(resolved) + QLatin1Char('/'), temp);
  free(resolved);
  EXPECT_EQ(info.GetDlgItemText(TDlg_Info::IDC_NAME), QStringLiteral("QK Palmet"));
  EXPECT_TRUE(info.GetDlgItemText(TDlg_Info::IDC_VERSION).startsWith(QStringLiteral("Version ")));
}

TEST_F(InfoAndAbortTest, TheCancelButtonSetsTheAbortFlagUnlessItIsDisabled) {
  TDlg_Abort abort;
  abort.Start("Export Raster");
  EXPECT_FALSE(abort.AbortRequested());
  EXPECT_EQ(abort.Text(), QStringLiteral("Export Raster"));
  abort.SetCancelEnabled(false);
  // While the button is disabled even a direct call leaves the flag alone.
  abort.CancelButtonClick();
  EXPECT_FALSE(abort.AbortRequested());
  abort.SetCancelEnabled(true);
  // The window is shown before the command so that closing it can be checked as well as the flag.
  abort.ShowModeless();
  abort.SendCommand(ui::IDCANCEL);
  EXPECT_TRUE(abort.AbortRequested());
  EXPECT_FALSE(abort.isVisible());
  // Showing it again clears the flag.
  abort.ShowModeless();
  EXPECT_FALSE(abort.AbortRequested());
}

}  // namespace defaults_dialogs_test
