// Row conversions and row coders of the raster engine.
//
// Row conversions: small routines that convert, combine and resample one row
// of pixels in caller buffers (nibbles, channel order, planes, bit depth,
// TIFF samples, PNG and TIFF predictors, mirroring, bitwise combination,
// one-pixel dilation/erosion of 1-bit rows, resampling, window counts).
//
// Row coders: the engine's bit-run code for 1-bit rows, PackBits, PCX and
// BMP run lengths, and DecodeRow, the one entry through which the file reader
// turns a stored row into pixels.
//
// Conventions: the target comes first, the source second; counts are pixels
// unless a name says bytes. A 1-bit row holds 8 pixels per byte, the first
// pixel in the most significant bit, 1 = white. Decoders of file data take
// the number of bytes available at their input and never read past it, and
// never write past the output count they are given: damaged data ends the
// row with a negative status (kRowDataError), never with a stray access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TRasterEngine;

// Result of a row decoder whose input was damaged or cut short: the raster
// status "Unübliches TIFF-Format".
constexpr int32_t kRowDataError = -14;

// ---------------------------------------------------------------------------
// Row conversions

// Bit-reversal of every byte value (fill order 2 data).
extern const uint8_t kBitReverse[256];
// Reverses the bit order of every byte in place.
void ReverseBitOrder(uint8_t* Data, size_t ByteCount);

void NibblesToBytes(uint8_t* Target, const uint8_t* Source, int Count);
void NibblesToBytesScaled(uint8_t* Target, const uint8_t* Source, int Count, bool Scale);
void BytesToNibbles(uint8_t* Target, const uint8_t* Source, int Count);
// Levels is taken in 1..256.
void BytesToNibblesQuantized(uint8_t* Target, const uint8_t* Source, int Count, int Levels);
void Rgb32To24(uint8_t* Target, const uint8_t* Source, int Count);
void Rgb555To24(uint8_t* Target, const uint8_t* Source, int Count);
// Masks: red, green, blue (the BMP order).
void BitFields16ToRgb(uint8_t* Target, const uint8_t* Source, int Count, const uint32_t Masks[3]);
void BitFields32ToRgb(uint8_t* Target, const uint8_t* Source, int Count, const uint32_t Masks[3]);
// Works in place when Target is Source.
void SwapRedBlue(uint8_t* Target, const uint8_t* Source, int Count);
void Rgba32ToBgr24(uint8_t* Target, const uint8_t* Source, int Count);
void Cmyk32ToBgr24(uint8_t* Target, const uint8_t* Source, int Count);
void Cmyk32ToRgb24(uint8_t* Target, const uint8_t* Source, int Count);
void Planes4ToPixels(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength);
void Planes3ToBgr(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength);
void BgrToPlanes3(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength);
// Count samples of BitsPerSample (1..32) bits to one byte each (the top 8
// bits of wider samples). Reads only the bytes the Count samples occupy.
void SampleExtract(uint8_t* Target, const uint8_t* Source, int Count, int BitsPerSample,
                   bool ScaleUp, bool BigEndian);
// RowCount rows of a filter byte plus RowLength bytes, reconstructed in place
// and moved together to RowLength bytes each.
void PngUnfilter(uint8_t* Data, int RowCount, int RowLength, int BitsPerPixel);
// Undoes TIFF horizontal differencing (predictor 2) on one row.
void TiffPredictorUndo(uint8_t* Row, int PixelCount, int ByteCount, int BitsPerPixel);
// The reverse, for writers: horizontal differencing of one row.
void TiffPredictorApply(uint8_t* Row, int PixelCount, int ByteCount, int BitsPerPixel);
void InvertBytes(uint8_t* Data, int ByteCount);
void ThresholdToBits(uint8_t* Target, const uint8_t* Source, int Count, int Threshold);
void Rgb24ToBits(uint8_t* Target, const uint8_t* Source, int Count);
void BitsToBytes(uint8_t* Target, const uint8_t* Source, int Count);
void BitsToBgr(uint8_t* Target, const uint8_t* Source, int Count);
void ResampleBytes(uint8_t* Target, const uint8_t* Source, int SourceCount, int TargetCount);
void ResampleTriples(uint8_t* Target, const uint8_t* Source, int SourceCount, int TargetCount,
                     bool Swap);
