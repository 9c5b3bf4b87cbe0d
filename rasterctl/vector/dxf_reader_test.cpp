/*
 * Checks the DXF reader by its results. Small cases build a file's text from code and value pairs,
 * pass it through Dxf and often InEntities to ImportDxfData, and compare the return value, the
 * elements, the texts and the counts with fixed expectations. Other tests read files from the
 * corpus folder, and one of them dumps each reading to a text file that a Python script compares
 * with ezdxf's own. Layer names and the arc step live in the engine's vector state, not in the
 * list, so a test sets them before it reads. JoinLayerChains is exercised through a whole reading,
 * SegmentLayerArcs and ArcFromBulge also by direct calls.
 */
#include "rasterctl/vector/dxf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/win/process.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

// C linkage leaves the parameter types out of the symbol, so the linker would not notice if this
// declaration and the definition drifted apart. Change both together.
extern "C" int dxf_reader_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using vector_test::VectorTest;

// Group lines from pairs of code and value.
std::string Dxf(const std::vector<std::pair<int, std::string>>& groups) {
  // Each pair gives two lines: {0, "LINE"} becomes "0\nLINE\n". Nothing is escaped or padded, so a
  // value with a line break in it would shift all codes and values behind it by one line.
  std::string out;
  for (const auto& [code, value] : groups) out += std::to_string(code) + "\n" + value + "\n";
  return out;
}

// The groups in an ENTITIES section, with "EOF" behind it unless told.
std::vector<std::pair<int, std::string>> InEntities(std::vector<std::pair<int, std::string>> groups,
                                                    bool end_of_file = true) {
  // Without the EOF group the text ends after ENDSEC, and a case can append a broken ending that
  // the reader still reaches. Behind an EOF the same bytes would be ignored.
  std::vector<std::pair<int, std::string>> out{{0, "SECTION"}, {2, "ENTITIES"}};
  out.insert(out.end(), groups.begin(), groups.end());
  out.push_back({0, "ENDSEC"});
  if (end_of_file) out.push_back({0, "EOF"});
  return out;
}

// The fixture base supplies the engine, the State() that holds layers and digitiser settings, and
// File() for paths of test files.
class DxfReaderTest : public VectorTest {
 protected:
  // Leaves the counts pointer at its default of null, so the tests that go through here also cover
  // a reading without counts.
  int32_t Read(TVecList& list, const std::string& text) { return ImportDxfData(list, text); }
};

// Pins what makes a reading end with 1 or -1 and which elements are in the list by then. The
// result and the element count are independent: a file that breaks off late returns -1 and still
// leaves its earlier line in the list.
TEST_F(DxfReaderTest, StructureTable) {
  struct TCase {
    const char* Name;
    std::string Text;
    int32_t Result;
    int32_t Elements;
  };
  const std::vector<std::pair<int, std::string>> line{{0, "LINE"}, {8, "0"},  {10, "0"},
                                                      {20, "0"},   {11, "3"}, {21, "4"}};
  // The same sound line as in the entities case, but in the BLOCKS section, so the section alone
  // decides that nothing is read.
  std::vector<std::pair<int, std::string>> in_blocks{{0, "SECTION"}, {2, "BLOCKS"}};
  in_blocks.insert(in_blocks.end(), line.begin(), line.end());
  in_blocks.push_back({0, "ENDSEC"});
  // No group follows the line's last value. An entity enters the list only when the next group 0
  // arrives, so this file ends normally with 1 and yet gives no element.
  std::vector<std::pair<int, std::string>> unfinished{{0, "SECTION"}, {2, "ENTITIES"}};
  unfinished.insert(unfinished.end(), line.begin(), line.end());
  const TCase cases[] = {
      {"only a header", Dxf({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}, {0, "EOF"}}), 1, 0},
      {"a line in the entities", Dxf(InEntities(line)), 1, 1},
      {"a line in the blocks", Dxf(in_blocks), 1, 0},
      {"an entity that nothing ends", Dxf(unfinished), 1, 0},
      {"a group code that is no number", "  0\nSECTION\nabc\nENTITIES\n", -1, 0},
      {"the file ends after a code", Dxf(InEntities(line, false)) + "  0\n", -1, 1},
      {"elements before a failure stay", Dxf(InEntities(line, false)) + "x\n1\n", -1, 1},
      {"bytes after the end of the file", Dxf(InEntities(line)) + "x\n1\n  0\n", 1, 1},
      {"an entity after the end of the file", Dxf(InEntities(line)) + Dxf(InEntities(line)), 1, 1},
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

// One file with five entities, each ended by the group 0 of the next one. The DIMENSION ends the
// text, and its own group 10 must leave no trace in the list: three elements and one text remain.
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
  // For a line NX, NY and D are the normal form: a unit normal and the distance from the origin
  // along it. From (1,2) to (4,6) the direction is (3,4)/5, so the normal is (4,-3)/5 up to its
  // sign, and both ends give -0.4 with it.
  EXPECT_NEAR(line.NX * line.X2 + line.NY * line.Y2, line.D, 1e-12);
  EXPECT_NEAR(std::hypot(line.NX, line.NY), 1, 1e-12);
  const TVec& circle = *list.GetVec(1);
  EXPECT_EQ(circle.Kind, kVecCircle);
  // A circle keeps its centre in NX and NY and its radius in D; its start point lies at angle 0,
  // here 5 + 2 = 7.
  EXPECT_DOUBLE_EQ(circle.X1, 7);
  EXPECT_DOUBLE_EQ(circle.Y1, 5);
  const TVec& arc = *list.GetVec(2);
  // A DXF arc runs counter-clockwise from group 50 to group 51. The reader stores it as a reversed
  // arc from the end angle back to the start angle, so 0 to 90 degrees begins at (0,10) and ends
  // at (10,0).
  EXPECT_EQ(arc.Kind, kVecReversedArc);
  EXPECT_NEAR(arc.X1, 0, 1e-12);  // start at the end angle
  EXPECT_NEAR(arc.Y1, 10, 1e-12);
  EXPECT_NEAR(arc.X2, 10, 1e-12);
  EXPECT_NEAR(arc.Length(), 5 * std::numbers::pi, 1e-9);  // the quarter, not the rest
  ASSERT_EQ(list.Texts.Count(), 1);
  const TText& t = *list.Texts.GetText(0);
  EXPECT_EQ(t.Text, "Ein Text mit Blanks ");
  // The file's height of 2.5 is stored times 10 in Height and times 100 in PixelHeight. The width
  // factor and the angle are taken over as they are.
  EXPECT_DOUBLE_EQ(t.Height, 25);
  EXPECT_EQ(t.PixelHeight, 250);
  EXPECT_DOUBLE_EQ(t.WidthFactor, 0.8);
  EXPECT_DOUBLE_EQ(t.Angle, 45);
  EXPECT_EQ(t.Layer, 0);
}

