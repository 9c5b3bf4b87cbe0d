/*
 * Checks the fitting of calibration crosses, the cross file, hit testing and painting. Most tests
 * add crosses to a list, fit a model with 2, 3, 4, 9 or 16 terms and then read either the
 * residuals the fit stored in the crosses or the coefficients. Those coefficients live in one
 * state per engine that the next fit overwrites, so they are read before another fit runs. The
 * least-squares results are compared with numpy in a separate Python process, exchanged through
 * text files. The last test replays the fuzz corpus.
 */
#include "rasterctl/vector/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include "platform/win/process.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_test_support.h"

extern "C" int calibration_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using vector_test::VectorTest;

class CalibrationTest : public VectorTest {
 protected:
  TCrossList crosses{engine};
  TGeoRef georef{engine};
  TCalibration& Fit() { return CalibrationState(engine); }
  // Fits the fixture's own list only; tests that build another list call FitCalibration directly,
  // yet both write the same engine state.
  bool FitModel(int32_t n) { return FitCalibration(engine, crosses, georef, n); }
};

TEST_F(CalibrationTest, HelmertOfIdenticalCrossesIsTheIdentity) {
  crosses.AddWorld(10, 20, 10, 20);
  crosses.AddWorld(110, -30, 110, -30);
  ASSERT_TRUE(FitModel(2));
  EXPECT_NEAR(Fit().A, 1, 1e-12);
  EXPECT_NEAR(Fit().B, 0, 1e-12);
  EXPECT_NEAR(Fit().TX, 0, 1e-9);
  EXPECT_NEAR(Fit().TY, 0, 1e-9);
  EXPECT_NEAR(crosses.MaxResidual(), 0, 1e-9);
  EXPECT_EQ(crosses.CountUsed(), 2);
}

TEST_F(CalibrationTest, BilinearThroughRectangleCornersHasNoResiduals) {
  crosses.AddWorld(0, 0, 1, 2);
  crosses.AddWorld(100, 0, 103, 1);
  crosses.AddWorld(100, 50, 99, 55);
  crosses.AddWorld(0, 50, 2, 49);
  ASSERT_TRUE(FitModel(4));
  EXPECT_NEAR(crosses.RmsResidual(), 0, 1e-9);
  // The targets are off by squared distances of 5, 10, 26 and 5, so the deviation before the fit
  // is well above 1. Four terms through four crosses then take up all of it.
  EXPECT_GT(crosses.RmsDeviation(), 1);
}

// A successful fit is the mapping the calibration resampling of the
// engine uses; a failed fit leaves none behind.
TEST_F(CalibrationTest, AFitIsInstalledAsTheEnginesCalibrationMapping) {
  EXPECT_EQ(CalibrationMapping(engine), nullptr);
  crosses.AddWorld(0, 0, 1, 2);
  crosses.AddWorld(100, 0, 103, 1);
  crosses.AddWorld(100, 50, 99, 55);
  crosses.AddWorld(0, 50, 2, 49);
  ASSERT_TRUE(FitModel(4));
  const ICalibrationMapping* mapping = CalibrationMapping(engine);
  ASSERT_EQ(mapping, &Fit());
  // The last point lies far outside the 100 by 50 rectangle of the crosses, so extrapolated pixels
  // are compared as well.
  for (const auto& [x, y] : {std::pair{0, 0}, {37, 12}, {250, 400}}) {
    EXPECT_EQ(mapping->PixelX(x, y), CalibPixelX(engine, x, y));
    EXPECT_EQ(mapping->PixelY(x, y), CalibPixelY(engine, x, y));
  }
  EXPECT_FALSE(FitModel(5));
  EXPECT_EQ(CalibrationMapping(engine), nullptr);
}

TEST_F(CalibrationTest, TooFewOrDegenerateCrossesFail) {
  crosses.AddWorld(0, 0, 0, 0);
  crosses.AddWorld(10, 0, 11, 0);
  EXPECT_FALSE(FitModel(3));  // fewer than 3
  crosses.AddWorld(20, 0, 21, 1);
  EXPECT_FALSE(FitModel(3));  // collinear
  crosses.Items(2)->IstY = 1e-9;
  crosses.Items(2)->Y = 0;
  EXPECT_FALSE(FitModel(3));  // nearly collinear: no wild coefficients
  // Y has to follow IstY: a typed position counts only within one world unit of the pixel's, so 5
  // against a pixel at 0 would be ignored and the crosses would stay collinear.
  crosses.Items(2)->IstY = 5;
  crosses.Items(2)->Y = 5;
  EXPECT_TRUE(FitModel(3));
  // Both actual positions coincide, which leaves rotation and scale undetermined although the
  // number of crosses suffices for Helmert.
  TCrossList same(engine);
  same.AddWorld(5, 5, 0, 0);
  same.AddWorld(5, 5, 1, 1);
  EXPECT_FALSE(FitCalibration(engine, same, georef, 2));
  EXPECT_FALSE(FitModel(5));  // no such model
}

