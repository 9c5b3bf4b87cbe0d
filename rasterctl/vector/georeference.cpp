/*
 * Converts between raster pixels and world coordinates and carries that relation to and from text
 * files. Pixel rows count down from the top, whereas OY and RY count up from the bottom, so the
 * vertical conversions flip the row first. Setters store a value and derive the dependent scales
 * again; the conversions then use either the scale from dpi and map ratio or the one from two
 * known points, as UseRef says. Reading a file fills the fields directly, after which the derived
 * values must be brought up to date. The grid is kept in pixels and has to be set up again when
 * its spacing or the scale changes.
 */
#include "rasterctl/vector/georeference.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/win/safe_file.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/vector_painter.h"
#include "rasterctl/vector/vector_state.h"

namespace {

// The position in this table is the unit's number. The same number selects the case in
// ComputeUnitsPerPixel and is written after "Unit=", so reordering the entries would change the
// meaning of saved files.
constexpr const char* kUnitNames[kUnitCount] = {"[mm]", "[cm]", "[m]",  "[km]",
                                                "[in]", "[ft]", "[mi]", "[pixel]"};
constexpr double kUnitMetres[kUnitCount] = {0.001, 0.01, 1, 1000, 0.0254, 0.3048, 1609.344, 0.01};

// Lines of a text file, without their CR LF or LF.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    // A last line without a line end is still taken, blank lines are kept, and a line end at the
    // very end of the text adds no further line.
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The dot belongs to the comparison and case does not matter, so "PLAN.TFW" matches ".tfw". The
// casts are needed because tolower is undefined for negative char values.
bool ExtensionIs(const std::string& name, std::string_view extension) {
  const std::string ext = std::filesystem::path(name).extension().string();
  if (ext.size() != extension.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(ext[i])) !=
        std::tolower(static_cast<unsigned char>(extension[i])))
      return false;
  return true;
}

std::string Int(int64_t v) {
  return std::to_string(v);
}

}  // namespace

// A number outside the table is answered with the pixel entry, so callers may pass an unchecked
// unit.
const char* UnitName(uint32_t unit) {
  return unit < kUnitCount ? kUnitNames[unit] : kUnitNames[kUnitPixel];
}

double UnitMetres(uint32_t unit) {
  return unit < kUnitCount ? kUnitMetres[unit] : kUnitMetres[kUnitPixel];
}

// The name must match with its brackets, as in "[km]". An unknown name gives metres, unlike an
// unknown number, which gives pixels.
int32_t UnitFromName(const std::string& name) {
  for (int32_t i = 0; i < kUnitCount; ++i)
    if (name == kUnitNames[i]) return i;
  return static_cast<int32_t>(kUnitMetre);
}

// A dot before the last slash belongs to a folder: "a.b/plan" with ".grf" becomes "a.b/plan.grf"
// and is not cut at "a".
std::string ChangeFileExtension(const std::string& name, const std::string& extension) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return name + extension;
  return name.substr(0, dot) + extension;
}

std::string GrfFileName(const std::string& name) {
  return ChangeFileExtension(name, ".grf");
}

// --- TGrid -------------------------------------------------------------------

namespace {

// Moves an origin by whole cells into the first cell. fmod keeps the sign of its input, so -3 with
// a spacing of 10 gives -3 and then 7.
double NormaliseInto(double origin, double spacing) {
  if (!std::isfinite(origin)) return 0;
  double r = std::fmod(origin, spacing);
  if (r < 0) r += spacing;
  return r;
}

// Rounds to whole cells counted from the origin: with origin 2 and spacing 10, the value 16 lies
// 1.4 cells away and snaps to 12. A value that is not finite snaps to the origin.
double Nearest(double value, double origin, double spacing) {
  if (!std::isfinite(value)) return origin;
  return origin + std::nearbyint((value - origin) / spacing) * spacing;
}

// Spacings that are too small, negative, infinite or not a number become the minimum, because the
// spacing is used as a divisor.
double SaneSpacing(double spacing) {
  return std::isfinite(spacing) && spacing >= kMinGridSpacing ? spacing : kMinGridSpacing;
}

}  // namespace

void TGrid::Setup(int32_t width, int32_t height, double spacing_x, double spacing_y,
                  double origin_x, double origin_y) {
  ExtentX = width, ExtentY = height;
  // The spacings must be set before the origin, which is reduced by them.
  SpacingX = SaneSpacing(spacing_x), SpacingY = SaneSpacing(spacing_y);
  SetOrigin(origin_x, origin_y);
}

void TGrid::SetOrigin(double x, double y) {
  OriginX = NormaliseInto(x, SpacingX);
  OriginY = NormaliseInto(y, SpacingY);
}

