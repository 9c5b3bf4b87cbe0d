#include "rasterctl/recognition/word_building.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rasterctl/core/numbers.h"
#include "rasterctl/recognition/character_classifier.h"
#include "rasterctl/recognition/clustering.h"

namespace {

constexpr uint8_t kSharpS = 223;     // "ß"
constexpr uint8_t kMiddleDot = 183;  // "·"
constexpr uint8_t kEnDash = 150;     // "–"
constexpr uint8_t kDegree = 176;     // "°"
// The markers of a middle dot and of a degree sign while the marks are
// attached (they set the member's punctuation, not a marker bit).
constexpr uint8_t kMarkMiddleDot = 1;
constexpr uint8_t kMarkDegree = 2;
// A marker bit of the member: a blank stands between it and the
// punctuation after it (" · ", " – ", " °C").
constexpr uint8_t kMarkSpaced = 32;

bool In(uint8_t c, const char* set) {
  return c != 0 && std::strchr(set, static_cast<char>(c)) != nullptr;
}

// Characters that can reach below the base line.
// The least size of a dot beside the characters (period, comma, the dots
// of umlauts), as a share of the capital height.
constexpr double kLeastMark = 0.07;

bool Descends(uint8_t c) {
  return In(c, "()*+/9<>?@JPQY[\\]gjpqy");
}

bool XHeightChar(uint8_t c) {
  return In(c, "aemnrq");
}

bool TallChar(uint8_t c) {
  return In(c, "134678ABDEFGHKLMNRTbdfhk");
}

bool IsSmall(uint8_t c) {
  return (c >= 'a' && c <= 'z') || c == kSharpS || c == 228 || c == 246 || c == 252;
}

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

const TCandidateEntry& Best(const TGCRTop& m) {
  return (*m.Upright)[0];
}

// The estimate of the base line (b) and x-height line (x) from the members
// below the distance limit; false in the first pass when the lower
// extents spread more than the largest height.
struct TLineEstimate {
  double B = 0, X = 0;
  int32_t CountB = 0, CountX = 0;
  bool Spread = false;
};

TLineEstimate EstimateLines(TKette& chain, int32_t pass) {
  TLineEstimate e;
  const double limit = pass == 2 ? 60 : 40;
  double low = 1e30, high = -1e30, largest = 0;
  // Figures tell the lines only where the letters do not: old-style
  // figures stand at the x-height, and some reach below the base line.
  TLineEstimate letters;
  for (TGCRTop* m : chain.Members) {
    const TCandidateEntry& best = Best(*m);
    if (best.Score >= limit) continue;
    const uint8_t c = best.Char;
    for (TLineEstimate* to : {&e, &letters}) {
      if (to == &letters && (pass == 3 || IsDigit(c))) continue;
      if (pass == 3 || !Descends(c)) {
        ++to->CountB;
        to->B += (m->Lower - to->B) / to->CountB;
      }
      double xv = 0;
      bool gives_x = false;
      if (pass == 3 || TallChar(c)) {
        xv = 0.7 * m->Upper - 0.3 * m->Lower;
        gives_x = true;
      } else if (XHeightChar(c)) {
        xv = m->Upper;
        gives_x = true;
      }
      if (gives_x) {
        ++to->CountX;
        to->X += (xv - to->X) / to->CountX;
      }
    }
    if (pass == 1) {
      low = std::min(low, m->Lower);
      high = std::max(high, m->Lower);
      largest = std::max(largest, m->Upper + m->Lower);
    }
  }
  if (letters.CountB >= 2 && letters.CountX >= 1) {
    e.B = letters.B;
    e.X = letters.X;
    e.CountB = letters.CountB;
    e.CountX = letters.CountX;
  }
  if (pass == 1 && high >= low && high - low > largest) e.Spread = true;
  return e;
}

// The character of an entry in the case its size asks for; kNoForm when
// the shape cannot be that.
uint8_t CaseForm(uint8_t c, bool small, bool loose) {
  if (loose) return small ? ToSmallFormLoose(c) : ToCapitalFormLoose(c);
  return small ? ToSmallForm(c) : ToCapitalForm(c);
}

// The gap along the reading direction from a member (or the mark after it)
// to the next.
double GapBetween(const TGCRTop& m, const TGCRTop& next, int32_t k) {
  return -(next.Support(k + 12) + std::max(m.Support(k + 36), m.MarkRight));
}

// The lines of a chain, as offsets: base line b and descender line down,
// x-height line x and capital line c up.
struct TLines {
  double B, X, C;
  double Size() const { return B + X; }    // x-height
  double Height() const { return B + C; }  // capital height
};

// Takes the mark in: it joins the chain and is no candidate of another.
void Attach(TKette& chain, TGCRTop& mark) {
  mark.Mark = true;
  mark.Deleted = 1;
  chain.Include(mark);
}

// A dot above the period or comma T of a member: a colon or semicolon.
TGCRTop* DotAbove(const TGCRTop& t, std::vector<TGCRTop*>& marks, const TLines& l, double angle) {
  for (TGCRTop* d : marks) {
    if (d == &t || d->Mark || d->Deleted) continue;
    if (d->Shape() != kShapeDot && !d->Alone) continue;
    if (d->XMax < t.XMin - 2 || d->XMin > t.XMax + 2) continue;
    if (d->YMax < t.YMin - 2 * l.Height() || d->YMin > t.YMax) continue;
    d->ComputeExtents(angle);
    // Above the mark, not above the x-height.
    if (-d->Lower > t.Upper && d->Upper <= l.X + 0.25 * l.Size() &&
        d->Upper + d->Lower < 0.4 * l.Height())
      return d;
  }
  return nullptr;
}

// A dot on the base line below the dot T: T is the upper dot of a colon.
bool DotOnBaseBelow(const TGCRTop& t, const std::vector<TGCRTop*>& marks, const TLines& l,
                    double angle) {
  for (TGCRTop* d : marks) {
    if (d == &t || d->Mark || d->Deleted || d->Shape() != kShapeDot) continue;
    if (d->XMax < t.XMin - 2 || d->XMin > t.XMax + 2 || d->YMin <= t.YMax) continue;
    d->ComputeExtents(angle);
    if (std::fabs(d->Lower - l.B) <= l.Height() / 4 && d->YMin - t.YMax < l.Size()) return true;
  }
  return false;
}

// A stroke standing right above the dot T, as in "!".
TGCRTop* StrokeAbove(const TGCRTop& t, std::vector<TGCRTop*>& marks, double height) {
  for (TGCRTop* s : marks) {
    if (s == &t || s->Mark || s->Deleted || s->Shape() != kShapeStroke) continue;
    if (s->XMin < t.XMin - 3 || s->XMax > t.XMax + 3 || s->YMax >= t.YMin) continue;
    if (t.YMin - s->YMax < 0.3 * height && s->Height() > 0.5 * height) return s;
  }
  return nullptr;
}

void AttachMarks(TKette& chain, std::vector<TGCRTop*>& marks, const TLines& l) {
  const int32_t k = chain.Direction;
  const double b = l.B, x = l.X;
  const double size = l.Size();
  const double height = l.Height();
  const size_t n = chain.Members.size();
  auto left = [&](const TGCRTop& t) { return t.Support(k + 12); };
  for (size_t i = 0; i < n; ++i) {
    TGCRTop& m = *chain.Members[i];
    TCandidateEntry& entry = (*m.Upright)[0];
    // The marks are sorted by YMin, largest first: from the top down.
    for (size_t j = marks.size(); j-- > 0;) {
      TGCRTop& t = *marks[j];
      if (t.YMin > m.YMax + size) break;
      if (t.Mark || t.Deleted) continue;
      // A body of its own (a comma, a degree sign) may stand a blank away
      // beside a figure set in a wide cell.
      const double reach = t.Alone ? height : size;
      if (t.XMin > m.XMax + reach || m.XMin > t.XMax + reach) continue;
      if (t.YMax < m.YMin - size) continue;
      t.ComputeExtents(chain.Angle);
      const double along = t.Support(k + 12) + t.Support(k + 36);
      const double across = t.Upper + t.Lower;
      const double begins = -t.Support(k + 12) - m.Support(k + 36);
      bool order = left(t) < left(m);
      order = order && (i == 0 || left(*chain.Members[i - 1]) >= left(m) ||
                        left(t) >= left(*chain.Members[i - 1]));
      order = order && (i + 1 == n || left(*chain.Members[i + 1]) >= left(m) ||
                        left(t) >= left(*chain.Members[i + 1]));
      // A body standing alone is a mark only when it is small beside the
      // characters.
      if (t.Alone && across >= 0.6 * height) continue;
      // A dot of the print is about as wide as a stroke, in both directions:
      // smaller ink is a speck of the paper or of the scan.
      const double least = kLeastMark * height;
      if (t.Shape() == kShapeDot &&
          (along + 1 < least || across + 1 < least || t.PixelCount < 0.4 * least * least))
        continue;
      auto within = [&](const TGCRTop& c) {
        return t.Support(k + 12) <= c.Support(k + 12) + 1 &&
               t.Support(k + 36) <= c.Support(k + 36) + 1;
      };
      const bool inside = within(m);
      // A mark within the next member's sides is the next one's.
      if (i + 1 < n && within(*chain.Members[i + 1])) continue;
      uint8_t marker = 0;
      // Taller than wide and reaching below the base line: the tail of a
      // comma, however few pixels it has at a small size.
      const bool tail = along < across && t.Lower - b > std::max(1.5, 0.1 * height);
      if (order) {
        if (t.Shape() == kShapeDot && (1.5 * along > across || t.PerpWidth <= 8) && !tail &&
            begins < height && std::fabs(t.Lower - b) <= height / 4)
          marker = kMarkPeriod;
        else if (along < across && begins < height && t.Lower > b && t.Upper < (x - b) / 2 &&
                 t.Upper > -b)
          marker = kMarkComma;
        else if (along > 1.5 * across && across < 0.25 * height && begins < height &&
                 (t.Upper - t.Lower) / 2 > -b + 0.15 * size &&
                 (t.Upper - t.Lower) / 2 < x - 0.15 * size)
          marker = kMarkWordGap;  // a hyphen: see below
        else if (t.Shape() == kShapeDot && along < 2 * across + 2 && across < 0.3 * size &&
                 !inside && begins > 0 && begins < height &&
                 (t.Upper - t.Lower) / 2 > -b + 0.25 * size &&
                 (t.Upper - t.Lower) / 2 < x - 0.2 * size &&
                 !DotOnBaseBelow(t, marks, l, chain.Angle))
          marker = kMarkMiddleDot;
      }
      // A small open ring above the middle of the x-height after a member:
      // a degree sign.
      // It stands right before the unit, "C" or "F" (the upper ring of a
      // percent sign set in pieces has the slash after it).
      const bool unit_next = i + 1 < n && In((*chain.Members[i + 1]->Upright)[0].Char, "CF") &&
                             -chain.Members[i + 1]->Support(k + 12) - t.Support(k + 36) < size;
      if (!marker && order && unit_next && begins < height && -t.Lower > (x - b) / 2 &&
          across < 0.45 * height && along < 0.5 * height && along + 1 > 0.6 * (across + 1) &&
          across + 1 > 0.6 * (along + 1) &&
          t.PixelCount < 0.65 * static_cast<double>(t.Width() * t.Height()))
        marker = kMarkDegree;
      // The dot under a stem that is a member of its own: an exclamation
      // mark.
      if (!marker && inside && t.Shape() == kShapeDot && In(entry.Char, "lI1i/|") &&
          -t.Upper > -m.Lower && std::fabs(t.Lower - b) <= height / 4)
        marker = kMarkPeriod;
      if (!marker && !t.Alone && inside && t.Upper > m.Upper && -t.Lower - m.Upper < height / 3)
        marker = kMarkUmlaut;
      if (!marker) continue;
      Attach(chain, t);
      TGCRTop* stroke = nullptr;
      if (marker == kMarkWordGap) {
        // A dash as long as the x-height set between blanks is a dash, not a
        // hyphen. A blank is half the x-height or more; the side bearings of
        // a figure and a hyphen make a third of it at most (at 150 dpi too).
        const bool dash = along + 1 >= 0.65 * size && begins > 0.45 * size;
        m.Follows = dash ? kEnDash : '-';
        if (dash) m.ShapeClass |= kMarkSpaced;
        m.MarkRight = t.Support(k + 36);
      } else if (marker == kMarkMiddleDot) {
        // A separator between words: blanks on both sides.
        m.Follows = kMiddleDot;
        m.ShapeClass |= kMarkSpaced;
        m.MarkRight = t.Support(k + 36);
      } else if (marker == kMarkDegree) {
        m.Follows = kDegree;
        if (begins > 0.25 * size) m.ShapeClass |= kMarkSpaced;
        m.MarkRight = t.Support(k + 36);
      } else if (marker == kMarkPeriod && inside && In(entry.Char, "lI1i/|")) {
        // The dot below a stroke: an exclamation mark.
        entry.Char = '!';
        if (m.Raw) (*m.Raw)[0].Char = '!';
      } else if (marker == kMarkPeriod && inside && entry.Char == '?') {
        // The question mark's own dot.
      } else if (marker == kMarkPeriod && (stroke = StrokeAbove(t, marks, height))) {
        // A stroke standing on the dot: an exclamation mark after the member.
        Attach(chain, *stroke);
        m.Follows = '!';
        m.MarkRight = std::max(t.Support(k + 36), stroke->Support(k + 36));
      } else {
        m.ShapeClass |= marker;
        if (marker != kMarkUmlaut) {
          m.MarkRight = t.Support(k + 36);
          if (TGCRTop* dot = DotAbove(t, marks, l, chain.Angle)) {
            Attach(chain, *dot);
            m.Follows = marker == kMarkPeriod ? ':' : ';';
          }
        }
      }
      break;
    }
  }
}

// A middle dot or a dash after the member stands between blanks.
bool SeparatedByMark(const TGCRTop& m) {
  return m.Follows == kMiddleDot || m.Follows == kEnDash;
}

// Figures may be set on equal advances: a "1" then stands in the middle of
// a cell as wide as any digit's, with gaps beside it almost as wide as a
// blank. The spare width beside a "1": how much the narrowest gap beside
// a "1" among figures exceeds the narrowest gap between other figures, at
// most half the width its ink lacks beside the other digits (or beside a
// digit of the usual width when the chain has none).
// The members' characters as the gaps see them: a stem read as "I", "l"
// or "|" right beside a figure is the "1" of a face whose one has no flag
// ("5I5480", "bis I6"), and stands as narrow in its cell.
std::vector<uint8_t> GapCharacters(const TKette& chain) {
  const size_t n = chain.Members.size();
  std::vector<uint8_t> chars(n);
  for (size_t i = 0; i < n; ++i) chars[i] = Best(*chain.Members[i]).Char;
  // A run of stems beside a figure ("I I8l") is a run of ones: each one
  // found makes its neighbour a stem beside a figure.
  auto figure = [&](size_t j) { return j < n && IsDigit(chars[j]); };
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < n; ++i) {
      if (!In(chars[i], "Il|")) continue;
      const TGCRTop& m = *chain.Members[i];
      const bool before = i > 0 && figure(i - 1) && chain.Members[i - 1]->Follows == 0 &&
                          !(chain.Members[i - 1]->ShapeClass & (kMarkPeriod | kMarkComma));
      // Its own period or comma may stand between ("11.11.2024").
      const bool after = figure(i + 1) && m.Follows == 0;
      if (before || after) {
        chars[i] = '1';
        changed = true;
      }
    }
  }
  return chars;
}

