// Dimension chains of the architecture digitising: the groups of four
// elements on layers 12 and 13 (the dimension line, then three auxiliary
// lines) whose text holds the values of the chain, turned into ticks,
// extension lines and value texts of a dimension list.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "rasterctl/core/numbers.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/room_texts.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

constexpr int16_t kTickColor = 240;
constexpr double kTickRadius = 8;
constexpr double kExtensionHalfLength = 300;
constexpr double kValueHeightMM = 2.0;

}  // namespace

// Splits at each slash and keeps values and parts in step: an unreadable or empty part counts as 0
// but is still listed with its text, so "100/abc/100" gives 100, 0, 100. Parts are appended to the
// caller's vector, which is not cleared first.
std::vector<double> DimensionValues(const std::string& text, std::vector<std::string>* parts) {
  std::vector<double> values;
  if (text.empty()) return values;
  size_t start = 0;
  for (;;) {
    const size_t slash = text.find('/', start);
    const std::string part =
        text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    double v = 0;
    if (!ParseDecimal(part, v, ',')) v = 0;
    values.push_back(v);
    if (parts) parts->push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return values;
}

// Rebuilds this list from the source: for each usable chain a circle and an extension line per
// tick, then a copy of the dimension line as the base. The source must be a different list,
// because this one is emptied first.
void TVecList::BuildDimensionTicks(const TVecList& source, const TGeoRef* georef) {
  FreeAll();
  Texts.FreeAllTexts();
  const double dpi = georef && georef->RasterDpi() > 0 ? georef->RasterDpi() : 400;
  auto to_pixels = [&](double units) { return georef ? georef->UnitsToPixels(units) : units; };
  int32_t in_group = 0;
  for (int32_t index = 0; index < source.Count(); ++index) {
    const TVec& line = *source.GetVec(index);
    if (!IsDimensionLayer(line)) continue;
    // Only elements on dimension layers are counted, so others in between do not shift the groups.
    // Chains without values are counted as well, before they are skipped.
    if (in_group++ % 4 != 0) continue;
    std::vector<std::string> parts;
    const std::vector<double> values = DimensionValues(line.Text, &parts);
    const double ex = line.X2 - line.X1, ey = line.Y2 - line.Y1;
    const double length = std::hypot(ex, ey);
    // The length is a divisor below, and a line this short gives no usable direction.
    if (values.empty() || length < 1e-4) continue;
    auto base = TVec::CreateCopy(line);
    base->Color = static_cast<int16_t>(std::abs(base->Color));
    base->Marked = 0;
    // The index of the group's first element in the source; ApplyToSource finds the group again
    // through it.
    base->FitPos = index;
    // From here on the junctions carry the tick list: the base's StartJunction points to the first
    // extension line, and each extension line's EndJunction to the next. A null EndJunction on the
    // base means it is not joined to another.
    base->StartJunction = base->EndJunction = nullptr;
    const double angle = std::atan2(-ey, ex) * 180 / std::numbers::pi;
    TVec* previous = nullptr;
    auto tick = [&](double s) {
      const double g = to_pixels(s) * 0.01 / length;
      const double tx = line.X1 + g * ex, ty = line.Y1 + g * ey;
      AddVec(TVec::CreateCircle(line.Layer, tx, ty, kTickRadius, 1))->Color = kTickColor;
      TVec* extension = AddVec(TVec::CreateLine(
          line.Layer, tx - kExtensionHalfLength * line.NX, ty - kExtensionHalfLength * line.NY,
          tx + kExtensionHalfLength * line.NX, ty + kExtensionHalfLength * line.NY, 1));
      extension->Color = kTickColor;
      (previous ? previous->EndJunction : base->StartJunction) = extension;
      previous = extension;
    };
    double s = 0;
    for (size_t k = 0; k < values.size(); ++k) {
      const double v = values[k];
      // Values above 30 get their text in the middle of the segment, smaller ones at its starting
      // tick. "100/200" puts texts at 0.5 and 2, "20/20" at 0 and 0.2.
      const double f = to_pixels(v > 30 ? s + v / 2 : s) * 0.01 / length;
      auto text = std::make_unique<TText>();
      text->X = line.X1 + f * ex;
      text->Y = line.Y1 + f * ey;
      text->Text = parts[k];
      text->Layer = 1;
      text->Color = kTickColor;
      text->Height = kValueHeightMM;
      text->WidthFactor = 1.0;
      // The height is kept in hundredths of a pixel: 400 * 2 * 100 / 25.4 = 3149.6, rounded to
      // 3150. The clamp keeps a high resolution from wrapping the 16-bit field.
      text->PixelHeight = static_cast<uint16_t>(
          std::clamp<int64_t>(RoundHalfEven64(dpi * kValueHeightMM * 100 / 25.4), 0, 65535));
      text->Angle = angle;
      Texts.AddText(std::move(text));
      tick(s);
      s += v;
    }
    // The closing tick, so n values give n + 1 ticks.
    tick(s);
    // The base goes in last because tick() still writes to it through the pointer that is moved
    // away here.
    AddVec(std::move(base));
  }
}

namespace {

// The extension lines of a base in tick order; a link back to a line
// already passed ends the walk.
std::vector<TVec*> ExtensionLines(const TVec& base) {
  std::vector<TVec*> lines;
  for (TVec* e = base.StartJunction; e; e = e->EndJunction) {
    if (std::find(lines.begin(), lines.end(), e) != lines.end()) break;
    lines.push_back(e);
  }
  return lines;
}

// The lines whose D does not repeat an earlier one's within 1e-9.
std::vector<const TVec*> DistinctOffsets(const std::vector<TVec*>& lines) {
  std::vector<const TVec*> out;
  for (const TVec* v : lines) {
    bool repeated = false;
    for (const TVec* w : out) repeated = repeated || std::fabs(w->D - v->D) <= 1e-9;
    if (!repeated) out.push_back(v);
  }
  return out;
}

}  // namespace

// Moves the base and the extension lines linked to it; tick circles and value texts are not in
// that list and stay where they are.
void MoveBaseWithTicks(TVec& base, double dx, double dy) {
  base.Translate(dx, dy);
  for (TVec* e : ExtensionLines(base)) e->Translate(dx, dy);
}

// Finds the shift that brings the most ticks of both bases together, by counting the offsets of
// all tick pairs in bins of a tenth of a pixel. Returns 65536 if a base has no ticks or is already
// joined, if the two are not parallel, or if no bin reaches the minimum.
double BestTickOffset(const TVec& b1, const TVec& b2, double tolerance, int32_t minimum) {
  constexpr double kNone = 65536;
  if (!b1.StartJunction || !b2.StartJunction || b1.EndJunction || b2.EndJunction) return kNone;
  if (std::fabs(b1.NX * b2.NX + b1.NY * b2.NY) < 0.999999999) return kNone;
  const auto first = DistinctOffsets(ExtensionLines(b1));
  const auto second = DistinctOffsets(ExtensionLines(b2));
  constexpr int32_t kBins = 640;
  std::vector<int32_t> counts(2 * kBins + 1, 0);
  std::vector<double> first_offset(2 * kBins + 1, 0);
  auto bin_of = [](double v) {
    return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfEven64(v), -kBins, kBins));
  };
  for (const TVec* p : first)
    for (const TVec* q : second) {
      const double o = p->D - (p->NX * q->X1 + p->NY * q->Y1);
      if (!(std::fabs(o) <= tolerance)) continue;
      // An offset of -2.5 falls into bin -25, stored at index 615.
      const size_t bin = static_cast<size_t>(bin_of(10 * o) + kBins);
      // The first exact offset of a bin is kept, so the result is not rounded to tenths.
      if (counts[bin]++ == 0) first_offset[bin] = o;
    }
  const int32_t reach = bin_of(10 * tolerance);
  int32_t best = -1;
  for (int32_t b = -reach; b <= reach; ++b) {
    const int32_t c = counts[static_cast<size_t>(b + kBins)];
    // Bins are scanned upwards and only a higher count replaces the best, so a tie goes to the
    // lowest offset.
    if (c >= minimum && (best < 0 || c > counts[static_cast<size_t>(best)])) best = b + kBins;
  }
  return best < 0 ? kNone : first_offset[static_cast<size_t>(best)];
}

