// Reading of ASCII DXF files: the model space entities of the ENTITIES
// section into a vector list, in the file's world coordinates; room
// outlines (layers 4 and 5) joined into chains with their arcs cut into
// segments.
//
// - Texts are decoded by the file's version and code page and their
//   "\U+XXXX" escapes resolved (dxf_text.h).
// - Entities drawn in an object coordinate system (group 210 to 230) are
//   turned into world coordinates by the arbitrary axis algorithm; where
//   the plane is tilted, arcs and circles become line pieces.
// - Every number is checked against the range of its group: an integer
//   group takes whole numbers of its width, a real group values up to
//   kRealLimit. An entity with a number out of range is skipped and
//   counted, as is a hatch edge that cannot be drawn; elliptic and spline
//   edges become line pieces.
// - Paper space and the entities of other layouts are not read; reading
//   ends at "EOF".
#include "rasterctl/vector/dxf_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/win/safe_file.h"
#include "rasterctl/core/geometry.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/dxf_text.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

constexpr int32_t kJoinedChainBase = 2000000;
constexpr size_t kMaxTextChars = 255;
// Reals beyond this many world units (coordinates, lengths, angles,
// factors) make their entity invalid.
constexpr double kRealLimit = 1e15;
// Spline edges: the highest degree taken, and the line pieces of one edge
// (8 per knot span, at most this many).
constexpr int32_t kMaxSplineDegree = 15;
constexpr int32_t kMaxSplinePieces = 4096;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The kind of value a group code stands for.
enum class TGroupType { Text, Real, Int16, Int32, Int64 };

TGroupType TypeOf(int32_t code) {
  if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
      (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
    return TGroupType::Real;
  if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 299) ||
      (code >= 370 && code <= 389) || (code >= 400 && code <= 409) ||
      (code >= 1060 && code <= 1070))
    return TGroupType::Int16;
  if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) ||
      code == 1071)
    return TGroupType::Int32;
  if (code >= 160 && code <= 169) return TGroupType::Int64;
  return TGroupType::Text;
}

// Whether a number fits its group. Integer groups take whole numbers of
// their width, written signed or unsigned.
bool InRange(TGroupType type, double v) {
  switch (type) {
    case TGroupType::Real:
      return std::fabs(v) <= kRealLimit;
    case TGroupType::Int16:
      return v == std::floor(v) && v >= -32768 && v <= 65535;
    case TGroupType::Int32:
      return v == std::floor(v) && v >= -2147483648.0 && v <= 4294967295.0;
    case TGroupType::Int64:
      return v == std::floor(v) && std::fabs(v) < 9.2e18;
    default:
      return true;
  }
}

// Whether a token that ParseDecimal refused is a well-formed decimal
// number too large for a double ("1e400", "-2e308"): such a number is out
// of its group's range like any other beyond it, not text that is no
// number.
bool BeyondDouble(std::string_view token) {
  size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  // The decimal exponent of the leading non-zero digit, before the "e".
  int64_t lead = 0;
  bool digits = false, nonzero = false;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    digits = true;
    if (nonzero) ++lead;
    nonzero = nonzero || token[i] != '0';
  }
  if (i < token.size() && token[i] == '.') {
    for (++i; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
      digits = true;
      if (!nonzero) --lead;
      nonzero = nonzero || token[i] != '0';
    }
  }
  if (!digits) return false;
  int64_t exponent = 0;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
    const size_t first = i;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
      exponent = std::min<int64_t>(exponent * 10 + (token[i] - '0'), 1000000);
    if (i == first) return false;
    if (negative) exponent = -exponent;
  }
  // A double holds less than 1.8e308: a refused number of 1e308 and more
  // went beyond it (one that small went below it and is 0).
  return i == token.size() && nonzero && lead + exponent >= 308;
}

// A number of an integer group that InRange accepted.
int32_t WholeNumber(double v) {
  return static_cast<int32_t>(static_cast<int64_t>(v));
}

// The object coordinate system of an entity, from its extrusion direction
// (groups 210, 220, 230), by the arbitrary axis algorithm.
class TOcs {
 public:
  void SetDirection(int32_t axis, double value) { n_[axis] = value; }
  // False for a direction of length zero (the entity is invalid).
  bool Prepare() {
    const double length = std::sqrt(n_[0] * n_[0] + n_[1] * n_[1] + n_[2] * n_[2]);
    if (!(length > 1e-12)) return false;
    const double z[3] = {n_[0] / length, n_[1] / length, n_[2] / length};
    identity_ = n_[0] == 0 && n_[1] == 0 && n_[2] > 0;
    if (identity_) return true;
    double x[3];
    if (std::fabs(z[0]) < 1.0 / 64 && std::fabs(z[1]) < 1.0 / 64)
      x[0] = z[2], x[1] = 0, x[2] = -z[0];  // world Y x Z
    else
      x[0] = -z[1], x[1] = z[0], x[2] = 0;  // world Z x Z
    const double xl = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (double& c : x) c /= xl;
    double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    const double yl = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
    for (double& c : y) c /= yl;
    for (int i = 0; i < 3; ++i) ax_[i] = x[i], ay_[i] = y[i], az_[i] = z[i];
    in_plane_ = std::fabs(z[0]) <= 1e-12 && std::fabs(z[1]) <= 1e-12;
    return true;
  }
  bool IsIdentity() const { return identity_; }
  // The plane is the world's XY plane: circles stay circles.
  bool InPlane() const { return identity_ || in_plane_; }
  // Seen from above, the plane is turned over: arcs run the other way.
  bool Mirrored() const { return !identity_ && in_plane_ && az_[2] < 0; }
  void ToWcs(double x, double y, double z, double& wx, double& wy) const {
    if (identity_) {
      wx = x, wy = y;
      return;
    }
    wx = ax_[0] * x + ay_[0] * y + az_[0] * z;
    wy = ax_[1] * x + ay_[1] * y + az_[1] * z;
  }

