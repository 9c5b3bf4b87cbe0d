// TVecList, the vector elements of one raster with its texts: adding,
// removing and moving elements between lists, bulk transforms, searching
// the nearest element, elements from digitised points, drawing, the vector
// file, and the chain operations of polylines, room polygons and their
// areas, room categories and labels; TPolyList, the chains of a list. The
// operations are implemented by topic: vector_list.cpp (the list itself
// and digitised points), line_regularising.cpp, vector_file.cpp,
// chains.cpp, polygons.cpp, room_labels.cpp, dimension_ticks.cpp and the
// room outline editing in room_outlines.cpp, room_joins.cpp and
// room_walls.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/geometry.h"
#include "rasterctl/core/owning_list.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_texts.h"

class IVectorPainter;
class TGeoRef;
class TStringGrid;
struct TVectorState;

class TVecList : public TAtList {
 public:
  explicit TVecList(TRasterEngine& engine = RasterEngine());
  ~TVecList() override;

  TRasterEngine& Engine;
  TVectorState& State;
  uint8_t Modified = 0;
  TTextList Texts;
  std::unique_ptr<TVecList> CopyList;
  std::unique_ptr<TVecList> UndoList;
  // The chain number the list stands for as one run of a TPolyList.
  int32_t ChainNumber = 0;
  // A list that only borrows its elements (a layer view, a working list):
  // it lets them go without freeing them when it is destroyed.
  bool Borrowing = false;

  // --- Elements ---
  TVec* GetVec(int32_t index) const { return static_cast<TVec*>(GetItem(index)); }
  TVec* LastVec() const { return Count() > 0 ? GetVec(Count() - 1) : nullptr; }
  TVec* NextVec(int32_t index) const;
  TVec* WrapVec(int32_t index) const;
  // Appends the element (owned from now on); with SwapFits and a swap
  // stream its fit record goes to the stream.
  TVec* AddVec(std::unique_ptr<TVec> element);
  // Adds without taking ownership (a borrowing list).
  void BorrowVec(TVec* element) { Add(element); }
  // Lets every element go without freeing it.
  void ReleaseAll() { Items.clear(); }
  // Frees all elements and clears Modified.
  void FreeAll();
  static std::unique_ptr<TVecList> CreateLayer(TVecList& source, int32_t layer);
  // Appends the source's elements (marked with the flag) and empties it.
  void MoveAllFrom(TVecList& source, bool mark);
  void TakeTransposed(TVecList& source);
  void SwapAxesAll();
  void FreeFits();
  void FreeCuts();
  void CreateCuts();
  void ResetCuts();
  TFitStream FitStream();

  // --- Bulk values and transforms ---
  void UpdateBounds();
  void IncludeTextBounds(const TGeoRef* georef);
  void CenterOfMass(double& x, double& y) const;
  void MarkAll(uint8_t value);
  void SetDeletedAll(uint8_t value);
  void SetLayerAll(int32_t layer);
  void SetColorAll(int32_t color);
  void SetWidthAll(double width);
  void WidenAll(double amount);
  void SetChainAll(int32_t chain);
  void ClearJunctions();
  double MaxLength() const;
  double MinWidth() const;
  int32_t ObjectCount() const { return Count() + Texts.Count(); }
  void MoveAll(double dx, double dy);
  void MoveMarked(bool also_selected, double dx, double dy);
  void ScaleAll(double s);
  void ScaleAllXY(double sx, double sy);
  void WorldToPixelsAll(const TGeoRef& georef);
  void DropShorter(double length);
  void DropThin(double factor);
  void DropLayer(int32_t layer);
  void DropNonAxis();
  void SnapAngles45(double angle_tolerance, double offset_tolerance);
  void SnapToMainAxesAll(double angle_tolerance, double free_tolerance, double offset_tolerance);
  void AlignAllToAxes();
  void ShowLayer(int32_t layer, bool show);
  void MakeCopy();
  bool IsClosed() const;
  int32_t MarkedLayer() const;
  void SetLayerOfMarked(int32_t layer);
  void SortByLength();
  void SortByChain();
  void SortByChainDesc();

