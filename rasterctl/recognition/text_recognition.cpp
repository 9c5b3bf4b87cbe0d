#include "rasterctl/recognition/text_recognition.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/win/codepage.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/ops/quarter_turns.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"
#include "rasterctl/recognition/chain_building.h"
#include "rasterctl/recognition/character_classifier.h"
#include "rasterctl/recognition/character_samples.h"
#include "rasterctl/recognition/hatch_file.h"
#include "rasterctl/recognition/outside_engine.h"
#include "rasterctl/recognition/recognition_interface.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/text_layout.h"
#include "rasterctl/recognition/word_building.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

// Runs touching at a corner belong to one candidate: the hairlines of a
// small serif face often hold together only so.
constexpr int32_t kCandidateGap = 1;

struct TTextRecognitionState {
  // Raised by every run, shown in the progress text.
  int32_t RunCounter = 0;
  // Set while a turned copy of the raster is read: the hatch lines of its
  // characters would lie in the copy's frame, not in the drawing's.
  bool Turned = false;
  // Set while a TWithoutOutsideEngine lives.
  bool WithoutEngine = false;
  // Set while a page is read at twice its size.
  bool Enlarged = false;
  // Set while a page is read with its broken strokes closed.
  bool Thickened = false;
};

TTextRecognitionState& State(TRasterEngine& engine) {
  return engine.State<TTextRecognitionState>();
}

// The least width and height of a candidate: 3 pixels, and 2 below 300
// dpi, where the stems of "i" and "l" and the bar of a dash of a 9 point
// face are two pixels wide, as they are on a page read at twice its size
// (a stem one pixel wide doubled).
int32_t CandidateMinSize(TCRaster& raster) {
  if (State(raster.Engine()).Enlarged) return 2;
  return raster.GetDpi() > 0 && raster.GetDpi() < 300 ? 2 : 3;
}

// Progress of a part of the run in the percent range of its stage; only
// the steps reach the caller (the run itself starts and ends it).
TRasterProgress StageProgress(TRasterEngine& engine, const TRasterProgress& progress, int32_t base,
                              int32_t span) {
  ProgressStageRange(engine, base, span);
  if (!progress) return {};
  return [progress](int32_t position, int32_t total, int32_t phase) {
    return phase == 1 && progress(position, total, 1);
  };
}

// Paints the vectors that pass the filter white into the raster.
void PaintWhite(TCRaster& raster, TVecList& vectors, bool (*keep)(const TVec&)) {
  TRasterEngine& engine = raster.Engine();
  TVecList chosen(engine);
  chosen.Borrowing = true;
  for (int32_t i = 0; i < vectors.Count(); ++i) {
    TVec* v = vectors.GetVec(i);
    if (v && keep(*v)) chosen.BorrowVec(v);
  }
  if (chosen.Count() > 0) RecognitionServices(engine).PaintVectorsIntoRaster(raster, 255, chosen);
  chosen.ReleaseAll();
}

bool LineOfLayer8(const TVec& v) {
  return v.Layer == 8 && v.Length() >= 1;
}

bool LongLine(const TVec& v) {
  return v.Length() >= 30;
}

void PaintCandidates(TCRaster& raster, const TGCRTopList& candidates,
                     bool (*which)(const TGCRTop&)) {
  raster.OpenRowCache(100, false);
  for (int32_t i = 0; i < candidates.Count(); ++i) {
    const TGCRTop* t = candidates.GetCandidate(i);
    if (t && which(*t)) t->Paint(raster, 1, 255);
  }
  raster.FlushRowCache();
}

// The second pass: the characters that the long lines touched, found again
// with the lines and the first pass's candidates blanked.
int32_t SecondPassWithoutLines(TCRaster& raster, TVecList& lines, TGCRTopList& candidates,
                               const TRasterProgress& progress) {
  TRasterEngine& engine = raster.Engine();
  TTextRecognitionParams& p = TextRecognitionParams(engine);
  int32_t status = raster.SaveUndoAll();
  if (status <= 0) return status;
  PaintWhite(raster, lines, &LongLine);
  PaintCandidates(raster, candidates, [](const TGCRTop&) { return true; });
  TTopGlobals& g = TopGlobals(engine);
  g.CharacterParam = p.Pass = 2;
  TGCRTopList found;
  status = ExtractComponents(raster, TRect{0, 0, raster.GetWidth() - 1, raster.GetHeight() - 1},
                             &found, nullptr, CandidateMinSize(raster), p.MaxCharSize, 5,
                             kCandidateGap, false, StageProgress(engine, progress, 20, 10));
  g.CharacterParam = p.Pass = 1;
  for (int32_t i = 0; i < found.Count(); ++i) {
    TGCRTop* t = found.GetCandidate(i);
    if (t->Shape() == kShapeDot) continue;
    found.Items[static_cast<size_t>(i)] = nullptr;
    candidates.Add(t);
  }
  SortCandidates(candidates);
  raster.Undo();
  return status;
}

bool VerticalChain(const TKette& chain) {
  const int32_t k = WrapDirection(chain.Direction);
  return (k >= 11 && k <= 13) || (k >= 35 && k <= 37);
}

// A body standing alone at either end of an upright or downward line
// (the "4" of "4,50" set along a wall, parted from the rest by its comma)
// takes that line's direction: it is read so, not in the page's main
// direction, and may join the line. Which chains took a direction.
std::vector<uint8_t> DirectLoneBodies(TKetten& chains) {
  std::vector<uint8_t> directed(static_cast<size_t>(chains.Count()), 0);
  for (int32_t i = 0; i < chains.Count(); ++i) {
    TKette& s = *chains.Get(i);
    if (s.Count() != 1 || s.Members[0]->Mark) continue;
    const int32_t sw = s.XMax - s.XMin + 1;
    for (int32_t j = 0; j < chains.Count(); ++j) {
      const TKette& v = *chains.Get(j);
      if (v.Count() < 2 || !VerticalChain(v)) continue;
      const int32_t vw = v.XMax - v.XMin + 1;
      const int32_t overlap = std::min(v.XMax, s.XMax) - std::max(v.XMin, s.XMin) + 1;
      const int32_t gap = std::max(s.YMin - v.YMax, v.YMin - s.YMax);
      if (2 * overlap < sw || 3 * sw > 4 * vw || gap > vw) continue;
      s.Direction = v.Direction;
      s.Angle = v.Angle;
      directed[static_cast<size_t>(i)] = 1;
      break;
    }
  }
  return directed;
}

// The directions a chain is tested in.
void TestedDirections(const TKette& chain, const TTextRecognitionParams& p, bool directed,
                      bool& upright, bool& turned) {
  const int32_t k = chain.Direction;
  if (chain.Count() == 1 && !directed) {
    upright = p.MainDirection == 0 || p.MainDirection == 12;
    turned = p.MainDirection == 24 || p.MainDirection == 36;
  } else if (p.AnyAngle) {
    if (p.NoOrientation) {
      upright = turned = true;
    } else {
      int32_t d = WrapDirection(k - p.MainDirection);
      if (d >= 24) d -= 48;
      upright = d >= -12 && d <= 12;
      turned = d <= -12 || d >= 12;
    }
  } else {
    // Possible: 0, 90, 180, 270 degrees.
    upright = (k == 0 && p.Possible[0]) || (k == 12 && p.Possible[3]);
    turned = (k == 0 && p.Possible[2]) || (k == 12 && p.Possible[1]);
  }
}