double SpareOfOne(const TKette& chain, const std::vector<uint8_t>& chars, double height) {
  const int32_t k = chain.Direction;
  double digits = 0, ones = 0;
  int32_t digit_count = 0, one_count = 0;
  for (size_t i = 0; i < chain.Members.size(); ++i) {
    const TGCRTop* m = chain.Members[i];
    const uint8_t c = chars[i];
    const double w = m->Support(k + 12) + m->Support(k + 36);
    if (c == '1') {
      ones += w;
      ++one_count;
    } else if (IsDigit(c)) {
      digits += w;
      ++digit_count;
    }
  }
  if (one_count == 0) return 0;
  const double digit = digit_count > 0 ? digits / digit_count : 0.62 * height;
  const double most = std::max(0.0, (digit - ones / one_count) / 2);
  // Two ones side by side ("11,4") have the spare width of both between
  // them.
  double beside_one = 1e30, between_ones = 1e30, between_others = 1e30;
  for (size_t i = 0; i + 1 < chain.Members.size(); ++i) {
    const TGCRTop& a = *chain.Members[i];
    const TGCRTop& c = *chain.Members[i + 1];
    const uint8_t ca = chars[i], cc = chars[i + 1];
    if (!IsDigit(ca) || !IsDigit(cc) || a.Follows != 0 ||
        (a.ShapeClass & (kMarkPeriod | kMarkComma)))
      continue;
    const double g = GapBetween(a, c, k);
    const int32_t n = (ca == '1' ? 1 : 0) + (cc == '1' ? 1 : 0);
    if (n == 0) between_others = std::min(between_others, g);
    if (n == 1) beside_one = std::min(beside_one, g);
    if (n == 2) between_ones = std::min(between_ones, g);
  }
  if (beside_one > 1e29 && between_ones > 1e29) return 0;
  if (between_others > 1e29) return most / 2;
  // The narrowest gap beside a single one may be a figure reaching into
  // its cell ("41"): the larger of the two estimates.
  double spare = 0;
  if (beside_one < 1e29) spare = beside_one - between_others;
  if (between_ones < 1e29) spare = std::max(spare, (between_ones - between_others) / 2);
  return std::clamp(spare, 0.0, most);
}

