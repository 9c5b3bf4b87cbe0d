/*
 * Solves small linear systems and evaluates the curves that charts draw. A system is filled
 * through Set and SetRHS, brought to triangular form by Eliminate and solved by BackSubstitute,
 * after which GetSolution reads the unknowns; both steps can report a singular system. The curve
 * classes share a step width derived from their range and answer a fixed pole value instead of
 * dividing by zero.
 */
#include "mero/reports/fit_functions.h"

#include <algorithm>
#include <cmath>
#include <utility>

double SafeSqrt(double x) {
  // NaN needs its own test, because x < 0 is false for it.
  if (std::isnan(x) || x < 0) return 0.0;
  if (x >= 1e10) return 1e5;
  return std::sqrt(x);
}

// --- The linear system --------------------------------------------------------------------

CGleichungssystem::CGleichungssystem(int n)
    : m_nSize(std::max(n, 0)),
      m_nCapacity(std::max(n, 0)),
      m_matrix(size_t(m_nCapacity) * size_t(m_nCapacity + 1), 0.0),
      m_solution(size_t(m_nCapacity), 0.0) {}

// Rows keep the width of the full capacity and the right-hand side stays in its last column, so a
// smaller size uses the top-left part without moving any value.
void CGleichungssystem::SetSize(int n) {
  m_nSize = std::clamp(n, 0, m_nCapacity);
}

// Unchecked access; callers keep the indices in range. Each row holds the capacity plus one for
// the right-hand side: with capacity 3, At(2, 1) is element 1 * 4 + 0 = 4.
double& CGleichungssystem::At(int i, int j) {
  return m_matrix[size_t(i - 1) * size_t(m_nCapacity + 1) + size_t(j - 1)];
}

double CGleichungssystem::At(int i, int j) const {
  return m_matrix[size_t(i - 1) * size_t(m_nCapacity + 1) + size_t(j - 1)];
}

double CGleichungssystem::Get(int i, int j) const {
  if (i < 1 || i > m_nCapacity || j < 1 || j > m_nCapacity + 1) return 0.0;
  return At(i, j);
}

void CGleichungssystem::Set(int i, int j, double v) {
  if (i < 1 || i > m_nCapacity || j < 1 || j > m_nCapacity + 1) return;
  At(i, j) = v;
}

double CGleichungssystem::GetRHS(int i) const {
  return Get(i, m_nCapacity + 1);
}

void CGleichungssystem::SetRHS(int i, double v) {
  Set(i, m_nCapacity + 1, v);
}

double CGleichungssystem::GetSolution(int i) const {
  return i >= 1 && i <= m_nCapacity ? m_solution[size_t(i - 1)] : 0.0;
}

void CGleichungssystem::SetSolution(int i, double v) {
  if (i >= 1 && i <= m_nCapacity) m_solution[size_t(i - 1)] = v;
}

// Works in place, so the matrix is changed even when the result is FALSE. For 2x + y = 5 and x +
// 3y = 10 the factor is 0.5 and the second row becomes 2.5y = 7.5. The last diagonal element is
// not tested here but in BackSubstitute.
BOOL CGleichungssystem::Eliminate() {
  const int n = m_nSize;
  const int rhs = m_nCapacity + 1;
  for (int i = 1; i <= n - 1; ++i) {
    int p = i;
    for (int k = i + 1; k <= n; ++k)
      if (std::fabs(At(k, i)) > std::fabs(At(p, i))) p = k;
    if (p != i) {
      // Columns left of i are already eliminated and need no swap. The right-hand side is swapped
      // separately, as it lies beyond column n when the size is below the capacity.
      for (int j = i; j <= n; ++j) std::swap(At(i, j), At(p, j));
      std::swap(At(i, rhs), At(p, rhs));
    }
    const double pivot = At(i, i);
    // The pivot is the largest value left in its column, so 0 means that the whole rest of the
    // column is 0.
    if (pivot == 0.0) return FALSE;
    for (int k = i + 1; k <= n; ++k) {
      const double factor = At(k, i) / pivot;
      At(k, rhs) -= At(i, rhs) * factor;
      for (int j = n; j >= i; --j) At(k, j) -= At(i, j) * factor;
    }
  }
  return TRUE;
}

// Needs the triangular form left by Eliminate and runs upwards, since each row uses the unknowns
// below it: in the example y = 7.5 / 2.5 = 3, then x = (5 - 3) / 2 = 1.
BOOL CGleichungssystem::BackSubstitute() {
  const int n = m_nSize;
  const int rhs = m_nCapacity + 1;
  for (int i = n; i >= 1; --i) {
    double sum = 0.0;
    for (int j = i + 1; j <= n; ++j) sum += At(i, j) * m_solution[size_t(j - 1)];
    if (At(i, i) == 0.0) return FALSE;
    m_solution[size_t(i - 1)] = (At(i, rhs) - sum) / At(i, i);
  }
  return TRUE;
}

// --- Curve functions --------------------------------------------------------------------

CFunktion::CFunktion() = default;
CFunktion::~CFunktion() = default;

// Range 0 to 10 gives 0.05 at resolution 1 and 0.025 at resolution 2; a resolution of 0 counts as
// 1.
double CFunktion::GetStep() const {
  const double resolution = m_dResolution != 0.0 ? m_dResolution : 1.0;
  return (GetMaxX() - GetMinX()) / 200.0 / resolution;
}

double CPolynom6::Evaluate(double x) const {
  double y = 0.0;
  for (int i = 6; i >= 0; --i) y = y * x + m_c[i];
  return y;
}

double CGerade::Evaluate(double x) const {
  if (m_nActive == 0) return x;
  return m_dSlope * x + m_dIntercept;
}

double CKehrwertPotenz::Evaluate(double x) const {
  if (x == 0.0) return kPoleValue;
  // An exponent of 2.3 gives three multiplications. The cap at 1e6 keeps the conversion within int
  // and bounds the loop.
  const int k = m_dExponent <= 0 ? 0 : int(std::min(std::ceil(m_dExponent), 1e6));
  double power = 1.0;
  for (int i = 0; i < k; ++i) power *= x;
  // A tiny x can underflow: 1e-200 squared is 0 in double.
  if (power == 0.0) return kPoleValue;
  return m_dFactor / power;
}

double CPolynomN::Evaluate(double x) const {
  // A count larger than the vector is cut to its size; a count of 0 or less yields 0.
  const int count = std::min(m_nCount, int(m_coefficients.size()));
  double y = 0.0;
  for (int i = count - 1; i >= 0; --i) y = y * x + m_coefficients[size_t(i)];
  return y;
}

// Unlike CKehrwertPotenz, the exponent is not rounded: factor 8, shift 1 and exponent 2 give 8 /
// 16 = 0.5 at x = 3.
double CPotenzfunktion::Evaluate(double x) const {
  const double base = x + m_dShift;
  if (base == 0.0) return kPoleValue;
  return m_dFactor / std::pow(base, m_dExponent);
}
