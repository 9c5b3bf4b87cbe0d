// The JBIG2 decoder of the raster engine (jbig2dec behind the two calls of
// the decoder library the engine was written against).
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
// (1 = white); the record gets the size. 0 when the file cannot be decoded.
HGLOBAL DecompressJB2(const char* file_name, Jbig2PageRecord* page, int32_t mode);

// Decodes an embedded JBIG2 stream (a PDF's "JBIG2Decode") with its global
// segments (may be empty) into output: rows top row first, (width + 7) / 8
// bytes each, 1 bits black as the library gives them (the caller inverts).
// At most output_size bytes are written, whatever the stream says its page
// size is. 1 on success, 0 when nothing could be decoded.
int DecompressJB2_PDF(const uint8_t* globals, size_t globals_length, const uint8_t* data,
                      size_t data_length, uint8_t* output, size_t output_size,
                      Jbig2PageRecord* page);