// Checks the outline entities by the start points of their edges, in order. Since an outline is
// closed, n vertices give n edges and the list of starts describes it fully.
TEST_F(DxfReaderTest, OutlinesTable) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, std::string>> Groups;
    std::vector<std::pair<double, double>> Starts;
    bool Polyline = true;  // on layer 0 a polyline loses its chain
  };
  // No polyline here carries a closing flag, and three vertices still give three edges. In the
  // hatch, the 10/20 pair before the paths and the seed point (99,99) behind group 98 must not
  // become vertices; either would add or move a start.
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
    // Stops the case here on a wrong count, since the loop below uses the list's index to look
    // into Starts.
    ASSERT_EQ(list.Count(), static_cast<int32_t>(c.Starts.size()));
    for (int32_t i = 0; i < list.Count(); ++i) {
      EXPECT_NEAR(list.GetVec(i)->X1, c.Starts[static_cast<size_t>(i)].first, 1e-12);
      EXPECT_NEAR(list.GetVec(i)->Y1, c.Starts[static_cast<size_t>(i)].second, 1e-12);
      // Compares two truth values, so it fails both when a polyline keeps a chain and when a solid
      // has none. The next line then requires one common chain for the whole outline.
      EXPECT_EQ(list.GetVec(i)->Chain == 0, c.Polyline);
      EXPECT_EQ(list.GetVec(i)->Chain, list.GetVec(0)->Chain);
    }
  }
}

// Names are compared without regard to case but with their blanks: "Fenster " does not match
// "Fenster". A name that matches no layer puts the element on layer 0.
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
    // Groups that are absent count as 0, so this line runs from (0,0) to (1,0) with only one
    // coordinate given.
    ASSERT_EQ(Read(list, Dxf(InEntities({{0, "LINE"}, {8, c.Name}, {11, "1"}}))), 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetVec(0)->Layer, c.Layer) << c.Name;
  }
}

// Reads three edges of a triangle on layer 4 and expects one closed chain. The second edge starts
// at 10.00005 where the first ends at 10, a gap of 0.00005 that is within the joining tolerance of
// 1e-4. The third edge is drawn from (0,0) to (10,10), against the direction of the other two.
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
  // This line came last in the file but is first in the list, because the joined edges are put
  // behind the elements of the other layers. Code that keeps indexes across the joining would
  // point at different elements.
  EXPECT_EQ(list.GetVec(0)->Layer, 0);  // other elements keep their place
  const int32_t chain = list.GetVec(1)->Chain;
  EXPECT_GT(chain, 2000000);
  for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(list.GetVec(i)->Chain, chain);
  // The third edge ran the other way and was turned round.
  EXPECT_DOUBLE_EQ(list.GetVec(3)->X1, 10);
  EXPECT_DOUBLE_EQ(list.GetVec(3)->Y1, 10);
  EXPECT_DOUBLE_EQ(list.GetVec(3)->X2, 0);
}

// The number of pieces is the sweep divided by the step, rounded, and at least 2: 90/15 gives 6,
// 90/5 gives 18, and 1/1 is raised from 1 to 2. A step of 40 gives 6 as well, the count of a step
// of 15, and not the 2 that 90/40 would round to.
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
    // CreateCircle fills in the centre and the radius; changing Kind and setting both ends turns
    // the circle into an arc. The ends must lie on the circle, as the segments start and finish
    // there.
    auto arc = TVec::CreateCircle(4, 0, 0, 10, 1);
    arc->Kind = kVecArc;
    arc->X1 = 10, arc->Y1 = 0;
    arc->X2 = 10 * std::cos(c.Sweep * std::numbers::pi / 180),
    arc->Y2 = 10 * std::sin(c.Sweep * std::numbers::pi / 180);
    // The segments have to inherit this chain, otherwise an outline would fall apart when its arcs
    // are cut.
    arc->Chain = 7;
    list.AddVec(std::move(arc));
    SegmentLayerArcs(list, 4);
    ASSERT_EQ(list.Count(), c.Segments);
    EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 10);
    // The comparison is strict because the last segment has to finish on the arc's own end. A
    // point that was off by the rounding of summed angles could leave a gap to the next edge of
    // the outline.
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
  // The arc starts at 90 degrees and runs clockwise to 0. With steps of 15 degrees the second
  // segment therefore begins at 75 degrees, x = 2.588; cutting in the other sense would put that
  // point at 105 degrees with a negative x.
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

