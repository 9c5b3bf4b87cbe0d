#include "rasterctl/ops/resampling.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/calibration_mapping.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/ops/ops_test_support.h"
#include "rasterctl/raster/recognition_passes.h"
#include "rasterctl/raster/undo_list.h"

namespace {

using ops_test::PixelsOf;
using ops_test::TPixels;

// A drawing: frames, a filled block, diagonal and thin lines, dots.
uint32_t Drawing(int32_t x, int32_t y) {
  if (x >= 40 && x < 360 && (y == 30 || y == 31 || y == 250)) return 0;
  if ((x == 40 || x == 41 || x == 359) && y >= 30 && y <= 250) return 0;
  if (x >= 100 && x < 160 && y >= 80 && y < 120) return 0;
  if (std::abs((x - 200) - (y - 60) * 2) <= 1 && y >= 60 && y < 200) return 0;
  if (y >= 150 && y < 240 && x >= 230 && x < 340 && (x % 9 < 2 || y % 11 == 0)) return 0;
  if ((x * 17 + y * 31) % 97 == 0 && y > 40 && y < 240 && x > 50 && x < 350) return 0;
  return 255;
}

struct TInk {
  int64_t Count = 0;
  int32_t Left = INT32_MAX, Top = INT32_MAX, Right = -1, Bottom = -1;
};

TInk InkOf(const TPixels& p) {
  TInk ink;
  for (int32_t y = 0; y < p.Height; ++y)
    for (int32_t x = 0; x < p.Width; ++x)
      if (*p.At(x, y) == 0) {
        ++ink.Count;
        ink.Left = std::min(ink.Left, x);
        ink.Right = std::max(ink.Right, x);
        ink.Top = std::min(ink.Top, y);
        ink.Bottom = std::max(ink.Bottom, y);
      }
  return ink;
}

// The part of the pixels that agree.
double Agreement(const TPixels& a, const TPixels& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Channels != b.Channels) return 0;
  size_t same = 0;
  for (size_t i = 0; i < a.Values.size(); ++i) same += a.Values[i] == b.Values[i];
  return static_cast<double>(same) / static_cast<double>(a.Values.size());
}

// The Parts' table of sizes: a quarter turn of 100 x 50 with the turned
// extent, scaling 101 x 101 by a half (rnd(50.5) = 50), enlarging, and
// nothing to do.
TEST_F(RasterOpsTest, TurnsAndScalesGiveTheirSizes) {
  struct Case {
    int32_t w, h, mode;
    double sx, sy, angle;
    int32_t new_w, new_h;
  };
  const Case cases[] = {
      {100, 50, kTurnExtent, 1, 1, 90, 50, 100},
      {100, 50, kTurnExtent, 1, 1, -90, 50, 100},
      {101, 101, kScaleByFactors, 0.5, 0.5, 0, 50, 50},
      {30, 20, kScaleByFactors, 2, -3, 0, 60, 60},
      {100, 50, 1, 1, 1, 30, 100, 50},
      {100, 50, kTurnExtent, 1, 1, 180, 100, 50},
  };
  for (int32_t bits : {1, 8, 24})
    for (const Case& c : cases) {
      auto r = Make(c.w, c.h, bits, bits == 1 ? ops_test::BilevelPattern : ops_test::Pattern);
      TFuncList undo(true);
      EXPECT_EQ(RotateOrScaleRaster(*r, c.mode, {}, c.sx, c.sy, c.angle, "Drehen", &undo), 1);
      EXPECT_EQ(r->GetWidth(), c.new_w) << bits << " " << c.angle;
      EXPECT_EQ(r->GetHeight(), c.new_h) << bits << " " << c.angle;
      EXPECT_EQ(r->FStatus, 2);
      EXPECT_EQ(undo.Count(), 1);
      EXPECT_TRUE(r->FModified);
    }
}

// Turning by 0 and scaling by 1 return at once: the step stays recorded,
// the raster is neither changed nor marked.
TEST_F(RasterOpsTest, NothingToDoKeepsTheStep) {
  for (int32_t mode : {kTurnExtent, kScaleByFactors}) {
    auto r = Make(100, 50, 8, ops_test::Pattern);
    const TPixels before = PixelsOf(*r);
    TFuncList undo(true);
    // The step's own state (2: rows kept in memory).
    EXPECT_EQ(RotateOrScaleRaster(*r, mode, {}, 1, -1, 0, "Drehen", &undo), 2);
    EXPECT_EQ(undo.Count(), 1);
    EXPECT_FALSE(r->FModified);
    EXPECT_EQ(PixelsOf(*r), before);
  }
}

