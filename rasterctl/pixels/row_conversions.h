// The row conversions of the raster engine: small routines that convert,
// combine and resample one row of pixels in caller buffers (nibbles, channel
// order, planes, bit depth, TIFF samples, PNG and TIFF predictors,
// mirroring, bitwise combination, one-pixel dilation/erosion of 1-bit rows,
// resampling, window counts).
//
// Conventions: the target comes first, the source second; counts are pixels
// unless a name says bytes. A 1-bit row holds 8 pixels per byte, the first
// pixel in the most significant bit, 1 = white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/core/scratch_rows.h"

void NibblesToBytes(uint8_t* Target, const uint8_t* Source, int Count);
void NibblesToBytesScaled(uint8_t* Target, const uint8_t* Source, int Count, bool Scale);
void BytesToNibbles(uint8_t* Target, const uint8_t* Source, int Count);
// Levels is taken in 1..256.
void BytesToNibblesQuantized(uint8_t* Target, const uint8_t* Source, int Count, int Levels);
void Rgb32To24(uint8_t* Target, const uint8_t* Source, int Count);
// Bit-field pixels (16-bit pixels of 5 bits per channel, blue lowest, for
// Rgb555To24) to blue, green, red: each channel is taken from its mask,
// shifted down by the mask's lowest bit and widened from the mask's width
// to 8 bits as value * 255 / largest value, rounded (black stays 0, the
// largest value is 255). Masks: red, green, blue (the BMP order); a mask of
// 0 gives 0.
void Rgb555To24(uint8_t* Target, const uint8_t* Source, int Count);
void BitFields16ToRgb(uint8_t* Target, const uint8_t* Source, int Count, const uint32_t Masks[3]);
void BitFields32ToRgb(uint8_t* Target, const uint8_t* Source, int Count, const uint32_t Masks[3]);
// Works in place when Target is Source.
void SwapRedBlue(uint8_t* Target, const uint8_t* Source, int Count);
void Rgba32ToBgr24(uint8_t* Target, const uint8_t* Source, int Count);
// Red, green, blue and alpha composed on white into blue, green, red (as
// the PNG reader composes): associated, the colours are already multiplied
// by their alpha; otherwise they are not.
void Rgba32OnWhiteToBgr24(uint8_t* Target, const uint8_t* Source, int Count, bool associated);
// One cyan, magenta or yellow sample with the black sample as the red, green
// or blue level: (255 - ink) * (255 - black) / 255, truncated, as libtiff's
// RGBA interface and the JPEG codec convert CMYK.
inline uint8_t CmykToRgbLevel(uint8_t Ink, uint8_t Black) {
  return static_cast<uint8_t>((255 - Ink) * (255 - Black) / 255);
}
// Cyan, magenta, yellow, black pixels to blue, green, red (Bgr24) or red,
// green, blue (Rgb24).
void Cmyk32ToBgr24(uint8_t* Target, const uint8_t* Source, int Count);
void Cmyk32ToRgb24(uint8_t* Target, const uint8_t* Source, int Count);
void Planes4ToPixels(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength);
void Planes3ToBgr(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength);
void BgrToPlanes3(uint8_t* Target, const uint8_t* Source, int Count, int PlaneLength);
// Count samples of BitsPerSample (1..32) bits to one byte each (the top 8
// bits of wider samples). Samples of whole bytes (16, 24, 32 bits) are read
// in the byte order given; all others form one bit stream, first sample in
// the most significant bits, whatever the byte order (as TIFF stores them).
// Reads only the bytes the Count samples occupy.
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
// ByteCount bytes of Source, every bit inverted, into Target (which must
// not overlap Source).
void CopyInvertedBytes(uint8_t* Target, const uint8_t* Source, int ByteCount);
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
// works in the first scratch row.
void CountZeroBitsWindow(TScratchRows& Scratch, uint8_t* Target, const uint8_t* Source,
                         int PixelCount, int Window);
// 256 palette entries of 4 bytes (blue, green, red, reserved).
void GreyRampPalette(uint8_t* Palette, int Count);

// One-byte 4-bit pixels to nibbles, then PackBits of the (PixelCount + 1) / 2
// bytes; Work needs (PixelCount + 1) / 2 bytes.
int32_t PackBitsNibbleEncode(uint8_t* Target, uint8_t* Work, const uint8_t* Source,
                             int32_t PixelCount);
