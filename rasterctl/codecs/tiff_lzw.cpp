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

// The single bytes as strings of the table: code c is the byte c, with room
// for the word moves of a copy behind it.
struct TLiterals {
  uint8_t Bytes[256 + 16];
  constexpr TLiterals() : Bytes() {
    for (int c = 0; c < 256; ++c) Bytes[c] = static_cast<uint8_t>(c);
  }
};
constexpr TLiterals kLiterals;

// Every string of the table is a copy of an earlier stretch of the output:
// the string of a new entry is the previous string followed by the first
// byte of the current one, and those two were written side by side. So an
// entry is an offset and a length into the output, and a code is decoded by
// one copy instead of a walk along prefix links. A single byte is a string
// of the literal table: every code below the next entry is one copy.
template <bool Reversed>
int64_t DecodeCore(TOutput& out, const uint8_t* in, size_t in_len, bool early, size_t* produced) {
  uint32_t offset[kLzwTableSize];
  uint16_t length[kLzwTableSize];
  for (int c = 0; c < 256; ++c) {
    offset[c] = 0;
    length[c] = 1;
  }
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
    if (code - kClear < 2) [[unlikely]] {
      if (code == kEnd) break;
      next = kFirst;
      width = 9;
      mask = 511;
      widen_at = early ? 511 : 512;
      have_prev = false;
      continue;
    }
    if (!have_prev) [[unlikely]] {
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
    if (static_cast<int>(code) < next) {
      // A byte or a string of the table, without a branch between them.
      const uint8_t* from_output = out.Data + offset[code];
      const uint8_t* src = code < 256 ? kLiterals.Bytes + code : from_output;
      cur_len = length[code];
      uint8_t* dst = out.Data + pos;
      if (pos + cur_len + 16 <= out.Capacity) [[likely]] {
        if (cur_len <= 16) {
          // Two word moves; the bytes beyond the string are written over later.
          uint64_t a, b;
          std::memcpy(&a, src, 8);
          std::memcpy(&b, src + 8, 8);
          std::memcpy(dst, &a, 8);
          std::memcpy(dst + 8, &b, 8);
        } else {
          std::memcpy(dst, src, cur_len);
        }
      } else if (!out.Reserve(pos, cur_len)) {
        const size_t fit = std::min(cur_len, out.Max - pos);
        std::memcpy(out.Data + pos, code < 256 ? src : out.Data + offset[code], fit);
        pos += fit;
        break;
      } else {
        // The output may have moved.
        std::memcpy(out.Data + pos, code < 256 ? src : out.Data + offset[code], cur_len);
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
// addressing. A slot's key holds the table's generation above the prefix
// and the byte; a slot belongs to the current table when its generation
// matches, so a reset only bumps the generation. Each code also remembers
// the child it was last extended to: on long runs and repeated patterns the
// same string is extended by the same byte again and again, and that child is
// found without touching the hash table.
struct TEncodeTable {
  static constexpr int kBits = 13;
  static constexpr uint32_t kSize = 1u << kBits;
  static constexpr uint32_t kGenerationMask = 0xFFF00000u;
  struct TSlot {
    uint32_t Key;
    uint16_t Code;
  };
  struct TLast {
    uint32_t Key;  // generation, prefix and byte as in the slots; 0 for none
    uint16_t Code;
  };

  TEncodeTable() { Clear(); }
  void Clear() {
    std::memset(Slots, 0, sizeof Slots);
    std::memset(Last, 0, sizeof Last);
    Generation = 1;
  }
  // An empty table; the generation, shifted into its place in the keys.
  uint32_t Reset() {
    if (++Generation == 4096) Clear();
    return Generation << 20;
  }

  TSlot Slots[kSize];
  TLast Last[4096];
  uint32_t Generation = 1;
};

}  // namespace

struct TLzwEncoder::TTable : TEncodeTable {};

TLzwEncoder::TLzwEncoder() : table_(std::make_unique<TTable>()) {}
TLzwEncoder::~TLzwEncoder() = default;

int64_t TLzwEncoder::Encode(uint8_t* Output, size_t OutputCapacity, const uint8_t* Input,
                            size_t InputLength) {
  TCodeWriter w(Output, OutputCapacity);
  TEncodeTable& table = *table_;
  TEncodeTable::TSlot* const slots = table.Slots;
  TEncodeTable::TLast* const last = table.Last;
  // A strip starts from an empty table. The generation stays in a local, so
  // that the stores into the table need not make it be read again.
  uint32_t generation = table.Reset();
  int width = 9;
  // The next entry at which the codes grow one bit wider.
  int widen_at = 512;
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
    generation = table.Reset();
    next = kFirst;
    width = 9;
    widen_at = 512;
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
    // The string cur extended by k: the child found last time, else the
    // hash table.
    const uint32_t pair = (cur << 8) | k;
    const uint32_t key = generation | pair;
    TEncodeTable::TLast& child = last[cur];
    if (child.Key == key) {
      cur = child.Code;
      continue;
    }
    uint32_t h = (pair * 0x9E3779B1u) >> (32 - TEncodeTable::kBits);
    uint32_t found = 0;
    for (;;) {
      const uint32_t slot_key = slots[h].Key;
      if (slot_key == key) {
        found = slots[h].Code;
        break;
      }
      if ((slot_key & TEncodeTable::kGenerationMask) != generation) break;
      h = (h + 1) & (TEncodeTable::kSize - 1);
    }
    if (found) {
      child.Key = key;
      child.Code = static_cast<uint16_t>(found);
      cur = found;
      continue;
    }
    // A new string: cur goes out, the string gets the next entry (in the
    // free slot the search ended at) and k starts the next one.
    put(cur);
    slots[h].Key = key;
    slots[h].Code = static_cast<uint16_t>(next);
    child.Key = key;
    child.Code = static_cast<uint16_t>(next);
    cur = k;
    if (++next == 4094) {
      clear();  // the table is full
    } else if (next == widen_at) {
      ++width;
      widen_at <<= 1;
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

int64_t LzwEncode(uint8_t* Output, size_t OutputCapacity, const uint8_t* Input,
                  size_t InputLength) {
  TLzwEncoder encoder;
  return encoder.Encode(Output, OutputCapacity, Input, InputLength);
}
