/*
 * Drives the calibration dialogs as a user would, by typing, ticking, choosing rows and sending
 * commands, against a fake editor that records the calls it receives. A calibration window gets
 * that editor through a lookup function, so the tests change crosses, georeference and part raster
 * on the editor and read the outcome from the window's fields, the shared engine settings and the
 * files in a temporary folder. Message boxes and pickers are answered by a scripted prompt, which
 * is set up before the action that asks. The options tests run their dialog modally and act on it
 * from a timer queued beforehand.
 */
#include "rasterctl/vector_dialogs/calibration_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "platform/ui/application.h"
#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"
#include "platform/win/safe_file.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector_dialogs/vector_dialogs_test_support.h"

namespace {

using dialogs_test::DialogTest;
using dialogs_test::TFakeEditor;

// Holds one editor with four crosses and one window that is made but not yet shown, so a test can
// still change settings before Show(). Tests of settings that are read when the window is made
// replace the window first.
class CalibrationDialogTest : public DialogTest {
 protected:
  // The raster is 400 by 300 pixels at 254 dpi. 25.4 mm / 254 gives 0.1 mm per pixel, so the
  // crosses at up to 30 mm and 20 mm lie within its 40 mm by 30 mm.
  CalibrationDialogTest() : editor(engine, 400, 300, 254) {
    ui::EnsureGuiApplication();
    // The raster's name decides the protocol's place and name: with plan.tif in the temporary
    // folder, the take-over tests look for plan.rep beside it.
    editor.raster->SetFileName(File("plan.tif"));
    EXPECT_TRUE(WriteFileAtomically(File("plan.tif"), "tif"));
    // One pixel is 0.1 mm; crosses at the corners of a rectangle, each a
    // little off its target.
    const double crosses[4][4] = {
        {1, 1, 1.1, 0.9}, {30, 1, 29.9, 1.05}, {30, 20, 30.05, 20.1}, {1, 20, 0.95, 19.9}};
    // The first two numbers are the actual position, the last two the target. The first cross sits
    // at 1, 1 with its target at 1.1, 0.9, and the tests later find these values in the target
    // fields.
    for (const auto& c : crosses) editor.crosses.AddWorld(c[0], c[1], c[2], c[3]);
    dialog = std::make_unique<TDlg_Kali>(engine, [this] { return &editor; });
  }
  // The window goes first, while the editor behind its lookup and the engine it refers to still
  // exist.
  ~CalibrationDialogTest() override { dialog.reset(); }