// The angle of a text in degrees (counter-clockwise), snapped to the axes
// within the tolerance.
double TextAngle(const TKette& chain, const TTextRecognitionParams& p) {
  double a = 360 - chain.Angle * 180 / std::numbers::pi;
  while (a >= 360) a -= 360;
  while (a < 0) a += 360;
  const double t = p.AnyAngle ? std::max(4 - (chain.Count() - 2) * 0.6, 1.0) : 44;
  if (a < t || a > 360 - t) return 0;
  for (double axis : {90.0, 180.0, 270.0})
    if (std::fabs(a - axis) < t) return axis;
  return a;
}

void OutputText(TCRaster& raster, TTextList& texts, const std::string& text, const TKette& chain,
                const TTextRecognitionParams& p) {
  auto t = TText::Create(chain.StartX, chain.StartY, raster.Engine().RasterSettings);
  std::string fixed = FixTextCase(text, p);
  if (fixed.size() > kTextMaxLength) fixed.resize(kTextMaxLength);
  t->Text = Cp1252ToUtf8(fixed);
  t->PixelHeight = static_cast<uint16_t>(std::clamp(RoundHalfEven(chain.Height * 100), 0, 65535));
  t->Height = RoundHalfEven(RasterPixelsToMm(raster, chain.Height) * 2) / 2.0;
  t->WidthFactor = 1.0;
  t->Oblique = chain.Variant ? 15.0F : 0.0F;
  t->Angle = TextAngle(chain, p);
  t->Justify = 0;
  texts.AddText(std::move(t));
}

// Every member's character and second character from its first entry,
// with how sure each is as a figure (from the ranked list as the
// classification left it).
void TakeCharacters(TKette& chain) {
  for (TGCRTop* m : chain.Members)
    if (m->Upright) {
      m->Char = (*m->Upright)[0].Char;
      m->Second = (*m->Upright)[0].Second;
      const TCandidateList& ranked = m->Raw ? *m->Raw : *m->Upright;
      if (m->HalfMargins[0] >= 0 && m->Second != 0) {
        m->Margin = m->HalfMargins[0];
        m->SecondMargin = m->HalfMargins[1];
      } else {
        m->Margin = FigureMargin(ranked, FigureOf(m->Char));
        m->SecondMargin = kEmptyScore;
      }
    }
}

// Whether a chain's reading can be trusted. Letters whose strokes broke
// apart (a light copy, a soft scan) are read as stems and brackets ("iii",
// "L]", "()") that match their templates only loosely; such a chain gives
// no text, and its ink stays for the vectoriser. Noise on the page raises
// the distances of all members evenly without turning them into stems, and
// text read right lies well below these mean distances.
bool SureChain(const TKette& chain, bool thickened, bool enlarged) {
  double sum = 0;
  int32_t stems = 0, loose = 0, characters = 0;
  for (const TGCRTop* m : chain.Members) {
    // The outside engine's confident answer is sure whatever the templates
    // say.
    const int32_t distance = m->EngineRead ? 0 : m->Quality;
    sum += distance;
    if (distance >= 40) ++loose;
    for (const uint8_t c : {m->Char, m->Second}) {
      if (c == 0 || c == '*') continue;
      ++characters;
      if (std::strchr("iIl1[]()|/\\Jj!", c) != nullptr) ++stems;
    }
  }
  const double n = chain.Count();
  const double mean = sum / n;
  const double stem_share = characters > 0 ? stems / static_cast<double>(characters) : 0;
  // Closed strokes match the templates well where the letters came whole;
  // where they did not, single letters go wrong ("Dimen", "Heiien") while
  // the others keep the mean low: only a close match of more than stems is
  // taken.
  if (thickened) return mean <= 13 && stem_share < 0.5;
  // On a page read at twice its size the thin joins of a small serif face
  // break into brackets and stems ("Dan]en", "Rechnuncc"): a loose match
  // gives no text whatever its stems.
  if (enlarged && mean > 20) return false;
  if (mean <= 14) return true;
  if (mean > 30 || stem_share >= 0.5) return false;
  if (mean <= 20) return true;
  return stem_share < 0.3 && loose < 0.2 * n;
}

bool Dotted(const TGCRTop& m, const std::vector<TGCRTop*>& marks);

// Whether every "i" and "j" of the chain has its dot: one without is the
// broken stem of another letter ("Danien" for "Damen").
bool StemsDotted(const TKette& chain, const std::vector<TGCRTop*>& marks) {
  return std::all_of(chain.Members.begin(), chain.Members.end(), [&](const TGCRTop* m) {
    return (m->Char != 'i' && m->Char != 'j') || Dotted(*m, marks);
  });
}

// The sure words of a line of a closed light copy that is not sure as a
// whole: where single letters stayed broken ("Danien LJnd" in a line read
// right otherwise), each run of words that match closely comes out as a
// text of its own, and the members of the others are left unread (their
// ink stays). Whether a text came out.
bool OutputSureWords(TCRaster& raster, TTextList& texts, TKette& chain,
                     const std::vector<TGCRTop*>& marks, const TTextRecognitionParams& p) {
  if (WrapDirection(chain.Direction) != 0 || chain.Count() < 2) return false;
  const size_t n = chain.Members.size();
  // The words: the members up to one followed by a word gap.
  std::vector<std::pair<size_t, size_t>> words;
  for (size_t start = 0, i = 0; i < n; ++i)
    if ((chain.Members[i]->ShapeClass & kMarkWordGap) || i + 1 == n) {
      words.emplace_back(start, i + 1);
      start = i + 1;
    }
  std::vector<uint8_t> sure(words.size(), 0);
  for (size_t w = 0; w < words.size(); ++w) {
    TKette word = chain;
    word.Members.assign(chain.Members.begin() + static_cast<std::ptrdiff_t>(words[w].first),
                        chain.Members.begin() + static_cast<std::ptrdiff_t>(words[w].second));
    std::string text = BuildText(word);
    // A word of a single character is too little to judge its reading by,
    // and an "i" without its dot is the broken stem of another letter.
    // A capital after a small letter ("HerTen") is a broken small one, and
    // a bracket or bar in a word ("Anschrif[", "50(Pos.") or a "J" after its
    // first letter ("LJnd") a broken letter.
    bool mixed = text.find_first_of("[]|") != std::string::npos ||
                 text.find_first_of("(J", 1) != std::string::npos ||
                 text.substr(0, text.size() - 1).find(')') != std::string::npos;
    for (size_t i = 1; i < text.size(); ++i)
      mixed = mixed || (std::isupper(static_cast<unsigned char>(text[i])) &&
                        std::islower(static_cast<unsigned char>(text[i - 1])));
    sure[w] = word.Count() >= 2 && !mixed && StemsDotted(word, marks) &&
              SureChain(word, true, false) && !IsImplausible(text, true);
  }
  bool any = false;
  const double ux = std::cos(chain.Angle), uy = std::sin(chain.Angle);
  const TGCRTop& first = *chain.Members[0];
  for (size_t w = 0; w < words.size();) {
    if (!sure[w]) {
      for (size_t i = words[w].first; i < words[w].second; ++i) chain.Members[i]->Chain = -1;
      ++w;
      continue;
    }
    size_t end = w;
    while (end < words.size() && sure[end]) ++end;
    TKette run = chain;
    run.Members.assign(chain.Members.begin() + static_cast<std::ptrdiff_t>(words[w].first),
                       chain.Members.begin() + static_cast<std::ptrdiff_t>(words[end - 1].second));
    // The run starts where its first member lies along the line.
    const TGCRTop& start = *run.Members[0];
    const double along = (start.XMin - first.XMin) * ux + (start.YMax - first.YMax) * uy;
    run.StartX += along * ux;
    run.StartY += along * uy;
    OutputText(raster, texts, BuildText(run), run, p);
    any = true;
    w = end;
  }
  return any;
}

