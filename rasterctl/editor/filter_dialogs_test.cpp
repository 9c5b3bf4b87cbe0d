/*
 * Drives the filter and colour dialogs as a user would: a test sets fields or clicks cells, ends
 * the dialog with OK, Cancel or a start button, then reads the dialog's result, the engine's
 * settings record or the raster. The engine is shared by the whole process, so the fixture saves
 * the settings before a test and puts them back afterwards, and it silences the messages so that
 * their text can be read from LastMessageText. Some tests build a dialog of their own on the
 * stack, others use the process-wide ones, whose state lasts beyond the test.
 */
#include "rasterctl/editor/filter_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/ui_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

class FilterDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs the application object before the first widget is built.
    ui::EnsureGuiApplication();
    saved = RasterEngine().RasterSettings;
    RasterEngine().SilentMessages = true;
    // A text left by an earlier test could otherwise satisfy an expectation.
    RasterEngine().LastMessageText.clear();
  }
  void TearDown() override {
    RasterEngine().RasterSettings = saved;
    RasterEngine().SilentMessages = false;
  }
  // A copy, not a reference: the tests also compare against it to show that a cancelled or refused
  // dialog stored nothing.
  TRasterSettings saved;
};

// An 8-bit raster whose palette entry i is the grey i.
std::unique_ptr<TCRaster> GreyRaster() {
  auto raster = TCRaster::CreateBlank(RasterEngine(), 16, 16, 8, 300, 255, true);
  RGBQUAD* palette = raster->GetPalette();
  // The three weights 77 + 151 + 28 add up to 256, so the brightness of grey i is exactly i and
  // index and brightness can be compared directly.
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  return raster;
}

// The first field takes 1 to 16, so 17 is the nearest value above the range; the message must
// quote that field's label.
TEST_F(FilterDialogsTest, FieldOutOfRangeKeepsTheDialogOpenAndNamesIt) {
  TDlg_EroDil dialog(RasterEngine());
  dialog.SetPage(1);
  dialog.show();
  dialog.Edit(1)->setText(QStringLiteral("17"));
  dialog.OnOK();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(RasterEngine().LastMessageText,
            "\"Anzahl der Schritte:\" muss eine Integer zwischen 1 und 16 sein.");
  EXPECT_EQ(RasterEngine().RasterSettings.ErosionSteps, saved.ErosionSteps);
}

TEST_F(FilterDialogsTest, CancelStoresNothingAndStartStoresAllFive) {
  TDlg_EroDil dialog(RasterEngine());
  dialog.SetPage(2);
  dialog.show();
  // focusWidget names the child that last asked for the focus, so this holds even if the window
  // system has not activated the dialog.
  EXPECT_EQ(dialog.focusWidget(), dialog.Edit(2));
  // In group order, so group g takes values[g - 1]; the last group, white spots, accepts 0.
  const char* values[] = {"3", "4", "5", "60", "0"};
  for (int g = 1; g <= 5; ++g) dialog.Edit(g)->setText(QString::fromLatin1(values[g - 1]));
  dialog.OnCancel();
  EXPECT_EQ(dialog.result(), ui::IDCANCEL);
  EXPECT_EQ(RasterEngine().RasterSettings.DilationSteps, saved.DilationSteps);

  dialog.show();
  for (int g = 1; g <= 5; ++g) dialog.Edit(g)->setText(QString::fromLatin1(values[g - 1]));
  ASSERT_TRUE(dialog.StartButton(2)->isVisible());
  dialog.StartButton(2)->click();
  // The result is kStartErosion + group - 1, here 101 + 2 - 1 = 102.
  EXPECT_EQ(dialog.result(), 102);
  const TRasterSettings& s = RasterEngine().RasterSettings;
  EXPECT_EQ(s.ErosionSteps, 3);
  EXPECT_EQ(s.DilationSteps, 4);
  EXPECT_EQ(s.ContourSteps, 5);
  EXPECT_EQ(s.BlackSpeckleSize, 60);
  EXPECT_EQ(s.WhiteSpeckleSize, 0);
  // The fields show the stored values next time; page 0 hides the start
  // buttons.
  dialog.ResetMode();
  dialog.show();
  EXPECT_EQ(dialog.Edit(4)->text(), QStringLiteral("60"));
  EXPECT_FALSE(dialog.StartButton(1)->isVisible());
  dialog.OnCancel();
}

