/*
 * Finds the connected black components of a raster, or the white ones when inverted, and treats
 * each as the mode number says: collect, paint, spool, fill the hull or fit vectors.
 * ExtractComponents runs a TExtraction that walks the clip from the bottom row up, cuts each row
 * into runs and joins them to the runs of the row just done. A component that is finished goes
 * from open_ through Close and Handle, which pass it to the result list or free it. Limits, paint
 * colour, redirect raster and grey range come from the engine's TTopGlobals, so they must be set
 * before the extraction starts.
 */
#include "rasterctl/recognition/connected_components.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"
#include "rasterctl/recognition/character_candidates.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"

// ---------------------------------------------------------------------------
// TTop

namespace {

constexpr int32_t kInitialRunBytes = 64;

// Uses malloc because GrowRuns extends the block with realloc and FreeRuns and the destructor
// release it with free; new[] would not match them.
int32_t* AllocateRuns(int32_t bytes) {
  void* p = std::malloc(static_cast<size_t>(bytes));
  if (!p) throw std::bad_alloc();
  return static_cast<int32_t*>(p);
}

}  // namespace

TTop::TTop(int32_t XStart, int32_t XEnd, int32_t Y, int32_t Limit)
    : TTop(XStart, XEnd, Y, Limit, true) {}

// Without Store no block is allocated, but RunEnd and RunCapacity are kept as if it were, so such
// a component overflows at the same run as a storing one.
TTop::TTop(int32_t XStart, int32_t XEnd, int32_t Y, int32_t Limit, bool Store)
    : Limit_(Limit), Store_(Store) {
  XMin = XStart;
  XMax = XEnd;
  YMin = YMax = Y;
  RunCapacity = kInitialRunBytes;
  if (Store_) {
    Runs = AllocateRuns(kInitialRunBytes);
    Runs[0] = XStart;
    Runs[1] = XEnd;
    Runs[2] = Y;
  }
  RunEnd = kRunTripleBytes;
  // Both ends belong to the run: 3 to 7 is 5 pixels.
  PixelCount = LastRunLength = XEnd - XStart + 1;
}

TTop::~TTop() {
  std::free(Runs);
}

// Clips each run to the band and builds a new component from what is left, in the coordinates of
// the source. If nothing falls inside, the result is not null but a component of the single pixel
// (0, 0).
std::unique_ptr<TTop> TTop::CreateBand(const TTop& Source, int32_t Left, int32_t Right, int32_t Top,
                                       int32_t Bottom) {
  std::unique_ptr<TTop> band;
  const int32_t n = Source.RunCount();
  const int32_t* r = Source.Runs;
  for (int32_t i = 0; r && i < n; ++i, r += 3) {
    const int32_t y = r[2];
    if (y < Top || y > Bottom) continue;
    const int32_t a = std::max(r[0], Left), b = std::min(r[1], Right);
    if (b < a) continue;
    if (!band)
      band = std::make_unique<TTop>(a, b, y, Source.Limit_);
    else
      band->AddRun(a, b, y);
  }
  return band ? std::move(band) : std::make_unique<TTop>(0, 0, 0, Source.Limit_);
}

// Doubles the capacity up to Limit_. The first 64 bytes hold five triples of 12 bytes; the sixth
// needs 72 and raises the capacity to 128. A need above Limit_ leaves the store as it is, so
// callers must compare RunCapacity afterwards.
void TTop::GrowRuns(int32_t Needed) {
  if (RunCapacity >= Needed || Needed > Limit_) return;
  int32_t capacity = RunCapacity;
  while (capacity < Needed) {
    // Doubled in 64 bits, since a limit near the top of int32_t would make the 32-bit product
    // overflow.
    const int64_t doubled = int64_t{capacity} * 2;
    capacity = static_cast<int32_t>(std::min<int64_t>(doubled, Limit_));
  }
  if (Store_) {
    void* p = std::realloc(Runs, static_cast<size_t>(capacity));
    if (!p) throw std::bad_alloc();
    Runs = static_cast<int32_t*>(p);
  }
  RunCapacity = capacity;
}

