// The small text helpers of room labels and category legends: the usage
// categories of area codes (two schemes of five codes), the padding of
// codes, splitting a text at a separator, and the layout of a label block
// (its height to fit a box, the offsets of the block and of each line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TGeoRef;
class TStringGrid;

// True (scheme B: "NF", "TF", "VF", "KGF", "AGF") unless a row of the code
// table names "HNF" before one names "TF".
bool DetectScheme(const TStringGrid& code_table);
// 1 to 5 by the first code the text contains ("HNF", "NNF", "VF", "FF",
// "AGF", "NF", "TF", "KGF"); 0 for none.
int32_t CategoryOfCode(const std::string& text);
// Leading blanks to at least 3 characters; "-" stays.
std::string PadCode(const std::string& text);
// The parts between the separators (at most 1024); none for an empty text.
std::vector<std::string> SplitText(const std::string& text, char separator);
// A height on paper (mm) as a world length at the raster's resolution; the
// height itself without a georeference.
double LabelHeightToWorld(double mm, const TGeoRef* georef);
// The largest whole height from largest down to smallest (mm) whose block
// of lines fits the width and height (world units); in world units.
double FitLabelHeight(int32_t smallest, int32_t largest, const std::vector<std::string>& lines,
                      double width, double height, const TGeoRef* georef);
double LabelBlockOffsetX(const std::vector<std::string>& lines, double height);
double LabelLineOffsetY(int32_t line, int32_t count, double height);
// a TAB b; b alone when a is empty.
std::string JoinTab(const std::string& a, const std::string& b);
// Characters of the longest line.
size_t LongestLine(const std::vector<std::string>& lines);

// The room number of the k-th room polygon: "R" and at least three digits.
std::string RoomNumber(int32_t k);
