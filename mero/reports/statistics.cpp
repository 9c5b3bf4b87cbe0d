/*
 * Looks up critical values in fixed tables, computes the measures of a sample and does complex
 * arithmetic. The lookups clamp their arguments to the table bounds, so out-of-range degrees or
 * sizes use the nearest edge entry. IsOutlier joins the two halves of the statistics: it sets a
 * value's distance from the mean, in standard deviations, against the Grubbs entry for the sample
 * size. The complex number stands apart and also stores itself in an archive.
 */
#include "mero/reports/statistics.h"

#include "mero/reports/fit_functions.h"
#include "mero/services/stored_version.h"
#include "platform/mfc/archive.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_SERIAL(Ckomplex, CObject, 1)

namespace {

// Rows are the denominator's degrees of freedom and columns the numerator's, both from 1:
// CriticalValue(5, 2) reads kF[4][1] = 13.27.
const double kF[10][10] = {
    {4052, 4999, 5403, 5625, 5764, 5859, 5929, 5981, 6023, 6056},
    {98.49, 99.00, 99.17, 99.25, 99.30, 99.33, 99.35, 99.36, 99.38, 99.40},
    {34.12, 30.81, 29.46, 28.71, 28.24, 27.91, 27.67, 27.49, 27.34, 27.23},
    {21.20, 18.00, 16.69, 15.98, 15.52, 15.21, 14.98, 14.80, 14.66, 14.54},
    {16.26, 13.27, 12.06, 11.39, 10.97, 10.67, 10.44, 10.27, 10.14, 10.05},
    {13.74, 10.92, 9.78, 9.15, 8.75, 8.47, 8.26, 8.10, 7.97, 7.87},
    {12.25, 9.55, 8.45, 7.85, 7.46, 7.19, 6.99, 6.84, 6.72, 6.62},
    {11.26, 8.65, 7.59, 7.01, 6.63, 6.37, 6.18, 6.03, 5.91, 5.82},
    {10.56, 8.02, 6.99, 6.42, 6.06, 5.80, 5.61, 5.47, 5.35, 5.26},
    {10.04, 7.56, 6.55, 5.99, 5.64, 5.39, 5.20, 5.06, 4.94, 4.85},
};

// Two-sided 0.05, two-sided 0.01, one-sided 0.05, one-sided 0.01.
const double kT[30][4] = {
    {12.706, 63.657, 6.314, 31.821}, {4.303, 9.925, 2.920, 6.965}, {3.182, 5.841, 2.353, 4.541},
    {2.776, 4.604, 2.132, 3.747},    {2.571, 4.032, 2.015, 3.365}, {2.447, 3.707, 1.943, 3.143},
    {2.365, 3.499, 1.895, 2.998},    {2.306, 3.355, 1.860, 2.896}, {2.262, 3.250, 1.833, 2.821},
    {2.228, 3.169, 1.812, 2.764},    {2.201, 3.106, 1.796, 2.718}, {2.179, 3.055, 1.782, 2.681},
    {2.160, 3.012, 1.771, 2.650},    {2.145, 2.977, 1.761, 2.624}, {2.131, 2.947, 1.753, 2.602},
    {2.120, 2.921, 1.746, 2.583},    {2.110, 2.898, 1.740, 2.567}, {2.101, 2.878, 1.734, 2.552},
    {2.093, 2.861, 1.729, 2.539},    {2.086, 2.845, 1.725, 2.528}, {2.080, 2.831, 1.721, 2.518},
    {2.074, 2.819, 1.717, 2.508},    {2.069, 2.807, 1.714, 2.500}, {2.064, 2.797, 1.711, 2.492},
    {2.060, 2.787, 1.708, 2.485},    {2.056, 2.779, 1.706, 2.479}, {2.052, 2.771, 1.703, 2.473},
    {2.048, 2.763, 1.701, 2.467},    {2.045, 2.756, 1.699, 2.462}, {2.042, 2.750, 1.697, 2.457},
};

// n = 0 ... 27.
const double kGrubbs[28] = {2.750, 1.697, 2.457, 1.153, 1.463, 1.672, 1.822, 1.938, 2.032, 2.110,
                            2.176, 2.234, 2.285, 2.331, 2.371, 2.409, 2.443, 2.475, 2.504, 2.532,
                            2.557, 2.580, 2.603, 2.624, 2.644, 2.663, 2.681, 2.698};

}  // namespace