void MarkWordGaps(TKette& chain, double height) {
  const size_t n = chain.Members.size();
  if (n < 2) return;
  const int32_t k = chain.Direction;
  const std::vector<uint8_t> chars = GapCharacters(chain);
  const double spare = SpareOfOne(chain, chars, height);
  TCluster gaps;
  for (size_t i = 0; i + 1 < n; ++i) {
    const TGCRTop& a = *chain.Members[i];
    const TGCRTop& c = *chain.Members[i + 1];
    double g = GapBetween(a, c, k);
    const uint8_t ca = chars[i], cc = chars[i + 1];
    if (IsDigit(ca) && IsDigit(cc) && a.Follows == 0 &&
        !(a.ShapeClass & (kMarkPeriod | kMarkComma)))
      g -= spare * ((ca == '1' ? 1 : 0) + (cc == '1' ? 1 : 0));
    // After a figure's period or comma ("21.12.", "1,15") the gap counts
    // from the mark: only the next one's spare lies in it.
    else if (IsDigit(ca) && cc == '1' && a.Follows == 0 &&
             (a.ShapeClass & (kMarkPeriod | kMarkComma)))
      g -= spare;
    gaps.Add(static_cast<float>(g));
  }
  TCluster sorted = gaps;
  sorted.Sort();
  sorted.Split();
  for (size_t i = 0; i + 1 < n; ++i) {
    const double g = gaps.Values[i];
    // A figure beside a letter ("14 Abs.", "für 2025") stands a blank away
    // unless it is a unit's or a code's ("5kg", "A4"), set as tight as the
    // letters of a word: a lesser gap parts them (a "1" less its spare).
    const TGCRTop& a = *chain.Members[i];
    const uint8_t ca = chars[i], cc = chars[i + 1];
    bool mixed = a.Follows == 0 && !(a.ShapeClass & (kMarkPeriod | kMarkComma)) &&
                 ((IsDigit(ca) && CharKind(cc) >= 2 && CharKind(cc) <= 3) ||
                  (IsDigit(cc) && CharKind(ca) >= 2 && CharKind(ca) <= 3));
    double mixed_gap = g - spare * ((ca == '1' ? 1 : 0) + (cc == '1' ? 1 : 0));
    // So does a letter after a figure's period or comma ("21. Januar"),
    // the gap counted from the mark.
    if (IsDigit(ca) && a.Follows == 0 && (a.ShapeClass & (kMarkPeriod | kMarkComma)) &&
        CharKind(cc) >= 2 && CharKind(cc) <= 3) {
      mixed = true;
      mixed_gap = g;
    }
    // A gap much wider than the others is one also when the split put it
    // among them: one very wide gap (a sign lost between blanks, or a
    // column of figures) draws the split's upper group to itself.
    // Where the line's gaps fall apart into two clear groups (the upper
    // twice the lower), a gap nearer the upper one is a blank at 1.6 times
    // the lower: a face set with narrow blanks, or a page read at twice its
    // size, whose gaps between letters grow by the pixel they round to. Not
    // between figures, whose cells leave wider gaps ("1011" stays whole).
    const double wide =
        sorted.UpperMean >= 2 * sorted.LowerMean && !(IsDigit(ca) && IsDigit(cc)) ? 1.6 : 2;
    // A hyphen between figures joins them ("2024-02-14", "5944-58"): only
    // a gap as wide as the line's widest parts them there.
    if (a.Follows == '-' && IsDigit(ca) && IsDigit(cc) &&
        !(g > 0.5 * height && g > 2.5 * sorted.LowerMean))
      continue;
    if ((!sorted.IsLower(g) && g > height / 3 && g > wide * sorted.LowerMean) ||
        (g > 0.4 * height && g > 2.5 * sorted.LowerMean) ||
        (mixed && mixed_gap > height / 4.5 && mixed_gap > 1.6 * sorted.LowerMean) ||
        SeparatedByMark(a))
      chain.Members[i]->ShapeClass |= kMarkWordGap;
  }
}

