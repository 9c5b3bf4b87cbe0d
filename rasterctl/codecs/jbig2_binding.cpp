#include "rasterctl/codecs/jbig2_binding.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jbig2.h>

#include "platform/win/safe_file.h"
#include "rasterctl/codecs/jbig2_segments.h"
#include "rasterctl/core/raster_status.h"

namespace {

// The largest page the engine takes, 128000 x 128000 pixels, is 2,048,000,000
// bytes; nothing the decoder legitimately needs is larger than that in one
// piece. An embedded stream whose caller expects a smaller page gets a lower
// limit, so that a page size in damaged data cannot make the decoder clear
// gigabytes for nothing.
constexpr uint32_t kMaxSide = 128000;
constexpr size_t kMaxAllocation = size_t{(kMaxSide + 7) / 8} * kMaxSide;

// Warnings and errors that jbig2dec may report on one stream before its
// decoding stops. Good streams give none or a few; a damaged one that
// jbig2dec works through piece by piece (symbol instances that refer to no
// symbol, each with a warning) gives one per piece.
constexpr int kMaxReports = 32;

// The work budget of one stream. jbig2dec's arithmetic decoder goes on past
// the end of its data as if more followed, so that a segment can make it
// decode symbol after symbol, or a symbol's bitmap of a billion pixels,
// from a few bytes. The pixels it decodes all land in blocks it allocates,
// so its allocations measure its work: beside the page and the region
// images the segments declare (TJbig2DeclaredImages), a stream may allocate
// kWorkBytesPerByte for each of its bytes (65,536 pixels, far beyond what
// a coder packs into a byte outside typical prediction) and kWorkBytes for
// its contexts and tables. Past that, its decoding stops as damaged.
constexpr uint64_t kWorkBytes = uint64_t{256} << 10;
constexpr uint64_t kWorkBytesPerByte = 8192;

// The reports of jbig2dec on one context: counted, their texts dropped.
// While a call runs under Guarded, the report past the limit leaves it, as
// does an allocation past the work budget.
struct TReports {
  int count = 0;
  std::jmp_buf* stop = nullptr;
};

void OnReport(void* data, const char*, Jbig2Severity severity, uint32_t) {
  if (severity < JBIG2_SEVERITY_WARNING) return;
  auto* reports = static_cast<TReports*>(data);
  if (++reports->count > kMaxReports && reports->stop) std::longjmp(*reports->stop, 1);
}

// The memory of one decoder context. Every block is linked into the arena's
// list, so that a context whose decoding was stopped in the middle of a
// segment (and is not handed back to jbig2dec) can be freed whole. A block
// larger than the limit is refused, and so is one that takes the bytes
// allocated since the budget was set past it: under Guarded that leaves the
// call (the context is then given up), outside it the block is refused.
class TArena {
 public:
  explicit TArena(size_t limit) : allocator_{{Alloc, Free, Realloc}, this}, limit_(limit) {
    head_.prev = head_.next = &head_;
  }
  ~TArena() { FreeAll(); }
  TArena(const TArena&) = delete;
  TArena& operator=(const TArena&) = delete;

  Jbig2Allocator* Allocator() { return &allocator_.base; }
  void FreeAll() {
    while (head_.next != &head_) {
      TBlock* block = head_.next;
      Unlink(block);
      std::free(block);
    }
  }
  // A fresh budget of bytes, whose end leaves through the reports' stop.
  void SetBudget(uint64_t bytes, TReports* reports) {
    budget_ = bytes;
    charged_ = 0;
    reports_ = reports;
  }
  void Allow(uint64_t bytes) { budget_ += std::min(bytes, UINT64_MAX - budget_); }

 private:
  struct alignas(std::max_align_t) TBlock {
    TBlock* prev;
    TBlock* next;
    size_t size;
  };
  struct TAllocator {
    Jbig2Allocator base;  // first, so that the library's pointer is ours
    TArena* arena;
  };

  static TArena& Of(Jbig2Allocator* a) { return *reinterpret_cast<TAllocator*>(a)->arena; }
  static void* Payload(TBlock* block) { return block + 1; }
  static TBlock* BlockOf(void* p) { return static_cast<TBlock*>(p) - 1; }
  static void Unlink(TBlock* block) {
    block->prev->next = block->next;
    block->next->prev = block->prev;
  }
  void Link(TBlock* block) {
    block->next = head_.next;
    block->prev = &head_;
    head_.next->prev = block;
    head_.next = block;
  }
  // False when size bytes more do not fit the block limit or the budget.
  bool Charge(size_t size) {
    if (size > limit_) return false;
    if (size > budget_ - std::min(charged_, budget_)) {
      if (reports_ && reports_->stop) std::longjmp(*reports_->stop, 1);
      return false;
    }
    charged_ += size;
    return true;
  }