  // Runs the show handler and the list refresh explicitly, so that rows and fields are filled when
  // the function returns, without an event loop.
  void Show() {
    dialog->ShowModeless();
    dialog->FormShow();
    dialog->RefreshCrossList();
  }
  QTreeWidget* List() { return dialog->GetDlgItemAs<QTreeWidget>(TDlg_Kali::IDC_LIST); }
  std::string Text(int id) { return dialog->GetDlgItemText(id).toStdString(); }
  // Selects through the tree widget instead of calling a handler, so the window's own reaction to
  // the selection is tested too.
  void Select(int row) { List()->topLevelItem(row)->setSelected(true); }
  // Qt does not emit activated() when the index is set from code, so the refresh that follows a
  // user's choice is called here.
  void SetModel(int index) {
    dialog->GetDlgItemAs<QComboBox>(TDlg_Kali::IDC_MODELL)->setCurrentIndex(index);
    dialog->Refresh();
  }
  // Setting the text alone enters nothing. The Return key is what makes the window take the value,
  // or reject it with a message.
  void Type(int id, const QString& text) {
    auto* edit = dialog->GetDlgItemAs<QLineEdit>(id);
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  TFakeEditor editor;
  std::unique_ptr<TDlg_Kali> dialog;
};

TEST_F(CalibrationDialogTest, ListsCrossesWithFitAndStatistics) {
  Show();
  ASSERT_EQ(List()->topLevelItemCount(), 4);
  EXPECT_EQ(List()->topLevelItem(0)->text(0), "1");
  EXPECT_EQ(List()->topLevelItem(0)->checkState(0), Qt::Checked);
  // A Helmert transformation has four unknowns and each cross gives two equations, so four crosses
  // leave the fit overdetermined and residuals remain to be shown.
  EXPECT_TRUE(dialog->FitOk());  // Helmert with four crosses
  EXPECT_EQ(Text(TDlg_Kali::IDC_ANZAHL), "4");
  EXPECT_NE(Text(TDlg_Kali::IDC_FEHLER), "*");
  EXPECT_NE(List()->topLevelItem(0)->text(2), "*");
  // No cross is current until a row is chosen.
  EXPECT_EQ(Text(TDlg_Kali::IDC_LABEL_NR), "0");
  EXPECT_EQ(Text(TDlg_Kali::IDC_SOLL1), "*");
  Select(0);
  EXPECT_EQ(Text(TDlg_Kali::IDC_LABEL_NR), "1");
  EXPECT_EQ(Text(TDlg_Kali::IDC_SOLL1), "1.10000");
  EXPECT_EQ(Text(TDlg_Kali::IDC_SOLL2), "0.90000");
  // The editor's shortcuts are off while the window is shown; closing it must turn them on again,
  // which ClosingEndsTheModeAndClearsTheCrosses checks.
  EXPECT_FALSE(editor.shortcuts);
  SetModel(2);
  const QImage image = ui::test::GrabToPng(dialog.get(), QStringLiteral("kalibrieren"));
  EXPECT_TRUE(ui::test::IsShownWhole(List()));
  EXPECT_GT(ui::test::InkPixels(image, ui::test::RectIn(List(), dialog.get())), 100);
}

// Unticking one of the four crosses leaves three used, one too few for the model at index 2. The
// failed fit must clear the results of every row, the ticked ones included, and keep Start from
// reaching the editor.
TEST_F(CalibrationDialogTest, ThreeCrossesForTheBilinearModelShowStarsAndRefuseStart) {
  Show();
  List()->topLevelItem(3)->setCheckState(0, Qt::Unchecked);
  SetModel(2);
  EXPECT_FALSE(dialog->FitOk());
  EXPECT_EQ(Text(TDlg_Kali::IDC_TRAFO1), "*");
  EXPECT_EQ(Text(TDlg_Kali::IDC_TRAFO2), "*");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(List()->topLevelItem(i)->text(2), "*") << i;
  EXPECT_EQ(Text(TDlg_Kali::IDC_MAXF), "*");
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDOK);
  dialog->ButtonStartClick();
  EXPECT_EQ(prompt.MessageTexts(),
            QStringList{QStringLiteral(
                "Bi-linear [4 pkt]:\nBenötige mindestens 4 Punkte für diese Transformation.")});
  EXPECT_TRUE(editor.calls.empty());
}

TEST_F(CalibrationDialogTest, UntickingRefitsAndTickingRestores) {
  Show();
  SetModel(1);
  const std::string before = Text(TDlg_Kali::IDC_FEHLER);
  // The remaining crosses are three corners of a rectangle, not on one line. Their six equations
  // determine the six affine unknowns, so the error is zero; with the fourth cross there are eight
  // equations and an error remains.
  List()->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(editor.crosses.Items(2)->Used);
  EXPECT_EQ(Text(TDlg_Kali::IDC_ANZAHL), "3");
  // Three crosses fit the affine model exactly.
  EXPECT_EQ(Text(TDlg_Kali::IDC_FEHLER), "0.00000");
  List()->topLevelItem(2)->setCheckState(0, Qt::Checked);
  // The same text as before shows that unticking only leaves the cross out of the fit and does not
  // alter its coordinates.
  EXPECT_EQ(Text(TDlg_Kali::IDC_FEHLER), before);
  // "S-" and "S+".
  dialog->SendCommand(TDlg_Kali::IDC_NOTHING);
  EXPECT_EQ(editor.crosses.CountUsed(), 0);
  dialog->SendCommand(TDlg_Kali::IDC_ALL);
  EXPECT_EQ(editor.crosses.CountUsed(), 4);
}

// Each accepted entry replaces the field's single undo value. The target goes from 1.1 to 100 and
// then to 200, so undo brings back 100, and the 1.1 before it is gone.
TEST_F(CalibrationDialogTest, CoordinateEntryUndoAndBadNumbers) {
  Show();
  Select(0);
  Type(TDlg_Kali::IDC_SOLL1, "100");
  Type(TDlg_Kali::IDC_SOLL1, "200");
  EXPECT_DOUBLE_EQ(editor.crosses.Items(0)->SollX, 200);
  QTest::keyClick(dialog->GetDlgItem(TDlg_Kali::IDC_SOLL1), Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_DOUBLE_EQ(editor.crosses.Items(0)->SollX, 100);
  // One step only.
  QTest::keyClick(dialog->GetDlgItem(TDlg_Kali::IDC_SOLL1), Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_DOUBLE_EQ(editor.crosses.Items(0)->SollX, 100);
  EXPECT_EQ(Text(TDlg_Kali::IDC_SOLL1), "100.00000");

  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDOK);
  // The decimal sign is the point, whatever the user's language. An entry with a comma is reported
  // and the cross keeps its old target of 0.9.
  Type(TDlg_Kali::IDC_SOLL2, "1,5");
  EXPECT_EQ(prompt.MessageTexts(), QStringList{QStringLiteral("\"1,5\" ist kein Gleitkommawert.")});
  EXPECT_DOUBLE_EQ(editor.crosses.Items(0)->SollY, 0.9);

  // An actual position moves the cross's pixel.
  Type(TDlg_Kali::IDC_IST1, "10");
  // 10 mm at 0.1 mm per pixel is pixel 100.
  EXPECT_EQ(editor.crosses.Items(0)->X, 100);
}

TEST_F(CalibrationDialogTest, TakeOverWithoutOptionsShownWritesTheSettingsProtocol) {
  engine.RasterSettings.ProtocolBranch = "Nord";
  // The protocol options are read from the settings in the constructor, so the fixture's window,
  // made earlier, would not know the branch and separator set above.
  engine.RasterSettings.ProtocolSeparator = 1;
  // The dialog is made after the settings were read, and never shown.
  dialog = std::make_unique<TDlg_Kali>(engine, [this] { return &editor; });
  Show();
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDOK);
  // The protocol is written before the part raster is asked for, so the file exists although the
  // take-over then stops with a message.
  dialog->ButtonUebernClick();
  // Without a part raster the protocol is written and the window stays.
  EXPECT_EQ(prompt.MessageTexts(), QStringList{QStringLiteral("Benötige Teilraster.")});
  std::string text;
  ASSERT_TRUE(ReadWholeFile(File("plan.rep"), text));
  // "PlanID" is the dialog's own field: its initial text until it is shown.
  EXPECT_EQ(text.rfind("eingeben;Nord;eingeben;eingeben;1;1;1;plan.tif;254;", 0), 0u) << text;
  EXPECT_EQ(text.back(), ';');
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(editor.calls.empty());
}

TEST_F(CalibrationDialogTest, UnwritableProtocolStopsTheTakeOver) {
  // No such subfolder is made in the temporary folder, so writing the protocol must fail. The
  // window is made anew because it reads the folder setting in its constructor.
  engine.RasterSettings.ProtocolFolder = File("fehlt");
  dialog = std::make_unique<TDlg_Kali>(engine, [this] { return &editor; });
  Show();
  // With a part raster present, the missing protocol is the one thing that can stop the take-over.
  // The editor must stay uncalled and the crosses must be kept, so the user can try again.
  editor.AddPartRaster();
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDOK);
  dialog->ButtonUebernClick();
  EXPECT_EQ(prompt.MessageTexts(),
            QStringList{QStringLiteral("Fehler beim Schreiben des Protokolls!")});
  EXPECT_TRUE(editor.calls.empty());
  EXPECT_EQ(editor.crosses.Count(), 4);
}

