#include "rasterctl/codecs/rle.h"

#include <algorithm>
#include <cstring>

#include "rasterctl/core/raster_status.h"

size_t PcxRleBound(size_t ByteCount) {
  return 2 * ByteCount + 1;
}

int32_t PcxRleEncode(uint8_t* Target, const uint8_t* Source, int32_t ByteCount) {
  int32_t out = 0, i = 0;
  while (i < ByteCount) {
    const uint8_t b = Source[i];
    int32_t n = 1;
    while (n < 63 && i + n < ByteCount && Source[i + n] == b) ++n;
    if (n == 1 && b < 192) {
      Target[out++] = b;
    } else {
      Target[out++] = static_cast<uint8_t>(192 + n);
      Target[out++] = b;
    }
    i += n;
  }
  return out;
}

namespace {
int32_t PcxWalk(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  int32_t in = 0, out = 0;
  while (out < ByteCount) {
    if (in >= CodeLength) return kRowDataError;
    const uint8_t b = Code[in++];
    if (b >= 192 && (b & 63) != 0) {
      if (in >= CodeLength) return kRowDataError;
      const int32_t fit = std::min<int32_t>(b & 63, ByteCount - out);
      if (Target) std::memset(Target + out, Code[in], static_cast<size_t>(fit));
      ++in;
      out += fit;
    } else {
      if (Target) Target[out] = b;
      ++out;
    }
  }
  return in;
}
}  // namespace

int32_t PcxRleDecode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  return PcxWalk(Target, Code, CodeLength, ByteCount);
}

int32_t PcxRleSkip(const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  return PcxWalk(nullptr, Code, CodeLength, ByteCount);
}

// ---------------------------------------------------------------------------
// BMP run lengths

namespace {

// Consumes the end-of-line pair that may follow a full row.
int32_t EndOfFullRow(const uint8_t* Code, int32_t CodeLength, int32_t in) {
  if (in + 1 < CodeLength && Code[in] == 0 && Code[in + 1] == 0) return in + 2;
  return in;
}

}  // namespace

int32_t BmpRle8Decode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  int32_t in = 0, out = 0;
  // Every stop before the row is full (end of line, end of bitmap, a
  // position change, code that ends) leaves the rest of the row index 0,
  // never what the buffer held before.
  auto stop = [&](int32_t result) {
    if (Target && out < ByteCount)
      std::memset(Target + out, 0, static_cast<size_t>(ByteCount - out));
    return result;
  };
  for (;;) {
    if (out >= ByteCount) return EndOfFullRow(Code, CodeLength, in);
    if (in + 2 > CodeLength) return stop(kRowDataError);
    const uint8_t count = Code[in], value = Code[in + 1];
    in += 2;
    if (count > 0) {
      const int32_t fit = std::min<int32_t>(count, ByteCount - out);
      if (Target) std::memset(Target + out, value, static_cast<size_t>(fit));
      out += fit;
      continue;
    }
    if (value == 0) return stop(in);      // end of line
    if (value == 1) return stop(in - 2);  // end of bitmap: it ends every later row too
    if (value == 2) return stop(kBmpRlePositionChange);  // not supported
    if (in + value > CodeLength) return stop(kRowDataError);
    const int32_t fit = std::min<int32_t>(value, ByteCount - out);
    if (Target) std::memcpy(Target + out, Code + in, static_cast<size_t>(fit));
    out += fit;
    in = std::min(CodeLength, in + value + (value & 1));
  }
}

int32_t BmpRle4Decode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount) {
  int32_t in = 0;
  const int64_t limit = 2 * static_cast<int64_t>(ByteCount);
  int64_t p = 0;  // pixel (nibble) position
  auto put = [&](unsigned v) {
    if (Target) {
      uint8_t& b = Target[p >> 1];
      b = (p & 1) ? static_cast<uint8_t>((b & 0xF0) | v) : static_cast<uint8_t>(v << 4);
    }
    ++p;
  };
  // As for 8 bits, a row that stops early is index 0 up to its end. A pixel
  // written at an even position has cleared its byte's second nibble.
  auto stop = [&](int32_t result) {
    const int64_t from = (p + 1) >> 1;
    if (Target && from < ByteCount)
      std::memset(Target + from, 0, static_cast<size_t>(ByteCount - from));
    return result;
  };
  for (;;) {
    if (p >= limit) return EndOfFullRow(Code, CodeLength, in);
    if (in + 2 > CodeLength) return stop(kRowDataError);
    const uint8_t count = Code[in], value = Code[in + 1];
    in += 2;
    if (count > 0) {
      for (unsigned k = 0; k < count && p < limit; ++k) put((k & 1) ? (value & 15u) : (value >> 4));
      continue;
    }
    if (value == 0) return stop(in);
    if (value == 1) return stop(in - 2);
    if (value == 2) return stop(kBmpRlePositionChange);
    const int32_t bytes = (value + 1) / 2;
    if (in + bytes > CodeLength) return stop(kRowDataError);
    for (unsigned k = 0; k < value && p < limit; ++k) {
      const uint8_t b = Code[in + static_cast<int32_t>(k / 2)];
      put((k & 1) ? (b & 15u) : (b >> 4));
    }
    in = std::min(CodeLength, in + bytes + (bytes & 1));
  }
}