// A bulge is the tangent of a quarter of the sweep, and its sign gives the sense: positive turns
// left, from the start to the end. A bulge of 1 is tan(45), a half circle, whose centre lies on
// the chord itself.
TEST_F(DxfReaderTest, ArcFromBulgeTable) {
  struct TCase {
    double Bulge;
    uint8_t Kind;
    double Cx, Cy, Radius;
  };
  // tan(22.5 degrees) = 0.4142. Over a chord of 10 a sweep of 90 degrees needs the radius 10 / (2
  // sin 45) = 7.071, the root of 50, with the centre 5 away from the chord. The reciprocal 2.4142
  // is tan(67.5), a sweep of 270 degrees: the same radius, but the centre is on the other side.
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
    // An element that stayed a line still has its normal form in NX, NY and D, so the centre and
    // radius of the table do not apply to it.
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
    // The step decides how many elements the file gives, so it must be set before the import. A
    // half circle becomes 180/5 = 36 segments and a quarter 90/5 = 18.
    State().Digitizer.ArcStepDegrees = 5;
    ASSERT_EQ(ImportDxf(list, folder + "ezdxf_r2000.dxf"), 1);
    // Outline arcs become segments of 5 degrees: the bulged polyline (a
    // half circle in 36 segments and two lines), the square hatch (4) and
    // the edge hatch (line, quarter arc in 18 segments, line).
    ASSERT_EQ(list.Count(), 38 + 4 + 20);
    // Both ends of each segment have to lie on the circle. By the counts above, indexes 0 to 35
    // are the half circle, 36 and 37 its two lines, 38 to 41 the square, 42 a line, 43 to 60 the
    // quarter arc and 61 the last line.
    auto on_circle = [&](int32_t first, int32_t count, double cx, double cy, double r) {
      for (int32_t i = first; i < first + count; ++i) {
        const TVec& v = *list.GetVec(i);
        EXPECT_NEAR(std::hypot(v.X1 - cx, v.Y1 - cy), r, 1e-9) << i;
        EXPECT_NEAR(std::hypot(v.X2 - cx, v.Y2 - cy), r, 1e-9) << i;
      }
    };
    on_circle(0, 36, 5, 0, 5);
    EXPECT_DOUBLE_EQ(list.GetVec(0)->X1, 0);
    // Segment 17 is the eighteenth of 36 and ends in the middle of the half circle, at its lowest
    // point (5,-5).
    EXPECT_LT(list.GetVec(17)->Y2, 0);  // a positive bulge turns left: below the chord
    EXPECT_DOUBLE_EQ(list.GetVec(35)->X2, 10);
    on_circle(43, 18, 20, 0, 10);
    EXPECT_NEAR(list.GetVec(43)->X1, 30, 1e-9);
    EXPECT_NEAR(list.GetVec(60)->Y2, 10, 1e-9);
    ASSERT_EQ(list.Texts.Count(), 1);
    EXPECT_EQ(list.Texts.GetText(0)->Text, "Zwei");
  }
}

// Writes lines, both kinds of arc, a circle and a text with ExportDxf and reads them back. An
// arc's sense is not kept by the format, so the comparison goes by the points covered and not by
// Kind or by which end is the start.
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
  // The reader leaves world coordinates while the original list is in pixels. Elements and texts
  // are converted by separate calls, and both need the georeference that the export used.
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
    // The ends alone do not tell an arc from the rest of its circle. With the midpoint, the ends
    // may be exchanged and a wrong half still shows.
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
      // The start that came back may be either end of the original, so the smaller of the two
      // distances has to vanish.
      EXPECT_NEAR(std::min(a.DistanceToStart(b.X1, b.Y1), a.DistanceToEnd(b.X1, b.Y1)), 0, 1e-3);
    }
  }
  ASSERT_EQ(back.Texts.Count(), 1);
  EXPECT_EQ(back.Texts.GetText(0)->Text, "Küche");
  EXPECT_NEAR(back.Texts.GetText(0)->X, 100, 1e-3);
  EXPECT_NEAR(back.Texts.GetText(0)->Y, 400, 1e-3);
  EXPECT_DOUBLE_EQ(back.Texts.GetText(0)->Angle, 30);
}