double TGrid::NearestX(double x) const {
  return Nearest(x, OriginX, SpacingX);
}

double TGrid::NearestY(double y) const {
  return Nearest(y, OriginY, SpacingY);
}

// The larger of the two axis distances, not the straight one: 3 off in x and 4 off in y gives 4.
double TGrid::Distance(double x, double y) const {
  return std::max(std::fabs(x - NearestX(x)), std::fabs(y - NearestY(y)));
}

void TGrid::Paint(IVectorPainter& painter, int32_t scroll_x, double zoom, int32_t scroll_y) const {
  TPainterState keep(painter);
  const COLORREF red = RGB(255, 0, 0);
  painter.SetPen({red, 1});
  painter.SetMix(TPenMix::CopyPen);
  // The cell counts are limited so that a tiny spacing on a large raster cannot flood the painter.
  // With the margin of one cell on either side, at most 67 crosses are drawn per axis.
  const int64_t nx = std::clamp<int64_t>(RoundHalfEven64((ExtentX - OriginX) / SpacingX), -2, 64);
  const int64_t ny = std::clamp<int64_t>(RoundHalfEven64((ExtentY - OriginY) / SpacingY), -2, 64);
  for (int64_t j = -1; j <= ny + 1; ++j)
    for (int64_t i = -1; i <= nx + 1; ++i) {
      // Zoom is applied before rounding and the scroll offset, which is in screen pixels, after
      // it. Rounding each position from its index keeps errors from adding up across the grid.
      const int32_t x = RoundHalfEven((double(i) * SpacingX + OriginX) * zoom) - scroll_x;
      const int32_t y = RoundHalfEven((double(j) * SpacingY + OriginY) * zoom) - scroll_y;
      DrawCross(painter, {x - 9, y - 9, x + 9, y + 9}, red);
    }
}

// --- TGeoRef: construction -----------------------------------------------------

namespace {

// A new reference's file: a world file (".tfw") leaves it modified, a
// reference file (".grf") read makes it georeferenced and its file; none
// (an empty name, or a file that is not there) leaves it as it is.
void LoadReferenceFile(TGeoRef& g, const std::string& file) {
  if (file.empty()) return;
  // Only the extension decides here: any name that does not end in ".tfw" is read as a reference
  // file.
  if (ExtensionIs(file, ".tfw")) {
    if (g.LoadTfw(file) == 1) g.Modified = 1;
  } else if (FileExists(file)) {
    if (g.LoadGrf(file) == 1) {
      g.GeoReferenced = 1;
      g.GrfFile = file;
    } else {
      g.GrfFile.clear();
    }
    // Must follow LoadGrf, which sets Modified itself; a reference just read from its file has
    // nothing to save.
    g.Modified = 0;
  }
}

}  // namespace

TGeoRef::TGeoRef(TRasterEngine& engine) : Engine(engine) {
  Init(nullptr, 0, 2, 1, 1, 100, false);
}

TGeoRef::~TGeoRef() = default;

std::unique_ptr<TGeoRef> TGeoRef::CreateForFile(TRasterEngine& engine, const std::string& file,
                                                TCRaster* raster, uint32_t unit, int32_t decimals,
                                                double scale_x, double scale_y, double grid_spacing,
                                                bool grid_visible) {
  auto g = std::make_unique<TGeoRef>(engine);
  // Init has to run before the file is loaded, since it resets the fields and would wipe what was
  // read.
  g->Init(raster, unit, decimals, scale_x, scale_y, grid_spacing, grid_visible);
  LoadReferenceFile(*g, file);
  return g;
}

std::unique_ptr<TGeoRef> TGeoRef::CreateForRasterReader(TRasterEngine& engine,
                                                        const std::string& file, TRaster* reader,
                                                        uint32_t unit, int32_t decimals,
                                                        double scale_x, double scale_y,
                                                        double grid_spacing, bool grid_visible) {
  auto g = std::make_unique<TGeoRef>(engine);
  // Set before Init, which asks for the dpi to decide whether the requested unit can be used. The
  // name is set after Init, because Init clears it when no raster is given.
  g->RasterReader = reader;
  g->Init(nullptr, unit, decimals, scale_x, scale_y, grid_spacing, grid_visible);
  if (reader) g->RasterName = reader->FileName();
  LoadReferenceFile(*g, file);
  return g;
}

