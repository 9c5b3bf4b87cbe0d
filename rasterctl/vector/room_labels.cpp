// Rooms: the usage categories of the room polygons from the area table,
// the category legend, the label texts from the table rows and the room
// label texts placed in the outlines.
#include <algorithm>
#include <cmath>

#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/room_texts.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

// The position in these arrays fixes the category number. AssignRoomCategories puts an empty entry
// at index 0, so name k becomes category k + 1: "VF" at k = 2 is category 3, and its area goes
// into AreaSums[3].
const char* const kSchemeA[5] = {"HNF", "NNF", "VF", "FF", "AGF"};
const char* const kSchemeB[5] = {"NF", "TF", "VF", "KGF", "AGF"};

std::string LeftTrimmed(const std::string& s) {
  const size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

// A cell that could be read both ways takes the comma reading, because the point is tried only
// after the comma fails.
bool AreaValue(const std::string& cell, double& value) {
  return ParseDecimal(cell, value, ',') || ParseDecimal(cell, value, '.');
}

}  // namespace

// Builds the name lists first, then decides which one numbers the categories, then stamps the
// sides and sums the areas. The sides and sums store indices into the chosen list, so these stages
// can't be reordered. PlaceCategoryLegend later reads the names, UseCodes and AreaSums left in
// State.
void TVecList::AssignRoomCategories(const TStringGrid& area, const TStringGrid& codes, int32_t s) {
  const TDigitizerView& d = State.Digitizer;
  // The category column of the area table: s = 0 gives column 1, s = 1 column 3, s = 2 column 4.
  const int32_t c = s != 0 ? s + 2 : 1;
  const bool mode2 = d.ColouringMode == 2;
  State.CategoryNames.Clear(mode2);
  State.CategoryNames.Add("");
  if (mode2) {
    for (int32_t r = 1; r < area.RowCount(); ++r) State.CategoryNames.Add(PadCode(area.Cell(c, r)));
  } else {
    const bool b = DetectScheme(codes);
    State.SchemeB = b;
    for (const char* name : b ? kSchemeB : kSchemeA) State.CategoryNames.Add(name);
  }
  State.CodeNames.Clear(true);
  State.CodeNames.Add("");
  if (codes.ColCount() > 1)
    for (int32_t r = 0; r < codes.RowCount(); ++r) State.CodeNames.Add(codes.Cell(1, r));
  // Flags go by position in CodeNames, so they can be set only once that list is complete.
  std::vector<bool> used(static_cast<size_t>(State.CodeNames.Count()), false);
  // The codes replace the category names only in mode 2, when both lists hold more than the
  // leading empty entry and every category name is also a code. One miss falls back to
  // CategoryNames.
  bool all = State.CategoryNames.Count() >= 2 && State.CodeNames.Count() > 1 && mode2;
  for (const std::string& name : State.CategoryNames.Items) {
    const int32_t i = State.CodeNames.IndexOf(name);
    if (i < 0)
      all = false;
    else
      used[static_cast<size_t>(i)] = true;
  }
  State.UseCodes = all;
  const int32_t base = Count() > 0 ? GetVec(0)->Chain : 0;
  for (int32_t i = 0; i < Count(); ++i) {
    TVec* v = GetVec(i);
    // Table rows follow the chain numbers, counted from the first vector's chain: with base 5,
    // chain 5 reads row 1 and chain 7 row 3. The 64-bit difference can't overflow. Sides whose
    // chain has no row keep their old FitPos and CategoryIndex.
    const int64_t r = int64_t{v->Chain} - base + 1;
    if (r < 1 || r >= area.RowCount()) continue;
    const int32_t row = static_cast<int32_t>(r);
    v->FitPos = CategoryOfCode(area.Cell(3, row));
    v->CategoryIndex = State.UseCodes ? State.CodeNames.IndexOf(area.Cell(3, row))
                                      : State.CategoryNames.IndexOf(PadCode(area.Cell(c, row)));
  }
  if (State.UseCodes) {
    State.CodeNames.Unsort();
    // Unused codes are blanked and not removed, since removal would shift the indices just stored
    // in CategoryIndex. The legend skips blank names.
    for (size_t i = 0; i < used.size(); ++i)
      if (!used[i]) State.CodeNames.Items[i].clear();
  }
  const TNameList& names = State.UseCodes ? State.CodeNames : State.CategoryNames;
  State.AreaSums.assign(static_cast<size_t>(std::max(names.Count(), 1)), 0.0);
  for (int32_t r = 1; r < area.RowCount(); ++r) {
    double value;
    if (area.Cell(2, r).empty() || !AreaValue(area.Cell(2, r), value)) continue;
    if (mode2) {
      // With s = 2, rows coded "AGF" stay out of the sums, though their sides were given a
      // category above.
      if (c == 4 && area.Cell(3, r) == "AGF") continue;
      const int32_t i = State.UseCodes ? State.CodeNames.IndexOf(area.Cell(3, r))
                                       : State.CategoryNames.IndexOf(PadCode(area.Cell(c, r)));
      if (i >= 0 && i < static_cast<int32_t>(State.AreaSums.size()))
        State.AreaSums[static_cast<size_t>(i)] += value;
    } else {
      const std::string& code = area.Cell(3, r);
      for (int32_t k = 0; k < 5; ++k) {
        const std::string name = (State.SchemeB ? kSchemeB : kSchemeA)[k];
        // A prefix is enough: "NNF 3" fails on "HNF", matches "NNF" at k = 1 and adds to
        // AreaSums[2]. The first match ends the search, and a code matching none adds nothing.
        if (code.compare(0, name.size(), name) == 0) {
          if (k + 1 < static_cast<int32_t>(State.AreaSums.size()))
            State.AreaSums[static_cast<size_t>(k + 1)] += value;
          break;
        }
      }
    }
  }
}

