// zlib streams inflated in one loop for every reader (TIFF's deflate strips,
// PDF's FlateDecode): input and output of any length, handed to zlib, which
// counts in 32 bits, in pieces.
#pragma once

#include <cstdint>
#include <vector>

// How an inflation ended.
enum class TInflateEnd : uint8_t {
  Complete,    // the stream's end was read
  DataEnded,   // the data ended before the stream did (what came is kept)
  OutputFull,  // the output reached its limit before the stream's end
  Damaged,     // zlib found the data damaged (or asked for a dictionary)
  NoMemory,    // zlib could not start or the output could not grow
};

struct TInflated {
  int64_t Produced = 0;
  TInflateEnd End = TInflateEnd::Complete;
};

// The most bytes handed to zlib in one call, in and out.
constexpr int64_t kInflatePiece = int64_t{1} << 30;

// Inflates into [out, out + capacity).
TInflated InflateInto(const uint8_t* data, int64_t length, uint8_t* out, int64_t capacity,
                      int64_t piece = kInflatePiece);

// Inflates into `out`, which grows as needed up to max_output bytes and is
// cut to the produced length.
TInflated InflateGrowing(const uint8_t* data, int64_t length, std::vector<uint8_t>& out,
                         int64_t max_output, int64_t piece = kInflatePiece);