 private:
  double n_[3] = {0, 0, 1};
  double ax_[3] = {1, 0, 0}, ay_[3] = {0, 1, 0}, az_[3] = {0, 0, 1};
  bool identity_ = true;
  bool in_plane_ = true;
};

struct TPoint {
  double X = 0, Y = 0;
};

// A vertex of a polyline or of a hatch's polyline path.
struct TVertex {
  double X = 0, Y = 0, Bulge = 0;
};

// One edge of a hatch's edge path: 1 line, 2 circular arc, 3 elliptic arc,
// 4 spline; each type reads its own groups.
struct TEdge {
  int32_t Type = 0;
  double X = 0, Y = 0;    // line start, centre
  double X2 = 0, Y2 = 0;  // line end, major axis end (relative)
  double Radius = 0;
  double Ratio = 1;  // minor to major axis
  double StartAngle = 0, EndAngle = 0;
  int32_t CounterClockwise = 0;
  int32_t Degree = 0;
  std::vector<double> Knots, Weights;
  std::vector<TPoint> Control, Fit;
};

// One group of an entity: its code, its value line and the number it
// holds (when its type is a number and the value reads as one).
struct TGroupValue {
  int32_t Code = 0;
  std::string_view Value;
  TGroupType Type = TGroupType::Text;
  bool IsNumber = false;
  double Number = 0;
};

enum class TSection { None, Head, Header, Tables, Entities, Other };
enum class TEntity { None, Line, Arc, Circle, Solid, Outline, Text, Dimension, Other };

struct TCorner {
  double X = 0, Y = 0, Z = 0;
};

// The point on the ellipse at parameter t.
TPoint EllipsePoint(const TEdge& e, double t) {
  const double mx = e.X2, my = e.Y2;
  return {e.X + std::cos(t) * mx - std::sin(t) * e.Ratio * my,
          e.Y + std::cos(t) * my + std::sin(t) * e.Ratio * mx};
}

// The ellipse parameter of the angle (radians) from the major axis.
double EllipseParam(double ratio, double angle) {
  double t = std::atan2(std::sin(angle) / ratio, std::cos(angle));
  if (t < 0) t += (2 * std::numbers::pi);
  return t;
}

// The spline's point at parameter t (de Boor, weighted when there are
// weights); span is the knot span that holds t.
TPoint SplinePoint(const TEdge& e, int32_t span, double t) {
  const int32_t p = e.Degree;
  const bool rational = !e.Weights.empty();
  double work[kMaxSplineDegree + 1][3];
  for (int32_t j = 0; j <= p; ++j) {
    const size_t k = static_cast<size_t>(span - p + j);
    const double w = rational ? e.Weights[k] : 1.0;
    work[j][0] = e.Control[k].X * w, work[j][1] = e.Control[k].Y * w, work[j][2] = w;
  }
  for (int32_t r = 1; r <= p; ++r) {
    for (int32_t j = p; j >= r; --j) {
      const size_t i = static_cast<size_t>(span - p + j);
      const double lo = e.Knots[i], hi = e.Knots[i + static_cast<size_t>(p - r + 1)];
      const double a = hi > lo ? (t - lo) / (hi - lo) : 0;
      for (int c = 0; c < 3; ++c) work[j][c] = (1 - a) * work[j - 1][c] + a * work[j][c];
    }
  }
  return {work[p][0] / work[p][2], work[p][1] / work[p][2]};
}

// The points of a spline edge at evenly spaced parameters; empty when its
// degree, knots, control points or weights do not make a curve.
std::vector<TPoint> SplinePoints(const TEdge& e) {
  const int32_t p = e.Degree;
  const size_t n = e.Control.size();
  if (p < 1 || p > kMaxSplineDegree || n < static_cast<size_t>(p) + 1 ||
      e.Knots.size() != n + static_cast<size_t>(p) + 1 ||
      (!e.Weights.empty() && e.Weights.size() != n))
    return {};
  for (size_t i = 1; i < e.Knots.size(); ++i)
    if (!(e.Knots[i] >= e.Knots[i - 1])) return {};
  for (double w : e.Weights)
    if (!(w > 0)) return {};
  const double t0 = e.Knots[static_cast<size_t>(p)], t1 = e.Knots[n];
  if (!(t1 > t0)) return {};
  const int32_t pieces =
      static_cast<int32_t>(std::min<size_t>(8 * (n - static_cast<size_t>(p)), kMaxSplinePieces));
  std::vector<TPoint> points;
  points.reserve(static_cast<size_t>(pieces) + 1);
  int32_t span = p;
  for (int32_t k = 0; k <= pieces; ++k) {
    const double t = k == pieces ? t1 : t0 + (t1 - t0) * k / pieces;
    // The span [knot[span], knot[span + 1]) that holds t; the last one
    // holds the end.
    while (span < static_cast<int32_t>(n) - 1 && t >= e.Knots[static_cast<size_t>(span) + 1])
      ++span;
    points.push_back(SplinePoint(e, span, t));
  }
  return points;
}