// Appends b2's extension lines to b1's list and marks b2 as joined through its EndJunction. b2's
// StartJunction still points to its own first line, now inside b1's list, so later moves of b1
// carry b2's ticks along.
void JoinTickLists(TVec& b1, TVec& b2) {
  const std::vector<TVec*> lines = ExtensionLines(b1);
  if (lines.empty())
    b1.StartJunction = b2.StartJunction;
  else
    lines.back()->EndJunction = b2.StartJunction;
  b2.EndJunction = &b1;
}

// Carries colours and shifts back to the groups of four. The source must still have the order it
// had in BuildDimensionTicks, since groups are found by index.
void TVecList::ApplyToSource(TVecList& source) {
  for (int32_t i = 0; i < Count(); ++i) {
    const TVec& base = *GetVec(i);
    if (!base.IsLine() || !base.StartJunction) continue;
    const int32_t a = base.FitPos;
    if (a < 0 || int64_t{a} + 3 >= source.Count()) continue;
    const TVec& first = *base.StartJunction;
    // The first tick was built centred on the dimension line's start, so the distance between them
    // is the total shift. Reading it from the tick and not from the base also covers joined bases,
    // whose ticks moved on without them.
    const double dx = (first.X1 + first.X2) / 2 - source.GetVec(a)->X1;
    const double dy = (first.Y1 + first.Y2) / 2 - source.GetVec(a)->Y1;
    for (int32_t k = a; k <= a + 3; ++k) {
      TVec& v = *source.GetVec(k);
      v.Color = base.Color;
      v.Translate(dx, dy);
    }
  }
  MarkAll(0);
  source.MarkAll(0);
}