// Numbers out of their group's range: the entity is skipped and counted,
// the entities around it are read.
TEST_F(DxfReaderTest, NumbersOutOfRangeSkipTheirEntity) {
  // A sound line stands before and after each tested entity. The one in front shows that a skip
  // removes nothing earlier, the one behind that the reader finds its way to the next entity.
  const std::vector<std::pair<int, std::string>> line{
      {0, "LINE"}, {10, "0"}, {20, "0"}, {11, "3"}, {21, "4"}};
  const std::vector<std::pair<int, std::string>> square{
      {92, "2"}, {72, "0"}, {73, "1"}, {93, "4"}, {10, "0"}, {20, "0"}, {10, "5"},
      {20, "0"}, {10, "5"}, {20, "5"}, {10, "0"}, {20, "5"}, {97, "0"}};
  // Puts the tested groups before or behind a complete square path. A bad number in the tail comes
  // when four good edges have been read already, and the whole hatch still has to go.
  auto hatch = [&](std::vector<std::pair<int, std::string>> head,
                   std::vector<std::pair<int, std::string>> tail = {}) {
    std::vector<std::pair<int, std::string>> out{{0, "HATCH"}};
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), square.begin(), square.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
  };
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, std::string>> Entity;
    int32_t Skipped;
  };
  // The range depends on the group code: 70000 exceeds a 16-bit number (32767) and 1e10 a 32-bit
  // one (2147483647). Overflow and underflow differ: 1e400 skips the entity, 1e-400 counts as 0.
  // Text that is no number, such as "1e4x", is ignored and not counted, and the numbers of an
  // entity type that is not read do not count either.
  const TCase cases[] = {
      {"a hatch as it should be", hatch({}), 0},
      {"an edge type of 1e308", hatch({}, {{92, "1"}, {93, "1"}, {72, "1e308"}}), 1},
      {"a path flag of 1e308", hatch({{91, "1"}, {92, "1e308"}}), 1},
      {"a counter-clockwise flag of 1e308",
       hatch({}, {{92, "1"}, {72, "2"}, {10, "0"}, {20, "0"}, {40, "1"}, {73, "1e308"}}), 1},
      {"a path flag that is no whole number", hatch({{92, "2.5"}}), 1},
      {"a 16-bit group beyond its width", {{0, "LINE"}, {62, "70000"}, {11, "1"}}, 1},
      {"a 32-bit group beyond its width", {{0, "LWPOLYLINE"}, {90, "1e10"}, {10, "0"}}, 1},
      {"a coordinate of 1e300", {{0, "LINE"}, {10, "1e300"}, {11, "1"}}, 1},
      {"a radius of -1e16", {{0, "CIRCLE"}, {40, "-1e16"}}, 1},
      {"a text height of 1e20", {{0, "TEXT"}, {1, "a"}, {40, "1e20"}}, 1},
      {"a polyline vertex out of range",
       {{0, "POLYLINE"},
        {0, "VERTEX"},
        {10, "0"},
        {0, "VERTEX"},
        {10, "4"},
        {0, "VERTEX"},
        {10, "4"},
        {20, "1e16"},
        {0, "SEQEND"}},
       1},
      {"an extrusion of length zero",
       {{0, "CIRCLE"}, {40, "1"}, {210, "0"}, {220, "0"}, {230, "0"}},
       1},
      {"a number beyond a double", {{0, "LINE"}, {10, "1e400"}, {11, "1"}}, 1},
      {"an edge type beyond a double", hatch({}, {{92, "1"}, {93, "1"}, {72, "-1.5e+400"}}), 1},
      {"a number below a double's smallest is 0", {{0, "LINE"}, {10, "1e-400"}, {11, "1"}}, 0},
      {"a value that is no number leaves its field", {{0, "LINE"}, {10, "1e4x"}, {11, "1"}}, 0},
      {"an out-of-range number in an entity not read", {{0, "SPLINE"}, {72, "1e308"}}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::pair<int, std::string>> groups = line;
    groups.insert(groups.end(), c.Entity.begin(), c.Entity.end());
    groups.insert(groups.end(), line.begin(), line.end());
    TVecList list(engine);
    TDxfReadCounts counts;
    ASSERT_EQ(ImportDxfData(list, Dxf(InEntities(groups)), &counts), 1);
    EXPECT_EQ(counts.Skipped, c.Skipped);
    // The two lines around it, and what the entity gave when it was sound.
    EXPECT_GE(list.Count(), 2);
    if (c.Skipped) {
      // Exactly the two framing lines, so a skipped entity leaves no part of itself behind:
      // neither edges nor vertices read before the bad number, nor a text.
      EXPECT_EQ(list.Count(), 2);
      EXPECT_EQ(list.Texts.Count(), 0);
    }
    // Both framing lines end at x = 3, so the last element is the line behind the tested entity
    // and nothing that the entity gave.
    EXPECT_DOUBLE_EQ(list.LastVec()->X2, 3);
  }
}

// The fuzzer's finds: hatch numbers of 1e308 that were converted to
// integers unchecked, and one beyond a double.
TEST_F(DxfReaderTest, FuzzFindsOfHatchNumbersAreSkipped) {
  const std::filesystem::path folder = raster_test::CorpusFolder("dxf_reader", __FILE__);
  for (const char* name : {"hatch_edge_type_1e308.dxf", "hatch_path_flag_1e308.dxf",
                           "hatch_ccw_flag_1e308.dxf", "hatch_edge_type_beyond_double.dxf"}) {
    SCOPED_TRACE(name);
    TVecList list(engine);
    TDxfReadCounts counts;
    // A number out of range is not a failure of the reading: the result stays 1 and only the count
    // tells that something was left out.
    ASSERT_EQ(ImportDxf(list, (folder / name).string(), &counts), 1);
    EXPECT_EQ(counts.Skipped, 1);
    EXPECT_EQ(list.Count(), 0);
  }
}

