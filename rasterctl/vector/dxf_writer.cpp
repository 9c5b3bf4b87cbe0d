// The DXF export of a vector list: the record writers of TDxfOut and
// TVecList::ExportDxf, which chooses the form (plain R12, R12 with
// dimensions, R14 with hatches) and writes header, tables, blocks and
// entities in world coordinates.
#include "rasterctl/vector/dxf_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <unordered_set>
#include <vector>

#include "platform/win/safe_file.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/geometry.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/dxf_text.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

constexpr size_t kFlushSize = size_t{1} << 20;

}  // namespace

TDxfOut::TDxfOut(CSafeFileWriter& file, int decimals, bool r14)
    : file_(file), decimals_(std::clamp(decimals, 0, 13)), r14_(r14) {
  buffer_.reserve(kFlushSize + 4096);
}

TDxfOut::~TDxfOut() = default;

bool TDxfOut::Flush() {
  if (good_ && !buffer_.empty() && !file_.Write(buffer_)) good_ = false;
  buffer_.clear();
  return good_;
}

void TDxfOut::CodeLine(int code) {
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, code);
  const size_t n = ec == std::errc() ? static_cast<size_t>(end - digits) : 0;
  if (n < 3) buffer_.append(3 - n, ' ');
  buffer_.append(digits, n);
  buffer_ += "\r\n";
}

void TDxfOut::ValueLine(std::string_view value) {
  buffer_ += value;
  buffer_ += "\r\n";
  if (buffer_.size() >= kFlushSize) Flush();
}

void TDxfOut::Group(int code, std::string_view value) {
  CodeLine(code);
  ValueLine(value);
}

void TDxfOut::Number(int code, double value) {
  Group(code, FormatFixed(value, decimals_, '.'));
}

void TDxfOut::Shortest(int code, double value) {
  Group(code, FormatGeneral(value, '.'));
}

void TDxfOut::Integer(int code, int64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  Group(code, std::string_view(digits, ec == std::errc() ? static_cast<size_t>(end - digits) : 0));
}

std::string TDxfOut::Hex(uint32_t handle) {
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, handle, 16);
  std::string out(digits, ec == std::errc() ? static_cast<size_t>(end - digits) : 0);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void TDxfOut::EntityHandle() {
  if (r14_) Group(5, Hex(HandleCounter++));
}

void TDxfOut::Marker(std::string_view name) {
  if (r14_) Group(100, name);
}

void TDxfOut::SectionBegin(std::string_view name) {
  Group(0, "SECTION");
  Group(2, name);
}

void TDxfOut::SectionEnd() {
  Group(0, "ENDSEC");
}

void TDxfOut::TableBegin(std::string_view name, int count) {
  Group(0, "TABLE");
  Group(2, name);
  if (r14_) {
    if (name == "VPORT") Group(5, "8");
    if (name == "LAYER") Group(5, "2");
    Group(100, "AcDbSymbolTable");
  }
  Integer(70, count);
}

void TDxfOut::TableEnd() {
  Group(0, "ENDTAB");
}

void TDxfOut::ViewportTable(double cx, double cy, double height) {
  TableBegin("VPORT", 2);
  Group(0, "VPORT");
  if (r14_) {
    Group(5, "200006");
    Group(100, "AcDbSymbolTableRecord");
    Group(100, "AcDbViewportTableRecord");
  }
  Group(2, "*ACTIVE");
  Group(70, "     0");
  Group(10, "0.0");
  Group(20, "0.0");
  Group(11, "1.0");
  Group(21, "1.0");
  Number(12, cx);
  Number(22, cy);
  static const char* const kRest[][2] = {
      {"13", "0.0"}, {"23", "0.0"}, {"14", "1.0"}, {"24", "1.0"}, {"15", "0.0"}, {"25", "0.0"},
      {"16", "0.0"}, {"26", "0.0"}, {"36", "1.0"}, {"17", "0.0"}, {"27", "0.0"}, {"37", "0.0"}};
  for (const auto& g : kRest) Group(std::atoi(g[0]), g[1]);
  Number(40, height);
  static const char* const kTail[][2] = {
      {"41", "1.5"}, {"42", "50.0"}, {"43", "0.0"}, {"44", "0.0"}, {"50", "0.0"},
      {"51", "0.0"}, {"71", "0"},    {"72", "100"}, {"73", "1"},   {"74", "1"},
      {"75", "0"},   {"76", "0"},    {"77", "0"},   {"78", "0"}};
  for (const auto& g : kTail) Group(std::atoi(g[0]), g[1]);
  TableEnd();
}

