/*
 * Drives the units dialog through its fields and buttons and reads the results back from a fake
 * editor's georeference, its raster and the engine's settings. The fixture shows the dialog, a
 * test writes field texts, and OK, "Take" or a direct call of an Apply method carries them over; a
 * few controls act at once and have tests of their own. Message boxes and file choices are
 * answered by a scripted prompt, whose answers must be queued before the command that asks.
 */
#include "rasterctl/vector_dialogs/units_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include "platform/ui/application.h"
#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"
#include "platform/win/process.h"
#include "platform/win/safe_file.h"
#include "rasterctl/vector_dialogs/vector_dialogs_test_support.h"

namespace {

using dialogs_test::DialogTest;
using dialogs_test::TFakeEditor;

// Each test gets a new editor and a new dialog, so values applied in one test do not reach the
// dialog of the next.
class UnitsDialogTest : public DialogTest {
 protected:
  // The lookup captures the fixture itself, so the dialog must not outlive it. The file name is
  // set before the dialog is made because captions and the proposed ".grf" name are checked
  // against "plan.tif".
  UnitsDialogTest() : editor(engine, 400, 300, 400) {
    ui::EnsureGuiApplication();
    editor.raster->SetFileName(File("plan.tif"));
    dialog = std::make_unique<TDlg_Mass>(engine, [this] { return &editor; });
  }
  // The opener program is set by a free function and not on the dialog. Setting it here covers
  // tests that an ASSERT ends before their own call.
  ~UnitsDialogTest() override {
    dialog.reset();
    SetShellOpenProgram("");
  }

  // Can be called again after the dialog was closed. The validation test depends on the fields
  // being refilled here: each case expects one message, so the bad text of the case before must be
  // gone.
  void Show(int page = 1) {
    dialog->ShowPage(page);
    dialog->ShowModeless();
    dialog->FormShow();
  }
  // Changes the text of the field; the tests then apply it by a command or an Apply call.
  void Set(int id, const char* text) { dialog->SetDlgItemText(id, QString::fromUtf8(text)); }
  std::string Text(int id) { return dialog->GetDlgItemText(id).toStdString(); }
  void SetUnit(int index) {
    dialog->GetDlgItemAs<QComboBox>(TDlg_Mass::IDC_UNIT)->setCurrentIndex(index);
  }

