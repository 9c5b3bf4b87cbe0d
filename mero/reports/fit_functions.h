// The numeric routines of the charts and statistics: the guarded square
// root SafeSqrt, a small dense linear system solved by Gaussian
// elimination with partial pivoting (CGleichungssystem), and the curve
// functions a chart draws beside its point tables (CFunktion: a polynomial
// up to degree 6, a straight line, a reciprocal power, a polynomial of any
// degree and a shifted power law). Indices of the system are 1-based.
#pragma once

#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QString>

#include <vector>

// 0 for negative and not-a-number arguments, 1e5 from 1e10 on, else the
// root. The root's argument is checked here: nothing relies on a hook of
// the run-time library.
double SafeSqrt(double x);

// What the curve functions answer at a pole.
inline constexpr double kPoleValue = 999999999999.0;

class CGleichungssystem : public CObject {
 public:
  explicit CGleichungssystem(int n);

  virtual double GetRHS(int i) const;
  virtual void SetRHS(int i, double v);
  virtual int GetSize() const { return m_nSize; }
  // Stores n only (it must not exceed the size of construction).
  virtual void SetSize(int n);
  virtual double Get(int i, int j) const;
  virtual void SetSolution(int i, double v);
  virtual double GetSolution(int i) const;
  virtual void Set(int i, int j, double v);

  // FALSE at the first pivot that is exactly 0 (a singular system: the
  // caller keeps its outputs); no division by zero happens.
  BOOL Eliminate();
  BOOL BackSubstitute();

 private:
  double& At(int i, int j);
  double At(int i, int j) const;
  int m_nSize = 0;
  int m_nCapacity = 0;
  std::vector<double> m_matrix;
  std::vector<double> m_solution;
};

class CFunktion : public CObject {
 public:
  CFunktion();
  ~CFunktion() override;

  virtual double Evaluate(double x) const { return x; }
  virtual double GetMinX() const { return 0.0; }
  virtual double GetMaxX() const { return 10.0; }
  // (max - min) / 200 / Resolution.
  virtual double GetStep() const;
  virtual COLORREF GetColor() const { return m_nColor; }
  virtual void SetColor(COLORREF v) { m_nColor = v; }
  virtual BOOL GetSwapAxes() const { return m_bSwapAxes; }
  virtual void SetSwapAxes(BOOL v) { m_bSwapAxes = v; }
  virtual QString GetName() const { return m_strName; }
  virtual void SetName(const QString& v) { m_strName = v; }
  virtual int GetPenWidth() const { return m_nPenWidth; }
  virtual void SetPenWidth(int v) { m_nPenWidth = v; }
  virtual double GetResolution() const { return m_dResolution; }
  virtual void SetResolution(double v) { m_dResolution = v; }

 private:
  COLORREF m_nColor = 0;
  BOOL m_bSwapAxes = 0;
  QString m_strName;
  int m_nPenWidth = 2;
  double m_dResolution = 1.0;
};

// A range of the argument shared by the kinds.
class CRangedFunktion : public CFunktion {
 public:
  double GetMinX() const override { return m_dMinX; }
  double GetMaxX() const override { return m_dMaxX; }
  virtual void SetMinX(double v) { m_dMinX = v; }
  virtual void SetMaxX(double v) { m_dMaxX = v; }

 private:
  double m_dMinX = 0.0;
  double m_dMaxX = 10.0;
};

class CPolynom6 : public CRangedFunktion {
 public:
  double Evaluate(double x) const override;
  double GetC(int i) const { return i >= 0 && i <= 6 ? m_c[i] : 0.0; }
  void SetC(int i, double v) {
    if (i >= 0 && i <= 6) m_c[i] = v;
  }

 private:
  double m_c[7] = {0, 0, 0, 0, 0, 0, 0};
};

class CGerade : public CRangedFunktion {
 public:
  // x while not active; Slope * x + Intercept otherwise.
  double Evaluate(double x) const override;
  int GetProperty() const { return m_nProperty; }
  void SetProperty(int v) { m_nProperty = v; }
  double GetIntercept() const { return m_dIntercept; }
  void SetIntercept(double v) { m_dIntercept = v; }
  double GetSlope() const { return m_dSlope; }
  void SetSlope(double v) { m_dSlope = v; }
  int GetActive() const { return m_nActive; }
  void SetActive(int v) { m_nActive = v; }

 private:
  int m_nProperty = 1;
  double m_dIntercept = 0.0;
  double m_dSlope = 0.0;
  int m_nActive = 0;
};

class CKehrwertPotenz : public CRangedFunktion {
 public:
  // c / x^k with k the smallest integer not below n (0 for n <= 0); the
  // pole value at x = 0.
  double Evaluate(double x) const override;
  double GetFactor() const { return m_dFactor; }
  void SetFactor(double v) { m_dFactor = v; }
  double GetExponent() const { return m_dExponent; }
  void SetExponent(double v) { m_dExponent = v; }

 private:
  double m_dFactor = 0.0;
  double m_dExponent = 0.0;
};

class CPolynomN : public CRangedFunktion {
 public:
  // The sum of coefficient[i] * x^i for i below Count (Horner's scheme).
  double Evaluate(double x) const override;
  std::vector<double>& GetCoefficients() { return m_coefficients; }
  int GetCount() const { return m_nCount; }
  void SetCount(int v) { m_nCount = v; }

 private:
  std::vector<double> m_coefficients;
  int m_nCount = 0;
};

class CPotenzfunktion : public CRangedFunktion {
 public:
  // c / (x + b)^e; the pole value where x + b is 0.
  double Evaluate(double x) const override;
  double GetFactor() const { return m_dFactor; }
  void SetFactor(double v) { m_dFactor = v; }
  double GetExponent() const { return m_dExponent; }
  void SetExponent(double v) { m_dExponent = v; }
  double GetShift() const { return m_dShift; }
  void SetShift(double v) { m_dShift = v; }

 private:
  double m_dFactor = 0.0;
  double m_dExponent = 0.0;
  double m_dShift = 0.0;
};