void TTop::AddRun(int32_t XStart, int32_t XEnd, int32_t Y) {
  // The box grows even when the run is not stored. Close judges by YMin whether a component is
  // still live, so an overflowed one must follow its runs or it would be freed while the current
  // row still points to it.
  XMin = std::min(XMin, XStart);
  XMax = std::max(XMax, XEnd);
  YMin = std::min(YMin, Y);
  YMax = std::max(YMax, Y);
  if (Deleted || Overflow) return;
  const int32_t needed = RunEnd + kRunTripleBytes;
  GrowRuns(needed);
  if (RunCapacity < needed || (Store_ && !Runs)) {
    Overflow = 1;
    return;
  }
  if (Store_) {
    int32_t* t = Runs + RunEnd / 4;
    t[0] = XStart;
    t[1] = XEnd;
    t[2] = Y;
  }
  RunEnd = needed;
  const int32_t length = XEnd - XStart + 1;
  PixelCount += length;
  // The differences add up to this run's length minus the first one's: lengths 10, 12, 11 give a
  // drift of 2, then 1. ConnectStroke compares this with its limit.
  LengthDrift += length - LastRunLength;
  LastRunLength = length;
}

// Appends the other component's runs behind its own, so after a merge the triples are no longer in
// row order. Other is only marked Deleted here; it stays in open_ and is freed when it closes.
void TTop::Absorb(TTop& Other) {
  if (!Deleted && !Overflow && !Other.Deleted && !Other.Overflow) {
    const int64_t needed = int64_t{RunEnd} + Other.RunEnd;
    if (needed <= Limit_) GrowRuns(static_cast<int32_t>(needed));
    if (needed > RunCapacity || (Store_ && (!Runs || !Other.Runs))) {
      Overflow = Other.Overflow = 1;
    } else {
      if (Store_)
        std::memcpy(reinterpret_cast<uint8_t*>(Runs) + RunEnd, Other.Runs,
                    static_cast<size_t>(Other.RunEnd));
      RunEnd = static_cast<int32_t>(needed);
      PixelCount += Other.PixelCount;
    }
  }
  // Overflow is passed on: if either part lost runs, the merged component is incomplete and
  // HandleGeneral drops it whole.
  Overflow = Overflow || Other.Overflow;
  Other.Deleted = 1;
  XMin = std::min(XMin, Other.XMin);
  XMax = std::max(XMax, Other.XMax);
  YMin = std::min(YMin, Other.YMin);
  YMax = std::max(YMax, Other.YMax);
}

// Steps through the triples in stored order with RunCursor, which only FreeRuns sets back here. At
// the end it returns false and leaves the arguments untouched.
bool TTop::NextRun(int32_t& XStart, int32_t& XEnd, int32_t& Y) {
  if (!Runs || RunCursor + kRunTripleBytes > RunEnd) return false;
  const int32_t* t = Runs + RunCursor / 4;
  XStart = t[0];
  XEnd = t[1];
  Y = t[2];
  RunCursor += kRunTripleBytes;
  return true;
}

int32_t TTop::RunCount() const {
  return Runs ? RunEnd / kRunTripleBytes : 0;
}

// Only the triples go. Box, PixelCount and RunEnd stay valid, while RunCount answers 0 from now
// on.
void TTop::FreeRuns() {
  std::free(Runs);
  Runs = nullptr;
  RunCursor = 0;
}

bool TTop::FitsBoth(double MinSize, int32_t MaxSpan) const {
  // MaxSpan is compared with the difference of the edges, not the pixel width: a box from 10 to 14
  // covers 5 columns and still passes a MaxSpan of 4.
  return Width() >= MinSize && Height() >= MinSize && XMax - XMin <= MaxSpan &&
         YMax - YMin <= MaxSpan;
}

bool TTop::FitsEither(double MinSize, int32_t MaxSpan) const {
  return (Width() >= MinSize || Height() >= MinSize) && XMax - XMin <= MaxSpan &&
         YMax - YMin <= MaxSpan;
}

bool TTop::FitsHeight(double MinSize, int32_t MaxSpan) const {
  // The height has no upper bound here, so a long upright stroke passes as long as it is narrow
  // enough.
  return Height() >= MinSize && XMax - XMin <= MaxSpan;
}

double TTop::Squareness() const {
  const double w = static_cast<double>(Width()), h = static_cast<double>(Height());
  // The smaller of the two squared ratios: 1 for a square and 0.25 for 20 x 40, the same whichever
  // side is longer.
  return std::min((h / w) * (h / w), (w / h) * (w / h));
}

