#include "rasterctl/recognition/character_samples.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "rasterctl/core/numbers.h"
#include "rasterctl/recognition/outside_engine.h"

namespace {

// The directions in which the engine is asked (near horizontal text).
bool EngineDirection(int32_t k) {
  k = WrapDirection(k);
  return k == 0 || k == 1 || k == 47 || k == 35 || k == 36 || k == 37;
}

bool IsLetter1252(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 196 || c == 214 || c == 220 ||
         c == 228 || c == 246 || c == 252 || c == 223;
}

// The bitmap turned by a quarter so that a line read downwards (direction
// 12) stands upright: pixel (x, y) goes to (y, W - 1 - x).
TCharBitmap QuarterTurn(const TCharBitmap& b) {
  TCharBitmap t(b.Height, b.Width);
  for (int32_t y = 0; y < b.Height; ++y)
    for (int32_t x = 0; x < b.Width; ++x)
      if (b.Black(x, y)) t.Set(y, b.Width - 1 - x, 1);
  return t;
}

// Fills the white holes of at most MaxArea pixels that lie wholly inside
// the ink (4-connected white): the pinholes of a worn print or of a scan's
// noise, which would add a crossing to a stem ("l" read as "[").
void FillPinholes(TCharBitmap& b, int32_t MaxArea) {
  if (MaxArea <= 0) return;
  const int32_t w = b.Width, h = b.Height;
  std::vector<int32_t> label(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  std::vector<int32_t> stack, hole;
  int32_t next = 0;
  for (int32_t y0 = 1; y0 + 1 < h; ++y0)
    for (int32_t x0 = 1; x0 + 1 < w; ++x0) {
      const size_t at0 = static_cast<size_t>(y0) * static_cast<size_t>(w) + static_cast<size_t>(x0);
      if (b.Pixels[at0] || label[at0]) continue;
      // A white pixel with a white pixel on the bitmap's edge is paper.
      ++next;
      bool open = false;
      hole.clear();
      stack.assign(1, static_cast<int32_t>(at0));
      label[at0] = next;
      while (!stack.empty()) {
        const int32_t at = stack.back();
        stack.pop_back();
        if (static_cast<int32_t>(hole.size()) <= MaxArea) hole.push_back(at);
        const int32_t x = at % w, y = at / w;
        if (x == 0 || y == 0 || x + 1 == w || y + 1 == h) {
          open = true;
          continue;
        }
        for (const int32_t n : {at - 1, at + 1, at - w, at + w}) {
          const size_t ns = static_cast<size_t>(n);
          if (b.Pixels[ns] || label[ns]) continue;
          label[ns] = next;
          stack.push_back(n);
        }
      }
      if (open || static_cast<int32_t>(hole.size()) > MaxArea) continue;
      for (const int32_t at : hole) b.Pixels[static_cast<size_t>(at)] = 1;
    }
}

}  // namespace

TCharacterSampler::TCharacterSampler(const TTextRecognitionParams& Params,
                                     const TFontTemplates& Fonts, TOutsideEngine* Engine)
    : params_(Params), fonts_(Fonts), engine_(Engine) {}

bool TCharacterSampler::EngineUsed() const {
  return params_.UseEngine && engine_ && engine_->Loaded();
}

TCharBitmap TCharacterSampler::RenderCandidate(const TGCRTop& Candidate, int32_t k) {
  k = WrapDirection(k);
  const int64_t w = Candidate.Width(), h = Candidate.Height();
  scale_ = std::max(w, h) < 24 ? 2 : 1;
  const bool rotated = k != 0 && k != 12;
  const int64_t margin = rotated ? 8 : 0;
  const int64_t s = scale_;
  const int64_t width = (RowBytesAligned(w + 3, 1, 16) * 8 + 2 * margin) * s;
  const int64_t height = (h + 3 + 2 * margin) * s;
  TCharBitmap bitmap(static_cast<int32_t>(width), static_cast<int32_t>(height));
  // The runs, the box's left and top at margin + 1; the mean stroke width
  // from the run lengths on the way.
  double stroke_sum = 0;
  int32_t stroke_count = 0;
  const int32_t n = Candidate.RunCount();
  const int32_t* r = Candidate.RunData();
  for (int32_t i = 0; r && i < n; ++i) {
    const int64_t x0 = (r[3 * i] - Candidate.XMin + margin + 1) * s;
    const int64_t x1 = (r[3 * i + 1] - Candidate.XMin + margin + 1) * s + s - 1;
    const int64_t y0 = (r[3 * i + 2] - Candidate.YMin + margin + 1) * s;
    for (int64_t y = y0; y < y0 + s; ++y) {
      uint8_t* row = bitmap.Pixels.data() + y * width;
      std::fill(row + x0, row + x1 + 1, uint8_t{1});
    }
    double length = static_cast<double>(x1 - x0);
    if (length > width / 2.0) continue;
    length = std::min(length, width / 3.0);
    stroke_sum += length + 1;
    ++stroke_count;
  }
  // Holes of up to 3 pixels of the page, and of no more than a hundredth of
  // the square of the candidate's size: the bowls of small letters stay.
  const int64_t size = std::max(w, h);
  FillPinholes(bitmap, static_cast<int32_t>(std::min<int64_t>(3, size * size / 100) * s * s));
  const double stroke = stroke_count > 0 ? stroke_sum / stroke_count : 0;
  int32_t passes = 0;
  if ((stroke > 10 && Candidate.Compactness > 60) || (stroke > 7 && Candidate.Compactness > 80))
    passes = 2;
  else if (stroke > 5 || std::max(w, h) < 24)
    passes = 1;
  for (int32_t p = 0; p < passes; ++p) ThinPass(bitmap);
  if (rotated) {
    const double angle =
        TransposedDirection(k) ? (12 - k) * std::numbers::pi / 24 : -k * std::numbers::pi / 24;
    TRect box{};
    RotateBitmap(bitmap, angle, box);
  }
  if (TransposedDirection(k)) bitmap = QuarterTurn(bitmap);
  if (half_ != THalf::Whole && cut_ >= 0) {
    const int32_t from = half_ == THalf::Left ? cut_ : 0;
    const int32_t to = half_ == THalf::Left ? bitmap.Width - 1 : cut_;
    for (int32_t y = 0; y < bitmap.Height; ++y)
      for (int32_t x = std::max(0, from); x <= std::min(bitmap.Width - 1, to); ++x)
        bitmap.Set(x, y, 0);
  }
  return bitmap;
}

void TCharacterSampler::ComputeSample(const TGCRTop& Candidate, tOCR& Sample, int32_t k) {
  Sample = tOCR();
  const TCharBitmap b = RenderCandidate(Candidate, k);
  const int32_t w = b.Width, h = b.Height;
  std::vector<int32_t> col_runs(static_cast<size_t>(w), 0), col_top(static_cast<size_t>(w), -1),
      col_bottom(static_cast<size_t>(w), -1);
  std::vector<int32_t> row_runs(static_cast<size_t>(h), 0), row_left(static_cast<size_t>(h), -1),
      row_right(static_cast<size_t>(h), -1);
  int32_t left = w, top = h, right = -1, bottom = -1;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = b.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int32_t x = 0; x < w; ++x) {
      if (!row[x]) continue;
      const size_t xs = static_cast<size_t>(x), ys = static_cast<size_t>(y);
      if (x == 0 || !row[x - 1]) ++row_runs[ys];
      if (row_left[ys] < 0) row_left[ys] = x;
      row_right[ys] = x;
      if (y == 0 || !b.Black(x, y - 1)) ++col_runs[xs];
      if (col_top[xs] < 0) col_top[xs] = y;
      col_bottom[xs] = y;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  engine_char_ = 0;
  engine_confidence_ = 0;
  if (right < 0) {
    rendered_width_ = rendered_height_ = 0;
    if (half_ == THalf::Whole) found_cut_ = -1;
    return;
  }
  rendered_width_ = right - left + 1;
  rendered_height_ = bottom - top + 1;
  if (half_ == THalf::Whole) {
    // The cut column of a touching pair: the thinnest column of the
    // middle whose ink keeps away from the top and the bottom.
    const double margin = rendered_height_ / 6.0;
    int32_t best = -1, best_any = -1, best_extent = 0, best_any_extent = 0;
    for (int32_t x = w / 4; x <= w / 2 && x < w; ++x) {
      const size_t xs = static_cast<size_t>(x);
      const bool empty = col_top[xs] < 0;
      const int32_t extent = empty ? 0 : col_bottom[xs] - col_top[xs];
      if (best_any < 0 || extent < best_any_extent) {
        best_any = x;
        best_any_extent = extent;
      }
      const bool clear = empty || (col_top[xs] - top > margin && bottom - col_bottom[xs] > margin);
      if (clear && (best < 0 || extent < best_extent)) {
        best = x;
        best_extent = extent;
      }
    }
    found_cut_ = best >= 0 ? best : best_any;
  }
  Sample.Aspect = static_cast<float>(rendered_height_) / static_cast<float>(rendered_width_);
  TCuts p0, p1, p4, p5, p6, p7;
  for (int32_t x = 0; x < w; ++x) {
    const size_t xs = static_cast<size_t>(x);
    if (col_top[xs] < 0) continue;
    p0.Add(std::min(7, col_runs[xs]));
    p6.Add(col_top[xs]);
    p7.Add(bottom - col_bottom[xs]);
  }
  for (int32_t y = 0; y < h; ++y) {
    const size_t ys = static_cast<size_t>(y);
    if (row_left[ys] < 0) continue;
    p1.Add(std::min(7, row_runs[ys]));
    p4.Add(row_left[ys]);
    p5.Add(right - row_right[ys]);
  }
  const int32_t columns = p0.Count(), rows = p1.Count();
  p0.Smooth(3 * columns < rows);
  p1.Smooth(3 * rows < columns);
  p4.Quantise(columns);
  p5.Quantise(columns);
  p6.Quantise(rows);
  p7.Quantise(rows);
  p0.Resample(Sample.Profiles[0]);
  p1.Resample(Sample.Profiles[1]);
  p4.Resample(Sample.Profiles[4]);
  p5.Resample(Sample.Profiles[5]);
  p6.Resample(Sample.Profiles[6]);
  p7.Resample(Sample.Profiles[7]);
  Sample.ComputeTotals();
  for (int32_t i = 0; i < 4; ++i)
    Sample.Shape[static_cast<size_t>(i)] = static_cast<int16_t>(
        std::clamp(RoundHalfEven(Candidate.DiagonalMeasure(k, k + 12 * i)), -32768, 32767));
  if (half_ == THalf::Whole && ask_engine_ && EngineUsed() && rendered_height_ >= rendered_width_ &&
      EngineDirection(k))
    EngineReadCandidate(Candidate, TransposedDirection(k), engine_char_, engine_confidence_);
}

namespace {

// Templates farther than this from the best one are left out of a ranked
// list: no reading takes them over it.
constexpr float kRankWindow = 8.0F;
// The first round of the ranking compares every so many templates: the
// near ones it finds bound the comparisons of all others.
constexpr size_t kFirstRoundStep = 6;

// The ranked list while it is filled: each character once, at its nearest
// template (of equal distances the earlier template in the fonts).
class TRanking {
 public:
  TRanking() { listed_.fill(kNone); }
  // The distance at which the template cannot enter the list (any
  // distance of at least it is as good as this).
  int32_t Bound(uint8_t Char) const {
    const float limit = std::min({best_[4].Score, Listed(Char), best_[0].Score + kRankWindow});
    // One more: a template of an equal distance may be the earlier one.
    return static_cast<int32_t>(std::min(limit, 65534.0F)) + 1;
  }
  void Offer(uint8_t Char, uint8_t Variant, float D, size_t Index) {
    auto before = [&](const TEntry& e) { return e.Score < D || (e.Score == D && e.Index < Index); };
    if (D >= 4096.0F || (best_[0].Score < 4096.0F && D >= best_[0].Score + kRankWindow)) return;
    size_t at = 0;
    while (at < 5 && before(best_[at])) ++at;
    if (at == 5) return;
    // The character's own entry, if listed, goes; one before keeps it.
    size_t last = 4;
    for (size_t i = 0; i < 5; ++i)
      if (best_[i].Char == Char && best_[i].Score < 4096.0F) {
        last = i;
        break;
      }
    if (last < at) return;
    if (best_[last].Char != Char && best_[last].Score < 4096.0F) listed_[best_[last].Char] = kNone;
    for (size_t i = last; i > at; --i) best_[i] = best_[i - 1];
    best_[at] = TEntry{Char, Variant, D, Index};
    listed_[Char] = D;
  }
  void Fill(TCandidateList& List) const {
    for (size_t i = 0; i < 5; ++i) {
      // Beyond the window of the best: no candidate.
      const bool out = best_[i].Score < 4096.0F && best_[i].Score >= best_[0].Score + kRankWindow;
      List[i] = out ? TCandidateEntry{}
                    : TCandidateEntry{best_[i].Char, 0, best_[i].Variant, best_[i].Score};
    }
  }

