#include "rasterctl/vector/dxf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

extern "C" int dxf_reader_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using vector_test::VectorTest;

// Group lines from pairs of code and value.
std::string Dxf(const std::vector<std::pair<int, std::string>>& groups) {
  std::string out;
  for (const auto& [code, value] : groups) out += std::to_string(code) + "\n" + value + "\n";
  return out;
}

std::vector<std::pair<int, std::string>> InEntities(
    std::vector<std::pair<int, std::string>> groups) {
  std::vector<std::pair<int, std::string>> out{{0, "SECTION"}, {2, "ENTITIES"}};
  out.insert(out.end(), groups.begin(), groups.end());
  out.push_back({0, "ENDSEC"});
  out.push_back({0, "EOF"});
  return out;
}

class DxfReaderTest : public VectorTest {
 protected:
  int32_t Read(TVecList& list, const std::string& text) { return ImportDxfData(list, text); }
};

TEST_F(DxfReaderTest, StructureTable) {
  struct TCase {
    const char* Name;
    std::string Text;
    int32_t Result;
    int32_t Elements;
  };
  const std::vector<std::pair<int, std::string>> line{{0, "LINE"}, {8, "0"},  {10, "0"},
                                                      {20, "0"},   {11, "3"}, {21, "4"}};
  std::vector<std::pair<int, std::string>> in_blocks{{0, "SECTION"}, {2, "BLOCKS"}};
  in_blocks.insert(in_blocks.end(), line.begin(), line.end());
  in_blocks.push_back({0, "ENDSEC"});
  std::vector<std::pair<int, std::string>> unfinished{{0, "SECTION"}, {2, "ENTITIES"}};
  unfinished.insert(unfinished.end(), line.begin(), line.end());
  const TCase cases[] = {
      {"only a header", Dxf({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}, {0, "EOF"}}), 1, 0},
      {"a line in the entities", Dxf(InEntities(line)), 1, 1},
      {"a line in the blocks", Dxf(in_blocks), 1, 0},
      {"an entity that nothing ends", Dxf(unfinished), 1, 0},
      {"a group code that is no number", "  0\nSECTION\nabc\nENTITIES\n", -1, 0},
      {"the file ends after a code", Dxf(InEntities(line)) + "  0\n", -1, 1},
      {"elements before a failure stay", Dxf(InEntities(line)) + "x\n1\n", -1, 1},
      {"an empty file", "", 1, 0},
      {"lower-case entity names and blanks around codes",
       " 0 \nSECTION\n2\nentities\n  0\nline\n 10\n 1 \n 11\n2\n  0\nENDSEC\n", 1, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList list(engine);
    EXPECT_EQ(Read(list, c.Text), c.Result);
    EXPECT_EQ(list.Count(), c.Elements);
  }
  TVecList list(engine);
  EXPECT_EQ(ImportDxf(list, File("missing.dxf")), -1);
}