void MirrorBytes(uint8_t* Row, int Count);
void MirrorTriples(uint8_t* Row, int Count);
void ReverseBytes(uint8_t* Target, const uint8_t* Source, int Count);
void MirrorBitsBytes(uint8_t* Target, const uint8_t* Source, int ByteCount);
void ShiftBitsLeft(uint8_t* Target, const uint8_t* Source, int ByteCount, int Shift);
void OrBytes(uint8_t* Target, const uint8_t* Source, int ByteCount);
void AndBytes(uint8_t* Target, const uint8_t* Source, int ByteCount);
void XnorBytes(uint8_t* Target, const uint8_t* Source, int ByteCount);
// Row points at a guard byte; the ByteCount row bytes follow it, then one
// more guard byte. The result lands one byte to the left (from Row[0]).
void DilateBitsRow(uint8_t* Row, int ByteCount);
void ErodeBitsRow(uint8_t* Row, int ByteCount);
void ExpandZeroBits(uint8_t* Target, const uint8_t* Source, int PixelCount);
// Target[x] = number of zero pixels in the window around x (Window 1..17);
// works in the engine's first scratch row.
void CountZeroBitsWindow(TRasterEngine& Engine, uint8_t* Target, const uint8_t* Source,
                         int PixelCount, int Window);
// 256 palette entries of 4 bytes (blue, green, red, reserved).
void GreyRampPalette(uint8_t* Palette, int Count);

// ---------------------------------------------------------------------------
// Row coders

// Compression codes of rows and images (TIFF values and the engine's own).
enum : int32_t {
  kCompNone = 1,
  kCompHuffman = 2,
  kCompG3 = 3,
  kCompG4 = 4,
  kCompLzw = 5,
  kCompOldJpeg = 6,
  kCompJpeg = 7,
  kCompPackBits = 32773,
  kCompDeflate = 32946,
  kCompBitRuns = -1,
  kCompG3TwoD = -3,
  kCompBmp = -10,
  kCompBmpRle4 = -11,
  kCompBmpRle8 = -12,
  kCompBmpBitFields16 = -13,
  kCompBmpBitFields32 = -14,
  kCompPcx = -21,
  kCompGif = -22,
  kCompJpegFile = -23,
  kCompPng = -24,
  kCompJbig2 = -25,
};

// Largest code of a row of ByteCount bytes in each coder: the size a target
// buffer needs.
size_t BitRunsBound(size_t ByteCount);
size_t PackBitsBound(size_t ByteCount);
size_t PcxRleBound(size_t ByteCount);

// Bit-run code of a 1-bit row; returns the code length.
int32_t EncodeBitRuns(uint8_t* Target, const uint8_t* Source, int32_t ByteCount);
// Expands CodeLength bytes of code into at most TargetBytes bytes; returns the
// bytes written, or kRowDataError when the code asks for more than fit.
int32_t DecodeBitRuns(uint8_t* Target, int32_t TargetBytes, const uint8_t* Code,
                      int32_t CodeLength);
// Positions at which the colour changes (one bits first, so a row that starts
// black gives 0 first), then the final position; at most TargetCapacity
// values. Returns the number of values written.
int32_t BitRunsToTransitions(int32_t* Target, int32_t TargetCapacity, const uint8_t* Code,
                             int32_t CodeLength, int32_t MaxX);