  // Declared before the dialog, so it is destroyed after it: the dialog's lookup returns a pointer
  // to this member.
  TFakeEditor editor;
  std::unique_ptr<TDlg_Mass> dialog;
};

TEST_F(UnitsDialogTest, ScaleUnitAndResolutionGiveTheUnitsPerPixel) {
  Show();
  EXPECT_EQ(Text(TDlg_Mass::IDC_M1), "1");
  EXPECT_EQ(Text(TDlg_Mass::IDC_DPI), "400");
  // The editor's shortcuts are off while the dialog is open and back on once OK has closed it, as
  // checked below.
  EXPECT_FALSE(editor.shortcuts);
  SetUnit(0);
  Set(TDlg_Mass::IDC_M1, "1");
  Set(TDlg_Mass::IDC_M2, "500");
  Set(TDlg_Mass::IDC_DPI, "300");
  dialog->SendCommand(ui::IDOK);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(editor.raster->GetDpi(), 300);
  // At 300 dpi a pixel is 25.4 / 300 = 0.0847 mm on paper, and at 1:500 that is 42.333 mm in the
  // drawing. The 500.0 matters: 500 / 300 in integers would be 1. The next line checks against the
  // plain number, independent of the formula.
  EXPECT_NEAR(editor.georef.UnitsPerPixel, 500.0 / 300 * 25.4, 1e-12);
  EXPECT_NEAR(editor.georef.UnitsPerPixel, 42.333, 5e-4);
  // Not georeferenced: the values become the defaults of new ones.
  EXPECT_EQ(engine.RasterSettings.ScaleDenominator, 500);
  EXPECT_EQ(engine.RasterSettings.MeasureUnit, 0);
  EXPECT_TRUE(editor.shortcuts);
  // The modified georeference of a raster without ".grf" asks the editor.
  EXPECT_EQ(editor.calls, std::vector<std::string>{"AskGeoRefQuestion"});
}

TEST_F(UnitsDialogTest, GridWidths) {
  Show();
  const struct {
    const char* text;
    double spacing;
  } cases[] = {{"250", 250}, {"0.00001", 1}, {"-50", 50}};
  // Calling ApplyUnitPage directly skips the check made by OK, which refuses a negative width.
  // Here the sign is dropped, -50 giving 50, and a width as tiny as 0.00001 becomes 1.
  for (const auto& c : cases) {
    Set(TDlg_Mass::IDC_GRID, c.text);
    dialog->ApplyUnitPage();
    EXPECT_DOUBLE_EQ(editor.georef.GridSpacing, c.spacing) << c.text;
    EXPECT_DOUBLE_EQ(engine.RasterSettings.GridSpacing, c.spacing) << c.text;
  }
  // A text that does not read changes nothing of the grid.
  Set(TDlg_Mass::IDC_GRID, "breit");
  dialog->ApplyUnitPage();
  // 50 is what the last case of the loop left behind.
  EXPECT_DOUBLE_EQ(editor.georef.GridSpacing, 50);
  dialog->CheckDlgButton(TDlg_Mass::IDC_GRID_CHECK, 1);
  Set(TDlg_Mass::IDC_GRID, "80");
  // Counted just before the call, so that the redraws of the earlier steps do not satisfy the
  // comparison.
  const int redraws = editor.redraws;
  dialog->ApplyUnitPage();
  EXPECT_TRUE(editor.georef.Grid.Visible);
  EXPECT_TRUE(engine.RasterSettings.GridVisible);
  EXPECT_GT(editor.redraws, redraws);
}

TEST_F(UnitsDialogTest, ReferencePointFieldsFollowTheirSwitchAndApplyAnyway) {
  Show(2);
  EXPECT_FALSE(dialog->GetDlgItem(TDlg_Mass::IDC_R1)->isEnabled());
  EXPECT_FALSE(dialog->GetDlgItem(TDlg_Mass::IDC_KR2)->isEnabled());
  // Writing by code also works on disabled fields, so the R values can be set while "R verwenden"
  // is off. OK stores them and leaves UseRef at 0.
  Set(TDlg_Mass::IDC_U1, "10");
  Set(TDlg_Mass::IDC_U2, "20");
  Set(TDlg_Mass::IDC_R1, "300");
  Set(TDlg_Mass::IDC_KR1, "1234.5");
  Set(TDlg_Mass::IDC_KU1, "100");
  ui::test::GrabToPng(dialog.get(), QStringLiteral("masseinheit_ursprung"));
  dialog->SendCommand(ui::IDOK);
  EXPECT_EQ(editor.georef.OX, 10);
  EXPECT_EQ(editor.georef.OY, 20);
  EXPECT_EQ(editor.georef.RX, 300);
  EXPECT_DOUBLE_EQ(editor.georef.x_R, 1234.5);
  EXPECT_DOUBLE_EQ(editor.georef.x_O, 100);
  EXPECT_EQ(editor.georef.UseRef, 0);
  // Ticking "R verwenden" enables them and acts at once.
  Show(2);
  // Setting the check mark does not stand for a click; the command that a click would send follows
  // separately.
  dialog->CheckDlgButton(TDlg_Mass::IDC_CHECK_R, 1);
  dialog->SendCommand(TDlg_Mass::IDC_CHECK_R);
  EXPECT_TRUE(dialog->GetDlgItem(TDlg_Mass::IDC_R1)->isEnabled());
  EXPECT_EQ(editor.georef.UseRef, 1);
}

TEST_F(UnitsDialogTest, UnitOfAGeoreferencedRasterLeavesTheDefaults) {
  // Set before Show, so that the caption already names the ".grf" file when it is compared.
  editor.georef.GeoReferenced = 1;
  editor.georef.GrfFile = File("plan.grf");
  Show();
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Maßeinheit - plan.tif - plan.grf");
  SetUnit(2);
  dialog->ApplyUnit();
  EXPECT_EQ(editor.georef.Unit, 2u);
  EXPECT_EQ(engine.RasterSettings.MeasureUnit, TRasterSettings().MeasureUnit);
  // Without a resolution the unit is the pixel.
  editor.raster->SetDpi(0);
  dialog->ApplyUnit();
  // The list still stands on index 2; the resolution of 0 overrides that choice.
  EXPECT_EQ(editor.georef.Unit, kUnitPixel);
}

TEST_F(UnitsDialogTest, ValidationMessagesKeepTheDialogOpen) {
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {TDlg_Mass::IDC_D, "9",
       "\"Dezimalstellen (Statuszeile)\" muss eine Integer zwischen 0 und 8 sein."},
      {TDlg_Mass::IDC_M2, "0", "\"Maßstab\" muss ein positiver Gleitkommawert sein."},
      {TDlg_Mass::IDC_GRID, "-5", "\"Gitter\" muss ein positiver Gleitkommawert sein."},
      {TDlg_Mass::IDC_U1, "x1", "'x1' ist kein gültiger Integerwert"},
      {TDlg_Mass::IDC_KR2, "1,5", "'1,5' ist kein gültiger Gleitkommawert"},
      {TDlg_Mass::IDC_DPI, "-1", "\"DPI (dots per inch)\" muss eine Integer >= 0 sein."},
  };
  // The dialog opens on page 1 each time, while some of the fields lie on pages 2 and 3. A visible
  // field at the end therefore proves that the failed check changed the page.
  for (const auto& c : cases) {
    Show();
    Set(c.id, c.text);
    ui::CScriptedPrompt prompt;
    prompt.AnswerMessage(ui::IDOK);
    dialog->SendCommand(ui::IDOK);
    EXPECT_EQ(prompt.MessageTexts(), QStringList{QString::fromUtf8(c.message)}) << c.text;
    EXPECT_TRUE(dialog->isVisible()) << c.text;
    // The page of the field is shown.
    EXPECT_TRUE(dialog->GetDlgItem(c.id)->isVisible()) << c.text;
    dialog->SendCommand(ui::IDCANCEL);
  }
  // The refused -1 was not applied, nor did the cancelled rounds change the resolution.
  EXPECT_EQ(editor.raster->GetDpi(), 400);
}

