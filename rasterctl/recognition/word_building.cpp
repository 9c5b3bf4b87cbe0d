#include "rasterctl/recognition/word_building.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rasterctl/core/numbers.h"
#include "rasterctl/recognition/character_classifier.h"
#include "rasterctl/recognition/clustering.h"

namespace {

constexpr uint8_t kSz = 223;  // "ß"

bool In(uint8_t c, const char* set) {
  return c != 0 && std::strchr(set, static_cast<char>(c)) != nullptr;
}

// Characters that can reach below the base line.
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
  return (c >= 'a' && c <= 'z') || c == kSz || c == 228 || c == 246 || c == 252;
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
  for (TGCRTop* m : chain.Members) {
    const TCandidateEntry& best = Best(*m);
    if (best.Score >= limit) continue;
    const uint8_t c = best.Char;
    if (pass == 3 || !Descends(c)) {
      ++e.CountB;
      e.B += (m->Lower - e.B) / e.CountB;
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
      ++e.CountX;
      e.X += (xv - e.X) / e.CountX;
    }
    if (pass == 1) {
      low = std::min(low, m->Lower);
      high = std::max(high, m->Lower);
      largest = std::max(largest, m->Upper + m->Lower);
    }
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

// The gap along the reading direction from a member to the next.
double GapBetween(const TGCRTop& m, const TGCRTop& next, int32_t k) {
  return -(next.Support(k + 12) + m.Support(k + 36));
}

void AttachMarks(TKette& chain, std::vector<TGCRTop*>& marks, double b, double x, double c) {
  const int32_t k = chain.Direction;
  const double size = b + x;
  const double height = b + c;
  const size_t n = chain.Members.size();
  auto left = [&](const TGCRTop& t) { return t.Support(k + 12); };
  for (size_t i = 0; i < n; ++i) {
    TGCRTop& m = *chain.Members[i];
    // The marks are sorted by YMin, largest first: from the top down.
    for (size_t j = marks.size(); j-- > 0;) {
      TGCRTop& t = *marks[j];
      if (t.YMin > m.YMax + size) break;
      if (t.Mark || t.Deleted) continue;
      if (t.XMin > m.XMax + size || m.XMin > t.XMax + size) continue;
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
      // A body standing alone is a period or a comma only when it is small
      // beside the characters.
      if (t.Alone && across >= 0.6 * height) continue;
      uint8_t marker = 0;
      if (order) {
        if (t.Shape() == kShapeDot && (1.5 * along > across || t.PerpWidth <= 8) &&
            begins < height && std::fabs(t.Lower - b) <= height / 4)
          marker = kMarkPeriod;
        else if (along < across && begins < height && t.Lower > b && t.Upper < (x - b) / 2 &&
                 t.Upper > -b)
          marker = kMarkComma;
      }
      if (!marker && !t.Alone && t.Support(k + 12) <= m.Support(k + 12) &&
          t.Support(k + 36) <= m.Support(k + 36) && t.Upper > m.Upper &&
          -t.Lower - m.Upper < height / 3)
        marker = kMarkUmlaut;
      if (!marker) continue;
      m.ShapeClass |= marker;
      t.Mark = true;
      t.Deleted = 1;
      chain.Include(t);
      break;
    }
  }
}

void MarkWordGaps(TKette& chain, double height) {
  const size_t n = chain.Members.size();
  if (n < 2) return;
  const int32_t k = chain.Direction;
  TCluster gaps;
  for (size_t i = 0; i + 1 < n; ++i)
    gaps.Add(static_cast<float>(GapBetween(*chain.Members[i], *chain.Members[i + 1], k)));
  TCluster sorted = gaps;
  sorted.Sort();
  sorted.Split();
  for (size_t i = 0; i + 1 < n; ++i) {
    const double g = gaps.Values[i];
    if (!sorted.IsLower(g) && g > height / 3 && g > 2 * sorted.LowerMean)
      chain.Members[i]->ShapeClass |= kMarkWordGap;
  }
}

}  // namespace

bool BuildWord(TKette& Chain, std::vector<TGCRTop*>& Marks, const TTextRecognitionParams& Params) {
  (void)Params;
  if (Chain.Members.empty()) return false;
  for (TGCRTop* m : Chain.Members)
    if (!m->Upright) return false;
  // Lines.
  TLineEstimate e = EstimateLines(Chain, 1);
  if (Chain.Count() == 2 && e.CountB == 2) {
    Chain.FitDirection(true);
    e = EstimateLines(Chain, 1);
  }
  if (e.Spread) {
    Chain.Rejected = true;
    return false;
  }
  int32_t oblique = 0;
  for (TGCRTop* m : Chain.Members) {
    TCandidateEntry& best = (*m->Upright)[0];
    if (best.Score >= 60) best.Char = '*';
    oblique += best.Variant >= kObliqueVariant ? 1 : -1;
  }
  Chain.Variant = oblique > 0 ? 1 : 0;
  if (e.CountB == 0 || e.CountX == 0) {
    e = EstimateLines(Chain, 2);
    if (e.CountB == 0 || e.CountX == 0) e = EstimateLines(Chain, 3);
  }
  const double b = e.CountB > 0 ? e.B : Chain.Lower;
  const double x = e.CountX > 0 ? e.X : 0.7 * Chain.Upper - 0.3 * Chain.Lower;
  Chain.Base = b;
  Chain.XHeight = x;
  Chain.Descender = b + 3.0 / 7 * (b + x);
  Chain.Capital = x + 3.0 / 7 * (b + x);
  const double c = Chain.Capital;
  if (Chain.Count() == 1 && Best(*Chain.Members[0]).Char > 240) return true;
  // Case and shape of each member.
  for (TGCRTop* m : Chain.Members) {
    TCandidateList& list = *m->Upright;
    TCandidateEntry& first = list[0];
    if (m->Shape() == kShapeStroke && !Chain.Variant && In(first.Char, "Iil") &&
        first.Variant >= kObliqueVariant)
      first.Char = '/';
    if (Chain.Variant && first.Char == '/' && first.Variant < kObliqueVariant) first.Char = 'l';
    const bool tall = m->Upper >= (c + x) / 2;
    uint8_t chosen = 0, second = 0;
    for (const TCandidateEntry& entry : list) {
      if (entry.Score >= kEmptyScore) break;
      if (entry.Second != 0) {
        auto half_small = [&](double rendered) {
          return !tall || 2 * (rendered - m->Lower) < c + x;
        };
        chosen = CaseForm(entry.Char, half_small(m->LeftHalfHeight), true);
        second = entry.Second == '*' ? '*'
                                     : CaseForm(entry.Second, half_small(m->RightHalfHeight), true);
        break;
      }
      const uint8_t mapped = CaseForm(entry.Char, !tall, false);
      if (mapped == kNoForm) continue;
      chosen = mapped;
      break;
    }
    if (chosen == 0) chosen = first.Char;
    const bool descends = m->Lower >= (b + Chain.Descender) / 2;
    chosen = descends ? ToDescenderForm(chosen) : ToNoDescenderForm(chosen);
    if (second != 0 && second != '*')
      second = descends ? ToDescenderForm(second) : ToNoDescenderForm(second);
    first.Char = chosen;
    first.Second = second;
  }
  // The plausibility of the characters.
  std::string text;
  for (const TGCRTop* m : Chain.Members) text.push_back(static_cast<char>(Best(*m).Char));
  if (IsImplausible(text, false)) {
    Chain.Rejected = true;
    return false;
  }
  for (size_t i = 0; i < Chain.Members.size(); ++i)
    (*Chain.Members[i]->Upright)[0].Char = static_cast<uint8_t>(text[i]);
  AttachMarks(Chain, Marks, b, x, c);
  MarkWordGaps(Chain, b + c);
  return true;
}

std::string BuildText(const TKette& Chain) {
  std::string text;
  const size_t n = Chain.Members.size();
  for (size_t i = 0; i < n; ++i) {
    const TGCRTop& m = *Chain.Members[i];
    uint8_t c = m.Char;
    if (m.ShapeClass & kMarkUmlaut) c = WithUmlaut(c);
    if (c == '@')
      text += "%%c";
    else if (c != 0)
      text.push_back(static_cast<char>(c));
    if (m.Second != 0 && m.Second != '*') text.push_back(static_cast<char>(m.Second));
    if (m.ShapeClass & kMarkPeriod)
      text.push_back('.');
    else if (m.ShapeClass & kMarkComma)
      text.push_back(',');
    if ((m.ShapeClass & kMarkWordGap) && i + 1 < n) {
      const bool decimal = !text.empty() && (text.back() == ',' || text.back() == '.') &&
                           IsDigit(Chain.Members[i + 1]->Char);
      if (!decimal) text.push_back(' ');
    }
  }
  return text;
}

bool IsImplausible(std::string& Text, bool Output) {
  const size_t n = Text.size();
  if (Output && n == 1 && In(static_cast<uint8_t>(Text[0]), "DLTnr")) return true;
  if (n >= 2) {
    size_t digits = 0;
    for (char ch : Text) {
      const uint8_t c = static_cast<uint8_t>(ch);
      if (IsDigit(c) || c == 'O') ++digits;
    }
    if (digits >= (n + 1) / 2 && digits < n)
      for (char& ch : Text) {
        if (In(static_cast<uint8_t>(ch), "I[\\]flt")) ch = '1';
        if (ch == 'O') ch = '0';
      }
  }
  for (char& ch : Text)
    if (ch == 'O') ch = '0';
  if (std::count(Text.begin(), Text.end(), '0') == 3) return false;
  // Characters that are as often something else as themselves.
  auto doubtful = [](uint8_t c) {
    return c == ' ' || In(c, "()*+,-./0<>?@IJO[\\]ijlo") || c == 214 || c == 246;
  };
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
      return In(c, "&()+/<>?@[\\]") || (c >= 'a' && c <= 'z') || c == kSz;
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
  if (Params.Fonts[1]) {
    // A missing neighbour counts as a letter; "O" counts as "0".
    auto digit = [&](size_t i, bool exists) {
      if (!exists) return false;
      const uint8_t c = at(i);
      return IsDigit(c) || c == 'O';
    };
    for (size_t i = 0; i < n; ++i) {
      if (t[i] != '0' && t[i] != 'O') continue;
      const bool has_left = i > 0, has_right = i + 1 < n;
      const bool left_digit = digit(i - (has_left ? 1 : 0), has_left);
      const bool right_digit = digit(i + 1, has_right);
      auto letter = [&](size_t j, bool exists) {
        if (!exists) return true;
        const uint8_t c = at(j);
        return CharKind(c) == 2 || CharKind(c) == 3 || IsSmall(c) || c == 196 || c == 214 ||
               c == 220;
      };
      if (left_digit || right_digit)
        t[i] = '0';
      else if (letter(i - (has_left ? 1 : 0), has_left) && letter(i + 1, has_right))
        t[i] = 'O';
    }
  }
  if (Params.Fonts[2])
    for (size_t i = 1; i < n; ++i)
      if (t[i] == 'I') t[i] = 'l';
  for (size_t i = 1; i < n; ++i) {
    if (t[i] != 'K' && t[i] != 'L') continue;
    const bool small = IsSmall(at(i - 1)) || (i + 1 < n && IsSmall(at(i + 1)));
    if (small) t[i] = t[i] == 'K' ? 'k' : 'l';
  }
  return t;
}
