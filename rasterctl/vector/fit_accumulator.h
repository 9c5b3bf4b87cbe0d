// The vectoriser's fit data: TAus, a running accumulator of point moments
// from which the best line and the best circle through the points follow at
// any time (it can be merged with and subtracted from another without the
// points); TAus2, an accumulator that also keeps its points in order, and
// TAus2List, the split-and-merge polyline fit over such sequences; TCut, the
// neighbour record of an element's two ends; TFitStream, the swap stream in
// which a list parks the 76-byte fit records of its elements.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "rasterctl/core/owning_list.h"

class TVec;

// Size of a fit record: nine doubles and the 32-bit count.
constexpr size_t kFitRecordSize = 76;
// A sequence of this many points or fewer is never split.
constexpr int32_t kSplitMinPoints = 5;
constexpr int32_t kSplitMinSide = 2;
// The result of a degenerate fit.
constexpr double kNoFit = 1e9;

class TAus : public TOwnedObject {
 public:
  // Sums of deviations from the running means; r = x^2 + y^2.
  double Sxx = 0, Sxy = 0, Syy = 0, Sxr = 0, Syr = 0, Srr = 0;
  double MeanX = 0, MeanY = 0, MeanR = 0;
  int32_t Count = 0;

  // The points of the segment from the element's start to its end:
  // a = max(1, round(max(|dx|, |dy|))), a + 1 points.
  static std::unique_ptr<TAus> CreateFromLine(const TVec& element);
  void CopyFrom(const TAus& other);
  void Clear();
  // Returns the new count.
  int32_t AddPoint(double x, double y);
  void Merge(const TAus& other);
  // Removes the points of other, which were added to this one (this keeps
  // at least one point; otherwise nothing changes).
  void Subtract(const TAus& other);
  // Algebraic least-squares circle; the residual, or kNoFit when degenerate.
  double FitCircle(double& cx, double& cy, double& r) const;
  // Total least squares: unit normal and distance (nx * x + ny * y = d);
  // the RMS residual.
  double FitLine(double& nx, double& ny, double& d) const;
  // RMS distance of the points from their best line; kNoFit when empty.
  double RmsResidual() const;
  void Transpose();

  // The fit record (little-endian) and back.
  void WriteRecord(uint8_t* record) const;
  void ReadRecord(const uint8_t* record);
};

class TAus2 : public TAus {
 public:
  TAus2();
  static std::unique_ptr<TAus2> CreateCopy(const TAus2& other);
  // Splits source in two where the two parts fit their lines best: the
  // result takes the tail, source keeps the head. Empty when source has
  // kSplitMinPoints points or fewer.
  static std::unique_ptr<TAus2> CreateSplit(TAus2& source);
  // Appends a point to the sequence and the accumulator.
  void AddSequencePoint(double x, double y);
  // Joins the other's points to this one's, nearer ends together; merges
  // the accumulators and recomputes Residual.
  void Append(const TAus2& other);
  // The points of the sequence, Count of them (the arrays may hold more).
  std::vector<double> Xs{0.0};
  std::vector<double> Ys{0.0};
  double Residual = 0;

 private:
  void Rebuild(const std::vector<double>& xs, const std::vector<double>& ys, int32_t first,
               int32_t last);
};

class TAus2List : public TAtList {
 public:
  TAus2* GetAus2(int32_t index) const;
  // Splits items until every Residual is within the tolerance or an item
  // cannot be split, then MergeAll.
  void SplitAll(double tolerance);
  // From the end, joins neighbours whose joined Residual stays within the
  // tolerance.
  void MergeAll(double tolerance);
};

// What lies at the start and at the end of an element.
struct TCut {
  double StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  int8_t StartKind = -1, EndKind = -1;
  TVec* StartNeighbour = nullptr;
  TVec* EndNeighbour = nullptr;
  float StartValue = -2.0f, EndValue = -2.0f;

  void Reset() { *this = TCut(); }
  // Kinds 1 and 3 (start side), 2 and 4 (end side): a higher score takes the
  // side's point, kind and value.
  void ConsiderHit(const TVec& element, int32_t kind, double score, double x, double y);
  // A junction point near the element's start (kind 3) or end (kind 4).
  void ConsiderEndHit(const TVec& element, int32_t kind, double x, double y);
  // Kinds 1, 3 (start) and 2, 4 (end) replace an empty entry or one of a
  // higher value; the forced kinds -3, -4 always replace.
  void UpdateConnection(TVec* element, int32_t kind, double value);
};

// The swap stream of a list as the elements' fit operations see it.
struct TFitStream {
  std::FILE* Stream = nullptr;
  uint8_t* Error = nullptr;  // the list's error flag
  bool Swap = false;         // SwapFits is on
  bool Usable() const { return Swap && Stream; }
  // A record at a position; false (and the error flag set) on failure.
  bool Write(int64_t position, const TAus& fit) const;
  bool Read(int64_t position, TAus& fit) const;
  // Appends at the end; the position written to, -1 on failure.
  int64_t Append(const TAus& fit) const;
};
