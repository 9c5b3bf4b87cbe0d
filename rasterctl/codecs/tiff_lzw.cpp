#include "rasterctl/codecs/tiff_lzw.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "rasterctl/codecs/bit_order.h"

namespace {

constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirst = 258;
constexpr int kLzwTableSize = 4096;

// The output buffer of the decoder: a caller's fixed buffer, or a vector that
// grows.
struct TOutput {
  uint8_t* Data;
  size_t Capacity;
  std::vector<uint8_t>* Grow;  // null for a fixed buffer
  size_t Growth;
  size_t Max;  // the most bytes produced (Capacity for a fixed buffer)

  // Makes room for n more bytes at position pos; false when the output is
  // full (a fixed buffer, or the limit of a growing one).
  bool Reserve(size_t pos, size_t n) {
    if (pos + n + 16 <= Capacity) return true;
    if (!Grow) return pos + n <= Capacity;
    if (pos + n > Max) return false;
    size_t want = Capacity;
    while (pos + n + 16 > want) want += Growth;
    want = std::min(want, Max + 16);
    Grow->resize(want);
    Data = Grow->data();
    Capacity = want;
    return true;
  }
};

// Every string of the table is a copy of an earlier stretch of the output:
// the string of a new entry is the previous string followed by the first
// byte of the current one, and those two were written side by side. So an
// entry is an offset and a length into the output, and a code is decoded by
// one copy instead of a walk along prefix links.
template <bool Reversed>
int64_t DecodeCore(TOutput& out, const uint8_t* in, size_t in_len, bool early, size_t* produced) {
  uint32_t offset[kLzwTableSize];
  uint16_t length[kLzwTableSize];
  int next = kFirst;
  int width = 9;
  uint32_t mask = 511;
  // Widening point: with early change one entry before the width is full.
  int widen_at = early ? 511 : 512;
  bool have_prev = false;
  size_t prev_pos = 0, prev_len = 0;
  size_t pos = 0;
  uint64_t acc = 0;
  int bits = 0;
  size_t ip = 0;
  int64_t status = 0;

  for (;;) {
    if (bits < width) {
      if (in_len - ip >= 8) {
        // Whole bytes up to 63 bits at once, from one word read.
        uint64_t w;
        std::memcpy(&w, in + ip, 8);
        if (Reversed) w = ReverseBitsInBytes(w);
        w = __builtin_bswap64(w);
        const int take = (63 - bits) / 8;
        acc = (acc << (8 * take)) | (w >> (64 - 8 * take));
        bits += 8 * take;
        ip += static_cast<size_t>(take);
      }
      while (bits <= 56 && ip < in_len) {
        const uint8_t b = Reversed ? kBitReverse[in[ip]] : in[ip];
        acc = (acc << 8) | b;
        bits += 8;
        ++ip;
      }
      if (bits < width) break;  // input exhausted
    }
    const uint32_t code = static_cast<uint32_t>(acc >> (bits - width)) & mask;
    bits -= width;
    if (code == kEnd) break;
    if (code == kClear) {
      next = kFirst;
      width = 9;
      mask = 511;
      widen_at = early ? 511 : 512;
      have_prev = false;
      continue;
    }
    if (!have_prev) {
      if (code > 255) {  // only a single byte can follow a clear
        status = kRowDataError;
        break;
      }
      if (!out.Reserve(pos, 1)) break;
      out.Data[pos] = static_cast<uint8_t>(code);
      prev_pos = pos++;
      prev_len = 1;
      have_prev = true;
      continue;
    }
    const size_t cur_pos = pos;
    size_t cur_len;
    if (code < 256) {
      if (!out.Reserve(pos, 1)) break;
      out.Data[pos++] = static_cast<uint8_t>(code);
      cur_len = 1;
    } else if (static_cast<int>(code) < next) {
      cur_len = length[code];
      if (!out.Reserve(pos, cur_len)) {
        const size_t fit = std::min(cur_len, out.Max - pos);
        std::memcpy(out.Data + pos, out.Data + offset[code], fit);
        pos += fit;
        break;
      }
      const uint8_t* src = out.Data + offset[code];
      uint8_t* dst = out.Data + pos;
      if (cur_len <= 16 && pos + 16 <= out.Capacity) {
        // Two word moves; the bytes beyond the string are written over later.
        uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + 8, 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + 8, &b, 8);
      } else {
        std::memcpy(dst, src, cur_len);
      }
      pos += cur_len;
    } else if (static_cast<int>(code) == next && next < kLzwTableSize) {
      // The string being defined: the previous one plus its own first byte.
      cur_len = prev_len + 1;
      if (!out.Reserve(pos, cur_len)) {
        const size_t fit = std::min(cur_len, out.Max - pos);
        for (size_t k = 0; k < fit; ++k) out.Data[pos + k] = out.Data[prev_pos + k];
        pos += fit;
        break;
      }
      std::memmove(out.Data + pos, out.Data + prev_pos, prev_len);
      out.Data[pos + prev_len] = out.Data[prev_pos];
      pos += cur_len;
    } else {
      status = kRowDataError;
      break;
    }
    if (next < kLzwTableSize) {
      offset[next] = static_cast<uint32_t>(prev_pos);
      length[next] = static_cast<uint16_t>(prev_len + 1);
      ++next;
      if (next == widen_at && width < 12) {
        ++width;
        mask = (1u << width) - 1;
        widen_at = early ? static_cast<int>(mask) : static_cast<int>(mask) + 1;
      }
    }
    prev_pos = cur_pos;
    prev_len = cur_len;
  }
  if (produced) *produced = pos;
  return status < 0 ? status : static_cast<int64_t>(pos);
}

