// The DXF reader: ImportDxf reads the model space of the ENTITIES section
// of an ASCII DXF file (lines, arcs, circles, solids, polylines with
// bulges, hatch boundaries, texts) into a vector list in the file's world
// coordinates, and its helpers: DxfFirstToken, JoinLayerChains (closed room outlines become
// chains), SegmentLayerArcs (their arcs become line segments) and
// ArcFromBulge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TVec;
class TVecList;

// What a reading left out or changed.
struct TDxfReadCounts {
  // Entities with a number out of its group's range (or without an
  // extrusion direction), and hatch edges that make no curve.
  int32_t Skipped = 0;
  // Curves the model cannot hold (elliptic and spline edges, arcs of a
  // tilted plane), read as line pieces.
  int32_t Approximated = 0;
};

// 1 when the file was read to its end ("EOF" or the last line); -1 when it
// cannot be opened, a group code line is not an integer or the file ends
// between a code and its value. What was read before a failure stays in
// the list.
int32_t ImportDxf(TVecList& list, const std::string& file_name, TDxfReadCounts* counts = nullptr);
// The reading of ImportDxf from the file's bytes.
int32_t ImportDxfData(TVecList& list, std::string_view data, TDxfReadCounts* counts = nullptr);

// The text from the first non-blank character up to the next blank.
std::string_view DxfFirstToken(std::string_view line);
// The elements of the layer without chain become chains of elements whose
// ends meet (within 1e-4), numbered from 2000000 upwards.
void JoinLayerChains(TVecList& list, int32_t layer);
// The arcs of the layer become line segments of the digitiser's step angle.
void SegmentLayerArcs(TVecList& list, int32_t layer);
// A line with a bulge becomes the arc through its ends (nothing for a
// bulge of 0 or when no arc fits).
void ArcFromBulge(TVec& element, double bulge);
