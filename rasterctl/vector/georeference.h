// The georeference of a raster: TGeoRef (unit of measure, drawing scale,
// origin and reference point with their world coordinates, how the y axis
// runs) with the conversions between raster pixels and world values, the
// texts of the status line, the origin's maintenance when the raster is
// turned, cropped or scaled, and its files: the georeference file ".grf",
// the world file ".tfw" and the raster drawing parameters ".taf"; it is the
// pixel placement (IPixelToWorld) of the TIFF writer's matrix tag. TGrid is
// the reference grid over the raster. Also the unit table (names and metre
// factors of the eight units) and the pairing of a ".grf" file with its
// raster.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/writers/pixel_to_world.h"

class IVectorPainter;
class TCRaster;
class TRaster;
class TRasterEngine;

// Units of measure: 0 "[mm]", 1 "[cm]", 2 "[m]", 3 "[km]", 4 "[in]",
// 5 "[ft]", 6 "[mi]", 7 "[pixel]".
constexpr int32_t kUnitCount = 8;
constexpr uint32_t kUnitPixel = 7;
constexpr uint32_t kUnitMetre = 2;
// The name of a unit ("[pixel]" for an index outside the table).
const char* UnitName(uint32_t unit);
// Metres per unit (that of the pixel unit for an index outside the table).
double UnitMetres(uint32_t unit);
// The unit whose name equals the text exactly; 2 ("[m]") when none does.
int32_t UnitFromName(const std::string& name);
// The smallest grid spacing in world units.
constexpr double kMinGridSpacing = 1e-4;

// Status of the files of the georeference.
constexpr int32_t kGeoFileMissing = kRasterIoError;
constexpr int32_t kGeoWorldFileRefused = kRasterInternalError;

class TGrid {
 public:
  // One grid intersection in raster pixels (y top-down), normalised into
  // [0, spacing] on each axis.
  double OriginX = 0, OriginY = 0;
  double SpacingX = 100, SpacingY = 100;  // pixels
  int32_t ExtentX = 1000, ExtentY = 1000;
  bool Visible = false;

  // Stores the values (a spacing below the smallest one is raised to it)
  // and normalises the origin.
  void Setup(int32_t width, int32_t height, double spacing_x, double spacing_y, double origin_x,
             double origin_y);
  void SetOrigin(double x, double y);
  // The grid line nearest to the coordinate.
  double NearestX(double x) const;
  double NearestY(double y) const;
  double Distance(double x, double y) const;
  // Red plus marks at the intersections (at most 67 per row and column).
  void Paint(IVectorPainter& painter, int32_t scroll_x, double zoom, int32_t scroll_y) const;
};

class TGeoRef final : public IPixelToWorld {
 public:
  explicit TGeoRef(TRasterEngine& engine);
  ~TGeoRef() override;
  TGeoRef(const TGeoRef&) = delete;
  TGeoRef& operator=(const TGeoRef&) = delete;

  // Init with the raster and the values, then the file: a ".tfw" name (any
  // case) is read as a world file, any other existing name as a ".grf".
  static std::unique_ptr<TGeoRef> CreateForFile(TRasterEngine& engine, const std::string& file,
                                                TCRaster* raster, uint32_t unit, int32_t decimals,
                                                double scale_x, double scale_y, double grid_spacing,
                                                bool grid_visible);
  static std::unique_ptr<TGeoRef> CreateForRasterReader(TRasterEngine& engine,
                                                        const std::string& file, TRaster* reader,
                                                        uint32_t unit, int32_t decimals,
                                                        double scale_x, double scale_y,
                                                        double grid_spacing, bool grid_visible);
  void Init(TCRaster* raster, uint32_t unit, int32_t decimals, double scale_x, double scale_y,
            double grid_spacing, bool grid_visible);
  void AttachRaster(TCRaster* raster);

  // --- Raster facts (0 without a raster) ---
  int32_t RasterWidth() const;
  int32_t RasterHeight() const;
  int32_t RasterDpi() const;
  std::string GetRasterName() const;

  // --- Setters ---
  void SetScale(double scale_x, double scale_y);
  void SetUnit(uint32_t unit);
  void SetDecimals(int32_t decimals);
  void SetOriginPixelX(int32_t x);
  void SetOriginPixelY(int32_t y);
  void SetRefPixelX(int32_t x);
  void SetRefPixelY(int32_t y);
  void SetOriginWorldX(double v);
  void SetOriginWorldY(double v);
  void SetRefWorldX(double v);
  void SetRefWorldY(double v);
  void SetUseRef(bool use);
  // At least kMinGridSpacing; then UpdateGrid.
  void SetGridSpacing(double spacing);
  void ClearModified() { Modified = 0; }
  bool IsModified() const { return Modified != 0; }
  bool IsGeoReferenced() const { return GeoReferenced != 0; }