TEST_F(DxfReaderTest, EntitiesGetTheirGeometry) {
  TVecList list(engine);
  ASSERT_EQ(Read(list, Dxf(InEntities({{0, "LINE"}, {10, "1"},  {20, "2"},
                                       {11, "4"},   {21, "6"},  {0, "CIRCLE"},
                                       {10, "5"},   {20, "5"},  {40, "2"},
                                       {0, "ARC"},  {10, "0"},  {20, "0"},
                                       {40, "10"},  {50, "0"},  {51, "90"},
                                       {0, "TEXT"}, {8, "0"},   {1, "Ein Text mit Blanks "},
                                       {10, "3"},   {20, "4"},  {40, "2.5"},
                                       {41, "0.8"}, {50, "45"}, {0, "DIMENSION"},
                                       {10, "7"}}))),
            1);
  ASSERT_EQ(list.Count(), 3);
  const TVec& line = *list.GetVec(0);
  EXPECT_EQ(line.Kind, kVecLine);
  EXPECT_NEAR(line.NX * line.X2 + line.NY * line.Y2, line.D, 1e-12);
  EXPECT_NEAR(std::hypot(line.NX, line.NY), 1, 1e-12);
  const TVec& circle = *list.GetVec(1);
  EXPECT_EQ(circle.Kind, kVecCircle);
  EXPECT_DOUBLE_EQ(circle.X1, 7);
  EXPECT_DOUBLE_EQ(circle.Y1, 5);
  const TVec& arc = *list.GetVec(2);
  EXPECT_EQ(arc.Kind, kVecReversedArc);
  EXPECT_NEAR(arc.X1, 0, 1e-12);  // start at the end angle
  EXPECT_NEAR(arc.Y1, 10, 1e-12);
  EXPECT_NEAR(arc.X2, 10, 1e-12);
  EXPECT_NEAR(arc.Length(), 5 * std::numbers::pi, 1e-9);  // the quarter, not the rest
  ASSERT_EQ(list.Texts.Count(), 1);
  const TText& t = *list.Texts.GetText(0);
  EXPECT_EQ(t.Text, "Ein Text mit Blanks ");
  EXPECT_DOUBLE_EQ(t.Height, 25);
  EXPECT_EQ(t.PixelHeight, 250);
  EXPECT_DOUBLE_EQ(t.WidthFactor, 0.8);
  EXPECT_DOUBLE_EQ(t.Angle, 45);
  EXPECT_EQ(t.Layer, 0);
}