TEST_F(CalibrationDialogTest, StartAndTakeOverOfAPartRaster) {
  Show();
  editor.calibration_mode = true;
  // An origin of 5, 7 with the modified mark cleared makes it visible at the end whether the
  // window put the georeference back as it found it.
  editor.georef.SetOriginPixelX(5);
  editor.georef.SetOriginPixelY(7);
  editor.georef.ClearModified();
  // Without a part raster the whole raster is resampled.
  dialog->ButtonStartClick();
  EXPECT_EQ(editor.calls, std::vector<std::string>{"CalibrateIntoPartRaster"});
  editor.calls.clear();
  // The part raster is 100 by 50 pixels, unlike the 400 by 300 of the main one, so the size in the
  // protocol tells which of the two was described.
  editor.raster->SetPartRaster(TCRaster::CreateBlank(engine, 100, 50, 1, 254, 0), 20, 30);
  editor.target_choice = 0;  // cancelled
  dialog->ButtonStartClick();
  EXPECT_TRUE(editor.calls.empty());
  // Once a part raster exists, the editor is asked what to resample. Choice 2 takes the part
  // raster itself and puts the window in part mode, which changes what the take-over does later.
  editor.target_choice = 2;
  dialog->ButtonStartClick();
  EXPECT_EQ(editor.calls, std::vector<std::string>{"CalibratePartRaster"});
  EXPECT_TRUE(dialog->PartMode());
  editor.calls.clear();
  dialog->ButtonUebernClick();
  // The part raster is calibrated already: nothing more is applied; the
  // mode ends, the crosses go and the window closes.
  EXPECT_TRUE(editor.calls.empty());
  EXPECT_FALSE(editor.calibration_mode);
  EXPECT_EQ(editor.crosses.Count(), 0);
  EXPECT_FALSE(dialog->isVisible());
  // The georeference is back on the raster with its own origin.
  EXPECT_EQ(editor.georef.Raster, editor.raster.get());
  EXPECT_EQ(editor.georef.OX, 5);
  EXPECT_EQ(editor.georef.OY, 7);
  EXPECT_FALSE(editor.georef.IsModified());
  std::string text;
  ASSERT_TRUE(ReadWholeFile(File("plan.rep"), text));
  // The part raster's size in its protocol.
  EXPECT_NE(text.find("\t100\t50\t[mm]\t"), std::string::npos) << text;
}

