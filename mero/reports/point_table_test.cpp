/*
 * Checks the linear solver, the curve functions, the point table, the statistics tables and the
 * complex numbers, in large part against reference values held in a text fixture. Fixture() reads
 * that file once per process, Ref() hands out a copy of one key's numbers and fails the running
 * test when there are none, and FillFixturePoints() turns the keys x and y into table points, so
 * fits, moving average and thinning share one data set. The environment variable MERO_SOURCE_DIR
 * has to name the source tree, or no key is found. The remaining tests use small tables whose
 * results can be worked out by hand.
 */
#include "mero/reports/point_table.h"

#include "mero/reports/fit_functions.h"
#include "mero/reports/statistics.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <thread>

namespace {

// The reference values of numpy and scipy (golden/make_numerics_fixture.py).
const QMap<QString, std::vector<double>>& Fixture() {
  // The lambda runs on the first call only, and later calls return the same map. If the file
  // cannot be opened the map stays empty, which shows up as a failure in Ref() for each key asked
  // for.
  static const QMap<QString, std::vector<double>> values = [] {
    QMap<QString, std::vector<double>> map;
    QFile file(qEnvironmentVariable("MERO_SOURCE_DIR") +
               QStringLiteral("/mero/reports/golden/numerics_fixture.txt"));
    if (!file.open(QIODevice::ReadOnly)) return map;
    while (!file.atEnd()) {
      const QStringList parts =
          QString::fromLatin1(file.readLine()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (parts.size() < 2) continue;
      std::vector<double> numbers;
      // A line is a key followed by its numbers, split at blanks. The last number still carries
      // the line end, which trimmed() takes off before the conversion.
      for (int i = 1; i < parts.size(); ++i) numbers.push_back(parts[i].trimmed().toDouble());
      map.insert(parts[0], numbers);
    }
    return map;
  }();
  return values;
}

// Uses EXPECT, not ASSERT, because the fatal macros of gtest return without a value and so cannot
// stand in a function with a result. The test goes on after a missing key, so a size check with
// ASSERT belongs before any indexing.
std::vector<double> Ref(const char* key) {
  const std::vector<double> v = Fixture().value(QString::fromLatin1(key));
  EXPECT_FALSE(v.empty()) << "fixture value " << key;
  return v;
}

void FillFixturePoints(CPunkttabelle& table) {
  const std::vector<double> x = Ref("x"), y = Ref("y");
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) table.AddPoint(x[i], y[i]);
}

TEST(NumericsTest, SafeSqrt) {
  EXPECT_EQ(SafeSqrt(-1), 0.0);
  EXPECT_EQ(SafeSqrt(1e10), 100000.0);
  EXPECT_EQ(SafeSqrt(4), 2.0);
  EXPECT_EQ(SafeSqrt(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

// Rows and columns count from 1 in CGleichungssystem, while the fixture holds the matrix row by
// row from 0: element (2, 3) is a[(2 - 1) * 4 + 3 - 1] = a[6].
TEST(NumericsTest, GaussianEliminationAgainstNumpy) {
  const std::vector<double> a = Ref("system_a"), b = Ref("system_b"), x = Ref("system_x");
  ASSERT_EQ(a.size(), 16u);
  CGleichungssystem system(4);
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) system.Set(i, j, a[size_t((i - 1) * 4 + j - 1)]);
    system.SetRHS(i, b[size_t(i - 1)]);
  }
  ASSERT_TRUE(system.Eliminate());
  ASSERT_TRUE(system.BackSubstitute());
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(system.GetSolution(i), x[size_t(i - 1)], 1e-12);
  // Near-singular: solved as numpy solves it.
  const std::vector<double> na = Ref("near_a"), nx = Ref("near_x");
  CGleichungssystem near(2);
  near.Set(1, 1, na[0]);
  near.Set(1, 2, na[1]);
  near.Set(2, 1, na[2]);
  near.Set(2, 2, na[3]);
  near.SetRHS(1, 2.0);
  near.SetRHS(2, 2.0 + 1e-10);
  ASSERT_TRUE(near.Eliminate());
  ASSERT_TRUE(near.BackSubstitute());
  // The tolerance is 1e-5 and not 1e-12 as above, because a nearly singular matrix magnifies the
  // rounding error of the input into the solution.
  EXPECT_NEAR(near.GetSolution(1), nx[0], 1e-5);
  EXPECT_NEAR(near.GetSolution(2), nx[1], 1e-5);
  // Singular: reported, never divided by zero.
  CGleichungssystem singular(2);
  singular.Set(1, 1, 0.0);
  singular.Set(2, 1, 0.0);
  singular.Set(1, 2, 1.0);
  singular.Set(2, 2, 2.0);
  EXPECT_FALSE(singular.Eliminate());
  CGleichungssystem last(2);
  last.Set(1, 1, 1.0);
  last.Set(1, 2, 2.0);
  last.Set(2, 1, 2.0);
  last.Set(2, 2, 4.0);
  // The second row is twice the first, so elimination leaves 0 on the last diagonal element.
  // Eliminate() still returns true for that and only BackSubstitute() reports it, so a caller has
  // to check both results.
  EXPECT_TRUE(last.Eliminate());
  EXPECT_FALSE(last.BackSubstitute());
  // The pivot row: the largest of the first column goes up.
  CGleichungssystem pivot(3);
  const double rows[3][3] = {{1, 2, 3}, {5, 1, 1}, {2, 3, 1}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) pivot.Set(i, j, rows[i - 1][j - 1]);
  ASSERT_TRUE(pivot.Eliminate());
  EXPECT_EQ(pivot.Get(1, 1), 5.0);
}

TEST(NumericsTest, CurveFunctions) {
  CKehrwertPotenz reciprocal;
  reciprocal.SetFactor(2);
  reciprocal.SetExponent(2);
  EXPECT_DOUBLE_EQ(reciprocal.Evaluate(2), 0.5);
  reciprocal.SetExponent(1.5);
  // The exponent 1.5 gives the same 0.5 as the exponent 2: a broken exponent counts as the next
  // whole number of divisions, 2 / 2 / 2. With the exponent -1 nothing is divided and the factor 2
  // comes back.
  EXPECT_DOUBLE_EQ(reciprocal.Evaluate(2), 0.5);
  reciprocal.SetExponent(-1);
  EXPECT_DOUBLE_EQ(reciprocal.Evaluate(7), 2.0);
  // The exponent is still -1 here, so x = 0 yields the pole value even when no division would take
  // place.
  EXPECT_EQ(reciprocal.Evaluate(0), kPoleValue);
  CGerade line;
  line.SetSlope(3);
  line.SetIntercept(1);
  // Until SetActive(1) the slope and the intercept have no effect and x = 2 comes back as 2;
  // afterwards the result is 3 * 2 + 1 = 7.
  EXPECT_EQ(line.Evaluate(2), 2.0);
  line.SetActive(1);
  EXPECT_EQ(line.Evaluate(2), 7.0);
  CPolynomN none;
  EXPECT_EQ(none.Evaluate(3), 0.0);
  CPotenzfunktion power;
  power.SetFactor(8);
  power.SetExponent(3);
  power.SetShift(1);
  // The shift is added to x before the power is taken, and the factor is divided by it: 8 / (1 +
  // 1)^3 = 1. At x = -1 the base becomes 0, which gives the pole value.
  EXPECT_DOUBLE_EQ(power.Evaluate(1), 1.0);
  EXPECT_EQ(power.Evaluate(-1), kPoleValue);
  CFunktion base;
  EXPECT_DOUBLE_EQ(base.GetStep(), 0.05);
}

TEST(NumericsTest, CurveFunctionsAgainstNumpy) {
  const std::vector<double> grid = Ref("curve_x"), power = Ref("power"),
                            reciprocal = Ref("reciprocal"), poly = Ref("poly6");
  ASSERT_EQ(grid.size(), power.size());
  CPotenzfunktion law;
  law.SetFactor(2.5);
  law.SetExponent(1.7);
  law.SetShift(0.5);
  // The exponent 2.3 divides by x three times.
  CKehrwertPotenz inverse;
  inverse.SetFactor(3);
  inverse.SetExponent(2.3);
  const double c[7] = {0.7, 2.0, -1.5, 0.3, 0.1, -0.02, 0.001};
  CPolynom6 six;
  CPolynomN any;
  for (int i = 0; i < 7; ++i) {
    six.SetC(i, c[i]);
    any.GetCoefficients().push_back(c[i]);
  }
  // The number of coefficients in use is set apart from the vector, so it has to be given after
  // the coefficients are filled in.
  any.SetCount(7);
  for (size_t i = 0; i < grid.size(); ++i) {
    SCOPED_TRACE(grid[i]);
    EXPECT_NEAR(law.Evaluate(grid[i]), power[i], 1e-13 * std::fabs(power[i]));
    EXPECT_NEAR(inverse.Evaluate(grid[i]), reciprocal[i], 1e-13 * std::fabs(reciprocal[i]));
    // The tolerance is relative for large values but never below 1e-12, since a polynomial near
    // one of its zeros would otherwise be held to an impossibly small error.
    EXPECT_NEAR(six.Evaluate(grid[i]), poly[i], 1e-12 * std::max(1.0, std::fabs(poly[i])));
    EXPECT_NEAR(any.Evaluate(grid[i]), poly[i], 1e-12 * std::max(1.0, std::fabs(poly[i])));
  }
}

TEST(PointTableTest, PolynomialFitsAgainstNumpy) {
  CPunkttabelle table;
  FillFixturePoints(table);
  for (int degree = 1; degree <= 6; ++degree) {
    const std::vector<double> expected = Ref(qPrintable(QStringLiteral("polyfit%1").arg(degree)));
    std::vector<double> c;
    // The second argument is the number of coefficients, one more than the degree. They come back
    // with the constant term first, so c[k] belongs to x^k.
    ASSERT_TRUE(table.FitPolynomial(c, degree + 1));
    for (int k = 0; k <= degree; ++k)
      EXPECT_NEAR(c[size_t(k)], expected[size_t(k)],
                  1e-9 * std::max(1.0, std::fabs(expected[size_t(k)])))
          << "degree " << degree << " c" << k;
  }
  double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  ASSERT_TRUE(table.FitCubic(c0, c1, c2, c3));
  EXPECT_NEAR(c3, Ref("polyfit3")[3], 1e-9);
}

TEST(PointTableTest, RegressionAndStandardErrorAgainstScipy) {
  CPunkttabelle table;
  FillFixturePoints(table);
  const std::vector<double> r = Ref("linregress");
  EXPECT_NEAR(table.GetIntercept(), r[0], 1e-10);
  EXPECT_NEAR(table.GetSlope(), r[1], 1e-10);
  EXPECT_NEAR(table.StdErrorLinear(), r[2], 1e-10);
  const std::vector<double> moving = Ref("moving3");
  for (int i = 0; i < table.GetCount(); ++i)
    EXPECT_NEAR(table.MovingAverage(i, 3), moving[size_t(i)], 1e-12) << i;
}

// An empty table answers with the line y = x and a mean of 0 instead of dividing by its count. The
// three points added next lie on y = 2x + 1, hence slope 2, intercept 1 and no standard error.
TEST(PointTableTest, LineCacheAndEdges) {
  CPunkttabelle table;
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.MeanX(), 0.0);
  EXPECT_EQ(table.GetIntercept(), 0.0);
  EXPECT_EQ(table.GetSlope(), 1.0);
  table.AddPoint(0, 1);
  table.AddPoint(1, 3);
  table.AddPoint(2, 5);
  EXPECT_DOUBLE_EQ(table.GetSlope(), 2.0);
  EXPECT_DOUBLE_EQ(table.GetIntercept(), 1.0);
  EXPECT_NEAR(table.StdErrorLinear(), 0.0, 1e-12);
  table.AddPoint(3, 8);
  EXPECT_TRUE(table.GetFitStale());
  // Adding (3, 8) only marks the fit as stale; GetSlope() then fits again. The sums about the
  // means are 11.5 and 5, so the slope is 2.3. Had the old line been kept, it would still be 2.
  EXPECT_GT(table.GetSlope(), 2.0);
  // An index equal to the count, or a negative one, is ignored and leaves the four points in
  // place.
  table.RemovePoint(table.GetCount());
  table.RemovePoint(-1);
  EXPECT_EQ(table.GetCount(), 4);
  // A weight of 0 counts the point as the other sums do, never a division.
  CFunktion zero;
  CPolynomN nothing;
  // A CPolynomN without coefficients evaluates to 0, so each of the four points has the weight 0
  // and the sum is still 4.
  EXPECT_EQ(table.SumWeights(&nothing), 4.0);
  // Singular quadratic: the outputs stay.
  CPunkttabelle two;
  two.AddPoint(0, 0);
  two.AddPoint(1, 1);
  double c0 = 7, c1 = 7, c2 = 7;
  // Two points cannot fix three coefficients. The false result is the only sign of that, since the
  // variables passed in keep their old values.
  EXPECT_FALSE(two.FitQuadratic(c0, c1, c2));
  EXPECT_EQ(c0, 7.0);
  CPunkttabelle parabola;
  parabola.AddPoint(0, 0);
  parabola.AddPoint(1, 1);
  parabola.AddPoint(2, 4);
  ASSERT_TRUE(parabola.FitQuadratic(c0, c1, c2));
  EXPECT_NEAR(c0, 0, 1e-12);
  EXPECT_NEAR(c1, 0, 1e-12);
  EXPECT_NEAR(c2, 1, 1e-12);
  CPunkttabelle five;
  for (int i = 0; i < 5; ++i) five.AddPoint(i, i * 10);
  five.Thin(2);
  // Thinning by 2 leaves 5 / 2 rounded up, that is 3 points, and the last one is still x = 4.
  ASSERT_EQ(five.GetCount(), 3);
  EXPECT_EQ(five.GetX(1), 2.0);
  EXPECT_EQ(five.GetX(2), 4.0);
}

TEST(PointTableTest, ThinningAndOutlierRemovalAgainstNumpy) {
  CPunkttabelle table;
  FillFixturePoints(table);
  // Fits the line first, which clears the stale flag that AddPoint() has set. Without this call
  // the check after Thin() would pass even if Thin() never touched the flag.
  table.GetSlope();
  table.Thin(4);
  EXPECT_TRUE(table.GetFitStale());
  const std::vector<double> tx = Ref("thin4_x"), ty = Ref("thin4_y");
  ASSERT_EQ(size_t(table.GetCount()), tx.size());
  for (int i = 0; i < table.GetCount(); ++i) {
    EXPECT_EQ(table.GetX(i), tx[size_t(i)]) << i;
    EXPECT_NEAR(table.GetY(i), ty[size_t(i)], 1e-12) << i;
  }
  // Three spikes go; every other point stays in its order.
  const std::vector<double> x = Ref("x"), spiky = Ref("spiky_y"), kept = Ref("spiky_kept");
  CPunkttabelle measured;
  for (size_t i = 0; i < x.size(); ++i) measured.AddPoint(x[i], spiky[i]);
  measured.RemoveOutliers();
  ASSERT_EQ(size_t(measured.GetCount()), kept.size());
  for (int i = 0; i < measured.GetCount(); ++i)
    EXPECT_EQ(measured.GetX(i), x[size_t(kept[size_t(i)])]) << i;
}

TEST(PointTableTest, ImportSkipsLinesWithoutTwoNumbers) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("punkte.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Covers the comma as decimal sign, the separators semicolon, equals sign and tab, leading
  // blanks and a doubled tab. The heading, the empty line, the lone 7 and the letters give no
  // point, so 4 of the 8 lines count.
  file.write("  1,5;2\n3=4\n1; 2\nKopfzeile\n\n5\t\t6\n7\nx y\n");
  file.close();
  CPunkttabelle table;
  EXPECT_EQ(table.ImportText(path), 4);
  ASSERT_EQ(table.GetCount(), 4);
  EXPECT_EQ(table.GetX(0), 1.5);
  EXPECT_EQ(table.GetY(0), 2.0);
  EXPECT_EQ(table.GetX(1), 3.0);
  EXPECT_EQ(table.GetY(1), 4.0);
  EXPECT_EQ(table.GetX(2), 1.0);
  EXPECT_EQ(table.GetY(2), 2.0);
  EXPECT_EQ(table.GetY(3), 6.0);
  EXPECT_THROW(table.ImportText(dir.filePath(QStringLiteral("fehlt.txt"))), CFileException);
}

TEST(PointTableTest, ExportWithTheOffset) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("export.txt"));
  CPunkttabelle table;
  table.SetYOffset(10);
  table.AddPoint(1, 15);
  table.ExportText(path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The offset is taken off y on export, 15 - 10 = 5, and x is left alone. The file is opened
  // without text mode so that the carriage return is compared too.
  EXPECT_EQ(file.readAll(), QByteArray("1.00000000\t5.00000000\r\n"));
}