double CFVerteilung::CriticalValue(int denominator, int numerator) {
  const int d2 = std::clamp(denominator, 1, 10);
  const int d1 = std::clamp(numerator, 1, 10);
  return kF[d2 - 1][d1 - 1];
}

double CStudentT::CriticalValue(int degrees, double level, BOOL oneSided) {
  const int df = std::clamp(degrees, 1, 30);
  // The level adds 1 and one-sided adds 2, matching the column order of kT. Ten degrees, 0.01,
  // one-sided gives column 3 of row 9, 2.764.
  const int column = (level == 0.01 ? 1 : 0) + (oneSided ? 2 : 0);
  return kT[df - 1][column];
}

double CGrubbs::CriticalValue(int n) {
  // The index is n itself, without the shift by one of the other tables.
  return kGrubbs[std::clamp(n, 0, 27)];
}

double CStichprobe::Mean() const {
  if (m_values.empty()) return 0.0;
  double sum = 0.0;
  for (double v : m_values) sum += v;
  return sum / double(m_values.size());
}

double CStichprobe::StdDev() const {
  const size_t n = m_values.size();
  if (n < 2) return 1.0;
  const double mean = Mean();
  double sum = 0.0;
  for (double v : m_values) sum += (v - mean) * (v - mean);
  // Divides by n - 1: for 2, 4, 6 the squares sum to 8, giving 8 / 2 = 4 and a deviation of 2.
  return SafeSqrt(sum / double(n - 1));
}

double CStichprobe::Variance() const {
  if (m_values.empty()) return 0.0;
  double squares = 0.0;
  for (double v : m_values) squares += v * v;
  const double mean = Mean();
  // Divides by n, so this is not StdDev squared: 2, 4, 6 gives 56 / 3 - 16, about 2.67, not 4.
  return squares / double(m_values.size()) - mean * mean;
}

BOOL CStichprobe::IsOutlier(int i) const {
  const int n = GetCount();
  if (n < 3 || i < 0 || i >= n) return FALSE;
  const double s = StdDev();
  // Equal values have no spread, and dividing by it would be 0 / 0.
  if (s == 0.0) return FALSE;
  // For 0, 0, 0, 0, 10 the mean is 2 and s about 4.47, so the last value gives 1.79 > 1.672 and is
  // an outlier.
  return std::fabs(m_values[size_t(i)] - Mean()) / s > CGrubbs::CriticalValue(n);
}

Ckomplex& Ckomplex::operator=(const Ckomplex& other) {
  m_dRe = other.m_dRe;
  m_dIm = other.m_dIm;
  return *this;
}

bool Ckomplex::operator==(const Ckomplex& other) const {
  return m_dRe == other.m_dRe && m_dIm == other.m_dIm;
}

Ckomplex Ckomplex::operator*(const Ckomplex& b) const {
  return {m_dRe * b.m_dRe - m_dIm * b.m_dIm, m_dRe * b.m_dIm + m_dIm * b.m_dRe};
}

// Multiplies by the conjugate of b and divides by e, its squared length: (-5 + 10i) / (3 + 4i) has
// e = 25 and gives 1 + 2i. b must not be 0 + 0i.
Ckomplex Ckomplex::operator/(const Ckomplex& b) const {
  const double e = b.m_dRe * b.m_dRe + b.m_dIm * b.m_dIm;
  return {(m_dRe * b.m_dRe + m_dIm * b.m_dIm) / e, (m_dIm * b.m_dRe - m_dRe * b.m_dIm) / e};
}

double Ckomplex::Abs() const {
  return std::hypot(m_dRe, m_dIm);
}

double Ckomplex::Arg() const {
  return std::atan2(m_dIm, m_dRe);
}

void Ckomplex::Normalize() {
  // The length is taken before either part changes, as both need the same divisor: 3 + 4i becomes
  // 0.6 + 0.8i.
  const double length = Abs();
  if (length == 0.0) return;
  m_dRe /= length;
  m_dIm /= length;
}

void Ckomplex::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_nVersion != 1) return;
    ar << int(1) << m_dRe << m_dIm;
    return;
  }
  int version = 0;
  ar >> version;
  // Resetting before the version check leaves 0 + 0i, not old values, when the version is refused.
  // Reading follows the order of writing: version, real part, imaginary part.
  if (!IsMemoryCopyArchive(ar)) Reset();
  if (version != 1) ThrowUnknownVersion(ar);
  ar >> m_dRe >> m_dIm;
}