// ---------------------------------------------------------------------------
// Painting

void TTop::Paint(TCRaster& Target, int32_t Code, uint8_t Colour) const {
  if (!HasRuns()) return;
  // A redirect raster takes the place of the target altogether, so its bit depth, not the
  // target's, decides how to paint below.
  TCRaster* redirect = TopGlobals(Target.Engine()).RedirectRaster;
  TCRaster& t = redirect ? *redirect : Target;
  const int32_t n = RunCount();
  const int32_t* r = Runs;
  if (t.GetBitCount() != 1) {
    for (int32_t i = 0; i < n; ++i, r += 3) t.FillSpan(r[0], r[1], r[2], Colour);
    return;
  }
  // Codes 7 and 8 are opposites: the colour that gives one a halo gives the other an outline. The
  // halo widens each run by a pixel on both sides and paints it on three rows.
  const bool halo = (Code == 7 && Colour == 255) || (Code == 8 && Colour == 0);
  const bool outline = (Code == 7 && Colour == 0) || (Code == 8 && Colour == 255);
  for (int32_t i = 0; i < n; ++i, r += 3) {
    const int32_t a = r[0], b = r[1], y = r[2];
    if (halo) {
      for (int32_t row = y - 1; row <= y + 1; ++row) t.FillSpan(a - 1, b + 1, row, Colour);
    } else if (outline && y != YMin && y != YMax) {
      // Between the top and bottom rows only the two ends of the run are painted, so the inside
      // keeps its colour; the two outer rows are painted in full.
      t.SetPixelCached(a, y, Colour);
      t.SetPixelCached(b, y, Colour);
    } else {
      t.FillSpan(a, b, y, Colour);
    }
  }
}

void TTop::AddBoxSides(TVecList& Vectors) const {
  // The low byte of the spool position picks a layer from 1 to 256: position 300 gives 44, hence
  // layer 45.
  const int32_t layer = 1 + (SpoolPos & 0xFF);
  Vectors.AddVec(TVec::CreateLine(layer, XMin, YMin, XMin, YMax, 1.0));
  Vectors.AddVec(TVec::CreateLine(layer, XMin, YMax, XMax, YMax, 1.0));
  Vectors.AddVec(TVec::CreateLine(layer, XMax, YMax, XMax, YMin, 1.0));
  Vectors.AddVec(TVec::CreateLine(layer, XMax, YMin, XMin, YMin, 1.0));
}

// ---------------------------------------------------------------------------
// TTopList

void TTopList::AddBoxes(TVecList* Vectors) const {
  if (!Vectors) return;
  for (int32_t i = 0; i < Count(); ++i)
    if (const TTop* t = Get(i)) t->AddBoxSides(*Vectors);
}

// An empty list gives 0, 0, 0, 0, the same as a single pixel at the origin; callers that must tell
// them apart need Count.
TRect TTopList::Bounds() const {
  TRect b{0, 0, 0, 0};
  bool any = false;
  for (int32_t i = 0; i < Count(); ++i) {
    const TTop* t = Get(i);
    if (!t) continue;
    if (!any) {
      b = TRect{t->XMin, t->YMin, t->XMax, t->YMax};
      any = true;
    } else {
      b.left = std::min(b.left, t->XMin);
      b.top = std::min(b.top, t->YMin);
      b.right = std::max(b.right, t->XMax);
      b.bottom = std::max(b.bottom, t->YMax);
    }
  }
  return b;
}

// The list takes the component before anything is written. If the write fails it stays there with
// its runs in memory, and SwapError tells the caller.
void TTopList::AddSpooled(TTop* Top) {
  Add(Top);
  if (!SwapStream) {
    SwapError = 1;
    return;
  }
  if (std::fseek(SwapStream, 0, SEEK_END) != 0) {
    SwapError = 1;
    return;
  }
  const long position = std::ftell(SwapStream);
  const size_t bytes = static_cast<size_t>(Top->RunEnd);
  if (position < 0 || (bytes > 0 && (!Top->HasRuns() ||
                                     std::fwrite(Top->RunData(), 1, bytes, SwapStream) != bytes))) {
    SwapError = 1;
    return;
  }
  // Set only after the whole block is written. SpoolPos and RunEnd, which FreeRuns leaves alone,
  // then give the place and byte length of the runs in the stream.
  Top->SpoolPos = static_cast<int32_t>(position);
  Top->RunCapacity = Top->RunEnd;
  Top->FreeRuns();
}

