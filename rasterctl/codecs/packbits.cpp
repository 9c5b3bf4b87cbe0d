#include "rasterctl/codecs/packbits.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rasterctl/core/raster_status.h"

size_t PackBitsBound(size_t ByteCount) {
  return ByteCount + ByteCount / 2 + 2;
}

namespace {

// The pairs of equal bytes among the 64 positions from At on: bit j is set
// when Source[At + j] equals the byte before it (positions from 1 to
// ByteCount - 1 only).
uint64_t PairMask(const uint8_t* Source, int32_t At, int32_t ByteCount) {
  uint64_t mask = 0;
  if (At >= 1 && At + 64 <= ByteCount) {
#if defined(__SSE2__)
    for (int q = 0; q < 4; ++q) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Source + At + 16 * q));
      const __m128i before =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(Source + At + 16 * q - 1));
      const uint32_t bits =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before))) & 0xFFFF;
      mask |= uint64_t{bits} << (16 * q);
    }
    return mask;
#endif
  }
  const int32_t first = std::max(At, 1), end = std::min(At + 64, ByteCount);
  for (int32_t p = first; p < end; ++p)
    if (Source[p] == Source[p - 1]) mask |= uint64_t{1} << (p - At);
  return mask;
}

// Copies n bytes without a call: whole words, the last one ending where
// the bytes end (so nothing beyond them is read or written).
inline void CopyBytes(uint8_t* Target, const uint8_t* Source, int32_t n) {
  if (n >= 8) {
    for (int32_t k = 0; k + 8 < n; k += 8) std::memcpy(Target + k, Source + k, 8);
    std::memcpy(Target + n - 8, Source + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(Target, Source, 4);
    std::memcpy(Target + n - 4, Source + n - 4, 4);
  } else if (n > 0) {
    Target[0] = Source[0];
    Target[n / 2] = Source[n / 2];
    Target[n - 1] = Source[n - 1];
  }
}

}  // namespace

// The packets follow the rules byte by byte: a byte unlike its predecessor
// joins the open literal packet (up to 128 bytes, else it opens one); a byte
// equal to its predecessor extends the open repeat packet (up to 128), or
// takes the predecessor out of a literal packet that is not full and starts
// a repeat of two with it, or else opens a literal packet. The coder finds
// the pairs of equal bytes 64 positions at a time and places a stretch at
// once: the bytes up to the next pair, then the run of equal bytes there.
int32_t PackBitsEncode(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  if (ByteCount <= 0) return 0;
  int32_t out = 0;
  int32_t header = 0;    // the open literal packet's header
  bool literal = false;  // a literal packet is open (else a repeat packet, or none)
  int32_t count = 0;     // bytes in the open literal packet
  // A short stretch is copied as one block of 16 bytes where both the row
  // and the target (of PackBitsBound bytes) hold them: the bytes beyond the
  // stretch are written over by the packets after it, or lie beyond the code.
  const int64_t bound = static_cast<int64_t>(PackBitsBound(static_cast<size_t>(ByteCount)));
  // Bytes [from, from + n) into literal packets.
  auto literals = [&](int32_t from, int32_t n) {
    while (n > 0) {
      if (!literal || count == 128) {
        header = out++;
        literal = true;
        count = 0;
      }
      const int32_t take = std::min(n, 128 - count);
      if (take <= 16 && from + 16 <= ByteCount && out + 16 <= bound)
        std::memcpy(Target + out, Source + from, 16);
      else
        CopyBytes(Target + out, Source + from, take);
      out += take;
      count += take;
      from += take;
      n -= take;
      Target[header] = static_cast<uint8_t>(count - 1);
    }
  };
  int32_t window = 0;  // the pairs of the positions from window on
  uint64_t mask = PairMask(Source, 0, ByteCount);
  int32_t i = 0;
  while (i < ByteCount) {
    // The second byte of the next pair after i (none: ByteCount). The byte
    // at i is unlike the one before it: a run ended there.
    int32_t pair = ByteCount;
    for (;;) {
      const int32_t from = std::max(i + 1 - window, 0);
      const uint64_t pairs = from >= 64 ? 0 : mask & (~uint64_t{0} << from);
      if (pairs) {
        pair = window + std::countr_zero(pairs);
        break;
      }
      if (window + 64 >= ByteCount) break;
      window += 64;
      mask = PairMask(Source, window, ByteCount);
    }
    if (pair >= ByteCount) {
      literals(i, ByteCount - i);
      break;
    }
    // The run's first byte goes the way of a single one.
    literals(i, pair - i);
    const uint8_t b = Source[pair];
    // The bytes of the run after its first: the pairs that follow on.
    int32_t rest = 0;
    for (;;) {
      const int32_t at = pair + rest - window;
      if (at >= 64) {
        if (window + 64 >= ByteCount) break;
        window += 64;
        mask = PairMask(Source, window, ByteCount);
        continue;
      }
      const uint64_t ends = ~(mask >> at);
      const int32_t k = ends ? std::countr_zero(ends) : 64;
      rest += k;
      if (at + k < 64) break;
    }
    i = pair + rest;
    while (rest > 0) {
      if (literal && count < 128) {
        // The literal's last byte (b) and the next one start a repeat
        // packet, which takes up to 128 of the run.
        --out;
        if (--count == 0)
          out = header;
        else
          Target[header] = static_cast<uint8_t>(count - 1);
        literal = false;
        const int32_t repeat = 1 + std::min(rest, 127);
        rest -= repeat - 1;
        Target[out++] = static_cast<uint8_t>(257 - repeat);
        Target[out++] = b;
      } else {
        // A full packet (literal or repeat): the byte opens a literal one.
        header = out++;
        Target[out++] = b;
        literal = true;
        count = 1;
        Target[header] = 0;
        --rest;
      }
    }
  }
  return out;
}