// A small "2" or "3" read on its own, raised right after the "m" that
// ends a line's word, is the unit's exponent: "m²" and "m³" come out as
// one text, the figure erased with the line.
void TakeExponents(TKetten& chains) {
  for (int32_t i = 0; i < chains.Count(); ++i) {
    TKette& s = *chains.Get(i);
    if (s.Rejected || s.Count() != 1 || WrapDirection(s.Direction) != 0) continue;
    TGCRTop& e = *s.Members[0];
    if (e.Char != '2' && e.Char != '3') continue;
    bool taken = false;
    for (int32_t j = 0; j < chains.Count() && !taken; ++j) {
      TKette& l = *chains.Get(j);
      if (j == i || l.Rejected || WrapDirection(l.Direction) != 0) continue;
      for (size_t k = 0; k < l.Members.size() && !taken; ++k) {
        TGCRTop& m = *l.Members[k];
        // An "m" that ends a word.
        if (m.Char != 'm' || m.Second != 0 || m.Follows != 0 ||
            (m.ShapeClass & (kMarkPeriod | kMarkComma)) ||
            (k + 1 < l.Members.size() && !(m.ShapeClass & kMarkWordGap)))
          continue;
        const int32_t height = m.YMax - m.YMin + 1;
        // Beside the "m", its foot above the middle of the "m", its head no
        // higher than a capital above it, and smaller than the "m" is high.
        if (e.XMin < m.XMax - 1 || e.XMin > m.XMax + height / 2) continue;
        if (2 * e.YMax > m.YMin + m.YMax || e.YMin < m.YMin - height) continue;
        if (e.YMax - e.YMin + 1 > height) continue;
        m.Follows = e.Char == '2' ? 0xB2 : 0xB3;
        e.Mark = true;
        s.Rejected = true;
        taken = true;
      }
    }
  }
}

// A narrow piece that may be one stem of a letter whose thin joins broke
// apart (a serif face at 200 dpi: "n" read as "ii", "m" as "iii" or "In",
// "h" as "li").
bool StemPiece(const TGCRTop& m) {
  if (!m.Upright) return false;
  const TCandidateEntry& e = (*m.Upright)[0];
  if (e.Second != 0) return false;
  if (std::strchr("iIl1[]|!jJ", e.Char) == nullptr) return false;
  return 2 * (m.XMax - m.XMin + 1) <= m.YMax - m.YMin + 1;
}

// Whether a dot or stroke of the page lies just above the piece: the dot of
// a real "i" (or "j"), which the broken stem of a letter has not.
bool Dotted(const TGCRTop& m, const std::vector<TGCRTop*>& marks) {
  const int32_t height = m.YMax - m.YMin + 1;
  for (const TGCRTop* t : marks) {
    if (t->XMax < m.XMin - 1 || t->XMin > m.XMax + 1) continue;
    if (t->YMax >= m.YMin || t->YMax < m.YMin - height) continue;
    return true;
  }
  return false;
}

// Whether the pieces stand as the stems of letter c do: "n", "m" and "u"
// of stems as high as each other, "h" of a tall stem and a low piece.
bool StemsStandAs(uint8_t c, TGCRTop* const* pieces, size_t count) {
  int32_t low = 65536, high = 0;
  for (size_t j = 0; j < count; ++j) {
    low = std::min(low, pieces[j]->YMax - pieces[j]->YMin + 1);
    high = std::max(high, pieces[j]->YMax - pieces[j]->YMin + 1);
  }
  const auto same_foot = [&] {
    for (size_t j = 1; j < count; ++j)
      if (std::abs(pieces[j]->YMax - pieces[0]->YMax) * 6 > low) return false;
    return true;
  };
  if (!same_foot()) return false;
  switch (c) {
    case 'n':
    case 'u':
      return count == 2 && high * 6 <= low * 7;
    case 'm':
      return high * 6 <= low * 7;
    case 'h': {
      const int32_t stem = pieces[0]->YMax - pieces[0]->YMin + 1;
      return count == 2 && stem == high && high * 4 >= low * 5 &&
             pieces[1]->YMax - pieces[1]->YMin + 1 == low;
    }
    default:
      return false;
  }
}

// The median height of the chain's members read surely as small letters
// without ascender or descender; without one, a height whose seven sixths
// (the most a joined small letter may stand) are four fifths of the
// chain's tallest member's.
int32_t SureXHeight(const TKette& chain) {
  std::vector<int32_t> heights;
  int32_t tallest = 0;
  for (const TGCRTop* m : chain.Members) {
    const int32_t height = m->YMax - m->YMin + 1;
    tallest = std::max(tallest, height);
    if (!m->Upright) continue;
    const TCandidateEntry& e = (*m->Upright)[0];
    if (e.Second == 0 && e.Score <= 30 && std::strchr("acemnorsuvwxz", e.Char) != nullptr)
      heights.push_back(height);
  }
  if (heights.empty()) return tallest * 4 * 6 / (5 * 7);
  std::nth_element(heights.begin(),
                   heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2),
                   heights.end());
  return heights[heights.size() / 2];
}

// The median gap between the members of a horizontal chain (pixels).
int32_t MedianGap(const TKette& chain) {
  std::vector<int32_t> gaps;
  for (size_t i = 1; i < chain.Members.size(); ++i)
    gaps.push_back(chain.Members[i]->XMin - chain.Members[i - 1]->XMax - 1);
  if (gaps.empty()) return 0;
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                   gaps.end());
  return gaps[gaps.size() / 2];
}