TEST_F(UnitsDialogTest, TakeAppliesTheVisiblePageOnly) {
  Show(3);
  Set(TDlg_Mass::IDC_DPI, "200");
  // The scale belongs to page 1 while page 3 is showing, so its 100 must stay in the field and
  // ScaleY must remain 1.
  Set(TDlg_Mass::IDC_M2, "100");
  dialog->SendCommand(TDlg_Mass::IDC_TAKE);
  EXPECT_EQ(editor.raster->GetDpi(), 200);
  EXPECT_EQ(editor.georef.ScaleY, 1);
  EXPECT_TRUE(dialog->isVisible());
  // Cancel keeps what was taken.
  dialog->SendCommand(ui::IDCANCEL);
  EXPECT_EQ(editor.raster->GetDpi(), 200);
}

TEST_F(UnitsDialogTest, PagesShownWhole) {
  Show();
  for (int page = 1; page <= 4; ++page) {
    dialog->ShowPage(page);
    const QImage image =
        ui::test::GrabToPng(dialog.get(), QStringLiteral("masseinheit_%1").arg(page));
    for (int id : TDlg_Mass::PageControls(page)) {
      QWidget* control = dialog->GetDlgItem(id);
      ASSERT_NE(control, nullptr) << id;
      EXPECT_TRUE(ui::test::IsShownWhole(control)) << id;
    }
    for (int other = 1; other <= 4; ++other) {
      if (other == page) continue;
      for (int id : TDlg_Mass::PageControls(other))
        EXPECT_FALSE(dialog->GetDlgItem(id)->isVisible()) << id;
    }
    // The caption of the page's first group frame is drawn on the tab
    // control, not hidden under it.
    QWidget* group = dialog->GetDlgItem(TDlg_Mass::PageControls(page).front());
    // Counts drawn pixels in the top 12 rows of the frame, where its caption sits. This needs the
    // group frame to be the first entry of PageControls for every page.
    EXPECT_GT(ui::test::InkPixels(
                  image, ui::test::RectIn(group, dialog.get(), QRect(0, 0, group->width(), 12))),
              10)
        << page;
    // Indexed by page - 1; the numbers do not rise evenly, so they cannot be computed from the
    // page.
    const int contexts[] = {7010, 7015, 7020, 7030};
    EXPECT_EQ(dialog->HelpContext(), contexts[page - 1]);
  }
}