void TDxfOut::LayerRecord(const tDXF_Layer& layer, bool is_layer_zero) {
  Group(0, "LAYER");
  if (r14_) {
    Group(5, is_layer_zero ? std::string("E") : Hex(HandleCounter++));
    Group(100, "AcDbSymbolTableRecord");
    Group(100, "AcDbLayerTableRecord");
  }
  Group(2, layer.Name);
  Group(70, "64");
  Group(62, layer.Color);
  Group(6, layer.LineType);
}

void TDxfOut::LineTypeTable() {
  TableBegin("LTYPE", 1);
  Group(0, "LTYPE");
  Group(2, "CONTINUOUS");
  Group(70, "64");
  Group(3, "Solid line");
  Group(72, "65");
  Group(73, "0");
  Group(40, "0.0");
  TableEnd();
}

void TDxfOut::StyleTable() {
  TableBegin("STYLE", 1);
  Group(0, "STYLE");
  Group(2, "STANDARD");
  Group(70, "     0");
  Group(40, "0.0");
  Group(41, "1.0");
  Group(50, "0.0");
  Group(71, "     0");
  Group(42, "1.0");
  Group(3, "ARIAL.FFT");
  TableEnd();
}

void TDxfOut::Template(const std::string& folder, const std::string& name) {
  std::ifstream in(folder + "/" + name + ".txt", std::ios::binary);
  if (!in) return;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ValueLine(line);
  }
}

void TDxfOut::EntityHead(std::string_view type, std::string_view layer) {
  Group(0, type);
  EntityHandle();
  Marker("AcDbEntity");
  Group(8, layer);
}

void TDxfOut::Line(const tDXF_Line& v) {
  EntityHead("LINE", v.Layer);
  Marker("AcDbLine");
  Number(10, v.X1);
  Number(20, v.Y1);
  Number(11, v.X2);
  Number(21, v.Y2);
}

void TDxfOut::Arc(const tDXF_Arc& a) {
  EntityHead("ARC", a.Layer);
  Marker("AcDbCircle");
  Number(10, a.X);
  Number(20, a.Y);
  Number(40, a.Radius);
  Marker("AcDbArc");
  Number(50, a.StartAngle);
  Number(51, a.EndAngle);
}

void TDxfOut::Circle(const tDXF_Circle& c) {
  EntityHead("CIRCLE", c.Layer);
  Marker("AcDbCircle");
  Number(10, c.X);
  Number(20, c.Y);
  Number(40, c.Radius);
}

void TDxfOut::Text(const tDXF_Text& t) {
  EntityHead("TEXT", t.Layer);
  Marker("AcDbText");
  Number(40, t.Height);
  Number(41, t.WidthFactor);
  Group(72, t.Justify);
  Number(50, t.Rotation);
  Number(51, t.Oblique);
  Group(1, t.Text);
  Number(10, t.X);
  Number(20, t.Y);
  Number(11, t.AlignX);
  Number(21, t.AlignY);
  Marker("AcDbText");
}

void TDxfOut::Polyline(std::string_view layer, bool closed, std::string_view hatch_handle) {
  Group(0, "POLYLINE");
  EntityHandle();
  if (!hatch_handle.empty()) {
    Group(102, "{ACAD_REACTORS");
    Group(330, hatch_handle);
    Group(102, "}");
  }
  Marker("AcDbEntity");
  Group(8, layer);
  Marker("AcDb2dPolyline");
  Group(66, "1");
  if (closed) Group(70, "1");
}