// Joins the pieces of a letter that fell apart into stems. Two or three
// neighbours of a horizontal chain that stand closer than the line's usual
// gap between letters, at least one of them a bare stem and none with a dot
// above it, are read as one candidate; the joined reading replaces the
// pieces when it is "n", "m", "u" or "h" whose stems stand as that letter's
// do, no higher than the line's small letters for all but the "h", and it
// matches better than the pieces together (each piece read as a character
// of its own pays its own distance), by far unless their gaps are a third
// of the usual one or less. A real "ii", "ll" or "ill" keeps its reading:
// an "i" has its dot, and an "l" is higher than a small letter.
void JoinStemPieces(TKette& chain, int32_t number, TGCRTopList& candidates,
                    const std::vector<TGCRTop*>& marks, TCharacterSampler& sampler,
                    const TTextRecognitionParams& p) {
  if (WrapDirection(chain.Direction) != 0 || chain.Count() < 3) return;
  const int32_t usual = MedianGap(chain);
  if (usual < 1) return;
  const auto gap = [](const TGCRTop& a, const TGCRTop& b) { return b.XMin - a.XMax - 1; };
  const int32_t x_height = SureXHeight(chain);
  std::vector<TGCRTop*> near;
  bool near_taken = false;
  for (size_t i = 0; i + 1 < chain.Members.size(); ++i) {
    for (size_t count = 3; count >= 2; --count) {
      if (i + count > chain.Members.size()) continue;
      bool fits = true, stem = false, stems = true, broken = true;
      for (size_t j = i; j < i + count && fits; ++j) {
        const TGCRTop& m = *chain.Members[j];
        if (!m.Upright) fits = false;
        if (j > i) {
          const int32_t g = gap(*chain.Members[j - 1], m);
          if (g >= usual && g > 0) fits = false;
          broken = broken && 3 * g <= usual;
        }
        stem = stem || StemPiece(m);
        stems = stems && m.Upright && (*m.Upright)[0].Second == 0 &&
                std::strchr("iIl1[]|!jJ", (*m.Upright)[0].Char) != nullptr;
      }
      // Only stems, or a stem broken off its neighbour, standing as a small
      // letter's or an "h"'s: the others are not classified again.
      if (!fits || !stem || !(stems || broken)) continue;
      TGCRTop& first = *chain.Members[i];
      TGCRTop* const* run = chain.Members.data() + i;
      if (!near_taken) {
        // The page's marks above the chain, once for the chain.
        near_taken = true;
        const int32_t height = chain.YMax - chain.YMin + 1;
        for (TGCRTop* t : marks)
          if (t->XMax >= chain.XMin - 1 && t->XMin <= chain.XMax + 1 && t->YMax < chain.YMax &&
              t->YMax >= chain.YMin - height)
            near.push_back(t);
      }
      if (std::any_of(run, run + count, [&](const TGCRTop* m) { return Dotted(*m, near); }))
        continue;
      int32_t top = first.YMin, bottom = first.YMax;
      for (size_t j = 1; j < count; ++j) {
        top = std::min(top, run[j]->YMin);
        bottom = std::max(bottom, run[j]->YMax);
      }
      const bool small = 6 * (bottom - top + 1) <= 7 * x_height;
      if (!(small && StemsStandAs(count == 2 ? 'n' : 'm', run, count)) &&
          !StemsStandAs(count == 2 ? 'h' : 0, run, count))
        continue;
      std::unique_ptr<TTop> ink =
          TTop::CreateBand(first, first.XMin, first.XMax, first.YMin, first.YMax);
      float pieces = 0;
      for (size_t j = i; j < i + count; ++j) {
        const TGCRTop& m = *chain.Members[j];
        pieces += (*m.Upright)[0].Score;
        if (j == i) continue;
        std::unique_ptr<TTop> part = TTop::CreateBand(m, m.XMin, m.XMax, m.YMin, m.YMax);
        ink->Absorb(*part);
      }
      if (ink->Overflow) continue;
      std::unique_ptr<TGCRTop> joined = TGCRTop::CreateFromTop(*ink, first.PassNumber, p);
      float upright = kEmptyScore, turned = kEmptyScore;
      sampler.ClassifyMember(*joined, chain.Direction, true, false, false, upright, turned);
      const TCandidateEntry& e = (*joined->Upright)[0];
      if (e.Second != 0 || e.Score > 40 || e.Score >= pieces * (broken ? 1.0F : 0.6F) ||
          !StemsStandAs(e.Char, run, count) ||
          (e.Char != 'h' && 6 * (joined->YMax - joined->YMin + 1) > 7 * x_height))
        continue;
      TGCRTop* taken = joined.get();
      candidates.Add(joined.release());
      taken->Chain = number;
      for (size_t j = i; j < i + count; ++j) {
        chain.Members[j]->Deleted = true;
        chain.Members[j]->Chain = -1;
        chain.Members[j]->FreeCandidates();
      }
      chain.Members.erase(chain.Members.begin() + static_cast<std::ptrdiff_t>(i + 1),
                          chain.Members.begin() + static_cast<std::ptrdiff_t>(i + count));
      chain.Members[i] = taken;
      break;
    }
  }
}