// A quarter turn to the left by the general turn is the quarter turn:
// the turned image of every depth has the pixels of the exact turn.
TEST_F(RasterOpsTest, GeneralQuarterTurnMovesEveryPixel) {
  for (int32_t bits : {8, 24}) {
    auto r = Make(21, 13, bits, ops_test::Pattern);
    const TPixels before = PixelsOf(*r);
    ASSERT_EQ(RotateOrScaleRaster(*r, kTurnExtent, {}, 1, 1, 90, {}, nullptr), 1);
    const TPixels after = PixelsOf(*r);
    ASSERT_EQ(after.Width, 13);
    ASSERT_EQ(after.Height, 21);
    int32_t same = 0;
    // A positive angle turns counter-clockwise: source (x, y) lands on
    // (y, W - 1 - x).
    for (int32_t y = 0; y < 13; ++y)
      for (int32_t x = 0; x < 21; ++x)
        same += std::equal(before.At(x, y), before.At(x, y) + before.Channels, after.At(y, 20 - x));
    EXPECT_EQ(same, 21 * 13) << bits;
  }
}

// A grey raster turned by a small angle keeps white areas exactly white and
// interpolates its edges; a palette raster takes only values it had.
TEST_F(RasterOpsTest, GreyIsInterpolatedAndPalettesAreNot) {
  const auto square = [](int32_t x, int32_t y) -> uint32_t {
    return x >= 10 && x < 30 && y >= 10 && y < 30 ? 0 : 255;
  };
  auto grey = Make(40, 40, 8, square);
  ASSERT_TRUE(grey->IsGrey8());
  ASSERT_EQ(RotateOrScaleRaster(*grey, 1, {}, 1, 1, 7, {}, nullptr), 1);
  const TPixels g = PixelsOf(*grey);
  EXPECT_EQ(*g.At(2, 2), 255);
  EXPECT_EQ(*g.At(20, 20), 0);
  int32_t between = 0;
  for (uint8_t v : g.Values) between += v != 0 && v != 255;
  EXPECT_GT(between, 20);

  auto palette = Make(40, 40, 8, square);
  palette->GetPalette()[7].rgbRed = 3;  // no longer the identity grey
  palette->FInfo->RebuildPalette();
  ASSERT_FALSE(palette->IsGrey8());
  ASSERT_EQ(RotateOrScaleRaster(*palette, 1, {}, 1, 1, 7, {}, nullptr), 1);
  for (int32_t y = 0; y < 40; ++y) {
    const uint8_t* row = palette->GetRowData(y);
    for (int32_t x = 0; x < 40; ++x) ASSERT_TRUE(row[x] == 0 || row[x] == 255) << x << "," << y;
  }
}

// A steep bilevel turn starts from the transposed copy: the host's progress
// range is 0..30 percent during the transposition, then 30..100.
TEST_F(RasterOpsTest, SteepBilevelTurnTransposesFirst) {
  struct TRanges : TRecognitionStandIn {
    std::vector<std::pair<int32_t, int32_t>> Calls;
    void SetProgressRange(int32_t Offset, int32_t Span) override {
      Calls.emplace_back(Offset, Span);
    }
  } ranges;
  SetRecognitionPasses(engine_, &ranges);
  auto r = Make(400, 300, 1, Drawing);
  EXPECT_EQ(RotateOrScaleRaster(*r, kTurnExtent, {}, 1, 1, 60, {}, nullptr), 1);
  EXPECT_EQ(ranges.Calls, (std::vector<std::pair<int32_t, int32_t>>{{0, 30}, {30, 70}}));
  ranges.Calls.clear();
  auto flat = Make(400, 300, 1, Drawing);
  EXPECT_EQ(RotateOrScaleRaster(*flat, kTurnExtent, {}, 1, 1, 15, {}, nullptr), 1);
  EXPECT_TRUE(ranges.Calls.empty());
  SetRecognitionPasses(engine_, nullptr);
}

