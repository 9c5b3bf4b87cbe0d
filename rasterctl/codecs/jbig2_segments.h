// The segments of a JBIG2 stream as the JBIG2 binding feeds them to
// jbig2dec: TJbig2Piece, one piece of the stream (the file header, a segment
// header, a segment's data, or both together), SplitJbig2Stream, which cuts
// a stream into them where jbig2dec takes its segments, and
// Jbig2SegmentFitsItsData, the check of the work a segment declares against
// the coded bytes it brings, and Jbig2PageWithin, the check of the page size
// a segment sets up.
//
// The pieces cover the stream in order; feeding them one after the other is
// the same to jbig2dec as feeding the stream whole, but lets the caller look
// at every segment before jbig2dec decodes it and stop between two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TJbig2Piece {
  size_t Offset = 0;  // of the piece in the stream
  size_t Length = 0;
  // The segment whose data the piece carries (Segment false: a file header,
  // a segment header of a random-access file, or bytes that do not form a
  // whole segment, which jbig2dec never decodes).
  bool Segment = false;
  uint8_t Type = 0;            // segment type (flags & 63)
  size_t DataOffset = 0;       // of the segment's data in the stream
  size_t DataLength = 0;       // its bytes in the stream
  uint32_t Rows = UINT32_MAX;  // the row count that ends a generic region of unknown length
  bool UnknownLength = false;  // the data runs to the end of the stream (jbig2dec reads it
                               // when the page is completed)
  bool Cut = false;            // a segment header whose data the stream cuts short (never decoded)
};

// The stream cut into pieces. embedded: a PDF's stream (segments without a
// file header, unless it starts with one); otherwise a JBIG2 file, whose
// header says whether the segment headers come one by one with their data
// (sequential) or all first (random access).
std::vector<TJbig2Piece> SplitJbig2Stream(const uint8_t* data, size_t length, bool embedded);

// False when the segment declares more work than its coded data can carry:
// more symbol instances (text regions), new symbols (symbol dictionaries) or
// region pixels or rows (generic, refinement and halftone regions, pattern
// dictionaries) than the arithmetic coder or the Huffman codes can give from
// that many bytes. A good stream always fits; what does not is damaged.
bool Jbig2SegmentFitsItsData(const uint8_t* stream, const TJbig2Piece& piece);

// False when the segment makes the page wider or taller than max_side
// pixels: page information with such a width or (known) height, or an end
// of stripe past that row. jbig2dec allocates and clears the page when it
// meets the segment, whatever follows.
bool Jbig2PageWithin(const uint8_t* stream, const TJbig2Piece& piece, uint32_t max_side);