// Classifies the chains' members, builds their texts and appends the
// accepted ones. 1, or kRasterCancelled.
int32_t RecogniseChains(TCRaster& raster, TGCRTopList& candidates, TKetten& chains,
                        const TRasterProgress& progress, TTextList& texts) {
  if (chains.Count() == 0) return 1;
  TRasterEngine& engine = raster.Engine();
  TTextRecognitionParams& p = TextRecognitionParams(engine);
  TFontTemplates fonts;
  for (int32_t font = 1; font <= 4; ++font) {
    if (!p.Fonts[static_cast<size_t>(font - 1)]) continue;
    // Without font 1 nothing is read; the others are left out when missing.
    if (LoadFont(FontFileName(engine, font), fonts) < 0 && font == 1) return 1;
  }
  // The small marks: the strokes and dots in no chain, and the bodies that
  // stand alone (a comma can be a body; word_building.cpp takes only the
  // small ones).
  for (int32_t c = 0; c < chains.Count(); ++c) {
    TKette& chain = *chains.Get(c);
    if (chain.Count() == 1) chain.Members[0]->Alone = true;
  }
  std::vector<TGCRTop*> marks;
  for (int32_t i = 0; i < candidates.Count(); ++i) {
    TGCRTop* t = candidates.GetCandidate(i);
    if (t->Deleted) continue;
    if ((t->Chain < 0 && (t->Shape() == kShapeStroke || t->Shape() == kShapeDot)) || t->Alone)
      marks.push_back(t);
  }
  TOutsideEngine& outside = OutsideEngine(engine);
  TCharacterSampler sampler(p, fonts, p.UseEngine ? &outside : nullptr);
  const int32_t count = chains.Count();
  const std::vector<uint8_t> directed = DirectLoneBodies(chains);
  for (int32_t c = 0; c < count; ++c) {
    TKette& chain = *chains.Get(c);
    bool upright = false, turned = false;
    TestedDirections(chain, p, directed[static_cast<size_t>(c)] != 0, upright, turned);
    // A small candidate on its own that a chain took as its mark.
    if (chain.Count() == 1 && chain.Members[0]->Mark) {
      chain.Rejected = true;
    } else if (!upright && !turned) {
      chain.Rejected = true;
    } else {
      double sum_upright = 0, sum_turned = 0;
      for (TGCRTop* m : chain.Members) {
        float best_upright = kEmptyScore, best_turned = kEmptyScore;
        sampler.ClassifyMember(*m, chain.Direction, upright, turned, chain.Count() == 1,
                               best_upright, best_turned);
        sum_upright += best_upright;
        sum_turned += best_turned;
      }
      if (!upright) sum_upright = 1e30;
      if (!turned) sum_turned = 1e30;
      if (sum_turned < sum_upright) {
        for (TGCRTop* m : chain.Members) std::swap(m->Upright, m->Turned);
        std::reverse(chain.Members.begin(), chain.Members.end());
        chain.Direction = WrapDirection(chain.Direction + 24);
        chain.Angle = std::fmod(chain.Angle + std::numbers::pi, 2 * std::numbers::pi);
      }
      chain.Score = std::min(sum_upright, sum_turned);
      JoinStemPieces(chain, c, candidates, marks, sampler, p);
      if (chain.FitDirection(false) && BuildWord(chain, marks, p)) chain.PlaceOnBaseline();
      TakeCharacters(chain);
    }
    if (progress && progress(c + 1, count, 1)) return kRasterCancelled;
  }
  NumberTextBlocks(chains);
  MergeChains(chains, p);
  // A merged chain is built anew on its whole line; then the lists go.
  for (int32_t c = 0; c < chains.Count(); ++c) {
    TKette& chain = *chains.Get(c);
    if (chain.Merged && !chain.Rejected && RebuildWord(chain, p)) {
      chain.PlaceOnBaseline();
      TakeCharacters(chain);
    } else if (chain.Doubtful) {
      chain.Rejected = true;
    }
    for (TGCRTop* m : chain.Members) m->FreeCandidates();
  }
  TakeExponents(chains);
  // The texts come out column by column, each from the top.
  std::vector<TKette*> order;
  for (int32_t c = 0; c < chains.Count(); ++c) order.push_back(chains.Get(c));
  std::stable_sort(order.begin(), order.end(),
                   [](const TKette* a, const TKette* b) { return a->Block < b->Block; });
  for (TKette* in_order : order) {
    TKette& chain = *in_order;
    if (chain.Rejected || chain.Members.empty()) continue;
    if (chain.Count() == 1 && chain.Members[0]->Mark) {
      chain.Rejected = true;
      continue;
    }
    if (p.SkipVertical && VerticalChain(chain)) {
      chain.Rejected = true;
      continue;
    }
    std::string text = BuildText(chain);
    std::string test = text;
    if (chain.Height < p.MinCharHeight || (chain.Count() == 1 && chain.Score >= 40) ||
        IsImplausible(test, true) || IsNoise(chain) ||
        !SureChain(chain, State(engine).Thickened, State(engine).Enlarged) ||
        (State(engine).Thickened && !StemsDotted(chain, marks))) {
      // A closed light copy's line of characters high enough and no noise
      // gives its sure words.
      if (State(engine).Thickened && !p.Hatched && chain.Height >= p.MinCharHeight &&
          !IsNoise(chain) && OutputSureWords(raster, texts, chain, marks, p))
        continue;
      chain.Rejected = true;
      continue;
    }
    if (!p.Hatched) OutputText(raster, texts, text, chain, p);
  }
  // What was not read stays in the raster for the vectoriser: a rejected
  // chain's members are not erased.
  for (int32_t c = 0; c < chains.Count(); ++c)
    if (TKette& chain = *chains.Get(c); chain.Rejected)
      for (TGCRTop* m : chain.Members) m->Chain = -1;
  return 1;
}

// Paints the chained candidates and the attached marks white.
void EraseRecognised(TCRaster& raster, const TGCRTopList& candidates,
                     const TTextRecognitionParams& p) {
  const auto erased = [](const TGCRTop& t) { return t.Chain >= 0 || t.Mark; };
  // In the hatched mode the characters go to the run's hatch-line file,
  // which the vectorise run takes into its drawing: those read on the
  // turned copy (whose width is the page's height) turned back into the
  // page's frame.
  TRasterEngine& engine = raster.Engine();
  const int32_t turned_page_height = State(engine).Turned ? raster.GetWidth() : 0;
  if (p.Hatched)
    for (int32_t i = 0; i < candidates.Count(); ++i)
      if (const TGCRTop* t = candidates.GetCandidate(i); t && erased(*t))
        WriteHatchLines(engine, *t, p.HatchDensity, turned_page_height);
  PaintCandidates(raster, candidates, erased);
}

}  // namespace

std::string FontFileName(const TRasterEngine& Engine, int32_t Font) {
  return Engine.LibraryFolder + "gs" + std::to_string(Font) + ".gcr";
}

void PrepareRecognition(TCRaster& Raster) {
  TRasterEngine& engine = Raster.Engine();
  const TRasterSettings& s = engine.RasterSettings;
  TTextRecognitionParams& p = TextRecognitionParams(engine);
  auto px = [&](double mm) { return MmToRasterPixels(Raster, mm); };
  p.MinCharHeight = std::min(std::max(px(s.OcrMinHeightMM), 12), px(3));
  p.MaxCharSize = std::max(std::min(px(s.OcrMaxHeightMM + 1), 256), px(3.5));
  p.DotSize = px(0.5);
  // Main angle 0, 90, 180, 270 (switches 0..3), possible angles (4..7),
  // "beliebig" (8), "keine Orientierung" (9).
  for (size_t i = 0; i < 4; ++i) p.Possible[i] = s.OcrAngles[4 + i] || s.OcrAngles[i];
  p.AnyAngle = s.OcrAngles[8];
  p.NoOrientation = s.OcrAngles[9];
  static constexpr int32_t kMainIndex[4] = {0, 36, 24, 12};
  p.MainDirection = 0;
  for (size_t i = 0; i < 4; ++i)
    if (s.OcrAngles[i]) {
      p.MainDirection = kMainIndex[i];
      break;
    }
  p.HorizontalOnly =
      (p.Possible[0] || p.Possible[2]) && !p.Possible[1] && !p.Possible[3] && !p.AnyAngle;
  p.Hatched = s.OcrHatched;
  p.HatchDensity = s.OcrHatchDensity > 0 ? s.OcrHatchDensity : 2;
  p.RemoveLines = s.OcrRemoveLines;
  p.Pass = 1;
  p.UseEngine = OutsideEngine(engine).Loaded() && !State(engine).WithoutEngine;
  p.Fonts = s.UseFonts;
  p.Dpi = Raster.GetDpi() > 0 ? Raster.GetDpi() : 400;
}

TWithoutOutsideEngine::TWithoutOutsideEngine(TRasterEngine& Engine)
    : engine_(Engine), was_(State(Engine).WithoutEngine) {
  State(Engine).WithoutEngine = true;
}

TWithoutOutsideEngine::~TWithoutOutsideEngine() {
  State(engine_).WithoutEngine = was_;
}

bool ApplyOutsideEngineOption(TRasterEngine& Engine) {
  TOutsideEngine& outside = OutsideEngine(Engine);
  if (Engine.RasterSettings.OcrOutsideEngine) return LoadEngine(Engine);
  if (outside.Loaded()) UnloadEngine(Engine);
  return false;
}

