/*
 * Keeps an owned list of points and computes sums, extremes, fits and outliers from it, besides
 * reading and writing it as text or through an archive. Nearly all reading goes through PointAt,
 * which checks index and type, and the statistics use GetY, so they see y less the offset while
 * the list holds y as given. The list methods that change points hold the mutex and mark the
 * cached line stale; GetIntercept and GetSlope then compute it anew. The reading methods take no
 * lock, so a reader on another thread brackets its work with Lock and Unlock.
 */
#include "mero/reports/point_table.h"

#include "mero/reports/fit_functions.h"
#include "mero/reports/statistics.h"
#include "mero/services/stored_version.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/safe_file.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <typeinfo>

// The schema number stays 1 for both classes; the format is told by the version number that
// Serialize itself writes first.
IMPLEMENT_SERIAL(CPunkt, CObject, 1)
IMPLEMENT_SERIAL(CPunkttabelle, CObject, 1)

void CPunkt::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_nVersion == 1) ar << int(1) << m_dX << m_dY;
    return;
  }
  int version = 0;
  ar >> version;
  if (!IsMemoryCopyArchive(ar)) Reset();
  if (version != 1) ThrowUnknownVersion(ar);
  ar >> m_dX >> m_dY;
}

CPunkttabelle::CPunkttabelle() = default;

CPunkttabelle::~CPunkttabelle() {
  DeleteAllPoints();
}

// The array holds bare pointers and does not delete its elements, so the points go first. The null
// pointer left behind means an empty table and makes a second call harmless.
void CPunkttabelle::DeleteAllPoints() {
  if (!m_pPoints) return;
  for (qsizetype i = 0; i < m_pPoints->GetSize(); ++i) delete m_pPoints->GetAt(i);
  delete m_pPoints;
  m_pPoints = nullptr;
}

void CPunkttabelle::Reset() {
  DeleteAllPoints();
  m_strName.clear();
  m_nColor = 0;
  m_dYOffset = 0.0;
  m_nPenWidth = 2;
  m_bFitStale = 1;
  m_bConnectPoints = 1;
  m_bBars = 0;
  m_bNoOwnAxis = 0;
  m_dIntercept = m_dSlope = 0.0;
  m_dAxisMin = 0.0;
  m_dAxisMax = 100.0;
  m_bLocked = 0;
}

// The mutex is re-entrant, so a thread that holds Lock can still call AddPoint or RemovePoint. The
// flag is set after the mutex is taken and cleared before it is given back.
void CPunkttabelle::Lock() {
  m_guard.lock();
  m_bLocked = 1;
}

void CPunkttabelle::Unlock() {
  m_bLocked = 0;
  m_guard.unlock();
}

int CPunkttabelle::GetCount() const {
  return m_pPoints ? int(m_pPoints->GetSize()) : 0;
}

// No array, an index out of range and an element that is no point all end in CUserException, so
// GetX(0) on an empty table throws and does not answer 0.
const CPunkt* CPunkttabelle::PointAt(int i) const {
  const CObject* object =
      m_pPoints && i >= 0 && i < m_pPoints->GetSize() ? m_pPoints->GetAt(i) : nullptr;
  if (!object) throw CUserException();
  // A point itself is told by its type at once; only another class needs
  // the full cast.
  if (typeid(*object) == typeid(CPunkt)) return static_cast<const CPunkt*>(object);
  const auto* point = dynamic_cast<const CPunkt*>(object);
  if (!point) throw CUserException();
  return point;
}

double CPunkttabelle::GetX(int i) const {
  return PointAt(i)->GetX();
}

double CPunkttabelle::GetY(int i) const {
  return PointAt(i)->GetY() - m_dYOffset;
}

double CPunkttabelle::GetStoredY(int i) const {
  return PointAt(i)->GetY();
}