TEST_F(CalibrationTest, UnusedCrossesLeaveTheFitAndKeepTheirTrafo) {
  crosses.AddWorld(0, 0, 0, 0);
  crosses.AddWorld(10, 0, 10, 0);
  crosses.AddWorld(0, 10, 0, 10);
  // With target (50, 50) this cross would spoil the exact affine fit of the other three. Its own
  // residual would be at least 57 in X (50 against -7), so a maximum of 0 also shows that the
  // statistics skip unused crosses.
  TCross* off = crosses.AddWorld(5, 5, 50, 50);
  off->Used = false;
  off->TrafoX = -7;
  ASSERT_TRUE(FitModel(3));
  EXPECT_NEAR(crosses.MaxResidual(), 0, 1e-9);
  EXPECT_EQ(off->TrafoX, -7);
  EXPECT_EQ(crosses.CountUsed(), 3);
}

TEST_F(CalibrationTest, ExactNumberOfCrossesGivesZeroResiduals) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> d(-500, 500);
  for (int32_t n : {2, 3, 4, 9, 16}) {
    TCrossList list(engine);
    for (int32_t i = 0; i < n; ++i) {
      const double x = 1000 + d(random), y = 2000 + d(random);
      list.AddWorld(x, y, x + d(random) / 50, y + d(random) / 50);
    }
    if (n == 2) continue;  // Helmert has residuals only beyond two crosses
    ASSERT_TRUE(FitCalibration(engine, list, georef, n)) << n;
    EXPECT_LT(list.MaxResidual(), 1e-6) << n;
  }
}

