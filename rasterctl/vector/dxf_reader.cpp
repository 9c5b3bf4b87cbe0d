// Reading of ASCII DXF files: the ENTITIES section into a vector list, in
// the file's world coordinates; room outlines (layers 4 and 5) joined into
// chains with their arcs cut into segments.
#include "rasterctl/vector/dxf_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/win/safe_file.h"
#include "rasterctl/core/geometry.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

constexpr int32_t kJoinedChainBase = 2000000;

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

// An outline item: a polyline vertex or a hatch boundary edge.
struct THatch {
  double X = 0, Y = 0, X2 = 0, Y2 = 0, Radius = 0, StartAngle = 0, EndAngle = 0, Bulge = 0;
  int32_t EdgeType = 0;
  int32_t CounterClockwise = 0;
};

enum class TSection { None, Head, Header, Tables, Entities, Other };
enum class TEntity { None, Line, Arc, Circle, Solid, Outline, Text, Dimension, Other };

struct TCorner {
  double X = 0, Y = 0;
};

class TDxfReader {
 public:
  explicit TDxfReader(TVecList& list) : list_(list), state_(list.State) {}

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
    while (next_line(code_line)) {
      int32_t code;
      if (!ParseInt32(DxfFirstToken(code_line), code)) return -1;
      if (!next_line(value)) return -1;
      Group(code, value);
    }
    return 1;
  }

 private:
  int32_t LayerOf(std::string_view name) const {
    int32_t found = 0;
    for (size_t i = 0; i < state_.Layers.size(); ++i)
      if (SameNameIgnoringCase(state_.Layers[i].ImportName, name)) found = static_cast<int32_t>(i);
    return found;
  }

  static bool Number(std::string_view value, double& out) {
    return ParseDecimal(DxfFirstToken(value), out);
  }

  void ResetOutline() {
    items_.clear();
    collecting_ = false;
    polyline_path_ = false;
    last_edge_type_ = 0;
    outline_layer_ = 0;
  }

  void StartOutline(bool collecting) {
    entity_ = TEntity::Outline;
    ResetOutline();
    polyline_path_ = true;
    collecting_ = collecting;
  }

  void Group(int32_t code, std::string_view value) {
    if (code == 0) {
      const std::string type = Upper(DxfFirstToken(value));
      if (type == "VERTEX" && section_ == TSection::Entities) {
        if (entity_ != TEntity::Outline) {
          Complete();
          StartOutline(false);
        }
        collecting_ = true;
        return;
      }
      Complete();
      if (type == "SECTION") {
        section_ = TSection::Head;
        return;
      }
      if (type == "ENDSEC") {
        section_ = TSection::None;
        return;
      }
      if (section_ != TSection::Entities) return;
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
    if (section_ != TSection::Entities) return;
    switch (entity_) {
      case TEntity::Line:
      case TEntity::Arc:
      case TEntity::Circle:
        ElementGroup(code, value);
        break;
      case TEntity::Solid:
        SolidGroup(code, value);
        break;
      case TEntity::Outline:
        OutlineGroup(code, value);
        break;
      case TEntity::Text:
        TextGroup(code, value);
        break;
      default:
        break;
    }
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

  void ElementGroup(int32_t code, std::string_view value) {
    TVec& v = *element_;
    double n = 0;
    if (code == 8) {
      v.Layer = static_cast<uint8_t>(LayerOf(value));
      return;
    }
    if (!Number(value, n)) return;
    const bool line = entity_ == TEntity::Line;
    switch (code) {
      case 10:
        (line ? v.X1 : v.NX) = n;
        break;
      case 20:
        (line ? v.Y1 : v.NY) = n;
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

  void SolidGroup(int32_t code, std::string_view value) {
    double n = 0;
    if (!Number(value, n)) return;
    // Held as corner 1, corner 2, the fourth corner, the third corner.
    switch (code) {
      case 10:
        corners_[0].X = n;
        break;
      case 20:
        corners_[0].Y = n;
        break;
      case 11:
        corners_[1].X = n;
        break;
      case 21:
        corners_[1].Y = n;
        break;
      case 12:
        corners_[3].X = n;
        break;
      case 22:
        corners_[3].Y = n;
        corners_[2] = corners_[3];
        break;
      case 13:
        corners_[2].X = n;
        break;
      case 23:
        corners_[2].Y = n;
        break;
      default:
        break;
    }
  }

  void OutlineGroup(int32_t code, std::string_view value) {
    if (code == 8) {
      outline_layer_ = LayerOf(value);
      return;
    }
    double n = 0;
    if (!Number(value, n)) return;
    if (code == 92) {
      if (!items_.empty()) CompleteOutline(false);
      polyline_path_ = (static_cast<int64_t>(n) & 2) != 0;
      collecting_ = true;
      return;
    }
    if (code == 98) {
      collecting_ = false;
      return;
    }
    if (!collecting_) return;
    if (code == 72) {
      last_edge_type_ = static_cast<int32_t>(n);
      return;
    }
    if (code == 10) {
      THatch item;
      item.X = n;
      item.EdgeType = last_edge_type_;
      items_.push_back(item);
      return;
    }
    if (items_.empty()) return;
    THatch& item = items_.back();
    switch (code) {
      case 20:
        item.Y = n;
        break;
      case 11:
        item.X2 = n;
        break;
      case 21:
        item.Y2 = n;
        break;
      case 40:
        item.Radius = n;
        break;
      case 42:
        item.Bulge = n;
        break;
      case 50:
        item.StartAngle = n;
        break;
      case 51:
        item.EndAngle = n;
        break;
      case 73:
        item.CounterClockwise = static_cast<int32_t>(n);
        break;
      default:
        break;
    }
  }

  void TextGroup(int32_t code, std::string_view value) {
    TText& t = *text_;
    if (code == 1) {
      t.Text = std::string(value.substr(0, 255));
      return;
    }
    if (code == 8) {
      t.Layer = static_cast<uint8_t>(LayerOf(value));
      return;
    }
    double n = 0;
    if (!Number(value, n)) return;
    switch (code) {
      case 10:
        t.X = n;
        break;
      case 20:
        t.Y = n;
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

  void AddEdge(TVecList& edges, std::unique_ptr<TVec> v) {
    if (v->Length() < 1e-4) return;
    v->UpdateBounds();
    edges.AddVec(std::move(v));
  }

  std::unique_ptr<TVec> LineEdge(double x1, double y1, double x2, double y2, int32_t layer) {
    auto v = TVec::CreateLine(layer, x1, y1, x2, y2, 1);
    return v;
  }

  void FinishEdges(TVecList& edges, int32_t layer, bool polyline) {
    if (edges.Count() < 3) {
      edges.FreeAll();
      return;
    }
    edges.SetLayerAll(layer);
    JoinLayerChains(edges, layer);
    SegmentLayerArcs(edges, layer);
    if (polyline && layer == 0) edges.SetChainAll(0);
    list_.MoveAllFrom(edges, false);
  }

  void CompleteOutline(bool reset) {
    TVecList edges(list_.Engine);
    const size_t n = items_.size();
    if (polyline_path_) {
      for (size_t i = 0; i < n; ++i) {
        const THatch& a = items_[i];
        const THatch& b = items_[(i + 1) % n];
        auto v = LineEdge(a.X, a.Y, b.X, b.Y, outline_layer_);
        if (std::fabs(a.Bulge) >= 1e-9) ArcFromBulge(*v, a.Bulge);
        AddEdge(edges, std::move(v));
      }
    } else {
      for (const THatch& item : items_) {
        if (item.EdgeType == 2) {
          double a0 = item.StartAngle, a1 = item.EndAngle;
          if (item.CounterClockwise == 0) a0 = -a0, a1 = -a1;
          auto v = TVec::CreateCircle(outline_layer_, item.X, item.Y, item.Radius, 1);
          v->Kind = item.CounterClockwise ? kVecArc : kVecReversedArc;
          v->X1 = item.X + item.Radius * std::cos(a0 * std::numbers::pi / 180);
          v->Y1 = item.Y + item.Radius * std::sin(a0 * std::numbers::pi / 180);
          v->X2 = item.X + item.Radius * std::cos(a1 * std::numbers::pi / 180);
          v->Y2 = item.Y + item.Radius * std::sin(a1 * std::numbers::pi / 180);
          AddEdge(edges, std::move(v));
        } else {
          AddEdge(edges, LineEdge(item.X, item.Y, item.X2, item.Y2, outline_layer_));
        }
      }
    }
    FinishEdges(edges, outline_layer_, polyline_path_);
    items_.clear();
    if (reset) ResetOutline();
  }

  void CompleteSolid() {
    TVecList edges(list_.Engine);
    for (int i = 0; i < 4; ++i) {
      const TCorner& a = corners_[i];
      const TCorner& b = corners_[(i + 1) % 4];
      AddEdge(edges, LineEdge(a.X, a.Y, b.X, b.Y, 0));
    }
    FinishEdges(edges, 0, false);
  }

  void Complete() {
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
        v.UpdateBounds();
        list_.AddVec(std::move(element_));
        break;
      }
      case TEntity::Arc: {
        TVec& v = *element_;
        v.X1 = v.NX + v.D * std::cos(end_angle_ * std::numbers::pi / 180);
        v.Y1 = v.NY + v.D * std::sin(end_angle_ * std::numbers::pi / 180);
        v.X2 = v.NX + v.D * std::cos(start_angle_ * std::numbers::pi / 180);
        v.Y2 = v.NY + v.D * std::sin(start_angle_ * std::numbers::pi / 180);
        v.UpdateBounds();
        list_.AddVec(std::move(element_));
        break;
      }
      case TEntity::Solid:
        CompleteSolid();
        break;
      case TEntity::Outline:
        if (!items_.empty()) CompleteOutline(true);
        ResetOutline();
        break;
      case TEntity::Text:
        list_.Texts.AddText(std::move(text_));
        break;
      default:
        break;
    }
    element_.reset();
    text_.reset();
    entity_ = TEntity::None;
  }

  TVecList& list_;
  TVectorState& state_;
  TSection section_ = TSection::None;
  TEntity entity_ = TEntity::None;
  std::unique_ptr<TVec> element_;
  std::unique_ptr<TText> text_;
  double start_angle_ = 0, end_angle_ = 0;
  TCorner corners_[4];
  std::vector<THatch> items_;
  bool collecting_ = false;
  bool polyline_path_ = false;
  int32_t last_edge_type_ = 0;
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

int32_t ImportDxfData(TVecList& list, std::string_view data) {
  const int32_t result = TDxfReader(list).Read(data);
  for (int32_t layer : {kLayerRoomOutline, kLayerFloorOutline}) JoinLayerChains(list, layer);
  for (int32_t layer : {kLayerRoomOutline, kLayerFloorOutline}) SegmentLayerArcs(list, layer);
  return result;
}

int32_t ImportDxf(TVecList& list, const std::string& file_name) {
  std::string data;
  if (file_name.empty() || !ReadWholeFile(file_name, data)) return -1;
  return ImportDxfData(list, data);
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