namespace {

int32_t RecogniseAtSize(TCRaster& Raster, TVecList* LineVectors, const TRasterProgress& Progress,
                        TTextList& Texts);

// Below this resolution the letters of body text are too few pixels high
// for the templates (the x-height of 10 points at 150 dpi is about ten
// pixels, and their stems one pixel wide): the page is read at twice its
// size.
constexpr int32_t kEnlargeBelowDpi = 200;

bool ReadEnlarged(const TCRaster& raster) {
  return raster.GetDpi() > 0 && raster.GetDpi() < kEnlargeBelowDpi &&
         !raster.Engine().RasterSettings.OcrHatched;
}

// The ink of a row of the raster, one byte a pixel (1 ink), with a white
// pixel on either side.
void InkRow(TRuns& runs, int32_t y, int32_t h, std::vector<uint8_t>& row) {
  std::fill(row.begin(), row.end(), 0);
  if (y < 0 || y >= h) return;
  int32_t x0 = -1, x1 = -1;
  for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1))
    std::fill(row.begin() + x0 + 1, row.begin() + x1 + 2, 1);
}

// Sets the runs of ink of Row (one byte a pixel) black in row y.
void PaintInk(TCRaster& raster, const std::vector<uint8_t>& row, int32_t y) {
  const int32_t n = static_cast<int32_t>(row.size());
  for (int32_t x = 0; x < n;) {
    if (!row[static_cast<size_t>(x)]) {
      ++x;
      continue;
    }
    const int32_t start = x;
    while (x < n && row[static_cast<size_t>(x)]) ++x;
    raster.FillSpan(start, x - 1, y, 0);
  }
}

// Reads the raster at twice its size, every pixel a square of four whose
// corners follow the diagonal edges of its neighbours (so that a slanted
// stroke stays a smooth stroke), the line vectors doubled; the texts found
// are brought back into the raster's frame, and the raster loses the
// recognised characters: a pixel stays black when one of its four is
// still black in the copy (the smoothing never whitens all four).
int32_t RecogniseEnlarged(TCRaster& Raster, TVecList* LineVectors, const TRasterProgress& Progress,
                          TTextList& Texts) {
  TRasterEngine& engine = Raster.Engine();
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  std::unique_ptr<TCRaster> big =
      TCRaster::CreateBlank(engine, 2 * w, 2 * h, 1, 2 * Raster.GetDpi(), 255);
  if (!big || big->FStatus <= 0) return big ? big->FStatus : kRasterInternalError;
  {
    TRuns runs(Raster, w, 0, 0);
    const size_t n = static_cast<size_t>(w) + 2;
    std::vector<uint8_t> above(n), row(n), below(n), top(2 * static_cast<size_t>(w)),
        bottom(2 * static_cast<size_t>(w));
    InkRow(runs, 0, h, row);
    big->OpenRowCacheDefault();
    for (int32_t y = 0; y < h; ++y) {
      InkRow(runs, y + 1, h, below);
      for (size_t x = 1; x + 1 < n; ++x) {
        const uint8_t p = row[x], a = above[x], b = row[x + 1], c = row[x - 1], d = below[x];
        top[2 * x - 2] = c == a && c != d && a != b ? a : p;
        top[2 * x - 1] = a == b && a != c && b != d ? b : p;
        bottom[2 * x - 2] = d == c && d != b && c != a ? c : p;
        bottom[2 * x - 1] = b == d && b != a && d != c ? d : p;
      }
      PaintInk(*big, top, 2 * y);
      PaintInk(*big, bottom, 2 * y + 1);
      std::swap(above, row);
      std::swap(row, below);
    }
    big->FlushRowCache();
  }
  std::unique_ptr<TVecList> lines;
  if (LineVectors) {
    lines = std::make_unique<TVecList>(engine);
    for (int32_t i = 0; i < LineVectors->Count(); ++i) {
      const TVec* v = LineVectors->GetVec(i);
      lines->AddVec(
          TVec::CreateLine(v->Layer, 2 * v->X1, 2 * v->Y1, 2 * v->X2, 2 * v->Y2, 2 * v->Width));
    }
  }
  TTextList found;
  State(engine).Enlarged = true;
  const int32_t status = RecogniseAtSize(*big, lines.get(), Progress, found);
  State(engine).Enlarged = false;
  found.Scale(0.5);
  Texts.TakeAll(found);
  if (Texts.Count() > 0) Texts.Modified = 1;
  if (status != 1) return status;
  TRuns runs(*big, 2 * w, 0, 0);
  const size_t n = 2 * static_cast<size_t>(w) + 2;
  std::vector<uint8_t> top(n), bottom(n), kept(static_cast<size_t>(w));
  Raster.OpenRowCacheDefault();
  for (int32_t y = 0; y < h; ++y) {
    InkRow(runs, 2 * y, 2 * h, top);
    InkRow(runs, 2 * y + 1, 2 * h, bottom);
    for (size_t x = 0; x < kept.size(); ++x)
      kept[x] = top[2 * x + 1] | top[2 * x + 2] | bottom[2 * x + 1] | bottom[2 * x + 2];
    Raster.FillSpan(0, w - 1, y, 255);
    PaintInk(Raster, kept, y);
  }
  Raster.FlushRowCache();
  return status;
}

// The mean width of the page's upright strokes in pixels: the mean length
// of the runs of ink that have ink above and below them (a stem's rows,
// not the specks of a noisy page nor the top of an arc), leaving out the
// runs longer than a tenth of an inch (bars, lines).
double StrokeWidth(TCRaster& raster) {
  const int32_t w = raster.GetWidth(), h = raster.GetHeight();
  const int32_t longest = std::max(raster.GetDpi() / 10, 4);
  TRuns runs(raster, w, 0, 0);
  const size_t n = static_cast<size_t>(w) + 2;
  std::vector<uint8_t> above(n), row(n), below(n);
  int64_t ink = 0, count = 0;
  InkRow(runs, 0, h, row);
  for (int32_t y = 0; y < h; ++y) {
    InkRow(runs, y + 1, h, below);
    for (size_t x = 1; x + 1 < n;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      const size_t start = x;
      bool up = false, down = false;
      for (; row[x]; ++x) {
        up = up || above[x];
        down = down || below[x];
      }
      const int64_t length = static_cast<int64_t>(x - start);
      if (up && down && length <= longest) {
        ink += length;
        ++count;
      }
    }
    std::swap(above, row);
    std::swap(row, below);
  }
  return count > 0 ? static_cast<double>(ink) / static_cast<double>(count) : 0;
}

// The stroke width below which the strokes of a light copy have broken up:
// a letter falls apart into pieces and its curves into single pixels
// touching at corners. A light copy loses about a pixel and a half of
// every stroke whatever the resolution, so that the bound lies ever
// further below the strokes of clean body text (9 points and more of a
// regular face, 0.012 of the resolution) as the resolution grows: 1.45
// pixels at 150 dpi, 2.1 at 200, 3.4 at 300, 5.2 at 600.
double ThinStrokes(int32_t dpi) {
  return dpi <= 300 ? 0.013 * dpi - 0.5 : 3.4 + 0.006 * (dpi - 300);
}

// Whether the page is read with its strokes thickened.
bool ReadThickened(TCRaster& raster) {
  if (raster.Engine().RasterSettings.OcrHatched || raster.GetDpi() <= 0) return false;
  const double width = StrokeWidth(raster);
  return width > 0 && width < ThinStrokes(raster.GetDpi());
}

// A bilevel page as rows of 64 pixels a word (bit x % 64 of word x / 64,
// 1 ink), for growing its ink or its paper a whole word at a time.
struct TPackedPage {
  int32_t Width = 0, Height = 0;
  size_t Words = 0;  // a row's
  std::vector<uint64_t> Bits;

