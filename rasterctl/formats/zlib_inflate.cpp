#include "rasterctl/formats/zlib_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace {

// The loop of both forms: window(produced, room) gives where the next bytes
// go and sets how many fit there (0 when the output cannot take more).
// The result is filled in as the loop goes, so that it holds what was
// produced when the window throws.
struct TStream {
  z_stream z{};
  bool open = inflateInit(&z) == Z_OK;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  ~TStream() {
    if (open) inflateEnd(&z);
  }
};

template <typename Window>
void Inflate(const uint8_t* data, int64_t length, int64_t limit, int64_t piece, Window window,
             TInflated& result) {
  piece = std::clamp<int64_t>(piece, 1, kInflatePiece);
  TStream stream;
  z_stream& z = stream.z;
  if (!stream.open) {
    result.End = TInflateEnd::NoMemory;
    return;
  }
  int64_t consumed = 0;
  for (;;) {
    if (result.Produced >= limit) {
      result.End = TInflateEnd::OutputFull;
      break;
    }
    if (z.avail_in == 0 && consumed < length) {
      z.next_in = const_cast<Bytef*>(data + consumed);
      z.avail_in = static_cast<uInt>(std::min(piece, length - consumed));
      consumed += z.avail_in;
    }
    int64_t room = std::min(piece, limit - result.Produced);
    uint8_t* at = window(result.Produced, room);
    if (!at || room <= 0) {
      result.End = TInflateEnd::NoMemory;
      break;
    }
    z.next_out = at;
    z.avail_out = static_cast<uInt>(room);
    const uInt before_out = z.avail_out, before_in = z.avail_in;
    const int rc = inflate(&z, Z_NO_FLUSH);
    result.Produced += before_out - z.avail_out;
    if (rc == Z_STREAM_END) {
      result.End = TInflateEnd::Complete;
      break;
    }
    const bool input_left = z.avail_in > 0 || consumed < length;
    if (rc == Z_BUF_ERROR) {
      // No progress: zlib needs input that is not there.
      if (!input_left || (z.avail_out == before_out && z.avail_in == before_in)) {
        result.End = TInflateEnd::DataEnded;
        break;
      }
      continue;
    }
    if (rc != Z_OK) {
      result.End = rc == Z_MEM_ERROR ? TInflateEnd::NoMemory : TInflateEnd::Damaged;
      break;
    }
    // All input taken and room left over: zlib gave all it could.
    if (!input_left && z.avail_out > 0) {
      result.End = TInflateEnd::DataEnded;
      break;
    }
  }
}

}  // namespace

TInflated InflateInto(const uint8_t* data, int64_t length, uint8_t* out, int64_t capacity,
                      int64_t piece) {
  TInflated result;
  Inflate(
      data, length, std::max<int64_t>(capacity, 0), piece,
      [out](int64_t produced, int64_t&) { return out + produced; }, result);
  return result;
}

TInflated InflateGrowing(const uint8_t* data, int64_t length, std::vector<uint8_t>& out,
                         int64_t max_output, int64_t piece) {
  out.clear();
  TInflated result;
  try {
    Inflate(
        data, length, std::max<int64_t>(max_output, 0), piece,
        [&out](int64_t produced, int64_t& room) -> uint8_t* {
          // Grows by what it holds (at least 64 KB), within the
          // limit the loop gives.
          const int64_t have = static_cast<int64_t>(out.size());
          if (have - produced < 1) {
            const int64_t grow = std::min(std::max<int64_t>(have, 65536), room);
            out.resize(static_cast<size_t>(have + grow));
          }
          room = std::min(room, static_cast<int64_t>(out.size()) - produced);
          return out.data() + produced;
        },
        result);
  } catch (const std::bad_alloc&) {
    result.End = TInflateEnd::NoMemory;
  }
  out.resize(static_cast<size_t>(std::min<int64_t>(result.Produced, out.size())));
  return result;
}