void TGeoRef::Init(TCRaster* raster, uint32_t unit, int32_t decimals, double scale_x,
                   double scale_y, double grid_spacing, bool grid_visible) {
  // The raster comes first because the unit check and the scales below depend on its dpi. Without
  // a dpi there is no physical size, and the unit falls back to pixels.
  Raster = raster;
  Version = "1.4.0";
  GrfFile.clear();
  RasterName = raster ? raster->GetFileName() : std::string();
  Unit = RasterDpi() > 0 && unit < kUnitCount ? unit : kUnitPixel;
  Dec = 2;
  SetDecimals(decimals);
  SetScale(scale_x, scale_y);
  OX = OY = RX = RY = 0;
  x_O = y_O = x_R = y_R = 0;
  RefScaleX = RefScaleY = UnitsPerPixel;
  Proper = 1, UseRef = 0, DrawOrg = 0;
  // Cleared only after SetDecimals and SetScale, which may have marked the new reference as
  // modified.
  Modified = 0, GeoReferenced = 0;
  PrevOX = PrevOY = PrevRX = PrevRY = 0;
  OriginMoved = 0;
  Grid = TGrid();
  Grid.Visible = grid_visible;
  GridSpacing = SaneSpacing(grid_spacing);
  GridOrgX = GridOrgY = 0;
}

void TGeoRef::AttachRaster(TCRaster* raster) {
  Raster = raster;
  // The scale depends on the dpi, which may differ from that of the raster attached before.
  UnitsPerPixel = ComputeUnitsPerPixel();
}

int32_t TGeoRef::RasterWidth() const {
  // An attached raster takes precedence over the reader; with neither the size is 0. The height
  // and the dpi follow the same order.
  return Raster ? Raster->GetWidth() : RasterReader ? RasterReader->GetWidth() : 0;
}

int32_t TGeoRef::RasterHeight() const {
  return Raster ? Raster->GetHeight() : RasterReader ? RasterReader->GetHeight() : 0;
}

int32_t TGeoRef::RasterDpi() const {
  return Raster ? Raster->GetDpi() : RasterReader ? RasterReader->GetDpi() : 0;
}

std::string TGeoRef::GetRasterName() const {
  if (Raster) return Raster->GetFileName();
  return RasterName;
}

// --- Setters -------------------------------------------------------------------

double TGeoRef::ComputeUnitsPerPixel() const {
  // One pixel is 1 / dpi inches on paper, multiplied by the map ratio and converted to the unit.
  // At 1:1000 and 254 dpi in metres that is 1000 / 254 * 0.0254 = 0.1 per pixel. Without a dpi, or
  // with pixels as the unit, the bare ratio is the scale.
  const double dpi = RasterDpi();
  const double ratio = ScaleRatio;
  if (dpi <= 0) return ratio;
  switch (Unit) {
    case 0:
      return ratio / dpi * 25.4;
    case 1:
      return ratio / dpi * 2.54;
    case 2:
      return ratio / dpi * 0.0254;
    case 3:
      return ratio / dpi * 2.54e-5;
    case 4:
      return ratio / dpi;
    case 5:
      return ratio / dpi / 12;
    case 6:
      return ratio / dpi / 36 / 1760;
    default:
      return ratio;
  }
}

void TGeoRef::SetScale(double scale_x, double scale_y) {
  if (scale_x != ScaleX || scale_y != ScaleY) Modified = 1;
  ScaleX = scale_x, ScaleY = scale_y;
  // The lower bound on the divisor keeps a zero or negative ScaleX from giving an infinite or
  // negative ratio.
  ScaleRatio = ScaleY / std::max(1e-7, ScaleX);
  UnitsPerPixel = ComputeUnitsPerPixel();
  UpdateRefScaleX();
  UpdateRefScaleY();
}

void TGeoRef::SetUnit(uint32_t unit) {
  const uint32_t value = RasterDpi() > 0 && unit < kUnitCount ? unit : kUnitPixel;
  // The change counts as unsaved only once the reference belongs to a file; before that the unit
  // is just a setting. SetDecimals makes the same distinction.
  if (GeoReferenced && value != Unit) Modified = 1;
  Unit = value;
  UnitsPerPixel = ComputeUnitsPerPixel();
  UpdateRefScaleX();
  UpdateRefScaleY();
}

void TGeoRef::SetDecimals(int32_t decimals) {
  // The limit also bounds the precision placed into the format text below.
  const int32_t value = std::clamp(decimals, 0, 8);
  if (GeoReferenced && value != Dec) Modified = 1;
  Dec = value;
  const std::string one = "%." + Int(Dec) + "f";
  PointFormat = "(" + one + ", " + one + ")";
}