// Writes the legend into target, discarding what target held, but also recolours layers 7 and 8 of
// this list. Needs the names and sums from AssignRoomCategories.
void TVecList::PlaceCategoryLegend(double dpi, double default_x, TVecList& target,
                                   const std::string& title, double t, int32_t decimals) {
  if (dpi < 1) dpi = 400;
  auto mm = [dpi](double v) { return dpi * v / 25.4; };
  const TNameList& names = State.UseCodes ? State.CodeNames : State.CategoryNames;
  target.FreeAll();
  target.Texts.FreeAllTexts();
  for (int32_t i = 0; i < Count(); ++i)
    if (GetVec(i)->Layer == 7 || GetVec(i)->Layer == 8) GetVec(i)->Color = 0;
  // Layout unit in pixels, 8/7 of the text height; the line spacing and box sizes below are
  // multiples of it.
  const double c = mm(t * 8 / 7);
  double ax = default_x, ay = 0, ox = mm(20), oy = mm(20) + c;
  int32_t obj = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    std::string text = GetVec(i)->Text;
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    // Case is ignored, and if several sides match, the last one sets the anchor.
    if (GetVec(i)->Layer == 7 && text == "obj") obj = i;
  }
  if (obj >= 0) {
    const int32_t chain = GetVec(obj)->Chain;
    // Start values above any real coordinate, so the first side of the chain replaces them. The
    // legend then starts at the chain's smallest X1 and Y1 in place of default_x and the 20 mm
    // margins.
    ax = ay = 1e300;
    for (int32_t i = 0; i < Count(); ++i)
      if (TVec* v = GetVec(i); v->Chain == chain) {
        ax = std::min({ax, v->X1}), ay = std::min({ay, v->Y1});
        v->Color = -1;
      }
    ox = 0, oy = c;
  }
  const double left = ax + ox;
  double baseline = ay + oy;
  auto text_at = [&](double x, double y, const std::string& s) {
    auto text = TText::Create(x, y, Engine.RasterSettings);
    text->Text = s;
    text->Height = t;
    text->Layer = 7;
    text->Color = 0;
    text->Angle = 0;
    text->WidthFactor = 1;
    // Hundredths of a pixel, clamped to 16 bits: 2.54 mm at 400 dpi is 40 pixels, stored as 4000.
    text->PixelHeight =
        static_cast<uint16_t>(std::clamp<int64_t>(RoundHalfEven64(mm(t) * 100), 0, 65535));
    target.Texts.AddText(std::move(text));
  };
  text_at(left, baseline, title);
  baseline += 2 * c;
  // Counts printed entries only, so skipped names leave no gap in the legend, while i remains the
  // category index.
  int32_t p = 0;
  for (int32_t i = 1; i < names.Count(); ++i) {
    const std::string name = LeftTrimmed(names.Items[static_cast<size_t>(i)]);
    if (name.empty() || name == "-") continue;
    const double y = baseline + 1.75 * c * p;
    std::string s = name;
    if (State.Digitizer.WithAreaSum && i < static_cast<int32_t>(State.AreaSums.size()))
      s += " [" + FormatFixed(State.AreaSums[static_cast<size_t>(i)], decimals, ',') + " m2]";
    text_at(left + 3.75 * c, y, s);
    const int32_t first = target.Count();
    // Each box gets its own chain number. It is 3c wide and c high, standing on the text's
    // baseline, with 0.75c left before the text.
    target.AddRectangleChain(7, 1000000 + p, left, y, left + 3 * c, y - c, 1);
    for (int32_t k = first; k < target.Count(); ++k) {
      if (State.Digitizer.ColouringMode == 2)
        target.GetVec(k)->CategoryIndex = i;
      else
        target.GetVec(k)->FitPos = i;
    }
    ++p;
  }
}