class TDxfReader {
 public:
  TDxfReader(TVecList& list, TDxfReadCounts& counts)
      : list_(list), state_(list.State), counts_(counts) {}

  int32_t Read(std::string_view data) {
    size_t pos = 0;
    auto next_line = [&](std::string_view& line) {
      if (pos >= data.size()) return false;
      size_t end = data.find('\n', pos);
      if (end == std::string_view::npos) end = data.size();
      line = data.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = end + 1;
      return true;
    };
    std::string_view code_line, value;
    while (!end_of_file_ && next_line(code_line)) {
      int32_t code;
      if (!ParseInt32(DxfFirstToken(code_line), code)) return -1;
      if (!next_line(value)) return -1;
      Group(code, value);
    }
    return 1;
  }

 private:
  int32_t LayerOf(std::string_view raw) {
    // Most names are plain ASCII and need no decoding.
    bool plain = true;
    for (char c : raw) plain = plain && static_cast<unsigned char>(c) < 0x80 && c != '\\';
    const std::string decoded = plain ? std::string() : texts_.Decode(raw);
    const std::string_view name = plain ? raw : std::string_view(decoded);
    int32_t found = 0;
    for (size_t i = 0; i < state_.Layers.size(); ++i)
      if (SameNameIgnoringCase(state_.Layers[i].ImportName, name)) found = static_cast<int32_t>(i);
    return found;
  }

  static bool Number(std::string_view value, double& out) {
    const std::string_view token = DxfFirstToken(value);
    if (ParseDecimal(token, out)) return true;
    if (!BeyondDouble(token)) return false;
    // Out of every group's range (InRange).
    out = std::numeric_limits<double>::infinity();
    return true;
  }

  int32_t StepDegrees() const { return std::clamp(state_.Digitizer.ArcStepDegrees, 1, 15); }

  void ResetOutline() {
    vertices_.clear();
    edges_.clear();
    collecting_ = false;
    polyline_path_ = false;
    outline_layer_ = 0;
    pending_.reset();
  }

  void StartOutline(bool collecting) {
    entity_ = TEntity::Outline;
    ResetOutline();
    polyline_path_ = true;
    collecting_ = collecting;
  }

  void StartEntity() {
    invalid_ = false;
    other_space_ = false;
    ocs_ = TOcs();
    elevation_ = 0;
    polyline_flags_ = 0;
    hatch_ = false;
  }

  void HeaderGroup(int32_t code, std::string_view value) {
    if (code == 9) {
      variable_ = Upper(DxfFirstToken(value));
    } else if (code == 1 && variable_ == "$ACADVER") {
      texts_.SetVersion(value);
    } else if (code == 3 && variable_ == "$DWGCODEPAGE") {
      texts_.SetCodePage(value);
    }
  }

  void Group(int32_t code, std::string_view value) {
    if (code == 0) {
      const std::string type = Upper(DxfFirstToken(value));
      if (type == "VERTEX" && section_ == TSection::Entities) {
        if (entity_ != TEntity::Outline) {
          Complete();
          StartEntity();
          StartOutline(false);
        }
        collecting_ = true;
        return;
      }
      Complete();
      if (type == "EOF") {
        end_of_file_ = true;
        return;
      }
      if (type == "SECTION") {
        section_ = TSection::Head;
        return;
      }
      if (type == "ENDSEC") {
        section_ = TSection::None;
        return;
      }
      if (section_ != TSection::Entities) return;
      StartEntity();
      Begin(type);
      return;
    }
    if (code == 2 && section_ == TSection::Head) {
      const std::string name = Upper(DxfFirstToken(value));
      section_ = name == "HEADER"     ? TSection::Header
                 : name == "TABLES"   ? TSection::Tables
                 : name == "ENTITIES" ? TSection::Entities
                                      : TSection::Other;
      return;
    }
    if (section_ == TSection::Header) {
      HeaderGroup(code, value);
      return;
    }
    if (section_ != TSection::Entities) return;
    switch (entity_) {
      case TEntity::Line:
      case TEntity::Arc:
      case TEntity::Circle:
      case TEntity::Solid:
      case TEntity::Outline:
      case TEntity::Text:
        break;
      default:
        return;
    }
    // A number is read once; a value that is none leaves its field as it
    // is, and one beyond a double makes its entity invalid.
    TGroupValue g{code, value, TypeOf(code)};
    g.IsNumber = g.Type != TGroupType::Text && Number(value, g.Number);
    if (CommonGroup(g)) return;
    switch (entity_) {
      case TEntity::Line:
      case TEntity::Arc:
      case TEntity::Circle:
        ElementGroup(g);
        break;
      case TEntity::Solid:
        SolidGroup(g);
        break;
      case TEntity::Outline:
        OutlineGroup(g);
        break;
      case TEntity::Text:
        TextGroup(g);
        break;
      default:
        break;
    }
  }

  // The groups every entity shares: the range check of its numbers, the
  // space and layout it belongs to and its extrusion direction. True when
  // the group needs nothing more.
  bool CommonGroup(const TGroupValue& g) {
    const int32_t code = g.Code;
    if (g.Type == TGroupType::Text) {
      if (code == 410 && !SameNameIgnoringCase(DxfFirstToken(g.Value), "Model"))
        other_space_ = true;
      return false;
    }
    if (!g.IsNumber) return false;
    const double n = g.Number;
    if (!InRange(g.Type, n)) {
      invalid_ = true;
      return true;
    }
    if (code == 67) {
      if (n != 0) other_space_ = true;
      return true;
    }
    if (code >= 210 && code <= 230 && code % 10 == 0) {
      ocs_.SetDirection((code - 210) / 10, n);
      return true;
    }
    return false;
  }