  // --- Conversions (pixel rows top-down) ---
  double PixelsToUnits(double d) const { return d * UnitsPerPixel; }
  double UnitsToPixels(double d) const { return d / UnitsPerPixel; }
  // The length times the world length of one pixel along x (the scale in
  // use: the reference scale with the reference point, else the units per
  // pixel).
  double PixelToWorldLength(double length) const override;
  double PixelToWorldX(double px) const override;
  double PixelToWorldY(double py) const override;
  double WorldToPixelX(double x) const;
  double WorldToPixelY(double y) const;
  void PixelToWorld(double px, double py, double& x, double& y) const;
  // The units per pixel of unit, scale and resolution.
  double ComputeUnitsPerPixel() const;

  // --- Texts ---
  std::string GetUnitName() const;
  std::string GetUnitScaleText() const;
  std::string FormatPoint(double px, double py) const;
  std::string FormatPixel(int32_t x, int32_t y) const;
  std::string FormatPixelRaw(int32_t x, int32_t y) const;
  std::string FormatRegion(const TRect& rect) const;
  std::string GetPaperFormatText() const;

  // --- The origin under raster transformations ---
  void RotateOrigin90(int32_t direction);
  void ShiftOrigin(int32_t dx, int32_t dy);
  void ScaleOrigin(double fx, double fy);
  void UndoOriginChange();

  // --- Files ---
  // 1, or kGeoFileMissing when the file cannot be read.
  int32_t LoadGrf(const std::string& file);
  // 1, or kGeoFileMissing when the file cannot be written.
  int32_t SaveGrf(const std::string& file, const std::string* raster_name);
  int32_t SaveGrfAs(const std::string& file);
  // 1, or kGeoWorldFileRefused.
  int32_t LoadTfw(const std::string& file);
  // The reading of LoadTfw from the file's text.
  int32_t ReadTfwText(const std::string& text);
  bool SaveTfw(const std::string& name) const;
  bool SaveTaf(const std::string& name) const;
  // The file texts as SaveGrf, SaveTfw and SaveTaf write them.
  std::string GrfText(const std::string& raster_name) const;
  std::string TfwText() const;
  std::string TafText() const;
  // The reading of LoadGrf from the file's text (the derived values are
  // rebuilt as after a read).
  void ReadGrfText(const std::string& text);

  // --- Grid and placement ---
  void UpdateGrid();
  // 1, or -1 for a zero scale or a joined raster beyond 128000 pixels.
  int32_t ComputePlacement(const TGeoRef& other, int32_t& offset_x, int32_t& offset_y,
                           double& factor_x, double& factor_y) const;

  TRasterEngine& Engine;
  std::string Version;
  std::string GrfFile;
  std::string RasterName;
  TCRaster* Raster = nullptr;
  TRaster* RasterReader = nullptr;
  uint32_t Unit = kUnitPixel;
  int32_t Dec = 2;
  double ScaleX = 1, ScaleY = 1, ScaleRatio = 1;
  double UnitsPerPixel = 1;
  int32_t OX = 0, OY = 0;
  double x_O = 0, y_O = 0;
  int32_t RX = 0, RY = 0;
  double x_R = 0, y_R = 0;
  double RefScaleX = 1, RefScaleY = 1;
  uint8_t Proper = 1;
  uint8_t UseRef = 0;
  uint8_t DrawOrg = 0;
  std::string PointFormat;
  uint8_t Modified = 0;
  uint8_t GeoReferenced = 0;
  int32_t PrevOX = 0, PrevOY = 0, PrevRX = 0, PrevRY = 0;
  uint8_t OriginMoved = 0;
  TGrid Grid;
  double GridSpacing = 100;
  double GridOrgX = 0, GridOrgY = 0;

 private:
  void MovePixel(int32_t& field, int32_t& previous, int32_t value, bool xAxis);
  void UpdateRefScaleX();
  void UpdateRefScaleY();
  void ScalesInUse(double& sx, double& sy) const;
  std::string WorldText(double x, double y) const;
};

// The name with its extension changed to ".grf".
std::string GrfFileName(const std::string& name);
// True when the name is a ".grf" file: grf_file is the name and
// raster_file the raster it names (empty when that does not exist).
// Otherwise grf_file is the ".grf" beside the name (empty when there is
// none) and raster_file the name.
bool ResolveGrfPair(TRasterEngine& engine, const std::string& name, std::string& grf_file,
                    std::string& raster_file);
// The name with its extension (the part after the last "." of the last path
// element) replaced; the extension is given with its dot.
std::string ChangeFileExtension(const std::string& name, const std::string& extension);
