/*
 * Fits lines and circles to points through running moments, so that points can be added, joined or
 * removed without a new pass over the others. The sequence class keeps the coordinates beside the
 * moments: the moments give a quick residual for each trial split or join, and the coordinates let
 * the chosen parts be built afresh. The list class first splits items whose residual is too large
 * and then joins neighbours that still fit together. The remaining code records what lies at an
 * element's two ends and stores the moments as fixed-size records in a stream.
 */
#include "rasterctl/vector/fit_accumulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/record_bytes.h"
#include "rasterctl/vector/vector_element.h"

// --- TAus ------------------------------------------------------------------

std::unique_ptr<TAus> TAus::CreateFromLine(const TVec& element) {
  auto fit = std::make_unique<TAus>();
  const double dx = element.X2 - element.X1;
  const double dy = element.Y2 - element.Y1;
  // The count of sample points is limited so that a damaged element cannot
  // make the loop run for ever; a real segment is far shorter.
  const double extent = std::min(std::max(std::fabs(dx), std::fabs(dy)), 1e7);
  // At least one step, so the division by a holds even for an element of no length, which then
  // gives two equal points. A segment from (0, 0) to (3, 1) has a = 3 and gives four points, at x
  // = 0, 1, 2 and 3.
  const int32_t a = std::max(1, RoundHalfEven(extent));
  for (int32_t b = 0; b <= a; ++b)
    fit->AddPoint((double(a - b) * element.X1 + b * element.X2) / a,
                  (double(a - b) * element.Y1 + b * element.Y2) / a);
  return fit;
}

void TAus::CopyFrom(const TAus& o) {
  Sxx = o.Sxx, Sxy = o.Sxy, Syy = o.Syy, Sxr = o.Sxr, Syr = o.Syr, Srr = o.Srr;
  MeanX = o.MeanX, MeanY = o.MeanY, MeanR = o.MeanR, Count = o.Count;
}

void TAus::Clear() {
  Sxx = Sxy = Syy = Sxr = Syr = Srr = 0;
  MeanX = MeanY = MeanR = 0;
  Count = 0;
}

// Updates means and sums in one step. The sums use the deviation from the old mean weighted by n /
// (n + 1), so the means must change last. For x = 0, 1, 2 the terms added to Sxx are 0, 0.5 * 1
// and 2/3 * 2.25, together 2, and MeanX ends at 1.
int32_t TAus::AddPoint(double x, double y) {
  const double n = Count;
  const double g = 1.0 / (n + 1);
  const double h = n / (n + 1);
  const double dx = x - MeanX, dy = y - MeanY, dr = x * x + y * y - MeanR;
  Sxx += h * dx * dx;
  Sxy += h * dx * dy;
  Syy += h * dy * dy;
  Sxr += h * dx * dr;
  Syr += h * dy * dr;
  Srr += h * dr * dr;
  MeanX += g * dx;
  MeanY += g * dy;
  MeanR += g * dr;
  return ++Count;
}

// Adds the other's sums plus a term for the distance between the two means. {0, 2} and {4, 6} each
// have Sxx = 2 and their means lie 4 apart; with l = 1 the result is 2 + 2 + 16 = 20, as for the
// four points together. Merging into an empty accumulator has h = 1 and l = 0 and so takes over
// the other's values.
void TAus::Merge(const TAus& o) {
  const double a = Count, b = o.Count;
  if (a < 0 || b < 0 || a + b < 1) return;
  const double h = b / (a + b), l = a * h;
  const double dx = o.MeanX - MeanX, dy = o.MeanY - MeanY, dr = o.MeanR - MeanR;
  Sxx += o.Sxx + l * dx * dx;
  Sxy += o.Sxy + l * dx * dy;
  Syy += o.Syy + l * dy * dy;
  Sxr += o.Sxr + l * dx * dr;
  Syr += o.Syr + l * dy * dr;
  Srr += o.Srr + l * dr * dr;
  MeanX += h * dx;
  MeanY += h * dy;
  MeanR += h * dr;
  Count += o.Count;
}