// Turns of a bilevel drawing against ImageMagick's -rotate (which turns
// clockwise for a positive angle, so it is given the negated angle; its
// grey result is taken black below 128, since its own bilevel output
// thickens every line): the black pixel count within 1 % and the same
// bounding box of the black pixels about the centre. ImageMagick's image is
// two pixels wider and higher than the turned extent ours has.
TEST_F(RasterOpsTest, BilevelTurnsAgreeWithImageMagick) {
  if (!test_support::RequireTools({"convert"})) return;
  for (const double angle : {0.7, 15.0, 60.0}) {
    auto r = Make(400, 300, 1, Drawing);
    const std::string in = File("in.pbm"), out = File("out.pgm");
    ASSERT_TRUE(ops_test::WritePnm(in, PixelsOf(*r), true));
    char turn[32];
    std::snprintf(turn, sizeof turn, "%.2f", -angle);
    ASSERT_EQ(test_support::RunPeerTool(
                  "convert", {in, "-background", "white", "-rotate", turn, "-depth", "8", out},
                  File("magick.log")),
              0)
        << test_support::ReadText(File("magick.log"));
    TPixels theirs;
    ASSERT_TRUE(ops_test::ReadPnm(out, theirs));
    for (uint8_t& v : theirs.Values) v = v < 128 ? 0 : 255;
    ASSERT_EQ(RotateOrScaleRaster(*r, kTurnExtent, {}, 1, 1, angle, {}, nullptr), 1);
    const TPixels ours = PixelsOf(*r);
    EXPECT_NEAR(ours.Width, theirs.Width - 2, 1) << angle;
    EXPECT_NEAR(ours.Height, theirs.Height - 2, 1) << angle;
    const TInk a = InkOf(ours), b = InkOf(theirs);
    EXPECT_NEAR(static_cast<double>(a.Count), static_cast<double>(b.Count), 0.01 * b.Count)
        << angle;
    const double dx = (theirs.Width - ours.Width) / 2.0, dy = (theirs.Height - ours.Height) / 2.0;
    // Where the sizes differ by an odd count the centres lie half a pixel
    // apart.
    EXPECT_LE(std::abs(a.Left + dx - b.Left), 0.5) << angle;
    EXPECT_LE(std::abs(a.Right + dx - b.Right), 0.5) << angle;
    EXPECT_LE(std::abs(a.Top + dy - b.Top), 0.5) << angle;
    EXPECT_LE(std::abs(a.Bottom + dy - b.Bottom), 0.5) << angle;
  }
}

// Scaling against ImageMagick. By 2, bilevel rows are replicated pixel for
// pixel as -scale 200 % does; grey and colour rows are stretched by the row
// conversions' nearest-pixel stretch, which aligns the first and the last
// pixel of the row (61 pixels onto 122: pixel 121 shows pixel 60), so about
// three quarters of the pixels agree with plain replication (rows agree
// exactly). By a half, grey and colour rasters of 2 x 2 blocks agree pixel
// for pixel with the nearest-neighbour -sample 50 %; bilevel runs are kept
// at least one pixel wide instead of sampled.
TEST_F(RasterOpsTest, ScalingAgreesWithImageMagick) {
  for (int32_t bits : {1, 8, 24}) {
    const auto& f = bits == 1 ? ops_test::BilevelPattern : ops_test::Pattern;
    auto big = Make(61, 40, bits, f);
    TPixels twice;
    if (!Magick(*big, "-scale 200%", twice)) return;  // the missing tool failed the test
    ASSERT_EQ(RotateOrScaleRaster(*big, kScaleByFactors, {}, 2, 2, 0, {}, nullptr), 1);
    const double agree = Agreement(PixelsOf(*big), twice);
    if (bits == 1) {
      EXPECT_EQ(agree, 1.0);
    } else {
      EXPECT_GT(agree, 0.74) << bits;
    }

    // Blocks of 2 x 2 pixels: the stretch may pick either pixel of a block.
    auto half = Make(60, 40, bits, [&](int32_t x, int32_t y) { return f(x / 2, y / 2); });
    TPixels sampled;
    ASSERT_TRUE(Magick(*half, "-sample 50%", sampled));
    ASSERT_EQ(RotateOrScaleRaster(*half, kScaleByFactors, {}, 0.5, 0.5, 0, {}, nullptr), 1);
    const TPixels small = PixelsOf(*half);
    ASSERT_EQ(small.Width, 30);
    ASSERT_EQ(small.Height, 20);
    if (bits != 1) {
      EXPECT_EQ(Agreement(small, sampled), 1.0) << bits;
    }
  }
}

