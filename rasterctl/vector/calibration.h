// The calibration of a raster by control points: TCross (its pixel, its
// actual and target world positions and the position the fit gives it),
// TCrossList with its statistics, painting, automatic capture at the grid
// intersections and the cross file ".tpa"; TCalibration, the fitted
// transformation (Helmert, affine, bilinear, biquadratic or bicubic) with
// FitCalibration and the pixel mapping CalibPixelX / CalibPixelY through
// which the raster engine resamples a calibrated raster.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/core/geometry.h"
#include "rasterctl/ops/calibration_mapping.h"

class IVectorPainter;
class TCRaster;
class TCrossList;
class TGeoRef;
class TRasterEngine;

class TCross {
 public:
  int32_t X = 0, Y = 0;  // pixel
  double SollX = 0, SollY = 0;
  double TrafoX = 0, TrafoY = 0;
  double IstX = 0, IstY = 0;
  bool Used = true;
  // The list that holds the cross; none, or hidden (never painted).
  TCrossList* Owner = nullptr;
  bool Hidden = false;

  // A cross at the pixel; its target and actual position are the pixel's
  // world position through the georeference (the pixel itself without one).
  static std::unique_ptr<TCross> Create(int32_t x, int32_t y, const TGeoRef* georef);
  // The actual world position: the pixel's, unless the typed or loaded
  // value lies within one world unit of it.
  double IstWorldX(const TGeoRef* georef) const;
  double IstWorldY(const TGeoRef* georef) const;
  void SetSollFromPixel(int32_t x, int32_t y, const TGeoRef* georef);
  // The target to the nearest grid intersection, when the grid is visible.
  void SnapSollToGrid(const TGeoRef* georef);
  void SetPixelFromIstX(const TGeoRef* georef);
  void SetPixelFromIstY(const TGeoRef* georef);
  double Deviation(const TGeoRef* georef) const;
  double Residual() const;
  void Paint(IVectorPainter& painter, int32_t scroll_x, double zoom, int32_t scroll_y,
             const TGeoRef* georef, int32_t number) const;
};

class TCrossList {
 public:
  explicit TCrossList(TRasterEngine& engine);
  ~TCrossList();
  TCrossList(const TCrossList&) = delete;
  TCrossList& operator=(const TCrossList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(crosses_.size()); }
  TCross* Items(int32_t index) const { return crosses_.at(static_cast<size_t>(index)).get(); }
  // The georeference of the current editor (none without an editor).
  const TGeoRef* ActiveGeoRef() const;

  TCross* AddAtPixel(int32_t x, int32_t y);
  TCross* AddWorld(double ist_x, double ist_y, double soll_x, double soll_y);
  void Delete(int32_t index);
  void Clear();
  int32_t FindAt(int32_t x, int32_t y, double zoom) const;
  int32_t CountUsed() const;
  double RmsDeviation() const;
  double RmsResidual() const;
  double MaxResidual() const;
  void SnapAllToGrid();
  // Crosses where the snapping finds one near each grid intersection of
  // the search area. The snapping is the recognition's (raster, pixel,
  // snap mode, radius) -> found, position.
  using TSnapPoint = std::function<bool(TCRaster& raster, int32_t x, int32_t y, int32_t mode,
                                        int32_t radius, int32_t& found_x, int32_t& found_y)>;
  void AutoFromGrid(TCRaster& raster, const TRect* marking, const TSnapPoint& snap);
  // False when the file cannot be written.
  bool SaveToFile(const std::string& file_name) const;
  std::string FileText() const;
  // Replaces the crosses by those of the file (nothing changes when it
  // cannot be read); the reading stops at the first bad number.
  bool LoadFromFile(const std::string& file_name);
  void ReadFileText(const std::string& text);
  void Paint(IVectorPainter& painter, int32_t scroll_x, double zoom, int32_t scroll_y) const;

  TRasterEngine& Engine;
  // Called after the crosses were snapped to the grid again.
  std::function<void()> Changed;

 private:
  TCross* Adopt(std::unique_ptr<TCross> cross);
  std::vector<std::unique_ptr<TCross>> crosses_;
};

// The largest number of terms of a polynomial model.
constexpr int32_t kCalibMaxTerms = 16;

// The fitted transformation: one per engine, written by every fit. A
// successful fit installs it as the engine's calibration mapping, through
// which the calibration resampling maps pixels; a failed fit removes it.
struct TCalibration final : ICalibrationMapping {
  int32_t Terms = 0;  // 2 Helmert, else 3, 4, 9 or 16
  bool Helmert = false;
  double MeanX = 0, MeanY = 0;
  double CoefX[kCalibMaxTerms] = {};
  double CoefY[kCalibMaxTerms] = {};
  // The inverse of the normal matrix, of the terms in coordinates scaled
  // to unit spread (the coefficients are in world units).
  double Normal[kCalibMaxTerms][kCalibMaxTerms] = {};
  double BX[kCalibMaxTerms] = {};
  double BY[kCalibMaxTerms] = {};
  double TX = 0, TY = 0, A = 0, B = 0;
  const TGeoRef* GeoRef = nullptr;

  // The mapping of a world point (after a successful fit).
  double CalibX(double x, double y) const;
  double CalibY(double x, double y) const;
  // The target pixel of a source pixel through the fit georeference.
  int32_t CalibPixelX(double px, double py) const;
  int32_t CalibPixelY(double px, double py) const;
  // Both at once (one evaluation of the terms).
  void CalibPixel(double px, double py, int32_t& tx, int32_t& ty) const;

  int32_t PixelX(int32_t X, int32_t Y) const override { return CalibPixelX(X, Y); }
  int32_t PixelY(int32_t X, int32_t Y) const override { return CalibPixelY(X, Y); }
};

TCalibration& CalibrationState(TRasterEngine& engine);
// Fits the model with n terms (2 = Helmert) to the used crosses and stores
// the fitted positions in them. False for too few used crosses, a
// degenerate or nearly singular configuration; the crosses then keep their
// fitted positions.
bool FitCalibration(TRasterEngine& engine, TCrossList& crosses, const TGeoRef& georef,
                    int32_t terms);
double CalibX(TRasterEngine& engine, double x, double y);
double CalibY(TRasterEngine& engine, double x, double y);
int32_t CalibPixelX(TRasterEngine& engine, double px, double py);
int32_t CalibPixelY(TRasterEngine& engine, double px, double py);
// The values of the terms T1..Tn at (u, v).
void CalibrationTerms(double u, double v, int32_t n, double* terms);