void TDxfOut::Vertex(const tDXF_Vertex& v) {
  EntityHead("VERTEX", v.Layer);
  Marker("AcDbVertex");
  Marker("AcDb2dVertex");
  Number(10, v.X);
  Number(20, v.Y);
}

void TDxfOut::SeqEnd(std::string_view layer) {
  Group(0, "SEQEND");
  if (r14_) {
    EntityHandle();
    Group(100, "AcDbEntity");
    Group(8, layer);
  }
}

void TDxfOut::EndOfFile() {
  Group(0, "EOF");
}

// --- The export ----------------------------------------------------------------------

namespace {

enum class TDxfForm { Plain, R12Dimensions, R14 };

constexpr int32_t kCodeColours[24] = {11, 51, 91, 131, 171, 211, 23, 63, 103, 143, 183, 223,
                                      15, 55, 95, 135, 175, 215, 27, 67, 107, 147, 187, 227};
constexpr int32_t kCategoryColours[6] = {7, 82, 151, 211, 30, 252};

class TDxfExport {
 public:
  TDxfExport(TVecList& list, TDxfOut& out, const TGeoRef& georef, int32_t off_x, int32_t off_y,
             const TRasterProgress& progress)
      : list_(list),
        out_(out),
        georef_(georef),
        off_x_(off_x),
        off_y_(off_y),
        progress_(progress),
        state_(list.State) {
    double x0, y0, x1, y1;
    georef_.PixelToWorld(0, 0, x0, y0);
    georef_.PixelToWorld(1, 1, x1, y1);
    mirrored_ = (x1 < x0) != (y1 < y0);
  }

  void WorldPoint(double x, double y, double& wx, double& wy) const {
    georef_.PixelToWorld(x + off_x_, y + off_y_, wx, wy);
  }
  double WorldLength(double d) const { return georef_.PixelsToUnits(d); }
  // Names and texts are written in the file's code page (dxf_text.h).
  std::string LayerOf(int32_t layer) const { return DxfEncodeText(LayerName(state_, layer)); }

  void Element(const TVec& v) {
    if (IsDimensionLayer(v)) return;
    const std::string layer = LayerOf(v.Layer);
    if (v.IsLine()) {
      tDXF_Line line{layer};
      WorldPoint(v.X1, v.Y1, line.X1, line.Y1);
      WorldPoint(v.X2, v.Y2, line.X2, line.Y2);
      out_.Line(line);
    } else if (v.IsCircle()) {
      tDXF_Circle c{layer};
      WorldPoint(v.NX, v.NY, c.X, c.Y);
      c.Radius = WorldLength(v.D);
      out_.Circle(c);
    } else {
      tDXF_Arc a{layer};
      WorldPoint(v.NX, v.NY, a.X, a.Y);
      a.Radius = WorldLength(v.D);
      // The covered range runs with rising raster angles from the first
      // to the second end; in world coordinates a mirrored axis turns it,
      // and the DXF arc runs counter-clockwise from its start angle.
      const bool reversed = v.Kind == kVecReversedArc;
      double lx, ly, hx, hy;
      WorldPoint(reversed ? v.X2 : v.X1, reversed ? v.Y2 : v.Y1, lx, ly);
      WorldPoint(reversed ? v.X1 : v.X2, reversed ? v.Y1 : v.Y2, hx, hy);
      const double low = DirectionAngle(lx - a.X, ly - a.Y) * 180 / std::numbers::pi;
      const double high = DirectionAngle(hx - a.X, hy - a.Y) * 180 / std::numbers::pi;
      a.StartAngle = mirrored_ ? high : low;
      a.EndAngle = mirrored_ ? low : high;
      out_.Arc(a);
    }
  }

  void Text(const TText& t) {
    tDXF_Text d;
    d.Layer = LayerOf(t.Layer);
    const double dpi = georef_.RasterDpi();
    d.Height = WorldLength(t.Height * dpi / 25.4);
    d.WidthFactor = t.WidthFactor;
    d.Justify = std::to_string(t.Justify);
    d.Rotation = t.Angle;
    d.Oblique = t.Oblique;
    d.Text = DxfEncodeText(t.Text);
    WorldPoint(t.X, t.Y, d.X, d.Y);
    d.AlignX = d.X, d.AlignY = d.Y;
    out_.Text(d);
  }