TEST_F(UnitsDialogTest, DecimalsByTheUpDownActAtOnce) {
  Show();
  auto* spin = dialog->GetDlgItemAs<ui::CSpinButtons>(TDlg_Mass::IDC_UPDOWN_D);
  ASSERT_NE(spin, nullptr);
  emit spin->stepped(1);
  EXPECT_EQ(Text(TDlg_Mass::IDC_D), "3");
  EXPECT_EQ(editor.georef.Dec, 3);
  // Ten more steps from 3 would reach 13; the value stops at 8, the same upper limit that the
  // validation uses.
  for (int i = 0; i < 10; ++i) emit spin->stepped(1);
  EXPECT_EQ(Text(TDlg_Mass::IDC_D), "8");
  // A typed value waits for OK.
  Set(TDlg_Mass::IDC_D, "1");
  EXPECT_EQ(editor.georef.Dec, 8);
}

TEST_F(UnitsDialogTest, EditOpensTheFileWithTheDesktopsProgram) {
  // A file name with blanks, quotes and a semicolon reaches the opener as
  // one argument: no command line is put together.
  const std::string file = File("plan \"1\"; rm x.grf");
  ASSERT_TRUE(WriteFileAtomically(file, "grf"));
  test_support::CRecordingOpener opener(temp);
  ASSERT_TRUE(opener.IsValid());
  SetShellOpenProgram(opener.Program());
  Show(4);
  ui::CScriptedPrompt prompt;
  prompt.AnswerFiles({QString::fromStdString(file)});
  dialog->SendCommand(TDlg_Mass::IDC_GR3);
  // The recorder notes the number of arguments and then each one, so a name split at its blanks
  // would give a count above 1. The opener is a process of its own, hence the wait.
  EXPECT_EQ(opener.WaitForRun(), "1\n" + file + "\n");
  SetShellOpenProgram(std::string());
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(prompt.Questions()[0].text.toStdString(), "GeoRef bearbeiten");
  EXPECT_EQ(prompt.Questions()[0].filter.toStdString(), "GeoRef (*.grf)|*.grf||");
  EXPECT_EQ(prompt.UnexpectedQuestions(), 0);
}

TEST_F(UnitsDialogTest, OpenerThatCannotStartIsReported) {
  SetShellOpenProgram(File("kein_programm"));
  const std::string file = File("plan.grf");
  // The file must exist, so that the failure comes from the missing program.
  ASSERT_TRUE(WriteFileAtomically(file, "grf"));
  Show(4);
  ui::CScriptedPrompt prompt;
  prompt.AnswerFiles({QString::fromStdString(file)});
  prompt.AnswerMessage(ui::IDOK);
  dialog->EditGeoRef();
  ASSERT_EQ(prompt.MessageTexts().size(), 1);
  EXPECT_TRUE(prompt.MessageTexts()[0].contains(QStringLiteral("kann nicht geöffnet werden")));
}

TEST_F(UnitsDialogTest, SaveAndLoadTheGeoreferenceFile) {
  Show();
  editor.georef.SetScale(1, 250);
  editor.georef.SetOriginPixelX(12);
  editor.georef.SetOriginWorldX(600);
  const std::string grf = File("plan.grf");
  ui::CScriptedPrompt prompt;
  prompt.AnswerFile(QString::fromStdString(grf));
  EXPECT_EQ(dialog->SaveGeoRefAs(), ui::IDOK);
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(grf)));
  EXPECT_EQ(prompt.Questions()[0].text.toStdString(), "GeoRef speichern unter");
  // The proposed path is the raster's own with the extension changed, "plan.tif" giving
  // "plan.grf".
  EXPECT_EQ(prompt.Questions()[0].initialPath.toStdString(), grf);
  // The file's values replace the editor's, which keeps its own file.
  editor.georef.SetScale(1, 1);
  editor.georef.SetOriginPixelX(0);
  editor.georef.SetOriginWorldX(0);
  // Emptied so that the check after loading can tell that LoadGeoRef does not enter the chosen
  // file here.
  editor.georef.GrfFile.clear();
  editor.georef.GeoReferenced = 0;
  prompt.AnswerFiles({QString::fromStdString(grf)});
  dialog->LoadGeoRef();
  EXPECT_EQ(editor.georef.ScaleY, 250);
  EXPECT_EQ(editor.georef.OX, 12);
  EXPECT_DOUBLE_EQ(editor.georef.x_O, 600);
  EXPECT_TRUE(editor.georef.GrfFile.empty());
  EXPECT_EQ(prompt.UnexpectedQuestions(), 0);
  // An unnamed raster is not saved.
  editor.raster->SetFileName("unbenannt");
  EXPECT_EQ(dialog->SaveGeoRefAs(), 0);
}

