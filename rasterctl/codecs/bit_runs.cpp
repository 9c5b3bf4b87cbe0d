#include "rasterctl/codecs/bit_runs.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "rasterctl/core/raster_status.h"

size_t BitRunsBound(size_t ByteCount) {
  return ByteCount + ByteCount / 8 + 2;
}

namespace {

// Writes tokens in groups of eight behind a flag byte; the flags of the
// open group are kept until it is full (or finished).
class TRunWriter {
 public:
  explicit TRunWriter(uint8_t* out) : start_(out), flag_(out), out_(out + 1) {}
  void Literal(uint8_t b) { Token<false>(b); }
  void Run(unsigned colour, uint32_t n) {
    const uint8_t high = colour ? 0x80 : 0;
    if (n < 64) {
      if (n > 0) Token<true>(static_cast<uint8_t>(n | high));
      return;
    }
    while (n > 0) {
      uint32_t m = std::min<uint32_t>(n, 4096);
      uint8_t token;
      if (m >= 64) {
        token = static_cast<uint8_t>(m / 64 + 63);
        m = m / 64 * 64;
      } else {
        token = static_cast<uint8_t>(m);
      }
      Token<true>(static_cast<uint8_t>(token | high));
      n -= m;
    }
  }
  // Stores the open group's flags; returns the code length.
  int32_t Finish() {
    *flag_ = static_cast<uint8_t>(flags_);
    return static_cast<int32_t>(out_ - start_);
  }

 private:
  template <bool IsRun>
  void Token(uint8_t t) {
    *out_++ = t;
    if (IsRun) flags_ |= bit_;
    bit_ >>= 1;
    if (bit_ == 0) {
      *flag_ = static_cast<uint8_t>(flags_);
      flag_ = out_++;
      flags_ = 0;
      bit_ = 0x80;
    }
  }
  uint8_t* start_;
  uint8_t* flag_;  // the flag byte of the open group
  uint8_t* out_;
  unsigned flags_ = 0;
  unsigned bit_ = 0x80;  // the flag of the next token
};

// The code of the row, or with Inverted of the row with every bit inverted.
template <bool Inverted>
int32_t EncodeRow(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  constexpr uint8_t kMask = Inverted ? 0xFF : 0x00;
  constexpr uint64_t kMask8 = Inverted ? ~uint64_t{0} : 0;
  TRunWriter w(Target);
  int32_t i = 0;
  while (i < ByteCount) {
    const uint8_t b = Source[i] ^ kMask;
    if (b != 0 && b != 255) {
      w.Literal(b);
      ++i;
      continue;
    }
    // A run of whole bytes of b's colour: taken in one sweep, eight at a
    // time; the first other byte of a word is found by its lowest differing
    // bit.
    const unsigned colour = b ? 1 : 0;
    int32_t j = i + 1;
    const uint64_t full8 = (colour ? ~uint64_t{0} : 0) ^ kMask8;
    while (j + 8 <= ByteCount) {
      uint64_t v;
      std::memcpy(&v, Source + j, 8);
      v ^= full8;
      if (v != 0) {
        if constexpr (std::endian::native == std::endian::little)
          j += __builtin_ctzll(v) / 8;
        else
          j += __builtin_clzll(v) / 8;
        break;
      }
      j += 8;
    }
    while (j < ByteCount && static_cast<uint8_t>(Source[j] ^ kMask) == b) ++j;
    const uint32_t length = 8u * static_cast<uint32_t>(j - i);
    i = j;
    if (i < ByteCount) {
      // k bits of the run's colour at the top, the rest the other colour:
      // the byte ends the run.
      const uint8_t next = Source[i] ^ kMask;
      const uint8_t probe = colour ? static_cast<uint8_t>(~next) : next;
      if (probe != 0 && probe < 128 && (probe & (probe + 1)) == 0) {
        // probe is 255 >> k, so it has k leading zero bits.
        const int k = __builtin_clz(static_cast<unsigned>(probe)) - 24;
        w.Run(colour, length + static_cast<uint32_t>(k));
        ++i;
        continue;
      }
    }
    w.Run(colour, length);
  }
  return w.Finish();
}

}  // namespace

int32_t EncodeBitRuns(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  return EncodeRow<false>(Target, Source, ByteCount);
}

int32_t EncodeBitRunsInverted(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  return EncodeRow<true>(Target, Source, ByteCount);
}