// Inverse of Merge: the means of the remaining points are found first, because the correction term
// is measured from them. Taking {4, 6} out of {0, 2, 4, 6} gives mx = 1, dx = 4 and c = 1, so Sxx
// falls from 20 by 2 + 16 to 2.
void TAus::Subtract(const TAus& o) {
  const double a = Count, b = o.Count;
  if (a - b < 1 || a <= 0) return;
  const double mx = (a * MeanX - b * o.MeanX) / (a - b);
  const double my = (a * MeanY - b * o.MeanY) / (a - b);
  const double mr = (a * MeanR - b * o.MeanR) / (a - b);
  const double dx = o.MeanX - mx, dy = o.MeanY - my, dr = o.MeanR - mr;
  const double c = (a - b) * b / a;
  Sxx -= o.Sxx + c * dx * dx;
  Sxy -= o.Sxy + c * dx * dy;
  Syy -= o.Syy + c * dy * dy;
  Sxr -= o.Sxr + c * dx * dr;
  Syr -= o.Syr + c * dy * dr;
  Srr -= o.Srr + c * dr * dr;
  MeanX = mx, MeanY = my, MeanR = mr;
  Count -= o.Count;
}

double TAus::FitCircle(double& cx, double& cy, double& r) const {
  // The determinant of the two equations for the centre vanishes when the points lie on one line.
  // The first limit is relative to the spread of the points, the second catches points that nearly
  // coincide. In both cases cx, cy and r are not set.
  const double det = Sxx * Syy - Sxy * Sxy;
  if (std::fabs(det) <= (Sxx * Sxx + Syy * Syy) * 1e-5 || std::fabs(det) <= 1e-9) return kNoFit;
  cx = (Syy * Sxr - Sxy * Syr) / det / 2;
  cy = (Sxx * Syr - Sxy * Sxr) / det / 2;
  // The radius is the root of the mean squared distance from the centre, written out with the
  // means only.
  r = std::sqrt(std::fabs(cx * (cx - 2 * MeanX) + cy * (cy - 2 * MeanY) + MeanR));
  if (!(r > 1e-9)) return kNoFit;
  // What remains of Srr after the fit is a sum of squared errors in squared distance; dividing by
  // r turns its root back into a length.
  return std::sqrt(std::fabs(Srr - 2 * cx * Sxr - 2 * cy * Syr)) / r / std::sqrt(double(Count));
}

double TAus::FitLine(double& nx, double& ny, double& d) const {
  nx = 1, ny = 0, d = 0;
  if (Count == 0) return 0;
  // The smaller eigenvalue of the scatter matrix, which is the sum of squared distances from the
  // best line. Its eigenvector is the line's normal.
  const double lambda =
      (Sxx + Syy) / 2 - std::sqrt(std::fabs((Sxx - Syy) * (Sxx - Syy) / 4 + Sxy * Sxy));
  const double e = std::fabs(Sxx - lambda), f = std::fabs(Syy - lambda);
  double ax = 0, ay = 0;
  bool found = false;
  // Of the two rows of the eigenvector equation, the one with the larger diagonal term is solved,
  // which keeps the divisor away from zero.
  if (e > f && e > 1e-9) {
    ax = Sxy / (lambda - Sxx), ay = 1, found = true;
  } else if (e <= f && f > 1e-9) {
    ax = 1, ay = Sxy / (lambda - Syy), found = true;
  }
  const double length = found ? std::hypot(ax, ay) : 0;
  if (!found || !(length > 1e-9)) {
    // A single point has no direction, so the default normal (1, 0) stays and the line runs
    // upright through the mean.
    d = MeanX;
    return 0;
  }
  nx = ax / length, ny = ay / length;
  d = MeanX * nx + MeanY * ny;
  return std::sqrt(std::fabs(lambda / Count));
}