TEST_F(CalibrationDialogTest, TakeOverOfTheMainRasterAppliesTheCalibration) {
  Show();
  // Start runs while there is no part raster, so the whole raster is the source and the window is
  // not in part mode. The take-over then has to apply the calibration, unlike in the test before.
  dialog->ButtonStartClick();
  editor.AddPartRaster();
  editor.calls.clear();
  dialog->ButtonUebernClick();
  EXPECT_EQ(editor.calls, std::vector<std::string>{"ApplyCalibration"});
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CalibrationDialogTest, DeleteAndMoveCrosses) {
  Show();
  const double second = editor.crosses.Items(1)->SollX;
  // The selection must move with the cross: the second and third commands act on the selected row,
  // so a selection left on row 1 would move or delete another cross.
  List()->topLevelItem(1)->setSelected(true);
  dialog->SendCommand(TDlg_Kali::IDC_UP);
  EXPECT_DOUBLE_EQ(editor.crosses.Items(0)->SollX, second);
  EXPECT_EQ(List()->selectedItems().front(), List()->topLevelItem(0));
  dialog->SendCommand(TDlg_Kali::IDC_UP);  // the first row stays first
  EXPECT_DOUBLE_EQ(editor.crosses.Items(0)->SollX, second);
  dialog->SendCommand(TDlg_Kali::IDC_DELETE);
  EXPECT_EQ(editor.crosses.Count(), 3);
  EXPECT_EQ(List()->topLevelItemCount(), 3);
}

TEST_F(CalibrationDialogTest, CrossFilesThroughThePickers) {
  Show();
  ui::CScriptedPrompt prompt;
  const QString file = QString::fromStdString(File("kreuze.tpa"));
  prompt.AnswerFile(file);
  dialog->StoreCrosses();
  // Emptying the editor's crosses makes sure that the four counted after loading come from the
  // file.
  editor.crosses.Clear();
  prompt.AnswerFiles({file});
  dialog->LoadCrosses();
  EXPECT_EQ(editor.crosses.Count(), 4);
  EXPECT_EQ(List()->topLevelItemCount(), 4);
  ASSERT_EQ(prompt.Questions().size(), 2u);
  EXPECT_EQ(prompt.Questions()[0].filter, "Trafo Parameter (*.tpa)|*.tpa||");
  // The next picker starts in the file's folder.
  prompt.AnswerFiles({});
  dialog->LoadCrosses();
  EXPECT_EQ(prompt.Questions()[2].initialPath, QString::fromStdString(temp.Path()));
  EXPECT_TRUE(prompt.AllAnswersUsed());
}