  void Begin(const std::string& type) {
    entity_ = TEntity::Other;
    if (type == "LINE" || type == "ARC") {
      entity_ = type == "LINE" ? TEntity::Line : TEntity::Arc;
      element_ = TVec::CreateLine(0, 0, 0, 0, 0, 1);
      if (entity_ == TEntity::Arc) element_->Kind = kVecReversedArc;
      start_angle_ = end_angle_ = 0;
    } else if (type == "CIRCLE") {
      entity_ = TEntity::Circle;
      element_ = TVec::CreateCircle(0, 0, 0, 0, 1);
    } else if (type == "POLYLINE" || type == "LWPOLYLINE") {
      StartOutline(type == "LWPOLYLINE");
    } else if (type == "HATCH") {
      entity_ = TEntity::Outline;
      ResetOutline();
      hatch_ = true;
    } else if (type == "SOLID") {
      entity_ = TEntity::Solid;
      std::fill(std::begin(corners_), std::end(corners_), TCorner{});
    } else if (type == "TEXT") {
      entity_ = TEntity::Text;
      text_ = std::make_unique<TText>();
      text_->X = text_->Y = 0;
      text_->WidthFactor = 1.0;
      text_->Layer = 0;
    } else if (type == "DIMENSION") {
      entity_ = TEntity::Dimension;
    }
  }

  void ElementGroup(const TGroupValue& g) {
    TVec& v = *element_;
    const int32_t code = g.Code;
    if (code == 8) {
      v.Layer = static_cast<uint8_t>(LayerOf(g.Value));
      return;
    }
    if (!g.IsNumber) return;
    const double n = g.Number;
    const bool line = entity_ == TEntity::Line;
    switch (code) {
      case 10:
        (line ? v.X1 : v.NX) = n;
        break;
      case 20:
        (line ? v.Y1 : v.NY) = n;
        break;
      case 30:
        elevation_ = n;
        break;
      case 11:
        if (line) v.X2 = n;
        break;
      case 21:
        if (line) v.Y2 = n;
        break;
      case 40:
        if (!line) v.D = n;
        break;
      case 50:
        if (entity_ == TEntity::Arc) start_angle_ = n;
        break;
      case 51:
        if (entity_ == TEntity::Arc) end_angle_ = n;
        break;
      default:
        break;
    }
  }

  void SolidGroup(const TGroupValue& g) {
    if (!g.IsNumber) return;
    const int32_t code = g.Code;
    const double n = g.Number;
    // Held as corner 1, corner 2, the fourth corner, the third corner.
    switch (code) {
      case 10:
        corners_[0].X = n;
        break;
      case 20:
        corners_[0].Y = n;
        break;
      case 30:
        corners_[0].Z = n;
        break;
      case 11:
        corners_[1].X = n;
        break;
      case 21:
        corners_[1].Y = n;
        break;
      case 31:
        corners_[1].Z = n;
        break;
      case 12:
        corners_[3].X = n;
        break;
      case 22:
        corners_[3].Y = n;
        corners_[2] = corners_[3];
        break;
      case 32:
        corners_[3].Z = n;
        corners_[2].Z = n;
        break;
      case 13:
        corners_[2].X = n;
        break;
      case 23:
        corners_[2].Y = n;
        break;
      case 33:
        corners_[2].Z = n;
        break;
      default:
        break;
    }
  }

  void OutlineGroup(const TGroupValue& g) {
    const int32_t code = g.Code;
    if (code == 8) {
      outline_layer_ = LayerOf(g.Value);
      return;
    }
    if (!g.IsNumber) return;
    const double n = g.Number;
    if (hatch_) {
      HatchGroup(code, n);
      return;
    }
    if (code == 70 && !collecting_) {
      polyline_flags_ = WholeNumber(n);
      return;
    }
    if (code == 38 || (code == 30 && !collecting_)) {
      elevation_ = n;
      return;
    }
    if (!collecting_) return;
    if (code == 10) {
      vertices_.push_back({n, 0, 0});
      return;
    }
    if (vertices_.empty()) return;
    if (code == 20) vertices_.back().Y = n;
    if (code == 42) vertices_.back().Bulge = n;
  }

  void HatchGroup(int32_t code, double n) {
    if (code == 92) {
      if (!vertices_.empty() || !edges_.empty()) CompletePath();
      polyline_path_ = (static_cast<int64_t>(n) & 2) != 0;
      collecting_ = true;
      return;
    }
    if (code == 98) {
      collecting_ = false;
      return;
    }
    if (!collecting_) {
      if (code == 30) elevation_ = n;
      return;
    }
    if (polyline_path_) {
      if (code == 10) {
        vertices_.push_back({n, 0, 0});
      } else if (!vertices_.empty() && code == 20) {
        vertices_.back().Y = n;
      } else if (!vertices_.empty() && code == 42) {
        vertices_.back().Bulge = n;
      }
      return;
    }
    if (code == 72) {
      edges_.emplace_back();
      edges_.back().Type = WholeNumber(n);
      return;
    }
    if (edges_.empty()) return;
    TEdge& e = edges_.back();
    if (e.Type == 4) {
      SplineGroup(e, code, n);
      return;
    }
    switch (code) {
      case 10:
        e.X = n;
        break;
      case 20:
        e.Y = n;
        break;
      case 11:
        e.X2 = n;
        break;
      case 21:
        e.Y2 = n;
        break;
      case 40:
        (e.Type == 3 ? e.Ratio : e.Radius) = n;
        break;
      case 50:
        e.StartAngle = n;
        break;
      case 51:
        e.EndAngle = n;
        break;
      case 73:
        e.CounterClockwise = WholeNumber(n);
        break;
      default:
        break;
    }
  }