// Group 67 with 1, or group 410 with a name other than "Model", takes an entity out of model
// space. Such entities are left out on purpose and do not appear in Skipped, which is for unusable
// ones.
TEST_F(DxfReaderTest, PaperSpaceAndOtherLayoutsAreNotRead) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, std::string>> Groups;
    bool Read;
  };
  const TCase cases[] = {
      {"model space", {{67, "0"}}, true},
      {"paper space", {{67, "1"}}, false},
      {"the model layout by name", {{410, "Model"}}, true},
      {"another layout", {{410, "Layout2"}}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::pair<int, std::string>> groups{{0, "CIRCLE"}, {40, "1"}};
    // The layout groups are added to the circle and to the text separately, because each entity
    // carries its own; the choice must hold for elements and texts alike.
    groups.insert(groups.end(), c.Groups.begin(), c.Groups.end());
    groups.insert(groups.end(), {{0, "TEXT"}, {1, "x"}});
    groups.insert(groups.end(), c.Groups.begin(), c.Groups.end());
    TVecList list(engine);
    TDxfReadCounts counts;
    ASSERT_EQ(ImportDxfData(list, Dxf(InEntities(groups)), &counts), 1);
    EXPECT_EQ(list.Count(), c.Read ? 1 : 0);
    EXPECT_EQ(list.Texts.Count(), c.Read ? 1 : 0);
    EXPECT_EQ(counts.Skipped, 0);
  }
}

// Shows how the encoding is chosen. AC1021 means UTF-8 even when a code page is named; below that,
// a named code page is followed, even where the bytes would also be UTF-8. With neither,
// well-formed UTF-8 is read as such and other bytes as Windows-1252. The text in the list is UTF-8
// in each case.
TEST_F(DxfReaderTest, TextsFollowTheirCodePage) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, std::string>> Header;
    std::string Raw;
    std::string Text;
  };
  // The literals are split after a hex escape because a following "c" or "d" would be read as
  // another hex digit of it. The surrogate pair combines as 0x10000 + 0x3D * 0x400 + 0x200 =
  // 0x1F600, so two escapes have to become one character and not two.
  const TCase cases[] = {
      {"Windows-1252 by name",
       {{9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}},
       "K\xFC"
       "che",
       "Küche"},
      {"Windows-1252 without a name",
       {},
       "K\xFC"
       "che \x80",
       "Küche €"},
      {"escapes",
       {},
       "\\U+0141\xF3"
       "d\\U+017A",
       "Łódź"},
      {"escapes in lower case and a pair for U+1F600", {}, "\\U+d83d\\U+DE00", "\U0001F600"},
      {"a malformed escape stays", {}, "\\U+12G4", "\\U+12G4"},
      {"Windows-1250",
       {{9, "$DWGCODEPAGE"}, {3, "ANSI_1250"}},
       "\xA3\xF3"
       "d\x9F",
       "Łódź"},
      {"UTF-8 from AutoCAD 2007 on",
       {{9, "$ACADVER"}, {1, "AC1021"}, {9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}},
       "K\xC3\xBC"
       "che",
       "Küche"},
      {"UTF-8 of the files without a code page",
       {},
       "K\xC3\xBC"
       "che",
       "Küche"},
      {"UTF-8 bytes in a file that names Windows-1252",
       {{9, "$DWGCODEPAGE"}, {3, "ANSI_1252"}},
       "K\xC3\xBC"
       "che",
       "KÃ¼che"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::pair<int, std::string>> groups{{0, "SECTION"}, {2, "HEADER"}};
    groups.insert(groups.end(), c.Header.begin(), c.Header.end());
    groups.push_back({0, "ENDSEC"});
    const auto entities = InEntities({{0, "TEXT"}, {1, c.Raw}});
    groups.insert(groups.end(), entities.begin(), entities.end());
    TVecList list(engine);
    ASSERT_EQ(Read(list, Dxf(groups)), 1);
    ASSERT_EQ(list.Texts.Count(), 1);
    EXPECT_EQ(list.Texts.GetText(0)->Text, c.Text);
  }
  // 255 characters, never a part of one.
  std::string raw;
  // The byte E4 repeated is not UTF-8 and is read as Windows-1252, where it is "ä", two bytes long
  // in UTF-8. The 255 characters kept are thus 510 bytes; a limit of 255 bytes would cut the 128th
  // character in half.
  for (int i = 0; i < 300; ++i) raw += "\xE4";
  TVecList list(engine);
  ASSERT_EQ(Read(list, Dxf(InEntities({{0, "TEXT"}, {1, raw}}))), 1);
  std::string expected;
  for (int i = 0; i < 255; ++i) expected += "ä";
  EXPECT_EQ(list.Texts.GetText(0)->Text, expected);
}

// Our reading of a file, one line per element or text, for the comparison
// with ezdxf: "L x1 y1 x2 y2", "A cx cy r x1 y1 x2 y2 mx my" (an arc of
// either sense with the midpoint of what it covers), "C cx cy r",
// "T x y angle height text".
std::string DumpReading(const TVecList& list) {
  std::string out;
  // Large enough for the longest line: nine numbers of %.12g take fewer than 20 characters each.
  // The text of a TText has no such bound and is appended outside the buffer.
  char line[512];
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVec& v = *list.GetVec(i);
    if (v.IsLine()) {
      std::snprintf(line, sizeof line, "L %.12g %.12g %.12g %.12g\n", v.X1, v.Y1, v.X2, v.Y2);
    } else if (v.IsCircle()) {
      std::snprintf(line, sizeof line, "C %.12g %.12g %.12g\n", v.NX, v.NY, v.D);
    } else {
      double mx, my;
      v.ArcMidpoint(mx, my);
      std::snprintf(line, sizeof line, "A %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g %.12g\n",
                    v.NX, v.NY, v.D, v.X1, v.Y1, v.X2, v.Y2, mx, my);
    }
    out += line;
  }
  for (int32_t i = 0; i < list.Texts.Count(); ++i) {
    const TText& t = *list.Texts.GetText(i);
    std::snprintf(line, sizeof line, "T %.12g %.12g %.12g %.12g ", t.X, t.Y, t.Angle, t.Height);
    // The text comes last because it may contain blanks. The script splits the line at the first
    // five blanks only and takes the rest, trailing blanks included, as the text.
    out += line + t.Text + "\n";
  }
  return out;
}