  static void* Alloc(Jbig2Allocator* a, size_t size) {
    TArena& arena = Of(a);
    if (!arena.Charge(size)) return nullptr;
    auto* block = static_cast<TBlock*>(std::malloc(sizeof(TBlock) + size));
    if (!block) return nullptr;
    block->size = size;
    arena.Link(block);
    return Payload(block);
  }
  // Blocks may go back through another context's allocator (pages of the
  // global segments' symbols are shared); unlinking needs no list.
  static void Free(Jbig2Allocator*, void* p) {
    if (!p) return;
    TBlock* block = BlockOf(p);
    Unlink(block);
    std::free(block);
  }
  // Only the growth of a block is charged.
  static void* Realloc(Jbig2Allocator* a, void* p, size_t size) {
    if (!p) return Alloc(a, size);
    TArena& arena = Of(a);
    const size_t old = BlockOf(p)->size;
    if (size > arena.limit_ || (size > old && !arena.Charge(size - old))) return nullptr;
    auto* block = static_cast<TBlock*>(std::realloc(BlockOf(p), sizeof(TBlock) + size));
    if (!block) return nullptr;
    block->size = size;
    // The neighbours still point to where the block was.
    block->prev->next = block;
    block->next->prev = block;
    return Payload(block);
  }

  TAllocator allocator_;
  TBlock head_;
  size_t limit_;
  uint64_t budget_ = UINT64_MAX;
  uint64_t charged_ = 0;
  TReports* reports_ = nullptr;
};

// Runs call() (a call into jbig2dec); false when it was stopped for too many
// reports or past the work budget. jbig2dec is C and keeps nothing on the stack that needs undoing;
// the context it was working on is left as it was at that moment and must
// not be used again (its memory goes with its arena).
template <class Call>
bool Guarded(TReports& reports, const Call& call) {
  std::jmp_buf stop;
  if (setjmp(stop) != 0) {
    reports.stop = nullptr;
    return false;
  }
  reports.stop = &stop;
  call();
  reports.stop = nullptr;
  return true;
}

// One decoder context fed with the pieces of one stream.
struct TStreamRun {
  Jbig2Ctx* ctx = nullptr;  // null when none could be made, or it was stopped twice
  Jbig2Image* page = nullptr;
  bool damaged = false;
};

// Feeds the pieces of a stream into a new context of the arena, each after
// checking its segment, and stops at the first segment that declares more
// work than its data can carry, a page or region larger than the engine
// takes, or that jbig2dec cannot decode. The context's work budget is paid
// by paid_bytes (the stream's bytes, and those of the global segments it
// uses) and grows by the images its segments declare. with_page:
// the stream has a page, which ends the feeding once it is complete (or is
// completed after the last piece). When jbig2dec is stopped in the middle of
// a segment, the context is given up and the pieces before that segment are
// fed into a fresh one, so that the page keeps the rows decoded before.
TStreamRun RunStream(TArena& arena, TReports& reports, Jbig2Options options,
                     Jbig2GlobalCtx* globals, const uint8_t* data, size_t length, size_t paid_bytes,
                     bool with_page) {
  const std::vector<TJbig2Piece> pieces = SplitJbig2Stream(data, length, options != 0);
  TStreamRun run;
  size_t end = pieces.size();
  for (int attempt = 0; attempt < 2; ++attempt) {
    reports.count = 0;
    arena.SetBudget(kWorkBytes + kWorkBytesPerByte * paid_bytes, &reports);
    TJbig2DeclaredImages declared;
    Jbig2Ctx* ctx = jbig2_ctx_new(arena.Allocator(), options, globals, OnReport, &reports);
    if (!ctx) return run;
    size_t stopped_at = end;
    size_t fed = 0;
    for (; fed < end; ++fed) {
      const TJbig2Piece& piece = pieces[fed];
      if (piece.Cut) run.damaged = true;
      if (!Jbig2SegmentFitsItsData(data, piece) || !Jbig2SizesWithin(data, piece, kMaxSide)) {
        run.damaged = true;
        break;
      }
      arena.Allow(declared.Add(data, piece));
      int result = 0;
      Jbig2Image* page = nullptr;
      if (!Guarded(reports, [&] {
            result = jbig2_data_in(ctx, data + piece.Offset, piece.Length);
            if (with_page && result >= 0) page = jbig2_page_out(ctx);
          })) {
        stopped_at = fed;
        break;
      }
      if (page) {
        run.ctx = ctx;
        run.page = page;
        return run;
      }
      if (result < 0) {
        run.damaged = true;
        break;
      }
    }
    // A page without its end-of-page segment (streams often omit it).
    if (stopped_at == end && (!with_page || Guarded(reports, [&] {
          jbig2_complete_page(ctx);
          run.page = jbig2_page_out(ctx);
        }))) {
      run.ctx = ctx;
      return run;
    }
    // Stopped inside jbig2dec: completing the page there may have decoded
    // the last segment (one of unknown length).
    if (stopped_at == end) stopped_at = fed > 0 ? fed - 1 : 0;
    run.damaged = true;
    run.page = nullptr;
    arena.FreeAll();
    end = stopped_at;
  }
  return run;
}

// The decoder of one stream with its global segments and the page it gave.
class TJbig2Decoder {
 public:
  explicit TJbig2Decoder(size_t limit) : globals_arena_(limit), page_arena_(limit) {}
  ~TJbig2Decoder() {
    if (page_.page) jbig2_release_page(page_.ctx, page_.page);
    if (page_.ctx) jbig2_ctx_free(page_.ctx);
    if (globals_) jbig2_global_ctx_free(globals_);
    // The arenas free what a stopped context left.
  }
  TJbig2Decoder(const TJbig2Decoder&) = delete;
  TJbig2Decoder& operator=(const TJbig2Decoder&) = delete;