void TGeoRef::UpdateRefScaleX() {
  // World distance over pixel distance between the origin and the reference point: pixels 100 and
  // 600 with world values 1000 and 1050 give 0.1. When both share a pixel column, the dpi scale
  // stands in, which avoids a division by zero. Converting to double first keeps the difference
  // from overflowing.
  RefScaleX = RX != OX ? (x_R - x_O) / (double(RX) - OX) : ComputeUnitsPerPixel();
}

void TGeoRef::UpdateRefScaleY() {
  RefScaleY = RY != OY ? (y_R - y_O) / (double(RY) - OY) : ComputeUnitsPerPixel();
  // PixelToWorldY measures the row the other way round when Proper is 0. The changed sign makes up
  // for that, so that the reference point still maps to y_R.
  if (Proper == 0) RefScaleY = -RefScaleY;
}

// One of the origin's or the reference point's pixel coordinates: the old
// value kept, the scale of its axis derived again.
void TGeoRef::MovePixel(int32_t& field, int32_t& previous, int32_t value, bool xAxis) {
  // Must be saved before the field is overwritten; UndoOriginChange reads it.
  previous = field;
  if (value != field) Modified = 1;
  field = value;
  if (xAxis)
    UpdateRefScaleX();
  else
    UpdateRefScaleY();
  // A single edit is not a raster transformation. The methods that move both points therefore set
  // this flag after their last setter call.
  OriginMoved = 0;
}

void TGeoRef::SetOriginPixelX(int32_t x) {
  MovePixel(OX, PrevOX, x, true);
}

void TGeoRef::SetOriginPixelY(int32_t y) {
  MovePixel(OY, PrevOY, y, false);
}

void TGeoRef::SetRefPixelX(int32_t x) {
  MovePixel(RX, PrevRX, x, true);
}

void TGeoRef::SetRefPixelY(int32_t y) {
  MovePixel(RY, PrevRY, y, false);
}

void TGeoRef::SetOriginWorldX(double v) {
  // Differences up to 1e-9 do not count as a change, so a value that comes back slightly rounded
  // does not mark the reference as modified. The value is stored in either case.
  if (std::fabs(v - x_O) > 1e-9) Modified = 1;
  x_O = v;
  UpdateRefScaleX();
}

void TGeoRef::SetOriginWorldY(double v) {
  if (std::fabs(v - y_O) > 1e-9) Modified = 1;
  y_O = v;
  UpdateRefScaleY();
}

void TGeoRef::SetRefWorldX(double v) {
  if (std::fabs(v - x_R) > 1e-9) Modified = 1;
  x_R = v;
  UpdateRefScaleX();
}

void TGeoRef::SetRefWorldY(double v) {
  if (std::fabs(v - y_R) > 1e-9) Modified = 1;
  y_R = v;
  UpdateRefScaleY();
}

void TGeoRef::SetUseRef(bool use) {
  if (uint8_t(use) != UseRef) Modified = 1;
  UseRef = use ? 1 : 0;
}

void TGeoRef::SetGridSpacing(double spacing) {
  GridSpacing = SaneSpacing(spacing);
  UpdateGrid();
}

// --- Conversions -----------------------------------------------------------------

void TGeoRef::ScalesInUse(double& sx, double& sy) const {
  // The two-point scales may differ between x and y, while the dpi scale is the same for both.
  if (UseRef) {
    sx = RefScaleX, sy = RefScaleY;
  } else {
    sx = sy = UnitsPerPixel;
  }
}

double TGeoRef::PixelToWorldLength(double length) const {
  double sx, sy;
  ScalesInUse(sx, sy);
  // A length has no direction here, so the horizontal scale is used.
  return length * sx;
}

double TGeoRef::PixelToWorldX(double px) const {
  double sx, sy;
  ScalesInUse(sx, sy);
  return (px - OX) * sx + x_O;
}

double TGeoRef::PixelToWorldY(double py) const {
  double sx, sy;
  ScalesInUse(sx, sy);
  // Turns the row into a height above the bottom row, the measure OY uses: in a raster 100 rows
  // high, row 0 becomes 99.
  const double r = RasterHeight() - 1 - py;
  return Proper ? y_O + sy * (r - OY) : y_O + sy * (OY - r);
}

double TGeoRef::WorldToPixelX(double x) const {
  double sx, sy;
  ScalesInUse(sx, sy);
  return (x - x_O) / sx + OX;
}

double TGeoRef::WorldToPixelY(double y) const {
  double sx, sy;
  ScalesInUse(sx, sy);
  // Solves PixelToWorldY for the row, so the two must be changed together, including the treatment
  // of Proper.
  const double r = Proper ? OY + (y - y_O) / sy : OY - (y - y_O) / sy;
  return RasterHeight() - 1 - r;
}