namespace {

constexpr int16_t kFreeColor = 6;
constexpr int16_t kJoinedColor = 3;

bool IsFreeBase(const TVec& v) {
  return v.IsLine() && v.StartJunction && !v.EndJunction;
}

// Characters, not bytes, of a chain's values.
int32_t CharacterCount(const std::string& text) {
  int32_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted.
  for (const unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

// Aligns and joins the chains whose normal is (nx, ny). The sign counts as well, so lines running
// the opposite way are left out.
void TVecList::AssignDimensionChains(double nx, double ny) {
  PackList(*this);
  auto free_bases = [&] {
    std::vector<TVec*> bases;
    for (TOwnedObject* item : Items) {
      TVec* v = static_cast<TVec*>(item);
      if (IsFreeBase(*v) && std::fabs(v->NX - nx) + std::fabs(v->NY - ny) < 1e-4)
        bases.push_back(v);
    }
    return bases;
  };
  std::vector<TVec*> bases = free_bases();
  for (TVec* b : bases) b->Color = kFreeColor;
  // The upper limit keeps offsets within the 64 pixels the bins cover, and the "none" value 65536
  // far outside the tolerance.
  const double tolerance = std::clamp(State.Digitizer.DimensionTolerance, 4, 63);
  // One pass: every pair of free bases, the one with the longer text first;
  // the number of free bases left.
  auto pass = [&](int32_t minimum) {
    std::vector<TVec*> list = free_bases();
    // Chain is borrowed as the sort key for this pass and set to 0 at its end, so earlier chain
    // numbers of these bases are lost.
    for (TVec* b : list) b->Chain = CharacterCount(b->Text);
    std::stable_sort(list.begin(), list.end(),
                     [](const TVec* a, const TVec* b) { return a->Chain > b->Chain; });
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = i + 1; j < list.size(); ++j) {
        TVec& bi = *list[i];
        TVec& bj = *list[j];
        // The list is a snapshot, so it may hold bases joined earlier in this pass; for those the
        // result is 65536 and the pair is skipped.
        const double o = BestTickOffset(bi, bj, tolerance, minimum);
        if (!(std::fabs(o) < tolerance + 1)) continue;
        // o is how far bi's ticks lie from bj's along the normal of bi's
        // extension lines: bj moves that way by o, or bi back by o.
        const double ex = bi.StartJunction->NX, ey = bi.StartJunction->NY;
        // After sorting, bi never has the shorter text, so this branch means equal length and the
        // first base moves. Otherwise the longer chain stays put.
        if (bi.Chain <= bj.Chain)
          MoveBaseWithTicks(bi, -o * ex, -o * ey);
        else
          MoveBaseWithTicks(bj, o * ex, o * ey);
        JoinTickLists(bi, bj);
        bj.Color = kJoinedColor;
      }
    for (TVec* b : list) b->Chain = 0;
    return static_cast<int32_t>(free_bases().size());
  };
  int32_t left = static_cast<int32_t>(bases.size());
  // Starts by asking for five matching ticks and lowers the demand only after a pass that joined
  // nothing, so the strongest matches are made first. Two chains "100/200/100" have four ticks
  // each: they fail at 5 and can join at 4.
  for (int32_t minimum = 5; left > 1;) {
    const int32_t now = pass(minimum);
    if (now <= 1) break;
    if (now >= left) {
      if (minimum <= 1) break;
      --minimum;
    }
    left = now;
  }
  MarkAll(0);
}
