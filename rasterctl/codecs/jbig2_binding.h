// The JBIG2 decoder of the raster engine (jbig2dec behind the two calls of
// the decoder library the engine was written against).
//
// The work a stream may cause is bounded without changing what good streams
// decode to: an immediate region that lies wholly off its page is left out
// (none of its pixels could reach the page), a refinement of the page is
// decoded only in the rows that reach the page; a segment that declares
// more symbols, symbol instances or region pixels than its own coded bytes
// can carry, or a page or region
// wider or taller than the engine takes, or a page of more than a plan's
// bytes that the stream's bytes do not pay for, is not handed to jbig2dec; no
// block of jbig2dec's is larger than the engine's largest page; a stream
// stops once jbig2dec has reported more than a few warnings or errors on
// it, and once its decoding has allocated more than its page, its regions
// and a budget per coded byte (decoded pixels per input byte). A stream
// stopped so, or one that jbig2dec cannot decode to its end, is damaged:
// the page keeps the rows decoded before the damage, and the status is
// kRowDataError. So is a page whose arithmetic codes ran past the end of
// their data where that changed its pixels: such a page is decoded once
// more with the codes that ran off padded (see TJbig2Decoder::Decode), and
// a code that only looked ahead past its end (writers leave out the
// terminating marker) is read.
//
// An immediate refinement region that refines the page's pixels under it is
// decoded against those pixels (jbig2dec alone takes the pixels at the
// page's corner) and combined with the page through its operator, as the
// standard has it. So is one that refines an intermediate region: the
// intermediate generic, text and halftone regions (jbig2dec decodes the
// first not at all and keeps no bitmap of the last) and refinements are
// decoded aside into bitmaps of their own, which reach the page only
// through the refinement that refers to them. What jbig2dec decodes other
// than coded is decoded all the same but damaged: the refinements of a
// symbol dictionary or text region in Huffman code (their pixels taken
// from the start of the segment's data), and a symbol dictionary that goes
// on with the coding contexts of the one it refers to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win/global_memory.h"

struct Jbig2PageRecord {
  int32_t Width = 0;
  int32_t Height = 0;
};

// Decodes the first page of a JBIG2 file (mode 1). The block holds its rows
// top row first, (width + 7) / 8 bytes each, in the engine's bilevel form
// (1 = white); the record gets the size. 0 when the file has no page that
// can be decoded. *status (when given) receives 1 for a page decoded whole
// and kRowDataError for a damaged one (or none).
HGLOBAL DecompressJB2(const char* file_name, Jbig2PageRecord* page, int32_t mode,
                      int32_t* status = nullptr);

// Decodes an embedded JBIG2 stream (a PDF's "JBIG2Decode") with its global
// segments (may be empty) into output: rows top row first, (width + 7) / 8
// bytes each, 1 bits black as the library gives them (the caller inverts).
// At most output_size bytes are written, whatever the stream says its page
// size is. 1 when the page was decoded whole; kRowDataError when the stream
// is damaged or was stopped: the output then holds the rows decoded before
// (nothing is written when no page came about, and the record stays 0 x 0);
// 0 when there is no data or no output.
int DecompressJB2_PDF(const uint8_t* globals, size_t globals_length, const uint8_t* data,
                      size_t data_length, uint8_t* output, size_t output_size,
                      Jbig2PageRecord* page);
