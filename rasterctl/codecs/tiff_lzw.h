// TIFF LZW coders: the decoder of LZW strips (TIFF files, LZWDecode streams
// of PDF files) and the encoder of the TIFF writer.
//
// Codes are packed most significant bit first, 9 to 12 bits wide; 256 clears
// the table, 257 ends the data, new strings start at 258. With early change
// (TIFF, and PDF's default) the width grows one code before the table needs
// it. The decoder keeps its table on the stack of the call; the encoder's
// table lives in a TLzwEncoder, which a writer keeps for all strips of a
// page (LzwEncode makes one for a single call).
//
// Damaged data never leads outside the given buffers: a code that is not in
// the table ends decoding with kRowDataError (the bytes decoded so far stay
// in the output); output beyond the caller's buffer is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rasterctl/core/raster_status.h"

struct TLzwDecodeOptions {
  bool EarlyChange = true;
  // Fill order 2: the bits of every input byte come least significant first.
  bool ReversedBits = false;
};

// Decodes InputLength bytes into Output (OutputCapacity bytes, filled from
// its start). Returns the bytes produced, or kRowDataError for a bad code;
// *Produced (when given) receives the bytes produced in either case.
int64_t LzwDecode(uint8_t* Output, size_t OutputCapacity, const uint8_t* Input, size_t InputLength,
                  const TLzwDecodeOptions& Options = {}, size_t* Produced = nullptr);

// The same into a buffer that grows by Growth bytes (at least 1) whenever it
// is full and is cut to the produced length at the end. Stops at MaxOutput
// bytes so that a small stream cannot ask for unbounded memory.
int64_t LzwDecodeGrowing(std::vector<uint8_t>& Output, const uint8_t* Input, size_t InputLength,
                         size_t Growth, const TLzwDecodeOptions& Options = {},
                         size_t MaxOutput = size_t{1} << 31);

// Largest code of InputLength bytes: the size Output needs for LzwEncode.
size_t LzwEncodeBound(size_t InputLength);

// Encodes InputLength bytes (a whole strip) into Output. The table is cleared
// when it is full (at entry 4094) and, every 10000 input bytes, when the
// compression ratio has stopped improving; the end code is written with the
// width the decoder reads it with. Returns the bytes written, or
// kRowDataError when OutputCapacity is too small (take LzwEncodeBound).
int64_t LzwEncode(uint8_t* Output, size_t OutputCapacity, const uint8_t* Input, size_t InputLength);

// The encoder of LzwEncode with its string table kept from call to call:
// each Encode is a strip of its own (it starts with a clear code and gives
// the bytes LzwEncode gives), but the table is set up only once, not for
// every strip.
class TLzwEncoder {
 public:
  TLzwEncoder();
  ~TLzwEncoder();
  TLzwEncoder(const TLzwEncoder&) = delete;
  TLzwEncoder& operator=(const TLzwEncoder&) = delete;
  // As LzwEncode.
  int64_t Encode(uint8_t* Output, size_t OutputCapacity, const uint8_t* Input, size_t InputLength);

 private:
  struct TTable;
  std::unique_ptr<TTable> table_;
};

// Code width for a next-entry value (9 to 12).
int LzwCodeWidth(int NextEntry);
