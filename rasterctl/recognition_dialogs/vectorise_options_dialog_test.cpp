/*
 * Operates the options window through its controls and compares the engine's settings, the last
 * message and the state of the controls afterwards. Each test makes its own window on the
 * fixture's engine and shows it first, because showing is what loads the settings into the
 * controls. The cases cover refused entries, edits that depend on a check box, storing by page and
 * the switch for the outside engine.
 */
#include "rasterctl/recognition_dialogs/vectorise_options_dialog.h"

#include <QCheckBox>

#include "rasterctl/recognition/outside_engine.h"
#include "rasterctl/recognition_dialogs/recognition_dialogs_test_support.h"

namespace recognition_dialogs_test {
namespace {

class VectoriseOptionsTest : public RecognitionDialogsTest {};

TEST_F(VectoriseOptionsTest, AnAngleOutOfRangeIsNamedAndKeepsTheWindowOpen) {
  TDlg_VecOCR window(engine_);
  window.ShowModeless();
  // One above the upper limit of 15.
  window.SetDlgItemText(TDlg_VecOCR::IDC_EDIT_ANGLE, QStringLiteral("16"));
  window.OnOK();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(engine_.LastMessageText,
            "\"Linienausrichtung bis maximal Grad:\" muss eine Integer zwischen 1 und 15 sein.");
  // Still the value from before, so the refused OK stored nothing.
  EXPECT_EQ(engine_.RasterSettings.Vectorize.AlignMaxDegrees, 2);
  // A text height below 0.001 is refused with its label.
  window.SetDlgItemText(TDlg_VecOCR::IDC_EDIT_ANGLE, QStringLiteral("7"));
  // The angle had to be corrected first: it is checked before the heights and would be named
  // instead.
  window.SetDlgItemText(TDlg_VecOCR::IDC_EDIT_MIN, QStringLiteral("0"));
  EXPECT_FALSE(window.Apply());
  EXPECT_EQ(engine_.LastMessageText, "\"Min:\" muss ein positiver Gleitkommawert sein.");
  window.SetDlgItemText(TDlg_VecOCR::IDC_EDIT_MIN, QStringLiteral("1.5"));
  window.OnOK();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(engine_.RasterSettings.Vectorize.AlignMaxDegrees, 7);
  EXPECT_DOUBLE_EQ(engine_.RasterSettings.OcrMinHeightMM, 1.5);
}

TEST_F(VectoriseOptionsTest, UncheckingArcsDisablesTheDiameter) {
  TDlg_VecOCR window(engine_);
  window.ShowModeless();
  EXPECT_TRUE(window.GetDlgItem(TDlg_VecOCR::IDC_EDIT_ARCS)->isEnabled());
  // setChecked emits toggled, which runs EnableEdits just as a click does.
  window.GetDlgItemAs<QCheckBox>(TDlg_VecOCR::IDC_ARCS)->setChecked(false);
  EXPECT_FALSE(window.GetDlgItem(TDlg_VecOCR::IDC_EDIT_ARCS)->isEnabled());
  window.OnCancel();
  // The box was off at the cancel, yet the setting keeps its value.
  EXPECT_TRUE(engine_.RasterSettings.Vectorize.CirclesArcs);
}

TEST_F(VectoriseOptionsTest, LeavingThePageStoresItOnly) {
  TDlg_VecOCR window(engine_);
  window.ShowModeless();
  auto* tab = window.GetDlgItemAs<ui::CTabControl>(TDlg_VecOCR::IDC_TAB);
  ASSERT_TRUE(tab);
  // Goes through the tab bar, not ShowPage, so that PageChanged runs and stores the page left.
  tab->TabBar()->setCurrentIndex(1);
  EXPECT_EQ(window.CurrentPage(), 2);
  window.CheckDlgButton(TDlg_VecOCR::IDC_OCR, 1);
  window.CheckDlgButton(TDlg_VecOCR::IDC_DASHED, 1);  // on page 1, not stored now
  // Leaves page 2, so only the OCR options are stored; the dashed box changed on hidden page 1
  // stays out of the settings.
  tab->TabBar()->setCurrentIndex(0);
  EXPECT_EQ(window.CurrentPage(), 1);
  EXPECT_TRUE(engine_.RasterSettings.OcrEnabled);
  EXPECT_FALSE(engine_.RasterSettings.Vectorize.Dashed);
  // The mode radios are read directly.
  EXPECT_FALSE(window.QuickVectorizing());
  window.CheckDlgButton(TDlg_VecOCR::IDC_RADIO_INTENSIVE, 1);
  EXPECT_TRUE(window.IntensiveVectorizing());
  // The batch job's use switches the wall detection off until the close.
  engine_.RasterSettings.DetectWalls = true;
  window.PrepareBatch();
  EXPECT_FALSE(engine_.RasterSettings.DetectWalls);
  EXPECT_FALSE(window.GetDlgItem(TDlg_VecOCR::IDC_WALLS)->isEnabled());
  // Closing emits finished, whose handler enables the box again.
  window.OnCancel();
  EXPECT_TRUE(window.GetDlgItem(TDlg_VecOCR::IDC_WALLS)->isEnabled());
}

// "Einzelzeichen mit Tesseract" is on the OCR page, off by default, and
// switching it off lets the engine go.
TEST_F(VectoriseOptionsTest, TheOutsideEngineIsAnOptionOfTheOcrPage) {
  TDlg_VecOCR window(engine_);
  window.ShowModeless();
  auto* box = window.GetDlgItemAs<QCheckBox>(TDlg_VecOCR::IDC_OUTSIDE_ENGINE);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), QStringLiteral("Einzelzeichen mit Tesseract"));
  EXPECT_FALSE(box->isChecked());
  // Page 1 is on show, so the control is hidden within the window; isVisibleTo asks about that
  // relation to the window.
  EXPECT_FALSE(box->isVisibleTo(&window));
  window.ShowPage(2);
  EXPECT_TRUE(box->isVisibleTo(&window));
  box->setChecked(true);
  ASSERT_TRUE(window.Apply());
  EXPECT_TRUE(engine_.RasterSettings.OcrOutsideEngine);
  // The setting is on by now, so this is a real change and StoreOcr applies the option again; from
  // off to off it would skip that call.
  box->setChecked(false);
  window.OnOK();
  EXPECT_FALSE(engine_.RasterSettings.OcrOutsideEngine);
  EXPECT_FALSE(OutsideEngine(engine_).Loaded());
}

}  // namespace
}  // namespace recognition_dialogs_test
