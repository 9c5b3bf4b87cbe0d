/*
 * Tests the digitiser window, its scale dialog and the plan-head text helpers against a fake
 * editor. The fixture builds that editor on the raster engine, and a window reaches it through a
 * lookup callback, so a test can act on the window and then read the effect from the editor, the
 * engine or the files on disk. Most checks call the window's methods directly; messages are
 * answered in advance through the prompt helper.
 */
#include "rasterctl/recognition_dialogs/digitiser_window.h"

#include <QPushButton>
#include <QStyleOptionButton>
#include <QTableWidget>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/ui_test_support.h"
#include "rasterctl/recognition_dialogs/polygon_dialogs.h"
#include "rasterctl/recognition_dialogs/recognition_dialogs_test_support.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_state.h"

namespace recognition_dialogs_test {
namespace {

// Owns the fake editor; the windows are locals of the tests, so they are gone before the editor is
// destroyed.
class DigitiserWindowTest : public RecognitionDialogsTest {
 protected:
  void SetUp() override {
    // The base class goes first because the editor is built from its engine and its path helper.
    RecognitionDialogsTest::SetUp();
    editor_ = ThreeRoomEditor(engine_, Path("plan.tif"));
  }
  TDigitiserEditorLookup Lookup() {
    // The callback reads the pointer at each call, not once at creation, so the window sees
    // whatever editor the fixture holds at that moment.
    return [this]() -> IDigitiserEditor* { return editor_.get(); };
  }
  std::unique_ptr<TFakeDigitiserEditor> editor_;
};

TEST_F(DigitiserWindowTest, TableListsThePolygonsAndSavesTheProject) {
  TDlg_Hough window(engine_, Lookup());
  window.ShowModeless();
  EXPECT_TRUE(VectorState(engine_).Digitizer.Visible);
  // Row 0 is the header, so three polygons give four rows, and row 2 is the second polygon.
  ASSERT_EQ(window.Table.Grid.RowCount(), 4);
  auto* grid = window.GetDlgItemAs<QTableWidget>(TDlg_Hough::IDC_TABLE);
  ASSERT_TRUE(grid);
  // The Qt widget takes row before column, whereas Grid.Cell takes column before row.
  EXPECT_EQ(grid->item(2, kAreaNumber)->text(), QStringLiteral("R002"));
  // A name typed into the table marks the table changed; the save writes
  // both files and clears the flag.
  grid->item(2, kAreaName)->setText(QStringLiteral("Flur"));
  EXPECT_EQ(window.Table.Grid.Cell(kAreaName, 2), "Flur");
  EXPECT_TRUE(window.Table.Changed);
  EXPECT_EQ(window.SaveProject(), 1);
  EXPECT_FALSE(window.Table.Changed);
  EXPECT_TRUE(std::filesystem::exists(Path("plan.kmd")));
  EXPECT_TRUE(std::filesystem::exists(Path("plan.fmf")));
  // No answer is queued here: with the flag cleared by the save, IDNO comes back without a
  // question.
  EXPECT_EQ(window.AskSaveChanges(), ui::IDNO);
  // Exports beside the raster.
  EXPECT_EQ(window.ExportXls(Path("plan.xls")), 1);
  EXPECT_TRUE(std::filesystem::exists(Path("plan.xls")));
  EXPECT_EQ(window.ExportDxf(), 1);
  EXPECT_TRUE(std::filesystem::exists(Path("plan.dxf")));
  EXPECT_EQ(window.ExportPdf(), 1);
  EXPECT_EQ(editor_->pdf, Path("plan.pdf"));
  // Makes the fake's PDF output fail; the window must hand the same status on and leave the
  // message in the engine.
  editor_->pdf_status = kRasterSaveFailed;
  EXPECT_EQ(window.ExportPdf(), kRasterSaveFailed);
  EXPECT_EQ(engine_.LastMessageText, "Fehler beim Speichern");
}

TEST_F(DigitiserWindowTest, RowsMoveAndDeleteWithTheirPolygons) {
  TDlg_Hough window(engine_, Lookup());
  window.ShowModeless();
  window.SelectRow(1, false);
  // Naming the row first gives the test a mark to follow: after the move both the name and the
  // start position must be found in row 2.
  window.Table.Grid.SetCell(kAreaName, 1, "Erster");
  window.RowDownClick();
  EXPECT_EQ(window.SelectedRow(), 2);
  EXPECT_EQ(window.Table.Grid.Cell(kAreaName, 2), "Erster");
  EXPECT_EQ(window.Table.RowX(2), 20);
  // The answer must be queued before the click, because the delete asks its question inside the
  // call.
  prompt_.AnswerMessage(ui::IDYES);
  window.DeleteClick();
  EXPECT_EQ(window.Table.Grid.RowCount(), 3);
  // Each room has four elements, so deleting one takes the count from 12 to 8, and the undo below
  // returns it to 12.
  EXPECT_EQ(editor_->polygons.Count(), 8);
  // Undo brings the polygon back.
  window.UndoClick();
  EXPECT_EQ(editor_->polygons.Count(), 12);
  // The modes reach the editor; the skipped snaps only with snapping on.
  window.SetMode(2);
  EXPECT_EQ(editor_->capture_mode, 2);
  EXPECT_EQ(window.RightButtonMode(), 2);
  window.SkipSnap(2);
  EXPECT_EQ(editor_->snap_countdown, 2);
}

// Every button of the "Digit" page shows its whole text; the two snap
// buttons explain themselves, and "Bogen / Kreis" stays down and makes the
// next points arc points.
TEST_F(DigitiserWindowTest, TheDigitPageShowsWholeTextsAndTheArcButton) {
  TDlg_Hough window(engine_, Lookup());
  window.ShowModeless();
  const QImage shot = window.grab().toImage();
  // With the variable set to a folder, the picture is kept there for inspection; the checks do not
  // depend on it.
  if (const char* keep = std::getenv("MERO_KEEP_GRABS"))
    shot.save(QString::fromUtf8(keep) + "/digitiser.png");
  int buttons = 0;
  for (const QPushButton* button : window.findChildren<QPushButton*>()) {
    // Buttons on pages that are not showing are passed over, as they do not appear in the picture.
    if (!button->isVisibleTo(&window) || button->text().isEmpty()) continue;
    ++buttons;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // The text is measured against the area the style leaves inside the button frame, which is
    // narrower than the button itself.
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), contents.width())
        << button->text().toStdString();
    EXPECT_TRUE(ui::test::ShowsItsText(shot, button, &window)) << button->text().toStdString();
  }
  // Guards against a loop that passes because it found hardly any buttons.
  EXPECT_GE(buttons, 20);
  auto* skip1 = window.GetDlgItemAs<QAbstractButton>(TDlg_Hough::IDC_SKIP1);
  auto* skip2 = window.GetDlgItemAs<QAbstractButton>(TDlg_Hough::IDC_SKIP2);
  ASSERT_TRUE(skip1 && skip2);
  EXPECT_EQ(skip1->toolTip(), QString::fromUtf8("nächster Rasterfang aus"));
  EXPECT_EQ(skip2->toolTip(), QString::fromUtf8("nächster und übernächster Rasterfang aus"));
  auto* arc = window.GetDlgItemAs<QAbstractButton>(TDlg_Hough::IDC_ARC);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(arc->text(), QStringLiteral("Bogen / Kreis"));
  EXPECT_FALSE(window.ArcPoints());
  arc->click();
  EXPECT_TRUE(window.ArcPoints());
  arc->click();
  EXPECT_FALSE(window.ArcPoints());
}