  uint64_t* Row(int32_t y) { return Bits.data() + static_cast<size_t>(y) * Words; }
};

TPackedPage PackPage(TCRaster& raster) {
  TPackedPage page;
  page.Width = raster.GetWidth();
  page.Height = raster.GetHeight();
  page.Words = (static_cast<size_t>(page.Width) + 63) / 64;
  page.Bits.assign(page.Words * static_cast<size_t>(page.Height), 0);
  TRuns runs(raster, page.Width, 0, 0);
  for (int32_t y = 0; y < page.Height; ++y) {
    uint64_t* row = page.Row(y);
    int32_t x0 = -1, x1 = -1;
    for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1))
      for (int32_t x = x0; x <= x1; ++x)
        row[static_cast<size_t>(x) / 64] |= uint64_t{1} << (x % 64);
  }
  return page;
}

// Row shifted by one pixel towards higher x (Up) or lower x, the pixel
// coming in from beyond the row's end set to Edge (Out may be Row).
void ShiftRow(const uint64_t* row, uint64_t* out, size_t words, bool up, uint64_t edge) {
  if (up) {
    uint64_t carry = edge;
    for (size_t i = 0; i < words; ++i) {
      const uint64_t v = row[i];
      out[i] = (v << 1) | carry;
      carry = v >> 63;
    }
  } else {
    uint64_t carry = edge << 63;
    for (size_t i = words; i-- > 0;) {
      const uint64_t v = row[i];
      out[i] = (v >> 1) | carry;
      carry = v << 63;
    }
  }
}

// Grows the ink of the page by Radius pixels on every side (a square's
// maximum), or the paper when Ink is false. Beyond the page lies what is
// grown into, so that growing the paper back takes no ink from its edges.
void Grow(TPackedPage& page, int32_t radius, bool ink) {
  if (radius <= 0) return;
  const size_t words = page.Words;
  const uint64_t edge = ink ? 0 : 1;
  std::vector<uint64_t> shifted(words), acc(words);
  // Along the rows.
  for (int32_t y = 0; y < page.Height; ++y) {
    uint64_t* row = page.Row(y);
    std::copy(row, row + words, acc.begin());
    for (const bool up : {true, false}) {
      std::copy(row, row + words, shifted.begin());
      for (int32_t s = 0; s < radius; ++s) {
        ShiftRow(shifted.data(), shifted.data(), words, up, edge);
        for (size_t i = 0; i < words; ++i) acc[i] = ink ? acc[i] | shifted[i] : acc[i] & shifted[i];
      }
    }
    std::copy(acc.begin(), acc.end(), row);
  }
  // Down the columns: each row takes the rows within the radius.
  std::vector<uint64_t> grown(page.Bits.size());
  for (int32_t y = 0; y < page.Height; ++y) {
    uint64_t* out = grown.data() + static_cast<size_t>(y) * words;
    std::copy(page.Row(y), page.Row(y) + words, out);
    for (int32_t dy = -radius; dy <= radius; ++dy) {
      const int32_t from = y + dy;
      if (dy == 0 || from < 0 || from >= page.Height) continue;
      const uint64_t* row = page.Row(from);
      for (size_t i = 0; i < words; ++i) out[i] = ink ? out[i] | row[i] : out[i] & row[i];
    }
  }
  page.Bits.swap(grown);
}

// Paints the ink of Page, of Out's size, onto Out's white.
void PaintPage(TCRaster& out, const TPackedPage& page) {
  const int32_t w = page.Width, h = page.Height;
  out.OpenRowCacheDefault();
  for (int32_t y = 0; y < h; ++y) {
    const uint64_t* row = page.Bits.data() + static_cast<size_t>(y) * page.Words;
    const auto ink = [&](int32_t x) { return (row[static_cast<size_t>(x) / 64] >> (x % 64)) & 1; };
    for (int32_t x = 0; x < w;) {
      if (row[static_cast<size_t>(x) / 64] == 0) {
        x = (x / 64 + 1) * 64;
        continue;
      }
      if (!ink(x)) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < w && ink(x)) ++x;
      out.FillSpan(start, x - 1, y, 0);
    }
  }
  out.FlushRowCache();
}

// A raster of Like's resolution holding the ink of Page.
std::unique_ptr<TCRaster> RasterOfPage(TCRaster& like, const TPackedPage& page) {
  std::unique_ptr<TCRaster> out =
      TCRaster::CreateBlank(like.Engine(), page.Width, page.Height, 1, like.GetDpi(), 255);
  if (out && out->FStatus > 0) PaintPage(*out, page);
  return out;
}

// The characters of the texts.
size_t CharactersOf(const TTextList& texts) {
  size_t n = 0;
  for (int32_t i = 0; i < texts.Count(); ++i) n += texts.GetText(i)->Text.size();
  return n;
}

// Reads a copy of the raster whose broken strokes are closed: its ink grown
// by Close pixels on every side and the paper grown back by Close - Grow
// pixels, so that gaps up to twice Close wide fill while the strokes come
// out Grow pixels wider on each side. The raster then loses the recognised
// characters: a pixel stays black when it is still black in the copy (a
// character's grown ink covers its own). Page is the raster's ink, packed.
int32_t RecogniseThickened(TCRaster& Raster, TPackedPage page, TVecList* LineVectors,
                           const TRasterProgress& Progress, TTextList& Texts) {
  TRasterEngine& engine = Raster.Engine();
  const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
  const int32_t close = 2, grow = 1;
  Grow(page, close, true);
  Grow(page, close - grow, false);
  std::unique_ptr<TCRaster> thick = RasterOfPage(Raster, page);
  page = TPackedPage{};
  if (!thick || thick->FStatus <= 0) return thick ? thick->FStatus : kRasterInternalError;
  std::unique_ptr<TVecList> lines;
  if (LineVectors) {
    lines = std::make_unique<TVecList>(engine);
    for (int32_t i = 0; i < LineVectors->Count(); ++i) {
      const TVec* v = LineVectors->GetVec(i);
      lines->AddVec(TVec::CreateLine(v->Layer, v->X1, v->Y1, v->X2, v->Y2, v->Width + 1 + grow));
    }
  }
  TTextList found;
  State(engine).Thickened = true;
  const int32_t status = ReadEnlarged(*thick)
                             ? RecogniseEnlarged(*thick, lines.get(), Progress, found)
                             : RecogniseAtSize(*thick, lines.get(), Progress, found);
  State(engine).Thickened = false;
  Texts.TakeAll(found);
  if (Texts.Count() > 0) Texts.Modified = 1;
  if (status != 1) return status;
  TRuns runs(*thick, w, 0, 0);
  TRuns own(Raster, w, 0, 0);
  const size_t n = static_cast<size_t>(w) + 2;
  std::vector<uint8_t> kept(n), ink(n);
  Raster.OpenRowCacheDefault();
  for (int32_t y = 0; y < h; ++y) {
    InkRow(runs, y, h, kept);
    InkRow(own, y, h, ink);
    for (size_t x = 0; x < n; ++x) ink[x] &= kept[x];
    Raster.FillSpan(0, w - 1, y, 255);
    for (int32_t x = 0; x < w; ++x)
      if (ink[static_cast<size_t>(x) + 1]) {
        int32_t end = x;
        while (end + 1 < w && ink[static_cast<size_t>(end) + 2]) ++end;
        Raster.FillSpan(x, end, y, 0);
        x = end;
      }
  }
  Raster.FlushRowCache();
  return status;
}

}  // namespace