void TTopList::PaintAll(TCRaster& Raster, uint8_t Colour) {
  TRasterEngine& engine = Raster.Engine();
  TTopGlobals& g = TopGlobals(engine);
  // The old limit is kept and put back after painting, because the globals are shared by every
  // pass on this engine.
  const int32_t limit = g.RunStoreLimit;
  SetRunStoreLimit(engine, 2147483647);
  // Paint neither opens nor flushes the row cache, so both are done once around the whole loop.
  Raster.OpenRowCacheDefault();
  for (int32_t i = 0; i < Count(); ++i)
    if (const TTop* t = Get(i)) t->Paint(Raster, 1, Colour);
  Raster.FlushRowCache();
  g.RunStoreLimit = limit;
}

// ---------------------------------------------------------------------------
// Extraction

namespace {

// One run of the row being connected and the component it joined.
struct TTopRun {
  int32_t XStart;
  int32_t XEnd;
  // Points into open_ and does not own. It is null until the run is connected, and again when its
  // stroke was closed in the same row.
  TTop* Owner;
};
using TTopRunList = std::vector<TTopRun>;

// The processor time of the calling thread: the time limit of an
// extraction counts the work of the pass, not the load of the machine.
double ThreadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// These modes follow strokes one run per row through ConnectStroke and never merge. Above 99 the
// mode also carries a run length, mode - 100, used by CollectRuns.
bool IsStrokeMode(int32_t mode) {
  return mode == 3 || mode == 4 || mode == 10 || mode == 11 || mode == 12 || mode == 13 ||
         mode == 21 || mode > 99;
}

// Modes that keep boxes and pixel counts only: their components count the
// growth of their run stores (for the overflow) but store no run.
bool KeepsRuns(int32_t mode) {
  return mode != 2 && mode != 6;
}

class TExtraction {
 public:
  TExtraction(TCRaster& raster, const TRect& clip, TTopList* result, TVecList* vectors,
              double min_size, int32_t max_span, int32_t mode, int32_t gap, bool invert)
      : raster_(raster),
        globals_(TopGlobals(raster.Engine())),
        clip_(clip),
        result_(result),
        vectors_(vectors),
        min_size_(min_size),
        max_span_(max_span),
        mode_(mode),
        gap_(gap),
        invert_(invert),
        stroke_(IsStrokeMode(mode)),
        keep_runs_(KeepsRuns(mode)) {
    open_.reserve(100);
    prev_.reserve(50);
    cur_.reserve(50);
  }
  ~TExtraction() {
    // Components are still open here when the scan stopped early; they are freed without being
    // handled.
    for (TTop* t : open_) delete t;
  }
  TExtraction(const TExtraction&) = delete;
  TExtraction& operator=(const TExtraction&) = delete;

  int32_t Run(const TRasterProgress& progress);

 private:
  void CollectRuns(TRuns& reader, int32_t y);
  void ConnectGeneral(int32_t y);
  void ConnectStroke(int32_t y);
  void NewComponent(TTopRun& run, int32_t y) {
    run.Owner = new TTop(run.XStart, run.XEnd, y, globals_.RunStoreLimit, keep_runs_);
    open_.push_back(run.Owner);
  }
  void Close(int32_t y, bool last_row);
  void Handle(TTop* top);
  void HandleGeneral(TTop* top);
  void HandleStroke(TTop* top);
  // Moves the component into the result (freed without one).
  void Move(TTop* top, bool free_runs) {
    if (!result_) {
      delete top;
      return;
    }
    if (free_runs) top->FreeRuns();
    result_->Add(top);
  }