// The side texts must be set before PlaceRoomLabels, which reads them from the head of each chain.
void TVecList::ApplyAreaTableLabels(const TStringGrid& area, bool rebuild, double dpi,
                                    TVecList* dimensions, const TGeoRef* georef) {
  const TDigitizerView& d = State.Digitizer;
  const int32_t base = Count() > 0 ? GetVec(0)->Chain : 0;
  auto row_of = [&](const TVec& v) {
    const int64_t r = int64_t{v.Chain} - base + 1;
    return r >= 1 && r < area.RowCount() ? static_cast<int32_t>(r) : -1;
  };
  for (int32_t i = 0; i < Count(); ++i) {
    TVec* v = GetVec(i);
    const int32_t r = row_of(*v);
    if (r < 0) continue;
    v->Text.clear();
    double value;
    // The text is already cleared here, so a room below the limit ends up without a label. An area
    // that can't be parsed doesn't hide the room.
    if (v->Layer == 4 && AreaValue(area.Cell(2, r), value) && value < d.ShowFromArea) continue;
    if (v->Layer == 7 || v->Layer == 8) {
      v->Text = area.Cell(1, r);
      continue;
    }
    std::string label;
    // Tabs separate the parts; PlaceRoomLabels splits at them and sets one line per part.
    if (d.RoomNumber) label = JoinTab(label, RoomNumber(r));
    if (d.Designation) label = JoinTab(label, area.Cell(1, r));
    if (d.AreaValue) label = JoinTab(label, area.Cell(2, r) + " m2");
    if (d.UsageCode) label = JoinTab(label, area.Cell(3, r));
    if (d.ObjectNumber) label = JoinTab(label, area.Cell(4, r));
    v->Text = label;
  }
  if (rebuild)
    PlaceRoomLabels(dpi);
  else
    Texts.FreeAllTexts();
  if (d.Mode == 1)
    for (int32_t i = 0; i < Count(); ++i)
      if (TVec* v = GetVec(i); (v->Layer == 12 || v->Layer == 13) && row_of(*v) >= 0)
        v->Text = area.Cell(1, row_of(*v));
  if (d.Mode == 1 && dimensions) dimensions->BuildDimensionTicks(*this, georef);
}

// Leaves the point alone and returns false if it lies in a chain. Otherwise y moves to the
// smallest crossing of the vertical through x with the sides, from NX * x + NY * y = D;
// near-vertical sides are skipped to avoid dividing by zero. Also returns false if no side spans
// x.
bool TVecList::RoomLabelAnchor(double& x, double& y) {
  if (ChainsContaining(RoundHalfEven(x), RoundHalfEven(y), nullptr)) return false;
  bool found = false;
  double best = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    const TVec* v = GetVec(i);
    if (std::fabs(v->NY) < 1e-9 || x < v->XMin || x > v->XMax) continue;
    const double cy = (v->D - x * v->NX) / v->NY;
    if (!found || cy < best) best = cy, found = true;
  }
  if (found) y = best;
  return found;
}