TEST_F(UnitsDialogTest, RemoveMovesTheFileToTheTrashAfterAsking) {
  // The trash takes files of its own file system: the file lies in the
  // test's private data folder, which ctest provides.
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  // Without the private folder the test would put its file into the real trash of whoever runs it.
  if (!data.contains(QStringLiteral("testhome"))) GTEST_SKIP() << "run through ctest";
  QDir().mkpath(data);
  const std::string grf = data.toStdString() + "/plan.grf";
  ASSERT_TRUE(WriteFileAtomically(grf, "grf"));
  editor.georef.GrfFile = grf;
  editor.georef.GeoReferenced = 1;
  editor.georef.SetScale(1, 250);
  // These defaults differ from the scale of 250 set above, so a ScaleY of 100 after the removal
  // can come from the settings alone.
  engine.RasterSettings.MeasureUnit = 2;
  engine.RasterSettings.ScaleDenominator = 100;
  Show(4);
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDNO);
  dialog->SendCommand(TDlg_Mass::IDC_GR4);
  ASSERT_EQ(prompt.MessageTexts().size(), 1);
  EXPECT_EQ(prompt.MessageTexts()[0].toStdString(),
            "Möchten Sie \"plan.grf\" wirklich in den Papierkorb verschieben?");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(grf)));
  EXPECT_EQ(editor.georef.ScaleY, 250);
  prompt.AnswerMessage(ui::IDYES);
  dialog->SendCommand(TDlg_Mass::IDC_GR4);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(grf)));
  // The georeference starts again from the defaults of the settings.
  EXPECT_TRUE(editor.georef.GrfFile.empty());
  EXPECT_EQ(editor.georef.Unit, 2u);
  EXPECT_EQ(editor.georef.ScaleY, 100);
  EXPECT_EQ(Text(TDlg_Mass::IDC_M2), "100");
}

TEST_F(UnitsDialogTest, PickingDisablesThePagesUntilTheDialogCloses) {
  Show(2);
  dialog->SendCommand(TDlg_Mass::IDC_BUTTON_U);
  EXPECT_TRUE(editor.measure_mode);
  // Picking happens in the editor while the dialog stays open, so the shortcuts are on again
  // during it.
  EXPECT_TRUE(editor.shortcuts);
  EXPECT_EQ(editor.georef.DrawOrg, 1);
  EXPECT_FALSE(dialog->GetDlgItem(TDlg_Mass::IDC_U1)->isEnabled());
  dialog->SendCommand(ui::IDCANCEL);
  EXPECT_FALSE(editor.measure_mode);
  EXPECT_TRUE(dialog->GetDlgItem(TDlg_Mass::IDC_U1)->isEnabled());
}

TEST_F(UnitsDialogTest, ShowUnitsDialogOpensThePage) {
  TDlg_Mass* shown = ShowUnitsDialog(
      engine, [this] { return &editor; }, 3);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->ActivePage(), 3);
  EXPECT_EQ(shown->windowTitle().toStdString(), "DPI - plan.tif");
  // The second call returns the same dialog and merely changes its page, from 3 to 1.
  EXPECT_EQ(ShowUnitsDialog(
                engine, [this] { return &editor; }, 1),
            shown);
  EXPECT_EQ(shown->ActivePage(), 1);
  // The shared dialog is not owned by the fixture and its lookup captures this test object, so it
  // has to go before the test ends.
  DestroyUnitsDialog();
  EXPECT_EQ(UnitsDialog(), nullptr);
}

}  // namespace