int32_t RecogniseText(TCRaster& Raster, TVecList* LineVectors, const TRasterProgress& Progress,
                      TTextList& Texts) {
  if (Raster.GetBitCount() != 1) return -40;
  if (ReadThickened(Raster)) {
    // A thin face at a small size has strokes as thin as a light copy's
    // without their breaks, and closing them fills its letters: the page is
    // also read as it is, and that reading stands where the closed copy
    // gives not a tenth of its characters.
    TPackedPage page = PackPage(Raster);
    std::unique_ptr<TCRaster> plain = RasterOfPage(Raster, page);
    if (!plain || plain->FStatus <= 0) return plain ? plain->FStatus : kRasterInternalError;
    TTextList as_is, closed;
    const int32_t plain_status = ReadEnlarged(*plain)
                                     ? RecogniseEnlarged(*plain, LineVectors, Progress, as_is)
                                     : RecogniseAtSize(*plain, LineVectors, Progress, as_is);
    const int32_t status =
        RecogniseThickened(Raster, std::move(page), LineVectors, Progress, closed);
    if (plain_status == 1 && status == 1 && CharactersOf(closed) * 10 < CharactersOf(as_is)) {
      // The raster keeps what the reading as it is left of its ink.
      const TPackedPage left = PackPage(*plain);
      const int32_t w = Raster.GetWidth(), h = Raster.GetHeight();
      Raster.OpenRowCacheDefault();
      for (int32_t y = 0; y < h; ++y) Raster.FillSpan(0, w - 1, y, 255);
      Raster.FlushRowCache();
      PaintPage(Raster, left);
      Texts.TakeAll(as_is);
      if (Texts.Count() > 0) Texts.Modified = 1;
      return plain_status;
    }
    Texts.TakeAll(closed);
    if (Texts.Count() > 0) Texts.Modified = 1;
    return status;
  }
  if (ReadEnlarged(Raster)) return RecogniseEnlarged(Raster, LineVectors, Progress, Texts);
  return RecogniseAtSize(Raster, LineVectors, Progress, Texts);
}

namespace {

int32_t RecogniseAtSize(TCRaster& Raster, TVecList* LineVectors, const TRasterProgress& Progress,
                        TTextList& Texts) {
  TRasterEngine& engine = Raster.Engine();
  TTextRecognitionState& state = State(engine);
  TTopGlobals& g = TopGlobals(engine);
  // The run reads the whole page whatever time it takes: a time limit of
  // the extraction would make what it finds depend on the machine.
  const double time_limit = g.TimeLimit;
  g.TimeLimit = 0;
  TGCRTopList candidates;
  TKetten chains;
  PrepareRecognition(Raster);
  TTextRecognitionParams& p = TextRecognitionParams(engine);
  ++state.RunCounter;
  char caption[64];
  std::snprintf(caption, sizeof caption, "Vektorisieren %d/%d", state.RunCounter,
                std::max(state.RunCounter, g.VectorizeStepCount));
  ProgressCaption(engine, caption);
  if (Progress) Progress(0, 0, 0);
  const TRect whole{0, 0, Raster.GetWidth() - 1, Raster.GetHeight() - 1};
  int32_t status = 1;
  if (LineVectors) {
    status = Raster.SaveUndoAll();
    if (status > 0) PaintWhite(Raster, *LineVectors, &LineOfLayer8);
  }
  if (status > 0) {
    g.CharacterParam = p.Pass = 1;
    // Thin bars a pixel under the least size stay (see ExtractComponents):
    // a lost hyphen turns "2024-10-26" into three numbers.
    status = ExtractComponents(Raster, whole, &candidates, nullptr, CandidateMinSize(Raster),
                               p.MaxCharSize, 5, kCandidateGap, false,
                               StageProgress(engine, Progress, 0, 20));
    if (LineVectors) Raster.Undo();
  }
  if (status > 0) SortCandidates(candidates);
  if (status > 0 && LineVectors && p.RemoveLines)
    status = SecondPassWithoutLines(Raster, *LineVectors, candidates, Progress);
  if (status > 0)
    status = BuildChains(candidates, chains, p, StageProgress(engine, Progress, 30, 10));
  if (status > 0) {
    status =
        RecogniseChains(Raster, candidates, chains, StageProgress(engine, Progress, 40, 60), Texts);
    if (status == 1) EraseRecognised(Raster, candidates, p);
  }
  if (Texts.Count() > 0) Texts.Modified = 1;
  if (Progress) Progress(0, 0, 2);
  chains.Clear();
  g.TimeLimit = time_limit;
  return status;
}

}  // namespace

int32_t RecogniseTextRotated(TCRaster& Raster, TVecList* LineVectors,
                             const TRasterProgress& Progress, TTextList& Texts) {
  if (Raster.GetBitCount() != 1) return -40;
  TRasterEngine& engine = Raster.Engine();
  std::unique_ptr<TCRaster> turned;
  int32_t status = CreateRotatedRight(Raster, turned, {});
  if (status <= 0 || !turned) return status <= 0 ? status : kRasterInternalError;
  // The lines in the turned raster's frame: (x, y) goes to (h - 1 - y, x).
  std::unique_ptr<TVecList> lines;
  const int32_t h = Raster.GetHeight();
  if (LineVectors) {
    lines = std::make_unique<TVecList>(engine);
    for (int32_t i = 0; i < LineVectors->Count(); ++i) {
      const TVec* v = LineVectors->GetVec(i);
      auto copy = TVec::CreateLine(v->Layer, h - 1 - v->Y1, v->X1, h - 1 - v->Y2, v->X2, v->Width);
      lines->AddVec(std::move(copy));
    }
  }
  TTextRecognitionParams& p = TextRecognitionParams(engine);
  p.Rotated = true;
  TTextList found;
  State(engine).Turned = true;
  status = RecogniseText(*turned, lines.get(), Progress, found);
  State(engine).Turned = false;
  p.Rotated = false;
  Texts.TakeRotated90(found, turned->GetWidth());
  if (Texts.Count() > 0) Texts.Modified = 1;
  // The turned raster, its characters erased, back into the raster row by
  // row (the raster keeps its undo steps).
  const int32_t back = RotateRaster90(*turned, kTurnLeft, {}, nullptr);
  if (back <= 0) return status > 0 ? back : status;
  const int32_t w = Raster.GetWidth();
  TRuns runs(*turned, w, 0, 0);
  Raster.OpenRowCacheDefault();
  for (int32_t y = 0; y < h; ++y) {
    Raster.FillSpan(0, w - 1, y, 255);
    int32_t x0 = -1, x1 = -1;
    for (runs.FirstRun(x0, x1, y); x0 >= 0; runs.NextRun(x0, x1)) Raster.FillSpan(x0, x1, y, 0);
  }
  Raster.FlushRowCache();
  return status;
}
