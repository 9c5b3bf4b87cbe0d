#include "rasterctl/recognition/character_classifier.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/win/safe_file.h"

namespace {

constexpr int32_t kFirstLimit = 60;

int32_t Cost(uint8_t a, uint8_t b) {
  return std::abs(static_cast<int32_t>(a) - static_cast<int32_t>(b));
}

bool IsWideTemplate(uint8_t c) {
  return c == 'M' || c == 'W' || c == 'm' || c == 'w';
}

int16_t ReadInt16(const uint8_t* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

}  // namespace

tOCR::tOCR() {
  Profiles[4].fill(255);
  Profiles[6].fill(255);
}

size_t tOCR::ReadFrom(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  const size_t n = std::min(Size, kTemplateRecordBytes);
  uint8_t record[kTemplateRecordBytes];
  // What the record does not hold keeps the initial values.
  std::memcpy(record + 2, &Profiles[0][0], 256);
  for (size_t i = 0; i < 4; ++i) {
    const uint16_t v = static_cast<uint16_t>(Shape[i]);
    record[258 + 2 * i] = static_cast<uint8_t>(v & 0xFF);
    record[259 + 2 * i] = static_cast<uint8_t>(v >> 8);
  }
  record[266] = Char;
  record[267] = Variant;
  std::memcpy(record, Data, n);
  std::memcpy(&Profiles[0][0], record + 2, 256);
  for (size_t i = 0; i < 4; ++i) Shape[i] = ReadInt16(record + 258 + 2 * i);
  Char = record[266];
  Variant = record[267];
  ComputeTotals();
  Aspect = 1.0F;
  return n;
}

void tOCR::WriteTo(std::string& Out) const {
  Out.append(reinterpret_cast<const char*>(&Profiles[0][0]), 256);
  for (int16_t s : Shape) {
    const uint16_t v = static_cast<uint16_t>(s);
    Out.push_back(static_cast<char>(v & 0xFF));
    Out.push_back(static_cast<char>(v >> 8));
  }
  Out.push_back(static_cast<char>(Char));
  Out.push_back(static_cast<char>(Variant));
}

void tOCR::ComputeTotals() {
  for (size_t p = 0; p < 2; ++p) {
    int32_t sum = 0;
    for (uint8_t v : Profiles[p]) sum += v;
    CrossTotals[p] = sum;
  }
}

namespace {

constexpr int32_t kUnbounded = std::numeric_limits<int32_t>::max();

// The second stage of the comparison: the outline profiles, a quarter of
// their sum, stopped once First and that quarter pass the first stage's
// limit; Reached is set (and the comparison stopped) once they reach Bound.
int32_t SecondStage(const tOCR& Sample, const tOCR& Template, bool Upright, int32_t First,
                    int32_t Bound, bool& Reached) {
  // Turned by 180 degrees, the sample's left outline lies against the
  // template's right one read backwards, its top against the bottom.
  static constexpr size_t kTurned[8] = {0, 0, 0, 0, 5, 4, 7, 6};
  int32_t second = 0;
  for (size_t i = 1; i <= 30; ++i) {
    for (size_t p = 4; p < 8; ++p) {
      if (Upright)
        second += Cost(Sample.Profiles[p][i], Template.Profiles[p][i]);
      else
        second += Cost(Sample.Profiles[p][i], Template.Profiles[kTurned[p]][31 - i]);
    }
    if (First + second / 4 > kFirstLimit) break;
    if (First + second / 4 >= Bound) {
      Reached = true;
      break;
    }
  }
  return second / 4;
}

// The comparison of a sample with a template in its two stages (the second
// only when Both is set and the first stays within its limit), stopped with
// Bound as soon as the sum reaches Bound.
int32_t CompareStages(const tOCR& Sample, const tOCR& Template, bool Upright, int32_t Bound,
                      bool Both) {
  if (Sample.Aspect < 0.5F) return kNoMatch;
  const bool wide = IsWideTemplate(Template.Char);
  if (Sample.Aspect < 0.7F && !(Template.Char == 'm' || Template.Char == 'w')) return kNoMatch;
  const int32_t limit = wide ? 31 : 21;
  const int32_t d0 = std::abs(Sample.CrossTotals[0] - Template.CrossTotals[0]);
  const int32_t d1 = std::abs(Sample.CrossTotals[1] - Template.CrossTotals[1]);
  if (d0 >= limit || d1 >= limit) return kNoMatch;
  int32_t shape = 0;
  for (size_t i = 0; i < 4; ++i) {
    const size_t j = Upright ? i : (i + 2) % 4;
    shape += std::abs(static_cast<int32_t>(Sample.Shape[i]) - Template.Shape[j]);
  }
  // The first stage's sum is at least the difference of the totals and
  // the shape numbers, and it is returned as soon as it exceeds the limit.
  if (std::min(d0 + d1 + shape, kFirstLimit + 1) >= Bound) return Bound;
  const auto& s0 = Sample.Profiles[0];
  const auto& s1 = Sample.Profiles[1];
  const auto& t0 = Template.Profiles[0];
  const auto& t1 = Template.Profiles[1];
  // Below the limit the shape numbers are part of any sum returned; above
  // it a sum may be returned before they are added.
  const int32_t ahead = Bound <= kFirstLimit + 1 ? shape : 0;
  int32_t sum = 0;
  for (size_t i = 0; i < 32; ++i) {
    const size_t j = Upright ? i : 31 - i;
    sum += Cost(t0[j], s0[i]) + Cost(t1[j], s1[i]);
    if (sum > kFirstLimit) return sum;
    if (sum + ahead >= Bound) return Bound;
  }
  sum += shape;
  if (!Both || sum > kFirstLimit) return sum;
  if (sum >= Bound) return Bound;
  bool reached = false;
  const int32_t second = SecondStage(Sample, Template, Upright, sum, Bound, reached);
  return reached ? Bound : sum + second;
}

}  // namespace

int32_t tOCR::CompareFirst(const tOCR& Template, bool Upright) const {
  return CompareStages(*this, Template, Upright, kUnbounded, false);
}

int32_t tOCR::CompareSecond(const tOCR& Template, bool Upright, int32_t First) const {
  bool reached = false;
  return SecondStage(*this, Template, Upright, First, kUnbounded, reached);
}

int32_t tOCR::Distance(const tOCR& Template, bool Upright) const {
  return CompareStages(*this, Template, Upright, kUnbounded, true);
}

int32_t tOCR::BoundedDistance(const tOCR& Template, bool Upright, int32_t Bound) const {
  return CompareStages(*this, Template, Upright, Bound, true);
}

// ---------------------------------------------------------------------------
// Fonts

void AddFontRecords(const uint8_t* Data, size_t Size, TFontTemplates& Fonts) {
  size_t at = 0;
  int32_t previous_variant = -1;
  while (at < Size) {
    tOCR t;
    const size_t n = t.ReadFrom(Data + at, Size - at);
    if (n == 0) break;
    at += n;
    const int32_t index = static_cast<int32_t>(Fonts.Templates.size());
    // A record continues the entry before it while its variant number
    // modulo 50 rises.
    if (previous_variant < 0 || t.Variant % kObliqueVariant <= previous_variant % kObliqueVariant) {
      TLibEntry e;
      e.Char = t.Char;
      e.First = index;
      e.Count = 1;
      e.Oblique = t.Variant >= kObliqueVariant;
      Fonts.Library.push_back(e);
    } else {
      ++Fonts.Library.back().Count;
    }
    previous_variant = t.Variant;
    Fonts.Templates.push_back(t);
  }
}

int32_t LoadFont(const std::string& FileName, TFontTemplates& Fonts) {
  std::string bytes;
  if (!ReadWholeFile(FileName, bytes)) return -40;
  AddFontRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), Fonts);
  return 1;
}

