#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::VectorTest;

class DimensionTicksTest : public VectorTest {
 protected:
  // A dimension group: the dimension line along x, three auxiliary lines.
  void AddChain(TVecList& list, const std::string& values, int32_t layer = 12) {
    auto line = TVec::CreateLine(layer, 0, 0, 10, 0, 1);
    line->Text = values;
    line->Color = -5;
    list.AddVec(std::move(line));
    for (int i = 0; i < 3; ++i) list.AddVec(TVec::CreateLine(layer, 0, 1, 10, 1, 1));
  }
  static std::vector<double> TickXs(const TVecList& dims) {
    std::vector<double> xs;
    for (int32_t i = 0; i < dims.Count(); ++i)
      if (dims.GetVec(i)->IsCircle()) xs.push_back(dims.GetVec(i)->NX);
    return xs;
  }
};

struct TTickCase {
  const char* Values;
  std::vector<double> Ticks;
  std::vector<double> TextXs;
};

TEST_F(DimensionTicksTest, TicksAndTextsTable) {
  const TTickCase cases[] = {
      // Hundredths of the unit: ticks at 0, 1 and 3; texts in the middles.
      {"100/200", {0, 1, 3}, {0.5, 2}},
      // Short values put their texts at the tick points.
      {"20/20", {0, 0.2, 0.4}, {0, 0.2}},
      // An unreadable value is a zero-length segment; a full stop is no
      // decimal separator here.
      {"100/abc/100", {0, 1, 1, 2}, {0.5, 1, 1.5}},
      {"250,5", {0, 2.505}, {1.2525}},
      {"1.5", {0, 0}, {0}},
  };
  for (const TTickCase& c : cases) {
    SCOPED_TRACE(c.Values);
    TVecList source(engine), dims(engine);
    AddChain(source, c.Values);
    dims.BuildDimensionTicks(source, nullptr);
    const std::vector<double> ticks = TickXs(dims);
    ASSERT_EQ(ticks.size(), c.Ticks.size());
    for (size_t k = 0; k < ticks.size(); ++k) EXPECT_NEAR(ticks[k], c.Ticks[k], 1e-9);
    ASSERT_EQ(dims.Texts.Count(), static_cast<int32_t>(c.TextXs.size()));
    for (int32_t k = 0; k < dims.Texts.Count(); ++k) {
      const TText& t = *dims.Texts.GetText(k);
      EXPECT_NEAR(t.X, c.TextXs[static_cast<size_t>(k)], 1e-9);
      EXPECT_EQ(t.Layer, 1);
      EXPECT_EQ(t.Color, 240);
      EXPECT_DOUBLE_EQ(t.Height, 2.0);
      EXPECT_NEAR(t.Angle, 0, 1e-12);
    }
    // One circle and one extension line per tick, then the base.
    ASSERT_EQ(dims.Count(), static_cast<int32_t>(2 * ticks.size() + 1));
    const TVec& base = *dims.LastVec();
    EXPECT_EQ(base.Color, 5);
    EXPECT_EQ(base.FitPos, 0);
    // The extension lines are linked in tick order from the base.
    size_t linked = 0;
    for (const TVec* e = base.StartJunction; e; e = e->EndJunction) {
      EXPECT_NEAR(e->MidX(), ticks[linked], 1e-9);
      EXPECT_NEAR(e->Length(), 600, 1e-9);
      ++linked;
    }
    EXPECT_EQ(linked, ticks.size());
  }
}

TEST_F(DimensionTicksTest, OnlyTheFirstOfEachGroupOfFourCountsAndEmptyChainsAreSkipped) {
  TVecList source(engine), dims(engine);
  source.AddVec(TVec::CreateLine(3, 0, 0, 10, 0, 1));  // not a dimension layer
  AddChain(source, "", 13);
  AddChain(source, "100", 13);
  dims.BuildDimensionTicks(source, nullptr);
  EXPECT_EQ(dims.Texts.Count(), 1);
  ASSERT_GT(dims.Count(), 0);
  EXPECT_EQ(dims.LastVec()->FitPos, 5);
  EXPECT_EQ(dims.LastVec()->Layer, 13);
}

TEST_F(DimensionTicksTest, AreaTableLabelsBuildTheDimensionListInArchitectureMode) {
  TVecList list(engine), dims(engine);
  AddChain(list, "");
  for (int32_t i = 0; i < list.Count(); ++i) list.GetVec(i)->Chain = 1;
  TStringGrid table;
  table.SetRowCount(2);
  table.SetColCount(12);
  table.SetCell(1, 1, "100/200");
  State().Digitizer.Mode = 1;
  list.ApplyAreaTableLabels(table, false, 400, &dims, nullptr);
  EXPECT_EQ(list.GetVec(0)->Text, "100/200");
  EXPECT_EQ(dims.Texts.Count(), 2);
  // Outside the architecture mode the dimension list stays as it is.
  State().Digitizer.Mode = 0;
  TVecList untouched(engine);
  list.ApplyAreaTableLabels(table, false, 400, &untouched, nullptr);
  EXPECT_EQ(untouched.Count(), 0);
}

}  // namespace