int64_t Decode(TOutput& out, const uint8_t* in, size_t in_len, const TLzwDecodeOptions& o,
               size_t* produced) {
  // Offsets are kept in 32 bits.
  if (out.Capacity > (size_t{1} << 32) - 64) out.Capacity = (size_t{1} << 32) - 64;
  if (out.Max > (size_t{1} << 32) - 64) out.Max = (size_t{1} << 32) - 64;
  return o.ReversedBits ? DecodeCore<true>(out, in, in_len, o.EarlyChange, produced)
                        : DecodeCore<false>(out, in, in_len, o.EarlyChange, produced);
}

}  // namespace

int64_t LzwDecode(uint8_t* Output, size_t OutputCapacity, const uint8_t* Input, size_t InputLength,
                  const TLzwDecodeOptions& Options, size_t* Produced) {
  TOutput out{Output, OutputCapacity, nullptr, 0, OutputCapacity};
  return Decode(out, Input, InputLength, Options, Produced);
}

int64_t LzwDecodeGrowing(std::vector<uint8_t>& Output, const uint8_t* Input, size_t InputLength,
                         size_t Growth, const TLzwDecodeOptions& Options, size_t MaxOutput) {
  Growth = std::max<size_t>(Growth, 1);
  Output.assign(std::min(Growth, MaxOutput) + 16, 0);
  TOutput out{Output.data(), Output.size(), &Output, Growth, MaxOutput};
  size_t produced = 0;
  const int64_t r = Decode(out, Input, InputLength, Options, &produced);
  Output.resize(produced);
  return r;
}

int LzwCodeWidth(int NextEntry) {
  if (NextEntry & 2048) return 12;
  if (NextEntry & 1024) return 11;
  if (NextEntry & 512) return 10;
  return 9;
}

size_t LzwEncodeBound(size_t InputLength) {
  // At most one 12-bit code per input byte, a clear code every 3836 codes,
  // the first clear, the last code and the end code.
  const size_t codes = InputLength + InputLength / 3836 + 4;
  return codes * 12 / 8 + 16;
}

namespace {

// Bit packer, most significant bit first.
class TCodeWriter {
 public:
  TCodeWriter(uint8_t* out, size_t cap) : out_(out), cap_(cap) {}
  void Put(uint32_t code, int width) {
    acc_ = (acc_ << width) | code;
    bits_ += width;
    if (bits_ >= 32) {
      bits_ -= 32;
      const uint32_t w = static_cast<uint32_t>(acc_ >> bits_);
      if (pos_ + 4 <= cap_) {
        out_[pos_] = static_cast<uint8_t>(w >> 24);
        out_[pos_ + 1] = static_cast<uint8_t>(w >> 16);
        out_[pos_ + 2] = static_cast<uint8_t>(w >> 8);
        out_[pos_ + 3] = static_cast<uint8_t>(w);
      } else {
        overflow_ = true;
      }
      pos_ += 4;
    }
  }
  // Writes the bits left, the last byte padded with zero bits.
  int64_t Finish() {
    while (bits_ > 0) {
      const int take = std::min(bits_, 8);
      const uint8_t b = static_cast<uint8_t>((acc_ >> (bits_ - take)) << (8 - take));
      if (pos_ < cap_)
        out_[pos_] = b;
      else
        overflow_ = true;
      ++pos_;
      bits_ -= take;
    }
    return overflow_ ? kRowDataError : static_cast<int64_t>(pos_);
  }