// ezdxf reads the file and compares what it finds in model space with our
// reading (coordinates within 1e-6). The curves our reader cuts into line
// pieces are cut by ezdxf's geometry at the same parameters: outline arcs
// and arcs of tilted planes in steps of the digitiser's angle, elliptic
// edges at even parameters in such steps, splines at 8 even parameters
// per knot span.
constexpr const char* kCompareWithEzdxf = R"(
import math, sys, ezdxf
from ezdxf.math import Vec3, bulge_to_arc

import re
step = math.radians(float(sys.argv[1]))
TOL = 1e-6
expected = []  # ('L', a, b), ('C', c, r), ('A', c, r, a, b, m), ('T', p, angle, height, text)

def unescaped(text):
    # The escapes ezdxf writes (in either case of hex digits).
    return re.sub(r'\\U\+([0-9A-Fa-f]{4})', lambda m: chr(int(m.group(1), 16)), text)

def pieces_for(sweep):
    return max(2, math.floor(abs(sweep) / step + 0.5))

def wcs(ocs, x, y, z):
    p = ocs.to_wcs(Vec3(x, y, z))
    return (p.x, p.y)

def polyline(points):
    for a, b in zip(points, points[1:]):
        expected.append(('L', a, b))

def outline_arc(ocs, z, c, r, a0, sweep, start, end):
    # An outline arc of the object plane, in world coordinates and cut into
    # pieces as the reader cuts outline arcs: in the world's plane, from
    # its start in its own sense.
    flip = -1 if ocs.uz.z < 0 else 1
    cw = wcs(ocs, c[0], c[1], z)
    s = wcs(ocs, start[0], start[1], z)
    e = wcs(ocs, end[0], end[1], z)
    n = pieces_for(sweep)
    b0 = math.atan2(s[1] - cw[1], s[0] - cw[0])
    pts = [s] + [(cw[0] + r * math.cos(b0 + flip * sweep * k / n),
                  cw[1] + r * math.sin(b0 + flip * sweep * k / n)) for k in range(1, n)] + [e]
    polyline(pts)

def bulged(ocs, z, vertices):
    # A closed polyline of (x, y, bulge) in the object plane.
    n = len(vertices)
    edges = []
    for i in range(n):
        x1, y1, b = vertices[i]
        x2, y2, _ = vertices[(i + 1) % n]
        if math.hypot(x2 - x1, y2 - y1) < 1e-4:
            continue
        if abs(b) < 1e-9:
            expected.append(('L', wcs(ocs, x1, y1, z), wcs(ocs, x2, y2, z)))
        else:
            c, sa, ea, r = bulge_to_arc((x1, y1), (x2, y2), b)
            outline_arc(ocs, z, (c.x, c.y), r, 0, 4 * math.atan(b), (x1, y1), (x2, y2))

def tilted(ocs):
    return abs(ocs.uz.x) > 1e-12 or abs(ocs.uz.y) > 1e-12

def read_ezdxf(dxf):
  doc = ezdxf.readfile(dxf)
  for e in doc.modelspace():
      t = e.dxftype()
      if t == 'LINE':
          expected.append(('L', (e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)))
      elif t == 'CIRCLE':
          ocs, c, r = e.ocs(), e.dxf.center, e.dxf.radius
          if tilted(ocs):
              n = pieces_for(2 * math.pi)
              polyline([wcs(ocs, c.x + r * math.cos(2 * math.pi * k / n),
                            c.y + r * math.sin(2 * math.pi * k / n), c.z) for k in range(n + 1)])
          else:
              expected.append(('C', wcs(ocs, c.x, c.y, c.z), r))
      elif t == 'ARC':
          ocs, c, r = e.ocs(), e.dxf.center, e.dxf.radius
          a0, a1 = e.dxf.start_angle, e.dxf.end_angle
          span = (a1 - a0) % 360
          m = math.radians(a0 + span / 2)
          expected.append(('A', wcs(ocs, c.x, c.y, c.z), r, (e.start_point.x, e.start_point.y),
                           (e.end_point.x, e.end_point.y),
                           wcs(ocs, c.x + r * math.cos(m), c.y + r * math.sin(m), c.z)))
      elif t == 'LWPOLYLINE':
          bulged(e.ocs(), e.dxf.elevation, [(x, y, b) for x, y, b in e.get_points('xyb')])
      elif t == 'POLYLINE':
          z = e.dxf.elevation.z
          bulged(e.ocs(), z, [(v.dxf.location.x, v.dxf.location.y, v.dxf.bulge)
                              for v in e.vertices])
      elif t == 'SOLID':
          pts = [(p.x, p.y) for p in e.wcs_vertices(close=True)]
          polyline([p for i, p in enumerate(pts)
                    if i == 0 or math.hypot(p[0] - pts[i - 1][0], p[1] - pts[i - 1][1]) >= 1e-4])
      elif t == 'TEXT':
          ocs, p = e.ocs(), e.dxf.insert
          angle = e.dxf.rotation
          if ocs.uz != Vec3(0, 0, 1):
              d = ocs.to_wcs(Vec3(math.cos(math.radians(angle)), math.sin(math.radians(angle)), 0))
              angle = math.degrees(math.atan2(d.y, d.x)) % 360
          text = unescaped(e.dxf.text)[:255]
          expected.append(('T', wcs(ocs, p.x, p.y, p.z), angle, e.dxf.height * 10, text))
      elif t == 'HATCH':
          ocs, z = e.ocs(), e.dxf.elevation.z
          for path in e.paths:
              if path.type == ezdxf.entities.BoundaryPathType.POLYLINE:
                  bulged(ocs, z, [(v[0], v[1], v[2]) for v in path.vertices])
                  continue
              for edge in path.edges:
                  kind = edge.type.name
                  if kind == 'LINE':
                      expected.append(('L', wcs(ocs, edge.start.x, edge.start.y, z),
                                       wcs(ocs, edge.end.x, edge.end.y, z)))
                  elif kind == 'ARC':
                      arc = edge.construction_tool()
                      sweep = math.radians((arc.end_angle - arc.start_angle) % 360)
                      outline_arc(ocs, z, (arc.center.x, arc.center.y), arc.radius, 0, sweep,
                                  (arc.start_point.x, arc.start_point.y),
                                  (arc.end_point.x, arc.end_point.y))
                  elif kind == 'ELLIPSE':
                      el = edge.construction_tool()
                      span = el.param_span
                      n = max(2, math.floor(math.degrees(span) / math.degrees(step) + 0.5))
                      polyline([wcs(ocs, p.x, p.y, z) for p in el.vertices(el.params(n + 1))])
                  elif kind == 'SPLINE':
                      bs = edge.construction_tool()
                      n = min(8 * (bs.count - bs.degree), 4096)
                      polyline([wcs(ocs, p.x, p.y, z) for p in bs.approximate(n)])

