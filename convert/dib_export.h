// Packed device-independent bitmaps (HDIB) of the conversion library:
// CopyToGlobalDib makes one from an in-memory raster, DibBitCount and
// DibIsGrey describe one a caller hands in.
//
// An HDIB made here is one moveable global block without a file header: a
// 40-byte BITMAPINFOHEADER, 2^bits palette entries (none for 24 bits) and
// the rows bottom-up, each padded to 4 bytes; the block is exactly that
// large.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

class TCRaster;
class TRasterEngine;

// Bytes of header and palette of a bitmap of Bits bits per pixel.
int64_t DibHeaderBytes(int32_t Bits);

// A new HDIB of the raster's rows; null when header, palette and rows reach
// the in-memory limit (MaxColorMB megabytes) or the block cannot be made.
HGLOBAL CopyToGlobalDib(TCRaster& Raster);

// The bit count of the bitmap as the engine describes it: 1, 8 (also for 4)
// and 24 (also for 16 and 32); 1 for a null handle or a header whose biSize
// is not 40.
int32_t DibBitCount(TRasterEngine& Engine, HGLOBAL Dib);

// -1 when the bitmap has 8 bits per pixel and a palette of 256 entries
// (biClrUsed 0 or 256) lying wholly in the block, entry i holding blue,
// green and red i; else 0.
int32_t DibIsGrey(TRasterEngine& Engine, HGLOBAL Dib);