 private:
  uint8_t* out_;
  size_t cap_;
  size_t pos_ = 0;
  uint64_t acc_ = 0;
  int bits_ = 0;
  bool overflow_ = false;
};

// The string table of the encoder: (prefix code, byte) -> code, open
// addressing. A slot belongs to the current table when its generation
// matches, so a reset only bumps the generation. Each code also remembers
// the child it was last extended to: on long runs and repeated patterns the
// same string is extended by the same byte again and again, and that child is
// found without touching the hash table.
class TEncodeTable {
 public:
  TEncodeTable() {
    std::memset(slots_, 0, sizeof slots_);
    std::memset(last_, 0, sizeof last_);
  }
  void Reset() {
    if (++gen_ == 4096) {
      std::memset(slots_, 0, sizeof slots_);
      std::memset(last_, 0, sizeof last_);
      gen_ = 1;
    }
  }
  // Returns the code of (prefix, byte), or -1 with *slot set to the free slot.
  int Find(uint32_t prefix, uint32_t byte, uint32_t* slot) {
    const uint32_t key = (gen_ << 20) | (prefix << 8) | byte;
    TLast& last = last_[prefix];
    if (last.Key == key) return last.Code;
    uint32_t h = ((prefix << 8 | byte) * 0x9E3779B1u) >> (32 - kBits);
    for (;;) {
      const uint32_t k = slots_[h].Key;
      if (k == key) {
        last.Key = key;
        last.Code = slots_[h].Code;
        return slots_[h].Code;
      }
      if ((k >> 20) != gen_) {
        *slot = h;
        return -1;
      }
      h = (h + 1) & (kSize - 1);
    }
  }
  void Insert(uint32_t slot, uint32_t prefix, uint32_t byte, int code) {
    const uint32_t key = (gen_ << 20) | (prefix << 8) | byte;
    slots_[slot].Key = key;
    slots_[slot].Code = static_cast<uint16_t>(code);
    last_[prefix].Key = key;
    last_[prefix].Code = static_cast<uint16_t>(code);
  }

 private:
  static constexpr int kBits = 13;
  static constexpr uint32_t kSize = 1u << kBits;
  struct TSlot {
    uint32_t Key;
    uint16_t Code;
  };
  struct TLast {
    uint32_t Key;  // generation, prefix and byte as in the slots; 0 for none
    uint16_t Code;
  };
  TSlot slots_[kSize];
  TLast last_[4096];
  uint32_t gen_ = 1;
};

}  // namespace

int64_t LzwEncode(uint8_t* Output, size_t OutputCapacity, const uint8_t* Input,
                  size_t InputLength) {
  TCodeWriter w(Output, OutputCapacity);
  auto table = std::make_unique<TEncodeTable>();
  int width = 9;
  int next = kFirst;
  // Adaptive reset: every kCheckGap input bytes the ratio of input bytes to
  // output bits (24.8 fixed point) since the last clear is compared with the
  // one seen at the previous check; when it has not improved, the table is
  // cleared early, as it no longer fits the data. Together with the clear
  // when the table is full this keeps the code no larger than that of the
  // common TIFF writers.
  constexpr int64_t kCheckGap = 10000;
  int64_t in_count = 0, out_bits = 0, checkpoint = kCheckGap, best_ratio = 0;
  auto put = [&](uint32_t code) {
    w.Put(code, width);
    out_bits += width;
  };
  auto clear = [&] {
    put(kClear);
    table->Reset();
    next = kFirst;
    width = 9;
    best_ratio = 0;
    in_count = 0;
    out_bits = 0;
  };
  put(kClear);
  if (InputLength == 0) {
    put(kEnd);
    return w.Finish();
  }
  uint32_t cur = Input[0];
  in_count = 1;
  for (size_t i = 1; i < InputLength; ++i) {
    const uint32_t k = Input[i];
    ++in_count;
    uint32_t slot;
    const int found = table->Find(cur, k, &slot);
    if (found >= 0) {
      cur = static_cast<uint32_t>(found);
      continue;
    }
    put(cur);
    table->Insert(slot, cur, k, next);
    cur = k;
    if (++next == 4094) {
      clear();  // the table is full
    } else if (LzwCodeWidth(next) > width) {
      width = LzwCodeWidth(next);
    } else if (in_count >= checkpoint) {
      checkpoint = in_count + kCheckGap;
      int64_t ratio;
      if (in_count > 0x7FFFFF) {
        const int64_t r = out_bits >> 8;
        ratio = r == 0 ? 0x7FFFFFFF : in_count / r;
      } else {
        ratio = (in_count << 8) / std::max<int64_t>(out_bits, 1);
      }
      if (ratio <= best_ratio)
        clear();
      else
        best_ratio = ratio;
    }
  }
  put(cur);
  // The decoder adds an entry for the last code when that code does not
  // follow a clear; when that entry brings it to a wider code, the end code
  // is read with that width, so it is written with it.
  if (next != kFirst) width = std::min(12, LzwCodeWidth(next + 1));
  put(kEnd);
  return w.Finish();
}