void TGeoRef::PixelToWorld(double px, double py, double& x, double& y) const {
  x = PixelToWorldX(px);
  y = PixelToWorldY(py);
}

// --- Texts ---------------------------------------------------------------------

std::string TGeoRef::GetUnitName() const {
  return RasterDpi() > 0 ? UnitName(Unit) : UnitName(kUnitPixel);
}

std::string TGeoRef::GetUnitScaleText() const {
  return GetUnitName() + " - " + FormatGeneral(ScaleX) + ":" + FormatGeneral(ScaleY);
}

std::string TGeoRef::WorldText(double x, double y) const {
  // Pixel positions are shown as whole numbers; decimals apply only where the raster has a
  // physical size and another unit is set.
  if (RasterDpi() <= 0 || Unit == kUnitPixel)
    return "(" + Int(RoundHalfEven64(x)) + ", " + Int(RoundHalfEven64(y)) + ")";
  return "(" + FormatFixed(x, Dec) + ", " + FormatFixed(y, Dec) + ")";
}

std::string TGeoRef::FormatPoint(double px, double py) const {
  return WorldText(PixelToWorldX(px), PixelToWorldY(py));
}

std::string TGeoRef::FormatPixel(int32_t x, int32_t y) const {
  return FormatPoint(x, y);
}

std::string TGeoRef::FormatPixelRaw(int32_t x, int32_t y) const {
  // Widened to 64 bits so that extreme values of y cannot overflow the subtraction.
  return "(" + Int(x) + ", " + Int(int64_t{RasterHeight()} - 1 - y) + ") [pixel]";
}

std::string TGeoRef::FormatRegion(const TRect& r) const {
  const double x = PixelToWorldX(r.left), y = PixelToWorldY(r.top);
  // The absolute value lets the corners come in either order, and the subtraction in double cannot
  // overflow.
  const double dx = std::fabs(double(r.right) - r.left) * UnitsPerPixel;
  const double dy = std::fabs(double(r.bottom) - r.top) * UnitsPerPixel;
  return "X = " + WorldText(x, y) + ", DX = " + WorldText(dx, dy);
}

std::string TGeoRef::GetPaperFormatText() const {
  const int32_t dpi = RasterDpi();
  if (dpi <= 0) return "Papierformat [mm]: unbekannt";
  // The size on paper, without the map ratio: 2481 pixels at 300 dpi are 2480 * 25.4 / 300, shown
  // as 210.0.
  return "Papierformat [mm]: " + FormatFixed((RasterWidth() - 1) * 25.4 / dpi, 1) + " x " +
         FormatFixed((RasterHeight() - 1) * 25.4 / dpi, 1);
}

// --- The origin under raster transformations -------------------------------------

void TGeoRef::RotateOrigin90(int32_t direction) {
  // A reference that was neither edited nor tied to a file has no origin worth carrying along. The
  // shift and the scaling do the same.
  if (!Modified && !GeoReferenced) return;
  // The raster must already be turned when this is called. A raster of 100 x 50 is 50 x 100 by
  // now, and with direction 1 the point (10, 5) moves to (50 - 5 - 1, 10) = (44, 10); otherwise it
  // moves to (5, 100 - 10 - 1) = (5, 89).
  const int32_t w = RasterWidth(), h = RasterHeight();
  // Copied first because each setter overwrites a field that a later line still needs.
  const int32_t ox = OX, oy = OY, rx = RX, ry = RY;
  if (direction == 1) {
    SetOriginPixelX(w - oy - 1), SetOriginPixelY(ox);
    SetRefPixelX(w - ry - 1), SetRefPixelY(rx);
  } else {
    SetOriginPixelX(oy), SetOriginPixelY(h - ox - 1);
    SetRefPixelX(ry), SetRefPixelY(h - rx - 1);
  }
  OriginMoved = 1;
}

void TGeoRef::ShiftOrigin(int32_t dx, int32_t dy) {
  if (!Modified && !GeoReferenced) return;
  const int32_t ox = OX, oy = OY, rx = RX, ry = RY;
  SetOriginPixelX(ox + dx), SetOriginPixelY(oy + dy);
  SetRefPixelX(rx + dx), SetRefPixelY(ry + dy);
  OriginMoved = 1;
}

void TGeoRef::ScaleOrigin(double fx, double fy) {
  if (!Modified && !GeoReferenced) return;
  const int32_t ox = OX, oy = OY, rx = RX, ry = RY;
  // Rounding loses the fraction, so scaling back by the inverse factor need not return to the same
  // pixel. The values kept by the setters do.
  SetOriginPixelX(RoundHalfEven(ox * fx)), SetOriginPixelY(RoundHalfEven(oy * fy));
  SetRefPixelX(RoundHalfEven(rx * fx)), SetRefPixelY(RoundHalfEven(ry * fy));
  OriginMoved = 1;
}

