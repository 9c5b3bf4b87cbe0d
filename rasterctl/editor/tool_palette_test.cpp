/*
 * Checks the shared tool state, the zoom ratio and the tool windows against the real engine
 * settings. A recording IToolButtons stands in for the main frame, and the dialogs are driven by
 * setting their fields and calling accept(), without a modal loop. Since the state is
 * process-wide, tests set the values they rely on and put back the tool state and the silent flag
 * they changed.
 */
#include "rasterctl/editor/tool_palette.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include "platform/ui/application.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/editor_test_support.h"

namespace {

// The initial values are ones the setters never send, so a notification that did not happen shows
// up as -1 or 123.
class TRecordingButtons : public IToolButtons {
 public:
  void PressToolButton(uint8_t tool) override { this->tool = tool; }
  void PressPenColourButton(COLORREF colour) override { this->colour = colour; }
  void ShowEraserWidth(int32_t width) override { eraser = width; }
  int tool = -1;
  COLORREF colour = 123;
  int32_t eraser = -1;
};

// The registered pointer refers to a member of the fixture, so TearDown must unregister it before
// the fixture is destroyed. Tool and colour are reset because they outlive the test.
class ToolPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { SetToolButtons(&buttons); }
  void TearDown() override {
    SetToolButtons(nullptr);
    FreehandTool() = kToolMarker;
    PenColor() = 0;
  }
  TRecordingButtons buttons;
};

// Covers both ends of the 9 to 16 and 17 to 32 ranges, and values on either side, which fall back
// to 8. Setting and notification must agree each time.
TEST_F(ToolPaletteTest, EraserWidths) {
  struct TCase {
    int32_t given, stored;
  };
  for (const TCase& c : {TCase{8, 8}, TCase{9, 16}, TCase{16, 16}, TCase{17, 32}, TCase{32, 32},
                         TCase{33, 8}, TCase{0, 8}, TCase{-16, 8}}) {
    SCOPED_TRACE(c.given);
    SetEraserWidth(c.given);
    EXPECT_EQ(GetEraserWidth(), c.stored);
    EXPECT_EQ(buttons.eraser, c.stored);
  }
}

// The tool 7 and the green colour are stored, yet the recorder must still hold the eraser and
// white from the calls before.
TEST_F(ToolPaletteTest, ToolsAndColoursPressTheirButtons) {
  SelectPenTool(kToolEraser);
  EXPECT_EQ(FreehandTool(), kToolEraser);
  EXPECT_EQ(buttons.tool, kToolEraser);
  SelectPenTool(7);  // no button of its own
  EXPECT_EQ(FreehandTool(), 7);
  EXPECT_EQ(buttons.tool, kToolEraser);
  SelectPenColour(0xFFFFFF);
  EXPECT_EQ(buttons.colour, 0xFFFFFFu);
  SelectPenColour(0x00FF00);
  EXPECT_EQ(PenColor(), 0x00FF00u);
  EXPECT_EQ(buttons.colour, 0xFFFFFFu);
}

TEST(ZoomRatioTest, ChecksBothNumbers) {
  double ratio = 0;
  std::string message;
  EXPECT_TRUE(ZoomRatioOf("3", "1", ratio, message));
  EXPECT_DOUBLE_EQ(ratio, 3.0);
  EXPECT_TRUE(ZoomRatioOf("1", "2.5", ratio, message));
  EXPECT_DOUBLE_EQ(ratio, 0.4);
  EXPECT_FALSE(ZoomRatioOf("2", "0", ratio, message));
  EXPECT_NE(message.find("Zoomfaktor"), std::string::npos);
  // Emptied so that the next assertion proves the second failure wrote a message of its own.
  message.clear();
  EXPECT_FALSE(ZoomRatioOf("x", "1", ratio, message));
  EXPECT_FALSE(message.empty());
  TRasterSettings& s = RasterEngine().RasterSettings;
  // A known ratio, so that the refused "2" to "0" can be seen to leave it unchanged.
  s.ZoomXY = 1;
  EXPECT_FALSE(StoreZoomRatio("2", "0", message));
  EXPECT_DOUBLE_EQ(s.ZoomXY, 1.0);
  EXPECT_TRUE(StoreZoomRatio("4", "1", message));
  EXPECT_DOUBLE_EQ(s.ZoomXY, 4.0);
  EXPECT_EQ(s.ZoomXText, "4");
  EXPECT_EQ(s.ZoomYText, "1");
}

}  // namespace