// y is stored as given; an offset already set is taken off when GetY reads it, not here.
void CPunkttabelle::AddPoint(double x, double y) {
  const std::lock_guard<std::recursive_mutex> lock(m_guard);
  if (!m_pPoints) m_pPoints = new CObArray;
  m_pPoints->Add(new CPunkt(x, y));
  m_bFitStale = 1;
}

void CPunkttabelle::RemovePoint(int i) {
  const std::lock_guard<std::recursive_mutex> lock(m_guard);
  // On an empty table GetCount() - 1 is -1, so every index is refused before the null array is
  // touched.
  if (i < 0 || i > GetCount() - 1) return;
  delete m_pPoints->GetAt(i);
  m_pPoints->RemoveAt(i);
  m_bFitStale = 1;
}

void CPunkttabelle::Clear() {
  const std::lock_guard<std::recursive_mutex> lock(m_guard);
  DeleteAllPoints();
  m_bFitStale = 1;
}

// Sorts the pointers in a copy and puts them back, so the points themselves stay where they are in
// memory. The sort is stable: points with equal x keep the order in which they were added.
void CPunkttabelle::SortByX() {
  const std::lock_guard<std::recursive_mutex> lock(m_guard);
  const int n = GetCount();
  if (n < 2) return;
  auto points = std::vector<CObject*>(size_t(n));
  for (int i = 0; i < n; ++i) points[size_t(i)] = m_pPoints->GetAt(i);
  std::stable_sort(points.begin(), points.end(), [](const CObject* a, const CObject* b) {
    return static_cast<const CPunkt*>(a)->GetX() < static_cast<const CPunkt*>(b)->GetX();
  });
  for (int i = 0; i < n; ++i) m_pPoints->SetAt(i, points[size_t(i)]);
  m_bFitStale = 1;
}

void CPunkttabelle::Thin(int w) {
  if (w <= 1) return;
  const std::lock_guard<std::recursive_mutex> lock(m_guard);
  auto* thinned = new CObArray;
  // Keeps the points 0, w, 2w and so on, with the mean of the w points that end there. Seven
  // points and w = 3 give y0, the mean of y1 to y3 and the mean of y4 to y6; points after the last
  // kept one fall away. MovingAverage works on y less the offset, so the offset is added back, or
  // GetY would take it off twice.
  for (int k = 0; k < GetCount(); k += w)
    thinned->Add(new CPunkt(GetX(k), MovingAverage(k, w) + m_dYOffset));
  // The old points may go only now, since the loop above read them through GetX and MovingAverage.
  DeleteAllPoints();
  m_pPoints = thinned;
  m_bFitStale = 1;
}

// --- Sums --------------------------------------------------------------------------------

template <class Term>
double CPunkttabelle::Sum(const CFunktion* w, Term term) const {
  // Adds term(x, y) over all points, divided by the weight that w gives for y. With x = 2 and a
  // weight of 4, SumX adds 0.5. A weight of 0 would divide by zero, so that point counts in full.
  // The long double total loses less to rounding over long series.
  const int n = GetCount();
  long double sum = 0.0L;
  for (int i = 0; i < n; ++i) {
    const double x = GetX(i);
    const double y = GetY(i);
    double t = term(x, y);
    if (w) {
      const double weight = w->Evaluate(y);
      if (weight != 0.0) t /= weight;
    }
    sum += t;
  }
  return double(sum);
}

// With weights this is the sum of their reciprocals: weights 2, 4 and 0 give 0.5 + 0.25 + 1 =
// 1.75. Without a weight function it is the number of points.
double CPunkttabelle::SumWeights(const CFunktion* w) const {
  if (!w) return double(GetCount());
  // A weight of 0 counts the point unweighted, as in every other sum.
  return Sum(w, [](double, double) { return 1.0; });
}

