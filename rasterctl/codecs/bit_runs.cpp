#include "rasterctl/codecs/bit_runs.h"

#include <algorithm>
#include <cstring>

#include "rasterctl/core/raster_status.h"

size_t BitRunsBound(size_t ByteCount) {
  return ByteCount + ByteCount / 8 + 2;
}

namespace {

// Writes tokens in groups of eight behind a flag byte.
class TRunWriter {
 public:
  explicit TRunWriter(uint8_t* out) : out_(out) { StartGroup(); }
  void Literal(uint8_t b) { Token(b, false); }
  void Run(unsigned colour, uint32_t n) {
    const uint8_t high = colour ? 0x80 : 0;
    while (n > 0) {
      uint32_t m = std::min<uint32_t>(n, 4096);
      uint8_t token;
      if (m >= 64) {
        token = static_cast<uint8_t>(m / 64 + 63);
        m = m / 64 * 64;
      } else {
        token = static_cast<uint8_t>(m);
      }
      Token(static_cast<uint8_t>(token | high), true);
      n -= m;
    }
  }
  int32_t Length() const { return static_cast<int32_t>(pos_); }

 private:
  void StartGroup() {
    flag_ = pos_++;
    out_[flag_] = 0;
    slot_ = 0;
  }
  void Token(uint8_t t, bool run) {
    if (run) out_[flag_] |= static_cast<uint8_t>(0x80 >> slot_);
    out_[pos_++] = t;
    if (++slot_ == 8) StartGroup();
  }
  uint8_t* out_;
  size_t pos_ = 0, flag_ = 0;
  int slot_ = 0;
};

}  // namespace

int32_t EncodeBitRuns(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  TRunWriter w(Target);
  int open = -1;  // colour of the open run, -1 none
  uint32_t length = 0;
  int32_t i = 0;
  while (i < ByteCount) {
    const uint8_t b = Source[i];
    if (open >= 0) {
      const uint8_t full = open ? 0xFF : 0x00;
      if (b == full) {
        // Whole bytes of the run's colour: take them in one sweep, eight
        // at a time.
        int32_t j = i + 1;
        const uint64_t full8 = open ? ~uint64_t{0} : 0;
        while (j + 8 <= ByteCount) {
          uint64_t v;
          std::memcpy(&v, Source + j, 8);
          if (v != full8) break;
          j += 8;
        }
        while (j < ByteCount && Source[j] == full) ++j;
        length += 8u * static_cast<uint32_t>(j - i);
        i = j;
        continue;
      }
      // k bits of the run's colour at the top, the rest the other colour.
      const uint8_t probe = open ? static_cast<uint8_t>(~b) : b;
      if (probe != 0 && probe < 128 && (probe & (probe + 1)) == 0) {
        // probe is 255 >> k, so it has k leading zero bits.
        const int k = __builtin_clz(static_cast<unsigned>(probe)) - 24;
        w.Run(static_cast<unsigned>(open), length + static_cast<uint32_t>(k));
        open = -1;
        ++i;
        continue;
      }
      w.Run(static_cast<unsigned>(open), length);
      open = -1;
    }
    if (b == 0 || b == 255) {
      open = b ? 1 : 0;
      length = 8;
    } else {
      w.Literal(b);
    }
    ++i;
  }
  if (open >= 0) w.Run(static_cast<unsigned>(open), length);
  return w.Length();
}

int32_t EncodeBitRunsFromChanges(uint8_t* Target, const int32_t* Changes, int32_t Width,
                                 bool Inverted) {
  // The row is read as EncodeBitRuns reads the painted row, from bit
  // position p on: a span of full bytes up to the byte that holds the next
  // change, or one mixed byte. The padding bits behind the width are white:
  // a row that ends black changes once more at the width.
  TRunWriter w(Target);
  const int64_t width = std::max(Width, 0);
  const int64_t end = (width + 7) / 8 * 8;
  const unsigned white = Inverted ? 0 : 1;
  int open = -1;  // colour of the open run, -1 none
  uint32_t length = 0;
  unsigned colour = white;     // of the pixel at p once the change at p is passed
  const int32_t* c = Changes;  // the first change not passed
  for (int64_t p = 0; p < end;) {
    if (*c == p) {
      colour ^= 1;
      ++c;
    }
    int64_t e = *c;  // the next change, or the width
    if (e >= width) e = colour == white ? end : width;
    if (e >= p + 8) {
      const int64_t full_end = std::min(e / 8 * 8, end);
      const uint32_t bits = static_cast<uint32_t>(full_end - p);
      if (open == static_cast<int>(colour)) {
        length += bits;
      } else {
        if (open >= 0) w.Run(static_cast<unsigned>(open), length);
        open = static_cast<int>(colour);
        length = bits;
      }
      p = full_end;
      continue;
    }
    const unsigned start = colour;
    uint8_t b = start ? 0xFF : 0x00;
    int inside = 0;  // changes inside the byte
    const int64_t limit = std::min(p + 8, width);
    for (; *c < limit; ++c, ++inside) {
      b ^= static_cast<uint8_t>(0xFF >> (*c - p));
      colour ^= 1;
    }
    if (limit < p + 8 && colour != white) {
      b ^= static_cast<uint8_t>(0xFF >> (width - p));
      colour ^= 1;
      ++inside;
    }
    if (open >= 0) {
      if (inside == 1 && start == static_cast<unsigned>(open)) {
        // k bits of the run's colour at the top, the rest the other colour.
        w.Run(start, length + static_cast<uint32_t>(e - p));
        open = -1;
        p += 8;
        continue;
      }
      w.Run(static_cast<unsigned>(open), length);
      open = -1;
    }
    w.Literal(b);
    p += 8;
  }
  if (open >= 0) w.Run(static_cast<unsigned>(open), length);
  return w.Length();
}

int32_t DecodeBitRuns(uint8_t* Target, int32_t TargetBytes, const uint8_t* Code,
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
