// PackBits as in TIFF: coding and decoding of rows, single bytes of coded
// rows in any order (TPackBitsRandom, the state of that reader), and the
// recolouring of coded 8-bit rows in place. Decoders take the number of code
// bytes available and never read or write past the counts they are given:
// damaged code ends with kRowDataError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Largest code of a row of ByteCount bytes: the size a target buffer needs.
size_t PackBitsBound(size_t ByteCount);

// Encode returns the code length.
int32_t PackBitsEncode(uint8_t* Target, const uint8_t* Source, int32_t ByteCount);
// Fills exactly ByteCount bytes from at most CodeLength code bytes; returns
// the code bytes consumed, or kRowDataError when the code ends too early or a
// packet overshoots the row (the part that fits is written).
int32_t PackBitsDecode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);
// Code bytes that ByteCount output bytes take (kRowDataError as above).
int32_t PackBitsSkip(const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);

// The reader of single bytes of PackBits-coded rows in any order: per row
// the output and code position reached last, so that reading a row from left
// to right walks its code once.
struct TPackBitsRandom {
  std::vector<int32_t> OutPos, CodePos;
};
// Sizes the state for RowCount rows (positions unknown).
void PackBitsRandomInit(TPackBitsRandom& State, int32_t RowCount);
// The byte at output position X of row Row (code of CodeLength bytes for
// ByteCount output bytes), or 0 when the code ends first.
uint8_t PackBitsRandomByte(TPackBitsRandom& State, const uint8_t* Code, int32_t CodeLength,
                           int32_t ByteCount, int32_t Row, int32_t X);
// Frees the state's memory.
void PackBitsRandomDone(TPackBitsRandom& State);

// Recolours an 8-bit PackBits-coded row in place: with ReplaceWhite a value
// whose palette entry (4 bytes: blue, green, red, reserved) is exactly white
// becomes Replacement; else with Map a value becomes Table[value].
void MapPackBitsRow(uint8_t* Code, int32_t CodeLength, int32_t ByteCount, const uint8_t Table[256],
                    bool Map, bool ReplaceWhite, const uint8_t* Palette, uint8_t Replacement);
