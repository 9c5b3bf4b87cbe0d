// The limits and size checks that the format scanners of the raster file
// reader share: they keep a damaged or hostile file from making the reader
// allocate without bound.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/decode_buffer.h"
#include "rasterctl/formats/raster_info.h"

// The largest block that a whole-image decoder (GIF, JPEG, PNG) may ask for.
// An image whose decoded pixels need more is refused with
// kRasterOutOfMemory before anything is allocated.
constexpr int64_t kMaxWholeImageBytes = int64_t{1} << 31;

// How many output bytes one byte of compressed data can give at most, per
// coder: PCX runs (63 bytes from 2), GIF LZW (a code of at least 2 bits gives
// at most 4096 pixels) and zlib (1032 : 1). An image whose header promises
// more than its data can hold is damaged.
constexpr int64_t kPcxMaxExpansion = 32;
constexpr int64_t kGifMaxExpansion = 4 * 4096;
constexpr int64_t kZlibMaxExpansion = 1032;

// The bit count a depth is delivered with: 4 as 8, and for BMP 16 and 32 as
// 24.
inline int DeliveredBits(int bits, bool bmp) {
  if (bits == 4) return 8;
  if (bmp && (bits == 16 || bits == 32)) return 24;
  return bits;
}

// Only for sizes that the description would accept otherwise: the status
// checks of the reader (width, height) come first.
inline bool SizeInRange(const TRasterInfo& info) {
  return info.Width() >= 1 && info.Height() >= 1 && info.Width() <= kRasterMaxDimension &&
         info.Height() <= kRasterMaxDimension;
}

// A width or height from a header as the description keeps it. Values far
// beyond the engine's limit are cut to 2^24: they are refused all the same
// (Validate), and every size computed from them stays within 64 bits.
inline int32_t HeaderSize(int64_t value) {
  constexpr int64_t kCut = int64_t{1} << 24;
  return static_cast<int32_t>(std::clamp<int64_t>(value, -kCut, kCut));
}

// The first status other than 1 of an image sticks.
inline void SetImageStatus(TRasterInfo& info, int32_t status) {
  if (info.FStatus == 1) info.FStatus = status;
}

// Before a whole-image decoder starts: an image whose description failed
// is not decoded, and its status is the damage of the decode.
inline bool ImageCanBeDecoded(const TRasterInfo* info, TDecodeBuffer& out) {
  if (info && info->FStatus == 1) return true;
  out.NoteDamage(info ? info->FStatus : kRasterUnusualTiff);
  return false;
}

// The block of a whole-image decoder (JPEG, JBIG2) becomes the buffer when
// the decoder gave one and it fits the description; otherwise it is freed
// and the image is damaged (out of memory when the block cannot be locked).
inline bool TakeDecodedImage(HGLOBAL block, bool fits_description, TDecodeBuffer& out) {
  if (!block || !fits_description) {
    if (block) GlobalFree(block);
    out.NoteDamage(kRasterUnusualTiff);
    return false;
  }
  if (!out.SetBlock(block)) {
    out.NoteDamage(kRasterOutOfMemory);
    return false;
  }
  return true;
}