// The first characters of the members (with their umlauts) and a blank
// after each word.
std::string WordsOf(const TKette& chain) {
  std::string text;
  for (size_t i = 0; i < chain.Members.size(); ++i) {
    const TGCRTop& m = *chain.Members[i];
    const uint8_t c = Best(m).Char;
    if (c == 0) continue;
    text.push_back(static_cast<char>((m.ShapeClass & kMarkUmlaut) ? WithUmlaut(c) : c));
    if ((chain.Members[i]->ShapeClass & kMarkWordGap) && i + 1 < chain.Members.size())
      text.push_back(' ');
  }
  return text;
}

// Writes the characters of such a text back to the members.
void SetWords(TKette& chain, const std::string& text) {
  size_t at = 0;
  for (TGCRTop* m : chain.Members) {
    if ((*m->Upright)[0].Char == 0) continue;
    while (at < text.size() && text[at] == ' ') ++at;
    if (at < text.size()) (*m->Upright)[0].Char = static_cast<uint8_t>(text[at++]);
  }
}

// Digits for their look-alikes in a word of mostly digits; every O as 0.
void DigitLookAlikes(std::string& word) {
  const size_t n = word.size();
  if (n >= 2) {
    size_t digits = 0;
    for (char ch : word) {
      const uint8_t c = static_cast<uint8_t>(ch);
      if (IsDigit(c) || c == 'O') ++digits;
    }
    // A number whose other characters are all stems: its ones ("I7l").
    const size_t stems = static_cast<size_t>(std::count_if(
        word.begin(), word.end(), [](char ch) { return In(static_cast<uint8_t>(ch), "Il|[]"); }));
    if ((digits >= (n + 1) / 2 || (digits > 0 && digits + stems == n)) && digits < n)
      for (char& ch : word) {
        if (In(static_cast<uint8_t>(ch), "I[\\]flt")) ch = '1';
        if (ch == 'O') ch = '0';
        if (ch == 'S') ch = '5';
      }
  }
  for (char& ch : word)
    if (ch == 'O') ch = '0';
}

// In a word of letters with no other figure, a "1" beside a small letter
// is an "l" ("Te1efon", "vie11eicht").
void LetterLookAlikes(std::string& word) {
  const size_t n = word.size();
  size_t digits = 0, ones = 0, letters = 0;
  for (char ch : word) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == '1')
      ++ones;
    else if (IsDigit(c))
      ++digits;
    else if (IsSmall(c) || CharKind(c) == 2)
      ++letters;
  }
  if (ones == 0 || digits > 0 || letters < 2) return;
  for (size_t i = 0; i < n; ++i) {
    if (word[i] != '1') continue;
    auto small = [&](size_t j) {
      return j < n && word[j] != '1' && IsSmall(static_cast<uint8_t>(word[j]));
    };
    if ((i > 0 && small(i - 1)) || small(i + 1)) word[i] = 'l';
  }
}