double CPunkttabelle::SumX(const CFunktion* w) const {
  return Sum(w, [](double x, double) { return x; });
}
double CPunkttabelle::SumY(const CFunktion* w) const {
  return Sum(w, [](double, double y) { return y; });
}
double CPunkttabelle::SumXX(const CFunktion* w) const {
  return Sum(w, [](double x, double) { return x * x; });
}
double CPunkttabelle::SumXY(const CFunktion* w) const {
  return Sum(w, [](double x, double y) { return x * y; });
}
double CPunkttabelle::SumXXX(const CFunktion* w) const {
  return Sum(w, [](double x, double) { return x * x * x; });
}
double CPunkttabelle::SumXXXX(const CFunktion* w) const {
  return Sum(w, [](double x, double) { return x * x * x * x; });
}
double CPunkttabelle::SumXXY(const CFunktion* w) const {
  return Sum(w, [](double x, double y) { return x * x * y; });
}
double CPunkttabelle::SumYYY(const CFunktion* w) const {
  return Sum(w, [](double, double y) { return y * y * y; });
}
double CPunkttabelle::SumYY() const {
  return Sum(nullptr, [](double, double y) { return y * y; });
}

// The general form of the sums above: p = 2, q = 1 gives SumXXY. An exponent of 0 or less leaves
// its factor at 1, so p = q = 0 without weights counts the points.
double CPunkttabelle::SumPowers(int p, int q, const CFunktion* w) const {
  return Sum(w, [p, q](double x, double y) {
    double t = 1.0;
    for (int i = 0; i < p; ++i) t *= x;
    for (int i = 0; i < q; ++i) t *= y;
    return t;
  });
}

double CPunkttabelle::MeanX() const {
  const int n = GetCount();
  return n ? SumX() / n : 0.0;
}

double CPunkttabelle::MeanY() const {
  const int n = GetCount();
  return n ? SumY() / n : 0.0;
}

// The search starts from the first point, as a start at 0 would win over a series that is all
// positive. An empty table answers 0. The other three extremes work the same way.
double CPunkttabelle::SmallestX() const {
  double v = GetCount() ? GetX(0) : 0.0;
  for (int i = 1; i < GetCount(); ++i) v = std::min(v, GetX(i));
  return v;
}
double CPunkttabelle::SmallestY() const {
  double v = GetCount() ? GetY(0) : 0.0;
  for (int i = 1; i < GetCount(); ++i) v = std::min(v, GetY(i));
  return v;
}
double CPunkttabelle::LargestX() const {
  double v = GetCount() ? GetX(0) : 0.0;
  for (int i = 1; i < GetCount(); ++i) v = std::max(v, GetX(i));
  return v;
}
double CPunkttabelle::LargestY() const {
  double v = GetCount() ? GetY(0) : 0.0;
  for (int i = 1; i < GetCount(); ++i) v = std::max(v, GetY(i));
  return v;
}

// Averages backwards from point i over min(i, w) points. For w = 3, i = 2 takes y2 and y1, and i =
// 5 takes y5, y4 and y3. Where that number is 0 or less, as for the first point, y itself is the
// answer.
double CPunkttabelle::MovingAverage(int i, int w) const {
  const int m = std::min(i, w);
  if (m <= 0) return GetY(i);
  double sum = 0.0;
  for (int k = 0; k < m; ++k) sum += GetY(i - k);
  return sum / m;
}

// --- Fits --------------------------------------------------------------------------------

void CPunkttabelle::LinearRegression(double& a, double& b) const {
  // The sums of SumX, SumY, SumXX and SumXY, in one pass and the same
  // order of additions.
  const int count = GetCount();
  long double sumX = 0.0L, sumY = 0.0L, sumXX = 0.0L, sumXY = 0.0L;
  for (int i = 0; i < count; ++i) {
    const CPunkt* point = PointAt(i);
    const double x = point->GetX();
    // Takes the offset off by hand, as GetY does, to spare a second checked lookup of the same
    // point.
    const double y = point->GetY() - m_dYOffset;
    sumX += x;
    sumY += y;
    sumXX += x * x;
    sumXY += x * y;
  }
  const double n = count;
  const double sx = double(sumX), sy = double(sumY);
  // d is 0 when the table is empty, has one point, or all x are equal; the slope is then set to 1
  // and the line still passes through the mean point. For (0,1), (1,3), (2,5): d = 3 * 5 - 9 = 6,
  // b = (3 * 13 - 9 * 3) / 6 = 2 and a = 3 - 1 * 2 = 1.
  const double d = n * double(sumXX) - sx * sx;
  b = d != 0.0 ? (n * double(sumXY) - sy * sx) / d : 1.0;
  const double meanX = count ? sx / count : 0.0;
  const double meanY = count ? sy / count : 0.0;
  a = meanY - meanX * b;
}