namespace {

TEST_F(DimensionTicksTest, ParallelChainsAreAlignedByTheirMostFrequentTickOffset) {
  TVecList source(engine), dims(engine);
  AddChain(source, "100/200/100");
  // A second chain parallel to it, its ticks 2.5 pixels further along.
  auto second = TVec::CreateLine(12, 2.5, 50, 12.5, 50, 1);
  second->Text = "100/200/100";
  source.AddVec(std::move(second));
  for (int i = 0; i < 3; ++i) source.AddVec(TVec::CreateLine(12, 2.5, 51, 12.5, 51, 1));
  dims.BuildDimensionTicks(source, nullptr);
  std::vector<TVec*> bases;
  for (int32_t i = 0; i < dims.Count(); ++i)
    if (dims.GetVec(i)->StartJunction) bases.push_back(dims.GetVec(i));
  ASSERT_EQ(bases.size(), 2u);
  struct TCase {
    double Tolerance;
    int32_t Minimum;
    double Offset;
  };
  for (const TCase& c :
       {TCase{3, 4, -2.5}, TCase{2.5, 4, -2.5}, TCase{2, 4, 65536}, TCase{3, 5, 65536}}) {
    SCOPED_TRACE(c.Tolerance);
    SCOPED_TRACE(c.Minimum);
    EXPECT_NEAR(std::fabs(BestTickOffset(*bases[0], *bases[1], c.Tolerance, c.Minimum)),
                std::fabs(c.Offset), 1e-9);
  }
  // Moving the second base with its ticks onto the first's and joining
  // the tick lists.
  MoveBaseWithTicks(*bases[1], -2.5, 0);
  EXPECT_NEAR(bases[1]->X1, 0, 1e-9);
  EXPECT_NEAR(bases[1]->StartJunction->MidX(), 0, 1e-9);
  JoinTickLists(*bases[0], *bases[1]);
  EXPECT_EQ(BestTickOffset(*bases[0], *bases[1], 3, 1), 65536);  // joined
  size_t ticks = 0;
  for (const TVec* e = bases[0]->StartJunction; e && ticks < 100; e = e->EndJunction) ++ticks;
  EXPECT_EQ(ticks, 8u);
  // The source groups follow their bases.
  bases[1]->Color = 3;
  dims.ApplyToSource(source);
  EXPECT_EQ(source.GetVec(4)->Color, 3);
  EXPECT_NEAR(source.GetVec(4)->X1, 0, 1e-9);
  EXPECT_NEAR(source.GetVec(7)->X1, 0, 1e-9);
  EXPECT_NEAR(source.GetVec(0)->X1, 0, 1e-9);  // the first stayed
}

}  // namespace

namespace {

struct TChainSpec {
  const char* Values;
  double X, Y;  // start of the dimension line (10 pixels long)
  bool Vertical;
};

struct TAssignCase {
  const char* Name;
  std::vector<TChainSpec> Chains;
  int32_t Tolerance;
  std::vector<double> X1;       // the dimension lines' starts afterwards
  std::vector<int16_t> Colors;  // 6 free, 3 joined, 5 untouched
};

TEST_F(DimensionTicksTest, AssignDimensionChainsTable) {
  // Ticks lie at 0, 1, 3 and 4 pixels along a chain "100/200/100"
  // (hundredths of a pixel without a georeference).
  const TAssignCase cases[] = {
      {"equal chains 2.5 apart: the first one moves",
       {{"100/200/100", 0, 0, false}, {"100/200/100", 2.5, 50, false}},
       4,
       {2.5, 2.5},
       {6, 3}},
      {"the chain with more values stays",
       {{"100/200/100", 2.5, 0, false}, {"100/200/100/100", 0, 50, false}},
       4,
       {0, 0},
       {3, 6}},
      {"a tolerance below 4 counts as 4",
       {{"100/200/100", 0, 0, false}, {"100/200/100", 2.5, 50, false}},
       1,
       {2.5, 2.5},
       {6, 3}},
      {"no ticks within the tolerance",
       {{"100/200/100", 0, 0, false}, {"100/200/100", 20, 50, false}},
       4,
       {0, 20},
       {6, 6}},
      {"a chain of the other direction is left alone",
       {{"100/200/100", 0, 0, false},
        {"100/200/100", 80, 0, true},
        {"100/200/100", 2.5, 50, false}},
       4,
       {2.5, 80, 2.5},
       {6, 5, 3}},
      {"three chains end as one",
       {{"100/200/100", 0, 0, false},
        {"100/200/100/100", 1.5, 30, false},
        {"100/200/100", 2.5, 60, false}},
       4,
       {1.5, 1.5, 1.5},
       {3, 6, 3}},
  };
  for (const TAssignCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVecList source(engine), dims(engine);
    for (const TChainSpec& s : c.Chains) {
      const double x2 = s.Vertical ? s.X : s.X + 10, y2 = s.Vertical ? s.Y + 10 : s.Y;
      auto line = TVec::CreateLine(12, s.X, s.Y, x2, y2, 1);
      line->Text = s.Values;
      line->Color = -5;
      line->Chain = 9;
      source.AddVec(std::move(line));
      for (int i = 0; i < 3; ++i) source.AddVec(TVec::CreateLine(12, s.X, s.Y + 1, x2, y2 + 1, 1));
    }
    dims.BuildDimensionTicks(source, nullptr);
    State().Digitizer.DimensionTolerance = c.Tolerance;
    dims.AssignDimensionChains(0, 1);
    for (int32_t i = 0; i < dims.Count(); ++i) {
      const TVec& v = *dims.GetVec(i);
      EXPECT_EQ(v.Marked, 0);
      if (!v.StartJunction) continue;
      // The pass count is gone from the bases of the direction; the other
      // bases keep their chain.
      EXPECT_EQ(v.Chain, v.Color == 5 ? 9 : 0);
    }
    dims.ApplyToSource(source);
    for (size_t k = 0; k < c.Chains.size(); ++k) {
      const TVec& line = *source.GetVec(static_cast<int32_t>(4 * k));
      EXPECT_NEAR(line.X1, c.X1[k], 1e-9) << k;
      EXPECT_EQ(line.Color, c.Colors[k]) << k;
    }
  }
}

}  // namespace