TEST_F(DxfReaderTest, OutlinesTable) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, std::string>> Groups;
    std::vector<std::pair<double, double>> Starts;
    bool Polyline = true;  // on layer 0 a polyline loses its chain
  };
  const TCase cases[] = {
      {"an open LWPOLYLINE is closed",
       {{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}, {10, "4"}, {20, "3"}},
       {{0, 0}, {4, 0}, {4, 3}}},
      {"a SOLID runs round its corners 1, 2, 4, 3",
       {{0, "SOLID"},
        {10, "0"},
        {20, "0"},
        {11, "1"},
        {21, "0"},
        {12, "0"},
        {22, "1"},
        {13, "1"},
        {23, "1"}},
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
       false},
      {"a SOLID without a fourth corner is a triangle",
       {{0, "SOLID"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"}},
       {{0, 0}, {1, 0}, {0, 1}},
       false},
      {"a POLYLINE collects its vertices",
       {{0, "POLYLINE"},
        {10, "0"},
        {20, "0"},
        {0, "VERTEX"},
        {10, "0"},
        {20, "0"},
        {0, "VERTEX"},
        {10, "2"},
        {20, "0"},
        {0, "VERTEX"},
        {10, "2"},
        {20, "2"},
        {0, "SEQEND"}},
       {{0, 0}, {2, 0}, {2, 2}}},
      {"two vertices are too few",
       {{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {10, "4"}, {20, "0"}},
       {}},
      {"a hatch with a polyline path",
       {{0, "HATCH"},
        {10, "0"},
        {20, "0"},
        {91, "1"},
        {92, "2"},
        {72, "0"},
        {73, "1"},
        {93, "3"},
        {10, "0"},
        {20, "0"},
        {10, "5"},
        {20, "0"},
        {10, "5"},
        {20, "5"},
        {97, "0"},
        {98, "1"},
        {10, "99"},
        {20, "99"}},
       {{0, 0}, {5, 0}, {5, 5}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList list(engine);
    ASSERT_EQ(Read(list, Dxf(InEntities(c.Groups))), 1);
    ASSERT_EQ(list.Count(), static_cast<int32_t>(c.Starts.size()));
    for (int32_t i = 0; i < list.Count(); ++i) {
      EXPECT_NEAR(list.GetVec(i)->X1, c.Starts[static_cast<size_t>(i)].first, 1e-12);
      EXPECT_NEAR(list.GetVec(i)->Y1, c.Starts[static_cast<size_t>(i)].second, 1e-12);
      EXPECT_EQ(list.GetVec(i)->Chain == 0, c.Polyline);
      EXPECT_EQ(list.GetVec(i)->Chain, list.GetVec(0)->Chain);
    }
  }
}

TEST_F(DxfReaderTest, LayersAreMatchedByImportNameIgnoringCase) {
  State().Layers[3].ImportName = "Waende";
  State().Layers[9].ImportName = "waende";  // the last match wins
  State().Layers[2].ImportName = "Fenster";
  struct TCase {
    const char* Name;
    int32_t Layer;
  };
  for (const TCase& c :
       {TCase{"WAENDE", 9}, TCase{"fenster", 2}, TCase{"Fenster ", 0}, TCase{"unbekannt", 0}}) {
    TVecList list(engine);
    ASSERT_EQ(Read(list, Dxf(InEntities({{0, "LINE"}, {8, c.Name}, {11, "1"}}))), 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetVec(0)->Layer, c.Layer) << c.Name;
  }
}

TEST_F(DxfReaderTest, RoomEdgesAreJoinedIntoChains) {
  State().Layers[4].ImportName = "RAUM";
  TVecList list(engine);
  ASSERT_EQ(
      Read(list, Dxf(InEntities(
                     {{0, "LINE"}, {8, "RAUM"}, {10, "0"},        {20, "0"}, {11, "10"}, {21, "0"},
                      {0, "LINE"}, {8, "RAUM"}, {10, "10.00005"}, {20, "0"}, {11, "10"}, {21, "10"},
                      {0, "LINE"}, {8, "RAUM"}, {10, "0"},        {20, "0"}, {11, "10"}, {21, "10"},
                      {0, "LINE"}, {8, "0"},    {11, "1"}}))),
      1);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetVec(0)->Layer, 0);  // other elements keep their place
  const int32_t chain = list.GetVec(1)->Chain;
  EXPECT_GT(chain, 2000000);
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(list.GetVec(i)->Chain, chain);
  // The third edge ran the other way and was turned round.
  EXPECT_DOUBLE_EQ(list.GetVec(3)->X1, 10);
  EXPECT_DOUBLE_EQ(list.GetVec(3)->Y1, 10);
  EXPECT_DOUBLE_EQ(list.GetVec(3)->X2, 0);
}

TEST_F(DxfReaderTest, RoomArcsBecomeSegments) {
  struct TCase {
    int32_t Step;
    double Sweep;
    int32_t Segments;
  };
  for (const TCase& c : {TCase{15, 90, 6}, TCase{1, 1, 2}, TCase{5, 90, 18}, TCase{40, 90, 6}}) {
    SCOPED_TRACE(c.Step);
    State().Digitizer.ArcStepDegrees = c.Step;
    TVecList list(engine);
    auto arc = TVec::CreateCircle(4, 0, 0, 10, 1);
    arc->Kind = kVecArc;
    arc->X1 = 10, arc->Y1 = 0;
    arc->X2 = 10 * std::cos(c.Sweep * std::numbers::pi / 180),
    arc->Y2 = 10 * std::sin(c.Sweep * std::numbers::pi / 180);
    arc->Chain = 7;
    list.AddVec(std::move(arc));
    SegmentLayerArcs(list, 4);
    ASSERT_EQ(list.Count(), c.Segments);
    EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 10);
    EXPECT_DOUBLE_EQ(list.LastVec()->X2, 10 * std::cos(c.Sweep * std::numbers::pi / 180));
    for (int32_t i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list.GetVec(i)->Kind, kVecLine);
      EXPECT_EQ(list.GetVec(i)->Chain, 7);
      if (i > 0) {
        EXPECT_NEAR(list.GetVec(i)->X1, list.GetVec(i - 1)->X2, 1e-12);
      }
    }
  }
  // A reversed arc runs from its start to its end as well.
  TVecList list(engine);
  auto arc = TVec::CreateCircle(4, 0, 0, 10, 1);
  arc->Kind = kVecReversedArc;
  arc->X1 = 0, arc->Y1 = 10, arc->X2 = 10, arc->Y2 = 0;
  list.AddVec(std::move(arc));
  State().Digitizer.ArcStepDegrees = 15;
  SegmentLayerArcs(list, 4);
  ASSERT_EQ(list.Count(), 6);
  EXPECT_DOUBLE_EQ(list.GetVec(0)->Y1, 10);
  EXPECT_NEAR(list.GetVec(1)->X1, 10 * std::cos(75 * std::numbers::pi / 180), 1e-9);
  EXPECT_DOUBLE_EQ(list.LastVec()->X2, 10);
}

TEST_F(DxfReaderTest, ArcFromBulgeTable) {
  struct TCase {
    double Bulge;
    uint8_t Kind;
    double Cx, Cy, Radius;
  };
  const double quarter = std::tan(std::numbers::pi / 8);  // 90 degrees
  const TCase cases[] = {
      {0, kVecLine, 0, 0, 0},
      {1, kVecArc, 5, 0, 5},
      {-1, kVecReversedArc, 5, 0, 5},
      {quarter, kVecArc, 5, 5, std::sqrt(50.0)},  // left of the chord: below it
      {-quarter, kVecReversedArc, 5, -5, std::sqrt(50.0)},
      {1 / quarter, kVecArc, 5, -5, std::sqrt(50.0)},  // 270 degrees
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Bulge);
    auto v = TVec::CreateLine(1, 0, 0, 10, 0, 1);
    ArcFromBulge(*v, c.Bulge);
    EXPECT_EQ(v->Kind, c.Kind);
    if (c.Kind == kVecLine) continue;
    EXPECT_NEAR(v->NX, c.Cx, 1e-9);
    EXPECT_NEAR(v->NY, c.Cy, 1e-9);
    EXPECT_NEAR(v->D, c.Radius, 1e-9);
    EXPECT_DOUBLE_EQ(v->X2, 10);
  }
}

