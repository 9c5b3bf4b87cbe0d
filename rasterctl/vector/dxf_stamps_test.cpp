#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::VectorTest;

class DxfStampsTest : public VectorTest {
 protected:
  DxfStampsTest() {
    engine.LibraryFolder = temp.Path();
    raster = TCRaster::CreateBlank(engine, 1000, 1000, 1, 254, 0);
    georef.Init(raster.get(), 0, 2, 1, 1, 100, false);  // 0.1 mm per pixel
    georef.ScaleRatio = 100;
    georef.ScaleX = 1, georef.ScaleY = 50;
    std::ofstream(File("stamp.dxf"), std::ios::binary)
        << "0\nSECTION\n2\nENTITIES\n"
           "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
           "0\nTEXT\n8\n0\n1\n<FileName>\n10\n1\n20\n1\n40\n0.1\n"
           "0\nTEXT\n8\n0\n1\n<mst>\n10\n1\n20\n2\n40\n0.1\n"
           "0\nTEXT\n8\n0\n1\n<raum>\n10\n1\n20\n3\n40\n0.1\n"
           "0\nTEXT\n8\n0\n1\n<frei>\n10\n1\n20\n4\n40\n0.1\n"
           "0\nENDSEC\n0\nEOF\n";
    grid.SetSize(12, 2);
  }
  // The anchor: a chain on layer 8 whose last element names the stamp.
  void Anchor(TVecList& list, const std::string& name) {
    for (int i = 0; i < 2; ++i) {
      auto v = TVec::CreateLine(8, 0, i, 10, i, 1);
      v->Chain = 3;
      if (i == 1) v->Text = name;
      list.AddVec(std::move(v));
    }
  }
  std::vector<std::string> TextsOf(const TVecList& list) const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Texts.Count(); ++i) out.push_back(list.Texts.GetText(i)->Text);
    return out;
  }

  std::unique_ptr<TCRaster> raster;
  TGeoRef georef{engine};
  TStringGrid grid;
};

TEST_F(DxfStampsTest, StampIsPlacedAtTheRowAndItsPlaceholdersFilled) {
  TVecList list(engine), target(engine);
  list.AddVec(TVec::CreateLine(1, 0, 0, 5, 5, 1));
  Anchor(list, "Stamp.DXF");
  grid.SetCell(1, 1, "stamp.dxf");
  grid.SetCell(9, 1, "100");
  grid.SetCell(10, 1, "200");
  grid.SetCell(5, 1, "<raum>Küche<fehlt>nichts");
  // The anchor's name is compared as the file system has it.
  list.InsertDxfBlocks(grid, 1, "/daten/plan 7.tif", georef, target);
  EXPECT_EQ(list.GetVec(1)->Color, 0);
  ASSERT_EQ(target.Count(), 0);

  TVecList list2(engine);
  list2.AddVec(TVec::CreateLine(1, 0, 0, 5, 5, 1));
  Anchor(list2, "stamp.dxf");
  list2.InsertDxfBlocks(grid, 1, "/daten/plan 7.tif", georef, target);
  EXPECT_EQ(list2.GetVec(0)->Color, 0);
  EXPECT_EQ(list2.GetVec(1)->Color, -1);
  EXPECT_EQ(list2.GetVec(2)->Color, -1);
  ASSERT_EQ(target.Count(), 1);
  const TVec& line = *target.GetVec(0);
  EXPECT_NEAR(line.X1, 100, 1e-9);  // the box's left edge
  EXPECT_NEAR(line.X2, 200, 1e-9);
  EXPECT_GE(line.Y1, 200);
  EXPECT_EQ(line.Layer, 8);
  EXPECT_EQ(line.Color, 7);
  // Sorted by Y (top first): "<frei>" stays, a key missing from column 5.
  EXPECT_EQ(TextsOf(target), (std::vector<std::string>{"<frei>", "Küche", "1:50", "plan 7.tif"}));
  for (int32_t i = 0; i < target.Texts.Count(); ++i) {
    EXPECT_EQ(target.Texts.GetText(i)->Layer, 8);
    EXPECT_GE(target.Texts.GetText(i)->Y, 200);
  }
}

TEST_F(DxfStampsTest, NamesLeadingOutOfTheLibraryFolderAreRefused) {
  std::filesystem::create_directories(File("sub"));
  std::ofstream(File("sub/inner.dxf")) << "0\nEOF\n";
  struct TCase {
    const char* Anchor;
    const char* Row;
    bool Hidden;
    bool Read;
  };
  const TCase cases[] = {
      {"stamp.dxf", "stamp.dxf", true, true},      {"sub/inner.dxf", "stamp.dxf", true, true},
      {"../stamp.dxf", "stamp.dxf", false, false}, {"stamp.dxf", "../stamp.dxf", true, false},
      {"stamp.dxf", "/etc/passwd", true, false},   {"missing.dxf", "stamp.dxf", false, false},
      {"stamp.txt", "stamp.dxf", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Anchor) + " " + c.Row);
    TVecList list(engine), target(engine);
    Anchor(list, c.Anchor);
    grid.SetCell(1, 1, c.Row);
    list.InsertDxfBlocks(grid, 1, "a.tif", georef, target);
    EXPECT_EQ(list.GetVec(1)->Color == -1, c.Hidden);
    EXPECT_EQ(target.Count() > 0, c.Read);
  }
}

}  // namespace