double CPunkttabelle::GetIntercept() {
  if (m_bFitStale) {
    LinearRegression(m_dIntercept, m_dSlope);
    m_bFitStale = 0;
  }
  return m_dIntercept;
}

double CPunkttabelle::GetSlope() {
  // Called for its side effect: it refreshes intercept and slope together when the fit is stale.
  GetIntercept();
  return m_dSlope;
}

// Computes the line afresh, since a const method cannot refill the cache. The squared residuals
// are divided by n - 2, the degrees of freedom left by two parameters; with two points that would
// be 0, so the sum stays undivided.
double CPunkttabelle::StdErrorLinear() const {
  const int n = GetCount();
  if (n < 2) return 0.0;
  double a = 0, b = 0;
  LinearRegression(a, b);
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double r = GetY(i) - (a + b * GetX(i));
    s += r * r;
  }
  return n >= 3 ? SafeSqrt(s / (n - 2)) : SafeSqrt(s);
}

BOOL CPunkttabelle::FitPolynomial(std::vector<double>& coefficients, int m,
                                  const CFunktion* w) const {
  // m is the number of coefficients, not the degree: 3 is a quadratic, 4 a cubic.
  if (m < 1) return FALSE;
  const int n = GetCount();
  // The normal equations of the polynomial in t = (x - centre) / scale
  // (the same fit; the system is far better conditioned than in x), summed
  // in extended precision in one pass; the coefficients are then turned
  // back into powers of x.
  double lo = n ? GetX(0) : 0.0, hi = lo;
  for (int i = 1; i < n; ++i) {
    lo = std::min(lo, GetX(i));
    hi = std::max(hi, GetX(i));
  }
  // Maps the x range onto -1 to 1: x from 100 to 300 gives centre 200 and scale 100. If all x are
  // equal the scale is 1, which avoids a division by zero.
  const double centre = (lo + hi) / 2.0;
  const double scale = hi > lo ? (hi - lo) / 2.0 : 1.0;
  // Matrix element (i, j) needs the power sum of exponent i + j - 2, at most 2m - 2, hence 2m - 1
  // sums; m = 3 needs the exponents 0 to 4.
  std::vector<long double> powers(size_t(2 * m - 1), 0.0L), moments(size_t(m), 0.0L);
  long double count = 0.0L;
  for (int i = 0; i < n; ++i) {
    const double y = GetY(i);
    long double weight = 1.0L;
    if (w) {
      const double v = w->Evaluate(y);
      if (v != 0.0) weight = 1.0L / v;
    }
    const long double t = (GetX(i) - centre) / scale;
    // Starts at the weight and gains a factor t per round, so in round k it is weight * t^k
    // without a call of pow.
    long double tk = weight;
    for (int k = 0; k < 2 * m - 1; ++k) {
      powers[size_t(k)] += tk;
      if (k < m) moments[size_t(k)] += tk * y;
      tk *= t;
    }
    count += 1.0L;
  }
  CGleichungssystem system(m);
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= m; ++j) system.Set(i, j, double(powers[size_t(i + j - 2)]));
    system.SetRHS(i, double(moments[size_t(i - 1)]));
  }
  // Element (1, 1) is the plain count.
  system.Set(1, 1, double(count));
  // Leaves before the caller's vector is touched, so a singular system keeps the old coefficients.
  if (!system.Eliminate() || !system.BackSubstitute()) return FALSE;
  // sum_k b_k ((x - c) / s)^k = sum_j a_j x^j.
  std::vector<long double> a(size_t(m), 0.0L);
  for (int k = 0; k < m; ++k) {
    // Binomial expansion of (x - c)^k / s^k.
    const long double bk = system.GetSolution(k + 1) / std::pow((long double)scale, k);
    long double binom = 1.0L;
    for (int j = 0; j <= k; ++j) {
      a[size_t(j)] += bk * binom * std::pow(-(long double)centre, k - j);
      // Steps from C(k, j) to C(k, j + 1): for k = 3 the factors are 1, 3, 3, 1.
      binom = binom * (k - j) / (j + 1);
    }
  }
  // The vector only grows; entries beyond m in a longer one keep their values.
  if (int(coefficients.size()) < m) coefficients.resize(size_t(m));
  for (int j = 0; j < m; ++j) coefficients[size_t(j)] = double(a[size_t(j)]);
  return TRUE;
}