namespace {

// The same dialog is refused once and then accepted, which shows that a refusal keeps it usable
// and stores nothing.
TEST(ToolDialogsTest, ZoomRatioDialogRefusesAZeroAndStoresAGoodRatio) {
  ui::EnsureGuiApplication();
  RasterEngine().SilentMessages = true;
  TRasterSettings& s = RasterEngine().RasterSettings;
  s.ZoomXText = "1", s.ZoomYText = "1", s.ZoomXY = 1;
  TDlg_Zoomx_y dialog;
  dialog.show();
  EXPECT_EQ(dialog.Edit1->text(), "1");
  dialog.Edit1->setText("2");
  dialog.Edit2->setText("0");
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());  // refused: the dialog stays open
  EXPECT_DOUBLE_EQ(s.ZoomXY, 1.0);
  dialog.Edit1->setText("3");
  dialog.Edit2->setText("1");
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_DOUBLE_EQ(s.ZoomXY, 3.0);
  RasterEngine().SilentMessages = false;
}

// Starts from settings that differ from what is entered later, so loading on show and storing on
// accept are both proved. An empty text and "0" must each keep the dialog open.
TEST(ToolDialogsTest, PenWidthDialog) {
  ui::EnsureGuiApplication();
  RasterEngine().SilentMessages = true;
  TRasterSettings& s = RasterEngine().RasterSettings;
  s.PenWidth = 3, s.EraserWidth = 16, s.PenWidthAbsolute = true;
  TDlg_Stiftbreite dialog;
  dialog.show();
  EXPECT_TRUE(dialog.RB_16->isChecked());
  EXPECT_TRUE(dialog.Radio1->isChecked());
  EXPECT_EQ(dialog.Edit1->maxLength(), 2);
  for (const char* bad : {"", "0"}) {
    dialog.Edit1->setText(bad);
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible()) << bad;
  }
  dialog.Edit1->setText("12");
  dialog.RB_08->setChecked(true);
  dialog.Radio2->setChecked(true);
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(s.PenWidth, 12);
  EXPECT_EQ(GetEraserWidth(), 8);
  EXPECT_FALSE(s.PenWidthAbsolute);
  RasterEngine().SilentMessages = false;
}

TEST(ToolDialogsTest, ChoosingAShapeTakesThePenAndEndsZoomModes) {
  ui::EnsureGuiApplication();
  auto page = editor_test::MakePage(200, 100);
  TForm2 editor(nullptr, TEditorSetting::FrameChild, std::string(), nullptr);
  // The page belongs to the test's own pointer, so the editor must not take ownership of it.
  editor.OwnsRaster = false;
  editor.AttachRaster(page.get(), std::string());
  // Puts the editor into a zoom mode, so that the kZoomNone expected later must come from choosing
  // the shape.
  editor.ZoomPlus1Click();
  TToolBox box;
  box.show();
  QTest::mouseClick(box.Shapes[kShapeRect], Qt::LeftButton);
  EXPECT_EQ(ShapeType(), kShapeRect);
  EXPECT_EQ(FreehandTool(), kToolPen);
  EXPECT_EQ(editor.ZoomMode, kZoomNone);
  box.close();
  EXPECT_EQ(ShapeType(), kShapeLine);
  EXPECT_TRUE(box.Shapes[kShapeLine]->isChecked());
  // Closing the palette resets only the shape, so the pen chosen by the click is undone here for
  // later tests.
  FreehandTool() = kToolMarker;
}

}  // namespace