// ---------------------------------------------------------------------------
// Character maps

namespace {

constexpr uint8_t kSz = 223;  // "ß"

}  // namespace

uint8_t ToSmallForm(uint8_t c) {
  switch (c) {
    case '(':
    case ')':
    case '8':
    case 'B':
    case '[':
    case ']':
      return kNoForm;
    case '/':
    case 'I':
    case 'J':
    case 'l':
      return 'i';
    case '0':
    case 'D':
    case 'O':
      return 'o';
    case '2':
    case 'Z':
      return 'z';
    case '5':
    case 'S':
      return 's';
    case 'C':
      return 'c';
    case 'Q':
      return 'a';
    case 'U':
      return 'u';
    case 'V':
      return 'v';
    case 'W':
      return 'w';
    case 'X':
      return 'x';
    case kSz:
      return 'n';
    default:
      return c;
  }
}

uint8_t ToSmallFormLoose(uint8_t c) {
  // The strict map, but an opening parenthesis reads as c, and what the
  // strict map refuses or reads only by a guess (J as i, Q as a) stays as
  // it is.
  switch (c) {
    case '(':
      return 'c';
    case ')':
    case '8':
    case 'B':
    case '[':
    case ']':
    case 'J':
    case 'Q':
      return c;
    default:
      return ToSmallForm(c);
  }
}