TEST_F(DxfReaderTest, FilesWrittenByEzdxf) {
  const std::string folder = std::string(std::getenv("MERO_CORPUS_DIR")) + "/dxf_reader/";
  {
    TVecList list(engine);
    ASSERT_EQ(ImportDxf(list, folder + "ezdxf_r12.dxf"), 1);
    // Line, arc, circle, the closed 3-vertex polyline and the solid's 4
    // edges; the block's line is not read.
    ASSERT_EQ(list.Count(), 3 + 3 + 4);
    EXPECT_DOUBLE_EQ(list.GetVec(0)->X2, 10);
    EXPECT_DOUBLE_EQ(list.GetVec(0)->Y2, 5);
    EXPECT_EQ(list.GetVec(1)->Kind, kVecReversedArc);
    EXPECT_NEAR(list.GetVec(1)->Length(), std::numbers::pi, 1e-9);
    EXPECT_EQ(list.GetVec(2)->Kind, kVecCircle);
    EXPECT_DOUBLE_EQ(list.GetVec(2)->D, 3);
    for (int32_t i = 0; i < list.Count(); ++i) EXPECT_LT(list.GetVec(i)->XMax, 100);
    ASSERT_EQ(list.Texts.Count(), 1);
    EXPECT_EQ(list.Texts.GetText(0)->Text, "Hallo");
    EXPECT_DOUBLE_EQ(list.Texts.GetText(0)->Angle, 30);
    EXPECT_DOUBLE_EQ(list.Texts.GetText(0)->X, 4);
  }
  {
    TVecList list(engine);
    State().Digitizer.ArcStepDegrees = 5;
    ASSERT_EQ(ImportDxf(list, folder + "ezdxf_r2000.dxf"), 1);
    // Outline arcs become segments of 5 degrees: the bulged polyline (a
    // half circle in 36 segments and two lines), the square hatch (4) and
    // the edge hatch (line, quarter arc in 18 segments, line).
    ASSERT_EQ(list.Count(), 38 + 4 + 20);
    auto on_circle = [&](int32_t first, int32_t count, double cx, double cy, double r) {
      for (int32_t i = first; i < first + count; ++i) {
        const TVec& v = *list.GetVec(i);
        EXPECT_NEAR(std::hypot(v.X1 - cx, v.Y1 - cy), r, 1e-9) << i;
        EXPECT_NEAR(std::hypot(v.X2 - cx, v.Y2 - cy), r, 1e-9) << i;
      }
    };
    on_circle(0, 36, 5, 0, 5);
    EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 0);
    EXPECT_LT(list.GetVec(17)->Y2, 0);  // a positive bulge turns left: below the chord
    EXPECT_DOUBLE_EQ(list.GetVec(35)->X2, 10);
    on_circle(43, 18, 20, 0, 10);
    EXPECT_NEAR(list.GetVec(43)->X1, 30, 1e-9);
    EXPECT_NEAR(list.GetVec(60)->Y2, 10, 1e-9);
    ASSERT_EQ(list.Texts.Count(), 1);
    EXPECT_EQ(list.Texts.GetText(0)->Text, "Zwei");
  }
}