double TAus::RmsResidual() const {
  if (Count <= 0) return kNoFit;
  const double root = std::sqrt((Sxx - Syy) * (Sxx - Syy) + 4 * Sxy * Sxy);
  return std::sqrt(std::fabs(((Sxx + Syy - root) / 2) / Count));
}

// Exchanges the roles of x and y. Sxy, Srr and MeanR are symmetric in both and stay as they are.
void TAus::Transpose() {
  std::swap(Sxx, Syy);
  std::swap(Sxr, Syr);
  std::swap(MeanX, MeanY);
}

// Field order and offsets are the stored format and must match ReadRecord: nine doubles fill bytes
// 0 to 71, the count bytes 72 to 75.
void TAus::WriteRecord(uint8_t* p) const {
  const double values[9] = {Sxx, Sxy, Syy, Sxr, Syr, Srr, MeanX, MeanY, MeanR};
  for (int i = 0; i < 9; ++i) PutDouble(p + 8 * i, values[i]);
  PutInt32(p + 72, Count);
}

void TAus::ReadRecord(const uint8_t* p) {
  double* fields[9] = {&Sxx, &Sxy, &Syy, &Sxr, &Syr, &Srr, &MeanX, &MeanY, &MeanR};
  for (int i = 0; i < 9; ++i) *fields[i] = GetDouble(p + 8 * i);
  Count = GetInt32(p + 72);
}

// --- TAus2 -----------------------------------------------------------------

TAus2::TAus2() = default;

std::unique_ptr<TAus2> TAus2::CreateCopy(const TAus2& other) {
  auto copy = std::make_unique<TAus2>();
  copy->CopyFrom(other);
  copy->Residual = other.Residual;
  // Only the points that count are copied, since the arrays may be longer than Count. An empty
  // sequence gets the single placeholder entry that a new object has too.
  const size_t n = std::min<size_t>(std::max(other.Count, 0), other.Xs.size());
  copy->Xs.assign(other.Xs.begin(), other.Xs.begin() + static_cast<ptrdiff_t>(n));
  copy->Ys.assign(other.Ys.begin(), other.Ys.begin() + static_cast<ptrdiff_t>(n));
  if (copy->Xs.empty()) copy->Xs.assign(1, 0.0), copy->Ys.assign(1, 0.0);
  return copy;
}

void TAus2::AddSequencePoint(double x, double y) {
  // The slot must be worked out before AddPoint raises Count. Writing by index instead of
  // appending overwrites the placeholder with the first point.
  const size_t at = static_cast<size_t>(std::max(Count, 0));
  if (Xs.size() <= at) Xs.resize(at + 1), Ys.resize(at + 1);
  Xs[at] = x, Ys[at] = y;
  AddPoint(x, y);
}

void TAus2::Rebuild(const std::vector<double>& xs, const std::vector<double>& ys, int32_t first,
                    int32_t last) {
  // Clear resets only the moments, so the arrays are reset separately. The source vectors must not
  // be this object's own Xs and Ys, which are emptied here before they are read.
  Clear();
  Xs.assign(1, 0.0), Ys.assign(1, 0.0);
  for (int32_t i = first; i <= last; ++i) AddSequencePoint(xs[i], ys[i]);
  Residual = RmsResidual();
}