// In a word of capitals with no other figure, a "1" before or between
// capitals is an "I" ("1BAN", "B1C"): a code with a figure ("DE45",
// "A1") has fewer capitals around it.
void OnesAmongCapitals(std::string& word) {
  const size_t n = word.size();
  auto capital = [&](size_t j) { return j < n && word[j] >= 'A' && word[j] <= 'Z'; };
  // A bracket or bar among capitals is the stem of an I of a face with
  // slab serifs ("]BAN", "B]C", "GENODE51D]L"); a word in brackets keeps
  // its pair.
  const size_t bars = static_cast<size_t>(std::count_if(
      word.begin(), word.end(), [](char ch) { return In(static_cast<uint8_t>(ch), "[]|"); }));
  if (bars == 1)
    for (size_t i = 0; i < n; ++i) {
      if (!In(static_cast<uint8_t>(word[i]), "[]|")) continue;
      if ((i == 0 && capital(1) && capital(2)) || (i > 0 && capital(i - 1) && capital(i + 1)))
        word[i] = 'I';
    }
  size_t capitals = 0;
  for (char ch : word) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (IsDigit(c) && c != '1') return;
    if (IsSmall(c)) return;
    if (c >= 'A' && c <= 'Z') ++capitals;
  }
  if (capitals < 2) return;
  for (size_t i = 0; i < n; ++i) {
    if (word[i] != '1') continue;
    if ((i == 0 && capital(1) && capital(2)) || (i > 0 && capital(i - 1) && capital(i + 1)))
      word[i] = 'I';
  }
}

// A figure between small letters, or ending a word after three small
// letters, in a word of mostly small letters is a letter read as its
// look-alike ("Unterla9en", "Betra9", "Md1ionen"), and so is the first
// figure before four small letters ("8itte"): the letter, or the reject
// character for a figure that looks like no letter there. A unit beside a
// number ("km2", "5kg") has fewer letters.
void FiguresAmongLetters(std::string& word) {
  const size_t n = word.size();
  size_t digits = 0, small = 0;
  for (char ch : word) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (IsDigit(c))
      ++digits;
    else if (IsSmall(c))
      ++small;
  }
  if (digits == 0 || small < 3 || small < 3 * digits) return;
  auto small_at = [&](size_t j) { return j < n && IsSmall(static_cast<uint8_t>(word[j])); };
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = static_cast<uint8_t>(word[i]);
    if (!IsDigit(c)) continue;
    const bool between = i > 0 && small_at(i - 1) && small_at(i + 1);
    const bool ending =
        i + 1 == n && i >= 3 && small_at(i - 1) && small_at(i - 2) && small_at(i - 3);
    const bool starting = i == 0 && small_at(1) && small_at(2) && small_at(3) && small_at(4);
    if (starting) {
      static constexpr char kFrom[] = "8016", kTo[] = "BOIG";
      const char* at = std::strchr(kFrom, c);
      word[i] = at ? kTo[at - kFrom] : '*';
    } else if (between || ending) {
      static constexpr char kFrom[] = "019562", kTo[] = "olgsbz";
      const char* at = std::strchr(kFrom, c);
      word[i] = at ? kTo[at - kFrom] : '*';
    }
  }
}

}  // namespace