void TGeoRef::UndoOriginChange() {
  if (!OriginMoved) return;
  // Read before the setters run, since these replace the kept values with the present ones. They
  // also clear OriginMoved, so a second call does nothing.
  const int32_t ox = PrevOX, oy = PrevOY, rx = PrevRX, ry = PrevRY;
  SetOriginPixelX(ox), SetOriginPixelY(oy);
  SetRefPixelX(rx), SetRefPixelY(ry);
}

// --- ".grf" ------------------------------------------------------------------------

std::string TGeoRef::GrfText(const std::string& raster_name) const {
  // Width, Height, Dpi and Version are written but not read back by ReadGrfText. Every other key
  // here must be spelled exactly as it is there.
  std::string t;
  auto line = [&t](const char* key, const std::string& value) {
    t += key;
    t += value;
    t += "\r\n";
  };
  line("Version=", Version);
  line("Name=", raster_name);
  line("Width=", Int(RasterWidth()));
  line("Height=", Int(RasterHeight()));
  line("Dpi=", Int(RasterDpi()));
  line("Unit=", Int(Unit));
  line("Dec=", Int(Dec));
  line("ScaleX=", FormatGeneral(ScaleX));
  line("ScaleY=", FormatGeneral(ScaleY));
  line("OX=", Int(OX));
  line("OY=", Int(OY));
  line("x_O=", FormatGeneral(x_O));
  line("y_O=", FormatGeneral(y_O));
  line("RX=", Int(RX));
  line("RY=", Int(RY));
  line("x_R=", FormatGeneral(x_R));
  line("y_R=", FormatGeneral(y_R));
  line("Proper=", Int(Proper));
  line("UseRef=", Int(UseRef));
  line("DrawOrg=", Int(DrawOrg));
  return t;
}

void TGeoRef::ReadGrfText(const std::string& text) {
  const auto lines = SplitLines(text);
  // Every line that begins with the key sets the field; the last one wins.
  auto each = [&lines](std::string_view key, auto&& take) {
    // The key must stand at the very start of the line and in the same case; substr shortens
    // itself on lines shorter than the key.
    for (std::string_view l : lines)
      if (l.substr(0, key.size()) == key) take(l.substr(key.size()));
  };
  auto real = [&](std::string_view key, double& field) {
    each(key, [&](std::string_view v) { ParseDecimal(v, field); });
  };
  auto integer = [&](std::string_view key, int32_t& field) {
    each(key, [&](std::string_view v) { ParseInt32(v, field); });
  };
  auto flag = [&](std::string_view key, uint8_t& field) {
    // Only 0 and 1 are accepted; any other number leaves the flag as it was.
    each(key, [&](std::string_view v) {
      int32_t n;
      if (ParseInt32(v, n) && (n == 0 || n == 1)) field = static_cast<uint8_t>(n);
    });
  };
  each("Name=", [&](std::string_view v) { RasterName = std::string(v); });
  // A unit outside the table would index the unit tables: it is refused
  // and the unit stays as it was.
  each("Unit=", [&](std::string_view v) {
    int32_t n;
    if (ParseInt32(v, n) && n >= 0 && n < kUnitCount) Unit = static_cast<uint32_t>(n);
  });
  integer("Dec=", Dec);
  real("ScaleX=", ScaleX);
  real("ScaleY=", ScaleY);
  integer("OX=", OX);
  integer("OY=", OY);
  real("x_O=", x_O);
  real("y_O=", y_O);
  integer("RX=", RX);
  integer("RY=", RY);
  real("x_R=", x_R);
  real("y_R=", y_R);
  flag("Proper=", Proper);
  flag("UseRef=", UseRef);
  flag("DrawOrg=", DrawOrg);
}

int32_t TGeoRef::LoadGrf(const std::string& file) {
  std::string text;
  const bool read = ReadWholeFile(file, text);
  if (read) ReadGrfText(text);
  // The derived values follow the values read (or those kept).
  SetDecimals(Dec);
  // The fields were filled without their setters. This call derives the ratio, the units per pixel
  // and both reference scales from them, including a unit that was just read.
  SetScale(ScaleX, ScaleY);
  SetRefWorldX(x_R);
  SetRefWorldY(y_R);
  Modified = 1;
  DrawOrg = 1;
  // A missing file still leaves consistent derived values, but the caller must check the result to
  // tell it from a successful load.
  return read ? 1 : kGeoFileMissing;
}