  void Vertex(const std::string& layer, double x, double y) {
    tDXF_Vertex v{layer};
    WorldPoint(x, y, v.X, v.Y);
    out_.Vertex(v);
  }

  // The element pass; with count_only nothing is written and the handles
  // it would take are counted. The walk along the successor links of a
  // closed layer-7 line stops at an element already written, at a link
  // out of the list and after as many steps as the list has elements.
  int64_t ElementPass(bool skip_chains, bool count_only) {
    const bool closed_polylines = list_.Engine.RasterSettings.Vectorize.ClosedPolylines;
    const int32_t n = list_.Count();
    std::unordered_set<const TVec*> members;
    if (closed_polylines) {
      members.reserve(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) members.insert(list_.GetVec(i));
    }
    list_.SetDeletedAll(0);
    int64_t handles = 0;
    const std::string closed_layer = LayerOf(kLayerClosedPolyline);
    for (int32_t i = 0; i < n; ++i) {
      TVec* v = list_.GetVec(i);
      if (skip_chains && v->Chain != 0) continue;
      if (closed_polylines && v->IsLine() && v->Layer == kLayerClosedPolyline) {
        if (v->Deleted) continue;
        if (!count_only) out_.Polyline(closed_layer, true, {});
        handles += 2;
        TVec* e = v;
        for (int32_t steps = 0; steps < n; ++steps) {
          e->Deleted = 1;
          if (!count_only) Vertex(closed_layer, e->X1, e->Y1);
          ++handles;
          TVec* next = e->EndJunction;
          if (!next || next == v || next->Deleted || !members.count(next)) break;
          e = next;
        }
        if (!count_only) out_.SeqEnd(closed_layer);
      } else if (!IsDimensionLayer(*v)) {
        if (!count_only) Element(*v);
        ++handles;
      }
      if (!count_only && progress_) progress_(i + 1, n, 1);
    }
    list_.SetDeletedAll(0);
    return handles;
  }

  bool Writable(const TVecList& chain) const {
    if (chain.Count() == 0) return false;
    const TVec& first = *chain.GetVec(0);
    return first.Chain > 0 && !IsDimensionLayer(first) && first.Color >= 0;
  }

  bool Hatched(const TVecList& chain) const {
    const TVec& first = *chain.GetVec(0);
    if (first.Layer == 0) return true;
    if (first.Layer != 4 && first.Layer != 6 && first.Layer != 7) return false;
    if (state_.Digitizer.ColouringMode == 2) return RoundHalfEven(first.CategoryIndex) > 0;
    return first.FitPos > 0;
  }

  void Hatch(const TVecList& chain, int32_t index, uint32_t boundary) {
    const TVec& first = *chain.GetVec(0);
    int32_t layer = 6;
    if (state_.Digitizer.Mode != 0) {
      if (first.Layer == 0 || first.Layer == 6)
        layer = 17;
      else if (first.Layer == 4)
        layer = 16;
      else if (first.Layer == 7)
        layer = 7;
    }
    int32_t colour = -1;
    if (first.Layer == 4 || first.Layer == 7) {
      if (state_.Digitizer.ColouringMode == 2) {
        colour = kCodeColours[std::max(0, RoundHalfEven(first.CategoryIndex) - 1) % 24];
      } else {
        const int32_t k = first.FitPos < 0 || first.FitPos >= 6 ? 0 : first.FitPos;
        colour = kCategoryColours[k];
      }
    }
    out_.Group(0, "HATCH");
    out_.Group(5, TDxfOut::Hex(static_cast<uint32_t>(index) + 0x100000));
    out_.Group(100, "AcDbEntity");
    out_.Group(8, LayerOf(layer));
    if (colour >= 0) out_.Integer(62, colour);
    out_.Group(6, "CONTINUOUS");
    out_.Group(100, "AcDbHatch");
    for (const auto& [code, value] :
         std::initializer_list<std::pair<int, const char*>>{{10, "0.0"},
                                                            {20, "0.0"},
                                                            {30, "0.0"},
                                                            {210, "0.0"},
                                                            {220, "0.0"},
                                                            {230, "1.0"},
                                                            {2, "SOLID"},
                                                            {70, "1"},
                                                            {71, "1"},
                                                            {91, "1"},
                                                            {92, "1"}})
      out_.Group(code, value);
    out_.Integer(93, chain.Count());
    for (int32_t i = 0; i < chain.Count(); ++i) {
      const TVec& v = *chain.GetVec(i);
      double x1, y1, x2, y2;
      WorldPoint(v.X1, v.Y1, x1, y1);
      WorldPoint(v.X2, v.Y2, x2, y2);
      out_.Group(72, "1");
      out_.Number(10, x1);
      out_.Number(20, y1);
      out_.Number(11, x2);
      out_.Number(21, y2);
    }
    out_.Group(97, "1");
    out_.Group(330, TDxfOut::Hex(boundary));
    for (const auto& [code, value] : std::initializer_list<std::pair<int, const char*>>{
             {75, "0"}, {76, "1"}, {98, "1"}, {10, "0.0"}, {20, "0.0"}})
      out_.Group(code, value);
  }