TEST_F(FilterDialogsTest, GreyPaletteIsPreselectedByBrightness) {
  auto raster = GreyRaster();
  TDlg_Color dialog(RasterEngine());
  dialog.SetRaster(raster.get());
  // The brightness field starts at 200 and the limit is inclusive: 0 to 200 are selected, 201 to
  // 255 are not.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(dialog.Selection[static_cast<size_t>(i)], i <= 200) << i;
  dialog.SetDlgItemText(TDlg_Color::IDC_BRIGHTNESS, QStringLiteral("10"));
  dialog.Preselect();
  EXPECT_TRUE(dialog.Selection[10]);
  EXPECT_FALSE(dialog.Selection[11]);
  // Not a number: nothing selected.
  dialog.SetDlgItemText(TDlg_Color::IDC_BRIGHTNESS, QStringLiteral("x"));
  dialog.Preselect();
  EXPECT_FALSE(dialog.HasSelection());
}

TEST_F(FilterDialogsTest, ClicksSelectCellsRowsColumnsOrAll) {
  auto raster = GreyRaster();
  TDlg_Color dialog(RasterEngine());
  // Leaves 0 to 200 selected; the clicks below build on this state and on each other, so their
  // order matters.
  dialog.SetRaster(raster.get());
  // Row 3 (indices 48 .. 63) is selected: Ctrl on a selected cell clears it.
  dialog.ClickCell(50, Qt::ControlModifier);
  for (int i = 48; i < 64; ++i) EXPECT_FALSE(dialog.Selection[static_cast<size_t>(i)]) << i;
  // 47 ends row 2 and 64 begins row 4, so the click stayed within its row.
  EXPECT_TRUE(dialog.Selection[47]);
  EXPECT_TRUE(dialog.Selection[64]);
  // 255 = 15 * 16 + 15 lies above the limit of 200, so the whole column takes the state selected.
  dialog.ClickCell(255, Qt::AltModifier);  // column 15, cell unselected
  for (int i = 15; i < 256; i += 16) EXPECT_TRUE(dialog.Selection[static_cast<size_t>(i)]) << i;
  dialog.ClickCell(0, Qt::ShiftModifier);  // cell 0 selected: all cleared
  EXPECT_FALSE(dialog.HasSelection());
  dialog.ClickCell(7, Qt::NoModifier);
  EXPECT_TRUE(dialog.Selection[7]);
  EXPECT_FALSE(dialog.Selection[8]);
  // The cells under the pointer.
  EXPECT_EQ(TPaletteGrid::CellAt(16, 16), 0);
  // The point is (57, 75): (57 - 16) / 18 gives column 2, (75 - 16) / 18 gives row 3, and 3 * 16 +
  // 2 = 50.
  EXPECT_EQ(TPaletteGrid::CellAt(16 + 18 * 2 + 5, 16 + 18 * 3 + 5), 50);
  EXPECT_EQ(TPaletteGrid::CellAt(15, 40), -1);
  // x = 304 is the first position to the right of column 15.
  EXPECT_EQ(TPaletteGrid::CellAt(16 + 18 * 16, 40), -1);
}

TEST_F(FilterDialogsTest, OkSelectsEqualColoursTooAndStoresTheSelection) {
  auto raster = GreyRaster();
  // Entry 250 gets the colour of entry 5.
  RGBQUAD* palette = raster->GetPalette();
  palette[250] = palette[5];
  TDlg_Color dialog(RasterEngine());
  // Set before SetRaster, which preselects with the limit it finds: with 0 only the black entry 0
  // is selected, so the Shift click on it clears the grid.
  dialog.SetDlgItemText(TDlg_Color::IDC_BRIGHTNESS, QStringLiteral("0"));
  dialog.SetRaster(raster.get());
  dialog.ClickCell(0, Qt::ShiftModifier);  // cell 0 selected: all cleared
  dialog.ClickCell(5, Qt::NoModifier);
  dialog.show();
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), ui::IDOK);
  // Cell 5 alone was clicked; 250 must follow because it has the same colour.
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(raster->FMonoTable[static_cast<size_t>(i)] != 0, i == 5 || i == 250) << i;
}