 private:
  static constexpr float kNone = 65535.0F;
  struct TEntry {
    uint8_t Char = '.';
    uint8_t Variant = 0;
    float Score = 4096.0F;
    size_t Index = 0;
  };
  float Listed(uint8_t Char) const { return listed_[Char]; }
  std::array<TEntry, 5> best_{};
  std::array<float, 256> listed_;
};

}  // namespace

bool TCharacterSampler::ClassifySample(TCandidateList& List, const tOCR& Sample,
                                       bool Upright) const {
  // Each character once, at its best template: the list tells the
  // characters apart (how sure a figure is against the other figures), not
  // the variants of one character. A first round over a share of the
  // templates finds near ones early; the order of the rounds does not
  // change the list.
  TRanking ranking;
  const std::vector<tOCR>& templates = fonts_.Templates;
  auto offer = [&](size_t i) {
    const tOCR& t = templates[i];
    const float d = static_cast<float>(Sample.BoundedDistance(t, Upright, ranking.Bound(t.Char)));
    ranking.Offer(t.Char, t.Variant, d, i);
  };
  for (size_t i = 0; i < templates.size(); i += kFirstRoundStep) offer(i);
  for (size_t i = 0; i < templates.size(); ++i)
    if (i % kFirstRoundStep != 0) offer(i);
  ranking.Fill(List);

  uint8_t c = engine_char_;
  if (c == '$') c = 'S';
  if (c == 0 || c == '7' || c == 'm') return false;
  const bool known = IsLetter1252(c) || (c >= '0' && c <= '9') || c == '(' || c == ')';
  if (engine_confidence_ <= kEngineConfident - 1 || !known) return false;
  for (TCandidateEntry& e : List) {
    e.Char = c;
    e.Score = 38.0F;
  }
  return true;
}

void TCharacterSampler::ClassifyMember(TGCRTop& Member, int32_t k, bool TestUpright,
                                       bool TestTurned, bool SingleMember, float& BestUpright,
                                       float& BestTurned) {
  Member.ResetCandidates();
  half_ = THalf::Whole;
  cut_ = -1;
  ask_engine_ = true;
  tOCR sample;
  ComputeSample(Member, sample, k);
  Member.EngineRead = false;
  if (TestUpright) Member.EngineRead = ClassifySample(*Member.Upright, sample, true);
  if (TestTurned && ClassifySample(*Member.Turned, sample, false)) Member.EngineRead = true;
  BestUpright = TestUpright ? (*Member.Upright)[0].Score : kEmptyScore;
  BestTurned = TestTurned ? (*Member.Turned)[0].Score : kEmptyScore;
  if (TestUpright != TestTurned) {
    TCandidateList& list = TestUpright ? *Member.Upright : *Member.Turned;
    const float whole = list[0].Score;
    const int32_t cut = found_cut_;
    if (whole > 40 && rendered_height_ * 2 < rendered_width_ * 3 && cut >= 0) {
      const int32_t scale = scale_;
      const TCandidateList kept = list;
      // The two halves, each classified on its own; turned by 180 degrees
      // the bitmap's left half is the second character read.
      TCandidateList halves[2];
      double heights[2] = {0, 0};
      cut_ = cut;
      ask_engine_ = false;
      for (int32_t i = 0; i < 2; ++i) {
        half_ = i == 0 ? THalf::Left : THalf::Right;
        tOCR part;
        ComputeSample(Member, part, k);
        ClassifySample(halves[i], part, TestUpright);
        heights[i] = static_cast<double>(rendered_height_) / scale;
      }
      half_ = THalf::Whole;
      cut_ = -1;
      ask_engine_ = true;
      const int32_t first = TestUpright ? 0 : 1;
      const TCandidateEntry a = halves[first][0], b = halves[1 - first][0];
      Member.LeftHalfHeight = heights[first];
      Member.RightHalfHeight = heights[1 - first];
      Member.HalfMargins = {FigureMargin(halves[first], FigureOf(a.Char)),
                            FigureMargin(halves[1 - first], FigureOf(b.Char))};
      bool engine_found = false;
      bool engine_touched = false;
      if (EngineUsed() && EngineDirection(k)) {
        EngineFindSplit(Member, TransposedDirection(k), list[0]);
        engine_touched = true;
        engine_found = list[0].Char != 0;
        if (engine_found) list[0].Score = 39.0F;
        Member.EngineRead = engine_found;
      }
      if (!engine_found) {
        if (a.Score < whole && b.Score < whole && !(a.Score >= 40 && b.Score >= 40)) {
          for (TCandidateEntry& e : list) {
            e.Second = b.Score <= 60 ? b.Char : '*';
            e.Char = a.Score > 60 ? '*' : a.Char;
            e.Score = SingleMember ? 39.0F : std::min(a.Score, b.Score);
          }
        } else if (engine_touched) {
          list = kept;
        }
      }
      (TestUpright ? BestUpright : BestTurned) = list[0].Score;
    }
  }
  float best = std::min(BestUpright, BestTurned);
  Member.Quality = std::min(60, RoundHalfEven(best));
}

void TCharacterSampler::EngineReadCandidate(const TGCRTop& Candidate, bool Transposed,
                                            uint8_t& Char, int32_t& Confidence) {
  Char = 0;
  Confidence = 0;
  if (!engine_ || !engine_->Loaded()) return;
  RenderToEngine(Candidate, Transposed, true, *engine_);
  engine_->ReadWithDataFileA();
  uint8_t a = engine_->ResultChar();
  int32_t qa = engine_->ResultConfidence();
  if (a == 'C' || a == 'J' || a == 'c' || a == 'j') {
    RenderToEngine(Candidate, Transposed, false, *engine_);
    engine_->ReadWithDataFileA();
    a = engine_->ResultChar();
    qa = engine_->ResultConfidence();
  }
  engine_->ReadWithDataFileB();
  const uint8_t b = engine_->ResultChar();
  const int32_t qb = engine_->ResultConfidence();
  if (qa >= kEngineConfident && 2 * qa >= qb) {
    Char = a;
    Confidence = qa;
  } else {
    Char = b;
    Confidence = qb;
  }
}

void TCharacterSampler::EngineFindSplit(const TGCRTop& Candidate, bool Transposed,
                                        TCandidateEntry& Entry) {
  const int32_t d = static_cast<int32_t>((Transposed ? Candidate.Height() : Candidate.Width()) / 6);
  const int32_t middle = Transposed ? Candidate.CenterY() : Candidate.CenterX();
  int32_t best = -1;
  uint8_t best_left = 0, best_right = 0;
  for (int32_t c = -d; c <= d; ++c) {
    const int32_t at = middle + c;
    std::unique_ptr<TTop> halves[2];
    if (Transposed) {
      halves[0] =
          TTop::CreateBand(Candidate, Candidate.XMin, Candidate.XMax, Candidate.YMin, at - 1);
      halves[1] = TTop::CreateBand(Candidate, Candidate.XMin, Candidate.XMax, at, Candidate.YMax);
    } else {
      halves[0] =
          TTop::CreateBand(Candidate, Candidate.XMin, at - 1, Candidate.YMin, Candidate.YMax);
      halves[1] = TTop::CreateBand(Candidate, at, Candidate.XMax, Candidate.YMin, Candidate.YMax);
    }
    uint8_t chars[2] = {0, 0};
    int32_t sum = 0;
    for (size_t i = 0; i < 2; ++i) {
      const std::unique_ptr<TGCRTop> half = TGCRTop::CreateFromTop(*halves[i], 1, params_);
      int32_t q = 0;
      EngineReadCandidate(*half, Transposed, chars[i], q);
      sum += q;
    }
    if (sum > best) {
      best = sum;
      best_left = chars[0];
      best_right = chars[1];
    }
  }
  if (best < kEngineSplitConfident) {
    Entry.Char = 0;
    Entry.Second = 0;
  } else {
    Entry.Char = best_left;
    Entry.Second = best_right;
  }
}
