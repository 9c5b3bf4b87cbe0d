// IDigitiserEditor, what the digitiser window and its dialogs ask of the
// editor they work on: its raster, georeference and vector lists (the room
// polygons, the vectorised list, the imported and the architecture
// vectors, the annotations), the captured points, the view, and the
// editor's own dialogs and exports. The editor window implements it; the
// windows find the current editor through a lookup and do nothing without
// one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_types.h"

class QWidget;
class TCRaster;
class TGeoRef;
class TVecList;

class IDigitiserEditor {
 public:
  virtual ~IDigitiserEditor() = default;

  virtual TCRaster* Raster() = 0;
  virtual TGeoRef& GeoRef() = 0;
  // The room polygons (the editor's digitised list).
  virtual TVecList& Polygons() = 0;
  // The vectorised list, the imported (DXF and layer) vectors, the
  // architecture vectors and the annotations (labels, legend, plan heads).
  virtual TVecList& Working() = 0;
  virtual TVecList& Imported() = 0;
  virtual TVecList& Architecture() = 0;
  virtual TVecList& Annotations() = 0;
  // The raster's file name ("unbenannt" without one).
  virtual std::string FileName() = 0;
  // The DXF offsets of the editor.
  virtual int32_t DxfOffsetX() { return 0; }
  virtual int32_t DxfOffsetY() { return 0; }
  virtual void SetDxfOffsets(int32_t /*x*/, int32_t /*y*/) {}

  // --- Point capture ---
  // Mode 1 Edit, 2 Digit (the editor captures points).
  virtual void SetCaptureMode(int32_t mode) = 0;
  // The captured points (1-based) and their count.
  virtual TAffinArray& Points() = 0;
  virtual int32_t& PointIndex() = 0;
  virtual int32_t& PointIndexPrevious() = 0;
  virtual void UpdatePointInputPanel() {}
  // The raster snap countdown of the next points (0 snap, 1 or 2 leave the
  // next ones unsnapped).
  virtual void SetSnapCountdown(int32_t /*count*/) {}

  // --- View ---
  virtual void RedrawView() {}
  virtual void ZoomToRect(const TRect& /*rect*/) {}
  virtual void SetRasterShown(bool /*on*/) {}
  virtual void SetTextsShown(bool /*on*/) {}
  virtual void SetEditShortcuts(bool /*on*/) {}
  virtual void UpdateStatusPanels() {}
  virtual void CopyRasterToClipboard() {}
  // The main window (placement of the tool window), or null.
  virtual QWidget* MainWindow() { return nullptr; }

  // --- The editor's dialogs and exports ---
  // The editor's scaling dialog preset with the factors; false when it was
  // cancelled, else the factors chosen.
  virtual bool ScaleRaster(double& /*factor_x*/, double& /*factor_y*/) { return false; }
  virtual void LoadVectorsDialog(TVecList& /*list*/) {}
  virtual void SaveVectorsDialog(TVecList& /*list*/) {}
  // The image-only PDF of the raster with its vectors: a status.
  virtual int32_t SaveAsPdf(const std::string& /*file_name*/) { return 1; }
};

// The current editor; null when there is none.
using TDigitiserEditorLookup = std::function<IDigitiserEditor*()>;