// Rows in the row file (status 3) are scaled from the file; a grey or
// colour turn of such a raster, which would read rows in any order, is
// refused (the rows are never read as garbage), as is a raster whose rows
// were not read.
TEST_F(RasterOpsTest, FileBackedRastersAreFetchedOrRefused) {
  auto memory = Make(60, 40, 24, ops_test::Pattern);
  auto file = InRowFile(*memory, "rows");
  ASSERT_EQ(RotateOrScaleRaster(*memory, kScaleByFactors, {}, 1.5, 0.5, 0, {}, nullptr), 1);
  ASSERT_EQ(RotateOrScaleRaster(*file, kScaleByFactors, {}, 1.5, 0.5, 0, {}, nullptr), 1);
  EXPECT_EQ(PixelsOf(*file), PixelsOf(*memory));
  auto again = InRowFile(*Make(60, 40, 24, ops_test::Pattern), "again");
  TFuncList undo(true);
  EXPECT_EQ(RotateOrScaleRaster(*again, kTurnExtent, {}, 1, 1, 10, {}, &undo),
            kRasterImageTooLarge);
  EXPECT_EQ(undo.Count(), 0);
  EXPECT_EQ(again->GetWidth(), 60);
  auto unread = TCRaster::CreateFromFile(engine_, File("again.tif"));
  EXPECT_EQ(RotateOrScaleRaster(*unread, kScaleByFactors, {}, 2, 2, 0, {}, nullptr),
            kRasterImageTooLarge);
}

// The Helmert transformation of the pairs (0, 0) -> (10, 10) and
// (100, 0) -> (110, 10) is a pure shift by 10 pixels; equal source points
// are refused and leave the raster alone.
TEST_F(RasterOpsTest, HelmertOfTwoPairsIsAShift) {
  const auto block = [](int32_t x, int32_t y) -> uint32_t {
    return x >= 20 && x < 30 && y >= 20 && y < 25 ? 0 : 255;
  };
  auto r = Make(64, 48, 1, block);
  TAffinArray points(5);
  points[1] = {0, 0, 0};
  points[2] = {100, 0, 0};
  points[3] = {10, 10, 0};
  points[4] = {110, 10, 0};
  TMonoResampleArguments args;
  args.Points = &points;
  args.Count = 2;
  TFuncList undo(true);
  ASSERT_EQ(ApplyMonoFunction(*r, kMonoHelmert, 0, 0, nullptr, nullptr, nullptr, {},
                              "Helmert-Transformation", &undo, &args),
            1);
  const TAffineTransform& t = AffineTransform(engine_);
  EXPECT_DOUBLE_EQ(t.A, 1);
  EXPECT_DOUBLE_EQ(t.C, 0);
  EXPECT_DOUBLE_EQ(t.Tx, 10);
  EXPECT_DOUBLE_EQ(t.Ty, 10);
  EXPECT_EQ(
      PixelsOf(*r),
      PixelsOf(*Make(64, 48, 1, [&](int32_t x, int32_t y) { return block(x - 10, y - 10); })));
  EXPECT_EQ(undo.Count(), 1);

  const TPixels before = PixelsOf(*r);
  points[2] = points[1];
  EXPECT_EQ(HelmertTransform(*r, points, 2, {}), kRasterInternalError);
  EXPECT_EQ(HelmertTransform(*r, points, 3, {}), kRasterInternalError);  // too short a table
  EXPECT_EQ(PixelsOf(*r), before);
}

// The small-angle turn: 0 degrees changes nothing; 0.7 degrees keeps the
// size and the ink and moves a far corner by the sine of the angle.
TEST_F(RasterOpsTest, SmallAngleTurnInPlace) {
  auto r = Make(400, 300, 1, Drawing);
  const TPixels before = PixelsOf(*r);
  EXPECT_EQ(RotateSmallAngle(*r, {}, 0), 1);
  EXPECT_EQ(PixelsOf(*r), before);
  TMonoResampleArguments args;
  args.Angle = 0.7;
  ASSERT_EQ(ApplyMonoFunction(*r, kMonoSmallAngle, 0, 0, nullptr, nullptr, nullptr, {}, {}, nullptr,
                              &args),
            1);
  const TPixels after = PixelsOf(*r);
  EXPECT_EQ(after.Width, 400);
  const TInk a = InkOf(before), b = InkOf(after);
  EXPECT_NEAR(static_cast<double>(b.Count), static_cast<double>(a.Count), 0.02 * a.Count);
  // The frame's left edge (columns 40 and 41) turns counter-clockwise about
  // the centre (200, 150): 114 rows above it, it moves left by 114 x
  // sin(0.7 degrees) = 1.4 pixels; 90 rows below, right by 1.1.
  EXPECT_EQ(*before.At(39, 36), 255);
  EXPECT_EQ(*after.At(39, 36), 0);
  EXPECT_EQ(*before.At(40, 240), 0);
  EXPECT_EQ(*after.At(40, 240), 255);
  EXPECT_EQ(*after.At(42, 240), 0);
  EXPECT_NE(before, after);
}

