#include "rasterctl/codecs/jbig2_binding.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <jbig2.h>
// The library's header defines the keyword inline away for compilers it
// does not know; the sources compiled after this one in the same unit need
// it.
#undef inline

#include "platform/win/safe_file.h"
#include "rasterctl/codecs/ccitt.h"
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
// its contexts and tables, and each Huffman-coded segment the decoding
// tables it may build (Jbig2HuffmanTableBytes). Past that, its decoding
// stops as damaged.
constexpr uint64_t kWorkBytes = uint64_t{256} << 10;
constexpr uint64_t kWorkBytesPerByte = 8192;

// The page itself is paid for as well: jbig2dec allocates and clears it as
// soon as its size is known, and a page without regions is all its default
// colour. A page of up to kFreePageBytes (an A0 sheet at 600 dpi is 70 MB,
// so that even a blank plan of that size loads) takes any stream; a larger
// one needs kWorkBytesPerByte of it for each coded byte, so that a header of
// 70 bytes declaring a page of gigabytes is damage, not work.
constexpr uint64_t kFreePageBytes = uint64_t{80} << 20;

// The reports of jbig2dec on one context: counted, their texts dropped.
// While a call runs under Guarded, the report past the limit leaves it, as
// does an allocation past the work budget.
// ran_off records that the arithmetic decoder ran past the end of a
// segment's data (jbig2dec then goes on as if the terminating marker had
// come): what decoders make of the missing bytes differs, so the page is
// not reported read. A code whose pairs 0xFF 0x7F before the marker were
// left out reads the same everywhere and runs out nowhere.
struct TReports {
  int count = 0;
  bool ran_off = false;
  std::jmp_buf* stop = nullptr;
};