  static void SplineGroup(TEdge& e, int32_t code, double n) {
    switch (code) {
      case 94:
        e.Degree = WholeNumber(n);
        break;
      case 40:
        e.Knots.push_back(n);
        break;
      case 10:
        e.Control.push_back({n, 0});
        break;
      case 20:
        if (!e.Control.empty()) e.Control.back().Y = n;
        break;
      case 42:
        e.Weights.push_back(n);
        break;
      case 11:
        e.Fit.push_back({n, 0});
        break;
      case 21:
        if (!e.Fit.empty()) e.Fit.back().Y = n;
        break;
      default:
        break;
    }
  }

  void TextGroup(const TGroupValue& g) {
    TText& t = *text_;
    const int32_t code = g.Code;
    if (code == 1) {
      t.Text = texts_.Decode(g.Value, kMaxTextChars);
      return;
    }
    if (code == 8) {
      t.Layer = static_cast<uint8_t>(LayerOf(g.Value));
      return;
    }
    if (!g.IsNumber) return;
    const double n = g.Number;
    switch (code) {
      case 10:
        t.X = n;
        break;
      case 20:
        t.Y = n;
        break;
      case 30:
        elevation_ = n;
        break;
      case 40:
        t.Height = n * 10;
        t.PixelHeight =
            static_cast<uint16_t>(std::clamp<int64_t>(RoundHalfEven64(n * 100), 0, 65535));
        break;
      case 41:
        t.WidthFactor = n;
        break;
      case 50:
        t.Angle = n;
        break;
      default:
        break;
    }
  }

  // --- Object coordinates to world coordinates ---------------------------

  // The element of the object coordinate system in world coordinates,
  // appended to out: mapped point by point in the world's plane (an arc of
  // a plane seen from below runs the other way), as line pieces of its
  // projection in a tilted plane.
  void AppendInWorld(std::unique_ptr<TVec> v, double z, TVecList& out) {
    if (ocs_.IsIdentity()) {
      out.AddVec(std::move(v));
      return;
    }
    auto map = [&](double& x, double& y) { ocs_.ToWcs(x, y, z, x, y); };
    if (v->Kind == kVecLine) {
      map(v->X1, v->Y1);
      map(v->X2, v->Y2);
      v->SetLineFromEnds();
      out.AddVec(std::move(v));
      return;
    }
    if (ocs_.InPlane()) {
      map(v->NX, v->NY);
      map(v->X1, v->Y1);
      map(v->X2, v->Y2);
      if (v->Kind == kVecCircle) {
        v->X1 = v->X2 = v->NX + v->D;
        v->Y1 = v->Y2 = v->NY;
      } else if (ocs_.Mirrored()) {
        v->Kind = v->Kind == kVecArc ? kVecReversedArc : kVecArc;
      }
      out.AddVec(std::move(v));
      return;
    }
    // A tilted plane: the projection is an ellipse.
    double a0 = 0, sweep = (2 * std::numbers::pi);
    if (v->Kind != kVecCircle) {
      const double s = std::atan2(v->Y1 - v->NY, v->X1 - v->NX);
      const double e = std::atan2(v->Y2 - v->NY, v->X2 - v->NX);
      a0 = s;
      sweep = v->Kind == kVecArc ? e - s : s - e;
      sweep = std::fmod(sweep, (2 * std::numbers::pi));
      if (!std::isfinite(sweep)) sweep = 0;
      if (sweep <= 0) sweep += (2 * std::numbers::pi);
      if (v->Kind == kVecReversedArc) sweep = -sweep;
    }
    std::vector<TPoint> points;
    const int32_t pieces = std::max<int32_t>(
        2, static_cast<int32_t>(
               std::lround(std::fabs(sweep) / (StepDegrees() * std::numbers::pi / 180))));
    for (int32_t k = 0; k <= pieces; ++k) {
      const double a = a0 + sweep * k / pieces;
      points.push_back({v->NX + v->D * std::cos(a), v->NY + v->D * std::sin(a)});
    }
    AppendPieces(points, z, v->Layer, out);
    ++counts_.Approximated;
  }

  // Line pieces through points of the object coordinate system.
  void AppendPieces(const std::vector<TPoint>& points, double z, int32_t layer, TVecList& out) {
    for (size_t k = 1; k < points.size(); ++k) {
      double x1 = points[k - 1].X, y1 = points[k - 1].Y, x2 = points[k].X, y2 = points[k].Y;
      ocs_.ToWcs(x1, y1, z, x1, y1);
      ocs_.ToWcs(x2, y2, z, x2, y2);
      out.AddVec(TVec::CreateLine(layer, x1, y1, x2, y2, 1));
    }
  }

  // --- Completing ---------------------------------------------------------