namespace {

// The lines of the chain from its members (with the pair refit when it is
// built the first time); false when its bottom line jumps too far.
bool ChainLines(TKette& chain, bool first_build, TLines& lines) {
  TLineEstimate e = EstimateLines(chain, 1);
  if (first_build && chain.Count() == 2 && e.CountB == 2) {
    chain.FitDirection(true);
    e = EstimateLines(chain, 1);
  }
  // A percent sign set in three pieces on its own: its rings lie at two
  // heights.
  auto ring = [](uint8_t c) { return c == 'o' || c == 'O' || c == '0' || c == kDegree; };
  const bool percent = chain.Count() == 3 && ring(Best(*chain.Members[0]).Char) &&
                       Best(*chain.Members[1]).Char == '/' && ring(Best(*chain.Members[2]).Char);
  if (e.Spread && !percent) {
    chain.Rejected = true;
    return false;
  }
  int32_t oblique = 0;
  for (TGCRTop* m : chain.Members) {
    TCandidateEntry& best = (*m->Upright)[0];
    if (best.Score >= 60) best.Char = '*';
    oblique += best.Variant >= kObliqueVariant ? 1 : -1;
  }
  chain.Variant = oblique > 0 ? 1 : 0;
  chain.GuessedLines = false;
  if (e.CountB == 0 || e.CountX == 0) {
    e = EstimateLines(chain, 2);
    if (e.CountB == 0 || e.CountX == 0) {
      e = EstimateLines(chain, 3);
      chain.GuessedLines = true;
    }
  }
  const double b = e.CountB > 0 ? e.B : chain.Lower;
  const double x = e.CountX > 0 ? e.X : 0.7 * chain.Upper - 0.3 * chain.Lower;
  chain.Base = b;
  chain.XHeight = x;
  chain.Descender = b + 3.0 / 7 * (b + x);
  chain.Capital = x + 3.0 / 7 * (b + x);
  lines = TLines{b, x, chain.Capital};
  return true;
}

// Each member's character in the case and shape its size asks for.
void CaseAndShape(TKette& chain, const TLines& l) {
  const double b = l.B, x = l.X, c = l.C;
  for (TGCRTop* m : chain.Members) {
    TCandidateList& list = *m->Upright;
    TCandidateEntry& first = list[0];
    if (m->Shape() == kShapeStroke && !chain.Variant && In(first.Char, "Iil") &&
        first.Variant >= kObliqueVariant)
      first.Char = '/';
    if (chain.Variant && first.Char == '/' && first.Variant < kObliqueVariant) first.Char = 'l';
    const bool tall = m->Upper >= (c + x) / 2;
    uint8_t chosen = 0, second = 0;
    for (const TCandidateEntry& entry : list) {
      // No template ranked here (or none of the fonts at all).
      if (entry.Score >= kNoMatch - 1) break;
      if (entry.Second != 0) {
        auto half_small = [&](double rendered) {
          return !tall || 2 * (rendered - m->Lower) < c + x;
        };
        chosen = CaseForm(entry.Char, half_small(m->LeftHalfHeight), true);
        second = entry.Second == '*' ? '*'
                                     : CaseForm(entry.Second, half_small(m->RightHalfHeight), true);
        break;
      }
      // A ring that reaches down to the base line is a letter.
      if (entry.Char == kDegree && -m->Lower < (x - b) / 2) continue;
      // A "1" no taller than the small letters is the stem of an "i".
      const uint8_t mapped = !tall && entry.Char == '1' ? 'i' : CaseForm(entry.Char, !tall, false);
      if (mapped == kNoForm) continue;
      chosen = mapped;
      break;
    }
    // A ring on the base line that matched nothing else is the letter.
    if (chosen == 0) chosen = first.Char == kDegree ? static_cast<uint8_t>('o') : first.Char;
    const bool descends = m->Lower >= (b + chain.Descender) / 2;
    chosen = descends ? ToDescenderForm(chosen) : ToNoDescenderForm(chosen);
    if (second != 0 && second != '*')
      second = descends ? ToDescenderForm(second) : ToNoDescenderForm(second);
    first.Char = chosen;
    first.Second = second;
  }
}

// A percent sign set as three pieces: a raised ring, a slash and a ring on
// the base line; the first takes the sign, the others are left out.
void JoinPercentSigns(TKette& chain) {
  auto ring = [](uint8_t c) { return c == 'o' || c == 'O' || c == '0' || c == kDegree; };
  // The raised ring taken for a degree sign after a member, with the slash
  // and the lower ring following as members.
  for (size_t i = 0; i + 2 < chain.Members.size(); ++i) {
    TGCRTop& a = *chain.Members[i];
    TGCRTop& s = *chain.Members[i + 1];
    TGCRTop& b = *chain.Members[i + 2];
    const bool raised = a.Follows == kDegree || a.Follows == '%';  // '%' when built anew
    if (!raised || (*s.Upright)[0].Char != '/' || !ring((*b.Upright)[0].Char)) continue;
    a.Follows = '%';
    a.ShapeClass =
        static_cast<uint8_t>((a.ShapeClass & ~kMarkWordGap) | (b.ShapeClass & kMarkWordGap));
    a.MarkRight = b.Support(chain.Direction + 36);
    for (TGCRTop* m : {&s, &b}) {
      (*m->Upright)[0].Char = 0;
      (*m->Upright)[0].Second = 0;
      m->ShapeClass &= static_cast<uint8_t>(~kMarkWordGap);
    }
    i += 2;
  }
  for (size_t i = 0; i + 2 < chain.Members.size(); ++i) {
    TGCRTop& a = *chain.Members[i];
    TGCRTop& s = *chain.Members[i + 1];
    TGCRTop& b = *chain.Members[i + 2];
    TCandidateEntry& ea = (*a.Upright)[0];
    if (!ring(ea.Char) || (*s.Upright)[0].Char != '/' || !ring((*b.Upright)[0].Char)) continue;
    const double height = s.Upper + s.Lower;
    if (a.Lower > b.Lower - 0.25 * height || a.Upper + a.Lower > 0.7 * height) continue;
    ea.Char = '%';
    ea.Second = 0;
    a.ShapeClass =
        static_cast<uint8_t>((a.ShapeClass & ~kMarkWordGap) | (b.ShapeClass & kMarkWordGap));
    for (TGCRTop* m : {&s, &b}) {
      (*m->Upright)[0].Char = 0;
      (*m->Upright)[0].Second = 0;
      m->ShapeClass &= static_cast<uint8_t>(~kMarkWordGap);
    }
    i += 2;
  }
  // The upper ring grown into the slash reads as a "7": a small ring on the
  // base line right after it, less than half as high, is the lower ring.
  for (size_t i = 0; i + 1 < chain.Members.size(); ++i) {
    TGCRTop& a = *chain.Members[i];
    TGCRTop& b = *chain.Members[i + 1];
    TCandidateEntry& ea = (*a.Upright)[0];
    if (ea.Char != '7' || ea.Second != 0 || !ring((*b.Upright)[0].Char) || a.Follows != 0 ||
        (a.ShapeClass & (kMarkWordGap | kMarkPeriod | kMarkComma)))
      continue;
    const double height = a.Upper + a.Lower, ring_height = b.Upper + b.Lower;
    if (height <= 0 || ring_height > 0.5 * height || std::fabs(b.Lower - a.Lower) > 0.1 * height)
      continue;
    ea.Char = '%';
    a.ShapeClass = static_cast<uint8_t>(a.ShapeClass | (b.ShapeClass & kMarkWordGap));
    (*b.Upright)[0].Char = 0;
    (*b.Upright)[0].Second = 0;
    b.ShapeClass &= static_cast<uint8_t>(~kMarkWordGap);
    ++i;
  }
}

// A "K" whose arms stand apart from its stem (a humanist sans): a stem
// and an angle bracket or parenthesis right after it, as high as the stem
// and less than a stroke's gap away. The stem takes the letter ("k" when
// the arms reach only the x-height), the arms are left out.
void JoinArmsToStems(TKette& chain) {
  const int32_t k = chain.Direction;
  for (size_t i = 0; i + 1 < chain.Members.size(); ++i) {
    TGCRTop& stem = *chain.Members[i];
    TGCRTop& arms = *chain.Members[i + 1];
    TCandidateEntry& es = (*stem.Upright)[0];
    TCandidateEntry& ea = (*arms.Upright)[0];
    if (!In(es.Char, "Il1|[") || !In(ea.Char, "<(") || es.Second != 0 || ea.Second != 0 ||
        (stem.ShapeClass & kMarkWordGap))
      continue;
    const double height = stem.Upper + stem.Lower;
    const double gap = -arms.Support(k + 12) - stem.Support(k + 36);
    if (height <= 0 || gap > 0.2 * height || std::fabs(arms.Lower - stem.Lower) > 0.1 * height)
      continue;
    const bool capital = std::fabs(arms.Upper - stem.Upper) <= 0.1 * height;
    const bool small =
        arms.Upper < stem.Upper - 0.2 * height && arms.Upper > stem.Upper - 0.5 * height;
    if (!capital && !small) continue;
    es.Char = capital ? 'K' : 'k';
    // The marks after either piece follow the letter.
    stem.ShapeClass = static_cast<uint8_t>(
        stem.ShapeClass | (arms.ShapeClass & (kMarkWordGap | kMarkPeriod | kMarkComma)));
    if (arms.Follows != 0 || stem.Follows == 0) {
      stem.Follows = arms.Follows;
      stem.MarkRight = arms.MarkRight;
    }
    ea.Char = 0;
    ea.Second = 0;
    arms.ShapeClass &= static_cast<uint8_t>(~(kMarkWordGap | kMarkPeriod | kMarkComma));
    arms.Follows = 0;
    ++i;
  }
}

// The plausibility of the characters word by word, and the rules of the
// fonts. A chain whose characters are no plausible text stays doubtful: it
// may still join a line (and is built anew then); false when it was
// rejected.
bool Plausible(TKette& chain, const TTextRecognitionParams& params, bool merged) {
  JoinPercentSigns(chain);
  JoinArmsToStems(chain);
  std::string text = WordsOf(chain);
  chain.Doubtful = IsImplausible(text, false);
  if (chain.Doubtful) {
    if (merged) chain.Rejected = true;
    return !merged;
  }
  SetWords(chain, FixTextCase(text, params));
  return true;
}

}  // namespace

