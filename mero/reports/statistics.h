// Statistics beside the charts: the critical values of the F distribution
// (upper 1 %), Student's t distribution and Grubbs' outlier test (one-sided
// 5 %), a sample with mean, standard deviation, variance and an outlier
// test, and a persistent complex number.
#pragma once

#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <vector>

class CFVerteilung : public CObject {
 public:
  // Both degrees of freedom capped at 10 and raised to at least 1.
  static double CriticalValue(int denominator, int numerator);
};

class CStudentT : public CObject {
 public:
  // Degrees of freedom capped at 30 (at least 1); the level 0.05 or 0.01
  // (any other level is taken as 0.05).
  static double CriticalValue(int degrees, double level, BOOL oneSided);
};

class CGrubbs : public CObject {
 public:
  // Sample sizes 3 ... 27, larger ones as 27; 0, 1 and 2 as the table holds.
  static double CriticalValue(int n);
};

class CStichprobe : public CObject {
 public:
  void Add(double v) { m_values.push_back(v); }
  int GetCount() const { return int(m_values.size()); }
  double Mean() const;
  // 1.0 for fewer than two values.
  double StdDev() const;
  // The population variance (sum of squares / n - mean squared).
  double Variance() const;
  BOOL IsOutlier(int i) const;

 private:
  std::vector<double> m_values;
};

class Ckomplex : public CObject {
  DECLARE_SERIAL(Ckomplex)

 public:
  Ckomplex() = default;
  Ckomplex(double re, double im) : m_dRe(re), m_dIm(im) {}
  Ckomplex(const Ckomplex& other) : CObject(), m_dRe(other.m_dRe), m_dIm(other.m_dIm) {}
  Ckomplex& operator=(const Ckomplex& other);
  bool operator==(const Ckomplex& other) const;

  virtual double GetRe() const { return m_dRe; }
  virtual void SetRe(double v) { m_dRe = v; }
  virtual double GetIm() const { return m_dIm; }
  virtual void SetIm(double v) { m_dIm = v; }
  virtual void Reset() { m_dRe = m_dIm = 0.0; }

  Ckomplex operator+(const Ckomplex& b) const { return {m_dRe + b.m_dRe, m_dIm + b.m_dIm}; }
  Ckomplex operator-(const Ckomplex& b) const { return {m_dRe - b.m_dRe, m_dIm - b.m_dIm}; }
  Ckomplex operator*(const Ckomplex& b) const;
  Ckomplex operator/(const Ckomplex& b) const;
  double Abs() const;
  // The angle with its quadrant (atan2): in (-pi, pi], 0 for 0 + 0i.
  double Arg() const;
  void Normalize();

  void Serialize(CArchive& ar) override;

 private:
  double m_dRe = 0.0;
  double m_dIm = 0.0;
  int m_nVersion = 1;
};
