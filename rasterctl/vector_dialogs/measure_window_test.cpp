/*
 * Drives the measuring window against a fake editor that records the calls it receives. A test
 * shows the window, enters points with Click as the editor would, and compares the field texts,
 * the clipboard and the recorded calls. Click goes through the window pointer, so
 * ShowMeasureWindow has to run first.
 */
#include "rasterctl/vector_dialogs/measure_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"
#include "rasterctl/vector_dialogs/vector_dialogs_test_support.h"

namespace {

using dialogs_test::DialogTest;
using dialogs_test::TFakeEditor;

class MeasureWindowTest : public DialogTest {
 protected:
  // One pixel is one millimetre.
  MeasureWindowTest() : editor(engine, 2000, 2000, 254) {
    ui::EnsureGuiApplication();
    editor.georef.SetScale(1, 10);
  }
  // The window goes before the editor member it is bound to, and the next test starts with a newly
  // made one.
  ~MeasureWindowTest() override { DestroyMeasureWindow(); }

  void Click(int32_t x, int32_t y) {
    TPointInput& input = editor.points;
    // The index is raised before the write because entry 0 of the array stays unused.
    input.Points[static_cast<size_t>(++input.PointIndex)] = {x, y, 0};
    window->UpdateResults();
  }
  std::string Text(int id) { return window->GetDlgItemText(id).toStdString(); }

  TFakeEditor editor;
  TH_Messen* window = nullptr;
};

// The perimeter of the three points is 100 + 100 + 141.42 = 341.42 and the area is half of 100 x
// 100. The clipboard follows the number of points: the length with two, the area from three on.
TEST_F(MeasureWindowTest, ClickedPointsAreMeasuredWithADecimalComma) {
  window = ShowMeasureWindow(&editor);
  EXPECT_EQ(editor.points.Kind, kMeasureInputKind);
  EXPECT_EQ(editor.points.Limit, kMeasurePointLimit);
  EXPECT_EQ(Text(TH_Messen::IDC_HILFE), "[0] Klicken Sie auf den Anfangspunkt >>");
  Click(0, 0);
  Click(100, 0);
  EXPECT_EQ(Text(TH_Messen::IDC_E_L0), "100,00");
  EXPECT_EQ(Text(TH_Messen::IDC_LABEL_W), "Winkel:");
  EXPECT_EQ(Text(TH_Messen::IDC_E_W0), "0,00°");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "100,00");
  Click(100, 100);
  EXPECT_EQ(Text(TH_Messen::IDC_LABEL_W), "Umfang:");
  EXPECT_EQ(Text(TH_Messen::IDC_E_W0), "341,42");
  EXPECT_EQ(Text(TH_Messen::IDC_E_F0), "5000,00");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "5000,00");
  EXPECT_EQ(window->windowTitle().toStdString(), "Messen - [mm] - 1:10");
  EXPECT_EQ(Text(TH_Messen::IDC_HILFE), "[3] Klicken Sie auf den nächsten Punkt >>");
  const QImage image = ui::test::GrabToPng(window, QStringLiteral("messen"));
  EXPECT_GT(
      ui::test::InkPixels(image, ui::test::RectIn(window->GetDlgItem(TH_Messen::IDC_E_W0), window)),
      20);
  // "<< Zurück" removes the last point; "Neu" all of them.
  window->SendCommand(TH_Messen::IDC_BACK);
  EXPECT_EQ(editor.points.PointIndex, 2);
  EXPECT_EQ(Text(TH_Messen::IDC_LABEL_W), "Winkel:");
  window->SendCommand(TH_Messen::IDC_NEU);
  EXPECT_EQ(editor.points.PointIndex, 0);
  EXPECT_EQ(Text(TH_Messen::IDC_E_L0), "0,00");
}

TEST_F(MeasureWindowTest, DecimalsFromTheUpDown) {
  window = ShowMeasureWindow(&editor);
  Click(0, 0);
  Click(0, 100);
  auto* spin = window->GetDlgItemAs<ui::CSpinButtons>(TH_Messen::IDC_UPDOWN);
  ASSERT_NE(spin, nullptr);
  // Three steps down from 2 reach 0 and stay there. The segment runs down the raster, which is
  // 270° since angles count y upwards. The twelve steps up that follow stop at 8.
  for (int i = 0; i < 3; ++i) emit spin->stepped(-1);
  EXPECT_EQ(Text(TH_Messen::IDC_DECIMALS), "0");
  EXPECT_EQ(Text(TH_Messen::IDC_E_W0), "270°");
  for (int i = 0; i < 12; ++i) emit spin->stepped(1);
  EXPECT_EQ(window->Decimals(), 8);
}

TEST_F(MeasureWindowTest, WallModeHandsTheFrameToTheWallRecognition) {
  window = ShowMeasureWindow(&editor);
  window->WallMode = true;
  Click(100, 100);
  Click(140, 110);
  window->close();
  // VectorizeWalls has to be the last call, after the point input was reset. The expected frame is
  // the square of half side 28 around the midpoint (120, 105), giving left 92 and bottom 133.
  EXPECT_EQ(editor.calls.back(), "VectorizeWalls");
  EXPECT_EQ(editor.wall_frame.left, 92);
  EXPECT_EQ(editor.wall_frame.bottom, 133);
  EXPECT_FALSE(window->WallMode);
  EXPECT_EQ(editor.points.PointIndex, 0);
}

TEST_F(MeasureWindowTest, ClosingEndsThePointInputAndRebindingTheOldOne) {
  TFakeEditor other(engine, 100, 100, 254);
  window = ShowMeasureWindow(&editor);
  Click(5, 5);
  ShowMeasureWindow(&other);
  ASSERT_FALSE(editor.calls.empty());
  // Binding the second editor ends the input of the first. The first was told of two results, one
  // from its own binding and one from the click.
  EXPECT_EQ(editor.calls.back(), "ResetPointInput");
  // Every result was handed to the table editor.
  EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), "TellTableEditor"), 2);
  EXPECT_EQ(window->Editor(), &other);
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(other.calls.back(), "ResetPointInput");
  EXPECT_TRUE(window->SnapToRaster());
}

}  // namespace