BOOL CPunkttabelle::FitQuadratic(double& c0, double& c1, double& c2, const CFunktion* w) const {
  std::vector<double> c;
  if (!FitPolynomial(c, 3, w)) return FALSE;
  c0 = c[0];
  c1 = c[1];
  c2 = c[2];
  return TRUE;
}

BOOL CPunkttabelle::FitCubic(double& c0, double& c1, double& c2, double& c3,
                             const CFunktion* w) const {
  std::vector<double> c;
  if (!FitPolynomial(c, 4, w)) return FALSE;
  c0 = c[0];
  c1 = c[1];
  c2 = c[2];
  c3 = c[3];
  return TRUE;
}

double CPunkttabelle::StdErrorQuadratic() const {
  const int n = GetCount();
  // Without a fit (fewer than three distinct x) the error is that of the
  // zero polynomial.
  double c0 = 0, c1 = 0, c2 = 0;
  FitQuadratic(c0, c1, c2);
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double x = GetX(i);
    const double r = GetY(i) - (c2 * x * x + (c1 * x + c0));
    s += r * r;
  }
  if (n >= 3) s /= (n - 2);
  return SafeSqrt(s);
}

void CPunkttabelle::RemoveOutliers() {
  if (GetCount() <= 2) return;
  try {
    // Spread and mean are taken once, before the first removal, while the critical value follows
    // the shrinking count.
    const double s = StdErrorLinear();
    const double mean = MeanY();
    // Runs from the end, because RemovePoint moves the later points down and those have been
    // tested already. An exception ends the loop, and points removed before it stay removed.
    for (int p = GetCount() - 1; p >= 0; --p) {
      const double d = std::fabs(GetY(p) - mean);
      if (d / s > CGrubbs::CriticalValue(GetCount())) RemovePoint(p);
    }
  } catch (const CException&) {
  }
}

// --- Text files --------------------------------------------------------------------------

void CPunkttabelle::ExportText(const QString& path) const {
  // The y written is less the offset, so a table that imports the file stores the shifted values.
  // The text is built whole in memory and handed over in one call.
  QByteArray out;
  for (int i = 0; i < GetCount(); ++i)
    out += (FormatDecimal(GetX(i), 8, QStringLiteral(".")) + QLatin1Char('\t') +
            FormatDecimal(GetY(i), 8, QStringLiteral(".")) + QStringLiteral("\r\n"))
               .toLatin1();
  std::string error;
  if (!WriteFileAtomically(path.toStdString(),
                           std::string_view(out.constData(), size_t(out.size())), &error))
    throw CFileException(CFileException::generic, path, QString::fromStdString(error));
}

bool CPunkttabelle::ParsePointLine(const QString& line, double& x, double& y) {
  QString text = line.trimmed();
  // Commas become points before the split, so a comma does not separate: "1,5; 2,25" gives 1.5 and
  // 2.25, but "1,2" is the single number 1.2 and is refused. Fields after the second are ignored.
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  static const QRegularExpression separators(QStringLiteral("[;=\\s]+"));
  const QStringList fields = text.split(separators, Qt::SkipEmptyParts);
  if (fields.size() < 2) return false;
  bool okX = false, okY = false;
  x = fields[0].toDouble(&okX);
  y = fields[1].toDouble(&okY);
  return okX && okY && std::isfinite(x) && std::isfinite(y);
}