namespace {

// Walks PackBits code; Target null only measures. Stops after ByteCount
// output bytes.
int32_t PackBitsWalk(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  int32_t in = 0, out = 0;
  while (out < ByteCount) {
    if (in >= CodeLength) return kRowDataError;
    const uint8_t n = Code[in++];
    if (n < 128) {
      const int32_t len = n + 1;
      const int32_t have = std::min(len, CodeLength - in);
      const int32_t fit = std::min(have, ByteCount - out);
      if (Target) std::memcpy(Target + out, Code + in, static_cast<size_t>(fit));
      out += fit;
      in += have;
      if (have < len || fit < len) return kRowDataError;
    } else if (n > 128) {
      const int32_t len = 257 - n;
      if (in >= CodeLength) return kRowDataError;
      const int32_t fit = std::min(len, ByteCount - out);
      if (Target) std::memset(Target + out, Code[in], static_cast<size_t>(fit));
      ++in;
      out += fit;
      if (fit < len) return kRowDataError;
    }
  }
  return in;
}

}  // namespace

int32_t PackBitsDecode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength,
                       int32_t ByteCount) {
  return PackBitsWalk(Target, Code, CodeLength, ByteCount);
}

int32_t PackBitsSkip(const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  return PackBitsWalk(nullptr, Code, CodeLength, ByteCount);
}

void PackBitsRandomInit(TPackBitsRandom& s, int32_t RowCount) {
  const size_t n = RowCount > 0 ? static_cast<size_t>(RowCount) : 0;
  s.OutPos.assign(n, -1);
  s.CodePos.assign(n, -1);
}

uint8_t PackBitsRandomByte(TPackBitsRandom& s, const uint8_t* Code, int32_t CodeLength,
                           int32_t ByteCount, int32_t Row, int32_t X) {
  if (X < 0 || X >= ByteCount) return 0;
  const bool cached = Row >= 0 && static_cast<size_t>(Row) < s.OutPos.size();
  int32_t op = 0, cp = 0;
  if (cached && s.OutPos[Row] >= 0 && s.OutPos[Row] <= X) {
    op = s.OutPos[Row];
    cp = s.CodePos[Row];
  }
  while (cp < CodeLength && op < ByteCount) {
    const uint8_t n = Code[cp];
    int32_t len = 0;
    if (n < 128)
      len = n + 1;
    else if (n > 128)
      len = 257 - n;
    if (len && X < op + len) {
      if (cached) {
        s.OutPos[Row] = op;
        s.CodePos[Row] = cp;
      }
      const int32_t at = n < 128 ? cp + 1 + (X - op) : cp + 1;
      return at < CodeLength ? Code[at] : 0;
    }
    op += len;
    cp += n < 128 ? 1 + len : (n > 128 ? 2 : 1);
  }
  return 0;
}

void PackBitsRandomDone(TPackBitsRandom& s) {
  s.OutPos = {};
  s.CodePos = {};
}

void MapPackBitsRow(uint8_t* Code, int32_t CodeLength, int32_t ByteCount, const uint8_t Table[256],
                    bool Map, bool ReplaceWhite, const uint8_t* Palette, uint8_t Replacement) {
  auto recolour = [&](uint8_t& v) {
    const uint8_t* e = Palette ? Palette + 4 * v : nullptr;
    if (ReplaceWhite && e && e[0] == 255 && e[1] == 255 && e[2] == 255)
      v = Replacement;
    else if (Map)
      v = Table[v];
  };
  int32_t in = 0, out = 0;
  while (in < CodeLength && out < ByteCount) {
    const uint8_t n = Code[in++];
    if (n < 128) {
      const int32_t len = std::min<int32_t>(n + 1, CodeLength - in);
      for (int32_t k = 0; k < len; ++k) recolour(Code[in + k]);
      in += len;
      out += n + 1;
    } else if (n > 128) {
      if (in >= CodeLength) break;
      recolour(Code[in++]);
      out += 257 - n;
    }
  }
}