  // The first page of the data (a file, or an embedded stream after its
  // global segments); null when none could be decoded.
  Jbig2Image* Decode(const uint8_t* globals, size_t globals_length, const uint8_t* data,
                     size_t length, bool embedded) {
    const Jbig2Options options = embedded ? JBIG2_OPTIONS_EMBEDDED : static_cast<Jbig2Options>(0);
    if (embedded && globals && globals_length) {
      const TStreamRun run = RunStream(globals_arena_, globals_reports_, JBIG2_OPTIONS_EMBEDDED,
                                       nullptr, globals, globals_length, globals_length, false);
      damaged_ = run.damaged;
      if (run.ctx) globals_ = jbig2_make_global_ctx(run.ctx);
    }
    page_ = RunStream(page_arena_, page_reports_, options, globals_, data, length,
                      length + (globals_ ? globals_length : 0), true);
    damaged_ = damaged_ || page_.damaged;
    Jbig2Image* page = page_.page;
    if (page && (page->width == 0 || page->height == 0 || page->width > kMaxSide ||
                 page->height > kMaxSide || page->stride < (page->width + 7) / 8))
      return nullptr;
    return page;
  }
  // The stream was damaged or stopped: the page holds what was decoded before.
  bool Damaged() const { return damaged_; }

 private:
  // Globals first: they are freed after the page's context that uses them.
  TArena globals_arena_;
  TArena page_arena_;
  TReports globals_reports_;
  TReports page_reports_;
  Jbig2GlobalCtx* globals_ = nullptr;
  TStreamRun page_;
  bool damaged_ = false;
};

// Inverts n bytes in place, a word at a time (pages run to gigabytes).
void InvertBytes(uint8_t* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    word = ~word;
    std::memcpy(p + i, &word, 8);
  }
  for (; i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}

}  // namespace

HGLOBAL DecompressJB2(const char* file_name, Jbig2PageRecord* page, int32_t mode, int32_t* status) {
  if (status) *status = kRowDataError;
  if (!file_name || !page || mode != 1) return nullptr;
  std::string data;
  if (!ReadWholeFile(file_name, data) || data.empty()) return nullptr;
  TJbig2Decoder decoder(kMaxAllocation);
  Jbig2Image* image =
      decoder.Decode(nullptr, 0, reinterpret_cast<const uint8_t*>(data.data()), data.size(), false);
  if (!image) return nullptr;
  const size_t row_bytes = (image->width + 7) / 8;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, row_bytes * image->height);
  if (!block) return nullptr;
  auto* out = static_cast<uint8_t*>(GlobalLock(block));
  for (uint32_t y = 0; y < image->height; ++y) {
    uint8_t* dst = out + y * row_bytes;
    std::memcpy(dst, image->data + size_t{y} * image->stride, row_bytes);
    InvertBytes(dst, row_bytes);
    // Padding bits beyond the width stay white.
    if (image->width % 8) dst[row_bytes - 1] |= static_cast<uint8_t>(0xFF >> (image->width % 8));
  }
  GlobalUnlock(block);
  page->Width = static_cast<int32_t>(image->width);
  page->Height = static_cast<int32_t>(image->height);
  if (status) *status = decoder.Damaged() ? kRowDataError : 1;
  return block;
}

int DecompressJB2_PDF(const uint8_t* globals, size_t globals_length, const uint8_t* data,
                      size_t data_length, uint8_t* output, size_t output_size,
                      Jbig2PageRecord* page) {
  if (!data || !data_length || !output) return 0;
  TJbig2Decoder decoder(std::min(kMaxAllocation, 2 * output_size + (size_t{16} << 20)));
  Jbig2Image* image = decoder.Decode(globals, globals_length, data, data_length, true);
  if (!image) return kRowDataError;
  const size_t row_bytes = (image->width + 7) / 8;
  size_t written = 0;
  for (uint32_t y = 0; y < image->height && written < output_size; ++y) {
    size_t n = std::min(row_bytes, output_size - written);
    std::memcpy(output + written, image->data + size_t{y} * image->stride, n);
    written += n;
  }
  if (page) {
    page->Width = static_cast<int32_t>(image->width);
    page->Height = static_cast<int32_t>(image->height);
  }
  return decoder.Damaged() ? kRowDataError : 1;
}