  // --- Searching (indices; -1 when none) ---
  int32_t NearestLineTo(int32_t excluded, double x, double y, double tolerance) const;
  int32_t NearestLineStart(double x, double y, double tolerance) const;
  int32_t NearestLineEnd(double x, double y, double tolerance) const;
  int32_t NearestLineEndpoint(double x, double y, double tolerance) const;
  int32_t NearestLineAt(double x, double y) const;
  int32_t MaxChainIndex() const;

  // --- Drawing ---
  void Draw(IVectorPainter& painter, int32_t off_x, int32_t off_y, double zoom,
            const TRect& visible, bool end_marks, int32_t pen_width);

  // --- Elements from digitised points (1-based, at most 1024 used) ---
  void AddPolyline(const TAffinArray& points, int32_t count, bool closed);
  bool AddCircleFromPoints(const TAffinArray& points, int32_t count, int32_t mode);
  // The list's elements serve as references the new segments snap to and
  // are consumed: afterwards the list holds only the new segments.
  void AddSnappedPolyline(const TAffinArray& points, int32_t count, bool closed);
  bool KeepMatchingCircle(const TAffinArray& points, int32_t count);
  void JoinCorners(bool closed);
  void OrthoPolygon(bool closed, bool snap45, bool axes, double angle_tolerance, int32_t layer);

  // --- Regularising lines ---
  // The main direction in degrees, 0 to below 90; the lines of the filter
  // layer (negative: all) that are not outliers are turned onto it.
  double AlignToMainAxes(int32_t layer_filter, int32_t layer_to_give, bool angle_selector,
                         bool width_flag);
  void OffsetHistogram(TLongArray& histogram, int32_t range, bool cross) const;
  void SnapOffsetsToPeaks(const TLongArray& histogram, int32_t range, bool cross, int32_t grid_dpi,
                          int32_t window);

  // --- The vector file (".kmd", ".kmb") ---
  // False with the German text of the failure in *error (when given): the
  // raster engine's texts of a write-protected or full disk.
  bool SaveVectorFile(const std::string& file_name, std::string* error = nullptr);
  bool LoadVectorFile(const std::string& file_name, bool append, bool keep_chains, double scale);
  // The reading of LoadVectorFile from the file's bytes.
  bool LoadVectorData(const uint8_t* data, size_t size, bool append, bool keep_chains,
                      double scale);

