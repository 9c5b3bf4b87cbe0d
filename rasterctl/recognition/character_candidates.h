// The data of the own text recognition (GCRClasses): the 48 reading
// directions of 7.5 degrees with their cosine and sine tables, the working
// parameters of a run (TTextRecognitionParams), the character candidate
// (TGCRTop: a connected component with its support values in the 48
// directions, its widths, shape class and two ranked candidate lists), its
// neighbour record (TFour), a chain of candidates that makes one text line
// or word (TKette) and the list of chains (TKetten), the entry of a ranked
// list (TTop5) and the entry of a font library (TLibEntry).
//
// Direction index k stands for the angle 90 + 7.5 * k degrees in raster
// coordinates (y downwards), with the unit vector (cos, sin) of that angle:
// 0 points down, 12 left, 24 up, 36 right. A chain's direction index is
// the downward normal of its reading direction; its angle (k * pi / 24) is
// the reading direction itself.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "rasterctl/recognition/connected_components.h"

constexpr int32_t kDirectionCount = 48;

// k brought into 0..47.
int32_t WrapDirection(int32_t k);
// The unit vector of direction k (any integer, taken modulo 48).
double DirectionCos(int32_t k);
double DirectionSin(int32_t k);
// The smaller difference of two angles (radians), across the 2 pi seam.
double AngleDistance(double a, double b);
// With AnyAngle, k unchanged; otherwise 7..18 give 12, 19..30 give 24,
// 31..42 give 36 and all others 0.
int32_t SnapDirection(int32_t k, bool AnyAngle);

// Shape classes of a candidate and the markers that the word building adds.
constexpr uint8_t kShapeBody = 1;
constexpr uint8_t kShapeStroke = 2;
constexpr uint8_t kShapeDot = 3;
constexpr uint8_t kShapeClassMask = 7;
constexpr uint8_t kMarkWordGap = 8;
constexpr uint8_t kMarkUmlaut = 16;
constexpr uint8_t kMarkComma = 64;
constexpr uint8_t kMarkPeriod = 128;

// "No candidate" in a score.
constexpr float kEmptyScore = 65535.0F;

// The working parameters of one recognition run, in pixels of the raster
// (set by PrepareRecognition).
struct TTextRecognitionParams {
  int32_t MinCharHeight = 12;
  int32_t MaxCharSize = 94;
  int32_t DotSize = 6;
  // Possible reading angles 0, 90, 180 and 270 degrees (the possible-angle
  // switches with the main angle's switch added).
  std::array<bool, 4> Possible{true, false, false, false};
  bool AnyAngle = false;
  bool NoOrientation = false;
  int32_t MainDirection = 0;  // 0 for 0 degrees, 36 for 90, 24 for 180, 12 for 270
  bool HorizontalOnly = true;
  bool Hatched = false;
  int32_t HatchDensity = 2;
  bool RemoveLines = false;
  int32_t Pass = 1;
  bool Rotated = false;
  bool SkipVertical = false;
  bool UseEngine = false;
  std::array<bool, 4> Fonts{true, true, true, true};
  double Dpi = 300;  // for the millimetre conversions of the chains
};

// The working parameters of the engine's runs.
TTextRecognitionParams& TextRecognitionParams(TRasterEngine& Engine);

// One entry of a candidate's ranked list.
struct TCandidateEntry {
  uint8_t Char = '.';
  uint8_t Second = 0;  // 0, or '*' for a half that matched nothing
  uint8_t Variant = 0;
  float Score = kEmptyScore;
};
using TCandidateList = std::array<TCandidateEntry, 5>;

// One entry of the ranked list the classification fills.
struct TTop5 {
  uint8_t Char = '.';
  uint8_t Variant = 0;
  float Score = 4096.0F;
};

// A font library entry: the templates of one character that follow each
// other in the font.
struct TLibEntry {
  uint8_t Char = 0;
  int32_t First = 0;
  int32_t Count = 1;
  bool Oblique = false;
};

class TGCRTop;

// The neighbours of a candidate in four directions (0, 90, 180 and 270
// degrees relative to the candidate's search directions).
struct TFour {
  std::array<TGCRTop*, 4> Neighbour{};
  std::array<double, 4> Gap{2.0, 2.0, 2.0, 2.0};
  std::array<double, 4> Alignment{-1.0, -1.0, -1.0, -1.0};
  std::array<double, 4> Score{-1.0, -1.0, -1.0, -1.0};
};

class TGCRTop : public TTop {
 public:
  // The candidate of a component (box, flags, pixel count and runs
  // copied), with its support values and shape class.
  static std::unique_ptr<TGCRTop> CreateFromTop(const TTop& Source, int32_t Pass,
                                                const TTextRecognitionParams& Params);
  // The candidate of the component's runs in Top..Bottom clipped to
  // Left..Right.
  static std::unique_ptr<TGCRTop> CreateFromRows(const TTop& Source, int32_t Pass, int32_t Top,
                                                 int32_t Bottom, int32_t Left, int32_t Right,
                                                 const TTextRecognitionParams& Params);