// PackBits as in TIFF. Encode returns the code length.
int32_t PackBitsEncode(uint8_t* Target, const uint8_t* Source, int32_t ByteCount);
// Fills exactly ByteCount bytes from at most CodeLength code bytes; returns
// the code bytes consumed, or kRowDataError when the code ends too early or a
// packet overshoots the row (the part that fits is written).
int32_t PackBitsDecode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);
// Code bytes that ByteCount output bytes take (kRowDataError as above).
int32_t PackBitsSkip(const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);
// One-byte 4-bit pixels to nibbles, then PackBits of the (PixelCount + 1) / 2
// bytes; Work needs (PixelCount + 1) / 2 bytes.
int32_t PackBitsNibbleEncode(uint8_t* Target, uint8_t* Work, const uint8_t* Source,
                             int32_t PixelCount);

int32_t PcxRleEncode(uint8_t* Target, const uint8_t* Source, int32_t ByteCount);
// Stops after ByteCount output bytes; a run that would overflow is cut (the
// run's code is still consumed). Returns code bytes consumed, or
// kRowDataError when the code ends before the row is full.
int32_t PcxRleDecode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);
int32_t PcxRleSkip(const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);

// BMP run lengths; Target may be null to only measure. Return the code bytes
// consumed, -1 for the position-change escape, kRowDataError for code that
// ends inside a pair. A row that stops early (end of line, end of bitmap,
// position change, code that ends) is index 0 up to ByteCount. The end of
// the bitmap is not consumed: it stays in front of the rows after it, which
// so come out as whole rows of index 0.
int32_t BmpRle8Decode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);
int32_t BmpRle4Decode(uint8_t* Target, const uint8_t* Code, int32_t CodeLength, int32_t ByteCount);

// How a stored row is laid out (the image's description).
struct TRowFormat {
  int32_t Compression = kCompNone;
  int32_t Width = 0;     // pixels
  int32_t BitCount = 0;  // delivered bits per pixel
  int32_t BitsPerSample = 8;
  int32_t SamplesPerPixel = 1;
  bool Separated = false;         // CMYK samples
  bool BigEndian = false;         // byte order of samples wider than 8 bits
  uint32_t Masks[3] = {0, 0, 0};  // BMP bit fields: red, green, blue
};

// Decodes (Decode true) or steps over (false) one stored row at Source, of
// which SourceLength bytes are available (for -1: the code length), into
// ByteCount delivered bytes at Target. Returns the source bytes the row took
// (ByteCount for the codes whose rows are not measured, SourceLength for
// -1), -1 for the BMP position change, or kRowDataError. Target needs room
// for ByteCount bytes, and for Width × SamplesPerPixel bytes when samples
// of other than 1 or 8 bits become one byte each; no row may exceed
// kScratchRowBytes.
int32_t DecodeRow(TRasterEngine& Engine, uint8_t* Target, const uint8_t* Source, int32_t ByteCount,
                  int32_t SourceLength, const TRowFormat& Format, bool Decode);

// Single bytes of PackBits-coded rows in any order. The state lives in the
// engine context; Init sizes it for RowCount rows, Done frees it.
void PackBitsRandomInit(TRasterEngine& Engine, int32_t RowCount);
// The byte at output position X of row Row (code of CodeLength bytes for
// ByteCount output bytes), or 0 when the code ends first.
uint8_t PackBitsRandomByte(TRasterEngine& Engine, const uint8_t* Code, int32_t CodeLength,
                           int32_t ByteCount, int32_t Row, int32_t X);
void PackBitsRandomDone(TRasterEngine& Engine);

// Recolours an 8-bit PackBits-coded row in place: with ReplaceWhite a value
// whose palette entry (4 bytes: blue, green, red, reserved) is exactly white
// becomes Replacement; else with Map a value becomes Table[value].
void MapPackBitsRow(uint8_t* Code, int32_t CodeLength, int32_t ByteCount, const uint8_t Table[256],
                    bool Map, bool ReplaceWhite, const uint8_t* Palette, uint8_t Replacement);
