// The view space of the file browser's large preview: TGraphObj, one
// drawable object (the image, or the one-pixel frame around it) with its
// transform from object to world coordinates, and TUSpace, the list of
// objects in one world with its extent and a stack of four view levels.
// Level 0 shows the whole world fitted into the preview; each further level
// (up to 3) a smaller window of the world, never enlarged past one device
// pixel per world unit. World y points upward; device rows downward.
#pragma once

#include <QPainter>
#include <cstdint>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/owning_list.h"

class TPreviewRaster;

class TGraphObj : public TOwnedObject {
 public:
  // Empty: all zero, identity transform.
  TGraphObj();
  // A frame rectangle in world coordinates.
  TGraphObj(double X0, double Y0, double X1, double Y1);
  // An image (not owned): pixel (column, row) maps to world
  // (column * SW / W, (SH - 1) - row * SH / H) with the square sizes SW, SH.
  explicit TGraphObj(TPreviewRaster* Raster);

  double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  TPreviewRaster* Raster = nullptr;
  TAffine Transform;
};

class TUSpace : public TAtList {
 public:
  static constexpr int32_t kMaxLevel = 3;

  struct TLevel {
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;  // world window, X0 <= X1, Y0 <= Y1
    double Scale = 1.0;                     // the zoom step that made the level
    TAffine Transform;                      // world to device pixels
    int32_t Width = 2, Height = 2;          // viewport in device pixels
  };

  TUSpace();

  // Frees all objects; with a raster adds the image and the frame
  // (-1, -1)-(SW, SH) and sets the extent to them. The level stays; the
  // caller resets the view.
  void SetRaster(TPreviewRaster* Raster);
  // Back to level 0 with the viewport.
  void ResetView(int32_t Width, int32_t Height);
  // One level further in at the device point; Factor is the reciprocal of
  // the wanted magnification (0.5 for twice as large).
  void ZoomIn(int32_t Width, int32_t Height, double Factor, int32_t X, int32_t Y);
  // One level back out (nothing at level 0).
  void ZoomOut();
  // A quarter turn of everything: left for Sign above 0, else right.
  void Rotate(int32_t Sign);

  // The scroll model of the current level.
  int32_t ScrollRangeX() const;
  int32_t ScrollRangeY() const;
  int32_t ScrollPosX() const;
  int32_t ScrollPosY() const;
  // Moves the window to the scroll positions; true when it moved.
  bool PanTo(int32_t X, int32_t Y);

  // Draws every object with the current level's transform.
  void Draw(QPainter& Painter, bool Smoothing);

  TGraphObj* Object(int32_t Index) const { return static_cast<TGraphObj*>(GetItem(Index)); }
  // The combined transform of the current level and an object.
  TAffine Combined(const TGraphObj& Object) const;

  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  int32_t Level = 0;
  TLevel Levels[kMaxLevel + 1];
  const TLevel& Current() const { return Levels[Level]; }

 private:
  void FreeDecodedImages();
  // The transform that maps the window onto the viewport (with the flip).
  static void WindowTransform(TLevel& Level);
  void DrawObject(QPainter& Painter, const TGraphObj& Object, bool Smoothing) const;
};
