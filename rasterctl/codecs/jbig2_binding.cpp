#include "rasterctl/codecs/jbig2_binding.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jbig2.h>

#include "platform/win/safe_file.h"

namespace {

// A page of up to 128000 x 128000 pixels is 2 GB; nothing the decoder
// legitimately needs is larger than that in one piece. An embedded stream
// whose caller expects a smaller page gets a lower limit, so that a page
// size in damaged data cannot make the decoder clear gigabytes for nothing.
constexpr size_t kMaxAllocation = size_t{2} << 30;
constexpr uint32_t kMaxSide = 128000;

struct TLimitedAllocator {
  Jbig2Allocator base;  // first, so that the library's pointer is ours
  size_t limit;
};

void* Alloc(Jbig2Allocator* a, size_t size) {
  return size > reinterpret_cast<TLimitedAllocator*>(a)->limit ? nullptr : std::malloc(size);
}
void Free(Jbig2Allocator*, void* p) {
  std::free(p);
}
void* Realloc(Jbig2Allocator* a, void* p, size_t size) {
  return size > reinterpret_cast<TLimitedAllocator*>(a)->limit ? nullptr : std::realloc(p, size);
}

void Quiet(void*, const char*, Jbig2Severity, uint32_t) {}

// Owns one decoder context and the page it gave out.
class TJbig2Decoder {
 public:
  explicit TJbig2Decoder(size_t limit) : allocator_{{Alloc, Free, Realloc}, limit} {}
  ~TJbig2Decoder() {
    if (page_) jbig2_release_page(ctx_, page_);
    if (ctx_) jbig2_ctx_free(ctx_);
    if (globals_) jbig2_global_ctx_free(globals_);
  }
  TJbig2Decoder(const TJbig2Decoder&) = delete;
  TJbig2Decoder& operator=(const TJbig2Decoder&) = delete;

  // The first page of the data (a file, or an embedded stream after its
  // global segments); null when none could be decoded.
  Jbig2Image* Decode(const uint8_t* globals, size_t globals_length, const uint8_t* data,
                     size_t length, bool embedded) {
    if (embedded && globals && globals_length) {
      Jbig2Ctx* g =
          jbig2_ctx_new(&allocator_.base, JBIG2_OPTIONS_EMBEDDED, nullptr, Quiet, nullptr);
      if (!g) return nullptr;
      if (jbig2_data_in(g, globals, globals_length) < 0) {
        jbig2_ctx_free(g);
        return nullptr;
      }
      globals_ = jbig2_make_global_ctx(g);
    }
    ctx_ = jbig2_ctx_new(&allocator_.base,
                         embedded ? JBIG2_OPTIONS_EMBEDDED : static_cast<Jbig2Options>(0), globals_,
                         Quiet, nullptr);
    if (!ctx_) return nullptr;
    if (jbig2_data_in(ctx_, data, length) < 0) return nullptr;
    page_ = jbig2_page_out(ctx_);
    if (!page_) {
      // A page without its end-of-page segment (streams often omit it).
      jbig2_complete_page(ctx_);
      page_ = jbig2_page_out(ctx_);
    }
    if (page_ && (page_->width == 0 || page_->height == 0 || page_->width > kMaxSide ||
                  page_->height > kMaxSide || page_->stride < (page_->width + 7) / 8))
      return nullptr;
    return page_;
  }

 private:
  TLimitedAllocator allocator_;
  Jbig2Ctx* ctx_ = nullptr;
  Jbig2GlobalCtx* globals_ = nullptr;
  Jbig2Image* page_ = nullptr;
};

}  // namespace

HGLOBAL DecompressJB2(const char* file_name, Jbig2PageRecord* page, int32_t mode) {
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
    const uint8_t* src = image->data + size_t{y} * image->stride;
    uint8_t* dst = out + y * row_bytes;
    for (size_t i = 0; i < row_bytes; ++i) dst[i] = static_cast<uint8_t>(~src[i]);
    // Padding bits beyond the width stay white.
    if (image->width % 8) dst[row_bytes - 1] |= static_cast<uint8_t>(0xFF >> (image->width % 8));
  }
  GlobalUnlock(block);
  page->Width = static_cast<int32_t>(image->width);
  page->Height = static_cast<int32_t>(image->height);
  return block;
}

int DecompressJB2_PDF(const uint8_t* globals, size_t globals_length, const uint8_t* data,
                      size_t data_length, uint8_t* output, size_t output_size,
                      Jbig2PageRecord* page) {
  if (!data || !data_length || !output) return 0;
  TJbig2Decoder decoder(std::min(kMaxAllocation, 2 * output_size + (size_t{16} << 20)));
  Jbig2Image* image = decoder.Decode(globals, globals_length, data, data_length, true);
  if (!image) return 0;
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
  return 1;
}