// The grid is not visible here, so there are no intersections to search. The message must come
// before any cross is removed.
TEST_F(CalibrationDialogTest, AutoCaptureNeedsTheGrid) {
  Show();
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDOK);
  dialog->ButtonAutoClick();
  EXPECT_EQ(prompt.MessageTexts(), QStringList{QStringLiteral("Benötige Gitter.")});
  EXPECT_EQ(editor.crosses.Count(), 4);
}

TEST_F(CalibrationDialogTest, AutoCaptureAtTheGridIntersections) {
  Show();
  editor.georef.SetGridSpacing(10);  // 100 pixels
  editor.georef.Grid.Visible = true;
  std::vector<std::pair<int32_t, int32_t>> asked;
  // Stands in for the search in the image: it reports a hit one pixel right of and below each
  // place asked, which tells a found position from the intersection itself.
  editor.snap = [&asked](TCRaster&, int32_t x, int32_t y, int32_t mode, int32_t, int32_t& fx,
                         int32_t& fy) {
    EXPECT_EQ(mode, 1);  // "Kreuze"
    asked.emplace_back(x, y);
    fx = x + 1;
    fy = y + 1;
    return true;
  };
  dialog->ButtonAutoClick();
  ASSERT_FALSE(asked.empty());
  // There is one cross for each place asked and none beyond that, so the four crosses of the
  // fixture were replaced, not added to.
  EXPECT_EQ(editor.crosses.Count(), static_cast<int32_t>(asked.size()));
  EXPECT_EQ(List()->topLevelItemCount(), editor.crosses.Count());
  EXPECT_EQ(editor.crosses.Items(0)->X, asked[0].first + 1);
}

TEST_F(CalibrationDialogTest, ChosenRowIsScrolledIntoTheEditorsView) {
  Show();
  Select(2);
  const TCross& c = *editor.crosses.Items(2);
  // Choosing the row is enough to scroll; the first two values are the cross's own pixel position.
  EXPECT_EQ(editor.scrolled, (std::vector<int32_t>{c.X, c.Y, 200, 200}));
  EXPECT_EQ(Text(TDlg_Kali::IDC_LABEL_NR), "3");
  // Without a chosen row the view is redrawn.
  List()->clearSelection();
  // The count is taken after the selection was cleared, so only a redraw by Refresh() itself can
  // raise it.
  const int redraws = editor.redraws;
  dialog->Refresh();
  EXPECT_GT(editor.redraws, redraws);
}

TEST_F(CalibrationDialogTest, NewGridSpacingRefreshesTheDeviations) {
  Show();
  editor.georef.Grid.Visible = true;
  const std::string before = List()->topLevelItem(0)->text(1).toStdString();
  // The targets snap to the new grid; the window shows their deviations.
  editor.georef.SetGridSpacing(5);
  EXPECT_NE(List()->topLevelItem(0)->text(1).toStdString(), before);
  EXPECT_EQ(Text(TDlg_Kali::IDC_LAENGE), FormatFixed(editor.crosses.RmsDeviation(), 5));
}

TEST_F(CalibrationDialogTest, SnapModeAndCrosshairGoToTheSettings) {
  Show();
  auto* snap = dialog->GetDlgItemAs<QComboBox>(TDlg_Kali::IDC_RASTERFANG);
  snap->setCurrentIndex(0);
  // Setting the index from code does not emit activated(), so the signal of a user's choice is
  // sent by hand.
  emit snap->activated(0);
  EXPECT_EQ(engine.RasterSettings.CalibSnap, 0);
  const int redraws = editor.redraws;
  // The tick is set before the command goes out, so that the handler finds the new state.
  dialog->CheckDlgButton(TDlg_Kali::IDC_FADENKREUZ, 1);
  dialog->SendCommand(TDlg_Kali::IDC_FADENKREUZ);
  EXPECT_TRUE(engine.RasterSettings.CalibCrosshair);
  EXPECT_GT(editor.redraws, redraws);
}