int32_t TGeoRef::SaveGrf(const std::string& file, const std::string* raster_name) {
  const std::string text = GrfText(raster_name ? *raster_name : GetRasterName());
  if (!WriteFileAtomically(file, text)) return kGeoFileMissing;
  // A reference that already has a file treats a save elsewhere as an export: Modified is cleared
  // only when the name matches its own, ignoring case. A first save adopts the file instead.
  if (GeoReferenced) {
    if (strcasecmp(file.c_str(), GrfFile.c_str()) == 0) Modified = 0;
  } else {
    GrfFile = file;
    Modified = 0;
    GeoReferenced = 1;
  }
  return 1;
}

int32_t TGeoRef::SaveGrfAs(const std::string& file) {
  const int32_t r = SaveGrf(file, nullptr);
  if (r == 1) {
    // Unlike SaveGrf, this always makes the new file the reference's own.
    GrfFile = file;
    Modified = 0;
  }
  return r;
}

// --- ".tfw" ------------------------------------------------------------------------

std::string TGeoRef::TfwText() const {
  std::string t;
  // The order is fixed by the world file format: x scale, two rotation terms, y scale, then the
  // world position of the upper left pixel. The y scale is negative because rows run downwards
  // while world y runs upwards.
  for (double v : {UnitsPerPixel, 0.0, 0.0, -UnitsPerPixel, PixelToWorldX(0), PixelToWorldY(0)}) {
    t += FormatFixed(v, 14, '.', 14);
    t += "\r\n";
  }
  return t;
}

bool TGeoRef::SaveTfw(const std::string& name) const {
  return WriteFileAtomically(ChangeFileExtension(name, ".tfw"), TfwText());
}

// Derives the raster's dpi from the pixel size in the file. All checks come before the first
// assignment, so a refused file changes nothing. Text after the sixth number is ignored.
int32_t TGeoRef::ReadTfwText(const std::string& text) {
  // The numbers are separated by blanks and line ends; each must be a whole
  // number (exponent form allowed). Anything else refuses the file.
  std::vector<double> numbers;
  size_t i = 0;
  while (i < text.size() && numbers.size() < 6) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t j = i;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    if (j == i) break;
    double v;
    if (!ParseDecimal(std::string_view(text).substr(i, j - i), v)) return kGeoWorldFileRefused;
    numbers.push_back(v);
    i = j;
  }
  if (numbers.size() < 6) return kGeoWorldFileRefused;
  // The fourth number, the y scale, is not used: a serves for both axes.
  const double a = numbers[0], d = numbers[1], b = numbers[2], c = numbers[4], f = numbers[5];
  // Rotated images are refused through the two middle terms, and so is a reference without a
  // raster to take the dpi. The negated comparisons also catch values that are not numbers.
  if (!(std::fabs(a) >= 1e-4) || !(std::fabs(d) <= 1e-4) || !(std::fabs(b) <= 1e-4) || !Raster)
    return kGeoWorldFileRefused;
  // The metre case of ComputeUnitsPerPixel solved for the dpi: a ratio of 1000 and 0.1 m per pixel
  // give 254.
  const double dpi = ScaleRatio * 0.0254 / a;
  // Keeps the rounding below within the range of a 32-bit integer.
  if (!(std::fabs(dpi) < 2147483647.0)) return kGeoWorldFileRefused;
  Unit = kUnitMetre;
  Raster->SetDpi(RoundHalfEven(dpi));
  Raster->FModified = true;
  OX = 0;
  // The world file gives the position of the top row, which counted from the bottom is the height
  // less one.
  OY = RasterHeight() - 1;
  x_O = c;
  y_O = f;
  DrawOrg = 1;
  SetScale(ScaleX, ScaleY);
  // Must follow SetScale, which computes this value from the rounded dpi. With a = 0.12 and a
  // ratio of 1000 the dpi is rounded from 211.67 to 212, which would give about 0.1198 instead.
  UnitsPerPixel = a;
  return 1;
}

int32_t TGeoRef::LoadTfw(const std::string& file) {
  std::string text;
  if (!ReadWholeFile(file, text)) return kGeoWorldFileRefused;
  return ReadTfwText(text);
}

// --- ".taf" ------------------------------------------------------------------------

