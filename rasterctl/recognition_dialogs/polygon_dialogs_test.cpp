#include "rasterctl/recognition_dialogs/polygon_dialogs.h"

#include <QComboBox>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "rasterctl/recognition/digitiser_table.h"
#include "rasterctl/recognition_dialogs/digitiser_window.h"
#include "rasterctl/recognition_dialogs/recognition_dialogs_test_support.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_state.h"

namespace recognition_dialogs_test {
namespace {

// "Eigenschaften" of a row of the digitiser table: three rooms, the third
// at x = 420 ... 550.
class PolygonPropertiesTest : public RecognitionDialogsTest {
 protected:
  void SetUp() override {
    RecognitionDialogsTest::SetUp();
    editor_ = ThreeRoomEditor(engine_, Path("plan.tif"));
    window_ = std::make_unique<TDlg_Hough>(engine_,
                                           [this]() -> IDigitiserEditor* { return editor_.get(); });
    window_->ShowModeless();
  }
  void TearDown() override {
    window_.reset();
    RecognitionDialogsTest::TearDown();
  }
  // The layers of the elements of the room whose left side is at x.
  std::set<int> LayersAt(double x) const {
    std::set<int> layers;
    for (int32_t i = 0; i < editor_->polygons.Count(); ++i) {
      const TVec& v = *editor_->polygons.GetVec(i);
      if (std::min(v.X1, v.X2) >= x - 1 && std::min(v.X1, v.X2) <= x + 131) layers.insert(v.Layer);
    }
    return layers;
  }
  // The sides that start at x (a room's left side and its top and bottom).
  int SidesFrom(double x) const {
    int sides = 0;
    for (int32_t i = 0; i < editor_->polygons.Count(); ++i) {
      const TVec& v = *editor_->polygons.GetVec(i);
      if (std::fabs(std::min(v.X1, v.X2) - x) < 0.5) ++sides;
    }
    return sides;
  }
  // A plan head's block with two placeholders and a plain text.
  void WritePlanHead(const std::string& name) {
    engine_.LibraryFolder = dir + "/";
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (const char* text : {"<typ>", "<geschoss>", "Titel"})
      dxf += std::string("0\nTEXT\n8\n0\n10\n5\n20\n5\n40\n2.5\n1\n") + text + "\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    Write(name, dxf);
  }
  std::unique_ptr<TFakeDigitiserEditor> editor_;
  std::unique_ptr<TDlg_Hough> window_;
};

// The selected row's number, position and layer; OK gives its room the
// chosen layer and moves the row to the typed position.
TEST_F(PolygonPropertiesTest, LayerAndPositionOfTheSelectedRoom) {
  window_->SelectRow(3, false);
  window_->Table.Grid.SetCell(kAreaName, 3, "Bad");
  TDlg_HoughOpt dialog(engine_, *window_, *editor_, window_.get());
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Row(), 3);
  EXPECT_EQ(dialog.GetDlgItemText(TDlg_HoughOpt::IDC_POSITION), QStringLiteral("3"));
  EXPECT_EQ(dialog.GetDlgItemText(TDlg_HoughOpt::IDC_GROUP), QStringLiteral("R003"));
  EXPECT_TRUE(dialog.Placeholders().empty());
  auto* layer = dialog.GetDlgItemAs<QComboBox>(TDlg_HoughOpt::IDC_LAYER);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->count(), static_cast<int>(VectorState(engine_).Layers.size()));
  EXPECT_EQ(layer->currentIndex(), 4);  // the room's own layer
  layer->setCurrentIndex(7);
  dialog.SetDlgItemText(TDlg_HoughOpt::IDC_POSITION, QStringLiteral("1"));
  dialog.OnOK();
  EXPECT_EQ(LayersAt(420), std::set<int>{7});
  EXPECT_EQ(LayersAt(20), std::set<int>{4});
  EXPECT_EQ(window_->Table.Grid.Cell(kAreaName, 1), "Bad");
  EXPECT_EQ(window_->Table.RowX(1), 420);
}

// A row named after a plan head's block shows a choice per placeholder of
// the block with the value its remark holds; OK writes the remark from the
// choices, and "Aus Datei laden..." takes the values (and the place) of the
// row of that name in a saved table.
TEST_F(PolygonPropertiesTest, PlanHeadPlaceholdersFromTheRemarkAndFromAFile) {
  WritePlanHead("kopf.dxf");
  window_->Table.Grid.SetCell(kAreaName, 2, "kopf.dxf");
  window_->Table.Grid.SetCell(kAreaRemark, 2, "<typ>Schnitt<geschoss>ERDGESCHOSS");
  ASSERT_EQ(window_->SaveProject(), 1);
  const int32_t saved_x = window_->Table.RowX(2);

  window_->SelectRow(2, false);
  {
    TDlg_HoughOpt dialog(engine_, *window_, *editor_, window_.get());
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.Placeholders(), (std::vector<std::string>{"<typ>", "<geschoss>"}));
    ASSERT_EQ(dialog.Choices.size(), 2u);
    EXPECT_EQ(dialog.Choices[0]->count(), 3);
    EXPECT_EQ(dialog.Choices[0]->currentText(), QStringLiteral("Schnitt"));
    EXPECT_EQ(dialog.Choices[1]->currentText(), QStringLiteral("ERDGESCHOSS"));
    dialog.Choices[1]->setCurrentText(QStringLiteral("1. OBERGESCHOSS"));
    dialog.OnOK();
  }
  EXPECT_EQ(window_->Table.Grid.Cell(kAreaRemark, 2), "<typ>Schnitt<geschoss>1. OBERGESCHOSS");
  EXPECT_TRUE(window_->Table.Changed);

  // The room moved away (and its row with it); the saved table brings
  // values and place back.
  const int32_t saved_y = window_->Table.RowY(2);
  TRect box{};
  editor_->polygons.SelectChain(saved_x, saved_y, box);
  editor_->polygons.MoveMarked(false, 30, 10);
  window_->Table.Grid.SetCell(kAreaX, 2, std::to_string(saved_x + 30));
  window_->Table.Grid.SetCell(kAreaY, 2, std::to_string(saved_y + 10));
  ASSERT_EQ(SidesFrom(220), 0);
  TDlg_HoughOpt dialog(engine_, *window_, *editor_, window_.get());
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.Choices.size(), 2u);
  dialog.LoadFromFile(Path("plan.fmf"));
  EXPECT_EQ(dialog.Choices[0]->currentText(), QStringLiteral("Schnitt"));
  EXPECT_EQ(dialog.Choices[1]->currentText(), QStringLiteral("ERDGESCHOSS"));
  EXPECT_EQ(SidesFrom(220), 3);  // back in its place
  dialog.OnOK();
  EXPECT_EQ(window_->Table.Grid.Cell(kAreaRemark, 2), "<typ>Schnitt<geschoss>ERDGESCHOSS");
}

}  // namespace
}  // namespace recognition_dialogs_test