  // --- DXF ---
  // Writes the elements and texts as a DXF file in world coordinates (the
  // raster points moved by the offset first), in the form the digitiser
  // options and the templates of the library folder choose. 1 on success;
  // kRasterSaveFailed for an empty name or when writing fails (the old file
  // then stays as it was, the reason in *error), kRasterDiskFull or
  // kRasterWriteProtected from the check of the target.
  int32_t ExportDxf(const std::string& file_name, const TRect& extent,
                    const TRasterProgress& progress, int32_t off_x, int32_t off_y, int32_t decimals,
                    const TGeoRef& georef, std::string* error = nullptr);
  // A stamp: when a layer-8 element names a DXF file of the library folder
  // (it and its chain are hidden then), the DXF file of the row's column 1
  // is read into the target, placed at the row's position (columns 9 and
  // 10, raster pixels) and its placeholder texts filled from column 5.
  void InsertDxfBlocks(const TStringGrid& grid, int32_t row, const std::string& raster_file,
                       const TGeoRef& georef, TVecList& target);
  // --- Chain runs and room polygons ---
  int32_t MaxChain() const;
  int32_t ChainStartAt(int32_t x, int32_t y) const;
  int32_t ChainRunStart(int32_t index) const;
  int32_t ChainRunEnd(int32_t index) const;
  void DeleteLastChain();
  void DeleteChainAt(int32_t x, int32_t y);
  void SwapChains(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void MoveChainNextTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void SelectChain(int32_t x, int32_t y, TRect& rect);
  void ReverseRun(int32_t first, int32_t last);
  double ChainArea(int32_t index, double scale) const;
  double ChainAreaAbs(int32_t index, double scale) const;
  void BuildAreaTable(TStringGrid& grid, int32_t decimals, double scale, int32_t chain_base);
  void ScaleFromNominal(const TGeoRef& georef, const TStringGrid& grid, int32_t column,
                        double& x_factor, double& y_factor);
  // The side picked (NearestLineAt) gets the new ends (with ortho turned
  // onto the main axes); the corners of its run are joined again.
  void SetChainSide(bool ortho, double pick_x, double pick_y, double x1, double y1, double x2,
                    double y2);
  // The side picked goes through the point with the normal (when it has
  // length 1), or moves by exactly the digitiser's side offset (world
  // units) towards it; the corners of its run are joined again.
  void ShiftChainSide(const TGeoRef* georef, double pick_x, double pick_y, double x, double y,
                      double nx, double ny);
  void AddRectangleChain(int32_t layer, int32_t chain, double ax, double ay, double bx, double by,
                         double width);
  void SelectByRectangle(const TRect& rect, bool touching);
  // For 3 or more elements: drops those shorter than 1e-4, then merges
  // collinear neighbours while that changes something.
  void RemoveTinyElements();
  // The side picked takes the line of the nearest parallel side (of this
  // or the other list) at the target point.
  void SnapSideToParallel(const TVecList& other, double pick_x, double pick_y, double target_x,
                          double target_y, double tolerance);
  // The corner at the point moves to the end point nearest the target.
  void SnapCorner(const TVecList& other, double corner_x, double corner_y, double target_x,
                  double target_y, double tolerance);
  // Moves the list (or its marked elements) so that the corner at the
  // point meets the other list's corner at the other point; false when a
  // corner is not found.
  bool AlignToOtherList(bool move_marked, bool also_selected, double x, double y, double other_x,
                        double other_y, double tolerance, const TVecList& other);
  void SpreadSelection();
  void RequireFullSelection();
  void DrawChains(IVectorPainter& painter, int32_t off_x, const TRect& visible, double zoom,
                  int32_t off_y);

  // --- Room categories, legend and labels ---
  void AssignRoomCategories(const TStringGrid& area_table, const TStringGrid& code_table,
                            int32_t column_selector);
  void PlaceCategoryLegend(double dpi, double default_x, TVecList& target, const std::string& title,
                           double text_height, int32_t decimals);
  // In the architecture mode with a dimension list, the dimension chains
  // are built into it afterwards (BuildDimensionTicks).
  void ApplyAreaTableLabels(const TStringGrid& area_table, bool rebuild, double dpi,
                            TVecList* dimensions = nullptr, const TGeoRef* georef = nullptr);
  void PlaceRoomLabels(double dpi);
  bool RoomLabelAnchor(double& x, double& y);

  // --- Polylines and chains ---
  void LinkEndpoints(bool lines_only, bool relink, double tolerance);
  void MarkClosedLoops();
  // The nearest boundary element of the room chains that contain the
  // point (none when none does); the containing elements go to result.
  TVec* ChainsContaining(int32_t x, int32_t y, std::vector<TVec*>* result);
  std::string ChainTextAt(int32_t x, int32_t y, std::vector<TVec*>* result);
  int32_t ChainNumberAt(int32_t x, int32_t y, std::vector<TVec*>* result);
  int32_t CountChainsAt(double x, double y);
  void ClassifyLineWidths(int32_t classes);
  // --- Dimension chains ---
  // Replaces this list's elements and texts by the ticks (circles),
  // extension lines, value texts and base elements of the dimension chains
  // of the source (the first of every four elements on layers 12 and 13).
  void BuildDimensionTicks(const TVecList& source, const TGeoRef* georef);
  // Aligns the free bases whose normal is the given one: the shorter of
  // two parallel chains moves by their most frequent tick offset and its
  // ticks join the other's (colours: 6 free, 3 joined).
  void AssignDimensionChains(double nx, double ny);
  // Every base gives its source group of four its colour and moves it by
  // the base's shift (the first extension line's middle against the
  // group's first start).
  void ApplyToSource(TVecList& source);
  // --- Room outlines ---
  // Consecutive collinear sides of one chain become one; true when any
  // were merged.
  bool MergeCollinearSides();
  // Every side of each outline is snapped onto the facing sides of the
  // other (SnapSideOntoNeighbour); true when anything moved.
  bool SnapOutlines(TVecList& other, double tolerance, double cx, double cy, double other_cx,
                    double other_cy);
  // The element after the given one, the first after the last; none when
  // it is not in the list.
  TVec* NextCyclic(const TVec* element) const;
  // Frees the chain's elements and puts the new ones (taken from the
  // list, which is left empty) at the place of its first, or at the end.
  void ReplaceChain(TVecList& elements, int32_t chain);
  // Every chain's sides turned parallel or perpendicular to the main
  // direction (5 degrees), its corners joined again.
  void OrthogonalizeOutlines();
  // Splits this outline's sides at the other outline's corners that lie
  // inside them (parallel sides only).
  void SplitAtVertices(const TVecList& other);
  // Pairs coinciding sides of the two outlines (StartJunction holds the
  // partner) and reverses one outline when the pairs run the same way
  // (Modified marks an outline already reversed); true when they can be
  // joined.
  bool FindSharedSide(TVecList& other);
  // Joins the other outline into this one along their shared side; the
  // other is left empty. True when joined.
  bool JoinAlongSharedSide(TVecList& other);
  // Drops the paired sides and traces the others into new closed chains
  // (each end followed to the side that starts there); a side is traced
  // once, and no ring runs longer than 1001 sides.
  void RetraceOutlines();
  // Retraces (when paired sides are left) and simplifies the merged
  // outline and puts it back in place of the chain.
  void PutBackMerged(TVecList& merged, int32_t chain);
  // Joins two room outlines (chains a and b, or when either is negative
  // the chains containing the points) into one polygon after snapping and
  // splitting them; the points are the outlines' centres (x below -65534:
  // computed). True when done, even when they share no side.
  bool AlignNeighbourChains(int32_t a, int32_t b, double tolerance, double p1x, double p1y,
                            double p2x, double p2y);
  // Snaps the sides of every pair of outlines on layers 3 to 5 onto each
  // other (the digitiser's wall tolerance).
  void SnapAllOutlines();
  // Turns the room and floor outlines into wall outlines on layer 6: the
  // sides two outlines share are dropped, the rest traced into rings; the
  // sides on layers 4 and 5 are freed.
  void MakeWalls();
  // Joins the rooms at the two points through a passage across the wall
  // between them (on the digitiser's layer), narrowed to one pixel; true
  // when joined.
  bool ConnectThroughWall(double tolerance, double p1x, double p1y, double p2x, double p2y);
  // The one-step undo copy of all elements.
  void SaveUndo();
  bool RestoreUndo();
  void ClearUndo();

 private:
  // Frees the element at the index and leaves an empty slot (PackList).
  void FreeVec(int32_t index) { FreeItem(index); }
};

// The base of a dimension chain and its extension lines moved together.
void MoveBaseWithTicks(TVec& base, double dx, double dy);
// The most frequent offset (in tenths of a pixel, at least `minimum`
// pairs) between the ticks of two parallel free bases within the
// tolerance; 65536 when there is none.
double BestTickOffset(const TVec& b1, const TVec& b2, double tolerance, int32_t minimum);
// Appends the second base's extension lines to the first's and marks the
// second as joined.
void JoinTickLists(TVec& b1, TVec& b2);

// Moves the side onto the fixed side's line (through ShiftChainSide of
// its list) when it is not longer, nearly parallel, lies within the
// tolerance of that line, touches the fixed side and faces it (the centre
// of its outline lies farther away); true when moved.
bool SnapSideOntoNeighbour(TVecList& list, const TVec& fixed, const TVec& moved, double cx,
                           double cy, double tolerance);

// The values of a dimension chain's text: split at "/", each read with a
// decimal comma (an unreadable value counts as 0); the parts as written go
// to parts when given.
std::vector<double> DimensionValues(const std::string& text, std::vector<std::string>* parts);

// Turns the element round: start and end, predecessor and successor
// links, and the sense of an arc.
void ReverseElement(TVec& element);

// The chains of a vector list: runs of consecutive elements with one chain
// number, each in a list of its own.
class TPolyList {
 public:
  explicit TPolyList(TRasterEngine& engine = RasterEngine()) : engine_(engine) {}
  ~TPolyList();
  TPolyList(const TPolyList&) = delete;
  TPolyList& operator=(const TPolyList&) = delete;
  // Splits the list into chains and leaves it empty.
  static std::unique_ptr<TPolyList> CreateFromVecList(TVecList& list);
  int32_t Count() const { return static_cast<int32_t>(chains_.size()); }
  TVecList* GetChain(int32_t index) const { return chains_.at(static_cast<size_t>(index)).get(); }
  // Appends the elements of all chains, in order, to the list.
  void MoveAllTo(TVecList& list);

 private:
  TRasterEngine& engine_;
  std::vector<std::unique_ptr<TVecList>> chains_;
};