int32_t EncodeBitRunsFromChanges(uint8_t* Target, const int32_t* Changes, int32_t Width,
                                 bool Inverted) {
  // The row is read as EncodeBitRuns reads the painted row: spans of full
  // bytes up to the byte that holds the next change, and mixed bytes. The
  // padding bits behind the width are white: a row that ends black changes
  // once more at the width.
  TRunWriter w(Target);
  const int64_t width = std::max(Width, 0);
  const int64_t end = (width + 7) / 8 * 8;
  const unsigned white = Inverted ? 0 : 1;
  int open = -1;  // colour of the open run, -1 none
  uint32_t length = 0;
  const auto span = [&](unsigned colour, int64_t bits) {
    if (open == static_cast<int>(colour)) {
      length += static_cast<uint32_t>(bits);
    } else {
      if (open >= 0) w.Run(static_cast<unsigned>(open), length);
      open = static_cast<int>(colour);
      length = static_cast<uint32_t>(bits);
    }
  };
  // A mixed byte: b, starting with colour start, whose first change is at
  // `first` bits; `single` when it is its only change.
  const auto mixed = [&](uint8_t b, unsigned start, int64_t first, bool single) {
    if (open >= 0) {
      if (single && start == static_cast<unsigned>(open)) {
        // k bits of the run's colour at the top, the rest the other colour.
        w.Run(start, length + static_cast<uint32_t>(first));
        open = -1;
        return;
      }
      w.Run(static_cast<unsigned>(open), length);
      open = -1;
    }
    w.Literal(b);
  };
  const int32_t* c = Changes;  // the first change right of p
  unsigned colour = white;     // of the pixel at p
  if (width > 0 && *c == 0) {
    colour ^= 1;
    ++c;
  }
  int64_t p = 0;
  for (int64_t e = *c; e < width; e = *c) {
    if (e >= p + 8) {
      const int64_t full_end = e / 8 * 8;
      span(colour, full_end - p);
      p = full_end;
      if (p == e) {
        colour ^= 1;
        ++c;
        continue;
      }
    }
    // p < e < p + 8: the byte at p is mixed.
    const unsigned start = colour;
    uint8_t b = start ? 0xFF : 0x00;
    const int32_t* first = c;
    const int64_t limit = std::min(p + 8, width);
    for (; *c < limit; ++c) {
      b ^= static_cast<uint8_t>(0xFF >> (*c - p));
      colour ^= 1;
    }
    bool single = c - first == 1;
    if (limit < p + 8 && colour != white) {
      b ^= static_cast<uint8_t>(0xFF >> (width - p));
      colour ^= 1;
      single = false;
    }
    mixed(b, start, e - p, single);
    p += 8;
    if (*c == p && p < width) {
      colour ^= 1;
      ++c;
    }
  }
  // No change left before the width.
  if (p < end) {
    if (colour == white || width == end) {
      span(colour, end - p);
    } else {
      // Black up to the width, then the white padding of the last byte.
      const int64_t full_end = width / 8 * 8;
      if (full_end > p) span(colour, full_end - p);
      const int k = static_cast<int>(width - full_end);
      const uint8_t tail = static_cast<uint8_t>(0xFF >> k);
      mixed(colour ? static_cast<uint8_t>(~tail) : tail, colour, k, true);
    }
  }
  if (open >= 0) w.Run(static_cast<unsigned>(open), length);
  return w.Finish();
}

