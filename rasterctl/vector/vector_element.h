// TVec, one element of the vector model: a straight line, an arc in either
// sense or a full circle, in raster pixel coordinates (x right, y down), with
// its layer, colour, chain number, label text and the vectoriser's working
// data (fit accumulator, neighbour record, junction references). Also its
// 90-byte disk record, the drawing's main direction (SetDrawingAngle), the
// snapping to that direction and the drawing of one element.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/owning_list.h"
#include "rasterctl/vector/fit_accumulator.h"

class IVectorPainter;
class TGeoRef;
class TVecList;
struct TVectorState;

// Element kinds.
enum : uint8_t { kVecLine = 0, kVecArc = 1, kVecReversedArc = 2, kVecCircle = 3 };

// Size of the disk record and the offset of its width field.
constexpr size_t kVecRecordSize = 90;
constexpr size_t kVecRecordWidthOffset = 72;
// Outputs of TVec::Intersect that were not filled.
constexpr double kNoPoint = -65535;

class TVec : public TRectObject {
 public:
  // Elements come by the million: they are kept in slabs that are reused
  // (plain allocation under the address sanitizer).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;

  // The small fields first: they fill the room the base leaves before the
  // first real (an element is smaller by that, and there are millions).
  uint8_t Kind = kVecLine;
  uint8_t Layer = 1;
  // The kind hint of the vectoriser (5 circle candidate, 240 auxiliary
  // line); kept in the disk record.
  uint16_t Hint = 0;
  int16_t Color = 0;      // DXF colour; 0 layer colour; negative hidden
  double X1 = 0, Y1 = 0;  // start
  double X2 = 0, Y2 = 0;  // end
  // Line: unit normal and the distance term of NX * x + NY * y = D; arc and
  // circle: centre and radius.
  double NX = 1, NY = 0, D = 0;
  double Width = 1;
  int32_t Chain = 0;  // 0: none
  uint8_t Marked = 0;
  int32_t Pieces = 1;
  // Fit record position in the swap stream; the usage category of a room
  // polygon's sides; the legend row of a legend box.
  int32_t FitPos = 0;
  double Residual = 0;
  std::unique_ptr<TAus> Fit;
  std::unique_ptr<TCut> Cut;
  // Not owned: set to the element itself once an end was moved onto its
  // junction; the chain operations keep the predecessor (start) and
  // successor (end) links here.
  TVec* StartJunction = nullptr;
  TVec* EndJunction = nullptr;
  std::string Text;  // UTF-8
  double Selection = 0;
  double CategoryIndex = 0;

  // --- Construction ---
  static std::unique_ptr<TVec> CreateLine(int32_t layer, double x1, double y1, double x2, double y2,
                                          double width);
  static std::unique_ptr<TVec> CreateCircle(int32_t layer, double cx, double cy, double radius,
                                            double width);
  static std::unique_ptr<TVec> CreateFull(int32_t kind, double x1, double y1, double x2, double y2,
                                          double nx, double ny, double d, double width,
                                          double residual, std::unique_ptr<TAus> fit,
                                          int32_t projection_mode);
  static std::unique_ptr<TVec> CreateLabeled(bool is_circle, double x1, double y1, double x2,
                                             double y2, double cx, double cy, double radius,
                                             double width, int32_t layer, int32_t color,
                                             int32_t chain, const std::string& text);
  // From a disk record of `size` bytes (kVecRecordSize for a full one): the
  // layer is checked against the table, a chain reduced to 16 bits and
  // moved by the state's ChainNumberBase (MaxChainNumber follows).
  static std::unique_ptr<TVec> CreateFromRecord(const uint8_t* record, size_t size,
                                                TVectorState& state);
  static std::unique_ptr<TVec> CreateCopy(const TVec& source);
  // A line from the fit's normal and D, from its first to its last point.
  static std::unique_ptr<TVec> CreateFromFit(const TAus2& fit, double width, int32_t layer,
                                             bool keep_fit, int32_t projection_mode);
  void ResetAttributes();
  void WriteRecord(uint8_t* record) const;

