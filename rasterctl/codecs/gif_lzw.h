// The GIF LZW decoder and the placing of one decoded GIF frame into a
// device-independent bitmap; TGifDescriptor, the frame's image descriptor.
//
// GIF data is a minimum code size byte M followed by length-prefixed
// sub-blocks (a zero length ends them). Codes are packed least significant
// bit first, start M + 1 bits wide and grow when the table reaches a power of
// two (no early change), at most 12 bits; 2^M clears the table, 2^M + 1 ends
// the data.
//
// Damaged data never leads outside the given buffers: a code that is not in
// the table, or a bad minimum code size, ends decoding with kRowDataError;
// pixels beyond the output are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/core/raster_status.h"

// The 9-byte image descriptor that follows the 0x2C separator.
struct TGifDescriptor {
  uint16_t Left = 0;
  uint16_t Top = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t Flags = 0;  // bit 7 local colours, bit 6 interlaced, bits 0..2 colour table size
};
constexpr uint8_t kGifInterlaced = 0x40;
TGifDescriptor GifParseDescriptor(const uint8_t Bytes[9]);

// Decodes the GIF data of one image (Data starts at the minimum code size
// byte) into PixelCount pixel bytes. Returns the pixels produced (at most
// PixelCount) on success: the end code came, or the data ended after all
// PixelCount pixels. kRowDataError otherwise. *Consumed (when given) receives
// the bytes of Data read, up to and including the terminating zero length
// (the sub-blocks after a bad code are skipped, not decoded).
int64_t GifLzwDecode(const uint8_t* Data, size_t Length, uint8_t* Pixels, size_t PixelCount,
                     size_t* Consumed = nullptr);

// Packs Count pixel bytes into a bitmap row of 1, 4 or 8 bits per pixel
// (1 bit: bit 0 of each byte, most significant bit first; 4 bits: the low
// half, the first pixel in the high half of a byte; 8 bits: copied).
void GifPutRow(uint8_t* Destination, const uint8_t* Source, size_t Count, int Bits);

// Row stride of a bitmap row: a multiple of 4 bytes.
size_t GifRowStride(int32_t Width, int Bits);

// Decodes one image and places it into the bottom-up bitmap Bits
// (BitsSize bytes) of the canvas Header describes (width, height, 1, 4 or
// 8 bits), at the descriptor's left/top position (left rounded down to a
// whole byte), cut at the canvas edges; interlaced rows are put in order.
// Returns 1 when placed, kRowDataError when the data is bad (nothing is
// placed), kRasterInternalError for a canvas the bitmap cannot hold.
int GifDecodeFrame(uint8_t* Bits, size_t BitsSize, const BITMAPINFOHEADER& Header,
                   const TGifDescriptor& Descriptor, const uint8_t* Data, size_t Length);