// Works chain by chain on a polygon list and hands the chains back at the end. Chains without a
// label are skipped with continue, because an early return would miss that last step.
void TVecList::PlaceRoomLabels(double dpi) {
  if (dpi < 1) dpi = 400;
  auto mm_to_px = [dpi](double mm) { return dpi * mm / 25.4; };
  const TDigitizerView& d = State.Digitizer;
  Texts.FreeAllTexts();
  auto poly = TPolyList::CreateFromVecList(*this);
  for (int32_t k = 0; k < poly->Count(); ++k) {
    TVecList& chain = *poly->GetChain(k);
    if (chain.Count() == 0) continue;
    const TVec* head = chain.GetVec(0);
    if (head->Chain <= 0) continue;
    if (head->Layer != 4 && !(head->Layer == 5 && d.FloorPolygon)) continue;
    const std::vector<std::string> lines = SplitText(head->Text, '\t');
    if (lines.empty()) continue;
    const int32_t n = static_cast<int32_t>(lines.size());
    double cx, cy;
    chain.CenterOfMass(cx, cy);
    const bool moved = chain.RoomLabelAnchor(cx, cy);
    // The two heights may be set in either order; the fit gets the smaller one first.
    const int32_t h1 = std::min(d.TextHeight1, d.TextHeight2);
    const int32_t h2 = std::max(d.TextHeight1, d.TextHeight2);
    chain.UpdateBounds();
    const double width_mm = (double(chain.XMax) - chain.XMin) * 25.4 / dpi;
    const double height_mm = (double(chain.YMax) - chain.YMin) * 25.4 / dpi;
    const double fitting = FitLabelHeight(h1, h2, lines, width_mm, height_mm, nullptr);
    double h = d.TextHeight1;
    switch (d.HeightRule) {
      case TDigitizerView::kHeightH1:
        h = d.TextHeight1;
        break;
      case TDigitizerView::kHeightH2:
        h = d.TextHeight2;
        break;
      case TDigitizerView::kHeightBetween:
        h = fitting;
        break;
      case TDigitizerView::kHeightH1OrH2:
        // Takes the setting nearer to the fitting height, TextHeight1 on a tie: with 2 and 4, a
        // fit of 2.8 or 3 gives 2.
        h = std::fabs(d.TextHeight1 - fitting) <= std::fabs(d.TextHeight2 - fitting)
                ? d.TextHeight1
                : d.TextHeight2;
        break;
    }
    const double x = cx + mm_to_px(LabelBlockOffsetX(lines, h));
    for (int32_t line = 0; line < n; ++line) {
      double y = cy - mm_to_px(LabelLineOffsetY(line, n, h));
      // An anchor moved onto an outline would have the block straddle that side. Half the block at
      // 1.4 heights per line plus half a height shifts it towards larger y: two lines of 10 pixels
      // move by 14 + 5 = 19.
      if (moved) y += mm_to_px(h) * 1.4 * n / 2 + mm_to_px(h) / 2;
      auto text = TText::Create(x, y, Engine.RasterSettings);
      text->Text = lines[static_cast<size_t>(line)];
      text->Height = h;
      text->PixelHeight =
          static_cast<uint16_t>(std::clamp<int64_t>(RoundHalfEven64(mm_to_px(h * 100)), 0, 65535));
      text->WidthFactor = 1.0;
      // Labels go ten layers above their outline: 4 becomes 14, 5 becomes 15.
      text->Layer = static_cast<uint8_t>(head->Layer + 10);
      text->Color = static_cast<int16_t>(d.BlackText ? 7 : LayerDxfColor(State, head->Layer));
      Texts.AddText(std::move(text));
    }
  }
  poly->MoveAllTo(*this);
}
