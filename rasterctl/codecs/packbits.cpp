#include "rasterctl/codecs/packbits.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "rasterctl/core/raster_status.h"

size_t PackBitsBound(size_t ByteCount) {
  return ByteCount + ByteCount / 2 + 2;
}

namespace {

// How many of the Limit bytes from Source[At] on differ from the byte before
// each (At >= 1): eight at a time where the machine's words allow.
int32_t UnrepeatedBytes(const uint8_t* Source, int32_t At, int32_t Limit) {
  int32_t k = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    while (k + 8 <= Limit) {
      uint64_t here, before;
      std::memcpy(&here, Source + At + k, 8);
      std::memcpy(&before, Source + At + k - 1, 8);
      const uint64_t x = here ^ before;  // a zero byte: equal to its predecessor
      const uint64_t zero = (x - kOnes) & ~x & kHighs;
      if (zero) return k + __builtin_ctzll(zero) / 8;
      k += 8;
    }
  }
  while (k < Limit && Source[At + k] != Source[At + k - 1]) ++k;
  return k;
}

}  // namespace

int32_t PackBitsEncode(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  if (ByteCount <= 0) return 0;
  int32_t out = 0;
  int32_t header = out++;
  bool literal = true;
  int count = 1;
  Target[out++] = Source[0];
  Target[header] = 0;
  auto open_literal = [&](uint8_t b) {
    header = out++;
    Target[header] = 0;
    Target[out++] = b;
    literal = true;
    count = 1;
  };
  for (int32_t i = 1; i < ByteCount; ++i) {
    if (literal && count < 128) {
      // Bytes unlike their predecessors join the open literal packet in one
      // copy; the byte after them goes the way of every byte.
      const int32_t k = UnrepeatedBytes(Source, i, std::min(128 - count, ByteCount - i));
      if (k > 0) {
        std::memcpy(Target + out, Source + i, static_cast<size_t>(k));
        out += k;
        count += k;
        Target[header] = static_cast<uint8_t>(count - 1);
        i += k;
        if (i >= ByteCount) break;
      }
    }
    const uint8_t b = Source[i];
    if (b == Source[i - 1]) {
      if (!literal && count < 128) {
        ++count;
        Target[header] = static_cast<uint8_t>(257 - count);
      } else if (literal && count < 128) {
        // Take the predecessor back out of the literal packet.
        --out;
        if (--count == 0)
          out = header;
        else
          Target[header] = static_cast<uint8_t>(count - 1);
        header = out++;
        Target[out++] = b;
        Target[header] = 255;  // a repeat of 2
        literal = false;
        count = 2;
      } else {
        open_literal(b);
      }
    } else if (literal && count < 128) {
      Target[out++] = b;
      Target[header] = static_cast<uint8_t>(count++);
    } else {
      open_literal(b);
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