  void Chains(TPolyList& poly, const std::vector<bool>& hatched) {
    for (int32_t k = 0; k < poly.Count(); ++k) {
      const TVecList& chain = *poly.GetChain(k);
      if (!Writable(chain)) continue;
      const std::string layer = LayerOf(chain.GetVec(0)->Layer);
      out_.Polyline(layer, true,
                    out_.IsR14() && hatched[static_cast<size_t>(k)]
                        ? TDxfOut::Hex(static_cast<uint32_t>(k) + 0x100000)
                        : std::string());
      for (int32_t i = 0; i < chain.Count(); ++i)
        Vertex(layer, chain.GetVec(i)->X1, chain.GetVec(i)->Y1);
      out_.SeqEnd(layer);
    }
  }

  // The dimension values of the R12 form, one per value of every
  // dimension line.
  struct TDimension {
    std::string Layer;
    double P0x, P0y, P1x, P1y, Ux, Uy, Nx, Ny;
    double TextX, TextY, Angle, Value;
  };

  std::vector<TDimension> Dimensions() const {
    std::vector<TDimension> out;
    int32_t in_group = 0;
    for (int32_t i = 0; i < list_.Count(); ++i) {
      const TVec& v = *list_.GetVec(i);
      if (!IsDimensionLayer(v)) continue;
      if (in_group++ % 4 != 0) continue;
      const double length = std::hypot(v.X2 - v.X1, v.Y2 - v.Y1);
      if (length < 1e-4) continue;
      TDimension d;
      d.Layer = LayerOf(v.Layer);
      d.Ux = (v.X2 - v.X1) / length, d.Uy = -(v.Y2 - v.Y1) / length;
      d.Nx = -d.Uy, d.Ny = d.Ux;
      WorldPoint(v.X1, v.Y1, d.P0x, d.P0y);
      d.Angle = std::atan2(d.Uy, d.Ux) * 180 / std::numbers::pi;
      for (double value : DimensionValues(v.Text, nullptr)) {
        const double m = value * 0.01;
        d.P1x = d.P0x + m * d.Ux, d.P1y = d.P0y + m * d.Uy;
        const double lift = TDxfDimensionValues::Txt / 2 + TDxfDimensionValues::Gap;
        d.TextX = (d.P0x + d.P1x) / 2 + lift * d.Nx;
        d.TextY = (d.P0y + d.P1y) / 2 + lift * d.Ny;
        d.Value = m * 100;
        out.push_back(d);
        d.P0x = d.P1x, d.P0y = d.P1y;
      }
    }
    return out;
  }

  void BlockLine(double x1, double y1, double x2, double y2) {
    out_.Group(0, "LINE");
    out_.Group(8, "0");
    out_.Group(6, "BYBLOCK");
    out_.Group(62, "     0");
    out_.Number(10, x1);
    out_.Number(20, y1);
    out_.Group(30, "0.0");
    out_.Number(11, x2);
    out_.Number(21, y2);
    out_.Group(31, "0.0");
  }