TEST_F(DxfReaderTest, WriterAndReaderRoundTrip) {
  auto raster = TCRaster::CreateBlank(engine, 1000, 500, 1, 254, 0);
  TGeoRef georef(engine);
  georef.Init(raster.get(), 0, 2, 1, 1, 100, false);
  TVecList list(engine);
  list.AddVec(TVec::CreateLine(1, 10, 20, 300, 40, 1));
  auto arc = TVec::CreateCircle(2, 500, 250, 100, 1);
  arc->Kind = kVecArc;
  arc->X1 = 600, arc->Y1 = 250, arc->X2 = 500, arc->Y2 = 350;
  list.AddVec(std::move(arc));
  auto reversed = TVec::CreateCircle(2, 200, 200, 50, 1);
  reversed->Kind = kVecReversedArc;
  reversed->X1 = 250, reversed->Y1 = 200, reversed->X2 = 200, reversed->Y2 = 150;
  list.AddVec(std::move(reversed));
  list.AddVec(TVec::CreateCircle(3, 700, 100, 30, 1));
  auto text = std::make_unique<TText>();
  text->X = 100, text->Y = 400, text->Text = "Küche", text->Angle = 30, text->Layer = 10;
  list.Texts.AddText(std::move(text));
  ASSERT_EQ(list.ExportDxf(File("rt.dxf"), {0, 0, 1000, 500}, nullptr, 0, 0, 6, georef), 1);
  TVecList back(engine);
  ASSERT_EQ(ImportDxf(back, File("rt.dxf")), 1);
  back.WorldToPixelsAll(georef);
  back.Texts.WorldToPixel(georef);
  ASSERT_EQ(back.Count(), list.Count());
  for (int32_t i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    const TVec& a = *list.GetVec(i);
    const TVec& b = *back.GetVec(i);
    EXPECT_NEAR(a.Length(), b.Length(), 1e-3);
    EXPECT_EQ(a.IsLine(), b.IsLine());
    EXPECT_EQ(a.IsCircle(), b.IsCircle());
    // The same points are covered (an arc may come back in the other sense
    // with its ends exchanged).
    double ax, ay, bx, by;
    a.ArcMidpoint(ax, ay);
    b.ArcMidpoint(bx, by);
    if (!a.IsCircle()) {
      EXPECT_NEAR(ax, bx, 1e-3);
      EXPECT_NEAR(ay, by, 1e-3);
    }
    if (a.IsCircle()) {
      EXPECT_NEAR(a.NX, b.NX, 1e-3);
      EXPECT_NEAR(a.NY, b.NY, 1e-3);
    } else {
      EXPECT_NEAR(std::min(a.DistanceToStart(b.X1, b.Y1), a.DistanceToEnd(b.X1, b.Y1)), 0, 1e-3);
    }
  }
  ASSERT_EQ(back.Texts.Count(), 1);
  EXPECT_EQ(back.Texts.GetText(0)->Text, "Küche");
  EXPECT_NEAR(back.Texts.GetText(0)->X, 100, 1e-3);
  EXPECT_NEAR(back.Texts.GetText(0)->Y, 400, 1e-3);
  EXPECT_DOUBLE_EQ(back.Texts.GetText(0)->Angle, 30);
}

TEST(DxfReaderFuzz, Corpus) {
  raster_test::RunCorpus(raster_test::CorpusFolder("dxf_reader", __FILE__),
                         dxf_reader_fuzz_FuzzOne);
}

}  // namespace