  // The built edges, without those shorter than 1e-4.
  static void AddEdges(TVecList& edges, TVecList& built) {
    std::vector<TVec*> elements;
    for (int32_t i = 0; i < built.Count(); ++i) elements.push_back(built.GetVec(i));
    built.ReleaseAll();
    for (TVec* v : elements) {
      std::unique_ptr<TVec> owned(v);
      if (owned->Length() < 1e-4) continue;
      owned->UpdateBounds();
      edges.AddVec(std::move(owned));
    }
  }

  // The edges of one outline, joined and taken into the entity's pending
  // edges (the entity adds them to the list when it is complete).
  void FinishEdges(TVecList& edges, int32_t layer, bool polyline) {
    if (edges.Count() < 3) {
      edges.FreeAll();
      return;
    }
    edges.SetLayerAll(layer);
    JoinLayerChains(edges, layer);
    SegmentLayerArcs(edges, layer);
    if (polyline && layer == 0) edges.SetChainAll(0);
    if (!pending_) pending_ = std::make_unique<TVecList>(list_.Engine);
    pending_->MoveAllFrom(edges, false);
  }

  // The edges of a closed polyline through the vertices.
  void PolylineEdges(TVecList& built) {
    const size_t n = vertices_.size();
    for (size_t i = 0; i < n; ++i) {
      const TVertex& a = vertices_[i];
      const TVertex& b = vertices_[(i + 1) % n];
      auto v = TVec::CreateLine(outline_layer_, a.X, a.Y, b.X, b.Y, 1);
      if (std::fabs(a.Bulge) >= 1e-9) ArcFromBulge(*v, a.Bulge);
      AppendInWorld(std::move(v), elevation_, built);
    }
  }

  void EdgePathEdges(TVecList& built) {
    for (const TEdge& e : edges_) {
      switch (e.Type) {
        case 1:
          AppendInWorld(TVec::CreateLine(outline_layer_, e.X, e.Y, e.X2, e.Y2, 1), elevation_,
                        built);
          break;
        case 2: {
          double a0 = e.StartAngle, a1 = e.EndAngle;
          if (e.CounterClockwise == 0) a0 = -a0, a1 = -a1;
          auto v = TVec::CreateCircle(outline_layer_, e.X, e.Y, e.Radius, 1);
          v->Kind = e.CounterClockwise ? kVecArc : kVecReversedArc;
          v->X1 = e.X + e.Radius * std::cos(a0 * std::numbers::pi / 180);
          v->Y1 = e.Y + e.Radius * std::sin(a0 * std::numbers::pi / 180);
          v->X2 = e.X + e.Radius * std::cos(a1 * std::numbers::pi / 180);
          v->Y2 = e.Y + e.Radius * std::sin(a1 * std::numbers::pi / 180);
          AppendInWorld(std::move(v), elevation_, built);
          break;
        }
        case 3:
          AppendPieces(EllipsePoints(e), elevation_, outline_layer_, built);
          ++counts_.Approximated;
          break;
        case 4: {
          std::vector<TPoint> points = SplinePoints(e);
          // A spline given by its fit points only runs through them.
          if (points.empty() && e.Control.empty() && e.Fit.size() >= 2) points = e.Fit;
          if (points.empty()) {
            ++counts_.Skipped;
            break;
          }
          AppendPieces(points, elevation_, outline_layer_, built);
          ++counts_.Approximated;
          break;
        }
        default:
          ++counts_.Skipped;
          break;
      }
    }
  }

  // The points of an elliptic edge in its own direction; the angles of a
  // clockwise edge are stored as their complements.
  std::vector<TPoint> EllipsePoints(const TEdge& e) const {
    const bool ccw = e.CounterClockwise != 0;
    const double ratio = e.Ratio;
    std::vector<TPoint> points;
    if (!(ratio > 0) || !(std::hypot(e.X2, e.Y2) > 0)) return points;
    const double start = ccw ? e.StartAngle : 360 - e.EndAngle;
    const double end = ccw ? e.EndAngle : 360 - e.StartAngle;
    const double t0 = EllipseParam(ratio, start * std::numbers::pi / 180);
    double t1 = EllipseParam(ratio, end * std::numbers::pi / 180);
    if (t1 <= t0) t1 += (2 * std::numbers::pi);
    const int32_t pieces = std::max<int32_t>(
        2, static_cast<int32_t>(std::lround((t1 - t0) * 180 / std::numbers::pi / StepDegrees())));
    for (int32_t k = 0; k <= pieces; ++k)
      points.push_back(EllipsePoint(e, t0 + (t1 - t0) * k / pieces));
    if (!ccw) std::reverse(points.begin(), points.end());
    return points;
  }

  void CompletePath() {
    TVecList built(list_.Engine);
    if (polyline_path_)
      PolylineEdges(built);
    else
      EdgePathEdges(built);
    TVecList edges(list_.Engine);
    AddEdges(edges, built);
    FinishEdges(edges, outline_layer_, polyline_path_);
    vertices_.clear();
    edges_.clear();
  }

  void CompleteSolid() {
    TVecList built(list_.Engine);
    for (int i = 0; i < 4; ++i) {
      const TCorner& a = corners_[i];
      const TCorner& b = corners_[(i + 1) % 4];
      double x1 = a.X, y1 = a.Y, x2 = b.X, y2 = b.Y;
      ocs_.ToWcs(x1, y1, a.Z, x1, y1);
      ocs_.ToWcs(x2, y2, b.Z, x2, y2);
      built.AddVec(TVec::CreateLine(0, x1, y1, x2, y2, 1));
    }
    TVecList edges(list_.Engine);
    AddEdges(edges, built);
    FinishEdges(edges, 0, false);
  }