namespace {

// What one token writes: Whole bytes of the run's colour, then, when Tail
// is 1, TailByte (the partial last byte of a run, or a literal byte).
struct TDecodedToken {
  uint64_t Fill8;  // the run's colour in every byte
  uint16_t Whole;
  uint8_t Tail;
  uint8_t TailByte;
};

// Literal tokens at 0 .. 255, run tokens at 256 + the token byte.
constexpr std::array<TDecodedToken, 512> DecodedTokens() {
  std::array<TDecodedToken, 512> table{};
  for (int t = 0; t < 256; ++t) table[t] = TDecodedToken{0, 0, 1, static_cast<uint8_t>(t)};
  for (int t = 0; t < 256; ++t) {
    const unsigned l = t & 0x7F;
    const uint32_t bits = l < 64 ? l : (l - 63) * 64;
    const bool white = (t & 0x80) != 0;
    const unsigned k = bits % 8;
    TDecodedToken& e = table[256 + t];
    e.Fill8 = white ? ~uint64_t{0} : 0;
    e.Whole = static_cast<uint16_t>(bits / 8);
    e.Tail = k ? 1 : 0;
    if (k) e.TailByte = static_cast<uint8_t>(white ? ~(255u >> k) : 255u >> k);
  }
  return table;
}
constexpr std::array<TDecodedToken, 512> kDecodedTokens = DecodedTokens();

// Rows up to this many bytes are expanded in a buffer with room behind
// them, where every token is written with whole words and no test of its
// kind: stores may run up to 8 bytes past the token, and only the bytes
// the code gives are copied to the target.
constexpr int32_t kBufferedRowBytes = 4096;

int32_t DecodeBitRunsExactly(uint8_t* Target, int32_t TargetBytes, const uint8_t* Code,
                             int32_t CodeLength) {
  int32_t in = 0, out = 0;
  while (in < CodeLength) {
    const uint8_t flag = Code[in++];
    for (int slot = 0; slot < 8 && in < CodeLength; ++slot) {
      const uint8_t t = Code[in++];
      if (!(flag & (0x80 >> slot))) {
        if (out >= TargetBytes) return kRowDataError;
        Target[out++] = t;
        continue;
      }
      const unsigned l = t & 0x7F;
      const uint32_t bits = l < 64 ? l : (l - 63) * 64;
      const uint8_t fill = (t & 0x80) ? 0xFF : 0x00;
      const int32_t whole = static_cast<int32_t>(bits / 8);
      const int k = static_cast<int>(bits % 8);
      if (whole + (k ? 1 : 0) > TargetBytes - out) return kRowDataError;
      if (whole) std::memset(Target + out, fill, static_cast<size_t>(whole));
      out += whole;
      if (k)
        Target[out++] = fill ? static_cast<uint8_t>(~(255u >> k)) : static_cast<uint8_t>(255u >> k);
    }
  }
  return out;
}

}  // namespace

int32_t DecodeBitRuns(uint8_t* Target, int32_t TargetBytes, const uint8_t* Code,
                      int32_t CodeLength) {
  if (TargetBytes < 0 || TargetBytes > kBufferedRowBytes)
    return DecodeBitRunsExactly(Target, TargetBytes, Code, CodeLength);
  alignas(8) uint8_t scratch[kBufferedRowBytes + 16];
  uint8_t* p = scratch;
  const uint8_t* const end = scratch + TargetBytes;
  int32_t status = 0;
  int32_t in = 0;
  while (in < CodeLength && status == 0) {
    unsigned flags = Code[in++];
    const int32_t tokens = std::min(CodeLength - in, 8);
    for (int32_t i = 0; i < tokens; ++i, flags <<= 1) {
      const TDecodedToken& e = kDecodedTokens[((flags << 1) & 0x100) | Code[in + i]];
      if (e.Whole + e.Tail > end - p) {
        status = kRowDataError;
        break;
      }
      std::memcpy(p, &e.Fill8, 8);
      for (uint32_t at = 8; at < e.Whole; at += 8) std::memcpy(p + at, &e.Fill8, 8);
      p += e.Whole;
      *p = e.TailByte;
      p += e.Tail;
    }
    in += tokens;
  }
  // What was expanded, also before a token that did not fit.
  const int32_t out = static_cast<int32_t>(p - scratch);
  if (out > 0) std::memcpy(Target, scratch, static_cast<size_t>(out));
  return status < 0 ? status : out;
}

int32_t BitRunsToTransitions(int32_t* Target, int32_t TargetCapacity, const uint8_t* Code,
                             int32_t CodeLength, int32_t MaxX) {
  int32_t count = 0;
  if (TargetCapacity <= 0) return 0;
  unsigned colour = 1;
  int64_t pos = 0;
  bool done = false;
  auto segment = [&](unsigned c, int64_t n) {
    if (n <= 0 || done) return;
    if (c != colour) {
      if (count < TargetCapacity - 1) Target[count++] = static_cast<int32_t>(pos);
      colour = c;
    }
    pos += n;
    if (pos > MaxX) done = true;
  };
  int32_t in = 0;
  while (in < CodeLength && !done) {
    const uint8_t flag = Code[in++];
    for (int slot = 0; slot < 8 && in < CodeLength && !done; ++slot) {
      const uint8_t t = Code[in++];
      if (flag & (0x80 >> slot)) {
        const unsigned l = t & 0x7F;
        const int64_t bits = l < 64 ? l : (l - 63) * 64;
        const unsigned c = t >> 7;
        segment(c, bits);
        if (bits % 8) segment(c ^ 1, 8 - bits % 8);
      } else {
        // A literal byte: its runs of equal bits.
        int b = 0;
        while (b < 8) {
          const unsigned c = (t >> (7 - b)) & 1;
          int e = b + 1;
          while (e < 8 && ((t >> (7 - e)) & 1) == c) ++e;
          segment(c, e - b);
          b = e;
        }
      }
    }
  }
  Target[count++] = static_cast<int32_t>(pos);
  return count;
}
