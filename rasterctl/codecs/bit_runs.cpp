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

// Eight bytes as one little-endian word: the byte at the lowest address in
// the lowest bits, on any machine.
uint64_t LoadWord(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

void StoreWord(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

constexpr uint64_t kHighBits = 0x8080808080808080u;
constexpr uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7Fu;

// The high bit of every byte of v that is 0.
uint64_t ZeroBytes(uint64_t v) {
  return ~(((v & kLowSeven) + kLowSeven) | v) & kHighBits;
}

// For a run of colour c (1 white) followed by byte b: the k bits of c at the
// top of b when the rest of b is the other colour (k = 1..7), else 0.
constexpr std::array<std::array<uint8_t, 256>, 2> TailBitsTable() {
  std::array<std::array<uint8_t, 256>, 2> t{};
  for (int k = 1; k < 8; ++k) {
    const unsigned top = (0xFFu << (8 - k)) & 0xFFu;
    t[1][top] = static_cast<uint8_t>(k);
    t[0][~top & 0xFFu] = static_cast<uint8_t>(k);
  }
  return t;
}
constexpr std::array<std::array<uint8_t, 256>, 2> kTailBits = TailBitsTable();

// Writes tokens in groups of eight behind a flag byte; the flags of the
// open group are kept until it is full (or finished).
class TRunWriter {
 public:
  explicit TRunWriter(uint8_t* out) : start_(out), flag_(out), out_(out + 1) {}
  void Literal(uint8_t b) { Token<false>(b); }
  // The low Count bytes of v (1 to 8) as literals. Stores whole words: the
  // caller leaves 17 bytes of room behind the code written so far.
  void Literals(uint64_t v, int count) {
    const int room = std::countr_zero(bit_) + 1;  // slots left in the group
    StoreWord(out_, v);
    if (count < room) {
      out_ += count;
      bit_ >>= count;
      return;
    }
    out_ += room;
    CloseGroup();
    count -= room;
    if (count > 0) {
      StoreWord(out_, v >> (8 * room));
      out_ += count;
      bit_ >>= count;
    }
  }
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
    if (bit_ == 0) CloseGroup();
  }
  void CloseGroup() {
    *flag_ = static_cast<uint8_t>(flags_);
    flag_ = out_++;
    flags_ = 0;
    bit_ = 0x80;
  }
  uint8_t* start_;
  uint8_t* flag_;  // the flag byte of the open group
  uint8_t* out_;
  unsigned flags_ = 0;
  unsigned bit_ = 0x80;  // the flag of the next token
};

// The code of the row, or with Inverted of the row with every bit inverted.
// Mixed bytes (neither 0 nor 255) are literals; a byte of one colour starts
// a run over the bytes of its colour that follow, which a byte whose top
// bits are of the run's colour and whose rest is the other colour ends.
// Bytes are told apart eight at a time while 16 bytes of the row are left
// (the code of a row's first i bytes is at most i + i / 8 + 1 bytes long, so
// the words of literals stored end within BitRunsBound), then one by one.
template <bool Inverted>
int32_t EncodeRow(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  constexpr uint8_t kMask = Inverted ? 0xFF : 0x00;
  constexpr uint64_t kMask8 = Inverted ? ~uint64_t{0} : 0;
  TRunWriter w(Target);
  int32_t i = 0;
  while (i < ByteCount) {
    unsigned colour;
    int32_t j;
    if (ByteCount - i >= 16) {
      const uint64_t v = LoadWord(Source + i) ^ kMask8;
      const uint64_t white = ZeroBytes(~v), black = ZeroBytes(v);
      const uint64_t full = white | black;
      if (!(full & 0x80)) {
        const int lead = full ? std::countr_zero(full) / 8 : 8;
        w.Literals(v, lead);
        i += lead;
        continue;
      }
      colour = (white & 0x80) ? 1 : 0;
      const uint64_t other = ~(colour ? white : black) & kHighBits;
      if (other) {
        j = i + std::countr_zero(other) / 8;
        goto run_end;
      }
      j = i + 8;
    } else {
      const uint8_t b = Source[i] ^ kMask;
      if (b != 0 && b != 255) {
        w.Literal(b);
        ++i;
        continue;
      }
      colour = b ? 1 : 0;
      j = i + 1;
    }
    {
      // The rest of the run, eight bytes at a time; the first other byte
      // of a word is found by its lowest differing bit.
      const uint64_t full8 = (colour ? ~uint64_t{0} : 0) ^ kMask8;
      while (ByteCount - j >= 8) {
        const uint64_t x = LoadWord(Source + j) ^ full8;
        if (x != 0) {
          j += std::countr_zero(x) / 8;
          goto run_end;
        }
        j += 8;
      }
      const uint8_t b = colour ? 255 : 0;
      while (j < ByteCount && static_cast<uint8_t>(Source[j] ^ kMask) == b) ++j;
    }
  run_end:
    uint32_t length = 8u * static_cast<uint32_t>(j - i);
    i = j;
    if (i < ByteCount) {
      if (const uint8_t k = kTailBits[colour][static_cast<uint8_t>(Source[i] ^ kMask)]) {
        length += k;
        ++i;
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

// What one token writes: Whole bytes of the run's colour (its fill, 0 for
// black, 1 for white), then, when it takes Whole + 1 bytes, TailByte (the
// partial last byte of a run, or a literal byte).
struct TDecodedToken {
  uint16_t Whole;
  uint16_t Takes;
  uint8_t TailByte;
  uint8_t Fill;
  uint8_t Unused[2];
};

// Literal tokens at 0 .. 255, run tokens at 256 + the token byte.
constexpr std::array<TDecodedToken, 512> DecodedTokens() {
  std::array<TDecodedToken, 512> table{};
  for (int t = 0; t < 256; ++t) table[t] = TDecodedToken{0, 1, static_cast<uint8_t>(t), 0, {}};
  for (int t = 0; t < 256; ++t) {
    const unsigned l = t & 0x7F;
    const uint32_t bits = l < 64 ? l : (l - 63) * 64;
    const bool white = (t & 0x80) != 0;
    const unsigned k = bits % 8;
    TDecodedToken& e = table[256 + t];
    e.Whole = static_cast<uint16_t>(bits / 8);
    e.Takes = static_cast<uint16_t>(bits / 8 + (k ? 1 : 0));
    if (k) e.TailByte = static_cast<uint8_t>(white ? ~(255u >> k) : 255u >> k);
    e.Fill = white ? 1 : 0;
  }
  return table;
}
constexpr std::array<TDecodedToken, 512> kDecodedTokens = DecodedTokens();

using TBytes16 = uint8_t __attribute__((vector_size(16)));

// Rows up to this many bytes are expanded in a buffer with room behind
// them for a whole group of tokens, where every token is written with
// whole vectors and no test of its own: stores may run up to 16 bytes past
// the token, and a group is checked against the row once it is expanded.
// Only the bytes the code gives are copied to the target.
constexpr int32_t kBufferedRowBytes = 4096;
// The most one group of eight tokens writes: eight runs of 4096 bits with
// the vector stores' overrun.
constexpr int32_t kGroupRoom = 8 * (512 + 16);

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
  alignas(16) uint8_t scratch[kBufferedRowBytes + kGroupRoom];
  TBytes16 fills[2];
  std::memset(&fills[0], 0x00, 16);
  std::memset(&fills[1], 0xFF, 16);
  uint8_t* p = scratch;
  uint8_t* const end = scratch + TargetBytes;
  int32_t status = 0;
  int32_t in = 0;
  while (in < CodeLength) {
    const unsigned flags = Code[in++];
    const int32_t tokens = std::min(CodeLength - in, 8);
    uint8_t* const group = p;
    if (flags == 0 && tokens == 8) {
      std::memcpy(p, Code + in, 8);  // eight literals
      p += 8;
    } else {
      unsigned f = flags << 1;  // the token's flag at bit 8
      for (int32_t i = 0; i < tokens; ++i, f <<= 1) {
        const TDecodedToken& e = kDecodedTokens[(f & 0x100) | Code[in + i]];
        const uint32_t whole = e.Whole;
        const TBytes16 fill = fills[e.Fill];
        std::memcpy(p, &fill, 16);
        if (whole > 16) {
          for (uint8_t *q = p + 16, *const stop = p + whole; q < stop; q += 16)
            std::memcpy(q, &fill, 16);
        }
        p[whole] = e.TailByte;
        p += e.Takes;
      }
    }
    if (p > end) {
      // The group asks for more than the row holds: its tokens again, up
      // to the one that does not fit.
      p = group;
      for (int32_t i = 0; i < tokens; ++i) {
        const TDecodedToken& e = kDecodedTokens[((flags << (i + 1)) & 0x100) | Code[in + i]];
        if (e.Takes > end - p) break;
        std::memset(p, e.Fill ? 0xFF : 0x00, e.Whole);
        if (e.Takes > e.Whole) p[e.Whole] = e.TailByte;
        p += e.Takes;
      }
      status = kRowDataError;
      break;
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
  if (TargetCapacity <= 0) return 0;
  // A change at position q is listed (while there is room) when it lies at
  // or before MaxX; the list ends with the end of the first run that
  // reaches past MaxX, or of the row.
  const int32_t room = TargetCapacity - 1;
  int32_t count = 0;
  unsigned colour = 1;
  int64_t pos = 0;
  const auto change = [&](int64_t at) {
    if (count < room) Target[count++] = static_cast<int32_t>(at);
  };
  int32_t in = 0;
  while (in < CodeLength) {
    const unsigned flags = Code[in++];
    const int32_t tokens = std::min(CodeLength - in, 8);
    for (int32_t slot = 0; slot < tokens; ++slot) {
      const unsigned t = Code[in + slot];
      if (flags & (0x80u >> slot)) {
        const unsigned l = t & 0x7F;
        const int64_t bits = l < 64 ? l : (int64_t{l} - 63) * 64;
        if (bits == 0) continue;
        const unsigned c = t >> 7;
        if (c != colour) {
          change(pos);
          colour = c;
        }
        pos += bits;
        if (pos > MaxX) goto done;
        if (const int64_t k = bits % 8) {
          // The rest of the byte is the other colour.
          change(pos);
          colour ^= 1;
          pos += 8 - k;
          if (pos > MaxX) goto done;
        }
      } else if (pos + 8 <= MaxX) {
        // A literal byte within MaxX: a change wherever a bit differs from
        // the one before it.
        unsigned x = (t ^ ((t >> 1) | (colour << 7))) & 0xFFu;
        while (x) {
          const int k = std::countl_zero(x) - 24;
          change(pos + k);
          x &= ~(0x80u >> k);
        }
        colour = t & 1;
        pos += 8;
      } else {
        // The byte reaches past MaxX: its runs one by one, up to the one
        // that ends past it.
        int b = 0;
        while (b < 8) {
          const unsigned c = (t >> (7 - b)) & 1;
          int e = b + 1;
          while (e < 8 && ((t >> (7 - e)) & 1) == c) ++e;
          if (c != colour) {
            change(pos);
            colour = c;
          }
          pos += e - b;
          if (pos > MaxX) goto done;
          b = e;
        }
      }
    }
    in += tokens;
  }
done:
  Target[count++] = static_cast<int32_t>(pos);
  return count;
}