uint8_t ToCapitalForm(uint8_t c) {
  switch (c) {
    case 'c':
      return 'C';
    case 'i':
    case 'n':
    case 'z':
      return kNoForm;
    case 'o':
      return '0';
    case 's':
      return 'S';
    case 'u':
      return 'U';
    case 'v':
      return 'V';
    case 'w':
      return 'W';
    case 'x':
      return 'X';
    default:
      return c;
  }
}

uint8_t ToCapitalFormLoose(uint8_t c) {
  switch (c) {
    case 'c':
      return 'C';
    case 'i':
      return 'l';
    case 'o':
      return '0';
    case 's':
      return 'S';
    case 'u':
      return 'U';
    case 'v':
      return 'V';
    case 'w':
      return 'W';
    case 'x':
      return 'X';
    case 'z':
      return 'Z';
    default:
      return c;
  }
}

uint8_t ToDescenderForm(uint8_t c) {
  switch (c) {
    case '9':
      return 'g';
    case 'J':
      return 'j';
    case 'P':
      return 'p';
    case 'Y':
      return 'y';
    default:
      return c;
  }
}

uint8_t ToNoDescenderForm(uint8_t c) {
  switch (c) {
    case 'g':
    case 'q':
      return '9';
    case 'j':
      return 'J';
    case 'p':
      return 'P';
    case 'y':
      return 'Y';
    default:
      return c;
  }
}

uint8_t WithUmlaut(uint8_t c) {
  switch (c) {
    // A stem read as a bracket or bar, with its dot: an i.
    case '[':
    case ']':
    case '|':
      return 'i';
    case 'A':
      return 196;
    case 'O':
      return 214;
    case 'U':
      return 220;
    case 'a':
      return 228;
    case 'o':
      return 246;
    case 'u':
      return 252;
    default:
      return c;
  }
}

int32_t CharKind(uint8_t c) {
  if (c >= '0' && c <= '9') return 1;
  if (c >= 'A' && c <= 'Z') return 2;
  if (c >= 'a' && c <= 'z') return 3;
  return 4;
}

uint8_t FigureOf(uint8_t c) {
  switch (c) {
    case 'O':
    case 'o':
    case 'D':
      return '0';
    case 'I':
    case 'i':
    case 'l':
    case '[':
    case ']':
    case '\\':
    case '/':
    case '|':
      return '1';
    case 'Z':
    case 'z':
      return '2';
    case 'S':
    case 's':
      return '5';
    case 'b':
    case 'G':
      return '6';
    case 'B':
      return '8';
    case 'g':
    case 'q':
      return '9';
    default:
      return c;
  }
}

float FigureMargin(const TCandidateList& List, uint8_t Figure) {
  const float best = List[0].Score;
  if (best >= kEmptyScore) return 0.0F;
  for (const TCandidateEntry& e : List) {
    if (e.Score >= kEmptyScore) break;
    // Only another figure (or its look-alike) makes a wrong number; a
    // letter in second place does not.
    const uint8_t other = FigureOf(e.Char);
    if (other != Figure && CharKind(other) == 1) return e.Score - best;
  }
  return kEmptyScore;
}