// The coefficients of our fits against a least-squares solve by numpy.
TEST_F(CalibrationTest, FitsAgreeWithNumpy) {
  const std::string python = "/usr/bin/python3";
  // Starts as a failure code, so only a program that really reports 0 passes.
  DWORD code = 1;
  ASSERT_TRUE(RunProgramAndWait({python, "-c", "import numpy"}, {}, &code) && code == 0)
      << "python3-numpy is not installed (tools/packages.txt)";
  // Reads n and then rows of x y X Y from the first file and writes the coefficients to the
  // second. Helmert gives TX, TY, A, B with X = TX + A*x - B*y and Y = TY + B*x + A*y. The
  // polynomials work in u, v about the mean actual position and subtract that same mean from the
  // targets. The order of T must match that of CalibrationTerms, or the coefficients are compared
  // with the wrong partners.
  const char* script = R"(
import sys, numpy as np
rows = [list(map(float, l.split())) for l in open(sys.argv[1])]
n = int(rows[0][0]); p = np.array(rows[1:])
x, y, X, Y = p[:, 0], p[:, 1], p[:, 2], p[:, 3]
# Columns scaled to unit length before the solve, which keeps the
# reference accurate for coordinates far from the origin.
def solve(M, b):
    norms = np.sqrt((M ** 2).sum(axis=0))
    return np.linalg.lstsq(M / norms, b, rcond=None)[0] / norms
mx, my = x.mean(), y.mean(); u, v = x - mx, y - my
if n == 2:
    A = np.zeros((2 * len(x), 4)); b = np.zeros(2 * len(x))
    mX, mY = X.mean(), Y.mean()
    A[0::2, 0] = 1; A[0::2, 2] = u; A[0::2, 3] = -v; b[0::2] = X - mX
    A[1::2, 1] = 1; A[1::2, 2] = v; A[1::2, 3] = u; b[1::2] = Y - mY
    t1, t2, a, c = solve(A, b)
    out = [mX + t1 - a * mx + c * my, mY + t2 - c * mx - a * my, a, c]
else:
    T = [np.ones_like(u), u, v, u*v, u**2, v**2, u**2*v, u*v**2, u**2*v**2, u**3, u**3*v,
         u**3*v**2, u**3*v**3, u**2*v**3, u*v**3, v**3][:n]
    M = np.stack(T, axis=1)
    out = list(solve(M, X - mx)) + list(solve(M, Y - my))
open(sys.argv[2], 'w').write(' '.join(repr(float(v)) for v in out))
)";
  std::mt19937 random(11);
  std::uniform_real_distribution<double> d(-1, 1);
  for (int32_t n : {2, 3, 4, 9, 16}) {
    for (int trial = 0; trial < 3; ++trial) {
      TCrossList list(engine);
      std::ostringstream in;
      // Seventeen digits carry a double through text unchanged; the default six would round
      // coordinates in the millions to whole metres or worse.
      in.precision(17);
      in << n << "\n";
      // Always at least five crosses more than terms, so the system is overdetermined and the
      // noise below leaves real residuals to minimise.
      const int32_t m = n + 5 + 3 * trial;
      for (int32_t i = 0; i < m; ++i) {
        // Plan coordinates in metres, a distorted grid of 20 m.
        const double x = 3500000 + 20 * d(random), y = 5800000 + 20 * d(random);
        const double X = 10 + 1.001 * x + 0.002 * y + 1e-4 * x * y / 5800000 + 0.01 * d(random);
        const double Y = -20 - 0.002 * x + 0.999 * y + 0.01 * d(random);
        list.AddWorld(x, y, X, Y);
        in << x << " " << y << " " << X << " " << Y << "\n";
      }
      // The temporary stream closes at the end of the statement, so the file is complete before
      // Python opens it.
      std::ofstream(File("in.txt")) << in.str();
      ASSERT_TRUE(
          RunProgramAndWait({python, "-c", script, File("in.txt"), File("out.txt")}, {}, &code));
      ASSERT_EQ(code, 0u);
      std::vector<double> expected;
      std::istringstream out(test_support::ReadText(File("out.txt")));
      // Reading ends at the first text that is no number; the size comparison below then catches
      // the short result.
      for (double v; out >> v;) expected.push_back(v);
      ASSERT_TRUE(FitCalibration(engine, list, georef, n)) << n;
      std::vector<double> ours;
      const TCalibration& c = Fit();
      if (n == 2) {
        // Same order as the script's output.
        ours = {c.TX, c.TY, c.A, c.B};
      } else {
        ours.assign(c.CoefX, c.CoefX + n);
        ours.insert(ours.end(), c.CoefY, c.CoefY + n);
      }
      ASSERT_EQ(ours.size(), expected.size()) << n;
      // The tolerance is relative, with a floor for tiny coefficients. The constant term in X is
      // about 15460 here, so a coefficient of 1e-5 is allowed about 1.5e-11 instead of 1e-14.
      double largest = 0;
      for (double e : expected) largest = std::max(largest, std::fabs(e));
      for (size_t k = 0; k < ours.size(); ++k)
        EXPECT_NEAR(ours[k], expected[k], 1e-9 * std::max(std::fabs(expected[k]), 1e-6 * largest))
            << "model " << n << " coefficient " << k;
    }
  }
}

TEST_F(CalibrationTest, PixelMappingThroughTheFitGeoreference) {
  auto raster = TCRaster::CreateBlank(engine, 200, 100, 1, 254, 0);
  georef.Init(raster.get(), 0, 2, 1, 1, 100, false);  // 0.1 mm per pixel
  // Must be set before crosses are added, since AddAtPixel takes their world positions from the
  // active georeference.
  State().ActiveGeoRef = &georef;
  // Every target lies 2 pixels (0.2 mm) right of its actual position.
  for (auto [x, y] : {std::pair{10, 10}, {150, 20}, {80, 90}}) {
    TCross* c = crosses.AddAtPixel(x, y);
    c->SollX += 0.2;
  }
  ASSERT_TRUE(FitModel(2));
  EXPECT_EQ(CalibPixelX(engine, 40, 60), 42);
  EXPECT_EQ(CalibPixelY(engine, 40, 60), 60);
  ASSERT_TRUE(FitModel(3));
  // The result lies beyond the raster's width of 200: the mapping does not clamp to the raster.
  EXPECT_EQ(Fit().CalibPixelX(199, 0), 201);
  // The state holds a plain pointer to a fixture member, so it is cleared before that member goes
  // away.
  State().ActiveGeoRef = nullptr;
}