  TCRaster& raster_;
  TTopGlobals& globals_;
  TRect clip_;
  TTopList* result_;
  TVecList* vectors_;
  double min_size_;
  int32_t max_span_;
  int32_t mode_;
  int32_t gap_;
  bool invert_;
  bool stroke_;
  bool keep_runs_;
  std::vector<TTop*> open_;
  TTopRunList prev_;
  TTopRunList cur_;
};

void TExtraction::CollectRuns(TRuns& reader, int32_t y) {
  cur_.clear();
  int32_t x0 = 0, x1 = 0;
  // White runs are the spaces between the black ones: in a clip from 0 to 9 with black at 2-3 and
  // 7-9 this yields 0-1 and 4-6. A row without black gives one run across the clip.
  if (invert_) {
    int32_t next = clip_.left;
    for (reader.FirstRun(x0, x1, y); x0 >= 0; reader.NextRun(x0, x1)) {
      const int32_t a = std::max(x0, clip_.left), b = std::min(x1, clip_.right);
      if (b < a) continue;
      if (a > next) cur_.push_back({next, a - 1, nullptr});
      next = b + 1;
    }
    if (next <= clip_.right) cur_.push_back({next, clip_.right, nullptr});
    return;
  }
  const int32_t max_run = mode_ - 100;
  const int32_t half = std::max(0, (mode_ - 100) / 2 - 1);
  for (reader.FirstRun(x0, x1, y); x0 >= 0; reader.NextRun(x0, x1)) {
    int32_t a = std::max(x0, clip_.left), b = std::min(x1, clip_.right);
    if (b < a) continue;
    if (mode_ > 99) {
      // A run that is too long is replaced by its two ends. Mode 120 allows 20 pixels and has half
      // = 9, so 0-29 becomes 0-9 and 20-29.
      if (b - a + 1 > max_run) {
        cur_.push_back({a, a + half, nullptr});
        cur_.push_back({b - half, b, nullptr});
        continue;
      }
    } else if (mode_ == 11) {
      // Mode 11 keeps at most the five leftmost pixels of a run and mode 12 the five rightmost, so
      // only one edge is followed.
      b = std::min(a + 4, b);
    } else if (mode_ == 12) {
      a = std::max(b - 4, a);
    }
    cur_.push_back({a, b, nullptr});
  }
}

// Any overlap (within the gap) connects; a run that touches runs of
// several components merges them into the component of the first. The run
// itself is stored and counted once.
void TExtraction::ConnectGeneral(int32_t y) {
  // Both rows are sorted from left to right, so a run that ends too far left for this one is out
  // of reach of all later ones too. With gap 0, 3-5 does not connect to 6-8; with gap 1 it does.
  size_t skip = 0;
  const size_t np = prev_.size();
  for (size_t j = 0; j < cur_.size(); ++j) {
    TTopRun& q = cur_[j];
    while (skip < np && gap_ + prev_[skip].XEnd < q.XStart) ++skip;
    size_t last = np;
    for (size_t k = skip; k < np && q.XEnd >= prev_[k].XStart - gap_; ++k) {
      TTop* other = prev_[k].Owner;
      last = k;
      if (!other) continue;
      if (!q.Owner) {
        q.Owner = other;
        other->AddRun(q.XStart, q.XEnd, y);
      } else if (other != q.Owner) {
        TTop* keep = q.Owner;
        keep->Absorb(*other);
        // Every run seen so far that names the absorbed component must be turned to the survivor;
        // otherwise later runs would be added to a component that is dropped on closing.
        for (TTopRun& r : prev_)
          if (r.Owner == other) r.Owner = keep;
        for (size_t i = 0; i < j; ++i)
          if (cur_[i].Owner == other) cur_[i].Owner = keep;
      }
    }
    // The last run touched stays in play, since a wide run may also reach the next run of this
    // row.
    if (last < np) skip = last;
    if (!q.Owner) NewComponent(q, y);
  }
}

// One to one: a run continues the run of the row before at the skip
// position when both edges moved by at most StrokeShiftLimit and its length
// stays within StrokeDriftLimit of the stroke's first run.
void TExtraction::ConnectStroke(int32_t y) {
  size_t skip = 0;
  const size_t np = prev_.size();
  for (TTopRun& q : cur_) {
    while (skip < np && gap_ + prev_[skip].XEnd < q.XStart) ++skip;
    if (skip < np) {
      const TTopRun& p = prev_[skip];
      TTop* owner = p.Owner;
      // With a first run of 10, a last run of 12 and a drift of 2, a new length of 13 is checked
      // as 2 + 1 = 3, its distance from the first.
      const int32_t length = q.XEnd - q.XStart + 1;
      if (owner && q.XEnd >= p.XStart - gap_ && std::abs(p.XStart - q.XStart) <= StrokeShiftLimit &&
          std::abs(p.XEnd - q.XEnd) <= StrokeShiftLimit && !owner->Overflow &&
          std::abs(owner->LengthDrift + (length - owner->LastRunLength)) <= StrokeDriftLimit) {
        q.Owner = owner;
        owner->AddRun(q.XStart, q.XEnd, y);
        // Each run below is continued at most once; where a stroke forks, the second branch starts
        // a new component. If the test fails, skip stays and the next run may still take it.
        ++skip;
        continue;
      }
    }
    NewComponent(q, y);
  }
}

void TExtraction::Close(int32_t y, bool last_row) {
  bool any = false;
  for (TTop* t : open_) {
    // Rows go upwards, so YMin is the row a component last reached. Overflowed strokes close at
    // once and keep what they stored; in general mode they stay open and are dropped at the end.
    const bool stays = !last_row && (t->YMin == y || t->YMin == y + 1) && !(stroke_ && t->Overflow);
    if (!stays) {
      t->Closing = 1;
      any = true;
    }
  }
  if (!any) return;
  // A stroke closed at once leaves runs of this row that must not lead to
  // it any more.
  if (stroke_)
    for (TTopRun& r : cur_)
      if (r.Owner && r.Owner->Closing) r.Owner = nullptr;
  // Survivors are moved down in place in their old order, while each closing component is handed
  // to Handle, which owns it from then on.
  size_t kept = 0;
  for (size_t i = 0; i < open_.size(); ++i) {
    TTop* t = open_[i];
    if (t->Closing) {
      t->Closing = 0;
      Handle(t);
    } else {
      open_[kept++] = t;
    }
  }
  open_.resize(kept);
}

void TExtraction::Handle(TTop* top) {
  if (stroke_)
    HandleStroke(top);
  else
    HandleGeneral(top);
}

// Owns top: a branch that gives it to the result returns, while breaking out of the switch leads
// to the delete at the end.
void TExtraction::HandleGeneral(TTop* top) {
  if (top->Deleted || top->Overflow) {
    delete top;
    return;
  }
  const uint8_t colour = globals_.PaintColour;
  switch (mode_) {
    case 0:
      if (top->FitsBoth(min_size_, max_span_)) return Move(top, false);
      break;
    case 1:
      if (top->FitsBoth(min_size_, max_span_)) top->Paint(raster_, 1, colour);
      break;
    case 2:
      if (top->FitsEither(min_size_, max_span_)) return Move(top, true);
      break;
    // The candidate is a new object built from top, so top is still freed below. With MinSize 4 in
    // mode 5, a bar 8 wide and 3 high passes: it fits 3 both ways and 8 reaches 2 * 4.
    case 5:
    case 16:
      // A character candidate of the text recognition.
      // A bar a pixel thinner than the least size stays when it is five
      // pixels and twice the least size long: the hyphen of a light small
      // face.
      if (result_ &&
          (mode_ == 5 ? top->FitsBoth(min_size_, max_span_) ||
                            (top->FitsBoth(min_size_ - 1, max_span_) &&
                             std::max(top->Width(), top->Height()) >= std::max(5.0, 2 * min_size_))
                      : top->FitsEither(min_size_, max_span_)))
        result_->Add(TGCRTop::CreateFromTop(*top, globals_.CharacterParam,
                                            TextRecognitionParams(raster_.Engine()))
                         .release());
      break;
    case 6:
      if (top->FitsBoth(min_size_, max_span_)) return Move(top, true);
      break;
    case 7:
    case 8:
      if (top->FitsBoth(min_size_, max_span_)) top->Paint(raster_, mode_, colour);
      break;
    case 9:
      if (top->FitsBoth(min_size_, max_span_) && result_) {
        result_->AddSpooled(top);
        return;
      }
      break;
    case 14:
      if (top->FitsBoth(min_size_, max_span_)) top->FillHull(raster_, colour, 0, 0);
      break;
    case 15:
      if (top->FitsEither(min_size_, max_span_)) return Move(top, false);
      break;
    default:
      break;
  }
  delete top;
}

void TExtraction::HandleStroke(TTop* top) {
  const int32_t mode = mode_ > 99 ? 3 : mode_;
  switch (mode) {
    case 3:
      if (top->FitsHeight(min_size_, max_span_) && vectors_) top->FitSegments(*vectors_);
      break;
    case 4:
      if (top->FitsHeight(min_size_, max_span_) &&
          !(static_cast<double>(top->Width()) > 1.5 * static_cast<double>(top->Height())))
        top->PaintGrey(raster_, 0);
      break;
    case 10:
    case 13: {
      const double runs = top->RunCount();
      // MinSize is a ratio here: a stroke is dropped when its mean run length exceeds MinSize
      // times its height. With ratio 2, 10 runs and height 10 the bound is 200 pixels. A single
      // run is dropped too.
      if (top->RunCount() <= 1 ||
          top->PixelCount > min_size_ * runs * static_cast<double>(top->Height()))
        break;
      // Vectors are fitted before the component is handed over, because AddSpooled frees the runs.
      if (vectors_) top->FitSegments(*vectors_);
      if (!result_) break;
      if (mode == 10) {
        result_->AddSpooled(top);
        return;
      }
      return Move(top, false);
    }
    case 11:
    case 12:
      if (!top->FitsHeight(min_size_, max_span_)) break;
      if (vectors_) top->FitSegments(*vectors_);
      if (result_) return Move(top, false);
      break;
    case 21:
      if (top->FitsHeight(min_size_, max_span_) && vectors_) top->FitStroke(*vectors_);
      break;
    default:
      break;
  }
  delete top;
}

int32_t TExtraction::Run(const TRasterProgress& progress) {
  const double start = ThreadCpuMilliseconds();
  const int32_t width = raster_.GetWidth(), height = raster_.GetHeight();
  clip_.left = std::max(clip_.left, 0);
  clip_.right = std::min(clip_.right, width - 1);
  const int32_t top = std::max(0, clip_.top);
  const int32_t bottom = std::min(height - 1, clip_.bottom);
  if (clip_.right < clip_.left || bottom < top) return 1;
  const bool grey = raster_.GetBitCount() == 8;
  // The grey range applies to 8-bit rasters only; mode 4 and other depths use 0 to 0.
  const uint8_t low = grey && mode_ != 4 ? globals_.GreyRunLow : 0;
  const uint8_t high = grey && mode_ != 4 ? globals_.GreyRunHigh : 0;
  TRuns reader(raster_, clip_.right + 1, low, high);
  const double time_limit = globals_.TimeLimit;
  for (int32_t y = bottom; y >= top; --y) {
    CollectRuns(reader, y);
    if (stroke_)
      ConnectStroke(y);
    else
      ConnectGeneral(y);
    Close(y, y == top);
    std::swap(prev_, cur_);
    // After the swap this holds the older row, whose owners may already be freed, so it is
    // emptied.
    cur_.clear();
    if (progress && progress(height - y - 1, height, 1)) return kRasterCancelled;
    // Both limits are tested after a full row, so the count can end above the limit. Stopping this
    // way still returns 1: closed components stay in the result, open ones are lost.
    if (result_ && result_->Count() > globals_.ComponentLimit) break;
    if (time_limit > 1e-9) {
      // TimeLimit is in seconds and the clock in milliseconds: 2 allows 2000. Zero or less
      // switches the limit off.
      if (ThreadCpuMilliseconds() - start > time_limit * 1000) break;
    }
  }
  return 1;
}

}  // namespace

int32_t ExtractComponents(TCRaster& Raster, TRect Clip, TTopList* Result, TVecList* Vectors,
                          double MinSize, int32_t MaxSpan, int32_t Mode, int32_t Gap, bool Invert,
                          const TRasterProgress& Progress) {
  NormalizeRect(Clip);
  // The result is emptied first, so a list can be reused from call to call, and an empty clip
  // leaves it empty.
  if (Result) Result->FreeAll();
  int32_t status = 1;
  {
    // The inner block ends the extraction, and with it any open components, before the closing
    // progress call. That call is also made after a cancel, and its answer is ignored.
    TExtraction extraction(Raster, Clip, Result, Vectors, MinSize, MaxSpan, Mode, Gap, Invert);
    status = extraction.Run(Progress);
  }
  if (Progress) Progress(0, 0, 2);
  return status;
}