std::unique_ptr<TAus2> TAus2::CreateSplit(TAus2& source) {
  auto tail = std::make_unique<TAus2>();
  const int32_t n = std::min<int64_t>(source.Count, static_cast<int64_t>(source.Xs.size()));
  if (n <= kSplitMinPoints) return tail;
  // Copies are needed because rebuilding source overwrites its arrays.
  const std::vector<double> xs(source.Xs.begin(), source.Xs.begin() + n);
  const std::vector<double> ys(source.Ys.begin(), source.Ys.begin() + n);
  source.Rebuild(xs, ys, 0, kSplitMinSide - 1);
  tail->Rebuild(xs, ys, kSplitMinSide, n - 1);
  int32_t best = kSplitMinSide;
  double best_error = 0;
  // Each step moves point l from the tail to the head, in the moments only. The head then holds
  // points 0 to l and the tail the rest, which never drops below kSplitMinSide. With six points l
  // runs over 2 and 3, giving parts of 3 + 3 or 4 + 2.
  for (int32_t l = kSplitMinSide; l <= n - kSplitMinSide - 1; ++l) {
    TAus one;
    one.AddPoint(xs[l], ys[l]);
    source.Merge(one);
    tail->Subtract(one);
    const double a = tail->RmsResidual(), b = source.RmsResidual();
    const double error = a * a + b * b;
    if (l == kSplitMinSide || error < best_error) best = l, best_error = error;
  }
  // Building both parts again from the coordinates fills their arrays, which the trial steps did
  // not touch, and drops the rounding errors of the repeated updates.
  tail->Rebuild(xs, ys, best + 1, n - 1);
  source.Rebuild(xs, ys, 0, best);
  return tail;
}

void TAus2::Append(const TAus2& other) {
  const int32_t a = std::min<int64_t>(Count, static_cast<int64_t>(Xs.size()));
  const int32_t b = std::min<int64_t>(other.Count, static_cast<int64_t>(other.Xs.size()));
  std::vector<double> xs, ys;
  xs.reserve(static_cast<size_t>(a + b)), ys.reserve(static_cast<size_t>(a + b));
  auto append = [&](const TAus2& s, int32_t count) {
    xs.insert(xs.end(), s.Xs.begin(), s.Xs.begin() + count);
    ys.insert(ys.end(), s.Ys.begin(), s.Ys.begin() + count);
  };
  bool other_first = false;
  if (a > 0 && b > 0) {
    const double this_last_to_other_first =
        std::hypot(Xs[a - 1] - other.Xs[0], Ys[a - 1] - other.Ys[0]);
    const double other_last_to_this_first =
        std::hypot(other.Xs[b - 1] - Xs[0], other.Ys[b - 1] - Ys[0]);
    // Compares the gap at the seam for both orders; on a tie the other's points go first. Neither
    // sequence is reversed.
    other_first = this_last_to_other_first >= other_last_to_this_first;
  }
  if (other_first) {
    append(other, b), append(*this, a);
  } else {
    append(*this, a), append(other, b);
  }
  Merge(other);
  if (xs.empty()) xs.assign(1, 0.0), ys.assign(1, 0.0);
  Xs = std::move(xs), Ys = std::move(ys);
  Residual = RmsResidual();
}

// --- TAus2List -------------------------------------------------------------

TAus2* TAus2List::GetAus2(int32_t index) const {
  return static_cast<TAus2*>(GetItem(index));
}

void TAus2List::SplitAll(double tolerance) {
  int32_t i = Count() - 1;
  while (i >= 0) {
    TAus2* item = GetAus2(i);
    if (item && item->Residual > tolerance) {
      std::unique_ptr<TAus2> tail = TAus2::CreateSplit(*item);
      if (tail->Count > 0) {
        Insert(i + 1, tail.release());
        // The tail now stands at i + 1 and may itself need splitting. The loop ends because each
        // split leaves two shorter parts, and sequences too short to split yield an empty tail.
        ++i;  // the tail first, then the head again
        continue;
      }
    }
    --i;
  }
  MergeAll(tolerance);
}

void TAus2List::MergeAll(double tolerance) {
  for (int32_t i = Count() - 2; i >= 0; --i) {
    TAus2* earlier = GetAus2(i);
    TAus2* later = GetAus2(i + 1);
    if (!earlier || !later) continue;
    // The join is tried on a copy, so both items stay unchanged when the result exceeds the
    // tolerance.
    std::unique_ptr<TAus2> joined = TAus2::CreateCopy(*earlier);
    joined->Append(*later);
    if (joined->Residual <= tolerance) {
      // The joined item takes the earlier slot, so the next round tests it against its own
      // predecessor and a run of pieces can collapse into one.
      Items[static_cast<size_t>(i)] = joined.release();
      delete earlier;
      FreeItem(i + 1);
    }
  }
  PackList(*this);
}