TEST_F(CalibrationTest, CrossFileRoundTripAndBadNumbers) {
  crosses.AddWorld(1234.567, -7.25, 1235, -7);
  crosses.AddWorld(3, 4, 5, 6)->Used = false;
  ASSERT_TRUE(crosses.SaveToFile(File("c.tpa")));
  EXPECT_EQ(test_support::ReadText(File("c.tpa")).substr(0, 23), "1\r\n1234.5670000000000\r\n");
  TCrossList back(engine);
  ASSERT_TRUE(back.LoadFromFile(File("c.tpa")));
  ASSERT_EQ(back.Count(), 2);
  // The pixel alone would give 1235; the loaded value is within one unit of it and therefore wins.
  EXPECT_DOUBLE_EQ(back.Items(0)->IstWorldX(nullptr), 1234.567);
  EXPECT_EQ(back.Items(0)->X, 1235);
  EXPECT_EQ(back.Items(1)->SollY, 6);
  EXPECT_TRUE(back.Items(1)->Used);  // crosses from a file are all used
  // Each record is five lines, a number and four coordinates. The second breaks at "6x" and is
  // dropped whole, while the first still replaces the two crosses loaded before.
  std::ofstream(File("bad.tpa")) << "1\r\n1\r\n2\r\n3\r\n4\r\n2\r\n5\r\n6x\r\n7\r\n8\r\n";
  ASSERT_TRUE(back.LoadFromFile(File("bad.tpa")));
  EXPECT_EQ(back.Count(), 1);
  EXPECT_FALSE(back.LoadFromFile(File("none.tpa")));
  EXPECT_EQ(back.Count(), 1);  // a missing file changes nothing
}

TEST_F(CalibrationTest, ClickedCrossNearTheWorldOriginKeepsItsPosition) {
  auto raster = TCRaster::CreateBlank(engine, 200, 100, 1, 254, 0);
  georef.Init(raster.get(), 0, 2, 1, 1, 100, false);  // 0.1 mm per pixel
  State().ActiveGeoRef = &georef;
  // Zero is within one world unit of this position, so an actual position left at its default of 0
  // would be taken for a typed one and move the cross to the origin.
  TCross* c = crosses.AddAtPixel(5, 97);  // world (0.5, 0.2)
  EXPECT_NEAR(c->IstWorldX(&georef), 0.5, 1e-12);
  EXPECT_NEAR(c->IstWorldY(&georef), 0.2, 1e-12);
  EXPECT_NEAR(c->Deviation(&georef), 0, 1e-12);
  State().ActiveGeoRef = nullptr;
}

TEST_F(CalibrationTest, FindAtAcceptsThreeScreenPixels) {
  crosses.AddAtPixel(100, 100);
  // Six raster pixels at zoom 0.5 are exactly three on screen, which still counts. The limit holds
  // per axis, as the diagonal distance here is about 4.2. Seven pixels make 3.5 and miss.
  EXPECT_EQ(crosses.FindAt(106, 94, 0.5), 0);
  EXPECT_EQ(crosses.FindAt(107, 100, 0.5), -1);
  EXPECT_EQ(crosses.FindAt(100, 100, 8), 0);
  // At zoom 8 a single raster pixel is already eight on screen.
  EXPECT_EQ(crosses.FindAt(101, 100, 8), -1);
}

TEST_F(CalibrationTest, PaintShowsTargetCrossAndNumber) {
  crosses.AddAtPixel(50, 60);
  vector_test::TRecordingPainter painter;
  crosses.Paint(painter, 0, 1.0, 0);
  ASSERT_EQ(painter.CountOf("text"), 1u);
  // Numbers shown are one-based, and the text is the last call, 7 right of and 14 above the cross
  // at (50, 60).
  EXPECT_EQ(painter.Calls.back().Text, "1");
  EXPECT_EQ(painter.Calls.back().Values, (std::vector<int32_t>{57, 46}));
  EXPECT_EQ(painter.Calls[0].Color, RGB(255, 0, 255));
  EXPECT_EQ(painter.CountOf("line"), 5u);
}

TEST(CalibrationFuzz, Corpus) {
  // The entry traps on a broken rule, so a bad input ends the process instead of failing an
  // expectation.
  raster_test::RunCorpus(raster_test::CorpusFolder("calibration", __FILE__),
                         calibration_fuzz_FuzzOne);
}

}  // namespace