void OnReport(void* data, const char* message, Jbig2Severity severity, uint32_t) {
  if (severity < JBIG2_SEVERITY_WARNING) return;
  auto* reports = static_cast<TReports*>(data);
  if (message && std::strstr(message, "terminating marker")) reports->ran_off = true;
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
  size_t Limit() const { return limit_; }
  uint64_t Budget() const { return budget_; }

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

// How many refinements and intermediate regions of a stream may be decoded
// aside (each decodes the page so far, or the dictionaries before it, once
// more).
constexpr int kMaxAsideDecodings = 8;

// What is fed for a piece: its own bytes, those it was made over into, or
// nothing (a region off the page, left out).
struct TFedPiece {
  std::vector<uint8_t> Rewritten;
  bool Skipped = false;
};
struct TFedBytes {
  const uint8_t* data;
  size_t length;
};
TFedBytes FedBytes(const uint8_t* data, const TJbig2Piece& piece, const TFedPiece& fed) {
  if (fed.Skipped) return {data, 0};
  if (!fed.Rewritten.empty()) return {fed.Rewritten.data(), fed.Rewritten.size()};
  return {data + piece.Offset, piece.Length};
}

// A segment of page 1 of a stream of our own making.
void AppendSegment(std::vector<uint8_t>& out, uint32_t number, uint8_t type,
                   const std::vector<uint8_t>& data) {
  auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  put32(number);
  out.push_back(type);
  out.push_back(0);  // no referred-to segments
  out.push_back(1);  // page 1
  put32(static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

std::vector<uint8_t> RegionInformation(uint32_t w, uint32_t h, uint32_t x, uint32_t y,
                                       uint8_t flags) {
  std::vector<uint8_t> v;
  for (uint32_t value : {w, h, x, y})
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<uint8_t>(value >> shift));
  v.push_back(flags);
  return v;
}

// The rows of a bilevel image (1 black, (w + 7) / 8 bytes a row) as the
// data of an MMR generic region: T.6, whose coder takes 1 for white.
std::vector<uint8_t> MmrCode(std::vector<uint8_t> rows, uint32_t w, uint32_t h) {
  for (uint8_t& b : rows) b = static_cast<uint8_t>(~b);
  std::vector<uint8_t> code;
  CCITTEncodeStripG4(rows.data(), (w + 7) / 8, static_cast<int>(w), static_cast<int>(h), code);
  return code;
}

// The pixels of the image from (x, y) on, w x h of them, 1 black; pixels
// beyond the image are white.
std::vector<uint8_t> CutOut(const Jbig2Image& image, uint32_t x, uint32_t y, uint32_t w,
                            uint32_t h) {
  const size_t row_bytes = (size_t{w} + 7) / 8;
  std::vector<uint8_t> out(row_bytes * h, 0);
  for (uint32_t j = 0; j < h; ++j) {
    if (uint64_t{y} + j >= image.height) break;
    const uint8_t* from = image.data + (size_t{y} + j) * image.stride;
    uint8_t* to = out.data() + size_t{j} * row_bytes;
    const uint32_t columns = x >= image.width ? 0 : std::min(w, image.width - x);
    for (uint32_t i = 0; i < columns; i += 8) {
      const uint64_t bit = uint64_t{x} + i;
      const size_t at = static_cast<size_t>(bit / 8);
      const unsigned shift = static_cast<unsigned>(bit % 8);
      unsigned v = unsigned{from[at]} << 8;
      if (at + 1 < image.stride) v |= from[at + 1];
      uint8_t b = static_cast<uint8_t>(v >> (8 - shift));
      if (columns - i < 8) b &= static_cast<uint8_t>(0xFF00 >> (columns - i));
      to[i / 8] = b;
    }
  }
  return out;
}

// A fresh context of its own over the arena fed with the bytes, its page
// completed: the page (its pixels copied out by take), or false when none
// came about. *ran_off (when given): the decoding ran past a segment's data.
template <class Take>
bool DecodeAside(size_t limit, uint64_t budget, Jbig2Options options, Jbig2GlobalCtx* globals,
                 const std::vector<TFedBytes>& bytes, const Take& take, bool* ran_off = nullptr) {
  TArena arena(limit);
  TReports reports;
  arena.SetBudget(budget, &reports);
  Jbig2Ctx* ctx = jbig2_ctx_new(arena.Allocator(), options, globals, OnReport, &reports);
  if (!ctx) return false;
  Jbig2Image* page = nullptr;
  bool fed = true;
  const bool whole = Guarded(reports, [&] {
    for (const TFedBytes& b : bytes)
      if (b.length && jbig2_data_in(ctx, b.data, b.length) < 0) {
        fed = false;
        return;
      }
    jbig2_complete_page(ctx);
    page = jbig2_page_out(ctx);
  });
  if (!whole) return false;  // the context goes with the arena
  if (ran_off) *ran_off = reports.ran_off;
  const bool taken = fed && page && take(*page);
  if (page) jbig2_release_page(ctx, page);
  jbig2_ctx_free(ctx);
  return taken;
}

// A bilevel bitmap: (Width + 7) / 8 bytes a row, 1 black.
struct TBitmap {
  uint32_t Width = 0, Height = 0;
  std::vector<uint8_t> Rows;
  bool Empty() const { return Rows.empty(); }
};

// The region (a refinement's segment data, its type 40, 42 or 43) refined
// against the reference, its corner on the reference's, as jbig2dec decodes
// it: alone on a page that the reference fills from its corner, where the
// region stands at the corner and replaces the page. h: the rows of the
// region decoded (the decoder goes through a region row by row, so that
// rows below change nothing above them). The decoding has the budget and
// four region images more; empty when it fails. *ran_off is set when the
// region's code ran past its data.
TBitmap RefinedAside(size_t limit, uint64_t budget, const uint8_t* data, const TJbig2Piece& piece,
                     const TBitmap& reference, uint32_t w, uint32_t h, bool* ran_off) {
  const uint32_t page_w = std::max(w, reference.Width), page_h = std::max(h, reference.Height);
  if (w == 0 || h == 0 || reference.Empty() || (uint64_t{page_w} + 7) / 8 * page_h > limit)
    return {};
  // Page information: the size, no resolution, flags 0, no stripes.
  std::vector<uint8_t> alone, info = RegionInformation(page_w, page_h, 0, 0, 0);
  info.insert(info.end(), {0, 0});
  AppendSegment(alone, 0, 48, info);
  std::vector<uint8_t> generic = RegionInformation(reference.Width, reference.Height, 0, 0, 0);
  generic.push_back(0x01);  // MMR
  const std::vector<uint8_t> reference_code =
      MmrCode(reference.Rows, reference.Width, reference.Height);
  generic.insert(generic.end(), reference_code.begin(), reference_code.end());
  AppendSegment(alone, 1, 38, generic);
  std::vector<uint8_t> refinement(data + piece.DataOffset,
                                  data + piece.DataOffset + piece.DataLength);
  for (int k = 0; k < 4; ++k) refinement[4 + k] = static_cast<uint8_t>(h >> (24 - 8 * k));
  std::fill(refinement.begin() + 8, refinement.begin() + 16, 0);     // at the corner
  refinement[16] = static_cast<uint8_t>((refinement[16] & ~7) | 4);  // replacing the page
  AppendSegment(alone, 2, piece.Type == 43 ? 43 : 42, refinement);
  AppendSegment(alone, 3, 49, {});
  TBitmap refined;
  const uint64_t images = 4 * ((uint64_t{page_w} + 7) / 8 * page_h);
  if (!DecodeAside(
          limit, budget + std::min(images, UINT64_MAX - budget), JBIG2_OPTIONS_EMBEDDED, nullptr,
          {{alone.data(), alone.size()}},
          [&](const Jbig2Image& page) {
            if (page.width != page_w || page.height != page_h) return false;
            refined = {w, h, CutOut(page, 0, 0, w, h)};
            return true;
          },
          ran_off))
    return {};
  return refined;
}

// The refined bitmap as the segment of the piece: an immediate generic
// region (MMR) at the region's place with its operator.
std::vector<uint8_t> RefinedAsGenericRegion(const uint8_t* data, const TJbig2Piece& piece,
                                            const TJbig2Region& region, const TBitmap& refined) {
  std::vector<uint8_t> result =
      RegionInformation(refined.Width, refined.Height, region.X, region.Y, region.Flags);
  result.push_back(0x01);  // MMR
  const std::vector<uint8_t> code = MmrCode(refined.Rows, refined.Width, refined.Height);
  result.insert(result.end(), code.begin(), code.end());
  return Jbig2SegmentAs(data, piece, piece.Type == 43 ? 39 : 38, result);
}

// The rows of the region that reach a page of that height (UINT32_MAX:
// open).
uint32_t RowsOnThePage(const TJbig2Region& region, uint32_t page_height) {
  if (page_height != UINT32_MAX && region.Y < page_height)
    return std::min(region.Height, page_height - region.Y);
  return region.Height;
}

// jbig2dec refines the page's pixels under a refinement region as if the
// region stood at the page's corner, and so decodes noise wherever it
// stands elsewhere. The region is decoded here as the standard has it, by
// jbig2dec all the same: the page so far (the pieces before it) decoded
// aside, and the pixels under the region (nothing beyond them) refined
// there (RefinedAside). Both decodings have the stream's budget, the second
// four region images more. Empty when a step fails.
TBitmap RefinedPageBitmap(size_t limit, uint64_t budget, Jbig2Options options,
                          Jbig2GlobalCtx* globals, const uint8_t* data,
                          const std::vector<TJbig2Piece>& pieces, const std::vector<TFedPiece>& fed,
                          size_t at, const TJbig2Region& region, uint32_t h, bool* ran_off) {
  const uint32_t w = region.Width;
  if (w == 0 || h == 0 || (uint64_t{w} + 7) / 8 * h > limit) return {};
  std::vector<TFedBytes> before;
  for (size_t i = 0; i < at; ++i) before.push_back(FedBytes(data, pieces[i], fed[i]));
  TBitmap under{w, h, {}};
  if (!DecodeAside(limit, budget, options, globals, before, [&](const Jbig2Image& page) {
        under.Rows = CutOut(page, region.X, region.Y, w, h);
        return true;
      }))
    return {};
  return RefinedAside(limit, budget, data, pieces[at], under, w, h, ran_off);
}

// The intermediate regions, whose bitmaps only refinements take: generic,
// text and halftone regions, and refinements of the page or of another
// intermediate region.
bool IsIntermediate(uint8_t type) {
  return type == 4 || type == 20 || type == 36 || type == 40;
}

// The bitmap of an intermediate generic, text or halftone region (jbig2dec
// implements the first not at all and keeps no bitmap of the last): the
// pieces before it that are no region decoded aside with the page
// information made the region's size, white, without stripes, and the
// region itself made the immediate one at the page's corner, replacing the
// page. Empty when that fails.
TBitmap IntermediateBitmap(size_t limit, uint64_t budget, Jbig2Options options,
                           Jbig2GlobalCtx* globals, const uint8_t* data,
                           const std::vector<TJbig2Piece>& pieces,
                           const std::vector<TFedPiece>& fed, size_t at, const TJbig2Region& region,
                           bool* ran_off) {
  const uint32_t w = region.Width, h = region.Height;
  if (w == 0 || h == 0 || (uint64_t{w} + 7) / 8 * h > limit) return {};
  std::vector<std::vector<uint8_t>> made;
  made.reserve(3);
  std::vector<TFedBytes> bytes;
  bool page_information = false;
  for (size_t i = 0; i < at; ++i) {
    const TJbig2Piece& piece = pieces[i];
    if (!piece.Segment) {
      bytes.push_back(FedBytes(data, piece, fed[i]));
      continue;
    }
    TJbig2Region other;
    if (Jbig2RegionOf(data, piece, other) || piece.Type == 49 || piece.Type == 50) continue;
    if (piece.Type == 48) {
      if (page_information || piece.DataLength < 19 || piece.DataOffset <= piece.Offset) return {};
      std::vector<uint8_t> info(data + piece.DataOffset, data + piece.DataOffset + 19);
      for (int k = 0; k < 4; ++k) {
        info[size_t(k)] = static_cast<uint8_t>(w >> (24 - 8 * k));
        info[4 + size_t(k)] = static_cast<uint8_t>(h >> (24 - 8 * k));
      }
      info[16] = static_cast<uint8_t>(info[16] & ~0x04);  // white by default
      info[17] = info[18] = 0;                            // no stripes
      made.push_back(Jbig2SegmentRetyped(data, piece, 48, info));
      if (made.back().empty()) return {};
      bytes.push_back({made.back().data(), made.back().size()});
      page_information = true;
      continue;
    }
    bytes.push_back(FedBytes(data, piece, fed[i]));
  }
  if (!page_information) return {};
  const TJbig2Piece& piece = pieces[at];
  std::vector<uint8_t> own(data + piece.DataOffset, data + piece.DataOffset + piece.DataLength);
  std::fill(own.begin() + 8, own.begin() + 16, 0);     // at the corner
  own[16] = static_cast<uint8_t>((own[16] & ~7) | 4);  // replacing the page
  made.push_back(Jbig2SegmentRetyped(data, piece, static_cast<uint8_t>(piece.Type + 2), own));
  if (made.back().empty()) return {};
  bytes.push_back({made.back().data(), made.back().size()});
  TBitmap bitmap;
  if (!DecodeAside(
          limit, budget, options, globals, bytes,
          [&](const Jbig2Image& page) {
            if (page.width != w || page.height != h) return false;
            bitmap = {w, h, CutOut(page, 0, 0, w, h)};
            return true;
          },
          ran_off))
    return {};
  return bitmap;
}

// One decoder context fed with the pieces of one stream.
struct TStreamRun {
  Jbig2Ctx* ctx = nullptr;  // null when none could be made, or it was stopped twice
  Jbig2Image* page = nullptr;
  bool damaged = false;
  // The pieces whose arithmetic code ran past its data, and the stream's
  // pieces.
  std::vector<size_t> ran_off;
  std::vector<TJbig2Piece> pieces;
};

// Feeds the pieces of a stream into a new context of the arena, each after
// checking its segment, and stops at the first segment that declares more
// work than its data can carry, a page or region larger than the engine
// takes, a page larger than the stream pays for (kFreePageBytes), or that
// jbig2dec cannot decode. The context's work budget is paid
// by paid_bytes (the stream's bytes, and those of the global segments it
// uses) and grows by the images its segments declare. with_page:
// the stream has a page, which ends the feeding once it is complete (or is
// completed after the last piece). When jbig2dec is stopped in the middle of
// a segment, the context is given up and the pieces before that segment are
// fed into a fresh one, so that the page keeps the rows decoded before.
TStreamRun RunStream(TArena& arena, TReports& reports, Jbig2Options options,
                     Jbig2GlobalCtx* globals, const uint8_t* data, size_t length, size_t paid_bytes,
                     bool with_page) {
  TStreamRun run;
  run.pieces = SplitJbig2Stream(data, length, options != 0);
  const std::vector<TJbig2Piece>& pieces = run.pieces;
  size_t end = pieces.size();
  // Refinements of the page, fed as the regions they give (see
  // RefinedPageRegion).
  std::vector<TFedPiece> feeds(pieces.size());
  int refinements = 0;
  // The bitmaps of the intermediate regions by segment number, and which
  // pieces were decoded aside and whether their codes ran off there.
  std::map<uint32_t, TBitmap> intermediates;
  std::vector<bool> aside_done(pieces.size()), aside_ran_off(pieces.size());
  for (int attempt = 0; attempt < 2; ++attempt) {
    reports.count = 0;
    reports.ran_off = false;
    run.ran_off.clear();
    arena.SetBudget(kWorkBytes + kWorkBytesPerByte * paid_bytes, &reports);
    TJbig2DeclaredImages declared;
    Jbig2Ctx* ctx = jbig2_ctx_new(arena.Allocator(), options, globals, OnReport, &reports);
    if (!ctx) return run;
    size_t stopped_at = end;
    size_t fed = 0;
    for (; fed < end; ++fed) {
      const TJbig2Piece& piece = pieces[fed];
      if (piece.Cut) run.damaged = true;
      // A region off the page is left out before anything is decoded of it.
      if (with_page &&
          Jbig2RegionOffThePage(data, piece, declared.PageWidth(), declared.PageHeight())) {
        feeds[fed].Skipped = true;
        continue;
      }
      if (!Jbig2SegmentFitsItsData(data, piece) || !Jbig2SizesWithin(data, piece, kMaxSide)) {
        run.damaged = true;
        break;
      }
      // Decoded all the same, but not as coded.
      if (Jbig2HuffmanRefinement(data, piece)) run.damaged = true;
      arena.Allow(declared.Add(data, piece));
      arena.Allow(Jbig2HuffmanTableBytes(data, piece));
      if (declared.PageBytes() > kFreePageBytes + kWorkBytesPerByte * paid_bytes) {
        run.damaged = true;
        break;
      }
      // Refinements and the intermediate regions they refine, decoded
      // aside (see RefinedAside): an intermediate region is not fed (it
      // reaches the page only through a refinement), a refinement that
      // lands on the page is fed as the generic region it gives.
      TJbig2Region region;
      const bool refinement = piece.Type == 40 || piece.Type == 42 || piece.Type == 43;
      if (with_page && feeds[fed].Rewritten.empty() && !aside_done[fed] &&
          Jbig2RegionOf(data, piece, region) && (IsIntermediate(piece.Type) || refinement)) {
        const TBitmap* reference = nullptr;
        if (refinement && region.Referred.size() == 1) {
          const auto found = intermediates.find(region.Referred[0]);
          if (found != intermediates.end()) reference = &found->second;
        }
        // A refinement of a region this stream does not hold, or of more
        // than one, is left to jbig2dec.
        const bool ours = !refinement || region.Referred.empty() || reference;
        if (ours) {
          aside_done[fed] = true;
          TBitmap bitmap;
          bool region_ran_off = false;
          const uint32_t rows =
              piece.Type == 40 ? region.Height : RowsOnThePage(region, declared.PageHeight());
          if (++refinements <= kMaxAsideDecodings) {
            if (!refinement)
              bitmap = IntermediateBitmap(arena.Limit(), arena.Budget(), options, globals, data,
                                          pieces, feeds, fed, region, &region_ran_off);
            else if (reference)
              bitmap = RefinedAside(arena.Limit(), arena.Budget(), data, piece, *reference,
                                    region.Width, rows, &region_ran_off);
            else
              bitmap = RefinedPageBitmap(arena.Limit(), arena.Budget(), options, globals, data,
                                         pieces, feeds, fed, region, rows, &region_ran_off);
          }
          if (!bitmap.Empty() && IsIntermediate(piece.Type)) {
            feeds[fed].Skipped = true;
            intermediates[region.Number] = std::move(bitmap);
          } else if (!bitmap.Empty()) {
            feeds[fed].Rewritten = RefinedAsGenericRegion(data, piece, region, bitmap);
          }
          if (!feeds[fed].Skipped && feeds[fed].Rewritten.empty()) {
            run.damaged = true;
            break;
          }
          aside_ran_off[fed] = region_ran_off;
        }
      }
      if (aside_ran_off[fed]) run.ran_off.push_back(fed);
      if (feeds[fed].Skipped) continue;
      const TFedBytes bytes = FedBytes(data, piece, feeds[fed]);
      int result = 0;
      Jbig2Image* page = nullptr;
      if (!Guarded(reports, [&] {
            result = jbig2_data_in(ctx, bytes.data, bytes.length);
            if (with_page && result >= 0) page = jbig2_page_out(ctx);
          })) {
        stopped_at = fed;
        break;
      }
      if (reports.ran_off) {
        run.ran_off.push_back(fed);
        reports.ran_off = false;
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
      // The code of a segment of unknown length, decoded only now, ran out:
      // nothing tells what its data would have been.
      run.damaged = run.damaged || reports.ran_off;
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
  //
  // An arithmetic code whose decoder ran past the end of its data (jbig2dec
  // then takes the ones of a terminating marker) is often whole: writers
  // leave out the marker, as the segment's length ends the code, and the
  // decoder only looks ahead past it, into the few 1 bits of the coder's
  // last value that its flush leaves unwritten (at most 12). It is not when
  // its pixels depend on more than that: its readers then fill in what is
  // missing each their own way. So a page whose codes ran off is decoded
  // once more with 15 1 bits and then zeros after each of those codes
  // (check_ends); a page that comes out otherwise is damaged.
  Jbig2Image* Decode(const uint8_t* globals, size_t globals_length, const uint8_t* data,
                     size_t length, bool embedded, bool check_ends = true) {
    const Jbig2Options options = embedded ? JBIG2_OPTIONS_EMBEDDED : static_cast<Jbig2Options>(0);
    TStreamRun globals_run;
    if (embedded && globals && globals_length) {
      globals_run = RunStream(globals_arena_, globals_reports_, JBIG2_OPTIONS_EMBEDDED, nullptr,
                              globals, globals_length, globals_length, false);
      damaged_ = globals_run.damaged;
      if (globals_run.ctx) globals_ = jbig2_make_global_ctx(globals_run.ctx);
    }
    page_ = RunStream(page_arena_, page_reports_, options, globals_, data, length,
                      length + (globals_ ? globals_length : 0), true);
    damaged_ = damaged_ || page_.damaged;
    Jbig2Image* page = page_.page;
    if (page && (page->width == 0 || page->height == 0 || page->width > kMaxSide ||
                 page->height > kMaxSide || page->stride < (page->width + 7) / 8))
      return nullptr;
    ran_off_ = !globals_run.ran_off.empty() || !page_.ran_off.empty();
    if (page && ran_off_ && !damaged_) {
      damaged_ = true;
      if (check_ends) {
        const std::vector<uint8_t> padded_globals =
            globals_run.ran_off.empty()
                ? std::vector<uint8_t>(globals, globals + globals_length)
                : Jbig2StreamWithPaddedSegments(globals, globals_length, globals_run.pieces,
                                                globals_run.ran_off, CodeEndPadding());
        const std::vector<uint8_t> padded_data = Jbig2StreamWithPaddedSegments(
            data, length, page_.pieces, page_.ran_off, CodeEndPadding());
        TJbig2Decoder again(globals_arena_.Limit());
        const Jbig2Image* other =
            again.Decode(padded_globals.data(), padded_globals.size(), padded_data.data(),
                         padded_data.size(), embedded, false);
        damaged_ = !other || (again.Damaged() && !again.ran_off_) || !SamePixels(*page, *other);
      }
    }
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
  // What is put after a code that ran off: 0xFF 0x7F (15 1 bits, the
  // second byte after 0xFF carries 7), then zeros, more than the decoder
  // reads ahead.
  static std::vector<uint8_t> CodeEndPadding() {
    std::vector<uint8_t> padding(16, 0);
    padding[0] = 0xFF;
    padding[1] = 0x7F;
    return padding;
  }

  static bool SamePixels(const Jbig2Image& a, const Jbig2Image& b) {
    if (a.width != b.width || a.height != b.height) return false;
    const size_t row_bytes = (a.width + 7) / 8;
    const uint8_t last = static_cast<uint8_t>(0xFF00 >> (a.width % 8 ? a.width % 8 : 8));
    for (uint32_t y = 0; y < a.height; ++y) {
      const uint8_t* p = a.data + size_t{y} * a.stride;
      const uint8_t* q = b.data + size_t{y} * b.stride;
      if (std::memcmp(p, q, row_bytes - 1) != 0 || ((p[row_bytes - 1] ^ q[row_bytes - 1]) & last))
        return false;
    }
    return true;
  }

  TStreamRun page_;
  bool damaged_ = false;
  bool ran_off_ = false;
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