// Appends to the points already there. The lock is taken per point in AddPoint, not for the file
// as a whole.
int CPunkttabelle::ImportText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw CFileException(CFileException::fileNotFound, path, file.errorString());
  int added = 0;
  while (!file.atEnd()) {
    const QString line = QString::fromLatin1(file.readLine());
    double x = 0, y = 0;
    if (!ParsePointLine(line, x, y)) continue;
    AddPoint(x, y);
    ++added;
  }
  return added;
}

// --- Storage -----------------------------------------------------------------------------

void CPunkttabelle::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    const int v = m_nVersion;
    if (v < 1 || v > 6) return;
    // An empty table is stored as an empty array, not as a null object.
    if (!m_pPoints) m_pPoints = new CObArray;
    ar << v;
    ar.WriteObject(m_pPoints);
    ar << m_strName << int(m_nColor);
    if (v >= 2) ar << m_dYOffset;
    // The order of the fields is the format, and the reading half below must mirror it. Version 3
    // has no pen width, version 4 puts it ahead of the flags, and version 6 puts the bars flag
    // between the flags and the line.
    if (v == 3) ar << int(m_bFitStale) << int(m_bConnectPoints) << m_dIntercept << m_dSlope;
    if (v >= 4) {
      ar << m_nPenWidth << int(m_bFitStale) << int(m_bConnectPoints);
      if (v >= 6) ar << int(m_bBars);
      ar << m_dIntercept << m_dSlope;
    }
    if (v >= 5) ar << m_dAxisMin << m_dAxisMax;
    return;
  }
  int v = 0;
  ar >> v;
  // Checked before Reset, so an unknown version leaves the table as it was.
  if (v < 1 || v > 6) ThrowUnknownVersion(ar);
  // A memory copy keeps what the stream does not carry, such as m_bNoOwnAxis, which no version
  // stores.
  if (!IsMemoryCopyArchive(ar)) Reset();
  CObject* read = ar.ReadObject(RUNTIME_CLASS(CObArray));
  auto* points = dynamic_cast<CObArray*>(read);
  if (read && !points) {
    delete read;
    ThrowUnknownVersion(ar);
  }
  if (points) {
    // Every element is checked before the table takes the array; a null element fails too. On
    // refusal the elements are deleted one by one, since the array would not do it and nobody else
    // holds them.
    for (qsizetype i = 0; i < points->GetSize(); ++i)
      if (!dynamic_cast<CPunkt*>(points->GetAt(i))) {
        for (qsizetype k = 0; k < points->GetSize(); ++k) delete points->GetAt(k);
        delete points;
        ThrowUnknownVersion(ar);
      }
  }
  DeleteAllPoints();
  m_pPoints = points;
  int color = 0;
  ar >> m_strName >> color;
  m_nColor = COLORREF(color);
  if (v >= 2) ar >> m_dYOffset;
  // Defaults for flags that an older version lacks: versions 3 to 5 read no bars flag and set it
  // to 0. Versions 1 and 2 carry none of the three, so the members keep their values.
  int stale = 1, connect = 1, bars = 0;
  if (v == 3) ar >> stale >> connect >> m_dIntercept >> m_dSlope;
  if (v >= 4) {
    ar >> m_nPenWidth >> stale >> connect;
    if (v >= 6) ar >> bars;
    ar >> m_dIntercept >> m_dSlope;
  }
  if (v >= 5) ar >> m_dAxisMin >> m_dAxisMax;
  if (v >= 3) {
    m_bFitStale = stale;
    m_bConnectPoints = connect;
    m_bBars = bars;
  }
  m_nVersion = VersionAfterLoad(kCurrentVersion, v);
}