def read_ours(ours_path):
  ours = []
  for line in open(ours_path, encoding='utf-8'):
    parts = line.rstrip('\n').split(' ', 5)
    if parts[0] == 'T':
        ours.append(('T', (float(parts[1]), float(parts[2])), float(parts[3]), float(parts[4]),
                     parts[5] if len(parts) > 5 else ''))
    else:
        v = [float(x) for x in line.split()[1:]]
        if parts[0] == 'L':
            ours.append(('L', (v[0], v[1]), (v[2], v[3])))
        elif parts[0] == 'C':
            ours.append(('C', (v[0], v[1]), v[2]))
        else:
            ours.append(('A', (v[0], v[1]), v[2], (v[3], v[4]), (v[5], v[6]), (v[7], v[8])))
  return ours

def near(p, q):
    return math.hypot(p[0] - q[0], p[1] - q[1]) <= TOL

def same(a, b):
    if a[0] != b[0]:
        return False
    if a[0] == 'L':
        return (near(a[1], b[1]) and near(a[2], b[2])) or (near(a[1], b[2]) and near(a[2], b[1]))
    if a[0] == 'C':
        return near(a[1], b[1]) and abs(a[2] - b[2]) <= TOL
    if a[0] == 'A':
        ends = (near(a[3], b[3]) and near(a[4], b[4])) or (near(a[3], b[4]) and near(a[4], b[3]))
        return near(a[1], b[1]) and abs(a[2] - b[2]) <= TOL and ends and near(a[5], b[5])
    return (near(a[1], b[1]) and abs((a[2] - b[2] + 180) % 360 - 180) <= TOL and
            abs(a[3] - b[3]) <= TOL and a[4] == b[4])

failed = False
for dxf, ours_path in zip(sys.argv[2::2], sys.argv[3::2]):
    expected = []
    read_ezdxf(dxf)
    left = read_ours(ours_path)
    missing = []
    for x in expected:
        for i, y in enumerate(left):
            if same(x, y):
                del left[i]
                break
        else:
            missing.append(x)
    for x in missing:
        print(dxf, 'ezdxf reads, we do not:', x, file=sys.stderr)
    for y in left:
        print(dxf, 'we read, ezdxf does not:', y, file=sys.stderr)
    failed = failed or bool(missing or left or not expected)
sys.exit(1 if failed else 0)
)";

// Runs the comparison of the files (DXF file, our reading); fails with the
// tool's name when it is missing.
void CompareWithEzdxf(const std::vector<std::string>& files, int32_t step) {
  // The first run only tries the import, so a missing module is reported by name and not as a
  // difference between the readings. Starting at 1 keeps an exit code that was never set from
  // passing as success.
  DWORD code = 1;
  ASSERT_TRUE(RunProgramAndWait({"/usr/bin/python3", "-c", "import ezdxf"}, {}, &code) && code == 0)
      << "python3-ezdxf is not installed";
  // With -c, Python's sys.argv[1] is the first argument behind the script, here the step. The
  // files follow as alternating pairs, DXF file and then our dump; the script takes them by every
  // second index, so one missing entry would mispair all that follow.
  std::vector<std::string> argv{"/usr/bin/python3", "-c", kCompareWithEzdxf, std::to_string(step)};
  argv.insert(argv.end(), files.begin(), files.end());
  ASSERT_TRUE(RunProgramAndWait(argv, {}, &code));
  EXPECT_EQ(code, 0u) << "our reading differs from ezdxf's (above)";
}