std::string TGeoRef::TafText() const {
  const double f = UnitMetres(Unit);
  const bool top_left = Engine.RasterSettings.TafTopLeft;
  // The insertion point is the left end of either the top or the bottom row, as the setting says.
  const double y = top_left ? PixelToWorldY(0) : PixelToWorldY(RasterHeight() - 1);
  std::string t = "[RasterDrawingParams]\r\nColor=7\r\nOrientation=1\r\n";
  // The factor turns the reference's unit into metres, so a position of 2 in "[km]" is written as
  // 2000.
  t += "XInsertionPoint=" + FormatFixed(PixelToWorldX(0) * f, 6) + "\r\n";
  t += "YInsertionPoint=" + FormatFixed(y * f, 6) + "\r\n";
  t += "XScale=" + FormatFixed(ScaleY, 6) + "\r\n";
  t += "YScale=" + FormatFixed(ScaleY, 6) + "\r\n";
  t += "XResolution=" + FormatFixed(RasterDpi(), 6) + "\r\n";
  t += "YResolution=" + FormatFixed(RasterDpi(), 6) + "\r\n";
  t += "Length=" + Int(RasterHeight()) + "\r\n";
  t += "Width=" + Int(RasterWidth()) + "\r\n";
  t += "Units=7\r\nComment=\r\n";
  return t;
}

bool TGeoRef::SaveTaf(const std::string& name) const {
  return WriteFileAtomically(ChangeFileExtension(name, ".taf"), TafText());
}

// --- Grid and placement ------------------------------------------------------------

void TGeoRef::UpdateGrid() {
  // The spacing is given in world units and the grid works in pixels: 100 m at 0.1 m per pixel
  // become 1000 pixels. A scale that is not positive is replaced by 1.
  const double upp = ComputeUnitsPerPixel();
  const double spacing = SaneSpacing(GridSpacing) / (upp > 0 ? upp : 1);
  const int32_t h = RasterHeight();
  // GridOrgY counts from the bottom row, while the grid uses rows from the top.
  Grid.Setup(RasterWidth(), h, spacing, spacing, GridOrgX, h - 1 - GridOrgY);
  TVectorState& state = VectorState(Engine);
  // The crosses snap only after the grid has its new spacing and origin, and only when this
  // reference is the active one.
  if (state.ActiveCrosses && state.ActiveGeoRef == this) state.ActiveCrosses->SnapAllToGrid();
}

int32_t TGeoRef::ComputePlacement(const TGeoRef& other, int32_t& offset_x, int32_t& offset_y,
                                  double& factor_x, double& factor_y) const {
  offset_x = offset_y = 0;
  factor_x = factor_y = 1;
  double sxa, sya, sxb, syb;
  ScalesInUse(sxa, sya);
  other.ScalesInUse(sxb, syb);
  // The scales of this reference are divisors below; when one is practically zero, the neutral
  // offsets and factors set above are returned.
  if (std::fabs(sxa) < 1e-9 || std::fabs(sya) < 1e-9) return -1;
  factor_x = sxb / sxa;
  factor_y = syb / sya;
  // Where the other raster's first column falls in this raster's pixels. With scales of 0.1 here
  // and 0.2 there, both origins at pixel 0 and the other's world origin 50 further on, the factor
  // is 2 and the offset 50 / 0.1 = 500. The row below is found likewise, with heights flipped to
  // rows.
  const double x = OX - other.OX * factor_x + (other.x_O - x_O) / sxa;
  const double y = (RasterHeight() - 1.0 - OY) -
                   (other.RasterHeight() - 1.0 - other.OY) * factor_y - (other.y_O - y_O) / sya;
  // Checked before rounding, since infinity and NaN have no integer value.
  if (!std::isfinite(x) || !std::isfinite(y)) return -1;
  offset_x = RoundHalfEven(x);
  offset_y = RoundHalfEven(y);
  const double span_x = std::max<double>(RasterWidth(), other.RasterWidth() + x) - std::min(0.0, x);
  const double span_y =
      std::max<double>(RasterHeight(), other.RasterHeight() + y) - std::min(0.0, y);
  return span_x > 128000 || span_y > 128000 ? -1 : 1;
}

// Finds the partner of either file and returns true only when the name given is itself a reference
// file. A partner that does not exist comes back as an empty name.
bool ResolveGrfPair(TRasterEngine& engine, const std::string& name, std::string& grf_file,
                    std::string& raster_file) {
  if (!ExtensionIs(name, ".grf")) {
    const std::string grf = GrfFileName(name);
    grf_file = FileExists(grf) ? grf : std::string();
    raster_file = name;
    return false;
  }
  grf_file = name;
  // A temporary reference without a raster is enough, because only the "Name=" entry of the file
  // is wanted.
  TGeoRef g(engine);
  g.Init(nullptr, 0, 0, 1, 1, 100, false);
  g.LoadGrf(name);
  raster_file = FileExists(g.RasterName) ? g.RasterName : std::string();
  return true;
}