TEST_F(CalibrationDialogTest, ClosingEndsTheModeAndClearsTheCrosses) {
  // The window was already made by the fixture. That the combo box still shows 2 means the snap
  // mode is read when the window is shown, unlike the protocol options, which are read when it is
  // made.
  engine.RasterSettings.CalibSnap = 2;
  Show();
  EXPECT_EQ(dialog->GetDlgItemAs<QComboBox>(TDlg_Kali::IDC_RASTERFANG)->currentIndex(), 2);
  editor.calibration_mode = true;
  dialog->close();
  EXPECT_TRUE(editor.shortcuts);
  EXPECT_FALSE(editor.calibration_mode);
  EXPECT_EQ(editor.crosses.Count(), 0);
}

TEST_F(CalibrationDialogTest, ToggleShowsAndEnds) {
  TDlg_Kali* window = ToggleCalibration(engine, [this] { return &editor; });
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(editor.calibration_mode);
  // The second call closes the window but answers the same one, since it is hidden and kept for
  // the next use.
  EXPECT_EQ(ToggleCalibration(engine, [this] { return &editor; }), window);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(editor.calibration_mode);
  EXPECT_EQ(editor.crosses.Count(), 0);
  // The shared window outlives a single call and refers to this test's engine and editor, so it
  // has to be destroyed before the fixture takes them down.
  DestroyCalibrationWindow();
  EXPECT_EQ(CalibrationWindow(), nullptr);
}

// The lookup may answer null, so each handler has to check it. Nothing may be asked, and the
// fields show the star that stands for no value.
TEST_F(CalibrationDialogTest, NothingHappensWithoutAnEditor) {
  TDlg_Kali lonely(engine, [] { return static_cast<IDialogEditor*>(nullptr); });
  ui::CScriptedPrompt prompt;
  lonely.ShowModeless();
  lonely.FormShow();
  lonely.RefreshCrossList();
  lonely.ButtonStartClick();
  lonely.ButtonUebernClick();
  lonely.ButtonAutoClick();
  EXPECT_TRUE(prompt.Questions().empty());
  EXPECT_EQ(lonely.GetDlgItemText(TDlg_Kali::IDC_IST1).toStdString(), "*");
}

// --- The options dialog ----------------------------------------------------------

class CalibrationOptionsTest : public DialogTest {
 protected:
  // Qt needs the application object before the first widget is made.
  CalibrationOptionsTest() { ui::EnsureGuiApplication(); }

  // Shows the dialog for the raster; `change` runs on the shown dialog,
  // which then closes with OK (or Cancel).
  int ShowAndClose(TDlg_KaliOpt& dialog, const std::string& raster,
                   std::function<void(TDlg_KaliOpt&)> change, bool ok = true) {
    // ShowFor() does not return until the dialog is closed, so the timer is queued first and fires
    // inside the dialog's own event loop. The change is captured by value, while the dialog is
    // captured by reference and outlives the call.
    QTimer::singleShot(0, [&dialog, change, ok] {
      change(dialog);
      if (ok)
        dialog.SendCommand(ui::IDOK);
      else
        dialog.SendCommand(ui::IDCANCEL);
    });
    return dialog.ShowFor(raster);
  }
};

TEST_F(CalibrationOptionsTest, TheOptionsComeFromTheSettingsWhenTheDialogIsMade) {
  engine.RasterSettings.ProtocolBranch = "Nord";
  engine.RasterSettings.ProtocolSeparator = 3;
  // The settings must be changed before this line, because the constructor copies them into the
  // options.
  TDlg_KaliOpt dialog(engine);
  EXPECT_EQ(dialog.Options().Branch, "Nord");
  EXPECT_EQ(dialog.Options().Folder, temp.Path());
  EXPECT_EQ(dialog.Options().Separator, 3);
  EXPECT_EQ(dialog.Options().Editor, "eing.");
}