// The field shows 90 minus the drawing angle: an angle of 0 would give 90, which is displayed as
// 0.0000, and pi/6 (30 degrees) gives 60.0000.
TEST_F(DigitiserWindowTest, AngleIsShownFromTheYAxis) {
  TDlg_Hough window(engine_, Lookup());
  SetDrawingAngle(VectorState(engine_), 0);
  window.ShowAngle();
  EXPECT_EQ(window.GetDlgItemText(TDlg_Hough::IDC_ANGLE), QStringLiteral("0.0000"));
  SetDrawingAngle(VectorState(engine_), 3.14159265358979323846 / 6);
  window.ShowAngle();
  EXPECT_EQ(window.GetDlgItemText(TDlg_Hough::IDC_ANGLE), QStringLiteral("60.0000"));
}

TEST_F(DigitiserWindowTest, PlanHeadValuesComeFromTheRemark) {
  const std::vector<std::string> placeholders{"<typ>", "<geschoss>"};
  EXPECT_EQ(PlaceholderValues("<typ>Schnitt<geschoss>ERDGESCHOSS", placeholders),
            (std::vector<std::string>{"Schnitt", "ERDGESCHOSS"}));
  // Placeholders match without regard to case, and the missing second one still yields an empty
  // entry, so values stay aligned with placeholders.
  EXPECT_EQ(PlaceholderValues("<TYP>Ansicht", placeholders),
            (std::vector<std::string>{"Ansicht", ""}));
  // Three basement storeys, the ground floor and seven upper storeys make 11.
  EXPECT_EQ(PlaceholderChoices("<Geschoss>").size(), 11u);
  EXPECT_TRUE(PlaceholderChoices("<datum>").empty());
}

TEST_F(DigitiserWindowTest, ScaleDialogCancelChangesNothing) {
  TDlg_Hough window(engine_, Lookup());
  TDlg_HoughScale dialog(engine_, *editor_, &window);
  dialog.OnInitDialog();
  dialog.SetDlgItemText(TDlg_HoughScale::IDC_M2, QStringLiteral("250"));
  dialog.OnCancel();
  // The settings and the georeference start from different scales (1 and 100), so both are checked
  // to be untouched by the cancel.
  EXPECT_DOUBLE_EQ(engine_.RasterSettings.ScaleDenominator, 1.0);
  EXPECT_DOUBLE_EQ(editor_->georef.ScaleY, 100);
  dialog.SetDlgItemText(TDlg_HoughScale::IDC_M2, QStringLiteral("250"));
  EXPECT_TRUE(dialog.Store());
  EXPECT_DOUBLE_EQ(editor_->georef.ScaleY, 250);
  EXPECT_DOUBLE_EQ(engine_.RasterSettings.ScaleDenominator, 250);
  // Text that is not a number makes Store refuse.
  dialog.SetDlgItemText(TDlg_HoughScale::IDC_M1, QStringLiteral("x"));
  EXPECT_FALSE(dialog.Store());
}

}  // namespace
}  // namespace recognition_dialogs_test