// Files that ezdxf wrote: texts of every version and code page, mirrored
// and tilted object planes, hatch edges of every kind, layouts and bytes
// after the end, each read as ezdxf reads it.
TEST_F(DxfReaderTest, FilesOfEzdxfReadAsEzdxfReadsThem) {
  const std::filesystem::path folder = raster_test::CorpusFolder("dxf_reader", __FILE__);
  State().Layers[3].ImportName = "Wände";
  // The reader cuts arcs with this step and the script has to cut with the same one, or the pieces
  // would not match. That is why the call at the end passes the value from the state.
  State().Digitizer.ArcStepDegrees = 10;
  struct TCase {
    const char* File;
    int32_t Approximated;
  };
  const TCase cases[] = {
      {"ezdxf_texts_r12.dxf", 0},    {"ezdxf_texts_r2000.dxf", 0}, {"ezdxf_texts_r2007.dxf", 0},
      {"ezdxf_texts_cp1250.dxf", 0}, {"ezdxf_extrusion.dxf", 1},   {"ezdxf_hatch_edges.dxf", 3},
      {"ezdxf_layouts.dxf", 0},      {"ezdxf_layouts_r12.dxf", 0}, {"ezdxf_after_eof.dxf", 0},
      {"ezdxf_r12.dxf", 0},          {"ezdxf_r2000.dxf", 0},
  };
  std::vector<std::string> files;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string dxf = (folder / c.File).string();
    TVecList list(engine);
    TDxfReadCounts counts;
    ASSERT_EQ(ImportDxf(list, dxf, &counts), 1);
    EXPECT_EQ(counts.Skipped, 0);
    EXPECT_EQ(counts.Approximated, c.Approximated);
    const std::string ours = File(std::string(c.File) + ".txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Python opens the file. Binary mode keeps the line ends as DumpReading wrote them.
    std::ofstream(ours, std::ios::binary) << DumpReading(list);
    files.push_back(dxf);
    files.push_back(ours);
  }
  // One process compares all the pairs after the loop, which saves a Python start for each file.
  // The script's messages name the DXF file concerned.
  CompareWithEzdxf(files, State().Digitizer.ArcStepDegrees);
}

// The cases of the comparison above that users met, spelled out.
TEST_F(DxfReaderTest, FilesOfEzdxfInDetail) {
  const std::filesystem::path folder = raster_test::CorpusFolder("dxf_reader", __FILE__);
  State().Layers[3].ImportName = "Wände";
  {
    TVecList list(engine);
    ASSERT_EQ(ImportDxf(list, (folder / "ezdxf_texts_r12.dxf").string()), 1);
    ASSERT_EQ(list.Texts.Count(), 3);
    EXPECT_EQ(list.Texts.GetText(0)->Text, "Küche");
    // The layer name has an umlaut, so this match works only if layer names are decoded by the
    // file's code page just as the texts are.
    EXPECT_EQ(list.Texts.GetText(0)->Layer, 3);
    EXPECT_EQ(list.Texts.GetText(1)->Text, "Łódź – Straße");
  }
  {
    // A circle at (10, 5) seen from below lies at (-10, 5).
    TVecList list(engine);
    ASSERT_EQ(ImportDxf(list, (folder / "ezdxf_extrusion.dxf").string()), 1);
    ASSERT_GE(list.Count(), 1);
    EXPECT_EQ(list.GetVec(0)->Kind, kVecCircle);
    // An extrusion along -Z turns the object plane's x axis round and keeps its y axis, hence -10
    // and an unchanged 5.
    EXPECT_NEAR(list.GetVec(0)->NX, -10, 1e-12);
    EXPECT_NEAR(list.GetVec(0)->NY, 5, 1e-12);
  }
  {
    // The arc edge keeps its radius of 5 beside the spline's knots.
    TVecList list(engine);
    ASSERT_EQ(ImportDxf(list, (folder / "ezdxf_hatch_edges.dxf").string()), 1);
    int32_t on_arc = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TVec& v = *list.GetVec(i);
      // Counts segment starts on the circle round (10,5) with radius 5, in its right half. Starts
      // at the height of the centre do not count, so a straight edge that merely begins at (15,5)
      // cannot stand in for the arc.
      if (v.X1 >= 10 && v.X2 >= 10 && v.X1 < 16 && v.X2 < 16 && std::fabs(v.Y1 - 5) > 0 &&
          std::fabs(std::hypot(v.X1 - 10, v.Y1 - 5) - 5) < 1e-9)
        ++on_arc;
    }
    EXPECT_GT(on_arc, 0);
    // No line from the elliptic edge's centre to its axis, none from a
    // spline's control point to the origin.
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TVec& v = *list.GetVec(i);
      EXPECT_GT(std::hypot(v.X1 - 0, v.Y1 - 5), 1);
      EXPECT_GT(std::hypot(v.X2 - 0, v.Y2 - 5), 1);
    }
  }
  {
    TVecList list(engine);
    ASSERT_EQ(ImportDxf(list, (folder / "ezdxf_layouts.dxf").string()), 1);
    // The file has several layouts; a single element means that only the one in model space was
    // taken.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_DOUBLE_EQ(list.GetVec(0)->X2, 5);
  }
}

// Feeds the fuzz entry from the same corpus folder that the reading tests use, so a file added
// there for one purpose is also run here and has to keep the entry's conditions.
TEST(DxfReaderFuzz, Corpus) {
  raster_test::RunCorpus(raster_test::CorpusFolder("dxf_reader", __FILE__),
                         dxf_reader_fuzz_FuzzOne);
}

}  // namespace
