// IPixelToWorld, the placement of a raster's pixels in world coordinates as
// the TIFF writer needs it for the transformation matrix tag: the world
// length of pixels and the world x and y of a pixel column and row. The
// georeference of the vector model implements it.
#pragma once

class IPixelToWorld {
 public:
  virtual ~IPixelToWorld() = default;
  // The length in pixels as a world length.
  virtual double PixelToWorldLength(double length) const = 0;
  // The world x of a pixel column and the world y of a pixel row (rows
  // top-down).
  virtual double PixelToWorldX(double px) const = 0;
  virtual double PixelToWorldY(double py) const = 0;
};