  void BlockPoint(double x, double y) {
    out_.Group(0, "POINT");
    out_.Group(8, "DEFPOINTS");
    out_.Group(6, "BYBLOCK");
    out_.Group(62, "     0");
    out_.Number(10, x);
    out_.Number(20, y);
    out_.Group(30, "0.0");
  }

  void DimensionBlocks(const std::vector<TDimension>& dims) {
    using V = TDxfDimensionValues;
    for (size_t b = 0; b < dims.size(); ++b) {
      const TDimension& d = dims[b];
      const std::string name = "*D" + std::to_string(b + 1);
      out_.Group(0, "BLOCK");
      out_.Group(8, "0");
      out_.Group(2, name);
      out_.Group(70, "    65");
      out_.Group(10, "0.0");
      out_.Group(20, "0.0");
      out_.Group(30, "0.0");
      out_.Group(3, "*D");
      BlockLine(d.P0x, d.P0y, d.P1x, d.P1y);
      BlockLine(d.P0x - V::Exe * d.Nx, d.P0y - V::Exe * d.Ny, d.P0x + V::Exe * d.Nx,
                d.P0y + V::Exe * d.Ny);
      BlockLine(d.P1x - V::Exe * d.Nx, d.P1y - V::Exe * d.Ny, d.P1x + V::Exe * d.Nx,
                d.P1y + V::Exe * d.Ny);
      const double tx = V::Tsz * (d.Ux + d.Nx), ty = V::Tsz * (d.Uy + d.Ny);
      BlockLine(d.P0x + tx, d.P0y + ty, d.P0x - tx, d.P0y - ty);
      BlockLine(d.P1x + tx, d.P1y + ty, d.P1x - tx, d.P1y - ty);
      out_.Group(0, "TEXT");
      out_.Group(8, "0");
      out_.Group(6, "BYBLOCK");
      out_.Group(62, "     0");
      out_.Number(10, d.TextX);
      out_.Number(20, d.TextY);
      out_.Group(30, "0.0");
      out_.Shortest(40, V::Txt);
      out_.Number(50, d.Angle);
      out_.Shortest(1, d.Value);
      out_.Group(72, "     4");
      out_.Number(11, d.TextX);
      out_.Number(21, d.TextY);
      out_.Group(31, "0.0");
      out_.Group(73, "     0");
      const double drop = V::Exe + V::Exo;
      BlockPoint(d.P0x - drop * d.Nx, d.P0y - drop * d.Ny);
      BlockPoint(d.P1x - drop * d.Nx, d.P1y - drop * d.Ny);
      out_.Group(0, "ENDBLK");
      out_.Group(8, "0");
    }
  }

  void DimensionEntities(const std::vector<TDimension>& dims) {
    using V = TDxfDimensionValues;
    const double drop = V::Exe + V::Exo;
    for (size_t b = 0; b < dims.size(); ++b) {
      const TDimension& d = dims[b];
      out_.Group(0, "DIMENSION");
      out_.Group(8, d.Layer);
      out_.Group(2, "*D" + std::to_string(b + 1));
      out_.Number(10, d.P1x);
      out_.Number(20, d.P1y);
      out_.Group(30, "0.0");
      out_.Number(11, d.TextX);
      out_.Number(21, d.TextY);
      out_.Group(31, "0.0");
      out_.Number(13, d.P0x - drop * d.Nx);
      out_.Number(23, d.P0y - drop * d.Ny);
      out_.Group(33, "0.0");
      out_.Number(14, d.P1x - drop * d.Nx);
      out_.Number(24, d.P1y - drop * d.Ny);
      out_.Group(34, "0.0");
      out_.Number(50, d.Angle);
      out_.Group(3, "ARCH");
    }
  }

 private:
  TVecList& list_;
  TDxfOut& out_;
  const TGeoRef& georef_;
  int32_t off_x_, off_y_;
  const TRasterProgress& progress_;
  TVectorState& state_;
  bool mirrored_ = false;
};

}  // namespace