// A fixed polynomial in place of the vector model's fitted calibration.
class TPolynomial : public ICalibrationMapping {
 public:
  int32_t PixelX(int32_t X, int32_t Y) const override {
    return static_cast<int32_t>(std::lround(3 + 1.02 * X + 0.01 * Y));
  }
  int32_t PixelY(int32_t X, int32_t Y) const override {
    return static_cast<int32_t>(std::lround(2 + 0.98 * Y + 0.0001 * X * Y));
  }
};

// The calibration maps through the installed mapping: bilevel pixels land
// where it says, a colour target never receives its last row and column,
// and without a mapping nothing is done.
TEST_F(RasterOpsTest, CalibrationMapsThroughTheInstalledMapping) {
  auto source = Make(80, 60, 1,
                     [](int32_t x, int32_t y) -> uint32_t { return x == 50 && y == 40 ? 0 : 255; });
  auto target = TCRaster::CreateBlank(engine_, 90, 70, 1, 300, 255);
  EXPECT_EQ(CalibrateRaster(*source, *target, {}), kRasterInternalError);
  const TPolynomial poly;
  SetCalibrationMapping(engine_, &poly);
  ASSERT_EQ(CalibrateRaster(*source, *target, {}), 1);
  const TInk ink = InkOf(PixelsOf(*target));
  EXPECT_EQ(ink.Count, 1);
  EXPECT_EQ(ink.Left, poly.PixelX(50, 40));
  EXPECT_EQ(ink.Top, poly.PixelY(50, 40));

  auto colour = Make(80, 60, 24, [](int32_t, int32_t) -> uint32_t { return 0x102030; });
  auto out = TCRaster::CreateBlank(engine_, 86, 64, 24, 300, 255);
  ASSERT_EQ(CalibrateRaster(*colour, *out, {}), 1);
  const TPixels p = PixelsOf(*out);
  for (int32_t x = 0; x < 86; ++x) EXPECT_EQ(p.At(x, 63)[0], 255) << x;
  for (int32_t y = 0; y < 64; ++y) EXPECT_EQ(p.At(85, y)[0], 255) << y;
  EXPECT_EQ(p.At(40, 30)[0], 0x10);  // inside, holes filled
  auto wrong = TCRaster::CreateBlank(engine_, 86, 64, 8, 300, 255);
  EXPECT_EQ(CalibrateRaster(*colour, *wrong, {}), kRasterInternalError);
  SetCalibrationMapping(engine_, nullptr);
}

// A background pixel between two coloured ones takes its left neighbour;
// between an upper and a lower one (with background beside it) the upper.
TEST_F(RasterOpsTest, FillHolesColorTakesANeighbour) {
  auto r = Make(5, 5, 8, [](int32_t x, int32_t y) -> uint32_t {
    if (y == 1 && (x == 1 || x == 3)) return 10 + x;
    if (x == 2 && y == 2) return 255;
    if (x == 2 && (y == 1 || y == 3)) return 255;
    if (x == 3 && y == 3) return 255;
    return x == 2 && y == 4 ? 40 : 255;
  });
  ASSERT_EQ(FillHolesColor(*r), 1);
  EXPECT_EQ(r->GetRowData(1)[2], 11);  // between 11 and 13
  auto grey = Make(3, 4, 8, [](int32_t x, int32_t y) -> uint32_t {
    return x == 1 && (y == 0 || y == 2) ? 50 : 255;
  });
  ASSERT_EQ(FillHolesColor(*grey), 1);
  EXPECT_EQ(grey->GetRowData(1)[1], 50);
  auto mono = Make(5, 5, 1, ops_test::BilevelPattern);
  EXPECT_EQ(FillHolesColor(*mono), kRasterInternalError);
}

}  // namespace
