// The run lengths of PCX rows and of BMP RLE8 and RLE4 data. Decoders take
// the number of code bytes available and never read or write past the
// counts they are given: damaged code ends with kRowDataError.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest PCX code of a row of ByteCount bytes: the size a target buffer
// needs.
size_t PcxRleBound(size_t ByteCount);

int32_t PcxRleEncode(uint8_t* Target, const uint8_t* Source, int32_t ByteCount);
// Stops after ByteCount output bytes; a run that would overflow is cut (the
// run's code is still consumed). Returns code bytes consumed, or
// kRowDataError when the code ends before the row is full.
int32_t PcxRleDecode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);
int32_t PcxRleSkip(const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);

// The result of a BMP run-length decoder at the position-change escape.
constexpr int32_t kBmpRlePositionChange = -1;

// BMP run lengths; Target may be null to only measure. Return the code bytes
// consumed, kBmpRlePositionChange for the position-change escape,
// kRowDataError for code that ends inside a pair. A row that stops early (end
// of line, end of bitmap, position change, code that ends) is index 0 up to
// ByteCount. The end of the bitmap is not consumed: it stays in front of the
// rows after it, which so come out as whole rows of index 0.
int32_t BmpRle8Decode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);
int32_t BmpRle4Decode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);
