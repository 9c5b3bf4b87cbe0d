/*
 * Turns one stored image row into delivered pixels, or only measures how many source bytes it
 * takes. DecodeRow checks the sizes and then branches on the row's compression. Codes whose output
 * already has the delivered layout decode straight into the target, while the others unpack into
 * the second scratch row and are converted from there. RawRowConvert also serves unpacked PackBits
 * rows and uses the first scratch row for sample extraction, so the two steps never share a
 * buffer.
 */
#include "rasterctl/pixels/row_decoder.h"

#include <algorithm>
#include <cstring>

#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/codecs/packbits.h"
#include "rasterctl/codecs/rle.h"
#include "rasterctl/pixels/row_conversions.h"

namespace {

// Bytes of a row of Width pixels of Bits bits, unpadded.
int64_t RowBytes(int64_t Width, int64_t Bits) {
  // Rounds up to whole bytes: 5 pixels of 4 bits give (20 + 7) / 8 = 3. The 64-bit operands keep
  // the product from overflowing.
  return (Width * Bits + 7) / 8;
}

// A row of samples in file order (code 1) into a delivered row.
int32_t RawRowConvert(TScratchRows& Scratch, uint8_t* Target, const uint8_t* Source,
                      int32_t ByteCount, int32_t SourceLength, const TRowFormat& f) {
  const int64_t spp = std::max(1, f.SamplesPerPixel);
  int64_t bits = f.BitsPerSample;
  // Bytes of the delivered row that a plain copy fills: the file row, or
  // one byte per sample once wider or narrower samples are extracted.
  int32_t copy = ByteCount;
  // Other sample sizes become one byte each first, so the switch below sees only 1 or 8 bits. Five
  // 4-bit samples take 3 file bytes but fill 5 target bytes, hence copy differs from ByteCount.
  if (bits != 1 && bits != 8) {
    const int64_t samples = spp * f.Width;
    if (samples > static_cast<int64_t>(kScratchRowBytes) || bits < 1 || bits > 32 ||
        RowBytes(samples, bits) > SourceLength)
      return kRowDataError;
    // Source may already be the second scratch row (PackBits), so extraction has to write to the
    // first.
    uint8_t* scratch = Scratch.Row1();
    SampleExtract(scratch, Source, static_cast<int>(samples), static_cast<int>(bits), spp > 1,
                  f.BigEndian);
    Source = scratch;
    SourceLength = static_cast<int32_t>(samples);
    copy = SourceLength;
    bits = 8;
  }
  // Bits per pixel after extraction: three 16-bit samples arrive here as 24, and 4 means four
  // 1-bit samples, since a single 4-bit sample has become 8.
  switch (spp * bits) {
    case 4:
      if (RowBytes(f.Width, 4) > SourceLength) return kRowDataError;
      NibblesToBytes(Target, Source, f.Width);
      break;
    case 24:
      if (3 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      SwapRedBlue(Target, Source, f.Width);
      break;
    case 32:
      if (4 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      // Separated is tested first, so Alpha has no effect on CMYK rows.
      if (f.Separated)
        Cmyk32ToBgr24(Target, Source, f.Width);
      else if (f.Alpha != 0)
        Rgba32OnWhiteToBgr24(Target, Source, f.Width, f.Alpha == 1);
      else
        Rgba32ToBgr24(Target, Source, f.Width);
      break;
    default:
      // A short source still delivers the bytes it has before the error is returned. The test also
      // keeps memcpy from being called for an empty row.
      if (std::min(copy, SourceLength) > 0)
        std::memcpy(Target, Source, static_cast<size_t>(std::min(copy, SourceLength)));
      if (SourceLength < copy) return kRowDataError;
      break;
  }
  // Counts file bytes, not delivered ones, so the caller can advance by it even when extraction
  // widened the row.
  return ByteCount;
}

int32_t BmpRowConvert(uint8_t* Target, const uint8_t* Source, int32_t ByteCount,
                      int32_t SourceLength, const TRowFormat& f) {
  switch (f.BitCount) {
    case 4:
      if (RowBytes(f.Width, 4) > SourceLength) return kRowDataError;
      NibblesToBytes(Target, Source, f.Width);
      break;
    case 15:
      if (2 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      Rgb555To24(Target, Source, f.Width);
      break;
    case 32:
      if (4 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      Rgb32To24(Target, Source, f.Width);
      break;
    // 24-bit BMP pixels are already stored blue, green, red, so they are copied without a swap.
    default:
      if (std::min(ByteCount, SourceLength) > 0)
        std::memcpy(Target, Source, static_cast<size_t>(std::min(ByteCount, SourceLength)));
      if (SourceLength < ByteCount) return kRowDataError;
      break;
  }
  return ByteCount;
}

}  // namespace

int32_t DecodeRow(TScratchRows& Scratch, uint8_t* Target, const uint8_t* Source, int32_t ByteCount,
                  int32_t SourceLength, const TRowFormat& f, bool Decode) {
  // Bounds the row before any scratch row is filled, as the unpackers below write up to ByteCount
  // bytes there.
  if (ByteCount < 0 || SourceLength < 0 || ByteCount > static_cast<int32_t>(kScratchRowBytes) ||
      f.Width < 0 || f.Width > static_cast<int32_t>(kScratchRowBytes))
    return kRowDataError;
  // Target is not touched on this path and may be null; the BMP run-length decoders take a null
  // target to measure only.
  if (!Decode) {
    switch (f.Compression) {
      case kCompPcx:
        return PcxRleSkip(Source, SourceLength, ByteCount);
      case kCompPackBits:
        return PackBitsSkip(Source, SourceLength, ByteCount);
      case kCompBmpRle8:
        return BmpRle8Decode(nullptr, Source, SourceLength, ByteCount);
      case kCompBmpRle4:
        return BmpRle4Decode(nullptr, Source, SourceLength, ByteCount);
      case kCompBitRuns:
        return SourceLength;
      default:
        return ByteCount;
    }
  }
  switch (f.Compression) {
    case kCompNone:
      return RawRowConvert(Scratch, Target, Source, ByteCount, SourceLength, f);
    case kCompPackBits: {
      if ((f.BitsPerSample == 1 || f.BitsPerSample == 8) && f.SamplesPerPixel <= 1)
        return PackBitsDecode(Target, Source, SourceLength, ByteCount);
      uint8_t* scratch = Scratch.Row2();
      const int32_t used = PackBitsDecode(scratch, Source, SourceLength, ByteCount);
      if (used < 0) return used;
      // The unpacked row is ByteCount bytes long, so that is now the source length; the result
      // must still be used, the packed bytes consumed.
      const int32_t r = RawRowConvert(Scratch, Target, scratch, ByteCount, ByteCount, f);
      return r < 0 ? r : used;
    }
    case kCompPcx: {
      if (f.BitCount != 4 && f.BitCount != 24)
        return PcxRleDecode(Target, Source, SourceLength, ByteCount);
      uint8_t* scratch = Scratch.Row2();
      const int32_t used = PcxRleDecode(scratch, Source, SourceLength, ByteCount);
      if (used < 0) return used;
      const int planes = f.BitCount == 4 ? 4 : 3;
      const int plane = ByteCount / planes;
      // Caps the width at what one plane holds, so that a large Width cannot read past its plane.
      // With 4 planes in 4 bytes, each plane has 1 byte and the cap is 8 pixels.
      const int32_t width = std::min<int32_t>(f.Width, f.BitCount == 4 ? plane * 8 : plane);
      if (f.BitCount == 4)
        Planes4ToPixels(Target, scratch, width, plane);
      else
        Planes3ToBgr(Target, scratch, width, plane);
      return used;
    }
    case kCompBmp:
      return BmpRowConvert(Target, Source, ByteCount, SourceLength, f);
    case kCompBmpBitFields16:
      // Only the pixels' own bytes must be present: one pixel passes with 2 source bytes even when
      // ByteCount is 4.
      if (2 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      BitFields16ToRgb(Target, Source, f.Width, f.Masks);
      return ByteCount;
    case kCompBmpBitFields32:
      if (4 * static_cast<int64_t>(f.Width) > SourceLength) return kRowDataError;
      BitFields32ToRgb(Target, Source, f.Width, f.Masks);
      return ByteCount;
    case kCompBmpRle8:
      return BmpRle8Decode(Target, Source, SourceLength, ByteCount);
    case kCompBmpRle4: {
      // ByteCount counts packed bytes of two pixels here: 3 bytes hold up to 6 pixels, of which a
      // Width of 5 takes 5.
      uint8_t* scratch = Scratch.Row2();
      const int32_t used = BmpRle4Decode(scratch, Source, SourceLength, ByteCount);
      // Expanded also when the code stopped early: the row is then index 0
      // from there on, as for 8 bits.
      NibblesToBytes(Target, scratch, std::min<int32_t>(f.Width, 2 * ByteCount));
      return used;
    }
    case kCompBitRuns: {
      const int32_t r = DecodeBitRuns(Target, ByteCount, Source, SourceLength);
      return r < 0 ? r : SourceLength;
    }
    default:
      return ByteCount;
  }
}