  void CompleteText() {
    TText& t = *text_;
    if (!ocs_.IsIdentity()) {
      double x0, y0, x1, y1;
      const double a = t.Angle * std::numbers::pi / 180;
      ocs_.ToWcs(t.X, t.Y, elevation_, x0, y0);
      ocs_.ToWcs(t.X + std::cos(a), t.Y + std::sin(a), elevation_, x1, y1);
      t.X = x0, t.Y = y0;
      if (std::hypot(x1 - x0, y1 - y0) > 1e-9) {
        double angle = std::atan2(y1 - y0, x1 - x0) * 180 / std::numbers::pi;
        if (angle < 0) angle += 360;
        t.Angle = angle;
      }
    }
    list_.Texts.AddText(std::move(text_));
  }

  // Adds the entity's elements (or its text) to the list. An entity with a
  // number out of range or without direction is skipped and counted; one
  // of paper space or of another layout is left out.
  void Complete() {
    if (entity_ == TEntity::None || entity_ == TEntity::Other || entity_ == TEntity::Dimension) {
      Reset();
      return;
    }
    if (!ocs_.Prepare()) invalid_ = true;
    // 3D polylines and meshes have their vertices in world coordinates.
    if (entity_ == TEntity::Outline && !hatch_ && (polyline_flags_ & (8 | 16 | 64)) != 0)
      ocs_ = TOcs();
    if (invalid_ || other_space_) {
      if (invalid_) ++counts_.Skipped;
      Reset();
      return;
    }
    switch (entity_) {
      case TEntity::Line: {
        TVec& v = *element_;
        v.SetLineFromEnds();
        v.UpdateBounds();
        list_.AddVec(std::move(element_));
        break;
      }
      case TEntity::Circle: {
        TVec& v = *element_;
        v.X1 = v.X2 = v.NX + v.D;
        v.Y1 = v.Y2 = v.NY;
        AppendElement(std::move(element_));
        break;
      }
      case TEntity::Arc: {
        TVec& v = *element_;
        v.X1 = v.NX + v.D * std::cos(end_angle_ * std::numbers::pi / 180);
        v.Y1 = v.NY + v.D * std::sin(end_angle_ * std::numbers::pi / 180);
        v.X2 = v.NX + v.D * std::cos(start_angle_ * std::numbers::pi / 180);
        v.Y2 = v.NY + v.D * std::sin(start_angle_ * std::numbers::pi / 180);
        AppendElement(std::move(element_));
        break;
      }
      case TEntity::Solid:
        CompleteSolid();
        break;
      case TEntity::Outline:
        if (!vertices_.empty() || !edges_.empty()) CompletePath();
        break;
      case TEntity::Text:
        CompleteText();
        break;
      default:
        break;
    }
    if (pending_) list_.MoveAllFrom(*pending_, false);
    Reset();
  }

  void AppendElement(std::unique_ptr<TVec> v) {
    TVecList built(list_.Engine);
    AppendInWorld(std::move(v), elevation_, built);
    for (int32_t i = 0; i < built.Count(); ++i) built.GetVec(i)->UpdateBounds();
    list_.MoveAllFrom(built, false);
  }

  void Reset() {
    ResetOutline();
    element_.reset();
    text_.reset();
    entity_ = TEntity::None;
  }

  TVecList& list_;
  TVectorState& state_;
  TDxfReadCounts& counts_;
  TDxfTextDecoder texts_;
  std::string variable_;  // the header variable being read
  bool end_of_file_ = false;
  TSection section_ = TSection::None;
  TEntity entity_ = TEntity::None;
  // The entity being read.
  bool invalid_ = false;
  bool other_space_ = false;
  TOcs ocs_;
  double elevation_ = 0;
  int32_t polyline_flags_ = 0;
  bool hatch_ = false;
  std::unique_ptr<TVec> element_;
  std::unique_ptr<TText> text_;
  double start_angle_ = 0, end_angle_ = 0;
  TCorner corners_[4];
  // Outlines: the vertices of a polyline or polyline path, the edges of an
  // edge path, and the edges of the entity's finished paths.
  std::vector<TVertex> vertices_;
  std::vector<TEdge> edges_;
  std::unique_ptr<TVecList> pending_;
  bool collecting_ = false;
  bool polyline_path_ = false;
  int32_t outline_layer_ = 0;
};

}  // namespace

std::string_view DxfFirstToken(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  size_t j = i;
  while (j < line.size() && !IsBlank(line[j])) ++j;
  return line.substr(i, j - i);
}

int32_t ImportDxfData(TVecList& list, std::string_view data, TDxfReadCounts* counts) {
  TDxfReadCounts own;
  const int32_t result = TDxfReader(list, counts ? *counts : own).Read(data);
  for (int32_t layer : {kLayerRoomOutline, kLayerFloorOutline}) JoinLayerChains(list, layer);
  for (int32_t layer : {kLayerRoomOutline, kLayerFloorOutline}) SegmentLayerArcs(list, layer);
  return result;
}

int32_t ImportDxf(TVecList& list, const std::string& file_name, TDxfReadCounts* counts) {
  std::string data;
  if (file_name.empty() || !ReadWholeFile(file_name, data)) return -1;
  return ImportDxfData(list, data, counts);
}

