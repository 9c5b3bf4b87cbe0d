// The point table (CPunkttabelle): a named, persistent list of points
// (CPunkt) with the statistics of a measurement series: sums and means,
// extremes, the least-squares line (cached), polynomial fits through the
// normal equations, standard errors, a moving average, thinning, sorting,
// outlier removal (Grubbs) and tab-separated text import and export.
//
// Changes of the list take the table's lock, a re-entrant mutex, so that a
// table may be filled on one thread while a chart draws it on another.
// Every statistic reads y less YOffset.
#pragma once

#include "platform/mfc/arrays.h"
#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QString>

#include <mutex>
#include <vector>

class CFunktion;

class CPunkt : public CObject {
  DECLARE_SERIAL(CPunkt)

 public:
  CPunkt() = default;
  CPunkt(double x, double y) : m_dX(x), m_dY(y) {}
  virtual double GetX() const { return m_dX; }
  virtual void SetX(double v) { m_dX = v; }
  virtual double GetY() const { return m_dY; }
  virtual void SetY(double v) { m_dY = v; }
  virtual void Reset() { m_dX = m_dY = 0.0; }
  void Serialize(CArchive& ar) override;

 private:
  double m_dX = 0.0;
  double m_dY = 0.0;
  int m_nVersion = 1;
};

class CPunkttabelle : public CObject {
  DECLARE_SERIAL(CPunkttabelle)

 public:
  static constexpr int kCurrentVersion = 6;

  CPunkttabelle();
  ~CPunkttabelle() override;
  CPunkttabelle(const CPunkttabelle&) = delete;
  CPunkttabelle& operator=(const CPunkttabelle&) = delete;

  CObArray* GetPoints() const { return m_pPoints; }
  QString GetName() const { return m_strName; }
  void SetName(const QString& v) { m_strName = v; }
  COLORREF GetColor() const { return m_nColor; }
  void SetColor(COLORREF v) { m_nColor = v; }
  double GetYOffset() const { return m_dYOffset; }
  void SetYOffset(double v) { m_dYOffset = v; }
  int GetPenWidth() const { return m_nPenWidth; }
  void SetPenWidth(int v) { m_nPenWidth = v; }
  BOOL GetFitStale() const { return m_bFitStale; }
  void SetFitStale(BOOL v) { m_bFitStale = v; }
  BOOL GetConnectPoints() const { return m_bConnectPoints; }
  void SetConnectPoints(BOOL v) { m_bConnectPoints = v; }
  BOOL GetBars() const { return m_bBars; }
  void SetBars(BOOL v) { m_bBars = v; }
  BOOL GetNoOwnAxis() const { return m_bNoOwnAxis; }
  void SetNoOwnAxis(BOOL v) { m_bNoOwnAxis = v; }
  void SetIntercept(double v) { m_dIntercept = v; }
  void SetSlope(double v) { m_dSlope = v; }
  double GetAxisMin() const { return m_dAxisMin; }
  void SetAxisMin(double v) { m_dAxisMin = v; }
  double GetAxisMax() const { return m_dAxisMax; }
  void SetAxisMax(double v) { m_dAxisMax = v; }
  BOOL GetLocked() const { return m_bLocked; }
  int GetVersion() const { return m_nVersion; }
  void SetVersion(int v) { m_nVersion = v; }
  void Reset();

  // --- Points ----------------------------------------------------------------
  int GetCount() const;
  double GetX(int i) const;
  // The stored y less YOffset.
  double GetY(int i) const;
  // The y as it is stored.
  double GetStoredY(int i) const;
  void AddPoint(double x, double y);
  void RemovePoint(int i);
  void Clear();
  void SortByX();
  void Thin(int w);
  void Lock();
  void Unlock();

  // --- Sums (w: a weight of the point's y, or none) --------------------------
  double SumWeights(const CFunktion* w = nullptr) const;
  double SumX(const CFunktion* w = nullptr) const;
  double SumY(const CFunktion* w = nullptr) const;
  double SumXX(const CFunktion* w = nullptr) const;
  double SumXY(const CFunktion* w = nullptr) const;
  double SumXXX(const CFunktion* w = nullptr) const;
  double SumXXXX(const CFunktion* w = nullptr) const;
  double SumXXY(const CFunktion* w = nullptr) const;
  double SumYYY(const CFunktion* w = nullptr) const;
  double SumYY() const;
  double SumPowers(int p, int q, const CFunktion* w = nullptr) const;
  double MeanX() const;
  double MeanY() const;
  double SmallestX() const;
  double SmallestY() const;
  double LargestX() const;
  double LargestY() const;
  double MovingAverage(int i, int w) const;

  // --- Fits -------------------------------------------------------------------
  void LinearRegression(double& a, double& b) const;
  double GetIntercept();
  double GetSlope();
  double StdErrorLinear() const;
  // Outputs are written only when the system is not singular.
  BOOL FitQuadratic(double& c0, double& c1, double& c2, const CFunktion* w = nullptr) const;
  double StdErrorQuadratic() const;
  BOOL FitCubic(double& c0, double& c1, double& c2, double& c3, const CFunktion* w = nullptr) const;
  // m coefficients c0 ... c(m-1) into the array (grown as needed).
  BOOL FitPolynomial(std::vector<double>& coefficients, int m, const CFunktion* w = nullptr) const;
  void RemoveOutliers();

  // --- Text files -------------------------------------------------------------
  // One line per point, "x<TAB>y" with 8 decimals and ".", through the
  // safe writer; throws CFileException when it cannot be written.
  void ExportText(const QString& path) const;
  // One point per line that holds two numbers: a decimal comma is read,
  // ";", "=", blanks and tabs separate (a run of them counts as one); any
  // other line is skipped. Answers the points added; throws
  // CFileException when the file cannot be read.
  int ImportText(const QString& path);
  // The same for one line: false when it holds no two numbers.
  static bool ParsePointLine(const QString& line, double& x, double& y);

  // Versions 1 to 6; an unknown version is refused (CArchiveException).
  void Serialize(CArchive& ar) override;

 private:
  void DeleteAllPoints();
  const CPunkt* PointAt(int i) const;
  template <class Term>
  double Sum(const CFunktion* w, Term term) const;

  CObArray* m_pPoints = nullptr;
  QString m_strName;
  COLORREF m_nColor = 0;
  double m_dYOffset = 0.0;
  int m_nPenWidth = 2;
  BOOL m_bFitStale = 1;
  BOOL m_bConnectPoints = 1;
  BOOL m_bBars = 0;
  BOOL m_bNoOwnAxis = 0;
  mutable std::recursive_mutex m_guard;
  double m_dIntercept = 0.0;
  double m_dSlope = 0.0;
  double m_dAxisMin = 0.0;
  double m_dAxisMax = 100.0;
  BOOL m_bLocked = 0;
  int m_nVersion = kCurrentVersion;
};