bool BuildWord(TKette& Chain, std::vector<TGCRTop*>& Marks, const TTextRecognitionParams& Params) {
  if (Chain.Members.empty()) return false;
  for (TGCRTop* m : Chain.Members)
    if (!m->Upright) return false;
  TLines lines{};
  if (!ChainLines(Chain, true, lines)) return false;
  for (TGCRTop* m : Chain.Members) m->Raw = std::make_unique<TCandidateList>(*m->Upright);
  if (Chain.Count() == 1 && Best(*Chain.Members[0]).Char > 240) return true;
  CaseAndShape(Chain, lines);
  // Marks and word gaps, then the plausibility of the characters word by
  // word.
  AttachMarks(Chain, Marks, lines);
  MarkWordGaps(Chain, lines.Height());
  return Plausible(Chain, Params, false);
}

bool RebuildWord(TKette& Chain, const TTextRecognitionParams& Params) {
  if (Chain.Members.empty()) return false;
  Chain.Upper = Chain.Lower = -65536.0;
  for (TGCRTop* m : Chain.Members) {
    if (!m->Upright || !m->Raw) return false;
    *m->Upright = *m->Raw;
    m->ComputeExtents(Chain.Angle);
    Chain.Upper = std::max(Chain.Upper, m->Upper);
    Chain.Lower = std::max(Chain.Lower, m->Lower);
  }
  TLines lines{};
  if (!ChainLines(Chain, false, lines)) return false;
  CaseAndShape(Chain, lines);
  for (TGCRTop* m : Chain.Members) m->ShapeClass &= static_cast<uint8_t>(~kMarkWordGap);
  MarkWordGaps(Chain, lines.Height());
  return Plausible(Chain, Params, true);
}

namespace {

// A small letter that an old-style figure (of x-height, "3 4 5 7 9"
// descending) takes the shape of: "i" 1, "o" 0, "g" 9, "s" 5, "z" 2.
bool OldStyleLookAlike(uint8_t c) {
  return In(c, "ilogsz");
}

// Whether a member's letter has a figure's shape or place on the lines: an
// "i" without its dot, or a letter that descends while it does not ("s"
// for an old-style 5).
bool PlacedAsFigure(const TKette& chain, const TGCRTop& m, uint8_t c) {
  if (c == 'i' && !(m.ShapeClass & kMarkUmlaut)) return true;
  return !Descends(c) && m.Lower >= (chain.Base + chain.Descender) / 2;
}

// The separators within a number after member i: its period or comma, or
// a slash, hyphen or colon after it.
bool SeparatorAfter(const TGCRTop& m) {
  return (m.ShapeClass & (kMarkPeriod | kMarkComma)) || m.Follows == '-' || m.Follows == '/' ||
         m.Follows == ':';
}

}  // namespace

void FiguresOfNumbers(const TKette& Chain, std::vector<uint8_t>& Chars) {
  const size_t n = Chain.Members.size();
  auto separator_member = [&](size_t i) { return In(Chars[i], "/-"); };
  for (size_t start = 0; start < n;) {
    size_t end = start;
    while (end + 1 < n && !(Chain.Members[end]->ShapeClass & kMarkWordGap)) ++end;
    ++end;
    // The word start..end: figures, look-alikes and separators only.
    size_t digits = 0, alikes = 0, rejects = 0;
    bool inner_separator = false, other = false;
    for (size_t i = start; i < end; ++i) {
      const uint8_t c = Chars[i];
      const TGCRTop& m = *Chain.Members[i];
      if (c == 0) {
        // A pair read in two halves counts by its characters.
        if (m.Second != 0 && m.Char != 0) {
          if (IsDigit(m.Char) && IsDigit(m.Second))
            ++digits;
          else
            other = true;
        }
        continue;
      }
      if (IsDigit(c))
        ++digits;
      else if (OldStyleLookAlike(c))
        ++alikes;
      else if (c == '*')
        ++rejects;
      else if (!separator_member(i))
        other = true;
      if (i + 1 < end && (SeparatorAfter(m) || separator_member(i))) inner_separator = true;
    }
    // Without a figure, only a run of look-alikes split by a separator
    // within ("i.iii" for 1.111) is a number: "o.g.", "s.o." and "z.B."
    // are too short.
    const bool number = !other && alikes > 0 &&
                        (digits > 0 || (inner_separator && alikes >= 3 && alikes + rejects >= 4));
    if (number) {
      for (size_t i = start; i < end;) {
        if (!OldStyleLookAlike(Chars[i])) {
          ++i;
          continue;
        }
        size_t run_end = i;
        while (run_end < end && OldStyleLookAlike(Chars[run_end])) ++run_end;
        // A run right after a figure that ends the word may be a unit
        // ("10g", "5s", "2l"): it is a figure only where a member of it
        // lies as a figure would and the letter does not.
        bool unit = run_end == end && i > start && IsDigit(Chars[i - 1]) &&
                    !SeparatorAfter(*Chain.Members[i - 1]);
        unit = unit && std::any_of(Chars.begin() + static_cast<std::ptrdiff_t>(i),
                                   Chars.begin() + static_cast<std::ptrdiff_t>(run_end),
                                   [](uint8_t c) { return In(c, "gls"); });
        bool placed = false;
        for (size_t j = i; j < run_end; ++j)
          placed = placed || PlacedAsFigure(Chain, *Chain.Members[j], Chars[j]);
        if (!unit || placed)
          for (size_t j = i; j < run_end; ++j) Chars[j] = FigureOf(Chars[j]);
        i = run_end;
      }
    }
    start = end;
  }
}

namespace {

// A member's character with its umlaut, and a j without its dot as J.
uint8_t MarkedChar(const TGCRTop& m) {
  if (m.ShapeClass & kMarkUmlaut) return WithUmlaut(m.Char);
  return m.Char == 'j' ? static_cast<uint8_t>('J') : m.Char;
}

}  // namespace