  // --- Measures and tests ---
  bool IsLine() const { return Kind == kVecLine; }
  bool IsCircle() const { return Kind == kVecCircle; }
  bool IsRound() const { return Kind != kVecLine; }
  double Length() const;
  double MeanPieceLength() const;
  double DistanceToStart(double x, double y) const;
  double DistanceToEnd(double x, double y) const;
  double MidX() const;
  double MidY() const;
  void ArcMidpoint(double& x, double& y) const;
  // 0: the angle where the covered range ends; 1: where it begins.
  double EndAngle(int32_t which) const;
  double CurveDistance(double x, double y) const;
  double FootX(double x, double y) const;
  double FootY(double x, double y) const;
  bool FootWithinSegment(double x, double y) const;
  bool PointWithinSegment(double x, double y) const;
  bool PointWithinArc(double x, double y) const;
  bool WithinExtent(double x, double y) const;
  bool HitTest(double x, double y, double tolerance) const;
  bool ContainsBox(const TVec& other, double tolerance) const;
  bool LiesAlong(const TVec& other, double tolerance) const;
  bool LiesAlongInBox(const TVec& other, double tolerance) const;
  bool EndpointsFit(bool is_circle, double cx, double cy, double radius, double tolerance) const;
  int32_t ClassifyOutside(double x, double y, double tolerance) const;
  // which 1: start, 2: end; the unit direction leaving the element there.
  void TangentAt(int32_t which, double& dx, double& dy) const;
  double JunctionCosine(const TVec& other, double x, double y) const;
  // 0, 1 or 2 points; outputs not filled are kNoPoint.
  int32_t Intersect(const TVec& other, double& x1, double& y1, double& x2, double& y2) const;
  double AlongMin() const;
  double AlongMax() const;
  bool IsOnMainAxis(double main_angle) const;
  bool IsOnCrossAxis(double main_angle) const;
  bool IsAxisParallel(double main_angle) const;

  // --- Changes ---
  void ProjectEndpoints(int32_t mode);
  void UpdateBounds();
  void SetBoundsToPoint(double x, double y);
  void IncludeInBounds(double x, double y);
  void Translate(double dx, double dy);
  void ScaleLine(double sx, double sy);
  void ScaleRound(double s);
  void Scale(double s);
  void ScaleXY(double sx, double sy);
  void WorldToPixels(const TGeoRef& georef);
  void SetAlongExtent(double t1, double t2);
  void Transpose();
  void FreeFit() { Fit.reset(); }
  void FreeCut() { Cut.reset(); }
  // The line through the two points (normal and D from them).
  void SetLineFromEnds();

  // --- Snapping to the main direction (lines only) ---
  // theta, angle_tolerance and free_tolerance in degrees.
  void SnapToAngle(bool with_fit, const TFitStream& stream, double theta, double angle_tolerance,
                   double offset_tolerance, double free_tolerance);
  void SnapToMainAxes(double main_angle, double angle_tolerance, double free_tolerance,
                      double offset_tolerance);
  void SnapAngles45(double main_angle, double angle_tolerance, double offset_tolerance);
  void SnapToMainAxis(double main_angle);

  // --- Fit records (the swap stream of the owning list) ---
  void StoreFit(const TAus& fit, const TFitStream& stream);
  // False when there was no fit to copy (target then cleared).
  bool CopyFitTo(TAus& target, const TFitStream& stream);
  bool MergeFitInto(TAus& target, const TFitStream& stream);
  void SetLineFit(const TFitStream& stream, double nx, double ny, double d);

  // --- Vectoriser support ---
  int32_t TestEndMove(TVec& other, int32_t which, double x, double y, double tolerance);
  void ExtendToJunctions(bool only_once);
  void ConnectToNeighbours(TVecList& list);
  void PairEndpoints(const TVec& other, double& near_x, double& near_y, double& other_near_x,
                     double& other_near_y, double& far_x, double& far_y, double& other_far_x,
                     double& other_far_y) const;
  void MergeAsArc(const TVec& other, const TAus& fit, const TFitStream& stream, double cx,
                  double cy, double radius, double residual, double q1x, double q1y, double q2x,
                  double q2y, double p1x, double p1y, double p2x, double p2y);
  void MergeAsLine(const TVec& other, const TAus& fit, const TFitStream& stream, double nx,
                   double ny, double d, double residual, double p1x, double p1y, double p2x,
                   double p2y);
  void MergeAsCurve(const TVec& other, int32_t kind, const TFitStream& stream, const TAus& fit,
                    double residual, double radius, double cx, double cy);

  // --- Drawing ---
  void DrawElement(IVectorPainter& painter, const TVectorState& state, int32_t off_x, int32_t off_y,
                   double zoom, const TRect& visible, bool end_marks, int32_t pen_width) const;
};

// The main direction: reduced into 0 to below pi/2; PreviousMainAngle keeps
// the former value.
void SetDrawingAngle(TVectorState& state, double angle);
// The next chain number (MaxChainNumber + 1, stored back).
int32_t NewChainNumber(TVectorState& state);
