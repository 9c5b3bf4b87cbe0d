// The engine's bit-run code of 1-bit rows (packed bilevel rows, the first
// pixel in the most significant bit, 1 = white), as the in-memory raster
// keeps its bilevel rows. Decoders never write past the output count they
// are given: damaged code ends with kRowDataError.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest code of a row of ByteCount bytes: the size a target buffer needs.
size_t BitRunsBound(size_t ByteCount);

// Bit-run code of a 1-bit row; returns the code length.
int32_t EncodeBitRuns(uint8_t* Target, const uint8_t* Source, int32_t ByteCount);
// The code EncodeBitRuns gives for the row with every bit inverted, read
// straight from Source (which stays as it is).
int32_t EncodeBitRunsInverted(uint8_t* Target, const uint8_t* Source, int32_t ByteCount);
// The same code as EncodeBitRuns gives for the row of Width pixels,
// (Width + 7) / 8 bytes, that starts white and changes colour at each of
// the strictly increasing Changes below Width, its padding bits white; with
// Inverted, of that row with every bit inverted. The list ends with an entry
// of at least Width (as the fax decoders' change lists do). Target needs
// BitRunsBound((Width + 7) / 8) bytes. Lets a decoder that yields changing
// elements store its rows without painting them first.
int32_t EncodeBitRunsFromChanges(uint8_t* Target, const int32_t* Changes, int32_t Width,
                                 bool Inverted);
// Expands CodeLength bytes of code into at most TargetBytes bytes; returns the
// bytes written, or kRowDataError when the code asks for more than fit.
int32_t DecodeBitRuns(uint8_t* Target, int32_t TargetBytes, const uint8_t* Code,
                      int32_t CodeLength);
// Positions at which the colour changes (one bits first, so a row that starts
// black gives 0 first), then the final position; at most TargetCapacity
// values. Returns the number of values written.
int32_t BitRunsToTransitions(int32_t* Target, int32_t TargetCapacity, const uint8_t* Code,
                             int32_t CodeLength, int32_t MaxX);