std::string BuildText(const TKette& Chain) {
  std::string text;
  const size_t n = Chain.Members.size();
  std::vector<uint8_t> chars(n);
  for (size_t i = 0; i < n; ++i) {
    const TGCRTop& m = *Chain.Members[i];
    chars[i] = m.Second == 0 ? MarkedChar(m) : 0;
  }
  FiguresOfNumbers(Chain, chars);
  for (size_t i = 0; i < n; ++i) {
    const TGCRTop& m = *Chain.Members[i];
    uint8_t c = MarkedChar(m);
    if (m.Second == 0 && chars[i] != 0) c = chars[i];
    // A figure that is not sure is the reject character: a wrong digit
    // that looks right is worse than one marked as unread.
    auto sure = [](uint8_t ch, float margin) {
      return !IsDigit(ch) || margin >= kSureFigureMargin ? ch : static_cast<uint8_t>('*');
    };
    c = sure(c, m.Margin);
    if (c != 0) text.push_back(static_cast<char>(c));
    if (m.Second != 0 && m.Second != '*')
      text.push_back(static_cast<char>(sure(m.Second, m.SecondMargin)));
    if (m.Follows) {
      if (m.ShapeClass & kMarkSpaced) text.push_back(' ');
      text.push_back(static_cast<char>(m.Follows));
    } else if (m.ShapeClass & kMarkPeriod) {
      text.push_back('.');
    } else if (m.ShapeClass & kMarkComma) {
      text.push_back(',');
    }
    // The gap after a mark counts from the mark: a decimal comma or point
    // has none.
    if ((m.ShapeClass & kMarkWordGap) && i + 1 < n) text.push_back(' ');
  }
  return text;
}

bool IsImplausible(std::string& Text, bool Output) {
  const size_t n = Text.size();
  if (Output && n == 1 && In(static_cast<uint8_t>(Text[0]), "DLTnr")) return true;
  // The look-alikes word by word: digits among letters stay letters.
  for (size_t start = 0; start < n;) {
    size_t end = Text.find(' ', start);
    if (end == std::string::npos) end = n;
    std::string word = Text.substr(start, end - start);
    DigitLookAlikes(word);
    LetterLookAlikes(word);
    OnesAmongCapitals(word);
    FiguresAmongLetters(word);
    Text.replace(start, word.size(), word);
    start = end + 1;
  }
  if (std::count(Text.begin(), Text.end(), '0') == 3) return false;
  // Characters that are as often something else as themselves. (An O or o
  // whose dots were found is a letter.)
  auto doubtful = [](uint8_t c) { return c == ' ' || In(c, "()*+,-./0<>?@IJO[\\]ijlo"); };
  bool ones = false, zeros = false, other = false;
  for (char ch : Text) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (!doubtful(c) && c != 0) return false;
    if (c == '0')
      zeros = true;
    else if (c == 'I' || c == 'l')
      ones = true;
    else
      other = true;
  }
  return !(ones && zeros && !other);
}

bool IsNoise(const TKette& Chain) {
  const size_t n = Chain.Members.size();
  if (n == 1) {
    const TGCRTop& m = *Chain.Members[0];
    return Chain.Variant && Chain.Score > 20 && m.Char == '1' && (m.Second == 0 || m.Second == '*');
  }
  if (n == 2) {
    auto odd = [](uint8_t c) {
      return In(c, "&()+/<>?@[\\]") || (c >= 'a' && c <= 'z') || c == kSharpS;
    };
    for (const TGCRTop* m : Chain.Members)
      if (m->Quality > 40 && (odd(Chain.Members[0]->Char) || odd(Chain.Members[1]->Char)))
        return true;
  }
  if (n == 2 || n == 3) {
    if (Chain.Score <= 20.0 * static_cast<double>(n)) return false;
    auto height = [](const TGCRTop& m) {
      const double h = m.Upper + m.Lower;
      return In(m.Char, "+<>?acdimnorsuvwxz") && m.Char != 'd' ? h / 0.7 : h;
    };
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j) {
        const double a = height(*Chain.Members[i]), b = height(*Chain.Members[j]);
        if (std::min(a, b) < 0.75 * std::max(a, b)) return true;
      }
  }
  return false;
}

std::string FixTextCase(const std::string& Text, const TTextRecognitionParams& Params) {
  std::string t = Text;
  const size_t n = t.size();
  auto at = [&](size_t i) { return static_cast<uint8_t>(t[i]); };
  auto letter = [&](size_t i) {
    const uint8_t c = at(i);
    return CharKind(c) == 2 || CharKind(c) == 3 || IsSmall(c) || c == 196 || c == 214 || c == 220;
  };
  // Word by word: what lies beyond a word's ends is missing, and its first
  // letter or digit is its first character.
  for (size_t s = 0; s < n;) {
    size_t e = t.find(' ', s);
    if (e == std::string::npos) e = n;
    size_t first = s;
    while (first < e && !letter(first) && !IsDigit(at(first))) ++first;
    if (Params.Fonts[1]) {
      // A missing neighbour counts as a letter; "O" counts as "0".
      auto digit = [&](size_t i) { return IsDigit(at(i)) || at(i) == 'O'; };
      for (size_t i = s; i < e; ++i) {
        if (t[i] != '0' && t[i] != 'O') continue;
        const bool has_left = i > s, has_right = i + 1 < e;
        if ((has_left && digit(i - 1)) || (has_right && digit(i + 1)))
          t[i] = '0';
        else if ((!has_left || letter(i - 1)) && (!has_right || letter(i + 1)))
          t[i] = 'O';
      }
    }
    if (Params.Fonts[2] && first < e && (t[first] == 'I' || t[first] == 'l')) {
      // A word's first I or l: l before a small vowel, I otherwise.
      const bool vowel = first + 1 < e && In(at(first + 1), "aeiouy\xE4\xF6\xFC");
      t[first] = vowel ? 'l' : 'I';
    }
    // A code of capitals and figures ("GENODE51DIL") keeps its I: no small
    // letter stands beside it.
    bool code = false, small = false;
    for (size_t i = s; i < e; ++i) {
      code = code || IsDigit(at(i));
      small = small || IsSmall(at(i));
    }
    code = code && !small;
    for (size_t i = first + 1; i < e; ++i) {
      if (t[i] == 'I' && Params.Fonts[2] && !code) t[i] = 'l';
      if (t[i] != 'K' && t[i] != 'L') continue;
      if (IsSmall(at(i - 1)) || (i + 1 < e && IsSmall(at(i + 1)))) t[i] = t[i] == 'K' ? 'k' : 'l';
    }
    s = e + 1;
  }
  return t;
}
