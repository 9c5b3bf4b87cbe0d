/*
 * Checks the built-in layer table, the effect of file rows on it and the queries that depend on
 * the mode, and runs the corpus of the fuzz entry. The fixture tests work on the table in State()
 * and set the digitiser's fields there directly, since the DXF colour and name queries read them.
 */
#include "rasterctl/vector/layers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/vector/dxf_colours.h"
#include "rasterctl/vector/vector_test_support.h"

extern "C" int layers_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using vector_test::VectorTest;

class LayersTest : public VectorTest {};

TEST_F(LayersTest, BuiltInTable) {
  EXPECT_EQ(LayerCount(State()), 14);
  EXPECT_EQ(LayerDxfColor(State(), 5), 26);
  EXPECT_EQ(LayerName(State(), 0), "0");
  EXPECT_EQ(LayerName(State(), 5), "05");
  EXPECT_EQ(LayerColor(State(), 99), LayerColor(State(), 13));  // clamped
  EXPECT_EQ(LayerColor(State(), 1), DxfColorToRgb(3));
}

TEST_F(LayersTest, FileRowsChangeTheirLayersOnly) {
  // Rows 1 and 2 hold bad cells: in row 1 the 0 is not above 0 and falls back to 7, and the empty
  // cell takes over that 7; in row 2 neither abc nor -3 counts, with the same result.
  std::ofstream(File("ZevLayer.txt")) << "1;2;Wand;Mauer;WALL\r\n0;;\r\nabc;-3;x\r\n";
  LoadLayersFromFile(State(), File("ZevLayer.txt"));
  EXPECT_EQ(LayerCount(State()), 14);
  EXPECT_EQ(LayerDxfColor(State(), 0), 1);
  EXPECT_EQ(State().Layers[0].FmColor, 2);
  EXPECT_EQ(State().Layers[0].ImportName, "WALL");
  EXPECT_EQ(State().Layers[1].DxfColor, 7);
  EXPECT_EQ(State().Layers[1].ArchColor, 7);
  EXPECT_EQ(State().Layers[2].DxfColor, 7);
  EXPECT_EQ(State().Layers[2].FmColor, 7);
  EXPECT_EQ(LayerName(State(), 1), "01");    // empty name: the number
  EXPECT_EQ(State().Layers[3].DxfColor, 5);  // built-in
  State().Digitizer.Visible = true;
  State().Digitizer.Mode = 1;
  EXPECT_EQ(LayerName(State(), 0), "Mauer");
  EXPECT_EQ(LayerDxfColor(State(), 0), 2);
}

TEST_F(LayersTest, LayerTwoOffInFmBatchRuns) {
  TDigitizerView& d = State().Digitizer;
  d.Visible = true, d.Mode = 2, d.BatchVectorizing = true, d.HideLayer2 = true;
  // The built-in FmColor of layer 2 is 4; the minus sign marks the layer as off.
  EXPECT_EQ(LayerDxfColor(State(), 2), -4);
  d.HideLayer2 = false;
  EXPECT_EQ(LayerDxfColor(State(), 2), 4);
}

TEST_F(LayersTest, MissingFileKeepsTheBuiltInTable) {
  LoadLayersFromFile(State(), File("none.txt"));
  EXPECT_EQ(LayerCount(State()), 14);
  EXPECT_EQ(LayerDxfColor(State(), 13), 176);
}

// The corpus of the fuzz entry (layer files as the grid writer writes them)
// through the entry.
TEST(LayersCorpus, RunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("layers", __FILE__), layers_fuzz_FuzzOne);
}

}  // namespace