void JoinLayerChains(TVecList& list, int32_t layer) {
  PackList(list);
  std::vector<TVec*> free_elements;
  TVecList kept(list.Engine);
  {
    // Takes the layer's unchained elements out, keeping the others' order.
    std::vector<TVec*> others;
    for (int32_t i = 0; i < list.Count(); ++i) {
      TVec* v = list.GetVec(i);
      (v->Layer == layer && v->Chain == 0 ? free_elements : others).push_back(v);
    }
    if (free_elements.empty()) return;
    list.ReleaseAll();
    for (TVec* v : others) list.BorrowVec(v);
  }
  std::vector<bool> taken(free_elements.size(), false);
  size_t first = 0;
  while (first < free_elements.size()) {
    const int32_t chain = NewChainNumber(list.State) + kJoinedChainBase;
    TVec* head = free_elements[first];
    taken[first] = true;
    head->Chain = chain;
    list.BorrowVec(head);
    double ex = head->X2, ey = head->Y2;
    for (size_t k = first + 1; k < free_elements.size(); ++k) {
      if (taken[k]) continue;
      TVec* v = free_elements[k];
      if (std::hypot(v->X1 - ex, v->Y1 - ey) <= 1e-4) {
      } else if (std::hypot(v->X2 - ex, v->Y2 - ey) <= 1e-4) {
        ReverseElement(*v);
      } else {
        continue;
      }
      taken[k] = true;
      v->Chain = chain;
      list.BorrowVec(v);
      ex = v->X2, ey = v->Y2;
    }
    while (first < free_elements.size() && taken[first]) ++first;
  }
}

void SegmentLayerArcs(TVecList& list, int32_t layer) {
  const double step =
      std::clamp(list.State.Digitizer.ArcStepDegrees, 1, 15) * std::numbers::pi / 180;
  PackList(list);
  std::vector<TVec*> result;
  bool any = false;
  result.reserve(static_cast<size_t>(list.Count()));
  std::vector<std::unique_ptr<TVec>> replaced;
  for (int32_t i = 0; i < list.Count(); ++i) {
    TVec* v = list.GetVec(i);
    if (v->Layer != layer || !(v->Kind == kVecArc || v->Kind == kVecReversedArc)) {
      result.push_back(v);
      continue;
    }
    any = true;
    const double lo = v->EndAngle(1), hi = v->EndAngle(0);
    double sweep = std::fmod(hi - lo, (2 * std::numbers::pi));
    if (!std::isfinite(sweep)) sweep = 0;
    if (sweep < 0) sweep += (2 * std::numbers::pi);
    const int32_t n = std::max<int32_t>(2, static_cast<int32_t>(std::lround(sweep / step)));
    const bool reversed = v->Kind == kVecReversedArc;
    std::vector<TCorner> points(static_cast<size_t>(n) + 1);
    for (int32_t k = 0; k <= n; ++k) {
      const double a = reversed ? hi - sweep * k / n : lo + sweep * k / n;
      points[static_cast<size_t>(k)] = {v->NX + v->D * std::cos(a), v->NY + v->D * std::sin(a)};
    }
    points.front() = {v->X1, v->Y1};
    points.back() = {v->X2, v->Y2};
    for (int32_t k = 0; k < n; ++k) {
      const TCorner& p = points[static_cast<size_t>(k)];
      const TCorner& q = points[static_cast<size_t>(k) + 1];
      auto segment = TVec::CreateLine(layer, p.X, p.Y, q.X, q.Y, v->Width);
      segment->Chain = v->Chain;
      segment->Color = v->Color;
      segment->Text = v->Text;
      result.push_back(segment.get());
      replaced.push_back(std::move(segment));
    }
    v->Deleted = 1;
  }
  if (!any) return;
  std::vector<TVec*> arcs;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.GetVec(i)->Deleted) arcs.push_back(list.GetVec(i));
  list.ReleaseAll();
  for (TVec* v : arcs) delete v;
  for (auto& s : replaced) s.release();
  for (TVec* v : result) list.BorrowVec(v);
}

void ArcFromBulge(TVec& v, double b) {
  if (std::fabs(b) < 1e-9) return;
  const double dx = v.X2 - v.X1, dy = v.Y2 - v.Y1;
  const double chord = std::hypot(dx, dy);
  if (chord < 1e-12) return;
  double cx, cy, r;
  if (std::fabs(std::fabs(b) - 1) <= 1e-9) {
    cx = (v.X1 + v.X2) / 2, cy = (v.Y1 + v.Y2) / 2, r = chord / 2;
  } else {
    const double theta = 4 * std::atan(b);
    const double g = 2 - 2 * std::cos(theta);
    if (std::fabs(g) < 1e-9) return;
    r = chord / std::sqrt(std::fabs(g));
    const double h2 = r * r - chord * chord / 4;
    if (!(h2 > 0)) return;
    const double h = std::sqrt(h2);
    const double mx = (v.X1 + v.X2) / 2, my = (v.Y1 + v.Y2) / 2;
    const double px = -dy / chord, py = dx / chord;
    const bool want_positive = std::fabs(b) > 1 ? b > 0 : b < 0;
    cx = mx + h * px, cy = my + h * py;
    const double s = dy * (cx - v.X1) - dx * (cy - v.Y1);
    if ((s > 0) != want_positive) cx = mx - h * px, cy = my - h * py;
  }
  v.Kind = b > 0 ? kVecArc : kVecReversedArc;
  v.NX = cx, v.NY = cy, v.D = r;
  v.UpdateBounds();
}