// SetVersion() chooses the layout that Serialize() writes. The y offset is stored from version 2
// on, the stale flag from 3, the pen width from 4, the axis maximum from 5 and the bars from 6;
// when an older layout is loaded, the field has its default.
TEST(PointTableTest, StoredVersionsLoadAndAnUnknownIsRefused) {
  for (int version = 1; version <= 6; ++version) {
    SCOPED_TRACE(version);
    CPunkttabelle stored;
    stored.SetName(QStringLiteral("Messung"));
    stored.SetColor(RGB(1, 2, 3));
    stored.SetYOffset(2.5);
    stored.SetPenWidth(4);
    stored.SetBars(1);
    stored.SetAxisMax(50);
    stored.AddPoint(1, 2);
    // Brings the stale flag to 0 before storing, so that a loaded 0 can be told from the 1 that
    // versions 1 and 2 leave.
    stored.GetSlope();
    stored.SetVersion(version);
    CArchive out = CArchive::ForStoring(QStringLiteral("t.dat"));
    stored.Serialize(out);
    CArchive in = CArchive::ForLoading(out.TakeData(), QStringLiteral("t.dat"));
    CPunkttabelle loaded;
    loaded.Serialize(in);
    EXPECT_EQ(loaded.GetName(), QStringLiteral("Messung"));
    EXPECT_EQ(loaded.GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(loaded.GetYOffset(), version >= 2 ? 2.5 : 0.0);
    EXPECT_EQ(loaded.GetPenWidth(), version >= 4 ? 4 : 2);
    EXPECT_EQ(loaded.GetBars(), version >= 6 ? 1 : 0);
    EXPECT_EQ(loaded.GetAxisMax(), version >= 5 ? 50.0 : 100.0);
    EXPECT_EQ(loaded.GetFitStale(), version >= 3 ? 0 : 1);
  }
  CArchive out = CArchive::ForStoring(QStringLiteral("t.dat"));
  out << int(7);
  CArchive in = CArchive::ForLoading(out.TakeData(), QStringLiteral("t.dat"));
  CPunkttabelle loaded;
  EXPECT_THROW(loaded.Serialize(in), CArchiveException);
}

TEST(PointTableTest, LockIsReentrantAndGuardsAgainstAnotherThread) {
  CPunkttabelle table;
  for (int i = 0; i < 10; ++i) table.AddPoint(i, i == 5 ? 1000 : 1);
  table.Lock();
  table.RemovePoint(0);  // locks again on the same thread
  std::thread other([&] { table.AddPoint(99, 1); });
  // The other thread cannot add its point while the lock is held here, so the count is 9 however
  // the threads are scheduled. Unlock() has to come before join(), or both threads would wait for
  // each other.
  EXPECT_EQ(table.GetCount(), 9);
  table.Unlock();
  other.join();
  EXPECT_EQ(table.GetCount(), 10);
  table.RemoveOutliers();
  for (int i = 0; i < table.GetCount(); ++i) EXPECT_NE(table.GetY(i), 1000.0);
}

TEST(StatisticsTest, TablesAgainstScipy) {
  const std::vector<double> t = Ref("t");
  for (int df = 1; df <= 30; ++df) {
    // The fixture holds four values per degree of freedom, in the order of these four checks: df =
    // 2 starts at index 4. The tolerance fits a table of three decimals.
    EXPECT_NEAR(CStudentT::CriticalValue(df, 0.05, FALSE), t[size_t((df - 1) * 4)], 0.0006);
    EXPECT_NEAR(CStudentT::CriticalValue(df, 0.01, FALSE), t[size_t((df - 1) * 4 + 1)], 0.0006);
    EXPECT_NEAR(CStudentT::CriticalValue(df, 0.05, TRUE), t[size_t((df - 1) * 4 + 2)], 0.0006);
    EXPECT_NEAR(CStudentT::CriticalValue(df, 0.01, TRUE), t[size_t((df - 1) * 4 + 3)], 0.0006);
  }
  // 2.042 is the two-sided 5 % value for 30 degrees of freedom, so 40 is answered from the last
  // row checked above.
  EXPECT_EQ(CStudentT::CriticalValue(40, 0.05, FALSE), 2.042);
  const std::vector<double> f = Ref("f");
  for (int d2 = 1; d2 <= 10; ++d2)
    for (int d1 = 1; d1 <= 10; ++d1) {
      const double ref = f[size_t((d2 - 1) * 10 + d1 - 1)];
      EXPECT_NEAR(CFVerteilung::CriticalValue(d2, d1), ref, ref * 0.003) << d2 << " " << d1;
    }
  // The first argument is the row, the denominator's degrees of freedom. 6.55 is the 1 % value for
  // 3 and 10, so 12 falls back to row 10.
  EXPECT_EQ(CFVerteilung::CriticalValue(12, 3), 6.55);
  const std::vector<double> g = Ref("grubbs");
  for (int n = 3; n <= 27; ++n)
    EXPECT_NEAR(CGrubbs::CriticalValue(n), g[size_t(n - 3)], 0.0015) << n;
  // Beyond 27 values the critical value for 27 is returned.
  EXPECT_EQ(CGrubbs::CriticalValue(30), 2.698);
}

TEST(StatisticsTest, SampleAgainstNumpy) {
  CStichprobe sample;
  for (double v : Ref("sample")) sample.Add(v);
  const std::vector<double> s = Ref("sample_stats");
  EXPECT_NEAR(sample.Mean(), s[0], 1e-12);
  EXPECT_NEAR(sample.StdDev(), s[1], 1e-12);
  EXPECT_NEAR(sample.Variance(), s[2], 1e-12);
  EXPECT_TRUE(sample.IsOutlier(6));
  EXPECT_FALSE(sample.IsOutlier(0));
  CStichprobe one;
  one.Add(5);
  // A single value has no spread to estimate; the answer is 1, not 0.
  EXPECT_EQ(one.StdDev(), 1.0);
  CStichprobe flat;
  for (int i = 0; i < 4; ++i) flat.Add(2);
  EXPECT_FALSE(flat.IsOutlier(0));
}

TEST(StatisticsTest, ComplexNumbers) {
  const Ckomplex product = Ckomplex(1, 2) * Ckomplex(3, 4);
  // (1 + 2i)(3 + 4i) = 3 - 8 + (4 + 6)i = -5 + 10i, exact in floating point. The quotient takes
  // the same numbers back and is allowed a rounding error.
  EXPECT_EQ(product, Ckomplex(-5, 10));
  const Ckomplex quotient = Ckomplex(-5, 10) / Ckomplex(3, 4);
  EXPECT_NEAR(quotient.GetRe(), 1, 1e-15);
  EXPECT_NEAR(quotient.GetIm(), 2, 1e-15);
  // The angle with its quadrant.
  EXPECT_DOUBLE_EQ(Ckomplex(-1, 0).Arg(), M_PI);
  EXPECT_DOUBLE_EQ(Ckomplex(0, -1).Arg(), -M_PI / 2);
  EXPECT_DOUBLE_EQ(Ckomplex(-1, -1).Arg(), -3 * M_PI / 4);
  EXPECT_EQ(Ckomplex(0, 0).Arg(), 0.0);
  Ckomplex n(3, 4);
  n.Normalize();
  EXPECT_DOUBLE_EQ(n.Abs(), 1.0);
}

}  // namespace