int32_t TVecList::ExportDxf(const std::string& file_name, const TRect& extent,
                            const TRasterProgress& progress, int32_t off_x, int32_t off_y,
                            int32_t decimals, const TGeoRef& georef, std::string* error) {
  if (file_name.empty()) return kRasterSaveFailed;
  decimals = std::clamp(decimals, 0, 13);
  int64_t estimate = 1024;
  for (int32_t i = 0; i < Count(); ++i) {
    const TVec& v = *GetVec(i);
    estimate += v.IsLine()     ? 75 + 4 * decimals
                : v.IsCircle() ? 63 + 3 * decimals
                               : 84 + 5 * decimals;
  }
  // The drawing is written out only after all of it is formatted: whether a
  // file can be made in the folder is tried first.
  const int check = CheckTargetFile(file_name, estimate, true);
  if (check != 1) return check;
  if (progress) progress(0, Count(), 0);

  const std::string& folder = GetLibraryFolder(Engine);
  const TDigitizerView& dig = State.Digitizer;
  TDxfForm form = TDxfForm::Plain;
  if (dig.Visible && dig.Mode == 1 && FileExists(folder + "/R12_DimTable.txt"))
    form = TDxfForm::R12Dimensions;
  else if (dig.Visible && dig.SolidHatch && FileExists(folder + "/R14_Tables.txt"))
    form = TDxfForm::R14;
  const bool r14 = form == TDxfForm::R14;
  const bool dims = form == TDxfForm::R12Dimensions;

  CSafeFileWriter file;
  if (!file.Open(file_name)) {
    if (error) *error = file.Error();
    if (progress) progress(0, 0, 2);
    return kRasterWriteProtected;
  }
  TDxfOut out(file, decimals, r14);
  TDxfExport ex(*this, out, georef, off_x, off_y, progress);

  double min_x, min_y, max_x, max_y;
  ex.WorldPoint(extent.left, extent.bottom, min_x, min_y);
  ex.WorldPoint(extent.right, extent.top, max_x, max_y);

  // HEADER
  out.SectionBegin("HEADER");
  if (r14) {
    out.Group(9, "$ACADVER");
    out.Group(1, "AC1014");
  }
  // Both forms predate the UTF-8 files of AutoCAD 2007: their texts are
  // Windows-1252, with escapes for the rest.
  out.Group(9, "$DWGCODEPAGE");
  out.Group(3, "ANSI_1252");
  for (const char* name : {"$EXTMIN", "$EXTMAX", "$LIMMIN", "$LIMMAX"}) {
    const bool is_min = name[4] == 'M' && name[5] == 'I';
    out.Group(9, name);
    out.Number(10, is_min ? min_x : max_x);
    out.Number(20, is_min ? min_y : max_y);
  }
  if (dims) {
    using V = TDxfDimensionValues;
    out.Template(folder, "R12_DimHeader");
    auto real = [&](const char* name, double v) {
      out.Group(9, name);
      out.Shortest(40, v);
    };
    auto whole = [&](const char* name, int v) {
      out.Group(9, name);
      out.Integer(70, v);
    };
    real("$DIMLFAC", V::Lfac);
    whole("$DIMZIN", V::Zin);
    whole("$DIMDEC", V::Dec);
    whole("$DIMTDEC", V::Tdec);
    whole("$DIMFIT", V::Fit);
    real("$DIMEXO", V::Exo);
    real("$DIMEXE", V::Exe);
    real("$DIMTSZ", V::Tsz);
    real("$DIMTXT", V::Txt);
    real("$DIMGAP", V::Gap);
  }
  if (r14) {
    out.Group(9, "$HANDSEED");
    out.Group(5, "200007");
  }
  out.SectionEnd();

  // TABLES
  out.SectionBegin("TABLES");
  out.ViewportTable((min_x + max_x) / 2, (min_y + max_y) / 2,
                    std::max(std::fabs(max_x - min_x) / 1.5, std::fabs(max_y - min_y)));
  out.HandleCounter = 0x1F;
  out.TableBegin("LAYER", LayerTableCount(State) + (dims ? 1 : 0));
  for (int32_t layer = 0; layer < LayerCount(State); ++layer) {
    if (!LayerHasName(State, layer)) continue;
    const std::string name = LayerName(State, layer);
    out.LayerRecord(
        {DxfEncodeText(name), std::to_string(LayerDxfColor(State, layer)), "CONTINUOUS"},
        name == "0");
  }
  if (dims) out.LayerRecord({"DEFPOINTS", "7", "CONTINUOUS"}, false);
  out.TableEnd();
  if (r14) {
    out.Template(folder, "R14_Tables");
  } else {
    out.LineTypeTable();
    out.StyleTable();
  }
  if (dims) {
    using V = TDxfDimensionValues;
    out.Group(0, "TABLE");
    out.Group(2, "DIMSTYLE");
    out.Group(70, "1");
    out.Template(folder, "R12_DimTable");
    out.Shortest(144, V::Lfac);
    out.Integer(78, V::Zin);
    out.Integer(271, V::Dec);
    out.Integer(272, V::Tdec);
    out.Integer(287, V::Fit);
    out.Shortest(42, V::Exo);
    out.Shortest(44, V::Exe);
    out.Shortest(142, V::Tsz);
    out.Shortest(140, V::Txt);
    out.Shortest(147, V::Gap);
    out.TableEnd();
  }
  out.SectionEnd();

  // BLOCKS
  std::vector<TDxfExport::TDimension> dimensions;
  if (dims) {
    dimensions = ex.Dimensions();
    out.SectionBegin("BLOCKS");
    ex.DimensionBlocks(dimensions);
    out.SectionEnd();
  } else if (r14) {
    out.Template(folder, "R14_Blocks");
  }

  // ENTITIES
  out.SectionBegin("ENTITIES");
  const bool chain_mode = dig.Polylines || dig.SolidHatch;
  if (chain_mode) {
    PackList(*this);
    auto poly = TPolyList::CreateFromVecList(*this);
    TVecList& rest = *this;  // empty now; the chains come back below
    std::vector<bool> hatched(static_cast<size_t>(poly->Count()), false);
    std::vector<uint32_t> boundaries(static_cast<size_t>(poly->Count()), 0);
    if (r14) {
      // The handles the boundary polylines will get, counted in writing
      // order: the elements without chain and the texts come first.
      poly->MoveAllTo(rest);
      uint32_t handle = out.HandleCounter + static_cast<uint32_t>(Texts.Count()) +
                        static_cast<uint32_t>(ex.ElementPass(true, true));
      poly = TPolyList::CreateFromVecList(rest);
      for (int32_t k = 0; k < poly->Count(); ++k) {
        const TVecList& chain = *poly->GetChain(k);
        if (!ex.Writable(chain)) continue;
        boundaries[static_cast<size_t>(k)] = handle;
        hatched[static_cast<size_t>(k)] = ex.Hatched(chain);
        handle += 2 + static_cast<uint32_t>(chain.Count());
      }
      for (int32_t k = 0; k < poly->Count(); ++k)
        if (hatched[static_cast<size_t>(k)])
          ex.Hatch(*poly->GetChain(k), k, boundaries[static_cast<size_t>(k)]);
    }
    poly->MoveAllTo(rest);
    ex.ElementPass(true, false);
    for (int32_t i = 0; i < Texts.Count(); ++i) ex.Text(*Texts.GetText(i));
    poly = TPolyList::CreateFromVecList(rest);
    ex.Chains(*poly, hatched);
    poly->MoveAllTo(rest);
  } else {
    ex.ElementPass(false, false);
    for (int32_t i = 0; i < Texts.Count(); ++i) ex.Text(*Texts.GetText(i));
  }
  if (dims) ex.DimensionEntities(dimensions);
  out.SectionEnd();
  if (r14) out.Template(folder, "R14_Objects");
  out.EndOfFile();

  const bool written = out.Flush() && file.Commit();
  if (progress) progress(Count(), Count(), 2);
  if (!written) {
    if (error) *error = file.Error();
    file.Abort();
    return kRasterSaveFailed;
  }
  return 1;
}