  // h(k modulo 48).
  double Support(int32_t k) const { return H[static_cast<size_t>(WrapDirection(k))]; }
  // The area of the 24-sided polygon of the support lines at every second
  // direction.
  double HullArea() const;
  // The depth of the corner cut between directions b and b + 12, relative
  // to the extent across a (times 32).
  double DiagonalMeasure(int32_t a, int32_t b) const;
  // Upper (along the upward normal of the reading angle) and lower (along
  // the downward normal) extents of the run end points.
  void ComputeExtents(double Angle);
  // The point of the box centre moved along direction k onto its support
  // line.
  void SupportPoint(int32_t k, double& X, double& Y) const;
  void ResetCandidates();
  void FreeCandidates();
  void ResetState();
  uint8_t Shape() const { return ShapeClass & kShapeClassMask; }

  std::array<double, kDirectionCount> H{};
  uint8_t Taken = 0;
  double MinWidth = 0;
  int32_t MinWidthDirection = 0;  // 0..23
  double PerpWidth = 0;
  uint8_t ShapeClass = kShapeBody;  // class in the low bits, markers above
  uint8_t Compactness = 0;
  uint8_t PassNumber = 1;
  int32_t PixelSum = 0;  // summed by ComputeSupport
  int32_t RunSum = 0;
  std::unique_ptr<TCandidateList> Upright;
  std::unique_ptr<TCandidateList> Turned;
  // The chosen list as the classification left it, before the word
  // building put its characters into their case (for a chain built anew
  // after merging).
  std::unique_ptr<TCandidateList> Raw;
  double Upper = -65536.0;
  double Lower = -65536.0;
  uint8_t Char = 0;
  uint8_t Second = 0;
  int32_t Quality = 60;
  // How sure the reading of Char and Second is as a figure: the distance
  // from the best template to the nearest one of another figure
  // (kEmptyScore when no other figure ranks). HalfMargins are those
  // of the two halves of a split pair (negative for a whole candidate).
  float Margin = kEmptyScore;
  float SecondMargin = kEmptyScore;
  std::array<float, 2> HalfMargins{-1.0F, -1.0F};
  // The outside engine's confident answer decided its characters.
  bool EngineRead = false;
  // Rendered heights of the two halves of a split pair (pixels of the
  // raster), for the case of each half.
  double LeftHalfHeight = 0;
  double RightHalfHeight = 0;
  // Working state of the chain building.
  std::unique_ptr<TFour> Four;
  int32_t Chain = -1;  // the chain it was traced into (-1 none)
  bool Mark = false;   // attached to a chain as a period, comma or umlaut
  bool Alone = false;  // a chain of its own (a comma may be one)
  // The punctuation after the member beyond its markers (':', ';', '-'),
  // and the right side (support in the reading direction) of the mark
  // attached after it, from which the gap to the next member counts.
  uint8_t Follows = 0;
  double MarkRight = -65536.0;

 private:
  TGCRTop(int32_t XStart, int32_t XEnd, int32_t Y, int32_t Limit) : TTop(XStart, XEnd, Y, Limit) {}
  static std::unique_ptr<TGCRTop> Copy(const TTop& Source);
  void ComputeSupport();
  void Classify(int32_t Pass, const TTextRecognitionParams& Params);
};

// A chain of candidates (the members are not owned).
class TKette {
 public:
  std::vector<TGCRTop*> Members;
  int32_t XMin = 65536, YMin = 65536, XMax = -65536, YMax = -65536;
  std::array<double, kDirectionCount> H;
  int32_t Variant = 0;
  int32_t Direction = 0;
  // Line offsets: descender and base line along the downward normal of the
  // reading direction, capital and x-height line along the upward normal.
  double Descender = 0, Base = 0, Capital = 0, XHeight = 0;
  bool Rejected = false;
  bool Changed = false;
  bool Merged = false;  // took in another chain
  // Its x-height line is a guess: no member told it by its character.
  bool GuessedLines = false;
  // Its characters alone are no plausible text: rejected unless it joins
  // a line.
  bool Doubtful = false;
  double StartX = 0, StartY = 0;
  double Height = 0;
  double Angle = 0;
  double Upper = 0, Lower = 0;
  double Score = 65536.0;
  // The text block (column) of the page it lies in, numbered in reading
  // order (text_layout.h).
  int32_t Block = 0;

  TKette() { H.fill(-65536.0); }
  double Support(int32_t k) const { return H[static_cast<size_t>(WrapDirection(k))]; }
  void Include(const TGCRTop& Member);
  // The angle of the normal of the least-squares line through the
  // members' box centres (radians).
  double CentreLineFit() const;
  // Fits the base line in the chain's direction (see the .cpp); false when
  // the chain was rejected.
  bool FitDirection(bool Pair);
  void PlaceOnBaseline();
  int32_t Count() const { return static_cast<int32_t>(Members.size()); }
};

// The chains of a page, sorted by YMin ascending.
class TKetten {
 public:
  void AddSorted(std::unique_ptr<TKette> Chain);
  void Sort();
  void Clear() { Chains.clear(); }
  int32_t Count() const { return static_cast<int32_t>(Chains.size()); }
  TKette* Get(int32_t Index) const { return Chains[static_cast<size_t>(Index)].get(); }
  std::vector<std::unique_ptr<TKette>> Chains;
};

// The candidates of a page (owned).
class TGCRTopList : public TTopList {
 public:
  TGCRTop* GetCandidate(int32_t Index) const { return static_cast<TGCRTop*>(GetItem(Index)); }
};
