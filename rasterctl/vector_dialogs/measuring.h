// Measuring a polyline of clicked points through a georeference: its
// length (open or closed), the enclosed area and the direction of its last
// segment, and TMeasureTexts, what the measuring window shows of them (the
// values with a decimal comma, the prompt, the caption, the result text
// that goes to the clipboard and the zoom frame of the wall measuring).
// TPointInput is the editor's point array that the clicks fill.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rasterctl/core/geometry.h"

class TGeoRef;

// The most points a measured polyline takes.
constexpr int32_t kMeasurePointLimit = 1024;
// The editor's point input kind of measuring.
constexpr int32_t kMeasureInputKind = 3;

struct TInputPoint {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Kind = 0;  // not used by measuring
};

// The editor's point array: entries from index 1 (index 0 unused), the
// number entered in PointIndex.
struct TPointInput {
  std::vector<TInputPoint> Points = std::vector<TInputPoint>(kMeasurePointLimit + 1);
  int32_t PointIndex = 0;
  int32_t Kind = 0;
  int32_t Limit = 0;
};

// points[1..count] (points[0] is not used).
double PolylineLength(const std::vector<TInputPoint>& points, int32_t count, bool closed,
                      const TGeoRef& georef);
double PolygonArea(const std::vector<TInputPoint>& points, int32_t count, const TGeoRef& georef);
// The direction of the pixel segment from point index-1 to point index in
// degrees (0 <= angle < 360, counter-clockwise, y upwards); 0 for an index
// below 2.
double SegmentAngle(const std::vector<TInputPoint>& points, int32_t index);

struct TMeasureTexts {
  std::string Caption;      // "Messen - " + the unit and scale text
  std::string Prompt;       // "[c] Klicken Sie auf ..."
  std::string LengthText;   // "Länge:"
  std::string MiddleLabel;  // "Winkel:" or "Umfang:"
  std::string MiddleText;
  std::string AreaText;  // "Fläche:"
  std::string Result;    // the text put on the clipboard
  TRect ZoomFrame{0, 0, 1, 1};
};

// The texts of the measuring window for the first `count` points with the
// decimals; wall_mode: the two-point wall measuring. measure_caption is the
// resource text "Messen".
TMeasureTexts MeasureTexts(const TPointInput& input, const TGeoRef& georef, int32_t decimals,
                           bool wall_mode, const std::string& measure_caption = "Messen");