// --- TCut ------------------------------------------------------------------

void TCut::ConsiderHit(const TVec& /*element*/, int32_t kind, double score, double x, double y) {
  // Higher scores win here, and the initial value -2 lets any score above it fill an empty side.
  // An equal score leaves the first hit in place.
  if (kind == 1 || kind == 3) {
    if (score > StartValue)
      StartX = x, StartY = y, StartKind = static_cast<int8_t>(kind),
      StartValue = static_cast<float>(score);
  } else if (kind == 2 || kind == 4) {
    if (score > EndValue)
      EndX = x, EndY = y, EndKind = static_cast<int8_t>(kind), EndValue = static_cast<float>(score);
  }
}

void TCut::ConsiderEndHit(const TVec& element, int32_t kind, double x, double y) {
  // A point within half the line width of an end counts as lying at that end, whatever kind was
  // passed in. The start is tested first and wins when both ends are that near.
  const double half = element.Width / 2;
  if (element.DistanceToStart(x, y) < half)
    kind = 3;
  else if (element.DistanceToEnd(x, y) < half)
    kind = 4;
  if (kind == 3) {
    if (StartKind < 3 || element.DistanceToStart(x, y) < element.DistanceToStart(StartX, StartY))
      StartX = x, StartY = y, StartKind = 3;
  } else if (kind == 4) {
    if (EndKind < 3 || element.DistanceToEnd(x, y) < element.DistanceToEnd(EndX, EndY))
      EndX = x, EndY = y, EndKind = 4;
  }
}

void TCut::UpdateConnection(TVec* element, int32_t kind, double value) {
  if (kind == 1 || kind == 3 || kind == -3) {
    // Lower values win here, unlike in ConsiderHit. The test for kind -1 is needed because the
    // initial value -2 would otherwise keep out every value from -2 upwards.
    if (kind == -3 || StartKind == -1 || value < StartValue)
      StartNeighbour = element, StartKind = static_cast<int8_t>(kind),
      StartValue = static_cast<float>(value);
  } else if (kind == 2 || kind == 4 || kind == -4) {
    if (kind == -4 || EndKind == -1 || value < EndValue)
      EndNeighbour = element, EndKind = static_cast<int8_t>(kind),
      EndValue = static_cast<float>(value);
  }
}

// --- TFitStream ------------------------------------------------------------

namespace {

bool Fail(uint8_t* error) {
  if (error) *error = 1;
  return false;
}

}  // namespace

bool TFitStream::Write(int64_t position, const TAus& fit) const {
  if (!Stream || position < 0) return Fail(Error);
  uint8_t record[kFitRecordSize];
  fit.WriteRecord(record);
  // Seeking first also satisfies the C rule that a stream open for update needs a repositioning
  // between reading and writing.
  if (std::fseek(Stream, static_cast<long>(position), SEEK_SET) != 0 ||
      std::fwrite(record, 1, kFitRecordSize, Stream) != kFitRecordSize)
    return Fail(Error);
  return true;
}

bool TFitStream::Read(int64_t position, TAus& fit) const {
  if (!Stream || position < 0) return Fail(Error);
  uint8_t record[kFitRecordSize];
  if (std::fseek(Stream, static_cast<long>(position), SEEK_SET) != 0 ||
      std::fread(record, 1, kFitRecordSize, Stream) != kFitRecordSize)
    return Fail(Error);
  // Reached only with a complete record, so a failed read leaves the fit as it was.
  fit.ReadRecord(record);
  return true;
}

int64_t TFitStream::Append(const TAus& fit) const {
  if (!Stream || std::fseek(Stream, 0, SEEK_END) != 0) return Fail(Error), -1;
  const long position = std::ftell(Stream);
  if (position < 0 || !Write(position, fit)) return Fail(Error), -1;
  return position;
}
