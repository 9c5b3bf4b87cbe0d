/*
 * Checks the two text windows and the rectangle of a text against worked numbers. The stepping
 * tests share a fixture with eight texts in one editor and drive the window through its public
 * methods, then look at the edit fields, the editor's list and the deletion state; the entry
 * dialog gets simulated key presses instead.
 */
#include "rasterctl/editor/text_entry.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakePage;

// Height 39.37 and length 393.7 pixels put the far corner at (1393.7, 460.6), rounded to 1394 and
// 461; a third of the height adds 13 on each side.
TEST(TextRectangleTest, TenCharactersOfTwoAndAHalfMillimetres) {
  TText text;
  text.X = 1000, text.Y = 500, text.Height = 2.5, text.Angle = 0;
  text.Text = "0123456789";
  const TRect r = TextRectangle(text, 400);
  EXPECT_EQ(r.left, 1000 - 13);
  EXPECT_EQ(r.top, 461 - 13);
  EXPECT_EQ(r.right, 1394 + 13);
  EXPECT_EQ(r.bottom, 500 + 13);
  // Without a resolution 400 dpi is taken; a quarter turn stands upright.
  EXPECT_EQ(TextRectangle(text, 0).right, r.right);
  // Turned by 90 degrees the text runs upwards from y = 500 to 106, and its height extends to the
  // left, from x = 1000 to 961.
  text.Angle = 90;
  const TRect up = TextRectangle(text, 400);
  EXPECT_EQ(up.left, 1000 - 39 - 13);
  EXPECT_EQ(up.top, 500 - 394 - 13);
}

// The texts T1 to T8 stand at y = 300 and x = 100, 300 and so on up to 1500, so each label is one
// above its list index.
class TextModeTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Open(MakePage(3000, 2000), 800, 600, TEditorSetting::FrameChild);
    for (int i = 0; i < 8; ++i) {
      auto t = TText::Create(100 + 200 * i, 300, RasterEngine().RasterSettings);
      t->Text = "T" + std::to_string(i + 1);
      editor->Vectors->Texts.AddText(std::move(t));
    }
    mode = std::make_unique<TH_TextMode>();
    mode->BindEditor(editor.get());
  }
  void TearDown() override {
    mode.reset();
    EditorFixture::TearDown();
  }
  std::string Current() const { return mode->Edittxt->text().toStdString(); }
  std::unique_ptr<TH_TextMode> mode;
};

TEST_F(TextModeTest, StepsThroughTheTextsAndScrollsToThem) {
  mode->FirstText();
  EXPECT_EQ(Current(), "T1");
  EXPECT_EQ(mode->windowTitle().toStdString(), "Text #1");
  mode->NextText();
  mode->NextText();
  EXPECT_EQ(Current(), "T3");
  // The text's insertion point lies at client (200, 200).
  int32_t cx = 0, cy = 0;
  // T3 has index 2 and so x = 100 + 200 * 2 = 500.
  editor->RasterToClient(500, 300, cx, cy);
  EXPECT_NEAR(cx, 200, 1);
  EXPECT_NEAR(cy, 200, 1);
  mode->LastText();
  // A step past either end stays on the last or first text.
  mode->NextText();
  EXPECT_EQ(Current(), "T8");
  mode->FirstText();
  mode->PreviousText();
  EXPECT_EQ(Current(), "T1");
}

// Deleting T5 at index 4 moves T6 to that index, so the next step has to land on 4 and not on 5.
TEST_F(TextModeTest, AfterDeletingTheFifthNextAndPreviousAreItsNeighbours) {
  mode->FirstText();
  for (int i = 0; i < 4; ++i) mode->NextText();
  EXPECT_EQ(Current(), "T5");
  mode->DeleteText();
  EXPECT_TRUE(TextDeleted());
  EXPECT_EQ(editor->Vectors->Texts.Count(), 7);
  EXPECT_EQ(mode->windowTitle().toStdString(), "F9 vektorisiert den gelöschten Text");
  EXPECT_EQ(DeletedTextRect().left, 900 - 13);
  mode->NextText();
  EXPECT_EQ(Current(), "T6");
  EXPECT_FALSE(TextDeleted());
  mode->DeleteText();  // T6 at index 4
  // The gap is at index 4 again, and the step back leads to index 3, which is T4.
  mode->PreviousText();
  EXPECT_EQ(Current(), "T4");
}

TEST_F(TextModeTest, TakesOverTheEditsAndRefusesBadNumbers) {
  mode->FirstText();
  mode->Edittxt->setText("Raum 12");
  mode->EditH->setText("5");
  mode->EditW->setText("30");
  EXPECT_TRUE(mode->TakeOver());
  // The reference stays usable below because TakeOver changes the text in place.
  const TText& t = *editor->Vectors->Texts.GetText(0);
  EXPECT_EQ(t.Text, "Raum 12");
  EXPECT_DOUBLE_EQ(t.Height, 5.0);
  EXPECT_DOUBLE_EQ(t.Angle, 30.0);
  EXPECT_EQ(t.PixelHeight, 7874);  // 5 mm at 400 dpi, in hundredths
  // A number that cannot be read: the text and the numbers before it are
  // taken, the pixel height stays.
  mode->Edittxt->setText("Flur");
  mode->EditH->setText("3");
  mode->EditW->setText("schräg");
  EXPECT_FALSE(mode->TakeOver());
  EXPECT_EQ(RasterEngine().LastMessageText, "Falsche Eingabe");
  EXPECT_EQ(t.Text, "Flur");
  EXPECT_DOUBLE_EQ(t.Height, 3.0);
  EXPECT_DOUBLE_EQ(t.Angle, 30.0);
  EXPECT_EQ(t.PixelHeight, 7874);
}

// The window outlives its editor here: its pointer turns null, the steps return early and TakeOver
// reports true.
TEST_F(TextModeTest, NothingHappensOnceTheEditorIsGone) {
  mode->FirstText();
  editor.reset();
  mode->NextText();
  mode->DeleteText();
  EXPECT_TRUE(mode->TakeOver());
  EXPECT_EQ(mode->BoundEditor(), nullptr);
}

TEST(TextEditTest, TwoEntersEndTheEntry) {
  ui::EnsureGuiApplication();
  TDlg_TextEdit dialog;
  dialog.show();
  QTest::keyClicks(dialog.Memo, "Zeile");
  QTest::keyClick(dialog.Memo, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClicks(dialog.Memo, "zwei");
  QTest::keyClick(dialog.Memo, Qt::Key_Return);
  // The second Enter in a row accepts; the one after "Zeile" did not, because typing "zwei" came
  // in between.
  QTest::keyClick(dialog.Memo, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.Text(), "Zeile\nzwei");
  EXPECT_EQ(dialog.Size->value(), 32);
}

}  // namespace
