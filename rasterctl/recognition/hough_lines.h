// Hough line candidates (THoughLine): every vectorised piece of one fixed
// direction votes with its length for its distance cell, and the strongest
// cells become lines running from the smallest to the largest position
// along the line that their voters reached. HoughLines searches the
// drawing's main direction (FixedAngle 0) or the direction across it (90).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TCRaster;
class TVecList;

class THoughLine {
 public:
  // A raster of Width x Height; rows of AngleStep degrees from the drawing
  // angle, cells of DistStep pixels; FixedAngle (degrees, 0 or 90) chooses
  // the one row that is filled and searched.
  THoughLine(int32_t Width, double AngleStep, int32_t Window, int32_t FixedAngle, int32_t DistStep,
             int32_t Height, double DrawingAngle);

  void AddVectors(const TVecList& Vectors);
  // The largest vote of the row (the first of equal ones) as Best; Max is
  // -1 for an empty row.
  void FindMax();
  // The cells around Best while the votes fall, fewer than 5 and fewer
  // than Window away, get -1; Best's own cell -2.
  void SuppressAround();
  // The line of Best's cell from its MinPos to its MaxPos.
  void MakeLine(TVecList& Vectors, int32_t Layer, double Width) const;

  int32_t Max = -1;
  int32_t BestCell = 0;  // distance cell, -DistCount .. DistCount - 1
  int32_t Votes(int32_t Cell) const { return votes_[Index(Cell)]; }
  int32_t MinPosOf(int32_t Cell) const { return min_pos_[Index(Cell)]; }
  int32_t MaxPosOf(int32_t Cell) const { return max_pos_[Index(Cell)]; }
  int32_t DistCount() const { return dist_count_; }

 private:
  size_t Index(int32_t cell) const { return static_cast<size_t>(cell + dist_count_); }
  int32_t dist_step_;
  int32_t window_;
  int32_t fixed_angle_;
  int32_t dist_count_;
  double drawing_angle_;
  double cos_, sin_;
  std::vector<int32_t> votes_, min_pos_, max_pos_;
};

// Up to HoughParams.pTotal lines of at least HoughParams.pMaxMin votes from
// the pieces into Lines (cells of HoughParams.Fak pixels). Nothing for a
// raster that is not bilevel. 1.
int32_t HoughLines(TCRaster& Raster, const TVecList& Pieces, TVecList& Lines, int32_t Layer,
                   double Width, int32_t Window, int32_t FixedAngle);