TEST_F(FilterDialogsTest, ShrinkBordersStoresItsValuesAndAlwaysUnlocksTheMarking) {
  TDlg_ShrinkB& dialog = ShrinkBordersDialog();
  dialog.LockToCrop();
  dialog.show();
  EXPECT_FALSE(dialog.RadioMark->isEnabled());
  EXPECT_TRUE(dialog.RadioRaster->isChecked());
  dialog.EditSpeckle->setText(QStringLiteral("9"));
  // Cancel has to lift the lock as well, or the process-wide dialog would stay restricted for its
  // next caller.
  dialog.OnCancel();
  EXPECT_TRUE(dialog.RadioMark->isEnabled());
  EXPECT_EQ(RasterEngine().RasterSettings.ShrinkSpeckleSize, saved.ShrinkSpeckleSize);
  dialog.show();
  dialog.EditOffset->setText(QStringLiteral("1001"));
  dialog.OnOK();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(RasterEngine().LastMessageText,
            "\"Parallelabstand [pixel]:\" muss eine Integer zwischen -1000 und 1000 sein.");
  dialog.EditSpeckle->setText(QStringLiteral("9"));
  dialog.EditOffset->setText(QStringLiteral("-12"));
  dialog.CheckBoxSpeckle->setChecked(true);
  dialog.OnOK();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(RasterEngine().RasterSettings.ShrinkSpeckleSize, 9);
  EXPECT_EQ(RasterEngine().RasterSettings.ShrinkOffset, -12);
  EXPECT_TRUE(RasterEngine().RasterSettings.ShrinkIgnoreSpeckles);
}

TEST_F(FilterDialogsTest, ExportAndDitherChoices) {
  TDlg_ExportOpt& exportOpt = ExportOptionsDialog();
  // Chosen before show on purpose: showing the dialog must set the choice back to the main raster.
  exportOpt.RadioPaste->setChecked(true);
  exportOpt.show();
  EXPECT_TRUE(exportOpt.RadioMain->isChecked());
  EXPECT_FALSE(exportOpt.PartRasterChosen());
  exportOpt.OnCancel();
  TDlg_Dither& dither = DitherDialog();
  EXPECT_TRUE(dither.RDitherMinus->isChecked());
  EXPECT_FALSE(dither.Dither());
  EXPECT_EQ(dither.windowTitle(), QStringLiteral("Farbtiefe ändern"));
}

TEST_F(FilterDialogsTest, Screens) {
  auto raster = TCRaster::CreateBlank(RasterEngine(), 16, 16, 8, 300, 255, true);
  RGBQUAD* palette = raster->GetPalette();
  // RGBQUAD holds blue, green, red in this order, so entry 0 is pure red and entry 63 is red 3,
  // blue 252.
  for (int i = 0; i < 64; ++i) palette[i] = RGBQUAD{BYTE(i * 4), 0, BYTE(255 - i * 4), 0};
  TDlg_Color& colour = ColourDialog();
  colour.SetRaster(raster.get());
  colour.show();
  // Lets the pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  const QImage image = ui::test::GrabToPng(&colour, QStringLiteral("filter_colour_dialog"));
  // The palette lies whole inside the dialog and left of its other controls.
  ASSERT_TRUE(ui::test::IsShownWhole(colour.Grid));
  EXPECT_GE(colour.Grid->width(), 16 + 18 * 16);
  const QRect label = colour.GetDlgItem(101)->geometry();
  EXPECT_GE(label.left(), 16 + 18 * 16);
  // Cell 0 (palette entry 0: red) is painted at its place.
  const QPoint cell = ui::test::RectIn(colour.Grid, &colour).topLeft() + QPoint(16 + 9, 16 + 9);
  EXPECT_EQ(image.pixelColor(cell), QColor(255, 0, 0));
  colour.OnCancel();

  TDlg_EroDil& filters = FilterParameterDialog();
  filters.SetPage(1);
  filters.show();
  QApplication::processEvents();
  ui::test::GrabToPng(&filters, QStringLiteral("filter_parameter_dialog"));
  for (int g = 1; g <= 5; ++g) EXPECT_TRUE(ui::test::IsShownWhole(filters.StartButton(g)));
  filters.OnCancel();
  ShrinkBordersDialog().show();
  QApplication::processEvents();
  ui::test::GrabToPng(&ShrinkBordersDialog(), QStringLiteral("filter_shrink_borders"));
  ShrinkBordersDialog().OnCancel();
}

}  // namespace