TEST_F(CalibrationOptionsTest, PlanIdFollowsTheRasterAndOkStoresTheSettings) {
  TDlg_KaliOpt dialog(engine);
  QImage picture;
  EXPECT_EQ(
      ShowAndClose(dialog, "/daten/plan_1.tif",
                   [&picture](TDlg_KaliOpt& d) {
                     // The folder and the extension are dropped: /daten/plan_1.tif gives plan_1.
                     EXPECT_EQ(d.GetDlgItemText(TDlg_KaliOpt::IDC_PLANID), "plan_1");
                     d.SetDlgItemText(TDlg_KaliOpt::IDC_PLANID, QStringLiteral("getippt"));
                     d.SetDlgItemText(TDlg_KaliOpt::IDC_GEMEINDE, QStringLiteral("Zürich"));
                     d.SetDlgItemText(TDlg_KaliOpt::IDC_BEMERKUNGEN, QStringLiteral("a; b\nc"));
                     // The setting stores the index of the chosen entry, so index 2 here is the 2
                     // expected below.
                     d.GetDlgItemAs<QComboBox>(TDlg_KaliOpt::IDC_TRENNZEICHEN)->setCurrentIndex(2);
                     picture = ui::test::GrabToPng(&d, QStringLiteral("kalibrieren_optionen"));
                   }),
      ui::IDOK);
  EXPECT_FALSE(picture.isNull());
  EXPECT_EQ(engine.RasterSettings.ProtocolMunicipality, "Zürich");
  EXPECT_EQ(engine.RasterSettings.ProtocolSeparator, 2);
  // The options keep the remark as typed, with its semicolon and line break, although a semicolon
  // can also be the protocol's separator.
  EXPECT_EQ(dialog.Options().Remarks, "a; b\nc");
  // Shown again for the same raster it keeps what the user typed.
  EXPECT_EQ(ShowAndClose(
                dialog, "/daten/plan_1.tif",
                [](TDlg_KaliOpt& d) {
                  EXPECT_EQ(d.GetDlgItemText(TDlg_KaliOpt::IDC_PLANID), "getippt");
                  // This entry is followed by Cancel, so it must not replace the municipality
                  // stored by the first OK.
                  d.SetDlgItemText(TDlg_KaliOpt::IDC_GEMEINDE, QStringLiteral("verworfen"));
                },
                false),
            ui::IDCANCEL);
  EXPECT_EQ(engine.RasterSettings.ProtocolMunicipality, "Zürich");
}

TEST_F(CalibrationOptionsTest, BrowseFillsTheFolder) {
  TDlg_KaliOpt dialog(engine);
  ui::CScriptedPrompt prompt;
  prompt.AnswerFolder(QStringLiteral("/protokolle"));
  // The command works on a dialog that was never shown, so its controls exist from the start.
  dialog.SendCommand(TDlg_KaliOpt::IDC_DURCHSUCHEN);
  EXPECT_EQ(dialog.GetDlgItemText(TDlg_KaliOpt::IDC_PFAD), "/protokolle");
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(prompt.Questions()[0].text, "Protokoll-Ordner");
}

TEST_F(CalibrationOptionsTest, AutoCalibrationChoosesTheBiquadraticModel) {
  TDlg_AutoKali dialog;
  // Without a choice by the user the model has 9 terms. The term count is not the index: index 0
  // gives 2 terms and index 4 gives 16.
  EXPECT_EQ(dialog.ChosenTerms(), 9);
  dialog.SetChosenIndex(0);
  EXPECT_EQ(dialog.ChosenTerms(), 2);
  dialog.SetChosenIndex(4);
  EXPECT_EQ(dialog.ChosenTerms(), 16);
  dialog.SetChosenIndex(3);
  dialog.ShowModeless();
  ui::test::GrabToPng(&dialog, QStringLiteral("auto_kalibrieren"));
  // The function called below makes its own dialog and blocks, so the queued timer finds it as the
  // active modal widget. The one made above is modeless and is not hit.
  QTimer::singleShot(0, [] {
    if (auto* d = dynamic_cast<TDlg_AutoKali*>(QApplication::activeModalWidget()))
      d->SendCommand(ui::IDCANCEL);
  });
  // Zero cannot be mistaken for a model, since the smallest one has 2 terms.
  EXPECT_EQ(RunAutoCalibrationDialog(), 0);
}

}  // namespace
